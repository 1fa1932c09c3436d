#include "model/rect3d.h"

IMPLEMENT_DYNAMIC(CRect3D, CCommonGr)

CRect3D::~CRect3D() = default;

void CRect3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CRect3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    m_corner1 = other->m_corner1;
    m_corner2 = other->m_corner2;
}

CCommonGr* CRect3D::CreateDefault() const {
    return new CRect3D();
}
