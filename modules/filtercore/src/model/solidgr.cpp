#include "model/solidgr.h"

#include "dbutil/hostnumeric.h"
#include "creation.h"

#include <cmath>

IMPLEMENT_DYNAMIC(CSphere, CVertex3D)
IMPLEMENT_DYNAMIC(CLoft3D, CCommonGr)
IMPLEMENT_DYNAMIC(CSpin3D, CCommonGr)
IMPLEMENT_DYNAMIC(CCone3D, CCommonGr)

namespace {

template <class T>
const T& SameClass(const CCommonGr& source) {
    const auto* other = dynamic_cast<const T*>(&source);
    if (!other) AfxThrowInvalidArgException();
    return *other;
}

} // namespace

// ---- CSphere ------------------------------------------------------------------------------------

CSphere::CSphere(double x, double y, double z, double radius, const CPropertyGr& properties, int first,
                 int second, int third)
    : CPropertyGr(properties), m_radius(radius), m_first(first), m_second(second), m_third(third) {
    Set(x, y, z);
}

CSphere::CSphere(const CPropertyGr& properties, GraphicStruct* graphic) : CPropertyGr(properties) {
    if (!graphic) return;
    HostPosition pos = 0;
    const VertexStruct* centre = GraphicVertexFirst(graphic, &pos, nullptr, 0xFFFF);
    if (centre) {
        Set(VertexGetX(centre), VertexGetY(centre), VertexGetZ(centre));
        if (const VertexStruct* rim = GraphicVertexNext(graphic, &pos, nullptr, 0xFFFF)) {
            m_radius =
                std::sqrt(std::pow(VertexGetX(rim) - GetX(), 2) + std::pow(VertexGetY(rim) - GetY(), 2) +
                          std::pow(VertexGetZ(rim) - GetZ(), 2));
        }
    }
    AppStruct* app = GraphicGetApp(graphic);
    const LONG id = GraphicRecRegenID(graphic);
    const LONG base = RegenMethodGetBaseID(app, id, 0);
    ULONG first = static_cast<ULONG>(m_first), second = static_cast<ULONG>(m_second);
    USHORT third = static_cast<USHORT>(m_third);
    if (RegenMethodGetPropertyEx(app, id, graphic, base + 2, 0, VT_UI4, &first, 0, 0)) m_first = first;
    if (RegenMethodGetPropertyEx(app, id, graphic, base + 1, 0, VT_UI4, &second, 0, 0)) m_second = second;
    if (RegenMethodGetPropertyEx(app, id, graphic, base + 3, 0, VT_UI2, &third, 0, 0)) m_third = third;
}

CSphere::~CSphere() = default;

void CSphere::Assign(const CCommonGr& source) {
    const CSphere& other = SameClass<CSphere>(source);
    if (&other == this) return;
    CVertex::operator=(other);
    CPropertyGr::operator=(other);
    m_radius = other.m_radius;
    m_first = other.m_first;
    m_second = other.m_second;
    m_third = other.m_third;
}

CCommonGr* CSphere::CreateDefault() const {
    return new CSphere(CPropertyGr(), nullptr);
}

BYTE CSphere::GetKind() const {
    return GRAPHIC_KIND_CUSTOM;
}

CPropertyGr* CSphere::GetProperties() {
    return this;
}

// ---- CLoft3D ------------------------------------------------------------------------------------

CLoft3D::CLoft3D(const CBrushedPropertyGr& properties)
    : m_properties(properties), m_profiles(GRAPHIC_KIND_CUSTOM, -1) {}

CLoft3D::~CLoft3D() = default;

void CLoft3D::Assign(const CCommonGr& source) {
    const CLoft3D& other = SameClass<CLoft3D>(source);
    if (&other == this) return;
    m_properties = other.m_properties;
    m_profiles = other.m_profiles;
    m_solid = other.m_solid;
}

CCommonGr* CLoft3D::CreateDefault() const {
    return new CLoft3D(CBrushedPropertyGr());
}

BYTE CLoft3D::GetKind() const {
    return GRAPHIC_KIND_CUSTOM;
}

CPropertyGr* CLoft3D::GetProperties() {
    return &m_properties;
}

// ---- CSpin3D ------------------------------------------------------------------------------------

CSpin3D::CSpin3D(const CBrushedPropertyGr& properties)
    : m_properties(properties), m_profile(GRAPHIC_KIND_CUSTOM, -1) {}

CSpin3D::~CSpin3D() = default;

void CSpin3D::Assign(const CCommonGr& source) {
    const CSpin3D& other = SameClass<CSpin3D>(source);
    if (&other == this) return;
    m_axisStart = other.m_axisStart;
    m_axisEnd = other.m_axisEnd;
    m_profile = other.m_profile;
    m_solid = other.m_solid;
    m_angle = other.m_angle;
    m_properties = other.m_properties;
}

CCommonGr* CSpin3D::CreateDefault() const {
    return new CSpin3D(CBrushedPropertyGr());
}

BYTE CSpin3D::GetKind() const {
    return GRAPHIC_KIND_CUSTOM;
}

CPropertyGr* CSpin3D::GetProperties() {
    return &m_properties;
}

// ---- CCone3D ------------------------------------------------------------------------------------

CCone3D::CCone3D(const CBrushedPropertyGr& properties) : m_properties(properties) {}

CCone3D::~CCone3D() = default;

void CCone3D::Assign(const CCommonGr& source) {
    const CCone3D& other = SameClass<CCone3D>(source);
    if (&other == this) return;
    SetGeometry(other.m_baseCentre, other.m_baseRadius, other.m_topCentre, other.m_topRadius);
    m_properties = other.m_properties;
}

CCommonGr* CCone3D::CreateDefault() const {
    return new CCone3D(CBrushedPropertyGr());
}

BYTE CCone3D::GetKind() const {
    return GRAPHIC_KIND_CUSTOM;
}

CPropertyGr* CCone3D::GetProperties() {
    return &m_properties;
}

void CCone3D::SetGeometry(const CVertex& baseCentre, double baseRadius, const CVertex& topCentre,
                          double topRadius) {
    m_baseCentre = baseCentre;
    m_baseRadius = baseRadius;
    m_topCentre = topCentre;
    m_topRadius = topRadius;
}

// ---- host graphic creation ------------------------------------------------------------------------

GraphicStruct* CSphere::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    CHGraphic holder(GetKind(), -1);
    GraphicStruct* graphic = holder.GetGraphic();
    CPropertyGr::ApplyTo(graphic, drawing);
    creategr::CVertexAdder adder(graphic);
    adder.Add(GetX(), GetY(), GetZ());
    adder.Add(GetX() + m_radius, GetY(), GetZ());
    const LONG id = creategr::RegenId(app, "KVW40SPHERE");
    GraphicAdd(parent, graphic);
    GraphicSetRegenMethod(graphic, id);
    GraphicSetDirty(graphic, 1);
    const LONG base = RegenMethodGetBaseID(app, id, 0);
    const auto first = static_cast<ULONG>(m_first);
    const auto second = static_cast<ULONG>(m_second);
    const USHORT third = m_third ? 1 : 0;
    creategr::SetProperty(app, id, graphic, base + 2, VT_UI4, &first);
    creategr::SetProperty(app, id, graphic, base + 1, VT_UI4, &second);
    creategr::SetProperty(app, id, graphic, base + 3, VT_UI2, &third);
    GraphicSetMatrix(graphic, GetMatrix().GetHandle(), 0);
    creategr::SetFlags(graphic, GRAPHIC_FLAG_FLAT, false);
    return creategr::Added(graphic);
}

GraphicStruct* CLoft3D::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    GraphicStruct* graphic = m_profiles.GetGraphic();
    m_properties.ApplyTo(graphic, drawing);
    const LONG id = creategr::RegenId(GraphicGetApp(parent), "KVW40LOFT");
    const LONG base = RegenMethodGetBaseID(app, id, 0);
    GraphicAdd(parent, graphic);
    GraphicSetRegenMethod(graphic, id);
    creategr::SetFlags(graphic, GRAPHIC_FLAG_FLAT, false);
    creategr::SetProperty(app, id, graphic, base + 3, VT_BOOL, &m_solid);
    GraphicSetMatrix(graphic, m_properties.GetMatrix().GetHandle(), 0);
    return creategr::Added(graphic);
}

GraphicStruct* CSpin3D::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    GraphicStruct* graphic = m_profile.GetGraphic();
    m_properties.ApplyTo(graphic, drawing);
    creategr::CVertexAdder adder(graphic);
    adder.Add(m_axisStart.GetX(), m_axisStart.GetY(), m_axisStart.GetZ());
    adder.Add(m_axisEnd.GetX(), m_axisEnd.GetY(), m_axisEnd.GetZ());
    const LONG id = creategr::RegenId(GraphicGetApp(parent), "KVW40SPIN");
    const LONG base = RegenMethodGetBaseID(app, id, 0);
    GraphicAdd(parent, graphic);
    GraphicSetRegenMethod(graphic, id);
    creategr::SetFlags(graphic, GRAPHIC_FLAG_FLAT, false);
    GraphicSetSolid(graphic, m_solid);
    creategr::SetProperty(app, id, graphic, base + 5, VT_BOOL, &m_solid);
    creategr::SetProperty(app, id, graphic, base + 3, VT_R8, &m_angle);
    GraphicSetMatrix(graphic, m_properties.GetMatrix().GetHandle(), 0);
    return creategr::Added(graphic);
}

GraphicStruct* CCone3D::CreateGraphic(AppStruct*, GraphicStruct* parent, DrawingStruct* drawing) {
    CVertex axis = m_topCentre - m_baseCentre;
    // Without an axis there is no cone, and no direction to build its profile from.
    if (axis.Length() <= kNearZero || !std::isfinite(axis.Length())) return nullptr;
    axis.Normalize();
    const CVertex reference = std::fabs(axis.GetX()) >= 0.015625 || std::fabs(axis.GetY()) >= 0.015625
                                  ? CVertex(0.0, 0.0, 1.0)
                                  : CVertex(0.0, 1.0, 0.0);
    // The direction from the axis to the rims, once, scaled by each radius.
    CVertex across(axis.GetY() * reference.GetZ() - axis.GetZ() * reference.GetY(),
                   axis.GetZ() * reference.GetX() - axis.GetX() * reference.GetZ(),
                   axis.GetX() * reference.GetY() - axis.GetY() * reference.GetX());
    across.Normalize();

    CHGraphic spin(GetKind(), -1);
    CHGraphic profile(GetKind(), -1);
    m_properties.ApplyTo(spin.GetGraphic(), drawing);
    creategr::CVertexAdder axisPoints(spin.GetGraphic());
    axisPoints.Add(m_baseCentre.GetX(), m_baseCentre.GetY(), m_baseCentre.GetZ());
    axisPoints.Add(m_topCentre.GetX(), m_topCentre.GetY(), m_topCentre.GetZ());
    creategr::CVertexAdder rims(profile.GetGraphic());
    const CVertex base = m_baseCentre + across * m_baseRadius;
    const CVertex top = m_topCentre + across * m_topRadius;
    rims.Add(base.GetX(), base.GetY(), base.GetZ());
    rims.Add(top.GetX(), top.GetY(), top.GetZ());

    const LONG id = creategr::RegenId(GraphicGetApp(parent), "KVW40SPIN");
    GraphicSetRegenMethod(spin.GetGraphic(), id);
    creategr::SetFlags(spin.GetGraphic(), GRAPHIC_FLAG_FLAT, false);
    GraphicAdd(parent, spin.GetGraphic());
    GraphicAdd(spin.GetGraphic(), profile.GetGraphic());
    GraphicSetMatrix(spin.GetGraphic(), m_properties.GetMatrix().GetHandle(), 0);
    return creategr::Added(spin.GetGraphic());
}
