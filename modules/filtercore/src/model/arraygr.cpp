#include "model/arraygr.h"

#include "creation.h"

IMPLEMENT_DYNAMIC(CArrayGr, CCommonGr)
IMPLEMENT_DYNAMIC(CGroup3D, CArrayGr)

CArrayGr::~CArrayGr() = default;

void CArrayGr::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CArrayGr*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    m_children = other->m_children;
}

CCommonGr* CArrayGr::CreateDefault() const {
    return new CArrayGr();
}

CGroup3D::CGroup3D(const CPropertyGr& properties) : CPropertyGr(properties) {}

CGroup3D::~CGroup3D() = default;

void CGroup3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CGroup3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    CPropertyGr::operator=(*other);
    m_children = other->m_children;
    m_groupKind = other->m_groupKind;
}

CCommonGr* CGroup3D::CreateDefault() const {
    return new CGroup3D(CPropertyGr());
}

BYTE CGroup3D::GetKind() const {
    return GRAPHIC_KIND_GROUP;
}

CPropertyGr* CGroup3D::GetProperties() {
    return this;
}

GraphicStruct* CArrayGr::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    for (INT_PTR i = 0; i < m_children.GetSize(); ++i)
        m_children.GetItem(i)->CreateGraphic(app, parent, drawing);
    return nullptr;
}

GraphicStruct* CGroup3D::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    CHGraphic holder(GetKind(), -1);
    GraphicStruct* graphic = holder.GetGraphic();
    CPropertyGr::ApplyTo(graphic, drawing);
    GraphicSetSpaceMode(graphic, GraphicGetSpaceMode(parent), 0);
    GraphicAdd(parent, graphic);
    CArrayGr::CreateGraphic(app, graphic, drawing);
    creategr::ApplyTransform(graphic, parent, GetMatrix());
    return creategr::Added(graphic);
}
