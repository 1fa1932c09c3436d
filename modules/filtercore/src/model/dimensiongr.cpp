#include "model/dimensiongr.h"

#include "dbutil/hostnumeric.h"

#include <algorithm>
#include <array>
#include <cmath>

IMPLEMENT_DYNAMIC(CDimension3D, CCommonGr)
IMPLEMENT_DYNAMIC(CLinearDimension, CDimension3D)
IMPLEMENT_DYNAMIC(CAngularDimension, CDimension3D)
IMPLEMENT_DYNAMIC(CCircularDimension, CDimension3D)
IMPLEMENT_DYNAMIC(COrdinateDimension, CDimension3D)
IMPLEMENT_DYNAMIC(CLeaderDimension, CDimension3D)

namespace {

const CVertex& PointAt(const CVertex* points, int count, int index) {
    if (index < 0 || index >= count) AfxThrowInvalidArgException();
    return points[index];
}

template <class T>
const T& SameClass(const CCommonGr& source) {
    const auto* other = dynamic_cast<const T*>(&source);
    if (!other) AfxThrowInvalidArgException();
    return *other;
}

// Stores a kind's fixed points. They arrive as a copy: a point may be one of the target's own.
template <size_t N>
void StorePoints(CVertex (&target)[N], const std::array<CVertex, N>& points) {
    std::copy(points.begin(), points.end(), target);
}

template <size_t N>
void CopyPoints(CVertex (&target)[N], const CVertex (&source)[N]) {
    std::copy(source, source + N, target);
}

} // namespace

// ---- CDimension3D -------------------------------------------------------------------------------

CDimension3D::CDimension3D(const CPropertyGr& properties) : CPropertyGr(properties) {}

CDimension3D::~CDimension3D() = default;

void CDimension3D::AssignDimension(const CDimension3D& other) {
    CPropertyGr::operator=(other);
    m_kindCode = other.m_kindCode;
    m_fontName = other.m_fontName;
    m_textStyle = other.m_textStyle;
    m_textHeight = other.m_textHeight;
    m_textHorizontal = other.m_textHorizontal;
    m_property23 = other.m_property23;
    m_property18 = other.m_property18;
    for (int i = 0; i < 4; ++i)
        m_property14To17[i] = other.m_property14To17[i];
    m_textInline = other.m_textInline;
    m_textPosition = other.m_textPosition;
    m_property39 = other.m_property39;
    m_firstTerminator = other.m_firstTerminator;
    m_secondTerminator = other.m_secondTerminator;
    m_terminatorSize = other.m_terminatorSize;
    m_accuracy = other.m_accuracy;
    m_property56 = other.m_property56;
    m_property53 = other.m_property53;
    m_prefix = other.m_prefix;
    m_suffix = other.m_suffix;
    m_valuePairFlag = other.m_valuePairFlag;
    m_pairValues[0] = other.m_pairValues[0];
    m_pairValues[1] = other.m_pairValues[1];
    m_extensionOffset = other.m_extensionOffset;
    m_extensionBeyond = other.m_extensionBeyond;
    m_scale = other.m_scale;
    m_property26 = other.m_property26;
    m_textColor = other.m_textColor;
    m_witnessColor = other.m_witnessColor;
    m_dimLineColor = other.m_dimLineColor;
    m_property47 = other.m_property47;
}

template <class T>
const T* CDimension3D::AssignKind(const CCommonGr& source) {
    const auto& other = SameClass<T>(source);
    if (&other == this) return nullptr;
    AssignDimension(other);
    return &other;
}

void CDimension3D::Assign(const CCommonGr& source) {
    AssignKind<CDimension3D>(source);
}

CCommonGr* CDimension3D::CreateDefault() const {
    return new CDimension3D(CPropertyGr());
}

BYTE CDimension3D::GetKind() const {
    return GRAPHIC_KIND_CUSTOM;
}

CPropertyGr* CDimension3D::GetProperties() {
    return this;
}

LONG CDimension3D::CreateDimensionVertices(AppStruct*, CHGraphic&) {
    return 0;
}

int CDimension3D::GetProperty14To17(int index) const {
    if (index < 0 || index >= 4) AfxThrowInvalidArgException();
    return m_property14To17[index];
}

BOOL CDimension3D::HasValuePair() const {
    return m_valuePairFlag &&
           (std::fabs(m_pairValues[0]) > kNearZero || std::fabs(m_pairValues[1]) > kNearZero);
}

// ---- CLinearDimension ---------------------------------------------------------------------------

CLinearDimension::CLinearDimension(const CPropertyGr& properties) : CDimension3D(properties) {
    m_kindCode = KIND_LINEAR;
}

CLinearDimension::~CLinearDimension() = default;

void CLinearDimension::Assign(const CCommonGr& source) {
    if (const auto* other = AssignKind<CLinearDimension>(source)) CopyPoints(m_points, other->m_points);
}

CCommonGr* CLinearDimension::CreateDefault() const {
    return new CLinearDimension(CPropertyGr());
}

void CLinearDimension::SetPoints(const CVertex& p1, const CVertex& p2, const CVertex& p3, const CVertex& p4,
                                 const CVertex& p5) {
    StorePoints(m_points, {{p1, p2, p3, p4, p5}});
}

const CVertex& CLinearDimension::GetPoint(int index) const {
    return PointAt(m_points, 5, index);
}

// ---- CAngularDimension --------------------------------------------------------------------------

CAngularDimension::CAngularDimension(const CPropertyGr& properties) : CDimension3D(properties) {
    m_kindCode = KIND_ANGULAR;
}

CAngularDimension::~CAngularDimension() = default;

void CAngularDimension::Assign(const CCommonGr& source) {
    if (const auto* other = AssignKind<CAngularDimension>(source)) CopyPoints(m_points, other->m_points);
}

CCommonGr* CAngularDimension::CreateDefault() const {
    return new CAngularDimension(CPropertyGr());
}

void CAngularDimension::SetPoints(const CVertex& p1, const CVertex& p2, const CVertex& p3, const CVertex& p4,
                                  const CVertex& p5) {
    StorePoints(m_points, {{p1, p2, p3, p4, p5}});
}

const CVertex& CAngularDimension::GetPoint(int index) const {
    return PointAt(m_points, 5, index);
}

// ---- CCircularDimension -------------------------------------------------------------------------

CCircularDimension::CCircularDimension(const CPropertyGr& properties) : CDimension3D(properties) {
    m_kindCode = KIND_RADIUS;
}

CCircularDimension::~CCircularDimension() = default;

void CCircularDimension::Assign(const CCommonGr& source) {
    if (const auto* other = AssignKind<CCircularDimension>(source)) CopyPoints(m_points, other->m_points);
}

CCommonGr* CCircularDimension::CreateDefault() const {
    return new CCircularDimension(CPropertyGr());
}

void CCircularDimension::SetPoints(const CVertex& p1, const CVertex& p2, const CVertex& p3, const CVertex& p4,
                                   int diameter) {
    StorePoints(m_points, {{p1, p2, p3, p4}});
    m_kindCode = diameter ? KIND_DIAMETER : KIND_RADIUS;
}

void CCircularDimension::SetPointsAndMode(const CVertex& p1, const CVertex& p2, const CVertex& p3,
                                          int diameter) {
    SetPoints(p1, p2, p2, p3, diameter);
}

const CVertex& CCircularDimension::GetPoint(int index) const {
    return PointAt(m_points, 4, index);
}

// ---- COrdinateDimension -------------------------------------------------------------------------

COrdinateDimension::COrdinateDimension(const CPropertyGr& properties) : CDimension3D(properties) {
    m_kindCode = KIND_ORDINATE;
}

COrdinateDimension::~COrdinateDimension() = default;

void COrdinateDimension::Assign(const CCommonGr& source) {
    if (const auto* other = AssignKind<COrdinateDimension>(source)) CopyPoints(m_points, other->m_points);
}

CCommonGr* COrdinateDimension::CreateDefault() const {
    return new COrdinateDimension(CPropertyGr());
}

void COrdinateDimension::SetPoints(const CVertex& p1, const CVertex& p2, const CVertex& p3) {
    StorePoints(m_points, {{p1, p2, p3}});
}

const CVertex& COrdinateDimension::GetPoint(int index) const {
    return PointAt(m_points, 3, index);
}

// ---- CLeaderDimension ---------------------------------------------------------------------------

CLeaderDimension::CLeaderDimension(const CPropertyGr& properties) : CDimension3D(properties) {
    m_kindCode = KIND_LEADER;
}

CLeaderDimension::~CLeaderDimension() = default;

void CLeaderDimension::Assign(const CCommonGr& source) {
    const auto* other = AssignKind<CLeaderDimension>(source);
    if (!other) return;
    m_points.Copy(other->m_points);
    m_textPoint = other->m_textPoint;
    m_textPointGiven = other->m_textPointGiven;
}

CCommonGr* CLeaderDimension::CreateDefault() const {
    return new CLeaderDimension(CPropertyGr());
}

void CLeaderDimension::SetTextPoint(const CVertex& point) {
    m_textPoint = point;
    m_textPointGiven = 1;
}
