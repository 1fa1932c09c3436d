#include "model/insertgr.h"

IMPLEMENT_DYNAMIC(CInsert3D, CCommonGr)

CInsert3D::CInsert3D(const CBrushedPropertyGr& properties) : m_properties(properties) {}

CInsert3D::~CInsert3D() = default;

void CInsert3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CInsert3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    m_properties = other->m_properties; // the transform comes with the properties
    m_blockName = other->m_blockName;
    m_attributes = other->m_attributes;
}

CCommonGr* CInsert3D::CreateDefault() const {
    return new CInsert3D(CBrushedPropertyGr());
}

BYTE CInsert3D::GetKind() const {
    return GRAPHIC_KIND_INSERT;
}

CPropertyGr* CInsert3D::GetProperties() {
    return &m_properties;
}
