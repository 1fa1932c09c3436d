// Drives the Graphic object's edits as a script would, in an order the bytes choose: make graphics in a
// drawing and outside it, move, delete, remove from the drawing, clone, duplicate, explode, reorder,
// undo, redo, release objects, and advise a listener that refuses moves. After each step every notify
// record is closed and every live Graphic object either reads its graphic or answers 0x80040007.
#include "application.h"
#include "grfobj.h"

#include "zemogx_recorder.h"

#include <appapi.h>
#include <gx_fuzz.h>
#include <hostapp.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

using Reader = gxfuzz::ByteReader;

constexpr size_t kSlots = 6;   // Graphic objects held at once
constexpr int kMostSteps = 96; // steps of one input

struct Session {
    CApplicationObject* object = nullptr;
    Session() {
        const std::string home = (std::filesystem::temp_directory_path() / "gx-fuzz-edits").string();
        std::filesystem::create_directories(home);
        HostSetHomeDir(home);
        HostMeterSetQuiet(true);
        HostSetDbCallLog(false);
        IUnknown* unk = nullptr;
        if (FAILED(HookApplication(nullptr, IID_IUnknown, &unk, AppGetCurrentApp()))) std::abort();
        object = GetApplicationObject(FALSE);
        // The Application lives for the process: the reference is never released.
    }
};

Session& S() {
    static Session* s = new Session;
    return *s;
}

// Explode's GraphicSet: a recorder whose pieces are let go after each explosion.
GraphicSetRecorder* g_set = nullptr;
HRESULT RecordedSet(GraphicSet** out) {
    g_set->AddRef();
    *out = g_set;
    return S_OK;
}

GraphicStruct* NewLine(Reader& r, GraphicStruct* parent) {
    const int kind = r.Byte() % 4 == 0 ? GRAPHIC_KIND_GROUP : GRAPHIC_KIND_CUSTOM;
    GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
    if (kind == GRAPHIC_KIND_GROUP) {
        for (int k = 0; k < 2; ++k) {
            GraphicStruct* child = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
            for (double x : {0.0, 1.0}) {
                VertexStruct* v = VertexNewEx(x, double(k), 0);
                GraphicVertexAdd(child, v);
                VertexDispose(&v);
            }
            GraphicAdd(g, child);
        }
    } else {
        const int points = r.Byte() % 5;
        for (int k = 0; k < points; ++k) {
            VertexStruct* v = VertexNewEx(double(r.Byte() % 16), double(r.Byte() % 16), 0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
    }
    if (parent) GraphicAdd(parent, g);
    return g;
}

VARIANT R8(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// Every live object reads its graphic or answers that it is gone; no record is left open.
void Check(DrawingStruct* d, IGraphic* const* slots) {
    if (HostNotifyRecordDepth(d) != 0) gxfuzz::Finding("a notify record left open");
    for (size_t k = 0; k < kSlots; ++k) {
        if (!slots[k]) continue;
        BSTR name = nullptr;
        const HRESULT hr = slots[k]->get_Name(&name);
        SysFreeString(name);
        if (hr != S_OK && hr != HRESULT(0x80040007)) gxfuzz::Finding("a Graphic neither reads nor answers deleted");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session& s = S();
    Reader r(data, size);
    DrawingStruct* d = HostDrawingNew(AppGetCurrentApp());
    GraphicStruct* root = DrawingGetModelRoot(d);
    GraphicSetRecorder set;
    g_set = &set;
    gxauto::SetGraphicSetMaker(&RecordedSet);
    IGraphic* slots[kSlots] = {};
    int listener = 0;
    auto put = [&](size_t slot, IGraphic* g) {
        if (slots[slot]) slots[slot]->Release();
        slots[slot] = g;
    };
    auto wrap = [&](GraphicStruct* g) -> IGraphic* {
        CGraphicObject* object = nullptr;
        if (FAILED(GraphicObjectFromHost(g, &object, TRUE, s.object, nullptr)) || !object) return nullptr;
        IGraphic* itf = object;
        itf->AddRef();
        return itf;
    };

    for (int step = 0; step < kMostSteps && !r.AtEnd(); ++step) {
        const uint8_t op = r.Byte();
        const size_t slot = r.Byte() % kSlots;
        IGraphic* g = slots[slot];
        IMatrix* matrix = nullptr;
        IGraphic* made = nullptr;
        GraphicSet* pieces = nullptr;
        switch (op % 14) {
        case 0: put(slot, wrap(NewLine(r, root))); break;
        case 1: { // a script's own graphic, outside every drawing
            IGraphic* created = nullptr;
            CGraphicClass::_CreatorClass::CreateInstance(nullptr, IID_IGraphic, reinterpret_cast<void**>(&created));
            if (created) {
                GraphicStruct* host = nullptr;
                GraphicFromDispatch(created, &host);
                for (int k = 0; k < 3 && host; ++k) {
                    VertexStruct* v = VertexNewEx(double(k), double(r.Byte() % 4), 0);
                    GraphicVertexAdd(host, v);
                    VertexDispose(&v);
                }
            }
            put(slot, created);
            break;
        }
        case 2:
            if (g) g->MoveRelative(double(r.Byte() % 8), 1, 0, &matrix);
            break;
        case 3:
            if (g) g->Delete();
            break;
        case 4: { // what Graphics.Remove does: out of the drawing, kept by its undo
            GraphicStruct* host = nullptr;
            if (g && SUCCEEDED(GraphicFromDispatch(g, &host)) && host && GraphicRecParent(host) &&
                GraphicGetDrawing(host) == d) {
                CDbnfNotifyRecord record(d);
                if (kvNotifyEngineAddGraphicRemoveNotify(d, host, 0))
                    static_cast<CGraphicObject*>(g)->Ref().removedFrom = d;
            }
            break;
        }
        case 5:
            if (g) {
                VARIANT flags = R8(r.Byte() & 1);
                g->Clone(&flags, &made);
                put((slot + 1) % kSlots, made);
            }
            break;
        case 6:
            if (g) {
                g->Duplicate(&made);
                put((slot + 1) % kSlots, made);
            }
            break;
        case 7:
            if (g && SUCCEEDED(g->Explode(&pieces)) && pieces) pieces->Release();
            set.RecorderBase::Clear(); // the pieces go with their objects unless they are the drawing's
            break;
        case 8: UndoEngineUndo(d); break;
        case 9: UndoEngineRedo(d); break;
        case 10: put(slot, nullptr); break;
        case 11:
            if (listener) {
                HostUnadviseTestListener(listener);
                listener = 0;
            } else {
                listener = HostAdviseTestListener(d, {43}, true);
            }
            break;
        case 12:
            if (g) (r.Byte() & 1) ? g->BringToFront() : g->SendToBack();
            break;
        default:
            if (g) g->put_Deleted(r.Byte() & 1 ? VARIANT_TRUE : VARIANT_FALSE);
            break;
        }
        if (matrix) matrix->Release();
        Check(d, slots);
    }
    for (size_t k = 0; k < kSlots; ++k)
        put(k, nullptr);
    if (listener) HostUnadviseTestListener(listener);
    HostClearTestNotifications();
    gxauto::SetGraphicSetMaker(nullptr);
    HostDrawingClose(&d);
    return 0;
}
