// The library's value types and their algebra.
//
// Matrices multiply COLUMN vectors: p' = M * p, and the columns of a rotation are the images of the
// X, Y and Z axes; the third column of a planar element's matrix is its plane's normal. (The host's
// matrices are the other way round, row vectors with p' = p * M: code that hands a matrix from one
// side to the other transposes it.) Angles are in radians, counter-clockwise seen from +Z.
#pragma once

#include "dgnlib/base.h"

namespace Dgn8 {

struct DGN_API Vector2D {
    double x = 0, y = 0;
};

struct DGN_API Vector3D {
    double x = 0, y = 0, z = 0;

    double GetNorm() const;
    // Makes the vector unit length and answers it; a zero vector stays zero.
    Vector3D& Normalize();
    Vector3D CrossProduct(const Vector3D& other) const;
    double DotProduct(const Vector3D& other) const { return x * other.x + y * other.y + z * other.z; }

    Vector3D operator+(const Vector3D& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3D operator-(const Vector3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3D operator*(double s) const { return {x * s, y * s, z * s}; }
};

struct DGN_API Point3D {
    double x = 0, y = 0, z = 0;

    Point3D operator+(const Vector3D& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vector3D operator-(const Point3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
};

// A 2x2 matrix on column vectors: m[row][column].
struct DGN_API Matrix2D {
    double m[2][2] = {{1, 0}, {0, 1}};

    Vector2D Transform(const Vector2D& v) const;
    // The rotation by `angle` radians.
    static Matrix2D MakeRotation(double angle);
};

// A 3x3 matrix on column vectors: m[row][column]. A default matrix is the identity.
struct DGN_API Matrix3D {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    Matrix3D() = default;
    // The matrix whose columns are c0, c1 and c2.
    Matrix3D(const Vector3D& c0, const Vector3D& c1, const Vector3D& c2);

    static Matrix3D Identity() { return Matrix3D(); }
    // The rotation by `angle` radians about the Z axis.
    static Matrix3D MakeRotation(double angle);
    // The 2D matrix in the upper left, Z kept: [a b 0; c d 0; 0 0 1].
    static Matrix3D MakeFrom2D(const Matrix2D& matrix);

    Vector3D Column(int index) const { return {m[0][index], m[1][index], m[2][index]}; }
    // The third column: for a planar element's matrix, its plane's normal.
    Vector3D Z() const { return Column(2); }
    double Determinant() const;
    Matrix3D Transpose() const;
    // The inverse into `inverse`; false, leaving it untouched, when the matrix is singular (its
    // determinant below 1e-12 of the product of its column lengths).
    bool GetInverse(Matrix3D& inverse) const;
    // Scales each column to unit length (a scaled rotation becomes the rotation); a zero column stays.
    Matrix3D& Normalize();
    // True when the matrix mirrors: the triple product of its columns, (c0 x c1) . c2, is negative.
    bool IsLeft() const;

    Vector3D operator*(const Vector3D& v) const;
    Point3D operator*(const Point3D& p) const;
    // The product: (a * b) * v applies b first, then a.
    Matrix3D operator*(const Matrix3D& other) const;
};

// A rotation as a quaternion, scalar first: (w, x, y, z) = (cos(t/2), sin(t/2) * axis) turns by t
// radians counter-clockwise about the unit vector `axis` (right hand rule). q and -q are the same
// rotation.
struct DGN_API Quaternion {
    double w = 1, x = 0, y = 0, z = 0;

    // The rotation as a matrix on column vectors. A quaternion that is not unit is scaled to unit
    // first, so the matrix is always a proper rotation; the zero quaternion gives the identity.
    void export_(Matrix3D& matrix) const;
};

struct DGN_API BoundingBox {
    Point3D low, high;

    Point3D Center3D() const;
};

} // namespace Dgn8
