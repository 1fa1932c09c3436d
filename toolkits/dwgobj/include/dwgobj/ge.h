// Geometry values: points, vectors and matrices (column vectors: p' = M p, the translation in the
// last column), and the global tolerance the comparisons use.
#pragma once

#include "dwgobj/base.h"

#include <cmath>

class DWGOBJ_API OdGeTol {
public:
    OdGeTol(double equalPoint = 1e-10, double equalVector = 1e-10) : m_point(equalPoint), m_vector(equalVector) {}
    double equalPoint() const { return m_point; }
    double equalVector() const { return m_vector; }
    void setEqualPoint(double tol) { m_point = tol; }
    void setEqualVector(double tol) { m_vector = tol; }

private:
    double m_point;
    double m_vector;
};

struct DWGOBJ_API OdGeContext {
    // The global tolerance: what the comparisons use unless given another.
    static OdGeTol gTol;
};

class OdGeVector3d {
public:
    double x = 0, y = 0, z = 0;
    OdGeVector3d() = default;
    OdGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
    static const OdGeVector3d kXAxis, kYAxis, kZAxis, kIdentity;

    OdGeVector3d operator+(const OdGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    OdGeVector3d operator-(const OdGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    OdGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    OdGeVector3d operator-() const { return {-x, -y, -z}; }
    double dotProduct(const OdGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    OdGeVector3d crossProduct(const OdGeVector3d& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    bool isZeroLength(const OdGeTol& tol = OdGeContext::gTol) const { return length() <= tol.equalVector(); }
    bool isEqualTo(const OdGeVector3d& v, const OdGeTol& tol = OdGeContext::gTol) const {
        return (*this - v).length() <= tol.equalVector();
    }
    bool operator==(const OdGeVector3d& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const OdGeVector3d& v) const { return !(*this == v); }
};

class OdGePoint3d {
public:
    double x = 0, y = 0, z = 0;
    OdGePoint3d() = default;
    OdGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
    static const OdGePoint3d kOrigin;

    OdGePoint3d operator+(const OdGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    OdGePoint3d operator-(const OdGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    OdGeVector3d operator-(const OdGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    OdGeVector3d asVector() const { return {x, y, z}; }
    double distanceTo(const OdGePoint3d& p) const { return (*this - p).length(); }
    bool isEqualTo(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const {
        return distanceTo(p) <= tol.equalPoint();
    }
    bool operator==(const OdGePoint3d& p) const { return x == p.x && y == p.y && z == p.z; }
    bool operator!=(const OdGePoint3d& p) const { return !(*this == p); }
};

inline const OdGeVector3d OdGeVector3d::kXAxis{1, 0, 0};
inline const OdGeVector3d OdGeVector3d::kYAxis{0, 1, 0};
inline const OdGeVector3d OdGeVector3d::kZAxis{0, 0, 1};
inline const OdGeVector3d OdGeVector3d::kIdentity{0, 0, 0};
inline const OdGePoint3d OdGePoint3d::kOrigin{0, 0, 0};

class DWGOBJ_API OdGeMatrix3d {
public:
    double entry[4][4];

    OdGeMatrix3d();  // the identity
    static const OdGeMatrix3d kIdentity;

    OdGeMatrix3d& setToIdentity();
    OdGeMatrix3d& setToTranslation(const OdGeVector3d& v);
    OdGeMatrix3d& setToScaling(double scale, const OdGePoint3d& center = OdGePoint3d::kOrigin);
    // The matrix that takes the world axes to the given ones at origin (the axes as columns).
    OdGeMatrix3d& setCoordSystem(const OdGePoint3d& origin, const OdGeVector3d& xAxis, const OdGeVector3d& yAxis,
                                 const OdGeVector3d& zAxis);
    void getCoordSystem(OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis, OdGeVector3d& zAxis) const;
    OdGeMatrix3d& preMultBy(const OdGeMatrix3d& left);    // this = left * this
    OdGeMatrix3d& postMultBy(const OdGeMatrix3d& right);  // this = this * right
    OdGeMatrix3d operator*(const OdGeMatrix3d& right) const;
    double det() const;
    // Singular when the determinant is within the tolerance's equal-vector value of 0.
    bool isSingular(const OdGeTol& tol = OdGeContext::gTol) const;
    bool isEqualTo(const OdGeMatrix3d& other, const OdGeTol& tol = OdGeContext::gTol) const;
    OdGePoint3d transform(const OdGePoint3d& p) const;
    OdGeVector3d transform(const OdGeVector3d& v) const;
    OdGeVector3d translation() const { return {entry[0][3], entry[1][3], entry[2][3]}; }
};
