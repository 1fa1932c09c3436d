// Drives the Graphic object's edits as a script would, in an order the bytes choose: make graphics in a
// drawing and outside it, move, delete, remove from the drawing, clone, duplicate, explode, reorder,
// undo, redo, release objects, and advise a listener that refuses moves; and the Drawing's undo
// records: open one (nested in an open one), declare graphics added, kept for modification and
// deleted, delete the drawing's graphics, give it a custom action, close or delete it, and Undo or
// Redo a number of steps. After each step exactly the undo records opened and not yet ended are open
// notify records, and every live Graphic object either reads its graphic or answers 0x80040007.
#include "fuzzsession.h"
#include "application.h"
#include "drawing.h"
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
    Session() : object(gxfuzz::StartApplication("edits")) {}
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

// Every live object reads its graphic or answers that it is gone; no record is left open but the
// undo records the script opened.
void Check(DrawingStruct* d, IGraphic* const* slots, int openRecords) {
    if (HostNotifyRecordDepth(d) != openRecords) gxfuzz::Finding("the notify records are not balanced");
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
    // The Drawing of the drawing, its undo record (one object for every AddUndoRecord) and how many
    // undo records are open.
    CDrawingObject* drawingObject = nullptr;
    if (FAILED(DrawingObjectFromHost(d, &drawingObject, TRUE, s.object)) || !drawingObject) std::abort();
    IDrawing* drawing = drawingObject;
    drawing->AddRef();
    UndoRecord* record = nullptr;
    int open = 0;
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
        switch (op % 20) {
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
        // The engine's own undo and redo, as the host's commands run them: never while a script's
        // record is open (the Drawing refuses then).
        case 8:
            if (!open) UndoEngineUndo(d);
            break;
        case 9:
            if (!open) UndoEngineRedo(d);
            break;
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
        case 13:
            if (g) g->put_Deleted(r.Byte() & 1 ? VARIANT_TRUE : VARIANT_FALSE);
            break;
        case 14: { // AddUndoRecord, with a menu text of any length or none
            const size_t length = r.Byte() % 80;
            std::u16string text(length, u'a');
            for (char16_t& c : text)
                c = char16_t(0x20 + r.Byte() % 0x60);
            BSTR menu = (r.Byte() & 1) ? SysAllocStringLen(text.data(), UINT(text.size())) : nullptr;
            UndoRecord* added = nullptr;
            if (drawing->AddUndoRecord(menu, &added) == S_OK && added) {
                ++open;
                if (record) record->Release();
                record = added;
            }
            SysFreeString(menu);
            break;
        }
        case 15: // a graphic declared to the record
            if (record) {
                switch (r.Byte() % 3) {
                case 0: record->AddGraphic(g); break;
                case 1: record->AddGraphicForModify(g); break;
                default: record->DeleteGraphic(g); break;
                }
            }
            break;
        case 16: // the drawing's graphics deleted, with a filter or none
            if (record) {
                Graphics* graphics = nullptr;
                if (SUCCEEDED(drawing->get_Graphics(&graphics)) && graphics) {
                    VARIANT flags;
                    VariantInit(&flags);
                    if (r.Byte() & 1) {
                        flags.vt = VT_I4;
                        flags.lVal = LONG(r.Byte() % 8) - 1;
                    }
                    record->DeleteGraphics(graphics, &flags);
                    graphics->Release();
                }
            }
            break;
        case 17: // a custom action: an object or a number
            if (record) {
                VARIANT action;
                VariantInit(&action);
                if (g && (r.Byte() & 1)) {
                    action.vt = VT_DISPATCH;
                    action.pdispVal = g;
                } else {
                    action.vt = VT_I4;
                    action.lVal = r.Byte();
                }
                record->CustomAction(&action);
            }
            break;
        case 18: // the record closed or deleted
            if (record && ((r.Byte() & 1) ? record->Close() : record->Delete()) == S_OK) --open;
            break;
        default: { // Undo or Redo of a number of steps (none, negative or many included)
            VARIANT times;
            VariantInit(&times);
            times.vt = VT_I4;
            times.lVal = LONG(int8_t(r.Byte()));
            ZEMO_BOOL done = 0;
            (r.Byte() & 1) ? drawing->Undo(&times, &done) : drawing->Redo(&times, &done);
            break;
        }
        }
        if (matrix) matrix->Release();
        Check(d, slots, open);
    }
    // The records left open are closed as a script ends them.
    while (open > 0 && record && record->Close() == S_OK)
        --open;
    if (open != 0) gxfuzz::Finding("an undo record cannot be closed");
    if (record) record->Release();
    drawing->Release();
    for (size_t k = 0; k < kSlots; ++k)
        put(k, nullptr);
    if (listener) HostUnadviseTestListener(listener);
    HostClearTestNotifications();
    gxauto::SetGraphicSetMaker(nullptr);
    HostDrawingClose(&d);
    return 0;
}
