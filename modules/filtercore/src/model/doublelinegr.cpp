#include "model/doublelinegr.h"

IMPLEMENT_DYNAMIC(CDoublePolyLine3D, CPolyLine3D)

CDoublePolyLine3D::CDoublePolyLine3D(const CBrushedPropertyGr& properties) : CPolyLine3D(properties, 0) {}

CDoublePolyLine3D::~CDoublePolyLine3D() = default;

void CDoublePolyLine3D::Assign(const CCommonGr& source) {
    const auto* polyline = dynamic_cast<const CPolyLine3D*>(&source);
    if (!polyline) AfxThrowInvalidArgException();
    if (polyline == this) return;
    AssignPolyline(*polyline);
    // A plain polyline gives its polyline part only: that is how a wide polyline becomes a double line.
    const auto* other = dynamic_cast<const CDoublePolyLine3D*>(polyline);
    if (!other) return;
    m_width = other->m_width;
    m_option = other->m_option;
    m_firstOption = other->m_firstOption;
    m_secondOption = other->m_secondOption;
}

CCommonGr* CDoublePolyLine3D::CreateDefault() const {
    return new CDoublePolyLine3D(CBrushedPropertyGr());
}
