/*
 * Computes 4x4 transforms, bounding boxes and the chords that stand in for plane arcs. Matrices
 * act on column vectors: the first three columns hold the axes and the fourth the origin, so in a
 * product the right factor is applied first. Extents start out empty and grow by addPoint, which
 * is also how a transformed box is rebuilt from its corners. The curve functions append points to
 * the caller's array and keep what is already there.
 */
#include "dwgobj/ge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

OdGeTol OdGeContext::gTol;

const OdGeMatrix3d OdGeMatrix3d::kIdentity;

OdGeMatrix3d::OdGeMatrix3d() {
    setToIdentity();
}

OdGeMatrix3d& OdGeMatrix3d::setToIdentity() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) entry[i][j] = i == j ? 1.0 : 0.0;
    return *this;
}

OdGeMatrix3d& OdGeMatrix3d::setToTranslation(const OdGeVector3d& v) {
    setToIdentity();
    entry[0][3] = v.x;
    entry[1][3] = v.y;
    entry[2][3] = v.z;
    return *this;
}

// Keeps the center in place: p becomes scale * p + center * (1 - scale). With scale 2 and center x
// 5 the offset is -5, so x 5 stays 5 and x 6 becomes 7.
OdGeMatrix3d& OdGeMatrix3d::setToScaling(double scale, const OdGePoint3d& center) {
    setToIdentity();
    const double c[3] = {center.x, center.y, center.z};
    for (int i = 0; i < 3; ++i) {
        entry[i][i] = scale;
        entry[i][3] = c[i] * (1.0 - scale);
    }
    return *this;
}

// The axes become columns as they are, neither normalized nor checked for right angles, so their
// lengths act as scales. The local point (1, 0, 0) lands on origin + xAxis.
OdGeMatrix3d& OdGeMatrix3d::setCoordSystem(const OdGePoint3d& origin, const OdGeVector3d& xAxis,
                                           const OdGeVector3d& yAxis, const OdGeVector3d& zAxis) {
    setToIdentity();
    const OdGeVector3d* axes[3] = {&xAxis, &yAxis, &zAxis};
    for (int j = 0; j < 3; ++j) {
        entry[0][j] = axes[j]->x;
        entry[1][j] = axes[j]->y;
        entry[2][j] = axes[j]->z;
    }
    entry[0][3] = origin.x;
    entry[1][3] = origin.y;
    entry[2][3] = origin.z;
    return *this;
}

void OdGeMatrix3d::getCoordSystem(OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis,
                                  OdGeVector3d& zAxis) const {
    origin = {entry[0][3], entry[1][3], entry[2][3]};
    xAxis = {entry[0][0], entry[1][0], entry[2][0]};
    yAxis = {entry[0][1], entry[1][1], entry[2][1]};
    zAxis = {entry[0][2], entry[1][2], entry[2][2]};
}

OdGeMatrix3d OdGeMatrix3d::operator*(const OdGeMatrix3d& right) const {
    // The product is built in a matrix of its own, so preMultBy and postMultBy can assign it to
    // one of the operands.
    OdGeMatrix3d m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += entry[i][k] * right.entry[k][j];
            m.entry[i][j] = s;
        }
    return m;
}

// The left matrix takes effect after this one; with postMultBy the right matrix takes effect
// before it.
OdGeMatrix3d& OdGeMatrix3d::preMultBy(const OdGeMatrix3d& left) {
    *this = left * *this;
    return *this;
}

OdGeMatrix3d& OdGeMatrix3d::postMultBy(const OdGeMatrix3d& right) {
    *this = *this * right;
    return *this;
}

double OdGeMatrix3d::det() const {
    // Laplace expansion along the first row of the 4x4 determinant.
    auto minor3 = [&](int skipColumn) {
        // Collects the three columns that remain in rows 1 to 3: skipping column 1 leaves 0, 2 and
        // 3.
        int c[3], n = 0;
        for (int j = 0; j < 4; ++j)
            if (j != skipColumn) c[n++] = j;
        const double (*e)[4] = entry;
        return e[1][c[0]] * (e[2][c[1]] * e[3][c[2]] - e[2][c[2]] * e[3][c[1]]) -
               e[1][c[1]] * (e[2][c[0]] * e[3][c[2]] - e[2][c[2]] * e[3][c[0]]) +
               e[1][c[2]] * (e[2][c[0]] * e[3][c[1]] - e[2][c[1]] * e[3][c[0]]);
    };
    double d = 0;
    for (int j = 0; j < 4; ++j) d += (j % 2 ? -1.0 : 1.0) * entry[0][j] * minor3(j);
    return d;
}

bool OdGeMatrix3d::isSingular(const OdGeTol& tol) const {
    // Compares the determinant itself, which goes with the cube of a uniform scale: a scale of
    // 0.001 gives 1e-9, which counts as singular if the tolerance is that large.
    return std::fabs(det()) <= tol.equalVector();
}

bool OdGeMatrix3d::isEqualTo(const OdGeMatrix3d& other, const OdGeTol& tol) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(entry[i][j] - other.entry[i][j]) > tol.equalVector()) return false;
    return true;
}

// Adds the translation but leaves out the bottom row: there is no division by a fourth coordinate.
OdGePoint3d OdGeMatrix3d::transform(const OdGePoint3d& p) const {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = entry[i][0] * p.x + entry[i][1] * p.y + entry[i][2] * p.z + entry[i][3];
    return {r[0], r[1], r[2]};
}

// A vector is a direction, so the translation column is left out.
OdGeVector3d OdGeMatrix3d::transform(const OdGeVector3d& v) const {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = entry[i][0] * v.x + entry[i][1] * v.y + entry[i][2] * v.z;
    return {r[0], r[1], r[2]};
}

// Returns the identity when there is no inverse, so a caller that must tell the two apart has to
// test the matrix first.
OdGeMatrix3d OdGeMatrix3d::inverse() const {
    // Gauss-Jordan elimination with partial pivoting on [this | identity].
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = entry[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        // The largest entry of the column becomes the pivot. This limits rounding errors and gets
        // past a zero on the diagonal, as in a matrix that swaps x and y.
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (a[pivot][c] == 0.0 || !std::isfinite(a[pivot][c])) return OdGeMatrix3d();
        if (pivot != c)
            for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
        // Copied because the loop overwrites a[c][c] with 1 on its way; the entries after it would
        // otherwise be divided by 1. The factor f below is copied for the same reason.
        const double d = a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0.0) continue;
            const double f = a[r][c];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    OdGeMatrix3d m;
    // The left half is now the identity and the right half holds the inverse.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.entry[i][j] = a[i][j + 4];
    return m;
}

// Returns the common length of the three transformed axes, or 0 when the lengths differ or the
// axes are not perpendicular. Scaling all axes by 2 gives 2; scaling x by 2 and y by 3 gives 0. A
// mirroring transform still gives a positive scale.
double OdGeMatrix3d::uniformScale(const OdGeTol& tol) const {
    const OdGeVector3d x = transform(OdGeVector3d::kXAxis), y = transform(OdGeVector3d::kYAxis),
                       z = transform(OdGeVector3d::kZAxis);
    const double s = x.length();
    // The allowance is 1000 times the tolerance and grows with scales above 1. The dot products
    // below grow with the square of the length, so they are held against eps * s.
    const double eps = tol.equalVector() * (s > 1.0 ? s : 1.0) * 1e3;
    if (std::fabs(y.length() - s) > eps || std::fabs(z.length() - s) > eps) return 0.0;
    const double s2 = s * s;
    if (std::fabs(x.dotProduct(y)) > eps * s || std::fabs(y.dotProduct(z)) > eps * s ||
        std::fabs(x.dotProduct(z)) > eps * s || s2 == 0.0)
        return 0.0;
    return s;
}

OdGeMatrix3d OdGeMatrix3d::planeToWorld(const OdGeVector3d& normal) {
    // The arbitrary axis rule: the x axis is Wy x N when N is near the world's z axis, else Wz x N.
    const OdGeVector3d n = normal.isZeroLength() ? OdGeVector3d::kZAxis : normal.normal();
    // Near the z axis, Wz x N would be too short to give a reliable direction. For N = (0, 0, 1)
    // the other branch gives x (1, 0, 0) and y (0, 1, 0), the world's own axes; for N = (0, 0, -1)
    // the x axis becomes (-1, 0, 0).
    const double limit = 1.0 / 64.0;
    const OdGeVector3d ax = (std::fabs(n.x) < limit && std::fabs(n.y) < limit ? OdGeVector3d::kYAxis.crossProduct(n)
                                                                              : OdGeVector3d::kZAxis.crossProduct(n))
                                .normal();
    const OdGeVector3d ay = n.crossProduct(ax).normal();
    OdGeMatrix3d m;
    m.setCoordSystem(OdGePoint3d::kOrigin, ax, ay, n);
    return m;
}

OdGeMatrix3d OdGeMatrix3d::worldToPlane(const OdGeVector3d& normal) {
    // The plane's axes are orthonormal: the inverse is the transpose.
    const OdGeMatrix3d m = planeToWorld(normal);
    OdGeMatrix3d t;
    // Only the 3x3 part is transposed; planeToWorld puts the origin at zero, so there is no
    // translation to undo.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.entry[i][j] = m.entry[j][i];
    return t;
}

// ---- extents --------------------------------------------------------------------------------------

const OdGeExtents3d OdGeExtents3d::kInvalid;

// The empty box has its minimum above its maximum, so the first point added sets both corners.
OdGeExtents3d::OdGeExtents3d() : m_min(1e20, 1e20, 1e20), m_max(-1e20, -1e20, -1e20) {}

OdGeExtents3d& OdGeExtents3d::addPoint(const OdGePoint3d& p) {
    // fmin and fmax return the other operand when one is NaN, so a NaN coordinate leaves the box
    // as it was.
    m_min = {std::fmin(m_min.x, p.x), std::fmin(m_min.y, p.y), std::fmin(m_min.z, p.z)};
    m_max = {std::fmax(m_max.x, p.x), std::fmax(m_max.y, p.y), std::fmax(m_max.z, p.z)};
    return *this;
}

OdGeExtents3d& OdGeExtents3d::addExt(const OdGeExtents3d& other) {
    // The corners of an empty box are 1e20 and -1e20; adding them would blow this box up to that
    // size.
    if (other.isValidExtents()) {
        addPoint(other.m_min);
        addPoint(other.m_max);
    }
    return *this;
}

void OdGeExtents3d::transformBy(const OdGeMatrix3d& m) {
    if (!isValidExtents()) return;
    // The corners are copied before the box is reset, since addPoint rebuilds it from empty.
    const OdGePoint3d a = m_min, b = m_max;
    *this = OdGeExtents3d();
    // Each bit of i picks the low or high value of one axis: i = 5 takes b.x, a.y, b.z. The result
    // encloses the moved box and can be larger than it: a unit square turned by 45 degrees and
    // back ends up 2 wide.
    for (int i = 0; i < 8; ++i)
        addPoint(m.transform(OdGePoint3d(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z)));
}

// ---- plane curves ---------------------------------------------------------------------------------

OdGeCurve2d::~OdGeCurve2d() = default;

// Both ends are appended and the chord angle is not used, so segments sampled in a row repeat the
// point they share.
void OdGeLineSeg2d::appendSamplePoints(OdGePoint2dArray& points, double) const {
    points.append(m_start);
    points.append(m_end);
}

OdGeCircArc2d::OdGeCircArc2d(const OdGePoint2d& center, double radius, double startAngle, double endAngle,
                             const OdGeVector2d& refVec, bool isClockWise) {
    set(center, radius, startAngle, endAngle, refVec, isClockWise);
}

void OdGeCircArc2d::set(const OdGePoint2d& center, double radius, double startAngle, double endAngle,
                        const OdGeVector2d& refVec, bool isClockWise) {
    m_center = center;
    m_radius = radius;
    m_start = startAngle;
    m_end = endAngle;
    m_ref = refVec;
    m_clockwise = isClockWise;
}

bool OdGeCircArc2d::isClosed() const {
    // Closed means a sweep of at least a full turn in either direction, with 1e-12 allowed for
    // rounding.
    return std::fabs(m_end - m_start) >= 6.28318530717958647692 - 1e-12;
}

void OdGeCircArc2d::appendSamplePoints(OdGePoint2dArray& points, double chordAngle) const {
    constexpr double kTwoPi = 6.28318530717958647692;
    double sweep = m_end - m_start;
    if (!std::isfinite(sweep) || !std::isfinite(m_radius)) return;
    // A sweep of more than a turn is one turn; a negative one runs on to the end angle.
    if (sweep > kTwoPi) sweep = kTwoPi;
    // fmod keeps the negative sign, so adding a turn makes the sweep positive: from 350 to 10
    // degrees it goes from -340 to 20.
    if (sweep < 0) sweep = std::fmod(sweep, kTwoPi) + kTwoPi;
    const double refLength = m_ref.length();
    // The angles count from the reference vector; only its direction matters, and a zero vector
    // stands for the x axis.
    const double base = refLength > 0 ? std::atan2(m_ref.y, m_ref.x) : 0.0;
    const double direction = m_clockwise ? -1.0 : 1.0;
    // The lower limit also catches a zero, negative or NaN chord angle and holds a full turn to
    // 6284 chords.
    const double step = chordAngle > 1e-3 ? chordAngle : 1e-3;
    // The 1e-9 keeps rounding from adding a chord: a quotient of 4.0000000001 still gives 4. A
    // zero sweep gives one chord, that is, the same point twice.
    const int n = std::max(1, static_cast<int>(std::ceil(sweep / step - 1e-9)));
    points.reserve(points.size() + static_cast<OdUInt32>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double a = base + direction * (m_start + sweep * i / n);
        points.append(OdGePoint2d(m_center.x + m_radius * std::cos(a), m_center.y + m_radius * std::sin(a)));
    }
}

void odgeAppendBulgeSegment(const OdGePoint2d& from, const OdGePoint2d& to, double bulge, double chordAngle,
                            OdGePoint2dArray& points) {
    const double chord = (to - from).length();
    // A straight, non-finite or zero-length segment adds just its end point.
    if (bulge == 0.0 || !std::isfinite(bulge) || chord == 0.0) {
        points.append(to);
        return;
    }
    // The arc turns by 4 atan(bulge); its centre lies on the chord's perpendicular bisector.
    const double angle = 4.0 * std::atan(bulge);
    // From chord = 2 r sin(angle / 2). A bulge of 1 over a chord of 2 turns by half a turn, which
    // gives a radius of 1.
    const double radius = chord / (2.0 * std::sin(std::fabs(angle) / 2.0));
    const double mx = (from.x + to.x) / 2, my = (from.y + to.y) / 2;
    const double ux = (to.x - from.x) / chord, uy = (to.y - from.y) / chord;
    // From the midpoint to the centre: left of the chord for an arc of less than half a turn
    // counter-clockwise (a positive bulge below 1), right for the same clockwise.
    const double sagitta = radius * std::cos(angle / 2.0) * (angle > 0 ? 1.0 : -1.0);
    // The offset runs along the chord's left normal (-uy, ux). From (0, 0) to (2, 0) with a bulge
    // of 0.4142, a quarter turn, the radius is 1.414 and the offset 1, so the centre is (1, 1).
    const double cx = mx - uy * sagitta, cy = my + ux * sagitta;
    const double start = std::atan2(from.y - cy, from.x - cx);
    const double step = chordAngle > 1e-3 ? chordAngle : 1e-3;
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(angle) / step - 1e-9)));
    // Adds only the inner points. The start is left to the caller, so chained segments do not
    // repeat it, and the end is added as given, free of rounding from the arc.
    for (int i = 1; i < n; ++i) {
        const double a = start + angle * i / n;
        points.append(OdGePoint2d(cx + radius * std::cos(a), cy + radius * std::sin(a)));
    }
    points.append(to);
}
