// Named graphics: a graphic's aux name as a palette object, with its visibility and colour written
// back as one undo step each, and zooming, work plane and view along the graphic.
#include "namedgraphic.h"

#include "auxnames.h"
#include "hosthelpers.h"
#include "kindhelpers.h"
#include "namedlight.h"
#include "resource.h"

#include <coredb/layouts.h>
#include <gxole.h>

#include <afxcoll.h>

void SetGraphicVisibleFlags(GraphicStruct* graphic, BOOL visible) {
    if (!graphic) return;
    DWORD flags = GraphicRecFlags(graphic);
    if (visible)
        flags = (flags | GRAPHIC_FLAG_VISIBLE) & ~DWORD(GRAPHIC_FLAG_OUTLINE_HIDDEN);
    else
        flags = (flags & ~DWORD(GRAPHIC_FLAG_VISIBLE)) | GRAPHIC_FLAG_OUTLINE_HIDDEN;
    GraphicRecSetFlags(graphic, flags);
    GraphicSetUnlimited(graphic, visible ? 0 : 1);
}

CNamedGraphic::CNamedGraphic() : CNamedObject(NOBJ_KIND_GRAPHIC, "") {
    CNamedGraphic::CommonConstruct();
    CNamedGraphic::InitProps();
}

CNamedGraphic::CNamedGraphic(LPCSTR name, LONG, int kind)
    : CNamedObject(kind ? kind : NOBJ_KIND_GRAPHIC, name) {
    CNamedGraphic::CommonConstruct();
    CNamedGraphic::InitProps();
}

void CNamedGraphic::CommonConstruct() {
    CNamedObject::CommonConstruct();
    m_visible = 1;
    m_colour = 0;
    m_zoomTo = m_getWorkPlane = m_viewByWorkPlane = 0;
    m_drawing = nullptr;
    m_graphic = nullptr;
    m_graphicId = 0;
}

void CNamedGraphic::InitProps() {
    CNamedObject::InitProps();
    for (UINT id : {NOBJ_PROP_ZOOMTO, NOBJ_PROP_VISIBLE, NOBJ_PROP_COLOR, NOBJ_PROP_VIEW_BY_WORKPLANE,
                    NOBJ_PROP_GET_WORKPLANE}) {
        VARIANT v = I4Value(0);
        AddProperty(id, v);
    }
    ShowProps();
}

void CNamedGraphic::ShowProps() {
    if (!m_pProps) return;
    for (const auto& [id, number] : {std::pair<UINT, LONG>{NOBJ_PROP_ZOOMTO, m_zoomTo},
                                     {NOBJ_PROP_VISIBLE, m_visible},
                                     {NOBJ_PROP_COLOR, m_colour},
                                     {NOBJ_PROP_VIEW_BY_WORKPLANE, m_viewByWorkPlane},
                                     {NOBJ_PROP_GET_WORKPLANE, m_getWorkPlane}}) {
        VARIANT v = I4Value(number);
        m_pProps->SetValue(id, v);
    }
}

GraphicStruct* CNamedGraphic::GetGraphic() {
    m_graphic = CheckAttachment() ? DrawingGetGraphicFromID(m_drawing, m_graphicId) : nullptr;
    return m_graphic;
}

BOOL CNamedGraphic::OnSetPropValue(UINT id, const VARIANT& value) {
    GraphicStruct* graphic = GetGraphic();
    switch (id) {
    case NOBJ_PROP_VISIBLE:
    case NOBJ_PROP_COLOR:
    case NOBJ_PROP_ZOOMTO:
    case NOBJ_PROP_GET_WORKPLANE:
    case NOBJ_PROP_VIEW_BY_WORKPLANE:
        break;
    case NOBJ_PROP_NAME: {
        if (!CNamedObject::OnSetPropValue(id, value)) return FALSE;
        // The new name reaches the graphic as one step "Rename".
        if (graphic && GetGraphicAuxName(graphic) != m_strName) UpdateAttachment();
        return TRUE;
    }
    default:
        return CNamedObject::OnSetPropValue(id, value);
    }
    LONG number = 0;
    if (!ToI4(value, &number)) return FALSE;
    m_nLastPropId = id;
    switch (id) {
    case NOBJ_PROP_VISIBLE:
    case NOBJ_PROP_COLOR:
        (id == NOBJ_PROP_VISIBLE ? m_visible : m_colour) = number;
        ShowProps();
        UpdateAttachment();
        return TRUE;
    case NOBJ_PROP_ZOOMTO:
        m_zoomTo = number;
        break;
    case NOBJ_PROP_GET_WORKPLANE:
        m_getWorkPlane = number;
        break;
    default:
        m_viewByWorkPlane = number;
        break;
    }
    ShowProps();
    Notify(NOBJ_NOTIFY_VALUE);
    if (!graphic || !number) return TRUE;
    if (id == NOBJ_PROP_ZOOMTO) {
        ZoomToGraphic(m_drawing, GetGraphic());
    } else if (id == NOBJ_PROP_GET_WORKPLANE) {
        SendWorkPlaneFromGraphic(HostHandleToI4(m_drawing), graphic);
    } else {
        ViewAlongGraphic(0, graphic);
        ZoomToGraphic(m_drawing, graphic);
    }
    RedrawActiveViewport();
    return TRUE;
}

BOOL CNamedGraphic::GetPropValue(UINT id, VARIANT* value) {
    if (!value) return FALSE;
    LONG number = 0;
    switch (id) {
    case NOBJ_PROP_VISIBLE:
        number = m_visible;
        break;
    case NOBJ_PROP_COLOR:
        number = m_colour;
        break;
    case NOBJ_PROP_ZOOMTO:
        number = m_zoomTo;
        break;
    case NOBJ_PROP_GET_WORKPLANE:
        number = m_getWorkPlane;
        break;
    case NOBJ_PROP_VIEW_BY_WORKPLANE:
        number = m_viewByWorkPlane;
        break;
    default:
        return CNamedObject::GetPropValue(id, value);
    }
    VariantClear(value);
    *value = I4Value(number);
    return TRUE;
}

DWORD CNamedGraphic::GetExtPropInfo(UINT id, DWORD mask) {
    DWORD info = CNamedObject::GetExtPropInfo(id, mask) | (mask & 1);
    const bool action = id == NOBJ_PROP_ZOOMTO || id == NOBJ_PROP_GET_WORKPLANE ||
                        id == NOBJ_PROP_VIEW_BY_WORKPLANE || id == NOBJ_PROP_ACTIVE;
    if ((mask & 2) && action) info |= 2;
    return info;
}

CNamedGraphic* CNamedGraphic::CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD) {
    auto* copy = new CNamedGraphic(name ? name : static_cast<LPCSTR>(m_strName), 0, m_nKind);
    CopyTo(copy, flags | NOBJ_COPY_NOATTACH);
    if (m_drawing) drawing = m_drawing;
    if (!(flags & NOBJ_COPY_NOATTACH)) copy->CreateAttachment(drawing, 0);
    return copy;
}

BOOL CNamedGraphic::CopyTo(CNamedObject* target, DWORD flags) {
    if (!CNamedObject::CopyTo(target, flags)) return FALSE;
    auto* graphic = dynamic_cast<CNamedGraphic*>(target);
    if (graphic && (flags & NOBJ_COPY_VALUES)) {
        graphic->m_visible = m_visible;
        graphic->m_colour = m_colour;
        graphic->ShowProps();
    }
    return TRUE;
}

BOOL CNamedGraphic::OnChangeName(LPCSTR name) {
    return CheckAttachment() ? CNamedObject::OnChangeName(name) : FALSE;
}

BOOL CNamedGraphic::OnActivate() {
    VARIANT zoom;
    VariantInit(&zoom);
    zoom.vt = VT_BOOL;
    zoom.boolVal = 1; // the host's own true, as the palette passes it
    SetPropValue(NOBJ_PROP_ZOOMTO, zoom);
    return CNamedObject::OnActivate();
}

BOOL CNamedGraphic::OnDelete() {
    DeleteAttachment();
    CNamedObject::OnDelete();
    return TRUE;
}

BOOL CNamedGraphic::GetAttachment(void** handle, DWORD* id) {
    if (!CheckAttachment()) return FALSE;
    if (handle) *handle = m_drawing;
    if (id) *id = static_cast<DWORD>(m_graphicId);
    return TRUE;
}

BOOL CNamedGraphic::CanCreateFromSelection() {
    DrawingStruct* drawing = AppRecActiveDrawing(AppGetCurrentApp());
    CPtrArray selected;
    if (!drawing || CollectSelectedGraphics(drawing, selected) != 1) return FALSE;
    return GetGraphicAuxName(static_cast<GraphicStruct*>(selected[0])).IsEmpty();
}

void CNamedGraphic::AttachGraphic(DrawingStruct* drawing, GraphicStruct* graphic) {
    Attach(drawing, static_cast<DWORD>(GraphicGetID(graphic)));
}

BOOL CNamedGraphic::Attach(void* drawing, DWORD id) {
    m_drawing = static_cast<DrawingStruct*>(drawing);
    m_graphicId = static_cast<LONG>(id);
    m_graphic = DrawingGetGraphicFromID(m_drawing, m_graphicId);
    CNamedObject::Attach(drawing, id); // the collection finds it by its attachment
    InitFromAttachment(TRUE);
    return TRUE;
}

BOOL CNamedGraphic::IsAttached(DrawingStruct* drawing, GraphicStruct* graphic, int kind) {
    const int k = kind & 0xFFFF;
    return (k == 0 || k == m_nKind) && drawing && drawing == m_drawing && graphic &&
           GraphicGetID(graphic) == m_graphicId;
}

BOOL CNamedGraphic::CheckAttachment() {
    return m_drawing && m_graphicId && DrawingGetGraphicFromID(m_drawing, m_graphicId) != nullptr;
}

BOOL CNamedGraphic::InitFromAttachment(BOOL fire) {
    if (!m_drawing || !m_graphicId) return FALSE;
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return TRUE;
    m_visible = (GraphicRecFlags(graphic) & GRAPHIC_FLAG_VISIBLE) != 0;
    m_colour = GraphicGetPenColor(graphic);
    const CString aux = GetGraphicAuxName(graphic);
    if (!aux.IsEmpty()) {
        m_strName = aux;
        ShowNameProperty(this, aux);
    }
    ShowProps();
    if (fire) FireChangeValue(0);
    return TRUE;
}

BOOL CNamedGraphic::UpdateAttachment() {
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return FALSE;
    const bool selected = GraphicGetSelected(graphic) != 0;
    const bool nameChanged = GetGraphicAuxName(graphic) != m_strName;
    const bool visibilityChanged =
        ((GraphicRecFlags(graphic) & GRAPHIC_FLAG_VISIBLE) != 0) != (m_visible != 0);
    const bool colourChanged = GraphicGetPenColor(graphic) != m_colour;
    if (nameChanged && !visibilityChanged && !colourChanged) {
        CUndoRecord undo(AfxGetResourceHandle(), m_drawing, IDS_RENAME, 0);
        CRenderSceneUpdate scene;
        CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_RENAME));
        CDbnfDrawingNotifyRecord record(m_drawing, &argument);
        SetGraphicAuxNameUndo(graphic, m_strName);
    } else if (colourChanged && !nameChanged && !visibilityChanged) {
        const LONG colour = m_colour;
        GraphicSetPropertyUndo(graphic, HOST_UNDO_PROPERTY_PEN_COLOR, VT_I4, &colour);
        GraphicDrawEx2(graphic, nullptr, GetActiveViewport(), 3, 1, 0);
    } else {
        CUndoRecord undo(AfxGetResourceHandle(), m_drawing, IDS_MODIFY, 0);
        CRenderSceneUpdate scene;
        CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_MODIFY));
        CDbnfDrawingNotifyRecord record(m_drawing, &argument);
        GraphicStruct* copy = ReplaceGraphicByCopy(m_drawing, graphic);
        if (!copy) return FALSE;
        m_graphic = copy;
        SetGraphicVisibleFlags(copy, m_visible);
        GraphicSetPenColor(copy, m_colour);
        // A name changed together with the rest travels on the copy: undo brings the old name back
        // with the old graphic.
        if (nameChanged) SetGraphicAuxName(copy, m_strName);
        GraphicSetDirty(copy, 1);
        GraphicDrawEx2(copy, nullptr, GetActiveViewport(), 3, 1, 0);
    }
    if (visibilityChanged && !m_visible && selected) RefreshHostSelection(0);
    return TRUE;
}

BOOL CNamedGraphic::CreateAttachment(void* drawing, DWORD) {
    auto* d = static_cast<DrawingStruct*>(drawing);
    if (!d) return FALSE;
    CPtrArray selected;
    if (CollectSelectedGraphics(d, selected) != 1) return FALSE;
    auto* graphic = static_cast<GraphicStruct*>(selected[0]);
    if (!GetGraphicAuxName(graphic).IsEmpty()) return FALSE;
    CUndoRecord undo(AfxGetResourceHandle(), d, IDS_MODIFY, 0);
    CRenderSceneUpdate scene;
    CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_MODIFY));
    CDbnfDrawingNotifyRecord record(d, &argument);
    SetGraphicAuxNameUndo(graphic, m_strName);
    AttachGraphic(d, graphic);
    return TRUE;
}

BOOL CNamedGraphic::DeleteAttachment() {
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return FALSE;
    {
        CUndoRecord undo(AfxGetResourceHandle(), m_drawing, IDS_MODIFY, 0);
        CRenderSceneUpdate scene;
        CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_MODIFY));
        CDbnfDrawingNotifyRecord record(m_drawing, &argument);
        SetGraphicAuxNameUndo(graphic, "");
    }
    RefreshAllViews();
    return FALSE;
}
