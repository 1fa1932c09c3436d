// The Graphic object's edits of its graphic as a whole: deletion, copies, explosion, closing, drawing,
// selection, regen locks and requests, and its place among its siblings. Each change of a drawing runs
// in one notify record (one undo step), closed on every exit.
#include "grfobj.h"
#include "grfsobj.h"
#include "gsetobj.h"

#include "application.h"
#include "dbapiex.h"
#include "editscope.h"
#include "grflinks.h"

#include <appapi.h>
#include <coredb/redraw.h>

#include <optional>
#include <vector>

namespace {

// The graphic's parent link, none for a root (flag 0x0100).
GraphicStruct* ParentLink(GraphicStruct* g) {
    return (GraphicRecFlags(g) & GRAPHIC_FLAG_NO_PARENT) ? nullptr : GraphicRecParent(g);
}

// A graphic attached to a drawing for a Draw: put back as it was (no drawing, its parent link, its
// space mode) on every exit.
class DrawAttachment {
public:
    DrawAttachment(GraphicStruct* g, DrawingStruct* target)
        : m_graphic(g), m_parent(ParentLink(g)), m_spaceMode(GraphicGetSpaceMode(g)) {
        GraphicSetParent(g, nullptr);
        GraphicAttach(g, target);
        GraphicSetSpaceMode(g, DrawingGetSpaceMode(target));
    }
    ~DrawAttachment() {
        GraphicAttach(m_graphic, nullptr);
        if (m_parent) {
            GraphicSetParent(m_graphic, m_parent);
            GraphicSetSpaceMode(m_graphic, GraphicGetSpaceMode(m_parent));
        } else {
            GraphicSetSpaceMode(m_graphic, m_spaceMode);
        }
    }
    DrawAttachment(const DrawAttachment&) = delete;
    DrawAttachment& operator=(const DrawAttachment&) = delete;

private:
    GraphicStruct* m_graphic;
    GraphicStruct* m_parent;
    int m_spaceMode;
};

// The regen request of Update: two words, both 0.
struct RegenRequest {
    LONG first = 0;
    LONG second = 0;
};

// Asks the regen method of each graphic of the tree (without descending below one that has a method)
// to update, then marks each dirty and regenerates it, children before their parent. A stack of
// its own, so that no depth of the tree runs the call stack out.
void UpdateGraphicTree(GraphicStruct* top) {
    struct Level {
        GraphicStruct* graphic;
        HostPosition pos;
        bool started;
    };
    AppStruct* app = AppGetCurrentApp();
    std::vector<Level> stack{{top, 0, false}};
    while (!stack.empty()) {
        Level& level = stack.back();
        GraphicStruct* child = nullptr;
        if (!level.started) {
            level.started = true;
            if (GraphicRecRegenID(level.graphic)) {
                RegenRequest request;
                RegenMethodRequest(app, level.graphic, 9, &request);
                request.second = 0;
                RegenMethodRequest(app, level.graphic, 10, &request);
            } else {
                child = GraphicFirst(level.graphic, &level.pos, 0, GRAPHIC_CHILD_NORMAL);
            }
        } else {
            child = GraphicNext(level.graphic, &level.pos, 0, GRAPHIC_CHILD_NORMAL);
        }
        if (child) {
            stack.push_back({child, 0, false});
            continue;
        }
        GraphicSetDirty(level.graphic, 1);
        GraphicRegen(level.graphic, 0);
        stack.pop_back();
    }
}

HRESULT ModuleGraphicSet(GraphicSet** out) {
    return gxauto::NewUnownedGraphicSet(out);
}

gxauto::GraphicSetMaker g_graphicSetMaker = nullptr;

} // namespace

namespace gxauto {

HRESULT NewGraphicSet(GraphicSet** out) {
    if (!out) return E_POINTER;
    return g_graphicSetMaker ? g_graphicSetMaker(out) : ModuleGraphicSet(out);
}

void SetGraphicSetMaker(GraphicSetMaker maker) {
    g_graphicSetMaker = maker;
}

} // namespace gxauto

HRESULT CApplicationObject::NotifySelectionChanged(DrawingStruct*) {
    IHostApplication* host = nullptr;
    HRESULT hr = HostInterface(&host);
    if (FAILED(hr)) return hr;
    if (!host) return E_NOINTERFACE;
    hr = host->SelectionChanged(1);
    host->Release();
    return hr;
}

// ---- deletion -------------------------------------------------------------------------------------

STDMETHODIMP CGraphicObject::Delete() {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    DrawingStruct* d = GraphicGetDrawing(g);
    DrawingStruct* drawing = m_ref.GetDrawing();
    const bool removed = m_ref.removedFrom != nullptr;
    CDbnfNotifyRecord record(drawing);
    if (GraphicRecUndoCount(g) > 0 && d) {
        UndoEngineClear(d, gxauto::GetUndoClearMode(d, g));
        // The history may have held the graphic alone: forgotten, it is gone, and so is this object's
        // hold on it.
        g = m_ref.GetGraphic();
        if (!g) return S_OK;
    }
    kvNotifyEngineAddGraphicDeleteNotify(drawing, g, 0, 0);
    // A graphic of no drawing is this object's to dispose of, unless a drawing's undo holds it.
    if (!d && !removed) GraphicDispose(&g);
    return S_OK;
}

STDMETHODIMP CGraphicObject::put_Deleted(ZEMO_BOOL value) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    const bool deleted = (GraphicRecFlags(g) & GRAPHIC_FLAG_NORMAL) == 0;
    if ((value != 0) == deleted) return S_OK;
    DrawingStruct* drawing = m_ref.GetDrawing();
    CDbnfNotifyRecord record(drawing);
    GraphicSetNormal(g, value == 0 ? 1 : 0);
    if (value)
        kvNotifyEngineAddGraphicDeleteNotify(drawing, g, 1, 0);
    else
        kvNotifyEngineAddGraphicAddNotify(drawing, g, nullptr, 0);
    return S_OK;
}

// ---- copies ---------------------------------------------------------------------------------------

namespace {

// The Graphic object of a new copy as IGraphic; the copy is disposed of when that fails.
HRESULT BindCopy(GraphicStruct* copy, CApplicationObject* application, IGraphic** out) {
    IDispatch* object = nullptr;
    HRESULT hr = GraphicDispatchFromHost(copy, &object, TRUE, application, nullptr);
    if (SUCCEEDED(hr)) hr = object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(out));
    if (FAILED(hr)) GraphicDispose(&copy);
    return hr;
}

} // namespace

STDMETHODIMP CGraphicObject::Duplicate(IGraphic** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    DrawingStruct* d = GraphicGetDrawing(g);
    CDbnfNotifyRecord record(d);
    GraphicStruct* copy = GraphicCopyEx(g, nullptr, nullptr, 4);
    // Right after the source in its parent; the copy stays the copy whatever the insertion answers.
    if (copy) {
        if (GraphicStruct* parent = ParentLink(g)) GraphicInsert(parent, g, copy);
    }
    if (!copy) return Err_Report_DbapiFail(gxauto::GraphicSource(), __LINE__, __FILE__);
    hr = BindCopy(copy, m_ref.App(), pVal);
    if (FAILED(hr)) return hr;
    kvNotifyEngineAddGraphicAddNotify(d, copy, nullptr, 0);
    return S_OK;
}

STDMETHODIMP CGraphicObject::Clone(VARIANT* pvarFlags, IGraphic** pVal) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    if (!pVal) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    int flags = 4;
    if (!IsMissing(pvarFlags)) {
        int value = 0;
        if (!VarGetBoolean(pvarFlags, &value)) return Err_Report_InvalidArg(gxauto::GraphicSource(), __LINE__, __FILE__);
        if (value) flags |= 2;
    }
    GraphicStruct* copy = GraphicCopyEx(g, nullptr, nullptr, flags);
    if (!copy) return Err_Report_DbapiFail(gxauto::GraphicSource(), __LINE__, __FILE__);
    return BindCopy(copy, m_ref.App(), pVal);
}

// ---- explode --------------------------------------------------------------------------------------

STDMETHODIMP CGraphicObject::Explode(GraphicSet** pVal) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    if (!pVal) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    *pVal = nullptr;

    DrawingStruct* d = GraphicGetDrawing(g);
    IDrawing* drawing = nullptr; // held for the call
    if (d && FAILED(gxauto::DrawingObjectOf(d, m_ref.App(), &drawing)))
        return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    struct Held {
        IDrawing*& drawing;
        GraphicStruct*& group;
        ~Held() {
            GraphicDispose(&group);
            if (drawing) drawing->Release();
        }
    };
    GraphicStruct* group = nullptr; // the temporary parent of a graphic without one
    Held held{drawing, group};

    // Where the pieces end: the child that follows the graphic in its parent.
    GraphicStruct* parent = ParentLink(g);
    GraphicStruct* stop = nullptr;
    HostPosition pos = 0;
    if (parent) {
        GraphicStruct* c = GraphicFirst(parent, &pos, 0, GRAPHIC_CHILD_NORMAL);
        while (c && c != g)
            c = GraphicNext(parent, &pos, 0, GRAPHIC_CHILD_NORMAL);
        if (c) stop = GraphicNext(parent, &pos, 0, GRAPHIC_CHILD_NORMAL);
    } else {
        group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
        if (!group)
            return GXError(gxauto::ResourceInstance(), gxauto::GraphicSource(), 5213, GUID_NULL, E_OUTOFMEMORY,
                           __LINE__, __FILE__);
    }
    GraphicSet* set = nullptr;
    hr = gxauto::NewGraphicSet(&set);
    if (FAILED(hr) || !set) {
        if (hr == E_OUTOFMEMORY) return Err_Report_OutOfMemory(gxauto::GraphicSource(), __LINE__, __FILE__);
        return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    }
    *pVal = set;
    const bool freeStanding = !parent && !d && !m_ref.removedFrom;
    // One undo step of the drawing: the pieces go and the graphic comes back.
    const gxauto::DrawingEdit edit(d);
    if (!GraphicExplode(g, parent ? parent : group, d, 0, 1)) return S_OK; // refused: the empty set

    // The first piece: the child after the (now deleted) graphic, or the temporary group's first.
    GraphicStruct* piece = nullptr;
    pos = 0;
    if (parent) {
        const DWORD all = GRAPHIC_CHILD_NORMAL | GRAPHIC_CHILD_DELETED;
        GraphicStruct* c = GraphicFirst(parent, &pos, 0, all);
        while (c && c != g)
            c = GraphicNext(parent, &pos, 0, all);
        piece = c ? GraphicNext(parent, &pos, 0, GRAPHIC_CHILD_NORMAL) : nullptr;
    } else {
        piece = GraphicFirst(group, &pos, 0, GRAPHIC_CHILD_NORMAL);
    }
    VARIANT before = gxauto::vtMissing, after = gxauto::vtMissing;
    while (piece && piece != stop) {
        IDispatch* object = nullptr;
        hr = GraphicDispatchFromHost(piece, &object, TRUE, m_ref.App(), nullptr);
        if (FAILED(hr)) break;
        object->AddRef();
        IGraphic* itf = nullptr;
        hr = object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&itf));
        if (SUCCEEDED(hr)) {
            hr = set->AddGraphic(itf, &before, &after);
            itf->Release();
        }
        // Out of the temporary group before the last release, so that a piece nobody holds goes with
        // its object rather than staying behind unowned.
        if (group) GraphicDelete(group, piece);
        object->Release();
        if (FAILED(hr)) break;
        piece = group ? GraphicFirst(group, &pos, 0, GRAPHIC_CHILD_NORMAL)
                      : GraphicNext(parent, &pos, 0, GRAPHIC_CHILD_NORMAL);
    }
    if (FAILED(hr)) {
        set->Release();
        *pVal = nullptr;
        return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    }
    // The deleted source of a graphic outside every drawing is reachable no more: nothing else
    // would dispose of it.
    if (freeStanding) GraphicDispose(&g);
    return S_OK;
}

// ---- close and draw ---------------------------------------------------------------------------------

STDMETHODIMP CGraphicObject::Close() {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    DwgContext context{};
    context.parent = ParentLink(g);
    DwgResult result;
    return DwgGraphicClose(&context, g, &result);
}

STDMETHODIMP CGraphicObject::Draw(VARIANT* View) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    ViewportStruct* viewport = nullptr;
    DrawingStruct* target = nullptr;
    DrawingStruct* own = m_ref.GetDrawing();
    if (!IsMissing(View)) {
        VARIANT arg;
        VariantInit(&arg);
        hr = VariantCopyInd(&arg, View);
        if (FAILED(hr)) return hr;
        if ((arg.vt != VT_DISPATCH && arg.vt != VT_UNKNOWN) || !arg.punkVal) {
            VariantClear(&arg);
            return Err_Report_WrongVariantType(gxauto::GraphicSource(), __LINE__, __FILE__);
        }
        ::View* view = nullptr;
        hr = arg.punkVal->QueryInterface(IID_View, reinterpret_cast<void**>(&view));
        VariantClear(&arg);
        if (FAILED(hr)) return hr;
        LONG handle = 0;
        hr = view->get__Handle(&handle);
        view->Release();
        if (FAILED(hr)) return hr;
        viewport = static_cast<ViewportStruct*>(I4ToHostHandle(handle));
        if (!viewport) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
        target = ViewportGetDrawing(viewport);
        if (own && own != target) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    } else {
        target = own ? own : AppRecActiveDrawing(AppGetCurrentApp());
    }
    if (!target) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);

    const bool attach = own == nullptr;
    const int mode = attach && (GraphicRecFlags(g) & GRAPHIC_FLAG_VISIBLE) ? 1 : 3;
    std::optional<DrawAttachment> attachment;
    if (attach) attachment.emplace(g, target);
    if (viewport) {
        GraphicDrawEx2(g, 0, viewport, mode, 1, 0);
        return S_OK;
    }
    HostPosition pos = 0;
    viewport = DrawingViewportFirst(target, &pos);
    if (!viewport) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    for (; viewport; viewport = DrawingViewportNext(target, &pos))
        GraphicDrawEx2(g, 0, viewport, mode, 1, 0);
    return S_OK;
}

// ---- selection ------------------------------------------------------------------------------------

HRESULT CGraphicObject::ChangeSelection(int selected) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    GraphicSetSelected(g, selected);
    DrawingStruct* d = m_ref.GetDrawing();
    gxauto::NotifyGraphicSelection(d, g);
    if (CApplicationObject* app = m_ref.App()) app->NotifySelectionChanged(d);
    return S_OK;
}

STDMETHODIMP CGraphicObject::Select() {
    return ChangeSelection(1);
}

STDMETHODIMP CGraphicObject::Unselect() {
    return ChangeSelection(0);
}

STDMETHODIMP CGraphicObject::put_Selected(ZEMO_BOOL value) {
    return value ? static_cast<IGraphic*>(this)->Select() : static_cast<IGraphic*>(this)->Unselect();
}

// ---- regen ----------------------------------------------------------------------------------------

STDMETHODIMP CGraphicObject::RegenLock(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    *pVal = GraphicRegenLock(g);
    return S_OK;
}

STDMETHODIMP CGraphicObject::RegenUnlock(VARIANT* LockCount) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    LONG count = -1;
    if (!IsMissing(LockCount) && !VarGetLong(LockCount, &count, FALSE))
        return Err_Report_WrongVariantType(gxauto::GraphicSource(), __LINE__, __FILE__);
    GraphicRegenUnlock(g, count);
    return S_OK;
}

STDMETHODIMP CGraphicObject::Update() {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    UpdateGraphicTree(g);
    return S_OK;
}

// ---- order among the siblings -----------------------------------------------------------------------

HRESULT CGraphicObject::MoveInParent(bool toFront) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    DrawingStruct* drawing = m_ref.GetDrawing();
    CDbnfNotifyRecord record(drawing);
    GraphicStruct* parent = ParentLink(g);
    if (!parent)
        return GXError(gxauto::ResourceInstance(), gxauto::GraphicSource(), 5208, GUID_NULL, 0x80040007, __LINE__,
                       __FILE__);
    kvNotifyEngineAddGraphicZOrderChangeNotify(drawing, g, 0);
    GraphicDelete(parent, g);
    if (toFront)
        GraphicAdd(parent, g);
    else
        GraphicInsert(parent, nullptr, g);
    return S_OK;
}

STDMETHODIMP CGraphicObject::BringToFront() {
    return MoveInParent(true);
}

STDMETHODIMP CGraphicObject::SendToBack() {
    return MoveInParent(false);
}
