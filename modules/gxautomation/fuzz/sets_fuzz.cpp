// Drives a drawing's Graphics and GraphicSets as a script might, in any order: the bytes are
// operations (add a named or temporary set, add or remove a member, delete a set, delete or dispose
// of a graphic, release a set, the collection or the Drawing object, enumerate, look sets up). After
// each one every held set must answer Count; when everything is released the module's lock count is
// back where it started. The sanitizers watch every call.
#include "fuzzsession.h"
#include "application.h"
#include "drawing.h"

#include <gx_fuzz.h>
#include <hostapp.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

using Reader = gxfuzz::ByteReader;

// What one run holds at most: the work stays within what the bytes pay for.
constexpr size_t kMaxHeld = 16;
constexpr int kMaxOperations = 256;

struct Session {
    CApplicationObject* object = nullptr;
    Session() : object(gxfuzz::StartApplication("sets")) {}
};

Session& S() {
    static Session* s = new Session;
    return *s;
}

VARIANT Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT Flag(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// A name from the fixed few, so that lookups by name meet sets that have it.
VARIANT Name(uint8_t b) {
    static const char16_t* const names[] = {u"a", u"A", u"b", u""};
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(names[b % 4]);
    return v;
}

template <class T>
T* Pick(std::vector<T*>& held, uint8_t b) {
    return held.empty() ? nullptr : held[b % held.size()];
}

template <class T>
void Drop(std::vector<T*>& held, uint8_t b) {
    if (held.empty()) return;
    const size_t i = b % held.size();
    held[i]->Release();
    held.erase(held.begin() + long(i));
}

void Enumerate(IUnknown* source) {
    IEnumVARIANT* e = nullptr;
    if (!source || FAILED(source->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)))) return;
    VARIANT v;
    ULONG fetched = 0;
    for (int i = 0; i < 64 && e->Next(1, &v, &fetched) == S_OK; ++i)
        VariantClear(&v);
    e->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session& s = S();
    const LONG locks = _pAtlModule->GetLockCount();
    Reader r(data, size);
    DrawingStruct* drawing = AppDrawingNewEx(AppGetCurrentApp(), 1);
    IDrawing* drawingObject = nullptr;
    if (FAILED(DrawingDispatchFromHost(drawing, &drawingObject, TRUE, s.object)) || !drawingObject)
        gxfuzz::Finding("no Drawing object");
    drawingObject->AddRef();
    GraphicSets* sets = nullptr;
    Graphics* graphics = nullptr;
    drawingObject->get_GraphicSets(&sets);
    drawingObject->get_Graphics(&graphics);
    std::vector<GraphicSet*> held;
    std::vector<IGraphic*> members;
    VARIANT missing = gxauto::vtMissing;

    for (int op = 0; op < kMaxOperations && !r.AtEnd(); ++op) {
        const uint8_t what = r.Byte(), arg = r.Byte();
        GraphicSet* set = Pick(held, arg);
        switch (what % 12) {
        case 0:
        case 1: { // a named set, or a temporary one kept or not
            if (!sets || held.size() >= kMaxHeld) break;
            VARIANT name = Name(arg), temporary = Flag(what % 12 == 1);
            GraphicSet* made = nullptr;
            sets->Add(&name, &temporary, (arg & 0x80) ? nullptr : &made);
            VariantClear(&name);
            if (made) held.push_back(made);
            break;
        }
        case 2: { // a member: a new child of the drawing, or one held already
            IGraphic* g = Pick(members, arg);
            if ((!g || (arg & 1)) && graphics && members.size() < kMaxHeld) {
                IGraphic* added = nullptr;
                if (SUCCEEDED(graphics->Add(&missing, &missing, &missing, &missing, &missing, &missing, &added)) &&
                    added) {
                    members.push_back(added);
                    g = added;
                }
            }
            if (set && g) set->AddGraphic(g, &missing, &missing);
            break;
        }
        case 3:
            if (set) {
                VARIANT index = (arg & 1) ? Name(arg >> 1) : Long(arg % 4);
                IGraphic* removed = nullptr;
                set->Remove(&index, &removed);
                if (removed) removed->Release();
                VariantClear(&index);
            }
            break;
        case 4:
            if (set) set->Delete();
            break;
        case 5: { // a member's graphic deleted (undoable) or disposed of
            IGraphic* g = Pick(members, arg);
            LONG handle = 0;
            if (!g || FAILED(g->get__Handle(&handle))) break;
            auto* host = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
            if (arg & 1)
                GraphicSetNormal(host, 0);
            else if (GraphicRecParent(host))
                GraphicDispose(&host);
            break;
        }
        case 6: Drop(held, arg); break;
        case 7: Drop(members, arg); break;
        case 8: // the collection, the Graphics or the Drawing object let go (the drawing closes)
            if ((arg & 3) == 0 && sets) {
                sets->Release();
                sets = nullptr;
            } else if ((arg & 3) == 1 && graphics) {
                graphics->Release();
                graphics = nullptr;
            } else if ((arg & 3) == 2 && drawing) {
                HostDrawingClose(&drawing);
            } else if (drawingObject && !drawing) {
                drawingObject->Release();
                drawingObject = nullptr;
            }
            break;
        case 9: { // enumerate a set, the collection or the Graphics
            IUnknown* e = nullptr;
            if ((arg & 3) == 0 && set)
                set->get__NewEnum(&e);
            else if ((arg & 3) == 1 && sets)
                sets->get__NewEnum(&e);
            else if (graphics)
                graphics->get__NewEnum(&e);
            Enumerate(e);
            if (e) e->Release();
            break;
        }
        case 10: { // look up, by position or name
            VARIANT index = (arg & 1) ? Name(arg >> 1) : Long(arg % 8 - 1);
            GraphicSet* found = nullptr;
            IGraphic* item = nullptr;
            if (sets) sets->get_Item(&index, &found);
            if (set) set->get_Item(&index, &item);
            if (found) found->Release();
            if (item) item->Release();
            VariantClear(&index);
            break;
        }
        default: // the calls on every member
            if (set) {
                VARIANT filter = Long(arg);
                set->Select();
                set->Unselect();
                set->Clear((arg & 1) ? &missing : &filter);
                BSTR name = nullptr;
                set->get_Name(&name);
                SysFreeString(name);
                IDrawing* d = nullptr;
                if (SUCCEEDED(set->get_Drawing(&d)) && d) d->Release();
            }
            break;
        }
        for (GraphicSet* h : held) {
            LONG count = -1;
            if (h->get_Count(&count) != S_OK || count < 0) gxfuzz::Finding("a held set lost its Count");
        }
    }
    for (GraphicSet* h : held)
        h->Release();
    for (IGraphic* g : members)
        g->Release();
    if (sets) sets->Release();
    if (graphics) graphics->Release();
    if (drawing) HostDrawingClose(&drawing);
    if (drawingObject) drawingObject->Release();
    if (_pAtlModule->GetLockCount() != locks) gxfuzz::Finding("objects left when everything was released");
    return 0;
}
