#include "model/pointgr.h"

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
