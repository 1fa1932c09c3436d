#include "model/gridgr.h"

IMPLEMENT_DYNAMIC(CGrid3D, CVertex3D)

CGrid3D::CGrid3D(int kind, int value, double x, double y, double z, int valuesGiven)
    : m_kind(kind), m_value(value) {
    Set(x, y, z);
    SetPenUp(valuesGiven ? 0 : 1);
}

CGrid3D::~CGrid3D() = default;

void CGrid3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CGrid3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    CVertex::operator=(*other);
    m_kind = other->m_kind;
    m_value = other->m_value;
    for (int i = 0; i < 3; ++i)
        m_numbers[i] = other->m_numbers[i];
    m_colors[0] = other->m_colors[0];
    m_colors[1] = other->m_colors[1];
}

CCommonGr* CGrid3D::CreateDefault() const {
    return new CGrid3D(0, 0, 0.0, 0.0, 0.0, 1);
}

BYTE CGrid3D::GetKind() const {
    return static_cast<BYTE>(m_kind);
}

void CGrid3D::SetNumbers(double first, double second, double third) {
    m_numbers[0] = first;
    m_numbers[1] = second;
    m_numbers[2] = third;
}

void CGrid3D::SetColors(COLORREF first, COLORREF second) {
    m_colors[0] = first;
    m_colors[1] = second;
}
