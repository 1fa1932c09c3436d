#include "model/arcgr.h"

#include "dbutil/hostnumeric.h"

#include <numbers>

IMPLEMENT_DYNAMIC(CArc3D, CCommonGr)

namespace {
// What a zero radius reads as.
constexpr double kMinRadius = kNearZero;
} // namespace

CArc3D::CArc3D(const CBrushedPropertyGr& properties) : m_properties(properties) {}

CArc3D::CArc3D(const CBrushedPropertyGr& properties, const CVertex& center, const CVertex& start,
               const CVertex& end, double startAngle, double endAngle, double rotation, double primaryRadius,
               double secondaryRadius, int closed)
    : m_properties(properties), m_center(center), m_start(start), m_end(end), m_startAngle(startAngle),
      m_endAngle(endAngle), m_rotation(rotation), m_primaryRadius(primaryRadius),
      m_secondaryRadius(secondaryRadius), m_closed(closed) {}

CArc3D::~CArc3D() = default;

void CArc3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CArc3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    m_center = other->m_center;
    m_start = other->m_start;
    m_end = other->m_end;
    m_startAngle = other->m_startAngle;
    m_endAngle = other->m_endAngle;
    m_rotation = other->m_rotation;
    m_primaryRadius = other->m_primaryRadius;
    m_secondaryRadius = other->m_secondaryRadius;
    SetClosed(other->m_closed);
    m_properties = other->m_properties;
    m_clockwise = other->m_clockwise;
    m_form = other->m_form;
}

CCommonGr* CArc3D::CreateDefault() const {
    return new CArc3D(CBrushedPropertyGr());
}

BYTE CArc3D::GetKind() const {
    return GRAPHIC_KIND_ARC;
}

CPropertyGr* CArc3D::GetProperties() {
    return &m_properties;
}

void CArc3D::SetFromDescription(ArcDescription description) {
    m_center = description.center;
    m_primaryRadius = description.primaryRadius;
    m_secondaryRadius = description.secondaryRadius;
    m_startAngle = description.startAngle;
    m_endAngle = description.endAngle;
    m_rotation = description.rotation;
    m_form = FORM_ROTATED_ELLIPTICAL;
}

void CArc3D::SetClosed(int closed) {
    m_closed = closed;
    if (closed && DoublesEqual(m_endAngle, m_startAngle)) m_endAngle = m_startAngle + 2.0 * std::numbers::pi;
}

double CArc3D::GetPrimaryRadius() const {
    return DoublesEqual(m_primaryRadius, 0.0) ? kMinRadius : m_primaryRadius;
}

double CArc3D::GetSecondaryRadius() const {
    return DoublesEqual(m_secondaryRadius, 0.0) ? kMinRadius : m_secondaryRadius;
}
