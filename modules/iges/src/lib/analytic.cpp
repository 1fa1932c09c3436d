// Analytic surfaces: 190, 192, 194, 196 and 198.
#include "surfacesimpl.h"

namespace IgesLib {

namespace {

// Holds five kinds of analytic surface in one implementation class with three references
// (location, axis, reference direction) and two reals, whose meaning depends on the entity type.
// The public classes are thin: they reach the implementation through this function and give the
// shared fields their names, such as radius or semi-angle. One macro lists the parameters of each
// type and form and serves both reading and writing, so the two orders cannot drift apart. The
// referenced point and directions are made when first asked for.
CIgesAnalyticSurfaceImpl* I(const CIgesAnalyticSurface* p) {
    return ImplAccess::Of<CIgesAnalyticSurfaceImpl>(p);
}

} // namespace

CIgesAnalyticSurfaceImpl::CIgesAnalyticSurfaceImpl(int type) : CIgesEntityImpl(type) {}

CIgesAnalyticSurfaceImpl::~CIgesAnalyticSurfaceImpl() {
    // The class is named in the call because a destructor does not dispatch to derived classes;
    // this is the version that would run in any case.
    CIgesAnalyticSurfaceImpl::ReleaseReferences();
}

// Assigning null lets go of each reference and leaves the pointer empty, so a second call, such as
// the destructor's after an explicit one, finds nothing left to release here.
void CIgesAnalyticSurfaceImpl::ReleaseReferences() {
    Assign(m_pLocation, nullptr);
    Assign(m_pAxis, nullptr);
    Assign(m_pRefDirection, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

// Indices 0 to 2 are answered here. Others go to the base class as they are, not counted again
// from zero.
bool CIgesAnalyticSurfaceImpl::GetChild(int index, CIgesEntityImpl*& child) {
    // All three positions, whatever the form.
    if (index == 0) return YieldChild(m_pLocation, child);
    if (index == 1) return YieldChild(m_pAxis, child);
    if (index == 2) return YieldChild(m_pRefDirection, child);
    return CIgesEntityImpl::GetChild(index, child);
}

// Works on a reference to the member pointer, so that the entity made here is stored and later
// calls return the same one. The type matters only when the slot is still empty. Asking for a
// placement therefore changes a surface that had none.
CIgesEntityImpl* CIgesAnalyticSurfaceImpl::Placement(int slot, int type) {
    CIgesEntityImpl*& e = slot == 0 ? m_pLocation : slot == 1 ? m_pAxis : m_pRefDirection;
    if (!e) Assign(e, MakeEntity(type));
    return e;
}

// The parameters of each type, in order; form 1 adds the reference direction (and, for the
// sphere, the axis before it). Any form other than 1 reads and writes as form 0.
#define GX_IGES_ANALYTIC_FIELDS(form1)                                                                      \
    switch (m_nType) {                                                                                      \
    case 190:                                                                                               \
        if (form1) return CALL({FPtr(m_pLocation), FPtr(m_pAxis), FPtr(m_pRefDirection)});                 \
        return CALL({FPtr(m_pLocation), FPtr(m_pAxis)});                                                    \
    case 192:                                                                                               \
        if (form1) return CALL({FPtr(m_pLocation), FPtr(m_pAxis), FReal(m_dFirst), FPtr(m_pRefDirection)}); \
        return CALL({FPtr(m_pLocation), FPtr(m_pAxis), FReal(m_dFirst)});                                   \
    case 194:                                                                                               \
        if (form1)                                                                                          \
            return CALL({FPtr(m_pLocation), FPtr(m_pAxis), FReal(m_dFirst), FReal(m_dSecond),              \
                         FPtr(m_pRefDirection)});                                                           \
        return CALL({FPtr(m_pLocation), FPtr(m_pAxis), FReal(m_dFirst), FReal(m_dSecond)});                \
    case 196:                                                                                               \
        if (form1) return CALL({FPtr(m_pLocation), FReal(m_dFirst), FPtr(m_pAxis), FPtr(m_pRefDirection)}); \
        return CALL({FPtr(m_pLocation), FReal(m_dFirst)});                                                  \
    default:                                                                                                \
        if (form1)                                                                                          \
            return CALL({FPtr(m_pLocation), FPtr(m_pAxis), FReal(m_dFirst), FReal(m_dSecond),              \
                         FPtr(m_pRefDirection)});                                                           \
        return CALL({FPtr(m_pLocation), FPtr(m_pAxis), FReal(m_dFirst), FReal(m_dSecond)});                \
    }

void CIgesAnalyticSurfaceImpl::GetParameter(VARIANT& v) {
// The macro takes variable arguments because the preprocessor splits the braced field list at its
// commas; braces do not hold it together as parentheses would.
#define CALL(...) GetFields(v, __VA_ARGS__)
    GX_IGES_ANALYTIC_FIELDS(m_nForm == 1)
#undef CALL
}

// The form decides how many fields are expected, so it must be set before the parameters are read.
// A cylinder takes three fields in form 0 and four in form 1.
bool CIgesAnalyticSurfaceImpl::SetParameter(const VARIANT& v) {
#define CALL(...) SetFields(v, __VA_ARGS__)
    GX_IGES_ANALYTIC_FIELDS(m_nForm == 1)
#undef CALL
}

#undef GX_IGES_ANALYTIC_FIELDS

CIgesPlaneSurfaceImpl::CIgesPlaneSurfaceImpl() : CIgesAnalyticSurfaceImpl(190) {
    SetPublic(new CIgesPlaneSurface(this));
    // In form 0 the reference direction is not among the parameters, even if one has been made.
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

CIgesRightCircularCylindricalSurfaceImpl::CIgesRightCircularCylindricalSurfaceImpl() : CIgesAnalyticSurfaceImpl(192) {
    SetPublic(new CIgesRightCircularCylindricalSurface(this));
    m_dFirst = 1.0;
    SetForm(0);
    m_wDEMask = kGeometryMask;
    // The cylinder and the cone mark themselves as dependent on a parent entity; the plane, sphere
    // and torus constructors do not.
    MarkPhysicallyDependent();
}

CIgesRightCircularConicalSurfaceImpl::CIgesRightCircularConicalSurfaceImpl() : CIgesAnalyticSurfaceImpl(194) {
    SetPublic(new CIgesRightCircularConicalSurface(this));
    m_dFirst = 1.0;
    // The semi-angle is in degrees. At 45 the cone's radius grows by one unit for each unit along
    // the axis.
    m_dSecond = 45.0;
    SetForm(0);
    m_wDEMask = kGeometryMask;
    MarkPhysicallyDependent();
}

CIgesSphericalSurfaceImpl::CIgesSphericalSurfaceImpl() : CIgesAnalyticSurfaceImpl(196) {
    SetPublic(new CIgesSphericalSurface(this));
    m_dFirst = 1.0;
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

CIgesToroidalSurfaceImpl::CIgesToroidalSurfaceImpl() : CIgesAnalyticSurfaceImpl(198) {
    SetPublic(new CIgesToroidalSurface(this));
    m_dFirst = 1.0;
    // Half the major radius, so the default tube stays clear of the axis and the ring does not cut
    // itself.
    m_dSecond = 0.5;
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

// ---- public classes -------------------------------------------------------------------------------

CIgesAnalyticSurface::CIgesAnalyticSurface(CIgesAnalyticSurfaceImpl* impl) : CIgesEntity(impl) {}

// Type 116 is a point and 123, used for the other two slots, a direction; the casts rely on the
// slots holding these types. Null comes back only when there is no entity in the slot and none
// could be made.
CIgesPoint* CIgesAnalyticSurface::GetLocation() {
    CIgesEntityImpl* e = I(this)->Placement(0, 116);
    return e ? static_cast<CIgesPoint*>(e->GetEntity()) : nullptr;
}

// One slot serves two purposes: it is the normal of a plane and the axis of the other four
// surfaces.
CIgesDirection* CIgesAnalyticSurface::AxisOrNormal() {
    CIgesEntityImpl* e = I(this)->Placement(1, 123);
    return e ? static_cast<CIgesDirection*>(e->GetEntity()) : nullptr;
}

// A direction made here reaches the written parameters only when the surface has form 1.
CIgesDirection* CIgesAnalyticSurface::GetRefDirection() {
    CIgesEntityImpl* e = I(this)->Placement(2, 123);
    return e ? static_cast<CIgesDirection*>(e->GetEntity()) : nullptr;
}

CIgesDirection* CIgesPlaneSurface::GetNormal() {
    return AxisOrNormal();
}
CIgesDirection* CIgesRightCircularCylindricalSurface::GetAxis() {
    return AxisOrNormal();
}
// The first real is the radius of the cylinder, cone and sphere, and the major radius of the
// torus.
void CIgesRightCircularCylindricalSurface::SetRadius(double r) {
    I(this)->m_dFirst = r;
}
double CIgesRightCircularCylindricalSurface::GetRadius() const {
    return I(this)->m_dFirst;
}
CIgesDirection* CIgesRightCircularConicalSurface::GetAxis() {
    return AxisOrNormal();
}
void CIgesRightCircularConicalSurface::SetRadius(double r) {
    I(this)->m_dFirst = r;
}
double CIgesRightCircularConicalSurface::GetRadius() const {
    return I(this)->m_dFirst;
}
// Shares the second real with the torus's minor radius. The angle is stored in degrees, without
// conversion.
void CIgesRightCircularConicalSurface::SetSemiAngle(double degrees) {
    I(this)->m_dSecond = degrees;
}
double CIgesRightCircularConicalSurface::GetSemiAngle() const {
    return I(this)->m_dSecond;
}
// Unlike the other surfaces, a sphere writes its axis only in form 1; form 0 holds just the centre
// and the radius.
CIgesDirection* CIgesSphericalSurface::GetAxis() {
    return AxisOrNormal();
}
void CIgesSphericalSurface::SetRadius(double r) {
    I(this)->m_dFirst = r;
}
double CIgesSphericalSurface::GetRadius() const {
    return I(this)->m_dFirst;
}
CIgesDirection* CIgesToroidalSurface::GetAxis() {
    return AxisOrNormal();
}
void CIgesToroidalSurface::SetMajorRadius(double r) {
    I(this)->m_dFirst = r;
}
double CIgesToroidalSurface::GetMajorRadius() const {
    return I(this)->m_dFirst;
}
void CIgesToroidalSurface::SetMinorRadius(double r) {
    I(this)->m_dSecond = r;
}
double CIgesToroidalSurface::GetMinorRadius() const {
    return I(this)->m_dSecond;
}

} // namespace IgesLib
