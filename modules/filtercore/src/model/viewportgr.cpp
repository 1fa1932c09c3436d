/*
 * Creates a closed viewport graphic that shows a view from the drawing's view table. The view is
 * looked up by name when no id is known yet, so it must be in the table before CreateGraphic runs.
 */
#include "model/viewportgr.h"

#include "creation.h"

IMPLEMENT_DYNAMIC(CViewport3D, CCommonGr)

CViewport3D::CViewport3D() = default;

CViewport3D::CViewport3D(const char* name, const CVertex& corner1, const CVertex& corner2)
    : m_name(name ? name : "") {
    m_picture.SetCorner1(corner1);
    m_picture.SetCorner2(corner2);
}

CViewport3D::~CViewport3D() = default;

void CViewport3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CViewport3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    // The id is copied along with the name, so a copy of a resolved viewport does not search
    // again.
    m_viewId = other->m_viewId;
    m_name = other->m_name;
    m_value = other->m_value;
    m_picture.Assign(other->m_picture);
}

CCommonGr* CViewport3D::CreateDefault() const {
    return new CViewport3D();
}

BYTE CViewport3D::GetKind() const {
    return GRAPHIC_KIND_VIEWPORT;
}

GraphicStruct* CViewport3D::CreateGraphic(AppStruct*, GraphicStruct* parent, DrawingStruct* drawing) {
    CHGraphic holder(GetKind(), -1);
    GraphicStruct* graphic = holder.GetGraphic();
    GraphicRecSetClosed(graphic, static_cast<WORD>(GraphicRecClosed(graphic) | GRAPHIC_CLOSED));
    TableStruct* views = ViewGetHandle(drawing);
    // An id of 0 means not yet resolved. A name that is not found returns null before anything is
    // added to the parent, and a later call searches again.
    if (m_viewId == 0) {
        // Whole names are compared, however long they are.
        m_viewId = static_cast<int>(TableEntryGetIDFirst(views, nullptr, m_name));
        if (m_viewId == 0) return nullptr;
    }
    ViewportGraphicSetData(graphic, views, m_viewId);
    // Corners are passed on only with a picture.
    if (m_picture.GetDib()) {
        const CVertex& a = m_picture.GetCorner1();
        const CVertex& b = m_picture.GetCorner2();
        ViewportGraphicSetVertices(graphic, a.GetX(), a.GetY(), b.GetX(), b.GetY());
    }
    GraphicSetInfoString(graphic, m_name, 0);
    GraphicAdd(parent, graphic);
    return creategr::Added(graphic);
}
