// Geometry values: points, vectors and matrices (column vectors: p' = M p, the translation in the
// last column), and the global tolerance the comparisons use.
#pragma once

#include "dwgobj/alloc.h"
#include "dwgobj/odarray.h"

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
    // The unit vector along this one (a vector of zero length stays as it is).
    OdGeVector3d normal(const OdGeTol& tol = OdGeContext::gTol) const {
        const double l = length();
        return l <= tol.equalVector() ? *this : OdGeVector3d(x / l, y / l, z / l);
    }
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

class OdGeVector2d {
public:
    double x = 0, y = 0;
    OdGeVector2d() = default;
    OdGeVector2d(double xx, double yy) : x(xx), y(yy) {}
    static const OdGeVector2d kXAxis;
    double length() const { return std::sqrt(x * x + y * y); }
    bool operator==(const OdGeVector2d& v) const { return x == v.x && y == v.y; }
    bool operator!=(const OdGeVector2d& v) const { return !(*this == v); }
};

class OdGePoint2d {
public:
    double x = 0, y = 0;
    OdGePoint2d() = default;
    OdGePoint2d(double xx, double yy) : x(xx), y(yy) {}
    static const OdGePoint2d kOrigin;
    OdGePoint2d operator+(const OdGeVector2d& v) const { return {x + v.x, y + v.y}; }
    OdGeVector2d operator-(const OdGePoint2d& p) const { return {x - p.x, y - p.y}; }
    bool operator==(const OdGePoint2d& p) const { return x == p.x && y == p.y; }
    bool operator!=(const OdGePoint2d& p) const { return !(*this == p); }
};

inline const OdGeVector2d OdGeVector2d::kXAxis{1, 0};
inline const OdGePoint2d OdGePoint2d::kOrigin{0, 0};

using OdGePoint2dArray = OdArray<OdGePoint2d>;
using OdGePoint3dArray = OdArray<OdGePoint3d>;
using OdGeDoubleArray = OdArray<double>;

// Scale factors along the three axes.
struct OdGeScale3d {
    double sx = 1, sy = 1, sz = 1;
    OdGeScale3d() = default;
    OdGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}
    bool operator==(const OdGeScale3d& s) const { return sx == s.sx && sy == s.sy && sz == s.sz; }
};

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
    // The inverse; a singular matrix answers the identity.
    OdGeMatrix3d inverse() const;
    // The factor by which the matrix scales lengths when it scales them alike in every direction
    // (a rotation, reflection, uniform scaling and translation); 0 otherwise.
    double uniformScale(const OdGeTol& tol = OdGeContext::gTol) const;
    // The matrix from a plane's own coordinates (the object coordinate system of a normal, by the
    // arbitrary axis rule of DXF) to the world.
    static OdGeMatrix3d planeToWorld(const OdGeVector3d& normal);
    static OdGeMatrix3d worldToPlane(const OdGeVector3d& normal);
};

// A box along the axes: empty (invalid) until a point is added.
class DWGOBJ_API OdGeExtents3d {
public:
    OdGeExtents3d();
    OdGeExtents3d(const OdGePoint3d& min, const OdGePoint3d& max) : m_min(min), m_max(max) {}
    static const OdGeExtents3d kInvalid;
    const OdGePoint3d& minPoint() const { return m_min; }
    const OdGePoint3d& maxPoint() const { return m_max; }
    void set(const OdGePoint3d& min, const OdGePoint3d& max) {
        m_min = min;
        m_max = max;
    }
    OdGeExtents3d& addPoint(const OdGePoint3d& p);
    OdGeExtents3d& addExt(const OdGeExtents3d& other);
    // Every corner of the box moved by the matrix, boxed again.
    void transformBy(const OdGeMatrix3d& m);
    bool isValidExtents() const { return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z; }
    bool operator==(const OdGeExtents3d& o) const { return m_min == o.m_min && m_max == o.m_max; }

private:
    OdGePoint3d m_min, m_max;
};

// Curves of the plane, allocated through the framework's allocator (a hatch owns the edges of its
// loops).
class DWGOBJ_API OdGeCurve2d {
public:
    enum Type { kLineSeg2d, kCircArc2d };
    virtual ~OdGeCurve2d();
    virtual Type type() const = 0;
    virtual OdGeCurve2d* copy() const = 0;
    // Points along the curve from its start to its end: a line its two ends, an arc chords of at most
    // `chordAngle` radians, its end points included.
    virtual void appendSamplePoints(OdGePoint2dArray& points, double chordAngle) const = 0;
    DWGOBJ_HEAP_OPERATORS()
};

class DWGOBJ_API OdGeLineSeg2d : public OdGeCurve2d {
public:
    OdGeLineSeg2d() = default;
    OdGeLineSeg2d(const OdGePoint2d& start, const OdGePoint2d& end) : m_start(start), m_end(end) {}
    Type type() const override { return kLineSeg2d; }
    OdGeCurve2d* copy() const override { return new OdGeLineSeg2d(*this); }
    void appendSamplePoints(OdGePoint2dArray& points, double chordAngle) const override;
    const OdGePoint2d& startPoint() const { return m_start; }
    const OdGePoint2d& endPoint() const { return m_end; }
    void set(const OdGePoint2d& start, const OdGePoint2d& end) {
        m_start = start;
        m_end = end;
    }

private:
    OdGePoint2d m_start, m_end;
};

// A circular arc: its centre and radius, and the angles of its start and end measured from the
// reference vector, counter-clockwise unless it runs clockwise.
class DWGOBJ_API OdGeCircArc2d : public OdGeCurve2d {
public:
    OdGeCircArc2d() = default;
    OdGeCircArc2d(const OdGePoint2d& center, double radius, double startAngle = 0.0,
                  double endAngle = 6.28318530717958647692, const OdGeVector2d& refVec = OdGeVector2d::kXAxis,
                  bool isClockWise = false);
    Type type() const override { return kCircArc2d; }
    OdGeCurve2d* copy() const override { return new OdGeCircArc2d(*this); }
    void appendSamplePoints(OdGePoint2dArray& points, double chordAngle) const override;
    const OdGePoint2d& center() const { return m_center; }
    double radius() const { return m_radius; }
    double startAng() const { return m_start; }
    double endAng() const { return m_end; }
    const OdGeVector2d& refVec() const { return m_ref; }
    bool isClockWise() const { return m_clockwise; }
    void set(const OdGePoint2d& center, double radius, double startAngle, double endAngle,
             const OdGeVector2d& refVec = OdGeVector2d::kXAxis, bool isClockWise = false);
    // Whether the arc closes on itself (its angles span a full turn).
    bool isClosed() const;

private:
    OdGePoint2d m_center;
    double m_radius = 1.0;
    double m_start = 0.0;
    double m_end = 6.28318530717958647692;
    OdGeVector2d m_ref = OdGeVector2d::kXAxis;
    bool m_clockwise = false;
};

// The points of a polyline segment from `from` to `to` with a bulge (the tangent of a quarter of the
// arc's angle; 0 a straight line), after `from`: `to` alone for a straight one, else chords of at
// most `chordAngle` radians.
DWGOBJ_API void odgeAppendBulgeSegment(const OdGePoint2d& from, const OdGePoint2d& to, double bulge,
                                       double chordAngle, OdGePoint2dArray& points);
