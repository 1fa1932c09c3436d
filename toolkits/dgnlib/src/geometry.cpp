// The value types' algebra.
#include "dgnlib/geometry.h"

#include <cmath>

namespace Dgn8 {

// Vector, matrix, quaternion and box arithmetic on plain values, with no shared state. Matrices
// are stored as m[row][column] and multiply column vectors from the left, and the 3D constructor
// takes columns. The cross product and norm carry the determinant, which in turn decides
// invertibility and handedness. Degenerate input is tested before dividing by a length or
// determinant.
double Vector3D::GetNorm() const { return std::sqrt(x * x + y * y + z * z); }

// A zero vector, or one whose norm is NaN, is left as it was. (3, 0, 4) has norm 5 and becomes
// (0.6, 0, 0.8).
Vector3D& Vector3D::Normalize() {
    const double norm = GetNorm();
    if (norm > 0) {
        x /= norm;
        y /= norm;
        z /= norm;
    }
    return *this;
}

Vector3D Vector3D::CrossProduct(const Vector3D& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
}

Vector2D Matrix2D::Transform(const Vector2D& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y, m[1][0] * v.x + m[1][1] * v.y};
}

// The angle is in radians, counterclockwise: a quarter turn takes (1, 0) to (0, 1).
Matrix2D Matrix2D::MakeRotation(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    Matrix2D r;
    r.m[0][0] = c;
    r.m[0][1] = -s;
    r.m[1][0] = s;
    r.m[1][1] = c;
    return r;
}

Matrix3D::Matrix3D(const Vector3D& c0, const Vector3D& c1, const Vector3D& c2)
    : m{{c0.x, c1.x, c2.x}, {c0.y, c1.y, c2.y}, {c0.z, c1.z, c2.z}} {}

Matrix3D Matrix3D::MakeRotation(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    // The braces are columns, so -s lands in m[0][1], as in the 2D rotation, and z is kept.
    return Matrix3D({c, s, 0}, {-s, c, 0}, {0, 0, 1});
}

Matrix3D Matrix3D::MakeFrom2D(const Matrix2D& matrix) {
    Matrix3D r;
    r.m[0][0] = matrix.m[0][0];
    r.m[0][1] = matrix.m[0][1];
    r.m[1][0] = matrix.m[1][0];
    r.m[1][1] = matrix.m[1][1];
    return r;
}

// The triple product of the columns: for a diagonal of 2, 3, 4 it is (0, 0, 6) dotted with (0, 0,
// 4), which is 24.
double Matrix3D::Determinant() const { return Column(0).CrossProduct(Column(1)).DotProduct(Column(2)); }

Matrix3D Matrix3D::Transpose() const {
    Matrix3D t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t.m[r][c] = m[c][r];
    return t;
}

bool Matrix3D::GetInverse(Matrix3D& inverse) const {
    const Vector3D c0 = Column(0), c1 = Column(1), c2 = Column(2);
    const double det = Determinant();
    const double scale = c0.GetNorm() * c1.GetNorm() * c2.GetNorm();
    // The limit is relative to the column lengths, so small scales still invert: a diagonal of
    // 1e-5 has a determinant and a scale of 1e-15, a ratio of 1. On failure `inverse` is not
    // written.
    if (!std::isfinite(det) || scale == 0 || std::fabs(det) <= 1e-12 * scale) return false;
    // The rows of the inverse are the cross products of the columns, over the determinant.
    const Vector3D r0 = c1.CrossProduct(c2) * (1 / det);
    const Vector3D r1 = c2.CrossProduct(c0) * (1 / det);
    const Vector3D r2 = c0.CrossProduct(c1) * (1 / det);
    // The constructor would lay r0 to r2 out as columns; the transpose makes them rows.
    inverse = Matrix3D(r0, r1, r2).Transpose();
    return true;
}

// Scales each column to unit length and skips zero columns; it does not make the columns
// perpendicular.
Matrix3D& Matrix3D::Normalize() {
    for (int c = 0; c < 3; ++c) {
        const double norm = Column(c).GetNorm();
        if (norm == 0) continue;
        for (int r = 0; r < 3; ++r) m[r][c] /= norm;
    }
    return *this;
}

bool Matrix3D::IsLeft() const { return Determinant() < 0; }

Vector3D Matrix3D::operator*(const Vector3D& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Point3D Matrix3D::operator*(const Point3D& p) const {
    const Vector3D v = *this * Vector3D{p.x, p.y, p.z};
    return {v.x, v.y, v.z};
}

// In a product applied to a vector, `o` acts first and this matrix second.
Matrix3D Matrix3D::operator*(const Matrix3D& o) const {
    Matrix3D r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
}

void Quaternion::export_(Matrix3D& matrix) const {
    const double n = w * w + x * x + y * y + z * z;
    // Written as !(n > 0) so that NaN is caught along with zero.
    if (!(n > 0) || !std::isfinite(n)) {
        matrix = Matrix3D();
        return;
    }
    // Dividing by the squared norm spares callers from normalizing. With w = z = 1 and x = y = 0,
    // n is 2 and s is 1, giving m[0][0] = 0, m[0][1] = -1 and m[1][0] = 1: a quarter turn about z.
    const double s = 2 / n;
    const double xx = s * x * x, yy = s * y * y, zz = s * z * z;
    const double xy = s * x * y, xz = s * x * z, yz = s * y * z;
    const double wx = s * w * x, wy = s * w * y, wz = s * w * z;
    matrix.m[0][0] = 1 - yy - zz;
    matrix.m[0][1] = xy - wz;
    matrix.m[0][2] = xz + wy;
    matrix.m[1][0] = xy + wz;
    matrix.m[1][1] = 1 - xx - zz;
    matrix.m[1][2] = yz - wx;
    matrix.m[2][0] = xz - wy;
    matrix.m[2][1] = yz + wx;
    matrix.m[2][2] = 1 - xx - yy;
}

Point3D BoundingBox::Center3D() const {
    return {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
}

} // namespace Dgn8
