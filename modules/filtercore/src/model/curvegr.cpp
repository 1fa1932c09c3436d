#include "model/curvegr.h"

IMPLEMENT_DYNAMIC(CCurve3D, CPolyLine3D)

CCurve3D::CCurve3D(WORD form, const CBrushedPropertyGr& properties, int closed)
    : CPolyLine3D(properties, closed), m_form(form) {}

CCurve3D::~CCurve3D() = default;

void CCurve3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CCurve3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    AssignPolyline(*other);
    m_form = other->m_form;
    m_order = other->m_order;
    m_rational = other->m_rational;
    m_knots.Copy(other->m_knots);
    m_weights.Copy(other->m_weights);
    m_fitPoints.Copy(other->m_fitPoints);
}

CCommonGr* CCurve3D::CreateDefault() const {
    return new CCurve3D(0, CBrushedPropertyGr());
}
