// The geometry through which the DGN bridge hands curves, profiles and solids to the solid
// converters: vectors, 3x3 matrices, placements, the abstract curve with its kinds (ellipse, arc,
// segment, point stream, B-spline), growable arrays and the contour, an ordered list of curves that
// forms one profile. Coordinates are doubles in drawing units, angles radians.
//
// Every operation answers an int result code (SDA::Error, 0 on success). Evaluation deep inside
// throws an SDA::Error value; the operation the caller invoked catches it and answers it (a plain
// integer thrown instead answers 0x7FFFFFFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace SDA {

enum Error : int {
    kOk = 0,
    kNoMemory = 1,
    kNullArgument = 2,
    kInvalidData = 3,
    kBadIndex = 4,
    kNotParallel = 6,
    kDegenerateEdge = 7,
    kUnknownOption = 8,
    kOptionRange = 9,
    kRefused = 10,
    kSameCentre = 11,
    kUnsupportedInput = 12,
    kBreakpointOrder = 13,
    kNotProvided = 14,
    kTooFewPoints = 15,
    kNoPoles = 16,
    kFewerPolesThanOrder = 17,
    kOrderTooLow = 18,
    kKnotCount = 19,
    kSameContours = 20,
    kNotOrthonormal = 21,
    kRadiusTooSmall = 22,
    kAcisData = 23,
    kNothingToBuild = 24,
    kNotHandled = 1000,
    kInternal = 0x7FFFFFFF,
};

// The value every component takes when a vector is divided by exactly 0.
inline constexpr double kDivisionMarker = 1.7976931348623157e308;
inline constexpr double kPi = 3.14159265358979323846;

struct Vector {
    double x = 0, y = 0, z = 0;

    Vector() = default;
    Vector(double ax, double ay, double az) : x(ax), y(ay), z(az) {}

    Vector operator+(const Vector& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Vector operator-(const Vector& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Vector operator*(double s) const { return {x * s, y * s, z * s}; }
    Vector operator/(double d) const;
    Vector& operator+=(const Vector& b);
    Vector& operator-=(const Vector& b);
    double Length() const;
    // Divides by the length unless it is exactly 0.
    Vector& Normalize();
    double Dot(const Vector& b) const { return x * b.x + y * b.y + z * b.z; }
    Vector Cross(const Vector& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
    Vector Abs() const;
    // Every component within 1e-6 (strictly).
    bool IsEqual(const Vector& b) const;
    // Every difference within [-1e-9, 1e-9].
    bool IsSame(const Vector& b) const;
};

void SubtractVector(Vector& out, const Vector& a, const Vector& b);

class Matrix {
public:
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    Matrix() = default;
    // From nine doubles, row by row.
    explicit Matrix(const double* rows);
    // From three columns.
    static Matrix FromColumns(const Vector& c0, const Vector& c1, const Vector& c2);
    static Matrix Identity() { return Matrix(); }

    Matrix operator+(const Matrix& b) const;
    Matrix operator-(const Matrix& b) const;
    Matrix operator*(const Matrix& b) const;
    Matrix& MultiplyRight(const Matrix& b); // this := this * b
    Vector Column(int c) const { return {m[0][c], m[1][c], m[2][c]}; }
    void SetColumn(int c, const Vector& v);
    Vector Row(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
    double Determinant() const;
    double Minor(int r, int c) const;
    // The inverse; the identity when the determinant is exactly 0.
    Matrix Inverse() const;
    Matrix Transposed() const;
    // Normalises each column on its own (a zero column stays zero).
    void Orthonormalize();
    // The arbitrary-axis frame of a normal: columns X, Y, N.
    static Matrix FrameOfNormal(const Vector& normal);
};

Vector MultiplyVector(const Matrix& a, const Vector& v);           // M v
Vector MultiplyVectorTransposed(const Matrix& a, const Vector& v); // M^T v

// A placement: local point p maps to M p + t.
class Transform : public Matrix {
public:
    Vector t;

    Transform() = default;
    Transform(const Matrix& matrix, const Vector& translation) : Matrix(matrix), t(translation) {}

    Matrix GetInverse() const { return Inverse(); }
    Vector& ToLocal(Vector& out, const Vector& point) const;
    Vector& ToGlobal(Vector& out, const Vector& point) const;
    void CopyFrom(const Transform& source);
    void Set(const double* matrixRows, double x, double y, double z);
    void CopyTo(Transform& target) const;
    bool IsIdentity() const;
    void SetIdentity();
    const Matrix& GetMatrix() const { return *this; }
    void SetMatrix(const Matrix& matrix) { static_cast<Matrix&>(*this) = matrix; }
};

// ---------------------------------------------------------------------------------------------
// Growable arrays: a pointer, a count and a capacity. A byte size beyond 32 bits fails as out of
// memory (1).
struct ParamPoint {
    double u = 0, v = 0;
};

template <class T>
class tArr {
public:
    static constexpr size_t kMaxCount = 0xFFFFFFFFu / sizeof(T);

    tArr() = default;
    tArr(const tArr& other) { *this = other; }
    ~tArr() { delete[] m_data; }
    tArr& operator=(const tArr& other) {
        if (this == &other) return *this;
        if (Resize(other.m_count) == 0)
            for (size_t i = 0; i < m_count; ++i)
                m_data[i] = other.m_data[i];
        return *this;
    }

    // Discards the contents; allocates exactly n elements (zeroed) when the capacity is smaller.
    int Resize(size_t n) {
        if (n > m_capacity) {
            T* data = n > kMaxCount ? nullptr : new (std::nothrow) T[n]();
            delete[] m_data;
            m_data = data;
            m_count = m_capacity = 0;
            if (!data) return kNoMemory;
            m_capacity = n;
        }
        m_count = n;
        return 0;
    }
    // Keeps the contents; a fresh buffer of exactly n elements when the capacity is smaller
    // (unchanged on failure).
    int ResizeKeep(size_t n) {
        if (n > m_capacity) {
            T* data = n > kMaxCount ? nullptr : new (std::nothrow) T[n]();
            if (!data) return kNoMemory;
            for (size_t i = 0; i < m_count; ++i)
                data[i] = m_data[i];
            delete[] m_data;
            m_data = data;
            m_capacity = n;
        }
        for (size_t i = m_count; i < n; ++i)
            m_data[i] = T();
        m_count = n;
        return 0;
    }
    // Appends one element, the capacity doubled when full (contents kept; 1 when memory runs out).
    // The value may be an element of the array itself.
    int PushBack(const T& element) {
        const T value = element;
        if (m_count == m_capacity) {
            const size_t grown = m_capacity < 4 ? 4 : 2 * m_capacity;
            T* data = grown > kMaxCount ? nullptr : new (std::nothrow) T[grown]();
            if (!data) return kNoMemory;
            for (size_t i = 0; i < m_count; ++i)
                data[i] = m_data[i];
            delete[] m_data;
            m_data = data;
            m_capacity = grown;
        }
        m_data[m_count++] = value;
        return 0;
    }
    // Room for n elements without reallocation (contents kept; 1 when memory runs out).
    int Reserve(size_t n) {
        const size_t count = m_count;
        if (n <= m_capacity) return 0;
        if (int r = ResizeKeep(n)) return r;
        m_count = count;
        return 0;
    }
    size_t size() const { return m_count; }
    size_t capacity() const { return m_capacity; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    void swap(tArr& other) {
        std::swap(m_data, other.m_data);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    T* m_data = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

// A two-dimensional array stored row by row: element (i, j) at i * cols + j.
template <class T>
class t2DArrBase {
public:
    virtual int SetSize(size_t rows, size_t cols) {
        m_rows = rows;
        m_cols = cols;
        return 0;
    }
    size_t Rows() const { return m_rows; }
    size_t Cols() const { return m_cols; }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    T& At(size_t i, size_t j) { return m_data[i * m_cols + j]; }
    const T& At(size_t i, size_t j) const { return m_data[i * m_cols + j]; }

protected:
    t2DArrBase() = default;
    ~t2DArrBase() = default;
    T* m_data = nullptr;
    size_t m_rows = 0;
    size_t m_cols = 0;
};

template <class T>
class t2DArr : public t2DArrBase<T> {
public:
    t2DArr() = default;
    t2DArr(const t2DArr&) = delete;
    t2DArr& operator=(const t2DArr&) = delete;
    virtual ~t2DArr() { delete[] this->m_data; }

    int SetSize(size_t rows, size_t cols) override { return Resize(rows, cols); }
    // Frees and allocates exactly rows * cols elements (zeroed) when the capacity is smaller.
    int Resize(size_t rows, size_t cols) {
        const bool overflow = cols != 0 && rows > tArr<T>::kMaxCount / cols;
        const size_t n = overflow ? 0 : rows * cols;
        if (overflow || n > m_capacity) {
            delete[] this->m_data;
            this->m_data = overflow ? nullptr : new (std::nothrow) T[n]();
            if (!this->m_data) {
                this->m_rows = this->m_cols = m_capacity = 0;
                return kNoMemory;
            }
            m_capacity = n;
        }
        this->m_rows = rows;
        this->m_cols = cols;
        return 0;
    }
    size_t Capacity() const { return m_capacity; }
    void swap(t2DArr& other) {
        std::swap(this->m_data, other.m_data);
        std::swap(this->m_rows, other.m_rows);
        std::swap(this->m_cols, other.m_cols);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    size_t m_capacity = 0;
};

// ---------------------------------------------------------------------------------------------
// The abstract curve, parameter t in [0, 1] over the whole curve. The placement (virtual base) maps
// the curve's local points to its global ones.
class Linear : public virtual Transform {
public:
    virtual int Prepare() { return 0; }
    virtual Vector& LocalPointAt(Vector& out, double t) const = 0;
    virtual Vector& LocalStartPoint(Vector& out) const { return LocalPointAt(out, 0); }
    virtual Vector& LocalEndPoint(Vector& out) const { return LocalPointAt(out, 1); }
    virtual bool IsClosed() const;
    virtual Vector& PointAt(Vector& out, double t) const;
    virtual Vector& StartPoint(Vector& out) const { return PointAt(out, 0); }
    virtual Vector& EndPoint(Vector& out) const { return PointAt(out, 1); }
    virtual unsigned GetVertexCount() const = 0;
    virtual Vector& LocalVertex(Vector& out, unsigned i) const;
    virtual Vector& Vertex(Vector& out, unsigned i) const;
    // Trapezoids of the integral of x dy over the curve's samples mapped through A.
    virtual double AreaTerm(const Matrix& a) const;
    virtual ~Linear() = default;

    // The hole flag the bridge sets from the element's hole bit.
    uint8_t hole = 0;

    const Transform& Placement() const { return *this; }
    Transform& Placement() { return *this; }

protected:
    Linear() = default;
    Linear(const Linear&) = default;
    Linear& operator=(const Linear&) = default;
    // Parameter of vertex i of n: i / (n - 1) (0 for a single vertex).
    static double VertexParameter(unsigned i, unsigned n);
};

// The angle interface of ellipses and arcs.
class EllipseAngles {
public:
    virtual double GetStartAngle() const = 0;
    virtual double GetSweepAngle() const = 0;

protected:
    ~EllipseAngles() = default;
};

class Ellipse : public Linear, public EllipseAngles {
public:
    double r1 = 0, r2 = 0;

    Ellipse() = default;
    // The placement's matrix, the centre as translation, radii along local x and y.
    Ellipse(const Transform& placement, const Vector& centre, double radius1, double radius2);
    Ellipse(const Transform& placement, double radius1, double radius2);
    Ellipse(const Ellipse& source);
    Ellipse& operator=(const Ellipse& source);
    // Placement and both radii.
    void CopyConstruct(const Ellipse& source);

    Vector& LocalPointAt(Vector& out, double t) const override;
    unsigned GetVertexCount() const override { return 2; }
    double GetStartAngle() const override { return 0; }
    double GetSweepAngle() const override { return 2 * kPi; }
};

class Arc : public Ellipse {
public:
    double start = 0, sweep = 0;

    Arc(const Ellipse& ellipse, double startAngle, double sweepAngle);
    Vector& LocalPointAt(Vector& out, double t) const override;
    double GetStartAngle() const override { return start; }
    double GetSweepAngle() const override { return sweep; }
};

class Segment : public Linear {
public:
    Vector a, b;

    Segment(const Vector& pointA, const Vector& pointB);
    Segment(const Transform& placement, const Vector& pointA, const Vector& pointB);
    Vector& LocalPointAt(Vector& out, double t) const override;
    unsigned GetVertexCount() const override { return 2; }
    double AreaTerm(const Matrix& matrix) const override;
};

// The base of curves through points, with their point-list interface. Linear is a virtual base, so
// that a curve through points that is also a B-spline has one placement.
class CurveBase : public virtual Linear {
public:
    virtual int SetPointCount(unsigned n) = 0;
    virtual int SetStartTangent(const Vector& tangent);
    virtual int SetEndTangent(const Vector& tangent);
    virtual unsigned GetPointCount() const = 0;
    virtual Vector GetStartTangent() const;
    virtual Vector GetEndTangent() const;
    virtual int SetPoint(unsigned i, const Vector& point) = 0;
    virtual int GetPoint(unsigned i, Vector* out) const = 0;

protected:
    CurveBase() = default;
    CurveBase(const Matrix& matrix, const Vector& translation);
};

// Akima cubic through the data points: runs from the third to the third-last distinct point, the
// first two and last two shaping the end tangents.
class StreamCurve : public CurveBase {
public:
    StreamCurve() = default;
    StreamCurve(const Matrix& matrix, const Vector& translation)
        : Transform(matrix, translation), CurveBase(matrix, translation) {}

    int Prepare() override;
    Vector& LocalPointAt(Vector& out, double t) const override;
    unsigned GetVertexCount() const override { return m_prepared ? m_segments + 1 : 1; }

    int SetPointCount(unsigned n) override;
    unsigned GetPointCount() const override { return static_cast<unsigned>(m_points.size()); }
    int SetPoint(unsigned i, const Vector& point) override;
    int GetPoint(unsigned i, Vector* out) const override;

private:
    void Build();

    tArr<Vector> m_points;
    bool m_prepared = false;
    unsigned m_segments = 0;
    tArr<Vector> m_used;    // the data points with repeated consecutive ones counted once
    tArr<double> m_lengths; // chord lengths
    tArr<Vector> m_tangents;
    tArr<Vector> m_c, m_d;
};

// A B-spline curve: poles, optional weights, knots; open (clamped into [0, 1]) or closed (periodic
// with period 1). Linear is a virtual base (see CurveBase).
class BSpline : public virtual Linear {
public:
    int Prepare() override;
    Vector& LocalPointAt(Vector& out, double t) const override;
    unsigned GetVertexCount() const override { return static_cast<unsigned>(m_poles.size()); }

    virtual int ResizeKnots(unsigned n);
    virtual int ResizePoles(unsigned n);
    virtual int SetRational(bool flag);
    virtual int SetClosed(bool flag);
    virtual int SetOrder(unsigned k);
    virtual int PrepareKnots();
    virtual int MakeUniformKnots();
    virtual unsigned GetKnotCount() const { return static_cast<unsigned>(m_knots.size()); }
    virtual unsigned GetPoleCount() const { return static_cast<unsigned>(m_poles.size()); }
    virtual bool IsRational() const { return m_rational; }
    virtual bool GetClosed() const { return m_closed; }
    virtual unsigned GetOrder() const { return m_order; }
    virtual int SetPole(unsigned i, const Vector& pole);
    virtual int GetPole(unsigned i, Vector* out) const;
    virtual int SetKnot(unsigned i, double value);
    virtual int GetKnot(unsigned i, double* out) const;
    virtual int SetWeight(unsigned i, double value);
    virtual int GetWeight(unsigned i, double* out) const;
    virtual const tArr<Vector>& Poles() const { return m_poles; }
    virtual tArr<Vector>& Poles();
    virtual const tArr<double>& Weights() const { return m_weights; }
    virtual tArr<double>& Weights();
    virtual const tArr<double>& Knots() const { return m_knots; }
    virtual tArr<double>& Knots();

    // The checks Prepare runs: 0 or the first failing check's code.
    int Check() const;
    // The point at x; throws SDA::Error (a curve that has not passed Prepare since its last change
    // throws kInvalidData).
    Vector Evaluate(double x) const;

private:
    double Knot(long i) const;
    void Changed() { m_valid = false; }

    unsigned m_order = 0;
    bool m_closed = false;
    bool m_rational = false;
    bool m_valid = false; // Prepare passed and nothing changed since
    tArr<Vector> m_poles;
    tArr<double> m_weights;
    tArr<double> m_knots;
    // Evaluator state: current span and its bounds, basis values.
    mutable long m_span = 0;
    mutable double m_low = 0, m_high = 0;
    mutable tArr<double> m_basis;
};

// ---------------------------------------------------------------------------------------------
// An ordered list of curves forming one profile. It does not own its curves; null entries are
// skipped by every operation.
class Contour : public virtual Transform {
public:
    Contour() = default;
    Contour(const Contour& other);
    Contour& operator=(const Contour&) = delete;
    virtual ~Contour();
    // The vertices of all curves, a joint between consecutive curves counted once.
    virtual unsigned GetVertexCount() const;
    virtual Vector& GetVertex(Vector& out, unsigned k) const;
    virtual double GetArea(const Matrix& a) const;

    int AddCurve(Linear* curve);
    Linear* GetCurve(unsigned i) const { return i < m_count ? m_curves[i] : nullptr; }
    unsigned GetCurveCount() const { return m_count; }
    // Forgets the curves without freeing them (the creator deletes them first).
    void ResetCount();
    int Reserve(unsigned extra);
    Vector& GetCentroid(Vector& out) const;

    const Transform& Placement() const { return *this; }
    Transform& Placement() { return *this; }

    // The hole flag of a run of curves that the ACIS builders split off a profile.
    uint8_t hole = 0;

private:
    // The vertex count of curve i less its joint with the next curve.
    unsigned ReducedCount(unsigned i) const;
    unsigned NextCurve(unsigned i) const;

    Linear** m_curves = nullptr;
    unsigned m_count = 0;
    unsigned m_capacity = 0;
    // Where the last vertex walk stopped: the curve and the index of its first vertex. Vertex
    // walks in order then cost one step each; GetVertexCount starts afresh.
    mutable unsigned m_cursorCurve = 0;
    mutable unsigned m_cursorBase = 0;
    mutable bool m_cursorValid = false;
};

} // namespace SDA
