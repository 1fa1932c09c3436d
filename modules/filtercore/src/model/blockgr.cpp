#include "model/blockgr.h"

#include "dbutil/linetype.h"

IMPLEMENT_DYNAMIC(CBlock3D, CCommonGr)
IMPLEMENT_DYNAMIC(CXReferenceGr, CBlock3D)

CBlock3D::CBlock3D(const CBrushedPropertyGr& properties) : m_properties(properties) {
    m_properties.SetColor(HOST_COLOR_BYBLOCK);
    m_properties.SetLineStyleName(GetByBlockLineStyleName());
}

CBlock3D::~CBlock3D() = default;

void CBlock3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CBlock3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    m_properties = other->m_properties;
    m_name = other->m_name;
    m_extents.Assign(other->m_extents);
    m_basePoint.Assign(other->m_basePoint);
}

CCommonGr* CBlock3D::CreateDefault() const {
    return new CBlock3D(CBrushedPropertyGr());
}

BYTE CBlock3D::GetKind() const {
    return GRAPHIC_KIND_BLOCK;
}

CBrushedPropertyGr* CBlock3D::GetBlockProperties() {
    return &m_properties;
}

CXReferenceGr::CXReferenceGr(const CBrushedPropertyGr&) : CBlock3D(CBrushedPropertyGr()) {}

CXReferenceGr::~CXReferenceGr() = default;

void CXReferenceGr::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CXReferenceGr*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    CBlock3D::Assign(*other);
    m_fileName = other->m_fileName;
    m_referenceFlag = other->m_referenceFlag;
}

CCommonGr* CXReferenceGr::CreateDefault() const {
    return new CXReferenceGr(CBrushedPropertyGr());
}
