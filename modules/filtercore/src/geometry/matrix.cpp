// CHMatrix: ownership of host matrices, the transforms that replace them, and the decomposition into
// scale, rotation and translation.
#include "geometry/matrix.h"

#include "dbutil/hostnumeric.h"

#include <afx.h>
#include <algorithm>
#include <cmath>

namespace {
// Translation entries beyond this magnitude are garbage from the host and read as 0.
constexpr double kTranslationLimit = 1e270;
} // namespace

CHMatrix::CHMatrix(int identity) {
    if (identity) Replace(MatrixNewEx());
}

CHMatrix::CHMatrix(const CHVertex& offset, const CHVertex& scale, const CHVertex& rotation, double angle) {
    Replace(MatrixNewOSRzEx(offset.GetHandle(), scale.GetHandle(), rotation.GetHandle(), angle));
}

CHMatrix::CHMatrix(const CHMatrix& other) {
    AssignCopy(other.m_handle);
}

CHMatrix& CHMatrix::operator=(const CHMatrix& other) {
    if (m_handle != other.m_handle) AssignCopy(other.m_handle);
    return *this;
}

CHMatrix& CHMatrix::operator=(CHMatrix&& other) noexcept {
    if (this != &other) {
        Dispose();
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

CHMatrix::~CHMatrix() {
    Dispose();
}

void CHMatrix::Dispose() {
    if (m_handle) MatrixDispose(&m_handle);
}

void CHMatrix::Replace(MatrixStruct* result) {
    Dispose();
    m_handle = result;
    if (!m_handle) AfxThrowMemoryException();
}

void CHMatrix::AssignCopy(const MatrixStruct* matrix) {
    // An empty source stays empty: the host would answer an identity for it.
    if (!matrix) {
        Dispose();
        return;
    }
    Replace(MatrixCopyEx(matrix));
}

void CHMatrix::Attach(MatrixStruct* matrix) {
    if (m_handle != matrix) Dispose();
    m_handle = matrix;
    if (!m_handle) return;
    for (int c = 0; c < 3; ++c) {
        if (std::fabs(MatrixGetElement(m_handle, 3, c)) > kTranslationLimit)
            MatrixSetElement(m_handle, 3, c, 0.0);
    }
}

BOOL CHMatrix::IsIdentity() const {
    return !m_handle || MatrixIsIdentity(m_handle);
}

double CHMatrix::GetElement(int r, int c) const {
    return MatrixGetElement(m_handle, r, c);
}

void CHMatrix::SetElement(double value, int r, int c) {
    if (!m_handle) {
        CHVertex zero(0.0, 0.0, 0.0);
        Replace(MatrixOffsetEx(nullptr, zero.GetHandle()));
    }
    MatrixSetElement(m_handle, r, c, value);
}

void CHMatrix::SetAxes(const CVertex& xAxis, const CVertex& yAxis, const CVertex& zAxis,
                       const CVertex& origin) {
    const CVertex* rows[4] = {&xAxis, &yAxis, &zAxis, &origin};
    for (int r = 0; r < 4; ++r) {
        SetElement(rows[r]->GetX(), r, 0);
        SetElement(rows[r]->GetY(), r, 1);
        SetElement(rows[r]->GetZ(), r, 2);
    }
}

void CHMatrix::Translate(const CHVertex& offset) {
    TranslateByVertex(offset.GetHandle());
}

void CHMatrix::TranslateByVertex(const VertexStruct* offset) {
    Replace(MatrixOffsetEx(m_handle, offset));
}

void CHMatrix::RotateX(double angle, const CHVertex& centre) {
    Replace(MatrixRotateXEx(m_handle, angle, centre.GetHandle()));
}

void CHMatrix::RotateZ(double angle, const CHVertex& centre) {
    Replace(MatrixRotateZEx(m_handle, angle, centre.GetHandle()));
}

void CHMatrix::Scale(const CHVertex& scale, const CHVertex& centre) {
    Replace(MatrixScaleEx(m_handle, scale.GetHandle(), centre.GetHandle()));
}

void CHMatrix::Invert() {
    if (m_handle) Replace(MatrixInvert(m_handle));
}

BOOL CHMatrix::PlaneTo(const CHVertex& p0, const CHVertex& p1, const CHVertex& p2) {
    return PlaneTo(p0.GetHandle(), p1.GetHandle(), p2.GetHandle());
}

BOOL CHMatrix::PlaneTo(const VertexStruct* p0, const VertexStruct* p1, const VertexStruct* p2) {
    BOOL ok = FALSE;
    Replace(MatrixPlaneTo(p0, p1, p2, &ok));
    return ok;
}

CHMatrix operator*(const CHMatrix& left, const CHMatrix& right) {
    MatrixStruct* product = MatrixMatrixMultiplyEx(left.GetHandle(), right.GetHandle());
    if (!product) AfxThrowMemoryException();
    CHMatrix result;
    result.Attach(product);
    return result;
}

// ---- decomposition ------------------------------------------------------------------------------

namespace {

double Sign(double v) {
    return v < 0.0 ? -1.0 : 1.0;
}

// sqrt(|(v + 1) / 2|): the magnitude of an axis component of a half-turn from its diagonal entry.
double HalfTurnComponent(double v) {
    return std::sqrt(std::fabs((v + 1.0) / 2.0));
}

// acos of a ratio that rounding may have pushed just outside [-1, 1].
double SafeAcos(double v) {
    return std::acos(std::clamp(v, -1.0, 1.0));
}

double RowLength(const double row[3]) {
    return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
}

void Cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void SetVertex(CHVertex& holder, double x, double y, double z) {
    if (!holder.GetHandle()) holder = CHVertex(x, y, z);
    VertexSet(holder.GetHandle(), x, y, z);
}

} // namespace

void CHMatrix::Decompose(double* angleOut, CHVertex& axisOut, CHVertex& translationOut,
                         CHVertex& scaleOut) const {
    // 1. The 3x3 part and the translation, snapped to 0 and +-1; an empty holder is the identity.
    double m[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m[r][c] = SnapUnitValue(GetElement(r, c));
    }
    const double t[3] = {SnapUnitValue(GetElement(3, 0)), SnapUnitValue(GetElement(3, 1)),
                         SnapUnitValue(GetElement(3, 2))};

    // 2. The scale: the row lengths, z negated for a mirroring matrix.
    double s[3] = {RowLength(m[0]), RowLength(m[1]), RowLength(m[2])};
    const double det = (m[0][1] * m[1][2] - m[1][1] * m[0][2]) * m[2][0] +
                       (m[1][1] * m[2][2] - m[2][1] * m[1][2]) * m[0][0] -
                       (m[0][1] * m[2][2] - m[2][1] * m[0][2]) * m[1][0];
    if (det < 0.0) s[2] = -s[2];

    // 3. The rotation rows. A row of length 0 (a flattening matrix) cannot be divided: with one such
    // row the other two fix it as the third axis of a right-handed frame; with more there is no
    // rotation to find.
    int zeroRows = 0;
    for (int r = 0; r < 3; ++r) {
        if (s[r] == 0.0)
            ++zeroRows;
        else
            for (int c = 0; c < 3; ++c)
                m[r][c] /= s[r];
    }
    double angle = 0.0;
    double axis[3] = {0.0, 0.0, 0.0};
    if (zeroRows == 1) {
        const int r = s[0] == 0.0 ? 0 : (s[1] == 0.0 ? 1 : 2);
        Cross(m[(r + 1) % 3], m[(r + 2) % 3], m[r]);
    }
    if (zeroRows <= 1) {
        const double d20 = m[2][0] - m[0][2];
        const double d01 = m[0][1] - m[1][0];
        const double d12 = m[1][2] - m[2][1];
        if (std::fabs(d20) > kNearZero) {
            // 4. A rotation with a y component.
            const double p = m[1][0] + m[0][1];
            angle = SafeAcos((d20 * d20 * m[0][0] - p * p) / (d20 * d20 + p * p));
            const double sn = std::sin(angle), cs = std::cos(angle);
            if (std::fabs(1.0 - cs) > kNearZero) {
                axis[0] = sn * p / ((1.0 - cs) * d20);
                axis[1] = d20 / (2.0 * sn);
                axis[2] = sn * (m[1][2] + m[2][1]) / ((1.0 - cs) * d20);
            }
        } else if (std::fabs(d01) > kNearZero) {
            // 5. A rotation with a z component.
            const double p = m[1][2] + m[2][1];
            angle = SafeAcos((d01 * d01 * m[1][1] - p * p) / (d01 * d01 + p * p));
            const double sn = std::sin(angle), cs = std::cos(angle);
            if (std::fabs(1.0 - cs) > kNearZero) {
                axis[0] = sn * (m[2][0] + m[0][2]) / ((1.0 - cs) * d01);
                axis[1] = sn * (m[2][1] + m[1][2]) / ((1.0 - cs) * d01);
                axis[2] = d01 / (2.0 * sn);
            }
        } else if (std::fabs(d12) > kNearZero) {
            // 6. A rotation about x alone.
            const double p = m[2][0] + m[0][2];
            angle = SafeAcos((d12 * d12 * m[2][2] - p * p) / (d12 * d12 + p * p));
            const double sn = std::sin(angle), cs = std::cos(angle);
            if (std::fabs(1.0 - cs) > kNearZero) {
                axis[0] = d12 / (2.0 * sn);
                axis[1] = sn * (m[0][1] + m[1][0]) / ((1.0 - cs) * d12);
                axis[2] = sn * (m[0][2] + m[2][0]) / ((1.0 - cs) * d12);
            }
        } else {
            // 7. Symmetric: no rotation, or a half turn.
            const bool noRotation = IsNearZero(m[0][1]) && IsNearZero(m[0][2]) && IsNearZero(m[1][2]) &&
                                    DoublesEqual(m[0][0], 1.0) && DoublesEqual(m[1][1], 1.0) &&
                                    DoublesEqual(m[2][2], 1.0);
            if (!noRotation) {
                angle = std::acos(-1.0);
                if (std::fabs(m[1][2]) > kNearZero) {
                    axis[0] = Sign(m[0][2]) * HalfTurnComponent(m[0][0]);
                    axis[1] = Sign(m[1][2]) * HalfTurnComponent(m[1][1]);
                    axis[2] = HalfTurnComponent(m[2][2]);
                } else {
                    axis[0] = HalfTurnComponent(m[0][0]);
                    axis[1] = Sign(m[0][1]) * HalfTurnComponent(m[1][1]);
                    axis[2] = Sign(m[0][2]) * HalfTurnComponent(m[2][2]);
                }
            }
        }
    }

    // 8. The outputs.
    if (angleOut) *angleOut = angle;
    SetVertex(axisOut, axis[0], axis[1], axis[2]);
    SetVertex(translationOut, t[0], t[1], t[2]);
    SetVertex(scaleOut, s[0], s[1], s[2]);
}
