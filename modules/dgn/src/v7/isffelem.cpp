/*
 * Holds what V7 elements share: conversion of angles and rotations between stored integers and
 * doubles, the record headers, and the attribute linkages attached to them. A display header owns
 * its linkages: AddLinkage takes over the pointer, copying goes through CopyAttribLinkage to clone
 * each one, and the destructor deletes them. Pattern linkages keep their modifier bits and their
 * length in words in step, so their fields should be set before the linkage is added to an
 * element.
 */
#include "v7/isffelem.h"

#include "v7/isffattrib.h"
#include "v7/isffcodec.h"
#include "v7/isffstream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
} // namespace

// ---- CIsffLong ----------------------------------------------------------------------------------

void CIsffLong::FromRadians(double radians) {
    // There are 360000 units to the degree, so pi/2 becomes 32400000. A 32-bit value reaches about
    // 5965 degrees.
    m_value = StoredInteger(radians * kDegreesPerRadian * 360000);
}

void CIsffLong::FromSignedRadians(double radians) {
    int32_t magnitude = StoredInteger(std::fabs(radians) * kDegreesPerRadian * 360000);
    // The sign is the top bit over a plain magnitude, not two's complement: -90 degrees is
    // 0x81EE6280. Read it back with SignedAngleToRadians, since ToRadians would take it for a huge
    // negative angle.
    m_value = static_cast<int32_t>(static_cast<uint32_t>(magnitude) | (radians < 0 ? 0x80000000u : 0u));
}

void CIsffLong::FromDouble(double value) {
    m_value = StoredInteger(value);
}

double CIsffLong::ToRadians() const {
    return m_value / 360000.0 * kRadiansPerDegree;
}

double CIsffLong::SignedAngleToRadians() const {
    uint32_t u = static_cast<uint32_t>(m_value);
    double radians = (u & 0x7FFFFFFFu) / 360000.0 * kRadiansPerDegree;
    if (u & 0x80000000u) radians = -radians;
    // One unit is about 4.85e-8 radians, so counts of 1 and 2 are raised to 1e-7 with their sign
    // kept. Zero stays zero.
    if (radians != 0 && std::fabs(radians) <= 1e-7) radians = radians < 0 ? -1e-7 : 1e-7;
    return radians;
}

// ---- CStoredQuaternion, CIsffRotation -----------------------------------------------------------

void CStoredQuaternion::Set(const int32_t stored[4], const double matrix[9]) {
    std::copy(stored, stored + 4, q);
    std::copy(matrix, matrix + 9, m);
    valid = true;
}

bool CStoredQuaternion::Matches(const double matrix[9]) const {
    // The comparison is exact, so any change to the matrix, even by rounding, means the stored
    // quaternion no longer stands for it.
    return valid && std::equal(m, m + 9, matrix);
}

CIsffRotation::CIsffRotation() : m{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

void CIsffRotation::FromMatrix(const CHMatrix& matrix) {
    // An empty matrix leaves m as it was; CIsffDimension::SetRotation relies on this.
    if (matrix.IsEmpty()) return;
    // m is row-major while GetElement is called with the column first. Swapping the two would
    // transpose the matrix and so reverse the rotation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[3 * r + c] = matrix.GetElement(c, r);
}

CHMatrix CIsffRotation::ToMatrix() const {
    CHMatrix matrix(1);
    matrix.SetAxes(CVertex(m[0], m[3], m[6]), CVertex(m[1], m[4], m[7]), CVertex(m[2], m[5], m[8]), CVertex());
    return matrix;
}

void CIsffRotation::SetAngle2D(int32_t angle) {
    // The integer is kept beside the matrix because the sines and cosines cannot give it back
    // exactly. Only the upper 2x2 part changes: 32400000 gives m[1] = -1 and m[3] = 1.
    m_angle = angle;
    double theta = angle / 360000.0 * kRadiansPerDegree;
    m[0] = std::cos(theta);
    m[1] = -std::sin(theta);
    m[3] = std::sin(theta);
    m[4] = std::cos(theta);
}

// ---- CRecHeader, CElHeader ----------------------------------------------------------------------

CRecHeader::~CRecHeader() = default;

CDispHeader* CRecHeader::GetDispHeader() {
    // Callers take null to mean that the record has no display header, as the element dump does.
    return nullptr;
}

void CRecHeader::Write(CIsffOutStream&) {}

void CElHeader::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteRange(*this);
}

void CElHeader::SetRange(const CVertex& low, const CVertex& high) {
    m_range[0] = low.GetX();
    m_range[1] = low.GetY();
    m_range[2] = low.GetZ();
    m_range[3] = high.GetX();
    m_range[4] = high.GetY();
    m_range[5] = high.GetZ();
}

// ---- CDispHeader --------------------------------------------------------------------------------

CDispHeader::CDispHeader(const CDispHeader& other)
    : CElHeader(other), m_linkageWords(other.m_linkageWords), m_graphicGroup(other.m_graphicGroup),
      m_attrIndex(other.m_attrIndex), m_writePosition(other.m_writePosition), m_properties(other.m_properties),
      m_symbology(other.m_symbology) {
    // The initializers leave the list empty, and it must be filled with clones: sharing the
    // pointers would have both destructors delete the same linkages.
    CopyLinkages(other);
}

CDispHeader& CDispHeader::operator=(const CDispHeader& other) {
    // Without this check, self-assignment would delete the linkages and then copy from the emptied
    // list.
    if (this == &other) return *this;
    CElHeader::operator=(other);
    // CopyLinkages appends, so the old entries have to go first.
    FreeLinkages();
    CopyLinkages(other);
    m_linkageWords = other.m_linkageWords;
    m_graphicGroup = other.m_graphicGroup;
    m_attrIndex = other.m_attrIndex;
    m_writePosition = other.m_writePosition;
    m_properties = other.m_properties;
    m_symbology = other.m_symbology;
    return *this;
}

CDispHeader::~CDispHeader() {
    FreeLinkages();
}

void CDispHeader::CopyLinkages(const CDispHeader& other) {
    for (const CBaseAttrib* linkage : other.m_linkages)
        m_linkages.push_back(CopyAttribLinkage(linkage));
}

void CDispHeader::FreeLinkages() {
    for (CBaseAttrib* linkage : m_linkages)
        delete linkage;
    m_linkages.clear();
}

void CDispHeader::AddLinkage(CBaseAttrib* linkage) {
    m_properties |= 0x0800;
    // The length is taken at this moment. Switching a pattern field on or off later changes
    // m_linkWords but not this total.
    m_linkageWords += linkage->m_linkWords & 0xFF;
    m_linkages.push_back(linkage);
}

void CDispHeader::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
}

// ---- linkages -----------------------------------------------------------------------------------

CBaseAttrib::~CBaseAttrib() = default;

CFillAttrib::CFillAttrib() : CBaseAttrib(7, FILL_LINKAGE_ID) {
    const unsigned char info[4] = {2, 8, 1, 0};
    for (int i = 0; i < 4; ++i)
        m_fillInfo[i] = info[i];
}

CFillAttrib::CFillAttrib(const CBaseAttrib& header) : CBaseAttrib(header) {}

CPatternAttrib::CPatternAttrib() : CBaseAttrib(4, PATTERN_LINKAGE_ID) {}

CPatternAttrib::CPatternAttrib(const CBaseAttrib& header) : CBaseAttrib(header) {}

void CPatternAttrib::Switch(unsigned bits, BOOL on, int words) {
    // The length changes only when the bits really change. A new pattern linkage has 4 words;
    // turning spacing 1 on makes 8, doing so again leaves 8, and turning it off returns to 4.
    bool was = (m_modifiers & bits) == bits;
    if (on) {
        m_modifiers = static_cast<unsigned short>(m_modifiers | bits);
        if (!was) m_linkWords = static_cast<unsigned char>(m_linkWords + words);
    } else {
        m_modifiers = static_cast<unsigned short>(m_modifiers & ~bits);
        if (was) m_linkWords = static_cast<unsigned char>(m_linkWords - words);
    }
}

void CPatternAttrib::SetSpacing1(BOOL on, double value) {
    SwitchField(SPACING1, on, 4, m_spacing1, value);
}

void CPatternAttrib::SetAngle1(BOOL on, double value) {
    SwitchField(ANGLE1, on, 4, m_angle1, value);
}

void CPatternAttrib::SetSpacing2(BOOL on, double value) {
    SwitchField(SPACING2, on, 4, m_spacing2, value);
}

void CPatternAttrib::SetAngle2(BOOL on, double value) {
    SwitchField(ANGLE2, on, 4, m_angle2, value);
}

void CPatternAttrib::SetScale(BOOL on, double value) {
    SwitchField(SCALE, on, 4, m_scale, value);
}

void CPatternAttrib::SetOrigin(BOOL on, const CVertex& origin) {
    SwitchField(ORIGIN, on, 6, m_origin, DPoint3(origin));
}

void CPatternAttrib::SetSymbology(BOOL on, int style, int weight, int color) {
    // Style takes 3 bits, weight the next 5 and color the high byte: style 2, weight 3, color 5
    // give 0x051A. Larger values lose their upper bits.
    SwitchField(SYMBOLOGY, on, 1, m_symbology,
                static_cast<unsigned short>((style & 7) | (weight & 0x1F) << 3 | (color & 0xFF) << 8));
}

CBaseAttrib* FindAttribLinkage(const std::list<CBaseAttrib*>& linkages, unsigned short userId) {
    // The first match wins if an id occurs twice. The pointer still belongs to the list's owner
    // and must not be deleted by the caller.
    for (CBaseAttrib* linkage : linkages)
        if (linkage->m_userId == userId) return linkage;
    return nullptr;
}

// Returns a new object that the caller must own. Each linkage class with fields of its own needs a
// line here, or the last line would copy only its CBaseAttrib part. The argument must not be null.
CBaseAttrib* CopyAttribLinkage(const CBaseAttrib* linkage) {
    if (auto* fill = dynamic_cast<const CFillAttrib*>(linkage)) return new CFillAttrib(*fill);
    if (auto* pattern = dynamic_cast<const CPatternAttrib*>(linkage)) return new CPatternAttrib(*pattern);
    if (auto* assoc = dynamic_cast<const CAssocAttrib*>(linkage)) return new CAssocAttrib(*assoc);
    if (auto* raster = dynamic_cast<const CRasterReferenceAttrib*>(linkage)) return new CRasterReferenceAttrib(*raster);
    if (auto* dmrs = dynamic_cast<const CDMRSAttrib*>(linkage)) return new CDMRSAttrib(*dmrs);
    if (auto* unknown = dynamic_cast<const CUnknownAttrib*>(linkage)) return new CUnknownAttrib(*unknown);
    return new CBaseAttrib(*linkage);
}
