// Constructive solid primitives: 150, 152, 154, 156, 158, 160, 162, 164 and 168.
#include "solidsimpl.h"

#include "factory.h"

namespace IgesLib {

// Each primitive is a fixed list of reals (and, for the swept solids, the curve first): the same
// list is read and written.
#define GX_IGES_XYZ(t) FReal(t.x), FReal(t.y), FReal(t.z)
// Expands to the whole implementation of one primitive: both constructors and the parameter
// transfer in each direction. The variadic part is the field list, and it is pasted into
// GetParameter and SetParameter alike, so the two cannot drift apart in order or count. A field's
// place in the list is its place among the parameters, which makes reordering a list a change of
// the data layout. The Impl constructor passes the type straight to CIgesEntityImpl, so the macro
// suits only classes derived directly from it.
#define GX_IGES_PRIMITIVE(Impl, Public, type, ...)                                                          \
    Impl::Impl() : CIgesEntityImpl(type) {                                                                  \
        SetPublic(new Public(this));                                                                        \
        SetForm(0);                                                                                         \
        m_wDEMask = kGeometryMask;                                                                          \
    }                                                                                                       \
    void Impl::GetParameter(VARIANT& v) {                                                                   \
        GetFields(v, {__VA_ARGS__});                                                                        \
    }                                                                                                       \
    bool Impl::SetParameter(const VARIANT& v) {                                                             \
        return SetFields(v, {__VA_ARGS__});                                                                 \
    }                                                                                                       \
    Public::Public(Impl* impl) : CIgesEntity(impl) {}

// Each GX_IGES_XYZ stands for three fields, so the block has 3 lengths + 3 * 3 coordinates = 12
// parameters: m_lx, m_ly, m_lz, then corner, X axis and Z axis, each as x, y, z. By the same count
// the wedge has 13, with m_ltx fourth, and the sphere 4.
GX_IGES_PRIMITIVE(CIgesBlockImpl, CIgesBlock, 150, FReal(m_lx), FReal(m_ly), FReal(m_lz), GX_IGES_XYZ(m_corner),
                  GX_IGES_XYZ(m_xAxis), GX_IGES_XYZ(m_zAxis))
GX_IGES_PRIMITIVE(CIgesRightAngularWedgeImpl, CIgesRightAngularWedge, 152, FReal(m_lx), FReal(m_ly), FReal(m_lz),
                  FReal(m_ltx), GX_IGES_XYZ(m_corner), GX_IGES_XYZ(m_xAxis), GX_IGES_XYZ(m_zAxis))
GX_IGES_PRIMITIVE(CIgesRightCircularCylinderImpl, CIgesRightCircularCylinder, 154, FReal(m_height), FReal(m_radius),
                  GX_IGES_XYZ(m_center), GX_IGES_XYZ(m_axis))
GX_IGES_PRIMITIVE(CIgesRightCircularConeFrustumImpl, CIgesRightCircularConeFrustum, 156, FReal(m_height),
                  FReal(m_large), FReal(m_small), GX_IGES_XYZ(m_center), GX_IGES_XYZ(m_axis))
GX_IGES_PRIMITIVE(CIgesSphereImpl, CIgesSphere, 158, FReal(m_radius), GX_IGES_XYZ(m_center))
GX_IGES_PRIMITIVE(CIgesTorusImpl, CIgesTorus, 160, FReal(m_major), FReal(m_minor), GX_IGES_XYZ(m_center),
                  GX_IGES_XYZ(m_axis))
GX_IGES_PRIMITIVE(CIgesEllipsoidImpl, CIgesEllipsoid, 168, FReal(m_lx), FReal(m_ly), FReal(m_lz),
                  GX_IGES_XYZ(m_center), GX_IGES_XYZ(m_xAxis), GX_IGES_XYZ(m_zAxis))

// The swept solids hold their curve first.
CIgesSweptSolidImpl::~CIgesSweptSolidImpl() {
    // The qualified name binds the call to this class's version. While this destructor runs the
    // derived parts are already gone, so nothing further down could be called anyway.
    CIgesSweptSolidImpl::ReleaseReferences();
}

// Lets go of the curve, then leaves the references common to every entity to the base. An override
// in a derived class has to chain here in the same way, or the curve stays referenced.
void CIgesSweptSolidImpl::ReleaseReferences() {
    Assign(m_pCurve, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

// Index 0 is the curve's place, whether or not one is set. Other indices go to the base unshifted:
// index 1 arrives there as 1, not as 0.
bool CIgesSweptSolidImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index == 0) return YieldChild(m_pCurve, child);
    return CIgesEntityImpl::GetChild(index, child);
}

// Makes a curve of the given entity type and puts it in place of the present one. When MakeCurve
// yields null, that null is assigned too, so the solid is left without a curve and the caller gets
// null.
CIgesEntity* CIgesSweptSolidImpl::NewCurve(int type) {
    CIgesEntityImpl* e = MakeCurve(type);
    Assign(m_pCurve, e);
    return e ? e->GetEntity() : nullptr;
}

// Written out instead of using GX_IGES_PRIMITIVE because the type number has to go through
// CIgesSweptSolidImpl, which holds the curve. The setup in the body is the same as the macro's.
CIgesSolidOfRevolutionImpl::CIgesSolidOfRevolutionImpl() : CIgesSweptSolidImpl(162) {
    SetPublic(new CIgesSolidOfRevolution(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}
// Eight parameters: the curve as a pointer, the fraction, then the axis point and the axis
// direction as three reals each.
void CIgesSolidOfRevolutionImpl::GetParameter(VARIANT& v) {
    GetFields(v, {FPtr(m_pCurve), FReal(m_fraction), GX_IGES_XYZ(m_axisPoint), GX_IGES_XYZ(m_axisDirection)});
}
// This list must match the one in GetParameter field for field; here the two are separate copies,
// so a change to one has to be made in both.
bool CIgesSolidOfRevolutionImpl::SetParameter(const VARIANT& v) {
    return SetFields(v, {FPtr(m_pCurve), FReal(m_fraction), GX_IGES_XYZ(m_axisPoint), GX_IGES_XYZ(m_axisDirection)});
}
CIgesSolidOfRevolution::CIgesSolidOfRevolution(CIgesSolidOfRevolutionImpl* impl) : CIgesEntity(impl) {}

CIgesSolidOfLinearExtrusionImpl::CIgesSolidOfLinearExtrusionImpl() : CIgesSweptSolidImpl(164) {
    SetPublic(new CIgesSolidOfLinearExtrusion(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}
// Five parameters: the curve pointer, the length and the three components of the direction.
void CIgesSolidOfLinearExtrusionImpl::GetParameter(VARIANT& v) {
    GetFields(v, {FPtr(m_pCurve), FReal(m_length), GX_IGES_XYZ(m_direction)});
}
// The same list as in GetParameter, again kept equal by hand.
bool CIgesSolidOfLinearExtrusionImpl::SetParameter(const VARIANT& v) {
    return SetFields(v, {FPtr(m_pCurve), FReal(m_length), GX_IGES_XYZ(m_direction)});
}
CIgesSolidOfLinearExtrusion::CIgesSolidOfLinearExtrusion(CIgesSolidOfLinearExtrusionImpl* impl) : CIgesEntity(impl) {}

#undef GX_IGES_PRIMITIVE
#undef GX_IGES_XYZ

// ---- public accessors -----------------------------------------------------------------------------

#define GX_IGES_ACCESSORS(Public, Impl, name, member, T, In)                                                \
    void Public::Set##name(In v) {                                                                          \
        ImplAccess::Of<Impl>(this)->member = v;                                                             \
    }                                                                                                       \
    T Public::Get##name() const {                                                                           \
        return ImplAccess::Of<Impl>(this)->member;                                                          \
    }
// Pastes "Impl" onto the public name to find the implementation class, so CIgesBlock leads to
// CIgesBlockImpl; a pair not named this way needs GX_IGES_ACCESSORS directly.
#define GX_IGES_SCALAR(Public, name, member) GX_IGES_ACCESSORS(Public, Public##Impl, name, member, double, double)
// A triple is returned by value: changing the result leaves the entity as it was until it is
// passed back through Set.
#define GX_IGES_TRIPLE(Public, name, member)                                                                \
    GX_IGES_ACCESSORS(Public, Public##Impl, name, member, CIgesTriple, const CIgesTriple&)

// Gives CIgesBlock::SetLengthX(double) and GetLengthX(), which work on m_lx directly. The setter
// stores the value as given, with no range check or normalising.
GX_IGES_SCALAR(CIgesBlock, LengthX, m_lx)
GX_IGES_SCALAR(CIgesBlock, LengthY, m_ly)
GX_IGES_SCALAR(CIgesBlock, LengthZ, m_lz)
GX_IGES_TRIPLE(CIgesBlock, Corner, m_corner)
GX_IGES_TRIPLE(CIgesBlock, XAxis, m_xAxis)
GX_IGES_TRIPLE(CIgesBlock, ZAxis, m_zAxis)
GX_IGES_SCALAR(CIgesRightAngularWedge, LengthX, m_lx)
GX_IGES_SCALAR(CIgesRightAngularWedge, LengthY, m_ly)
GX_IGES_SCALAR(CIgesRightAngularWedge, LengthZ, m_lz)
GX_IGES_SCALAR(CIgesRightAngularWedge, TopLengthX, m_ltx)
GX_IGES_TRIPLE(CIgesRightAngularWedge, Corner, m_corner)
GX_IGES_TRIPLE(CIgesRightAngularWedge, XAxis, m_xAxis)
GX_IGES_TRIPLE(CIgesRightAngularWedge, ZAxis, m_zAxis)
GX_IGES_SCALAR(CIgesRightCircularCylinder, Height, m_height)
GX_IGES_SCALAR(CIgesRightCircularCylinder, Radius, m_radius)
GX_IGES_TRIPLE(CIgesRightCircularCylinder, Center, m_center)
GX_IGES_TRIPLE(CIgesRightCircularCylinder, Axis, m_axis)
GX_IGES_SCALAR(CIgesRightCircularConeFrustum, Height, m_height)
GX_IGES_SCALAR(CIgesRightCircularConeFrustum, LargeRadius, m_large)
GX_IGES_SCALAR(CIgesRightCircularConeFrustum, SmallRadius, m_small)
GX_IGES_TRIPLE(CIgesRightCircularConeFrustum, Center, m_center)
GX_IGES_TRIPLE(CIgesRightCircularConeFrustum, Axis, m_axis)
GX_IGES_SCALAR(CIgesSphere, Radius, m_radius)
GX_IGES_TRIPLE(CIgesSphere, Center, m_center)
GX_IGES_SCALAR(CIgesTorus, MajorRadius, m_major)
GX_IGES_SCALAR(CIgesTorus, MinorRadius, m_minor)
GX_IGES_TRIPLE(CIgesTorus, Center, m_center)
GX_IGES_TRIPLE(CIgesTorus, Axis, m_axis)
GX_IGES_SCALAR(CIgesSolidOfRevolution, Fraction, m_fraction)
GX_IGES_TRIPLE(CIgesSolidOfRevolution, AxisPoint, m_axisPoint)
GX_IGES_TRIPLE(CIgesSolidOfRevolution, AxisDirection, m_axisDirection)
GX_IGES_SCALAR(CIgesSolidOfLinearExtrusion, Length, m_length)
GX_IGES_TRIPLE(CIgesSolidOfLinearExtrusion, Direction, m_direction)
GX_IGES_SCALAR(CIgesEllipsoid, LengthX, m_lx)
GX_IGES_SCALAR(CIgesEllipsoid, LengthY, m_ly)
GX_IGES_SCALAR(CIgesEllipsoid, LengthZ, m_lz)
GX_IGES_TRIPLE(CIgesEllipsoid, Center, m_center)
GX_IGES_TRIPLE(CIgesEllipsoid, XAxis, m_xAxis)
GX_IGES_TRIPLE(CIgesEllipsoid, ZAxis, m_zAxis)

#undef GX_IGES_SCALAR
#undef GX_IGES_TRIPLE
#undef GX_IGES_ACCESSORS

CIgesEntity* CIgesSolidOfRevolution::SetCurve(int type) {
    // Takes an entity type, not an existing curve: each call makes a new curve, which the caller
    // then fills in through the returned pointer.
    return ImplAccess::Of<CIgesSolidOfRevolutionImpl>(this)->NewCurve(type);
}
CIgesEntity* CIgesSolidOfRevolution::GetCurve() const {
    // Null as long as the solid has no curve, hence the test before asking for the public object.
    CIgesEntityImpl* c = ImplAccess::Of<CIgesSolidOfRevolutionImpl>(this)->m_pCurve;
    return c ? c->GetEntity() : nullptr;
}
CIgesEntity* CIgesSolidOfLinearExtrusion::SetCurve(int type) {
    return ImplAccess::Of<CIgesSolidOfLinearExtrusionImpl>(this)->NewCurve(type);
}
CIgesEntity* CIgesSolidOfLinearExtrusion::GetCurve() const {
    // As for the solid of revolution, the curve kept is an implementation object, and callers are
    // handed its public counterpart.
    CIgesEntityImpl* c = ImplAccess::Of<CIgesSolidOfLinearExtrusionImpl>(this)->m_pCurve;
    return c ? c->GetEntity() : nullptr;
}

} // namespace IgesLib
