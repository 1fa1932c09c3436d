#include "model/pointgr.h"

#include "creation.h"

IMPLEMENT_DYNAMIC(CPoint3D, CVertex3D)

CPoint3D::CPoint3D(const CVertex& position) : CVertex3D(position), CPropertyGr() {}

CPoint3D::~CPoint3D() = default;

void CPoint3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CPoint3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    CVertex::operator=(*other);
    CPropertyGr::operator=(*other);
    m_size = other->m_size;
    m_style = other->m_style;
}

CCommonGr* CPoint3D::CreateDefault() const {
    return new CPoint3D();
}

BYTE CPoint3D::GetKind() const {
    return GRAPHIC_KIND_CUSTOM;
}

CPropertyGr* CPoint3D::GetProperties() {
    return this;
}

GraphicStruct* CPoint3D::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    CHGraphic holder(GetKind(), -1);
    GraphicStruct* graphic = holder.GetGraphic();
    CPropertyGr::ApplyTo(graphic, drawing);
    creategr::CVertexAdder(graphic).Add(GetX(), GetY(), GetZ());
    const LONG id = creategr::RegenId(app, "KVW30POINT");
    GraphicAdd(parent, graphic);
    GraphicSetRegenMethod(graphic, id);
    GraphicSetDirty(graphic, 1);
    GraphicSetExtentsDirty(graphic, 1);
    const LONG base = RegenMethodGetBaseID(app, id, 0);
    creategr::SetProperty(app, id, graphic, base + 2, VT_R8, &m_size);
    creategr::SetProperty(app, id, graphic, base + 1, VT_UI2, &m_style);
    creategr::ApplyTransform(graphic, parent, GetMatrix());
    return creategr::Added(graphic);
}
