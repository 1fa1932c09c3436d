// Named categories: a category name that a drawing's graphics carry, shown, hidden, coloured and
// zoomed to through all of them at once, and added to or removed from the selected graphics.
#include "namedcategory.h"

#include "auxnames.h"
#include "hosthelpers.h"
#include "kindhelpers.h"
#include "namedlight.h"
#include "resource.h"

#include <gxole.h>

namespace categorykind {

// Every graphic of the drawing's graphics root, in order, until `visit` answers false.
template <class Visit>
void WalkGraphics(DrawingStruct* drawing, Visit visit) {
    // A drawing without a graphics root is treated as an empty one, and visit is not called.
    GraphicStruct* root = GetGraphicsRoot(drawing);
    if (!root) return;
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(root, &pos, 1, 1); g; g = GraphicNext(root, &pos, 1, 1))
        if (!visit(g)) return;
}

} // namespace categorykind

CNamedCategory::CNamedCategory(LPCSTR name, LONG, int kind)
    : CShownKind(kind ? kind : NOBJ_KIND_CATEGORY, name) {
    // InitProps reads the current numbers, so the members must have their defaults first.
    CNamedCategory::CommonConstruct();
    CNamedCategory::InitProps();
}

void CNamedCategory::CommonConstruct() {
    CNamedObject::CommonConstruct();
    m_zoomTo = 0;
    m_visible = 1;
    m_colour = 0;
    m_drawing = nullptr;
}

void CNamedCategory::InitProps() {
    CNamedObject::InitProps();
    // AddNumbers gets each value through NumberOf, so an ID listed here must be answered there or
    // by the base class.
    AddNumbers({NOBJ_PROP_ZOOMTO, NOBJ_PROP_VISIBLE, NOBJ_PROP_COLOR, NOBJ_PROP_ADD_TO_CATEGORY,
                NOBJ_PROP_REMOVE_FROM_CATEGORY});
}

// The kind's own pairs are searched first, and the base class is asked only for an ID not found
// among them, which is how visibility and colour are answered.
bool CNamedCategory::NumberOf(UINT id, LONG* out) const {
    // The two actions keep nothing: they read 0.
    return FindNumber(id,
                      {{NOBJ_PROP_ZOOMTO, m_zoomTo},
                       {NOBJ_PROP_ADD_TO_CATEGORY, 0},
                       {NOBJ_PROP_REMOVE_FROM_CATEGORY, 0}},
                      out) ||
           CShownKind::NumberOf(id, out);
}

BOOL CNamedCategory::OnSetPropValue(UINT id, const VARIANT& value) {
    // All the settings act on graphics of a drawing, so none is accepted before the category is
    // bound to one.
    if (!m_drawing) return FALSE;
    // This first switch only sorts out the IDs. Others go to the framework before the integer
    // conversion below, which would refuse a text value. It also means that the default case of
    // the second switch can only be the removal.
    switch (id) {
    case NOBJ_PROP_VISIBLE:
    case NOBJ_PROP_COLOR:
    case NOBJ_PROP_ZOOMTO:
    case NOBJ_PROP_ADD_TO_CATEGORY:
    case NOBJ_PROP_REMOVE_FROM_CATEGORY:
        break;
    default:
        return CNamedObject::OnSetPropValue(id, value);
    }
    LONG number = 0;
    if (!ToI4(value, &number)) return FALSE;
    m_nLastPropId = id;
    switch (id) {
    case NOBJ_PROP_VISIBLE:
        m_visible = number;
        ShowProps();
        SetGraphicsVisible();
        break;
    case NOBJ_PROP_COLOR: {
        m_colour = number;
        ShowProps();
        CPtrArray graphics;
        // A category that no graphic carries still keeps the new colour but opens no undo step.
        // Otherwise one step covers all its graphics.
        if (CollectGraphicsWithCategory(m_drawing, m_strName, graphics) > 0) {
            CUndoRecord undo(AfxGetResourceHandle(), m_drawing, IDS_MODIFY_CATEGORY, 0);
            CRenderSceneUpdate scene;
            CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_MODIFY_CATEGORY));
            CDbnfDrawingNotifyRecord record(m_drawing, &argument);
            SetGraphicsColorUndo(graphics, m_colour);
            RefreshAllViews();
        }
        break;
    }
    case NOBJ_PROP_ZOOMTO: {
        m_zoomTo = number;
        ShowProps();
        Notify(NOBJ_NOTIFY_VALUE);
        CPtrArray graphics;
        // A value of 0 is stored and shown but does not zoom.
        if (number && CollectGraphicsWithCategory(m_drawing, m_strName, graphics) > 0) {
            ZoomToGraphics(m_drawing, graphics);
            RedrawActiveViewport();
        }
        break;
    }
    // The number itself plays no part for the two actions: a value of 0 triggers them just as 1
    // does.
    case NOBJ_PROP_ADD_TO_CATEGORY:
        AddToSelected();
        Notify(NOBJ_NOTIFY_VALUE);
        break;
    default:
        RemoveFromSelected();
        Notify(NOBJ_NOTIFY_VALUE);
        break;
    }
    return TRUE;
}

void CNamedCategory::SetGraphicsVisible() {
    CPtrArray graphics;
    // The graphics are collected before the loop because each pass replaces one by a copy, which
    // would disturb a walk over the live drawing.
    CollectGraphicsWithCategory(m_drawing, m_strName, graphics);
    for (INT_PTR i = 0; i < graphics.GetSize(); ++i) {
        auto* graphic = static_cast<GraphicStruct*>(graphics[i]);
        CUndoRecord undo(AfxGetResourceHandle(), m_drawing, IDS_MODIFY, 0);
        CRenderSceneUpdate scene;
        CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_MODIFY));
        CDbnfDrawingNotifyRecord record(m_drawing, &argument);
        // A graphic about to be hidden is deselected before it is copied, so that no hidden
        // graphic stays selected.
        if (!m_visible && GraphicGetSelected(graphic)) GraphicSetSelected(graphic, 0);
        // From here on the work is done on the copy, which has taken the original's place. If no
        // copy can be made, that graphic is skipped and the rest are still handled.
        GraphicStruct* copy = ReplaceGraphicByCopy(m_drawing, graphic);
        if (!copy) continue;
        SetGraphicVisibleFlags(copy, m_visible);
        GraphicSetDirty(copy, 1);
        GraphicDrawEx2(copy, nullptr, GetActiveViewport(), 3, 1, 0);
    }
    if (!m_visible) RefreshHostSelection(0);
    RefreshAllViews();
}

DWORD CNamedCategory::GetExtPropInfo(UINT id, DWORD mask) {
    DWORD info = CNamedObject::GetExtPropInfo(id, mask);
    // Each bit is changed only when the mask asks for it. With mask 3, the zoom property gets both
    // bits, while the two actions lose bit 1 and keep bit 2 as the framework answered it.
    if (mask & 1) {
        if (id == NOBJ_PROP_ADD_TO_CATEGORY || id == NOBJ_PROP_REMOVE_FROM_CATEGORY)
            info &= ~DWORD(1);
        else
            info |= 1;
    }
    if ((mask & 2) && (id == NOBJ_PROP_ZOOMTO || id == NOBJ_PROP_ACTIVE)) info |= 2;
    return info;
}

CNamedCategory* CNamedCategory::CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD) {
    // This category's own drawing goes before the one passed in. Attaching the copy puts its name
    // on the graphics selected at that moment, not on those that carry this category's name.
    return NewCopy<CNamedCategory>(name, flags, m_drawing ? m_drawing : drawing, 0);
}

BOOL CNamedCategory::OnChangeName(LPCSTR name) {
    if (!m_drawing || !CNamedObject::OnChangeName(name)) return FALSE;
    const CString old = m_strName;
    categorykind::WalkGraphics(m_drawing, [&](GraphicStruct* g) {
        if (RemoveGraphicCategory(g, old)) AddGraphicCategory(g, name);
        return true;
    });
    return TRUE;
}

BOOL CNamedCategory::OnDelete() {
    if (m_drawing) {
        const CString name = m_strName;
        // The graphics lose the name before the framework's deletion runs, while the drawing and
        // the name are still held. The visitor answers true each time, so the walk reaches every
        // graphic.
        categorykind::WalkGraphics(m_drawing, [&](GraphicStruct* g) {
            RemoveGraphicCategory(g, name);
            return true;
        });
    }
    CNamedObject::OnDelete();
    return TRUE;
}

BOOL CNamedCategory::CanCreateFromSelection() {
    DrawingStruct* drawing = AppRecActiveDrawing(AppGetCurrentApp());
    CPtrArray selected;
    // A selection is required because a new category is attached by adding its name to the
    // selected graphics.
    return drawing && CollectSelectedGraphics(drawing, selected) > 0;
}

BOOL CNamedCategory::Attach(void* drawing, DWORD id) {
    m_drawing = static_cast<DrawingStruct*>(drawing);
    CNamedObject::Attach(drawing, id);
    // The values are read from the graphics without telling of a change, since binding is not an
    // edit.
    InitFromAttachment(FALSE);
    return TRUE;
}

BOOL CNamedCategory::IsAttached(DrawingStruct* drawing, GraphicStruct* graphic, int kind) {
    const int k = kind & 0xFFFF;
    // Membership goes by the name the graphic carries, not by an ID. The low 16 bits of kind must
    // be 0 or this object's kind.
    return (k == 0 || k == m_nKind) && drawing && drawing == m_drawing &&
           GraphicHasCategory(graphic, m_strName);
}

BOOL CNamedCategory::InitFromAttachment(BOOL fire) {
    if (!m_drawing) return FALSE;
    int visible = 1;
    LONG colour = 0;
    bool found = false;
    categorykind::WalkGraphics(m_drawing, [&](GraphicStruct* g) {
        if (!GraphicHasCategory(g, m_strName)) return true;
        const int shown = (GraphicRecFlags(g) & GRAPHIC_FLAG_VISIBLE) != 0;
        // The first graphic found supplies both values and later ones are compared with it. Three
        // graphics of pen colour 255 that are shown, hidden and shown give visibility 0 and colour
        // 255.
        if (!found) {
            found = true;
            visible = shown;
            colour = GraphicGetPenColor(g);
            return true;
        }
        visible = visible && shown;
        if (GraphicGetPenColor(g) != colour) {
            // Mixed colours show the window's background.
            colour = static_cast<LONG>(GetSysColor(COLOR_WINDOW));
            return false;
        }
        return true;
    });
    // A category without graphics reads as visible, with the window's background as its colour.
    if (!found) colour = static_cast<LONG>(GetSysColor(COLOR_WINDOW));
    // The comparison must come before the members are overwritten, or a change would never be
    // noticed. The property list is refreshed in either case; only the change notice depends on
    // it.
    const bool changed = visible != m_visible || colour != m_colour;
    m_visible = visible;
    m_colour = colour;
    ShowProps();
    if (fire && changed) FireChangeValue(0);
    return TRUE;
}

BOOL CNamedCategory::UpdateAttachment() {
    if (!m_drawing) return FALSE;
    CUndoRecord undo(AfxGetResourceHandle(), m_drawing, IDS_MODIFY_CATEGORY, 0);
    CRenderSceneUpdate scene;
    CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_MODIFY_CATEGORY));
    CDbnfDrawingNotifyRecord record(m_drawing, &argument);
    return TRUE;
}

BOOL CNamedCategory::CreateAttachment(void* drawing, DWORD) {
    m_drawing = static_cast<DrawingStruct*>(drawing);
    if (!m_drawing) return FALSE;
    // A category has no host object of its own, so it is attached with ID 0.
    CNamedObject::Attach(m_drawing, 0);
    // The answer is FALSE when nothing is selected, but the category stays bound to the drawing.
    return AddToSelected();
}

BOOL CNamedCategory::DeleteAttachment() {
    if (m_drawing) RefreshAllViews();
    return FALSE;
}

BOOL CNamedCategory::AddToSelected() {
    return ChangeSelected(true);
}

BOOL CNamedCategory::RemoveFromSelected() {
    return ChangeSelected(false);
}

BOOL CNamedCategory::ChangeSelected(bool add) {
    if (!m_drawing) return TRUE;
    CPtrArray selected;
    // The selection is tested before the undo record opens, so an empty one leaves no step behind.
    // Otherwise a single step covers all the selected graphics.
    if (CollectSelectedGraphics(m_drawing, selected) == 0) return FALSE;
    CUndoRecord undo(AfxGetResourceHandle(), m_drawing, IDS_MODIFY_CATEGORY, 0);
    CRenderSceneUpdate scene;
    CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_MODIFY_CATEGORY));
    CDbnfDrawingNotifyRecord record(m_drawing, &argument);
    for (INT_PTR i = 0; i < selected.GetSize(); ++i) {
        auto* g = static_cast<GraphicStruct*>(selected[i]);
        if (add)
            AddGraphicCategoryUndo(g, m_strName);
        else
            RemoveGraphicCategoryUndo(g, m_strName);
    }
    return TRUE;
}
