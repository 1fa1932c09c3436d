#include "model/viewgr.h"

IMPLEMENT_DYNAMIC(CView3D, CCommonGr)

CView3D::CView3D() = default;

CView3D::CView3D(const ViewportStruct* viewport, const char* name)
    : m_viewport(viewport), m_name(name ? name : "") {}

CView3D::~CView3D() = default;

void CView3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CView3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    m_viewport = other->m_viewport;
    m_name = other->m_name;
    m_id = other->m_id;
}

CCommonGr* CView3D::CreateDefault() const {
    return new CView3D();
}
