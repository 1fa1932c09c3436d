#include "model/layergr.h"

IMPLEMENT_DYNAMIC(CLayer3D, CCommonGr)

CLayer3D::CLayer3D(const CPropertyGr& properties, int firstInt, int secondInt)
    : m_properties(properties), m_firstInt(firstInt), m_secondInt(secondInt) {}

CLayer3D::~CLayer3D() = default;

void CLayer3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CLayer3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    m_properties = other->m_properties;
    m_firstInt = other->m_firstInt;
    m_secondInt = other->m_secondInt;
}

CCommonGr* CLayer3D::CreateDefault() const {
    CPropertyGr pen;
    pen.SetColor(0);
    return new CLayer3D(pen);
}

CPropertyGr* CLayer3D::GetProperties() {
    return &m_properties;
}
