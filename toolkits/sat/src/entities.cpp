// The entities: their construction, the operations that link them, and their fields in the order
// each SAT layout records them.
#include "satio.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace ACIS {

namespace {
// Builds the entities of a boundary model, links them and moves their fields to and from records.
// The chain runs from body through lump, shell, face, loop, coedge and edge to vertex and point,
// with pointers down to a first child and back up to the parent. The Add methods and linking
// constructors set both directions, while Restore fills only its own entity and relies on the
// other records for the rest. Fields carry no names in the data, so a kind's Save and Restore
// depend on their order.
std::atomic<long> g_live{0};

// A unit vector across the given one.
Vec3 Across(const Vec3& n) {
    // The helper axis is x unless the direction runs close to x, so the cross products cannot
    // vanish for a unit vector. They leave the part of the helper square to n: (0, 0, 1) gives (1,
    // 0, 0), and (1, 0, 0) gives (0, 1, 0).
    const Vec3 axis = std::fabs(n.x) < 0.9 ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    return n.Cross(axis).Cross(n).Unit();
}
} // namespace

long LiveEntityCount() {
    return g_live.load();
}

double Vec3::Length() const {
    return std::sqrt(x * x + y * y + z * z);
}

Vec3 Vec3::Unit() const {
    const double length = Length();
    // The negated comparison also catches NaN, which a test for length <= 0 would let through.
    if (!(length > 0) || !std::isfinite(length))
        throw Exception(kBadGeometry, "a zero or non-finite direction");
    return {x / length, y / length, z / length};
}

Entity::Entity() {
    ++g_live;
}

Entity::~Entity() {
    --g_live;
}

// The pattern pointer exists only from layout 700 on and stands ahead of a kind's own fields, so
// the Save methods that record it call this first.
void Topology::SavePattern(Writer& out) const {
    if (out.Layout() >= 700) out.Pointer(pattern);
}

void Topology::RestorePattern(Reader& in) {
    if (in.Layout() >= 700) pattern = in.RawPointer();
}

// ---------------------------------------------------------------------------------------------
// Topology

void Body::AddLump(Lump* added) {
    if (!added) throw Exception(kBadArgument, "no lump");
    added->body = this;
    Lump** slot = &lump;
    while (*slot)
        slot = &(*slot)->next;
    *slot = added;
}

void Body::Save(Writer& out) const {
    SavePattern(out);
    out.Pointer(lump);
    out.Pointer(wire);
    out.Pointer(transform);
}

void Body::Restore(Reader& in) {
    RestorePattern(in);
    lump = in.Pointer<Lump>();
    wire = in.RawPointer();
    transform = in.Pointer<Transform>();
}

void Lump::AddShell(Shell* added) {
    if (!added) throw Exception(kBadArgument, "no shell");
    added->lump = this;
    Shell** slot = &shell;
    while (*slot)
        slot = &(*slot)->next;
    *slot = added;
}

void Lump::Save(Writer& out) const {
    SavePattern(out);
    out.Pointer(next);
    out.Pointer(shell);
    out.Pointer(body);
}

void Lump::Restore(Reader& in) {
    RestorePattern(in);
    next = in.Pointer<Lump>();
    shell = in.Pointer<Shell>();
    body = in.Pointer<Body>();
}

Face* Shell::AddFace(Container& container, Loop* firstLoop, Entity* surface) {
    Face* face = container.Make<Face>();
    face->loop = firstLoop;
    face->surface = surface;
    face->shell = this;
    face->next = this->face;
    this->face = face;
    for (Loop* l = firstLoop; l; l = l->next) {
        // The face is new, so a loop can point at it here only if this walk has already set it.
        if (l->face == face) break; // a cycle of loops
        l->face = face;
    }
    return face;
}

void Shell::Save(Writer& out) const {
    SavePattern(out);
    out.Pointer(next);
    out.Pointer(subshell);
    out.Pointer(face);
    out.Pointer(wire);
    out.Pointer(lump);
}

void Shell::Restore(Reader& in) {
    RestorePattern(in);
    next = in.Pointer<Shell>();
    subshell = in.RawPointer();
    face = in.Pointer<Face>();
    wire = in.RawPointer();
    lump = in.Pointer<Lump>();
}

void Face::Save(Writer& out) const {
    SavePattern(out);
    out.Pointer(next);
    out.Pointer(loop);
    out.Pointer(shell);
    out.Pointer(subshell);
    out.Pointer(surface);
    out.Bool(reversed, "reversed", "forward");
    out.Bool(doubleSided, "double", "single");
    // The containment word exists only for a double-sided face; Restore makes the same choice from
    // the flag it has just read, which keeps the token count in step.
    if (doubleSided) out.Bool(inside, "in", "out");
}

void Face::Restore(Reader& in) {
    RestorePattern(in);
    next = in.Pointer<Face>();
    loop = in.Pointer<Loop>();
    shell = in.Pointer<Shell>();
    subshell = in.RawPointer();
    surface = in.RawPointer();
    reversed = in.Bool("reversed", "forward");
    doubleSided = in.Bool("double", "single");
    if (doubleSided) inside = in.Bool("in", "out");
}

// Claims the coedges reached from the first, so the ring has to be linked before the loop is made;
// coedges inserted later keep their own loop pointer. An open chain ends the walk at its null
// next.
Loop::Loop(Coedge* first) : coedge(first) {
    if (!first) throw Exception(kBadArgument, "a loop needs a coedge");
    Coedge* c = first;
    do {
        c->loop = this;
        c = c->next;
    } while (c && c != first);
}

void Loop::Save(Writer& out) const {
    SavePattern(out);
    out.Pointer(next);
    out.Pointer(coedge);
    out.Pointer(face);
}

void Loop::Restore(Reader& in) {
    RestorePattern(in);
    next = in.Pointer<Loop>();
    coedge = in.Pointer<Coedge>();
    face = in.Pointer<Face>();
}

Coedge::Coedge(Edge* edge, bool reversed) : next(this), previous(this), edge(edge), reversed(reversed) {
    if (!edge) throw Exception(kBadArgument, "a coedge needs an edge");
    if (!edge->coedge) {
        edge->coedge = this;
    } else if (edge->coedge != this) {
        // The coedges of one edge form the partner ring.
        Coedge* other = edge->coedge;
        // The new coedge goes in right after the edge's first one. With A and B pointing at each
        // other, adding C gives A to C, C to B and B to A. A lone coedge has a null partner, not
        // itself.
        partner = other->partner ? other->partner : other;
        other->partner = this;
    }
}

void Coedge::InsertAfter(Coedge* before) {
    if (!before || before == this) throw Exception(kBadArgument, "no coedge to insert after");
    // Out of its own ring first.
    if (next && previous) {
        next->previous = previous;
        previous->next = next;
    }
    // Read after the unlinking, because before may have been a neighbour of this coedge and its
    // next has then just changed. A before without a next is treated as a ring of one.
    Coedge* after = before->next ? before->next : before;
    previous = before;
    next = after;
    before->next = this;
    after->previous = this;
}

// Sets one link and its counterpart only. Former neighbours keep pointing here, so a caller
// rebuilding a ring this way has to set every link of it.
void Coedge::SetNext(Coedge* coedge) {
    next = coedge;
    if (coedge) coedge->previous = this;
}

void Coedge::Save(Writer& out) const {
    SavePattern(out);
    out.Pointer(next);
    out.Pointer(previous);
    out.Pointer(partner);
    out.Pointer(edge);
    out.Bool(reversed, "reversed", "forward");
    out.Pointer(loop);
    out.Pointer(pcurve);
}

void Coedge::Restore(Reader& in) {
    RestorePattern(in);
    next = in.Pointer<Coedge>();
    previous = in.Pointer<Coedge>();
    partner = in.Pointer<Coedge>();
    edge = in.Pointer<Edge>();
    reversed = in.Bool("reversed", "forward");
    loop = in.Pointer<Loop>();
    in.SkipBinaryInt();
    pcurve = in.RawPointer();
}

// The first edge made at a vertex stays the one the vertex points to; later edges do not replace
// it. A closed edge passes the same vertex twice. NaN parameters tell Save to work them out from
// the curve.
Edge::Edge(Entity* curve, Vertex* start, Vertex* end, bool reversed)
    : start(start), end(end), curve(curve), reversed(reversed), startParam(NAN), endParam(NAN) {
    if (!start || !end) throw Exception(kBadArgument, "an edge needs its vertices");
    if (!start->edge) start->edge = this;
    if (!end->edge) end->edge = this;
}

// The parameters of the ends along the edge: the curve's, negated for a reversed edge; a closed
// periodic edge spans one period.
void Edge::Parameters(double& t0, double& t1) const {
    t0 = 0;
    t1 = 0;
    const Curve* entity = dynamic_cast<const Curve*>(curve);
    if (!entity || !start || !end || !start->point || !end->point) return;
    const CurveDef* c = &entity->Def();
    double a = c->ParameterAt(start->point->position);
    double b = c->ParameterAt(end->point->position);
    // Negating turns the falling curve parameters of a reversed edge into rising ones: ends at 5
    // and 2 become -5 and -2.
    if (reversed) {
        a = -a;
        b = -b;
    }
    if (c->IsPeriodic()) {
        const double period = c->Period();
        // Raises the end until it lies past the start. Put in degrees on a circle, 270 to 90
        // becomes 270 to 450, and a closed edge from 0 to 0 becomes 0 to 360.
        while (b <= a + 1e-12)
            b += period;
        if (start != end && b - a > period) b -= period;
    }
    t0 = a;
    t1 = b;
}

void Edge::Save(Writer& out) const {
    SavePattern(out);
    double t0 = startParam, t1 = endParam;
    // If either parameter is missing both are computed again, so that the two come from one
    // source.
    if (std::isnan(t0) || std::isnan(t1)) Parameters(t0, t1);
    out.Pointer(start);
    if (out.Layout() >= 700) out.Real(t0);
    out.Pointer(end);
    if (out.Layout() >= 700) out.Real(t1);
    out.Pointer(coedge);
    out.Pointer(curve);
    out.Bool(reversed, "reversed", "forward");
    if (out.Layout() >= 700) out.String(convexity);
}

void Edge::Restore(Reader& in) {
    RestorePattern(in);
    // From version 500 on the record holds both parameters and the convexity. Older records lack
    // them, and the NaN left in place has Save derive the parameters.
    const bool parameters = in.Version() >= 500;
    startParam = endParam = NAN;
    start = in.Pointer<Vertex>();
    if (parameters) startParam = in.Real();
    end = in.Pointer<Vertex>();
    if (parameters) endParam = in.Real();
    coedge = in.Pointer<Coedge>();
    curve = in.RawPointer();
    reversed = in.Bool("reversed", "forward");
    if (parameters) convexity = std::string(in.String());
}

void Vertex::Save(Writer& out) const {
    SavePattern(out);
    out.Pointer(edge);
    out.Pointer(point);
}

void Vertex::Restore(Reader& in) {
    RestorePattern(in);
    edge = in.Pointer<Edge>();
    in.SkipBinaryInt();
    point = in.Pointer<Point>();
}

void Point::Save(Writer& out) const {
    SavePattern(out);
    out.Vector(position);
}

void Point::Restore(Reader& in) {
    RestorePattern(in);
    position = in.Vector();
}

void Transform::Save(Writer& out) const {
    for (const auto& row : matrix)
        for (double v : row)
            out.Real(v);
    out.Vector(translation);
    out.Real(scale);
    out.Bool(rotate, "rotate", "no_rotate");
    out.Bool(reflect, "reflect", "no_reflect");
    out.Bool(shear, "shear", "no_shear");
}

// Serves both encodings: the SAB decoder splits a transform's literal string into words, which
// Real and Bool then parse as they do for text.
void Transform::Restore(Reader& in) {
    for (auto& row : matrix)
        for (double& v : row)
            v = in.Real();
    translation = in.Vector();
    scale = in.Real();
    rotate = in.Bool("rotate", "no_rotate");
    reflect = in.Bool("reflect", "no_reflect");
    shear = in.Bool("shear", "no_shear");
}

// ---------------------------------------------------------------------------------------------
// Surfaces: the unbounded parameter box closes each record.

namespace {
void SaveBox(Writer& out) {
    for (int i = 0; i < 4; ++i)
        out.Word("I");
}
void RestoreBox(Reader& in) {
    // A finite bound is a word followed by a number, which must be consumed although it is
    // dropped. A surface restored with limits is therefore saved without them.
    for (int i = 0; i < 4; ++i)
        if (in.Bool("F", "I")) in.Real();
}
} // namespace

// The u direction is derived from the member normal, already scaled to unit length, so normal must
// be declared ahead of uDirection in the class.
Plane::Plane(const Vec3& root, const Vec3& normal)
    : root(root), normal(normal.Unit()), uDirection(Across(this->normal)) {}

void Plane::Save(Writer& out) const {
    SavePattern(out);
    out.Vector(root);
    out.Vector(normal);
    out.Vector(uDirection);
    out.Bool(reverseV, "reverse_v", "forward_v");
    SaveBox(out);
}

void Plane::Restore(Reader& in) {
    RestorePattern(in);
    root = in.Vector();
    normal = in.Vector();
    uDirection = in.Vector();
    reverseV = in.Bool("reverse_v", "forward_v");
    RestoreBox(in);
}

Cone::Cone(const Vec3& centre1, const Vec3& major1, const Vec3& centre2, const Vec3& major2, double ratio)
    : centre(centre1), major(major1), ratio(ratio) {
    const Vec3 axis = centre2 - centre1;
    const double height = axis.Length();
    const double r1 = major1.Length();
    const double r2 = major2.Length();
    if (!(height > 0) || !(r1 > 0) || !std::isfinite(height + r1 + r2) || !(ratio > 0))
        throw Exception(kBadGeometry, "a cone needs two distinct sections with radii");
    normal = axis.Unit();
    // The major axis lies in the base plane.
    major = major1 - normal * major1.Dot(normal);
    // Nothing is left of a major axis parallel to the cone's axis once its axial part is removed.
    // Otherwise the length r1 is put back, as the projection may have shortened it.
    if (!(major.Length() > 0)) throw Exception(kBadGeometry, "the major axis runs along the cone's axis");
    major = major.Unit() * r1;
    const double slant = std::hypot(height, r2 - r1);
    // The sine is positive where the radius grows along the axis. With height 4 and radii 2 and 5
    // the slant is 5, the sine 0.6 and the cosine 0.8; equal radii give 0 and 1, a cylinder.
    sine = (r2 - r1) / slant;
    cosine = height / slant;
    uScale = r1;
}

// The far circle comes first in the arguments, yet the cone is based on centre1 and its axis runs
// towards centre2. Both sections share the direction u.
Cone* Cone::FromCircles(Container& container, const Vec3& centre2, double radius2, const Vec3& centre1,
                        double radius1) {
    const Vec3 axis = (centre2 - centre1).Unit();
    const Vec3 u = Across(axis);
    return container.Make<Cone>(centre1, u * radius1, centre2, u * radius2, 1.0);
}

void Cone::Reverse() {
    sine = -sine;
    cosine = -cosine;
    normal = -normal;
}

void Cone::Save(Writer& out) const {
    SavePattern(out);
    out.Vector(centre);
    out.Vector(normal);
    out.Vector(major);
    out.Real(ratio);
    out.Word("I");
    out.Word("I");
    out.Real(sine);
    out.Real(cosine);
    out.Real(uScale);
    out.Bool(reversed, "reversed", "forward");
    SaveBox(out);
}

void Cone::Restore(Reader& in) {
    RestorePattern(in);
    centre = in.Vector();
    normal = in.Vector();
    major = in.Vector();
    ratio = in.Real();
    for (int i = 0; i < 2; ++i)
        if (in.Bool("F", "I")) in.Real();
    sine = in.Real();
    cosine = in.Real();
    uScale = in.Real();
    reversed = in.Bool("reversed", "forward");
    RestoreBox(in);
}

Sphere::Sphere(const Vec3& centre, double radius) : centre(centre), radius(radius) {
    if (!(radius > 0) || !std::isfinite(radius)) throw Exception(kBadGeometry, "a sphere needs a radius");
}

void Sphere::Save(Writer& out) const {
    SavePattern(out);
    out.Vector(centre);
    out.Real(radius);
    out.Vector(uDirection);
    out.Vector(pole);
    out.Bool(reverseV, "reverse_v", "forward_v");
    SaveBox(out);
}

void Sphere::Restore(Reader& in) {
    RestorePattern(in);
    centre = in.Vector();
    radius = in.Real();
    uDirection = in.Vector();
    pole = in.Vector();
    reverseV = in.Bool("reverse_v", "forward_v");
    RestoreBox(in);
}

Torus::Torus(const Vec3& centre, const Vec3& axis, double major, double minor)
    : centre(centre), normal(axis.Unit()), majorRadius(major), minorRadius(minor),
      uDirection(Across(normal)) {
    if (!(major > 0) || !(minor > 0) || !std::isfinite(major + minor))
        throw Exception(kBadGeometry, "a torus needs its radii");
}

void Torus::Save(Writer& out) const {
    SavePattern(out);
    out.Vector(centre);
    out.Vector(normal);
    out.Real(majorRadius);
    out.Real(minorRadius);
    out.Vector(uDirection);
    out.Bool(reverseV, "reverse_v", "forward_v");
    SaveBox(out);
}

void Torus::Restore(Reader& in) {
    RestorePattern(in);
    centre = in.Vector();
    normal = in.Vector();
    majorRadius = in.Real();
    minorRadius = in.Real();
    uDirection = in.Vector();
    reverseV = in.Bool("reverse_v", "forward_v");
    RestoreBox(in);
}

// ---------------------------------------------------------------------------------------------
// Curves

void CurveDef::SetRange(double from, double to) {
    if (!(from <= to) || !std::isfinite(from) || !std::isfinite(to))
        throw Exception(kBadArgument, "an empty parameter range");
    bounded = true;
    low = from;
    high = to;
}

void Curve::SaveRange(Writer& out) const {
    const CurveDef& d = Def();
    if (d.bounded) {
        out.Word("F");
        out.Real(d.low);
        out.Word("F");
        out.Real(d.high);
    } else {
        out.Word("I");
        out.Word("I");
    }
}

void Curve::RestoreRange(Reader& in) {
    CurveDef& d = Def();
    d.bounded = false;
    const bool finiteLow = in.Bool("F", "I");
    if (finiteLow) d.low = in.Real();
    const bool finiteHigh = in.Bool("F", "I");
    if (finiteHigh) d.high = in.Real();
    // Either end may be finite on its own and its number is read, but the curve counts as bounded
    // only with both. A range open at one end is thus saved as open at both.
    d.bounded = finiteLow && finiteHigh;
}

StraightDef::StraightDef(const Vec3& root, const Vec3& direction) : root(root), direction(direction.Unit()) {}

double StraightDef::ParameterAt(const Vec3& point) const {
    // A restored direction is taken as read and may not be a unit vector, hence the division. For
    // direction (2, 0, 0) and a point 6 along x from the root the result is 12 / 4 = 3.
    const double d = direction.Dot(direction);
    return d > 0 ? (point - root).Dot(direction) / d : 0;
}

void StraightDef::Piece(double from, double to, NurbsCurveData& out) const {
    if (!(from < to)) throw Exception(kBadGeometry, "an empty piece of a line");
    out.degree = 1;
    out.rational = false;
    out.knots = {from, to};
    out.mults = {1, 1};
    out.points = {PointAt(from), PointAt(to)};
    out.weights.clear();
}

void Straight::Save(Writer& out) const {
    SavePattern(out);
    out.Vector(root);
    out.Vector(direction);
    SaveRange(out);
}

void Straight::Restore(Reader& in) {
    RestorePattern(in);
    root = in.Vector();
    direction = in.Vector();
    RestoreRange(in);
}

// The major axis is stored as given, so the caller must supply it square to the normal: PointAt
// takes the minor axis from their cross product, whose length is right only then.
EllipseDef::EllipseDef(const Vec3& centre, const Vec3& normal, const Vec3& major, double ratio)
    : centre(centre), normal(normal.Unit()), major(major), ratio(ratio) {
    if (!(major.Length() > 0) || !(ratio > 0) || !std::isfinite(ratio) || !std::isfinite(major.Length()))
        throw Exception(kBadGeometry, "an ellipse needs its axes");
}

double EllipseDef::ParameterAt(const Vec3& point) const {
    const double r = major.Length();
    if (!(r > 0) || !(ratio > 0)) return 0;
    const Vec3 u = major * (1 / r);
    const Vec3 v = normal.Cross(u);
    const Vec3 d = point - centre;
    // Scaling both components to a unit circle gives the ellipse's own parameter, not the angle
    // seen from the centre. With r = 2 and ratio 0.5, a point 1 up the minor axis gives atan2(1,
    // 0), a quarter turn.
    double t = std::atan2(d.Dot(v) / (r * ratio), d.Dot(u) / r);
    if (t < 0) t += kTwoPi;
    return t;
}

double EllipseDef::Period() const {
    return kTwoPi;
}

Vec3 EllipseDef::PointAt(double t) const {
    return centre + major * std::cos(t) + normal.Cross(major) * (ratio * std::sin(t));
}

void EllipseDef::Piece(double from, double to, NurbsCurveData& out) const {
    const double sweep = to - from;
    if (!(sweep > 0) || !(sweep <= kTwoPi * (1 + 1e-12)))
        throw Exception(kBadGeometry, "a piece of an ellipse beyond one turn");
    // Spans of at most 90 degrees: the middle point of span s is the corner of the tangents at its
    // ends, with weight cos(half the span).
    const int spans = std::max(1, static_cast<int>(std::ceil(sweep / (kTwoPi / 4) - 1e-9)));
    // The 1e-9 taken off before rounding up keeps a quarter turn with rounding noise at one span.
    // A sweep of 135 degrees gives 2 spans of 67.5, a full turn 4 of 90.
    const double step = sweep / spans;
    const double w = std::cos(step / 2);
    const Vec3 minor = normal.Cross(major) * ratio;
    out.degree = 2;
    out.rational = true;
    // Neighbouring spans share an end point, so a curve needs twice the spans plus one points: a
    // full turn has 5 knots and 9 points.
    out.knots.resize(static_cast<size_t>(spans) + 1);
    out.mults.assign(static_cast<size_t>(spans) + 1, 2);
    out.points.resize(2 * static_cast<size_t>(spans) + 1);
    out.weights.resize(out.points.size());
    for (int s = 0; s <= spans; ++s) {
        // The last knot is taken from to itself, so that summed steps cannot shift the end by a
        // rounding error.
        const double a = s == spans ? to : from + step * s;
        out.knots[static_cast<size_t>(s)] = a;
        out.points[2 * static_cast<size_t>(s)] = PointAt(a);
        out.weights[2 * static_cast<size_t>(s)] = 1;
        if (s == spans) break;
        const double m = a + step / 2;
        // The tangents meet beyond the arc by the factor 1 / w. With spans held to 90 degrees, w
        // does not drop noticeably below cos 45 degrees, about 0.707, so the division stays well
        // conditioned.
        out.points[2 * static_cast<size_t>(s) + 1] = centre + (major * std::cos(m) + minor * std::sin(m)) * (1 / w);
        out.weights[2 * static_cast<size_t>(s) + 1] = w;
    }
}

Ellipse::Ellipse(const Vec3& centre, const Vec3& normal, const Vec3& major, double ratio, double from,
                 double to)
    : EllipseDef(centre, normal, major, ratio) {
    SetRange(from, to);
}

void Ellipse::Save(Writer& out) const {
    SavePattern(out);
    out.Vector(centre);
    out.Vector(normal);
    out.Vector(major);
    out.Real(ratio);
    SaveRange(out);
}

void Ellipse::Restore(Reader& in) {
    RestorePattern(in);
    centre = in.Vector();
    normal = in.Vector();
    major = in.Vector();
    ratio = in.Real();
    RestoreRange(in);
}

// ---------------------------------------------------------------------------------------------
// Attributes

void Attrib::SaveLinks(Writer& out) const {
    out.Pointer(next);
    out.PointerBack(previous);
    out.Pointer(owner);
}

void Attrib::RestoreLinks(Reader& in) {
    next = in.RawPointer();
    previous = in.RawPointer();
    owner = in.RawPointer();
}

void Adesk_attached_color::Save(Writer& out) const {
    SaveLinks(out);
    out.Int(static_cast<long>(color));
}

void Adesk_attached_color::Restore(Reader& in) {
    RestoreLinks(in);
    const long value = in.Int();
    // Checked before the cast, which would otherwise wrap a negative or oversized value into
    // another colour unnoticed.
    if (value < 0 || value > 0xFFFFFFFFL) in.Fail(kBadData, "a colour out of range");
    color = static_cast<uint32_t>(value);
}

// The length test comes first because size() - 7 would wrap around for a shorter name.
bool Unknown::IsAttrib() const {
    return m_name == "attrib" || (m_name.size() > 7 && m_name.substr(m_name.size() - 7) == "-attrib");
}

} // namespace ACIS
