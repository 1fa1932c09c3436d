// The ACIS kit stand-in: a container of ACIS entities (topology, surfaces, curves, attributes) that
// is built through the operations below, saved as SAT text of the 400 or 700 layout and restored from
// SAT text or from the binary SAB tag stream. The kit reads and writes only through its two stream
// interfaces, which the program implements. Every failure throws ACIS::Exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ACIS {

// ---------------------------------------------------------------------------------------------
// Failures.
enum ErrorCode : int {
    kBadArgument = 1,  // a null or unusable argument
    kBadGeometry = 2,  // geometry the kit cannot represent (zero vectors, coincident sections)
    kBadVersion = 3,   // a version the kit does not read, or binary output
    kBadData = 4,      // text or tags that are no valid record
    kBadPointer = 5,   // a pointer out of range or to an entity of the wrong kind
    kUnterminated = 6, // a record without its end, or data without its end marker
    kPastEnd = 7,      // a read needed more bytes than the data holds
    kUnwritable = 8,   // a record that cannot be written in the requested layout
    kStreamFailed = 9, // the output stream refused a write
};

class Exception : public std::exception {
public:
    Exception(int code, std::string text) : m_code(code), m_text(std::move(text)) {}
    int Code() const noexcept { return m_code; }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    int m_code;
    std::string m_text;
};

// ---------------------------------------------------------------------------------------------
// The stream interfaces the program implements.
class AUXStreamOutImp {
public:
    virtual ~AUXStreamOutImp() = default;
    // Raw bytes: the count of items written.
    virtual size_t Write(const void* data, size_t size, size_t count) = 0;
    // printf-style: the number of characters formatted, negative on failure.
    virtual int Print(const char* format, ...) = 0;
};

class AUXStreamInImp {
public:
    virtual ~AUXStreamInImp() = default;
    // Raw bytes: the number of bytes read (fewer than size x count at the end of the data).
    virtual size_t Read(void* data, size_t size, size_t count) = 0;
    // scanf-style: the number of fields converted.
    virtual int Scan(const char* format, void* data) = 0;
    virtual long Tell() = 0;
    virtual int Seek(long position) = 0;
};

// ---------------------------------------------------------------------------------------------
// Geometry values.
struct Vec3 {
    double x = 0, y = 0, z = 0;

    Vec3() = default;
    Vec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    Vec3 operator+(const Vec3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Vec3 operator-(const Vec3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    double Dot(const Vec3& b) const { return x * b.x + y * b.y + z * b.z; }
    Vec3 Cross(const Vec3& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
    double Length() const;
    // The unit vector; throws kBadGeometry for a zero or non-finite vector.
    Vec3 Unit() const;
};

class Container;
class Writer;
class Reader;
class Attrib;
class Unknown;

// ---------------------------------------------------------------------------------------------
// Entities. Each belongs to the container that made it and is freed with it. Pointers between
// entities may name kinds the kit does not type (kept from a restore), hence Entity* where the
// SAT format allows other kinds.
class Entity {
public:
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    virtual ~Entity();

    // The SAT record name ("face", "plane-surface" ...).
    virtual std::string_view TypeName() const = 0;
    virtual bool IsAttrib() const { return false; }
    // Whether the record can be written in the layout (records kept as read only in their own).
    virtual bool WritableIn(int layout) const { return true; }

    Entity* attrib = nullptr; // first attribute (an Attrib, or an attribute record kept as read)
    long id = -1;             // the record's id field (700 layout)

protected:
    Entity();
    friend class Container;
    friend class Writer;
    friend class Reader;
    // The fields after the attribute pointer and id, in the given layout (400 or 700).
    virtual void Save(Writer& out) const = 0;
    virtual void Restore(Reader& in) = 0;

private:
    long m_saveIndex = -1;
};

// Entities with the pattern pointer of the 700 layout.
class Topology : public Entity {
public:
    Entity* pattern = nullptr;

protected:
    void SavePattern(Writer& out) const;
    void RestorePattern(Reader& in);
};

class Lump;
class Shell;
class Face;
class Loop;
class Coedge;
class Edge;
class Vertex;
class Point;
class Transform;

class Body : public Topology {
public:
    std::string_view TypeName() const override { return "body"; }
    // Appends the lump (last in the body's chain).
    void AddLump(Lump* lump);

    Lump* lump = nullptr;
    Entity* wire = nullptr;
    Transform* transform = nullptr;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

class Lump : public Topology {
public:
    std::string_view TypeName() const override { return "lump"; }
    // Appends the shell (last in the lump's chain).
    void AddShell(Shell* shell);

    Lump* next = nullptr;
    Shell* shell = nullptr;
    Body* body = nullptr;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

class Shell : public Topology {
public:
    std::string_view TypeName() const override { return "shell"; }
    // A new face on the chain of loops (or none) and the surface, first in the shell's faces.
    Face* AddFace(Container& container, Loop* firstLoop, Entity* surface);

    Shell* next = nullptr;
    Entity* subshell = nullptr;
    Face* face = nullptr;
    Entity* wire = nullptr;
    Lump* lump = nullptr;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

class Face : public Topology {
public:
    std::string_view TypeName() const override { return "face"; }

    Face* next = nullptr;
    Loop* loop = nullptr;
    Shell* shell = nullptr;
    Entity* subshell = nullptr;
    Entity* surface = nullptr;
    bool reversed = false;
    bool doubleSided = false;
    bool inside = false; // containment of a double-sided face

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

class Loop : public Topology {
public:
    std::string_view TypeName() const override { return "loop"; }
    // The loop of the ring of coedges that `first` belongs to (every coedge of the ring is given
    // this loop).
    explicit Loop(Coedge* first);
    Loop() = default;
    void SetNext(Loop* loop) { next = loop; }

    Loop* next = nullptr;
    Coedge* coedge = nullptr;
    Face* face = nullptr;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

class Coedge : public Topology {
public:
    std::string_view TypeName() const override { return "coedge"; }
    // A coedge on the edge, alone in its ring (next and previous itself). Reversed: it runs against
    // the edge.
    Coedge(Edge* edge, bool reversed);
    Coedge() = default;
    // Links this coedge into the ring of `previous`, after it.
    void InsertAfter(Coedge* previous);
    void SetNext(Coedge* coedge);

    Coedge* next = nullptr;
    Coedge* previous = nullptr;
    Coedge* partner = nullptr;
    Edge* edge = nullptr;
    bool reversed = false;
    Loop* loop = nullptr;
    Entity* pcurve = nullptr;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

class Curve;

class Edge : public Topology {
public:
    std::string_view TypeName() const override { return "edge"; }
    // An edge on the curve (or none) from start to end. Reversed: it runs against the curve.
    Edge(Entity* curve, Vertex* start, Vertex* end, bool reversed);
    Edge() = default;
    void SetReversed(bool value) { reversed = value; }

    Vertex* start = nullptr;
    Vertex* end = nullptr;
    Coedge* coedge = nullptr;
    Entity* curve = nullptr;
    bool reversed = false;
    // Curve parameters of the ends (700 layout); computed at save when not known.
    double startParam;
    double endParam;
    std::string convexity = "unknown";

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;

private:
    void Parameters(double& t0, double& t1) const;
};

class Vertex : public Topology {
public:
    std::string_view TypeName() const override { return "vertex"; }
    explicit Vertex(Point* point) : point(point) {}
    Vertex() = default;

    Edge* edge = nullptr;
    Point* point = nullptr;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

class Point : public Topology {
public:
    std::string_view TypeName() const override { return "point"; }
    explicit Point(const Vec3& position) : position(position) {}
    Point() = default;

    Vec3 position;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

// A placement of a body: p' = p M + t (row vectors), the matrix stored row by row.
class Transform : public Entity {
public:
    std::string_view TypeName() const override { return "transform"; }

    double matrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 translation;
    double scale = 1;
    bool rotate = false, reflect = false, shear = false;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

// ---------------------------------------------------------------------------------------------
// Surfaces: the surface's own data, then the parameter box (unbounded).
class Surface : public Topology {};

class Plane : public Surface {
public:
    std::string_view TypeName() const override { return "plane-surface"; }
    // Root point and normal (normalised); the u direction is chosen across the normal.
    Plane(const Vec3& root, const Vec3& normal);
    Plane() = default;

    Vec3 root, normal{0, 0, 1}, uDirection{1, 0, 0};
    bool reverseV = false;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

// An elliptical cone: its base ellipse (centre, unit normal, major-axis vector, radius ratio), the
// sine and cosine of its half angle (the radius grows along the normal for a positive sine) and
// the scale of its u parameter.
class Cone : public Surface {
public:
    std::string_view TypeName() const override { return "cone-surface"; }
    // Through two ellipses: centre and major-axis vector of the first, of the second, their ratio.
    Cone(const Vec3& centre1, const Vec3& major1, const Vec3& centre2, const Vec3& major2, double ratio);
    // Through two circles, the second section first: its centre and radius, then the first's.
    static Cone* FromCircles(Container& container, const Vec3& centre2, double radius2, const Vec3& centre1,
                             double radius1);
    Cone() = default;
    // Turns the surface inside out: negates sine, cosine and the base normal.
    void Reverse();

    Vec3 centre, normal{0, 0, 1}, major{1, 0, 0};
    double ratio = 1;
    double sine = 0, cosine = 1, uScale = 1;
    bool reversed = false;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

class Sphere : public Surface {
public:
    std::string_view TypeName() const override { return "sphere-surface"; }
    Sphere(const Vec3& centre, double radius);
    Sphere() = default;

    Vec3 centre;
    double radius = 1;
    Vec3 uDirection{1, 0, 0}, pole{0, 0, 1};
    bool reverseV = false;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

class Torus : public Surface {
public:
    std::string_view TypeName() const override { return "torus-surface"; }
    Torus(const Vec3& centre, const Vec3& axis, double major, double minor);
    Torus() = default;

    Vec3 centre, normal{0, 0, 1};
    double majorRadius = 1, minorRadius = 0.5;
    Vec3 uDirection{1, 0, 0};
    bool reverseV = false;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

// ---------------------------------------------------------------------------------------------
// Exact rational B-spline data, as SAT records it: per direction the distinct knots and their
// multiplicities, the end multiplicities given as the degree (a clamped end); the control points
// with the u index running slowest, point (i, k) at i x CountV() + k; weights in the same order
// when the data is rational in a direction.
enum class SplineForm : uint8_t { kOpen, kClosed, kPeriodic };

struct NurbsCurveData {
    int degree = 1;
    bool rational = false;
    std::vector<double> knots;
    std::vector<int> mults;
    std::vector<Vec3> points;
    std::vector<double> weights; // when rational

    // The control point count the knots give: the sum of the multiplicities - degree + 1.
    size_t Count() const;
    // The point at t (clamped to the knots' range), by de Boor's rule on homogeneous points.
    Vec3 PointAt(double t) const;
    // Throws kBadGeometry for data that makes no curve (fewer than two knots, knots not increasing,
    // multiplicities out of range, counts that disagree, values not finite, weights not positive).
    void Check() const;
};

struct SplineSurfaceData {
    int degreeU = 1, degreeV = 1;
    bool rationalU = false, rationalV = false;
    SplineForm formU = SplineForm::kOpen, formV = SplineForm::kOpen;
    std::vector<double> knotsU, knotsV;
    std::vector<int> multsU, multsV;
    std::vector<Vec3> points;
    std::vector<double> weights; // when rational in either direction

    bool Rational() const { return rationalU || rationalV; }
    size_t CountU() const;
    size_t CountV() const;
    // Throws kBadGeometry as NurbsCurveData::Check does.
    void Check() const;
};

// ---------------------------------------------------------------------------------------------
// Curve definitions: the geometry of a curve without an entity, with its queries and its parameter
// range (unbounded unless set).
class CurveDef {
public:
    virtual ~CurveDef() = default;
    // The curve's parameter at (the foot of) a point.
    virtual double ParameterAt(const Vec3& point) const = 0;
    virtual bool IsPeriodic() const = 0;
    virtual double Period() const = 0;
    virtual Vec3 PointAt(double t) const = 0;
    // The exact rational piece between two parameters (from < to).
    virtual void Piece(double from, double to, NurbsCurveData& out) const = 0;
    virtual std::unique_ptr<CurveDef> Clone() const = 0;
    void SetRange(double low, double high);

    bool bounded = false;
    double low = 0, high = 0;
};

class StraightDef : public CurveDef {
public:
    // Root point and unit direction (normalised here).
    StraightDef(const Vec3& root, const Vec3& direction);
    StraightDef() = default;
    double ParameterAt(const Vec3& point) const override;
    bool IsPeriodic() const override { return false; }
    double Period() const override { return 0; }
    Vec3 PointAt(double t) const override { return root + direction * t; }
    void Piece(double from, double to, NurbsCurveData& out) const override;
    std::unique_ptr<CurveDef> Clone() const override { return std::make_unique<StraightDef>(*this); }

    Vec3 root, direction{1, 0, 0};
};

// c + cos t M + sin t (ratio N x M): centre c, unit normal N, major-axis vector M.
class EllipseDef : public CurveDef {
public:
    EllipseDef(const Vec3& centre, const Vec3& normal, const Vec3& major, double ratio);
    EllipseDef() = default;
    double ParameterAt(const Vec3& point) const override;
    bool IsPeriodic() const override { return true; }
    double Period() const override;
    Vec3 PointAt(double t) const override;
    // Rational quadratic spans of at most 90 degrees, knots at the span ends' angles.
    void Piece(double from, double to, NurbsCurveData& out) const override;
    std::unique_ptr<CurveDef> Clone() const override { return std::make_unique<EllipseDef>(*this); }

    Vec3 centre, normal{0, 0, 1}, major{1, 0, 0};
    double ratio = 1;
};

// ---------------------------------------------------------------------------------------------
// Curves: the entities of the definitions; the curve's own data, then its parameter range.
class Curve : public Topology {
public:
    virtual const CurveDef& Def() const = 0;
    CurveDef& Def() { return const_cast<CurveDef&>(static_cast<const Curve*>(this)->Def()); }

protected:
    void SaveRange(Writer& out) const;
    void RestoreRange(Reader& in);
};

class Straight : public Curve, public StraightDef {
public:
    std::string_view TypeName() const override { return "straight-curve"; }
    // Root point and unit direction (normalised here).
    Straight(const Vec3& root, const Vec3& direction) : StraightDef(root, direction) {}
    Straight() = default;
    const CurveDef& Def() const override { return *this; }

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

class Ellipse : public Curve, public EllipseDef {
public:
    std::string_view TypeName() const override { return "ellipse-curve"; }
    // Centre, unit normal, major-axis vector, radius ratio and parameter range.
    Ellipse(const Vec3& centre, const Vec3& normal, const Vec3& major, double ratio, double low, double high);
    Ellipse() = default;
    const CurveDef& Def() const override { return *this; }

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

// A B-spline curve (its parameter that of the knots), and its entity, "intcurve-curve".
class BSplineCurveDef : public CurveDef {
public:
    explicit BSplineCurveDef(NurbsCurveData data);
    BSplineCurveDef() = default;
    // The parameter of the nearest point (exact for degree 1, refined from samples otherwise).
    double ParameterAt(const Vec3& point) const override;
    bool IsPeriodic() const override { return false; }
    double Period() const override { return 0; }
    Vec3 PointAt(double t) const override;
    // Not provided (kBadGeometry).
    void Piece(double from, double to, NurbsCurveData& out) const override;
    std::unique_ptr<CurveDef> Clone() const override { return std::make_unique<BSplineCurveDef>(*this); }

    NurbsCurveData data;

protected:
    // After the data changed: its flat knots and its range.
    void Prepare();
    std::vector<double> m_flat;
};

class IntCurve : public Curve, public BSplineCurveDef {
public:
    std::string_view TypeName() const override { return "intcurve-curve"; }
    // The curve over its knots' range.
    explicit IntCurve(NurbsCurveData data);
    IntCurve();
    ~IntCurve() override;
    const CurveDef& Def() const override { return *this; }
    // A restored definition of a kind the kit does not read is kept as read (no points then).
    bool Kept() const { return m_kept != nullptr; }
    bool WritableIn(int layout) const override;

    bool reversed = false;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;

private:
    std::unique_ptr<Unknown> m_kept;
};

// A curve in a surface's parameter space, "pcurve": its points' x and y are u and v (z is 0). It
// runs with the curve of its coedge's edge, over the same parameters.
class PCurve : public Topology {
public:
    std::string_view TypeName() const override { return "pcurve"; }
    explicit PCurve(NurbsCurveData data);
    PCurve();
    ~PCurve() override;
    bool Kept() const { return m_kept != nullptr; }
    bool WritableIn(int layout) const override;

    NurbsCurveData data;
    bool reversed = false;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;

private:
    std::unique_ptr<Unknown> m_kept;
    bool m_whole = false; // a curve that refers to another, kept whole
};

// ---------------------------------------------------------------------------------------------
// Spline surfaces.

// A surface of revolution: a generating curve definition (owned or not) turned about an axis,
// right-handed about its direction; u runs along the curve, v is the angle.
class Rot_spl_sur {
public:
    Rot_spl_sur(const CurveDef* curve, bool owned, const Vec3& axisPoint, const Vec3& axisDirection);
    Rot_spl_sur(const Rot_spl_sur&) = delete;
    Rot_spl_sur& operator=(const Rot_spl_sur&) = delete;
    ~Rot_spl_sur();
    void SetURange(double low, double high);
    void SetVRange(double low, double high);
    // The exact rational surface: the curve's piece over the u range times rational quadratic arcs
    // of at most 90 degrees over the v range.
    void Nurbs(SplineSurfaceData& out) const;

    const CurveDef* curve;
    bool ownsCurve;
    Vec3 axisPoint, axisDirection;
    double uLow = 0, uHigh = 1, vLow = 0, vHigh = 0;
};

// A spline surface: exact rational B-spline data, or a surface of revolution it is made from when
// written. Reversed: the surface's normal is turned over.
class Spline : public Surface {
public:
    std::string_view TypeName() const override { return "spline-surface"; }
    // Takes the surface of revolution over.
    explicit Spline(std::unique_ptr<Rot_spl_sur> revolution);
    explicit Spline(SplineSurfaceData data);
    Spline();
    ~Spline() override;
    void SetReversed(bool value) { reversed = value; }
    // The data as written (kUnwritable for a definition kept as read).
    SplineSurfaceData Data() const;
    // A restored definition of a kind the kit does not read is kept as read, and written back only
    // in its own layout.
    bool Kept() const { return m_kept != nullptr; }
    bool WritableIn(int layout) const override;

    std::unique_ptr<Rot_spl_sur> revolution;
    SplineSurfaceData data;
    bool reversed = false;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;

private:
    std::unique_ptr<Unknown> m_kept; // the definition's tokens, from "{" on
};

// ---------------------------------------------------------------------------------------------
// The B-spline face builder.

// A trim curve: points in space (with weights, 0 when not rational) and their points (u, v) in the
// surface's parameter space, one for one.
class BS_2_3_Curve {
public:
    explicit BS_2_3_Curve(size_t count = 0) { Resize(count); }
    void Resize(size_t count);
    void SetControlPoint(size_t i, double x, double y, double z, double weight);
    void SetParameterPoint(size_t i, double u, double v);
    size_t Count() const { return points.size(); }

    std::vector<Vec3> points;
    std::vector<double> weights;
    std::vector<Vec3> parameters; // (u, v, 0)
};

// Builds a face on a B-spline surface: its type, degrees, forms, distinct knots with multiplicities
// (the ends given as the degree), control net (sized from them), trim curves and sense. It yields
// the spline surface and the face's loops: the four sides of the parameter square, clockwise in (u,
// v), when it has no trims, else one loop per trim curve (a coedge on a curve in parameter space, an
// edge on a curve in space, both of degree 1 through the given points). Throws on bad input.
class ABBSSurfCr {
public:
    explicit ABBSSurfCr(Container& container) : m_container(container) {}
    ABBSSurfCr(const ABBSSurfCr&) = delete;
    ABBSSurfCr& operator=(const ABBSSurfCr&) = delete;

    // "nurbs" (with its rational directions) or "nubs".
    void SetType(std::string_view type, bool rationalU = true, bool rationalV = true);
    void SetDegrees(int u, int v);
    // "open" or "periodic" (a clamped surface that closes on itself).
    void SetForms(std::string_view u, std::string_view v);
    void SetUKnotCount(size_t n);
    void SetVKnotCount(size_t n);
    void SetUKnot(size_t i, double value, int multiplicity);
    void SetVKnot(size_t i, double value, int multiplicity);
    // The control net's size from the knots and degrees (fewer than two knots in a direction throw).
    void SizeNet();
    void SetControlPoint(size_t i, size_t k, double x, double y, double z, double weight);
    void AddTrimCurve(BS_2_3_Curve curve);
    void SetHasTrims(bool value) { m_hasTrims = value; }
    void SetReversed(bool value) { m_reversed = value; }

    // The spline surface, made on the first call.
    Spline* Surface();
    // The face's loops, chained, made on the first call (none for trims without curves).
    Loop* Loops();
    Container& Owner() { return m_container; }

private:
    Container& m_container;
    SplineSurfaceData m_data;
    bool m_sized = false;
    bool m_hasTrims = false;
    bool m_reversed = false;
    std::vector<BS_2_3_Curve> m_trims;
    Spline* m_surface = nullptr;
    Loop* m_loops = nullptr;
    bool m_looped = false;
};

// ---------------------------------------------------------------------------------------------
// Attributes: a chain per owner (next, previous), each naming its owner.
class Attrib : public Entity {
public:
    bool IsAttrib() const override { return true; }

    Entity* next = nullptr; // Attrib or attribute record kept as read
    Entity* previous = nullptr;
    Entity* owner = nullptr;

protected:
    void SaveLinks(Writer& out) const;
    void RestoreLinks(Reader& in);
};

// The colour of an edge or face, as SAT inside DWG data records it.
class Adesk_attached_color : public Attrib {
public:
    std::string_view TypeName() const override { return "color-adesk-attrib"; }
    explicit Adesk_attached_color(uint32_t color) : color(color) {}
    Adesk_attached_color() = default;

    uint32_t color = 0;

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;
};

// A record of a kind the kit does not type, kept as read: its tokens with pointers resolved.
class Unknown : public Entity {
public:
    struct Token {
        enum Kind : uint8_t {
            kWord,
            kPointer,
            kString,
            kInt,
            kReal,
            kTrue,
            kFalse,
            kSubtypeBegin,
            kSubtypeEnd
        };
        Kind kind;
        std::string_view text; // kWord, kString (into the container's kept input)
        Entity* pointer;       // kPointer (null for $-1)
        double real;           // kInt, kReal
    };

    std::string_view TypeName() const override { return m_name; }
    bool IsAttrib() const override;
    bool WritableIn(int layout) const override { return !m_binary && m_layout == layout; }

    const std::vector<Token>& Tokens() const { return m_tokens; }
    int ReadLayout() const { return m_layout; }
    bool FromBinary() const { return m_binary; }

protected:
    void Save(Writer& out) const override;
    void Restore(Reader& in) override;

private:
    friend class Reader;
    friend class Writer;
    friend class Container;
    friend class Spline;
    friend class IntCurve;
    friend class PCurve;
    std::string_view m_name;
    std::vector<Token> m_tokens;
    int m_layout = 700;
    bool m_binary = false;
};

// ---------------------------------------------------------------------------------------------
// The container: one per conversion; owns its entities.
class Container {
public:
    Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    ~Container();

    // Makes an entity of the container (the one place entities are added).
    template <class T, class... Args>
    T* Make(Args&&... args) {
        auto entity = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = entity.get();
        Add(std::move(entity));
        return raw;
    }
    void Add(std::unique_ptr<Entity> entity);

    // Writes SAT text of the version's layout (400 below 700, else 700; the header names the
    // layout) through the stream's formatted write. Binary output is not made (kBadVersion).
    void Save(AUXStreamOutImp& out, long version, bool binary, bool sequenceNumbers, bool attributes) const;
    // Adds the bodies of SAT text or SAB data read through the stream's raw reads.
    void Restore(AUXStreamInImp& in);

    // Attaches a placement to the first body, replacing its own (kBadArgument without a body).
    void AttachTransform(const double matrix[3][3], const Vec3& translation, double scale, bool rotate,
                         bool reflect, bool shear);
    // Gives every edge and face the colour attribute (the value of one present is replaced).
    void SetColor(uint32_t color);

    // Header values: version, record count, body count, flags; units; tolerances.
    long headerVersion = 400, headerRecords = 0, headerBodies = 1, headerFlags = 0;
    double units = -1.0;
    double resabs = 1e-7;
    double resnor = 1e-10;
    // The version of the last restore (0 before any).
    long RestoredVersion() const { return m_restoredVersion; }

    const std::vector<std::unique_ptr<Entity>>& Entities() const { return m_entities; }
    std::vector<Body*> Bodies() const;
    // How many entities of this kind (by record name) the container holds.
    size_t Count(std::string_view typeName) const;

private:
    friend class Reader;
    std::vector<std::unique_ptr<Entity>> m_entities;
    std::vector<std::unique_ptr<char[]>> m_kept; // restored input that unknown records point into
    long m_restoredVersion = 0;
};

// Entities alive in this process (tests check that containers free theirs).
long LiveEntityCount();

// The clock of the save date (time(nullptr) unless set; null restores it).
void SetSaveClock(std::time_t (*clock)());

// The longest line the writer makes; a longer record breaks at a blank between tokens.
inline constexpr size_t kMaxLineLength = 65535;

} // namespace ACIS
