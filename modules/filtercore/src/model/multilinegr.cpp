#include "model/multilinegr.h"

IMPLEMENT_DYNAMIC(CMultiLine3D, CPolyLine3D)

CMultiLine3D::CMultiLine3D(const CBrushedPropertyGr& properties) : CPolyLine3D(properties, 0) {}

CMultiLine3D::~CMultiLine3D() = default;

void CMultiLine3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CMultiLine3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    AssignPolyline(*other);
    m_lines.RemoveAll();
    m_lines.Append(other->m_lines);
    m_startCap = other->m_startCap;
    m_endCap = other->m_endCap;
    m_joint = other->m_joint;
    m_flags = other->m_flags;
    m_mode = other->m_mode;
    m_scale = other->m_scale;
}

CCommonGr* CMultiLine3D::CreateDefault() const {
    return new CMultiLine3D(CBrushedPropertyGr());
}
