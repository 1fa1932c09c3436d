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
    // Both bits are changed on one copy of the flags, so unrelated bits survive. With other bit
    // 0x1 set, showing turns 0x4000001 into 0x3 and hiding turns 0x3 back into 0x4000001. Nothing
    // here records undo; the caller has to provide it.
    DWORD flags = GraphicRecFlags(graphic);
    if (visible)
        flags = (flags | GRAPHIC_FLAG_VISIBLE) & ~DWORD(GRAPHIC_FLAG_OUTLINE_HIDDEN);
    else
        flags = (flags & ~DWORD(GRAPHIC_FLAG_VISIBLE)) | GRAPHIC_FLAG_OUTLINE_HIDDEN;
    GraphicRecSetFlags(graphic, flags);
    GraphicSetUnlimited(graphic, visible ? 0 : 1);
}

CNamedGraphic::CNamedGraphic(LPCSTR name, LONG, int kind)
    : CGraphicKind(kind ? kind : NOBJ_KIND_GRAPHIC, name) {
    // The calls are qualified because virtual dispatch does not reach a derived class during
    // construction; a derived class has to run its own versions from its own constructor.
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
    // An id of 0 means unbound: InitFromAttachment refuses to read until BindGraphic has supplied
    // another one.
    m_graphicId = 0;
}

void CNamedGraphic::InitProps() {
    CNamedObject::InitProps();
    AddNumbers({NOBJ_PROP_ZOOMTO, NOBJ_PROP_VISIBLE, NOBJ_PROP_COLOR, NOBJ_PROP_VIEW_BY_WORKPLANE,
                NOBJ_PROP_GET_WORKPLANE});
}

bool CNamedGraphic::NumberOf(UINT id, LONG* out) const {
    return FindNumber(id,
                      {{NOBJ_PROP_ZOOMTO, m_zoomTo},
                       {NOBJ_PROP_GET_WORKPLANE, m_getWorkPlane},
                       {NOBJ_PROP_VIEW_BY_WORKPLANE, m_viewByWorkPlane}},
                      out) ||
           CShownKind::NumberOf(id, out);
}

// The first switch sends names and foreign ids to the base class before any number conversion, and
// the second stores the number. Visibility and colour are written back to the graphic, while the
// other three act as triggers: a nonzero value performs the action, zero is only stored.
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
    // A value that does not convert leaves the fields and m_nLastPropId as they were.
    if (!ToI4(value, &number)) return FALSE;
    m_nLastPropId = id;
    switch (id) {
    case NOBJ_PROP_VISIBLE:
    case NOBJ_PROP_COLOR:
        (id == NOBJ_PROP_VISIBLE ? m_visible : m_colour) = number;
        ShowProps();
        // The result is not passed on: without a graphic the object just keeps the value and still
        // answers TRUE.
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

DWORD CNamedGraphic::GetExtPropInfo(UINT id, DWORD mask) {
    DWORD info = CNamedObject::GetExtPropInfo(id, mask) | (mask & 1);
    const bool action = id == NOBJ_PROP_ZOOMTO || id == NOBJ_PROP_GET_WORKPLANE ||
                        id == NOBJ_PROP_VIEW_BY_WORKPLANE || id == NOBJ_PROP_ACTIVE;
    // Bit 2 is answered only for the action ids and only when asked for, whereas bit 1 is echoed
    // for every id. Mask 3 therefore gets both bits for NOBJ_PROP_ZOOMTO, but just bit 1 added for
    // NOBJ_PROP_COLOR.
    if ((mask & 2) && action) info |= 2;
    return info;
}

CNamedGraphic* CNamedGraphic::CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD) {
    // The id goes in as 0 because CreateAttachment ignores it and takes the graphic from the
    // selection.
    return NewCopy<CNamedGraphic>(name, flags, m_drawing ? m_drawing : drawing, 0);
}

BOOL CNamedGraphic::OnChangeName(LPCSTR name) {
    return CheckAttachment() ? CNamedObject::OnChangeName(name) : FALSE;
}

BOOL CNamedGraphic::OnDelete() {
    // The aux name is cleared while the object is still bound, before the base deletion. The
    // answer is ignored because DeleteAttachment returns FALSE even after it has removed the name.
    DeleteAttachment();
    CNamedObject::OnDelete();
    return TRUE;
}

BOOL CNamedGraphic::CanCreateFromSelection() {
    DrawingStruct* drawing = AppRecActiveDrawing(AppGetCurrentApp());
    CPtrArray selected;
    // The count is tested first, so selected[0] is read only when exactly one graphic was
    // collected. CreateAttachment checks the same conditions again.
    if (!drawing || CollectSelectedGraphics(drawing, selected) != 1) return FALSE;
    return GetGraphicAuxName(static_cast<GraphicStruct*>(selected[0])).IsEmpty();
}

BOOL CNamedGraphic::Attach(void* drawing, DWORD id) {
    BindGraphic(drawing, id);
    InitFromAttachment(TRUE);
    return TRUE;
}

BOOL CNamedGraphic::InitFromAttachment(BOOL fire) {
    if (!m_drawing || !m_graphicId) return FALSE;
    GraphicStruct* graphic = GetGraphic();
    // A bound id whose graphic cannot be found still answers TRUE and leaves the fields at their
    // last values; only an unbound object answers FALSE.
    if (!graphic) return TRUE;
    m_visible = (GraphicRecFlags(graphic) & GRAPHIC_FLAG_VISIBLE) != 0;
    m_colour = GraphicGetPenColor(graphic);
    const CString aux = GetGraphicAuxName(graphic);
    // A graphic without an aux name does not blank the object; it keeps the name it had.
    if (!aux.IsEmpty()) {
        m_strName = aux;
        ShowNameProperty(this, aux);
    }
    ShowProps();
    if (fire) FireChangeValue(0);
    return TRUE;
}

// Compares the fields with the live graphic and picks the narrowest write: a name alone is set as
// "Rename", a colour alone as a property change, and the rest goes onto a copy that replaces the
// graphic. Hiding and recolouring together thus make one "Modify" step.
BOOL CNamedGraphic::UpdateAttachment() {
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return FALSE;
    // Selection and differences are read before the graphic can be replaced, since afterwards they
    // would describe the copy.
    const bool selected = GraphicGetSelected(graphic) != 0;
    const bool nameChanged = GetGraphicAuxName(graphic) != m_strName;
    const bool visibilityChanged =
        ((GraphicRecFlags(graphic) & GRAPHIC_FLAG_VISIBLE) != 0) != (m_visible != 0);
    const bool colourChanged = GraphicGetPenColor(graphic) != m_colour;
    if (nameChanged && !visibilityChanged && !colourChanged) {
        // These scope objects are destroyed in reverse order, so the undo record, declared first,
        // closes last and spans the notification. Keep the order.
        CUndoRecord undo(AfxGetResourceHandle(), m_drawing, IDS_RENAME, 0);
        CRenderSceneUpdate scene;
        CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_RENAME));
        CDbnfDrawingNotifyRecord record(m_drawing, &argument);
        SetGraphicAuxNameUndo(graphic, m_strName);
    } else if (colourChanged && !nameChanged && !visibilityChanged) {
        // The setter takes the address of a VT_I4 value, hence the LONG copy.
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
        // From here on the object must follow the copy, because the old graphic has left the
        // drawing. The setters below need no undo of their own: undoing the replacement brings the
        // old graphic back whole.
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
    // All refusals come before this point, so a rejected call leaves no undo step behind.
    CUndoRecord undo(AfxGetResourceHandle(), d, IDS_MODIFY, 0);
    CRenderSceneUpdate scene;
    CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_MODIFY));
    CDbnfDrawingNotifyRecord record(d, &argument);
    SetGraphicAuxNameUndo(graphic, m_strName);
    // Attach comes after the name is written because it reads the aux name back through
    // InitFromAttachment.
    Attach(d, static_cast<DWORD>(GraphicGetID(graphic)));
    return TRUE;
}

BOOL CNamedGraphic::DeleteAttachment() {
    GraphicStruct* graphic = GetGraphic();
    if (!graphic) return FALSE;
    {
        // The inner block closes the undo step and its notifications before the views are
        // refreshed.
        CUndoRecord undo(AfxGetResourceHandle(), m_drawing, IDS_MODIFY, 0);
        CRenderSceneUpdate scene;
        CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_MODIFY));
        CDbnfDrawingNotifyRecord record(m_drawing, &argument);
        // With an empty aux name the graphic can be named again through CanCreateFromSelection and
        // CreateAttachment.
        SetGraphicAuxNameUndo(graphic, "");
    }
    RefreshAllViews();
    return FALSE;
}
