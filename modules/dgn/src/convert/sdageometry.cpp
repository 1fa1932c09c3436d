/*
 * Does the arithmetic behind the solid converters' geometry: vectors, 3x3 matrices, placements,
 * and parametric curves chained into contours. A curve evaluates its parameter in its own frame,
 * and the placement it inherits then maps the point outward by matrix first and translation
 * second. A contour keeps pointers to curves and derives vertices, signed area and centroid by
 * asking each curve in turn. Curves through points need a preparation step after their points
 * change, before they can be evaluated. Contour vertex lookup keeps a cursor between calls, so
 * walking the vertices in ascending order avoids rescanning from the first curve.
 */
#include "convert/sdageometry.h"

#include "akimacubic.h"

#include <cmath>
#include <cstdlib>

namespace SDA {

// ---------------------------------------------------------------------------------------------
// Vector

Vector Vector::operator/(double d) const {
    // A zero divisor yields the marker in all three components instead of infinities or NaN.
    // Normalize tests the length first, so a zero vector stays zero there and never becomes the
    // marker.
    if (d == 0) return {kDivisionMarker, kDivisionMarker, kDivisionMarker};
    return {x / d, y / d, z / d};
}

Vector& Vector::operator+=(const Vector& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
}

Vector& Vector::operator-=(const Vector& b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
}

double Vector::Length() const {
    return std::sqrt(x * x + y * y + z * z);
}

Vector& Vector::Normalize() {
    const double length = Length();
    if (length != 0) *this = *this / length;
    return *this;
}

Vector Vector::Abs() const {
    return {std::fabs(x), std::fabs(y), std::fabs(z)};
}

// Compares per component, not by distance, with 1e-6 itself excluded. A NaN component makes the
// vectors unequal.
bool Vector::IsEqual(const Vector& b) const {
    return std::fabs(x - b.x) < 1e-6 && std::fabs(y - b.y) < 1e-6 && std::fabs(z - b.z) < 1e-6;
}

// The tighter comparison: 1e-9 per component, with the limit itself included.
bool Vector::IsSame(const Vector& b) const {
    auto within = [](double d) { return d >= -1e-9 && d <= 1e-9; };
    return within(x - b.x) && within(y - b.y) && within(z - b.z);
}

void SubtractVector(Vector& out, const Vector& a, const Vector& b) {
    out = a - b;
}

// ---------------------------------------------------------------------------------------------
// Matrix

Matrix::Matrix(const double* rows) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = rows[3 * r + c];
}

Matrix Matrix::FromColumns(const Vector& c0, const Vector& c1, const Vector& c2) {
    Matrix a;
    a.SetColumn(0, c0);
    a.SetColumn(1, c1);
    a.SetColumn(2, c2);
    return a;
}

void Matrix::SetColumn(int c, const Vector& v) {
    m[0][c] = v.x;
    m[1][c] = v.y;
    m[2][c] = v.z;
}

Matrix Matrix::operator+(const Matrix& b) const {
    Matrix s;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            s.m[r][c] = m[r][c] + b.m[r][c];
    return s;
}

Matrix Matrix::operator-(const Matrix& b) const {
    Matrix s;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            s.m[r][c] = m[r][c] - b.m[r][c];
    return s;
}

Matrix Matrix::operator*(const Matrix& b) const {
    Matrix p;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.m[r][c] = m[r][0] * b.m[0][c] + m[r][1] * b.m[1][c] + m[r][2] * b.m[2][c];
    return p;
}

// The product is built in a separate matrix before the assignment, so b may be this same matrix.
Matrix& Matrix::MultiplyRight(const Matrix& b) {
    *this = *this * b;
    return *this;
}

double Matrix::Determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Takes the two remaining rows and columns in ascending order, so the checkerboard sign is left to
// the caller: r = 1 gives rows 0 and 2.
double Matrix::Minor(int r, int c) const {
    const int r0 = r == 0 ? 1 : 0, r1 = r == 2 ? 1 : 2;
    const int c0 = c == 0 ? 1 : 0, c1 = c == 2 ? 1 : 2;
    return m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
}

Matrix Matrix::Inverse() const {
    const double det = Determinant();
    // Only an exactly zero determinant is caught; the result is then the default matrix, the same
    // one SetIdentity installs, and the caller gets no error.
    if (det == 0) return Matrix();
    Matrix inv;
    // Cofactors over the determinant, written to [c][r] rather than [r][c] because the inverse
    // needs the transposed cofactor matrix.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inv.m[c][r] = ((r + c) % 2 ? -1.0 : 1.0) * Minor(r, c) / det;
    return inv;
}

Matrix Matrix::Transposed() const {
    Matrix t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.m[r][c] = m[c][r];
    return t;
}

void Matrix::Orthonormalize() {
    for (int c = 0; c < 3; ++c)
        SetColumn(c, Column(c).Normalize());
}

// Builds a right-handed frame whose third column is the normal, by the DXF arbitrary axis rule.
// Near the Z axis, Z cross normal shrinks towards zero, so Y is crossed instead: normal (0, 0, 1)
// gives x = (1, 0, 0) and y = (0, 1, 0). The cross products are already perpendicular, so only the
// column lengths remain to be fixed. The 1/64 limit must stay as it is for frames to agree with
// other DXF and DWG software.
Matrix Matrix::FrameOfNormal(const Vector& normal) {
    const double limit = 1.0 / 64;
    const Vector x = std::fabs(normal.x) < limit && std::fabs(normal.y) < limit
                         ? Vector(0, 1, 0).Cross(normal)
                         : Vector(0, 0, 1).Cross(normal);
    const Vector y = normal.Cross(x);
    Matrix frame = FromColumns(x, y, normal);
    frame.Orthonormalize();
    return frame;
}

Vector MultiplyVector(const Matrix& a, const Vector& v) {
    return {a.Row(0).Dot(v), a.Row(1).Dot(v), a.Row(2).Dot(v)};
}

// Multiplies by the transpose without building it; for an orthonormal matrix this equals
// multiplying by the inverse.
Vector MultiplyVectorTransposed(const Matrix& a, const Vector& v) {
    return {a.Column(0).Dot(v), a.Column(1).Dot(v), a.Column(2).Dot(v)};
}

// ---------------------------------------------------------------------------------------------
// Transform

Vector& Transform::ToLocal(Vector& out, const Vector& point) const {
    // Undoes ToGlobal in reverse order: the translation comes off before the inverse matrix is
    // applied.
    out = MultiplyVector(GetInverse(), point - t);
    return out;
}

Vector& Transform::ToGlobal(Vector& out, const Vector& point) const {
    out = MultiplyVector(*this, point) + t;
    return out;
}

void Transform::CopyFrom(const Transform& source) {
    SetMatrix(source.GetMatrix());
    t = source.t;
}

void Transform::Set(const double* matrixRows, double x, double y, double z) {
    SetMatrix(Matrix(matrixRows));
    t = {x, y, z};
}

void Transform::CopyTo(Transform& target) const {
    target.CopyFrom(*this);
}

// Looks at the matrix alone, so a placement with a translation can still pass. The negated
// comparison makes a NaN element fail.
bool Transform::IsIdentity() const {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(m[r][c] - (r == c ? 1.0 : 0.0)) < 1e-6)) return false;
    return true;
}

void Transform::SetIdentity() {
    SetMatrix(Matrix());
    t = {};
}

// ---------------------------------------------------------------------------------------------
// Linear

double Linear::VertexParameter(unsigned i, unsigned n) {
    // Spreads n vertices evenly over 0 to 1, both ends included: vertex 2 of 5 lies at 0.5. A
    // single vertex gets 0, which avoids dividing by zero.
    return n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
}

bool Linear::IsClosed() const {
    Vector s, e;
    LocalStartPoint(s);
    LocalEndPoint(e);
    return (e - s).Length() < 1e-6;
}

Vector& Linear::PointAt(Vector& out, double t) const {
    Vector local;
    LocalPointAt(local, t);
    return ToGlobal(out, local);
}

Vector& Linear::LocalVertex(Vector& out, unsigned i) const {
    return LocalPointAt(out, VertexParameter(i, GetVertexCount()));
}

Vector& Linear::Vertex(Vector& out, unsigned i) const {
    return PointAt(out, VertexParameter(i, GetVertexCount()));
}

// Integrates x dy along the curve by the trapezoid rule, after mapping the points through a. More
// than three vertices serve as the samples themselves; with fewer, 17 points at steps of 1/16 are
// used so that a curved shape is not reduced to a chord or two.
double Linear::AreaTerm(const Matrix& a) const {
    const unsigned n = GetVertexCount();
    const bool vertices = n > 3;
    const unsigned samples = vertices ? n : 17;
    double sum = 0;
    Vector p, previous;
    for (unsigned i = 0; i < samples; ++i) {
        if (vertices)
            Vertex(p, i);
        else
            PointAt(p, i / 16.0);
        const Vector q = MultiplyVector(a, p);
        if (i > 0) sum += (q.x + previous.x) / 2 * (q.y - previous.y);
        previous = q;
    }
    return sum;
}

// ---------------------------------------------------------------------------------------------
// Ellipse, arc, segment

Ellipse::Ellipse(const Transform& placement, const Vector& centre, double radius1, double radius2)
    : Transform(placement.GetMatrix(), centre), r1(radius1), r2(radius2) {}

Ellipse::Ellipse(const Transform& placement, double radius1, double radius2)
    : Transform(placement), r1(radius1), r2(radius2) {}

Ellipse::Ellipse(const Ellipse& source)
    : Transform(source.Placement()), Linear(source), EllipseAngles(source), r1(source.r1), r2(source.r2) {}

Ellipse& Ellipse::operator=(const Ellipse& source) {
    CopyConstruct(source);
    return *this;
}

void Ellipse::CopyConstruct(const Ellipse& source) {
    CopyFrom(source.Placement());
    r1 = source.r1;
    r2 = source.r2;
}

Vector& Ellipse::LocalPointAt(Vector& out, double t) const {
    // One full turn for t from 0 to 1: t = 0.25 gives (0, r2), up to rounding.
    const double angle = 2 * kPi * t;
    out = {r1 * std::cos(angle), r2 * std::sin(angle), 0};
    return out;
}

// Transform is a virtual base, so the most derived constructor must initialise it here; the
// initialiser inside Ellipse's constructor is ignored for an Arc.
Arc::Arc(const Ellipse& ellipse, double startAngle, double sweepAngle)
    : Transform(ellipse.Placement()), Ellipse(ellipse), start(startAngle), sweep(sweepAngle) {}

Vector& Arc::LocalPointAt(Vector& out, double t) const {
    // The angle is the ellipse's parameter in radians, equal to the polar angle only in general
    // when r1 == r2. A negative sweep runs the arc the other way.
    const double angle = start + t * sweep;
    out = {r1 * std::cos(angle), r2 * std::sin(angle), 0};
    return out;
}

Segment::Segment(const Vector& pointA, const Vector& pointB) : a(pointA), b(pointB) {}

Segment::Segment(const Transform& placement, const Vector& pointA, const Vector& pointB)
    : Transform(placement), a(pointA), b(pointB) {}

Vector& Segment::LocalPointAt(Vector& out, double t) const {
    out = a + (b - a) * t;
    return out;
}

// One trapezoid is exact for a straight line, so the sampling of the general version is not
// needed.
double Segment::AreaTerm(const Matrix& matrix) const {
    Vector s, e;
    const Vector p = MultiplyVector(matrix, StartPoint(s));
    const Vector q = MultiplyVector(matrix, EndPoint(e));
    return (q.x + p.x) / 2 * (q.y - p.y);
}

// ---------------------------------------------------------------------------------------------
// Curves through points

CurveBase::CurveBase(const Matrix& matrix, const Vector& translation) : Transform(matrix, translation) {}

// Refuses with a code by default; the getters below have no return code to use and throw the same
// value instead.
int CurveBase::SetStartTangent(const Vector&) {
    return kNotProvided;
}

int CurveBase::SetEndTangent(const Vector&) {
    return kNotProvided;
}

Vector CurveBase::GetStartTangent() const {
    throw kNotProvided;
}

Vector CurveBase::GetEndTangent() const {
    throw kNotProvided;
}

// Any change to the points drops the prepared state, so Prepare must run again before the curve
// gives real points.
int StreamCurve::SetPointCount(unsigned n) {
    m_prepared = false;
    m_segments = 0;
    return m_points.ResizeKeep(n);
}

int StreamCurve::SetPoint(unsigned i, const Vector& point) {
    if (i >= m_points.size()) return kBadIndex;
    m_points[i] = point;
    m_prepared = false;
    m_segments = 0;
    return 0;
}

int StreamCurve::GetPoint(unsigned i, Vector* out) const {
    // The index is tested before the pointer, so a bad index with a null out reports kBadIndex.
    if (i >= m_points.size()) return kBadIndex;
    if (!out) return kNullArgument;
    *out = m_points[i];
    return 0;
}

// Turns the exceptions of Build into return codes. Build sets m_prepared as its last step, so
// after a failure the curve stays unprepared.
int StreamCurve::Prepare() {
    m_prepared = false;
    m_segments = 0;
    try {
        Build();
        return 0;
    } catch (Error e) {
        return e;
    } catch (...) {
        return kInternal;
    }
}

// Chords of length 0 would make the unit chords and so every coefficient marker values, and the
// evaluation NaN: a point repeating the one before it is used once.
void StreamCurve::Build() {
    // Counts first so the arrays can be sized, then repeats the same test to fill them; both loops
    // must keep identical conditions or m_used would overrun. The first point always counts, so
    // m_points[i - 1] is never read at i = 0.
    size_t m = 0;
    for (size_t i = 0; i < m_points.size(); ++i)
        if (m == 0 || !m_points[i].IsEqual(m_points[i - 1])) ++m;
    // Six distinct points is the least that leaves a segment: 8 points with 2 repeats give m = 6,
    // hence 5 chords, 2 tangents and 1 segment.
    if (m < 6) throw kTooFewPoints;
    if (m_used.Resize(m) || m_lengths.Resize(m - 1) || m_tangents.Resize(m - 4) || m_c.Resize(m - 5) ||
        m_d.Resize(m - 5))
        throw kNoMemory;
    tArr<Vector> units;
    if (units.Resize(m - 1)) throw kNoMemory;
    m = 0;
    for (size_t i = 0; i < m_points.size(); ++i)
        if (m == 0 || !m_points[i].IsEqual(m_points[i - 1])) m_used[m++] = m_points[i];
    akima::Build(m_used.data(), m, 0.0, m_lengths.data(), units.data(), m_tangents.data(), m_c.data(),
                 m_d.data());
    m_segments = static_cast<unsigned>(m - 5);
    m_prepared = true;
}

Vector& StreamCurve::LocalPointAt(Vector& out, double t) const {
    // An unprepared curve evaluates to a default vector without signalling an error.
    if (!m_prepared) {
        out = {};
        return out;
    }
    out = akima::PointAt(m_used.data(), m_lengths.data(), m_tangents.data(), m_c.data(), m_d.data(),
                         m_segments, t);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Contour

Contour::Contour(const Contour& other) : Transform(other.Placement()) {
    // Copies the pointers, not the curves, so both contours refer to the same objects. If the
    // array cannot be allocated, the copy is left without curves.
    if (Reserve(other.m_count) == 0) {
        for (unsigned i = 0; i < other.m_count; ++i)
            m_curves[i] = other.m_curves[i];
        m_count = other.m_count;
    }
}

Contour::~Contour() {
    // Frees only the pointer array; the curves are not deleted and must be released by whoever
    // created them.
    delete[] m_curves;
}

int Contour::Reserve(unsigned extra) {
    if (m_capacity >= m_count && m_capacity - m_count >= extra) return 0;
    // Grows from the capacity, rounded up to a multiple of 32: capacity 32 and extra 1 give 64.
    // The 64-bit sum cannot wrap, and the next test keeps the array's byte size within 32 bits.
    const unsigned long long wanted = ((static_cast<unsigned long long>(m_capacity) + extra + 31) / 32) * 32;
    if (wanted > 0xFFFFFFFFull / sizeof(Linear*)) return kNoMemory;
    Linear** curves = new (std::nothrow) Linear*[wanted]();
    if (!curves) return kNoMemory;
    for (unsigned i = 0; i < m_count; ++i)
        curves[i] = m_curves[i];
    delete[] m_curves;
    m_curves = curves;
    m_capacity = static_cast<unsigned>(wanted);
    return 0;
}

int Contour::AddCurve(Linear* curve) {
    if (Reserve(1)) return kNoMemory;
    if (m_count >= m_capacity) return kNoMemory;
    m_curves[m_count++] = curve;
    m_cursorValid = false;
    return 0;
}

void Contour::ResetCount() {
    // Keeps the array for reuse and leaves the curves themselves alone.
    m_count = 0;
    m_cursorValid = false;
}

// Searches forward with wrap-around, skipping null entries. The last step reaches i again, so a
// lone curve is its own successor.
unsigned Contour::NextCurve(unsigned i) const {
    for (unsigned step = 1; step <= m_count; ++step) {
        const unsigned j = (i + step) % m_count;
        if (m_curves[j]) return j;
    }
    return i;
}

unsigned Contour::ReducedCount(unsigned i) const {
    const Linear* curve = m_curves[i];
    const unsigned n = curve->GetVertexCount();
    if (n == 0) return 0;
    Vector end, start;
    curve->EndPoint(end);
    m_curves[NextCurve(i)]->StartPoint(start);
    // A vertex shared with the next curve is counted there only. Three curves of two vertices
    // each, joined in a ring, count 1 each and give 3, not 6; a lone closed curve drops its
    // repeated end point.
    return end.IsEqual(start) ? n - 1 : n;
}

unsigned Contour::GetVertexCount() const {
    // Dropping the cursor makes the next GetVertex start from the first curve, which matters if a
    // curve was altered through its pointer.
    m_cursorValid = false;
    unsigned total = 0;
    for (unsigned i = 0; i < m_count; ++i)
        if (m_curves[i]) total += ReducedCount(i);
    return total;
}

Vector& Contour::GetVertex(Vector& out, unsigned k) const {
    unsigned i = 0, base = 0;
    // The cursor helps only when k is at or past its base; a smaller k starts over. It is written
    // from a const method, so threads must not share a contour here without locking.
    if (m_cursorValid && k >= m_cursorBase) {
        i = m_cursorCurve;
        base = m_cursorBase;
    }
    for (; i < m_count; ++i) {
        if (!m_curves[i]) continue;
        const unsigned c = ReducedCount(i);
        if (k - base < c) {
            m_cursorCurve = i;
            m_cursorBase = base;
            m_cursorValid = true;
            // Divides by the full vertex count, not the reduced one: with n = 5 and a shared end,
            // the parameters are 0, 0.25, 0.5 and 0.75, and the point at 1 comes from the next
            // curve.
            const unsigned n = m_curves[i]->GetVertexCount();
            return m_curves[i]->PointAt(out, static_cast<double>(k - base) / (n - 1 > 0 ? n - 1 : 1));
        }
        base += c;
    }
    // An index past the last vertex gives the contour's translation, with no error.
    out = t;
    return out;
}

// For a closed contour the x dy terms add up to the enclosed area, positive when counterclockwise
// in the mapped XY plane. In a unit square from the origin only the edge x = 1 contributes, giving
// 1. Gaps between curves are not bridged.
double Contour::GetArea(const Matrix& a) const {
    double area = 0;
    for (unsigned i = 0; i < m_count; ++i)
        if (m_curves[i]) area += m_curves[i]->AreaTerm(a);
    return area;
}

// Averages the vertices rather than the area, so a curve with many vertices pulls the result
// towards itself.
Vector& Contour::GetCentroid(Vector& out) const {
    const unsigned n = GetVertexCount();
    Vector sum, v;
    for (unsigned k = 0; k < n; ++k)
        sum += GetVertex(v, k);
    out = n ? sum / n : Vector();
    return out;
}

} // namespace SDA
