// Hatches over the toolkit's HATCH body.
#include "dwgobj/dbhatch.h"

#include "entityshared.h"
#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"

#include <cmath>
#include <cstring>

using dwgobj::AsPoint;
using dwgobj::kChordAngle;
using dwgobj::kDegree;

namespace {

// The edge types of the toolkit's path layout and of DXF (72).
constexpr int kLineEdge = 1;
// These numbers are stored by dwgOutExtra, in the toolkit's paths and in DXF, so changing one
// breaks the reading of existing data.
constexpr int kArcEdge = 2;

// The circular arc of a polyline segment with a bulge.
OdGeCircArc2d BulgeArc(const OdGePoint2d& from, const OdGePoint2d& to, double bulge) {
    // Needs two different points and a bulge other than zero, or it divides by zero. From (0, 0)
    // to (2, 0) with bulge 0.4142 the angle is about pi/2, the radius 1.414 and the centre (1, 1).
    // The arc runs from -3pi/4 to -pi/4.
    const double chord = (to - from).length();
    const double angle = 4.0 * std::atan(bulge);
    const double radius = chord / (2.0 * std::sin(std::fabs(angle) / 2.0));
    const double ux = (to.x - from.x) / chord, uy = (to.y - from.y) / chord;
    // The distance from the chord's middle to the centre, positive to the left of the direction of
    // travel. With bulge -0.4142 in the example above it is -1 and the centre is (1, -1).
    const double sagitta = radius * std::cos(angle / 2.0) * (angle > 0 ? 1.0 : -1.0);
    const OdGePoint2d center((from.x + to.x) / 2 - uy * sagitta, (from.y + to.y) / 2 + ux * sagitta);
    const double start = std::atan2(from.y - center.y, from.x - center.x);
    if (angle > 0) return OdGeCircArc2d(center, radius, start, start + angle);
    // Clockwise: the angles run from the start backwards, measured the other way round.
    return OdGeCircArc2d(center, radius, -start, -start - angle, OdGeVector2d::kXAxis, true);
}

// Raw little-endian values appended to a byte array, and read back with bounds.
template <class T>
void Put(OdBinaryData& out, T value) {
    // Takes sizeof(T) bytes without padding, so the type sets the layout. Calls where the width
    // matters name it, as Put<int32_t> does.
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof value);
    for (unsigned char b : bytes) out.append(b);
}

// A reading position over bytes that it refers to but does not own, so the array has to outlive it
// and stay unchanged.
class Bytes {
public:
    Bytes(const OdBinaryData& data) : m_data(data) {}
    template <class T>
    bool Get(T& value) {
        // m_at does not pass the size, so the subtraction cannot wrap round. When too few bytes
        // are left, both the value and the position stay as they were.
        if (m_data.size() - m_at < sizeof(T)) return false;
        std::memcpy(&value, m_data.asArrayPtr() + m_at, sizeof(T));
        m_at += sizeof(T);
        return true;
    }
    bool AtEnd() const { return m_at >= m_data.size(); }

private:
    const OdBinaryData& m_data;
    OdUInt32 m_at = 0;
};

} // namespace

// A boundary loop: a polyline's vertices and bulges, or edges (owned).
class OdDbHatch::Loop {
public:
    explicit Loop(OdInt32 type) : type(type) {}
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;
    ~Loop() {
        // The loop owns its edges. Copying is deleted above, since two loops with the same
        // pointers would free them twice.
        for (OdGeCurve2d* e : edges) delete e;
    }
    bool isPolyline() const { return (type & kPolyline) != 0; }
    bool hasArcs() const {
        // Tells transformBy whether the scale must be uniform. A bulge counts as an arc just when
        // it is not exactly zero.
        for (double b : bulges)
            if (b != 0) return true;
        for (const OdGeCurve2d* e : edges)
            if (e->type() == OdGeCurve2d::kCircArc2d) return true;
        return false;
    }
    // The loop's plane points: vertices (with chords of arcs), or the edges' points with the joints
    // once and the end that meets the start left out (a loop closes on itself).
    void sample(OdGePoint2dArray& points) const {
        if (isPolyline()) {
            const OdUInt32 n = vertices.size();
            for (OdUInt32 i = 0; i < n; ++i) {
                // The first vertex goes in once, and the segments then add their further points. A
                // square without bulges thus gives four points and no repeated start.
                if (i == 0) points.append(vertices[0]);
                // The list of bulges may be shorter than that of vertices. A vertex without an
                // entry starts a straight segment.
                const double bulge = i < bulges.size() ? bulges[i] : 0.0;
                if (i + 1 < n)
                    odgeAppendBulgeSegment(vertices[i], vertices[i + 1], bulge, kChordAngle, points);
                else if (bulge != 0 && n > 1) {
                    // The closing arc, without the first vertex again.
                    odgeAppendBulgeSegment(vertices[i], vertices[0], bulge, kChordAngle, points);
                    points.removeLast();
                }
            }
            return;
        }
        OdGePoint2dArray edge;
        for (const OdGeCurve2d* e : edges) {
            edge.clear();
            // Each edge is sampled on its own, then joined. Its first point is left out when it
            // equals the last one collected, so four lines round a square give five points, and
            // the check below drops the fifth.
            e->appendSamplePoints(edge, kChordAngle);
            for (OdUInt32 i = 0; i < edge.size(); ++i)
                if (i > 0 || points.isEmpty() || points.last() != edge[i]) points.append(edge[i]);
        }
        if (points.size() > 1) {
            const OdGePoint2d& a = points[0];
            const OdGePoint2d& b = points.last();
            // The tolerance grows with the coordinates, since rounding does too: at (1000, 2000)
            // it is about 3e-6. Ends further apart are both kept.
            const double tol = 1e-9 * (1 + std::fabs(a.x) + std::fabs(a.y));
            if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol) points.removeLast();
        }
    }

    DWGOBJ_HEAP_OPERATORS()

    OdInt32 type;
    // bulges[i] belongs to the segment from vertices[i] to the next vertex, and the last one to
    // the segment back to the first. Edge loops leave both lists empty.
    OdGePoint2dArray vertices;
    OdGeDoubleArray bulges;
    EdgeArray edges;
};

DWGOBJ_DEFINE_MEMBERS(OdDbHatch, OdDbEntity, 0, 0, 0, u"HATCH", u"")

OdDbHatch::OdDbHatch() : OdDbToolkitEntity(TK_HATCH) {}

OdDbHatch::~OdDbHatch() {
    // The loops are held by plain pointers, so they have to be deleted here.
    clearExtra();
}

bool OdDbHatch::associative() const {
    assertReadEnabled();
    return body().integer(71) != 0;
}
void OdDbHatch::setAssociative(bool associative) {
    bodyForWrite().setInteger(71, associative ? 1 : 0);
}
OdDbHatch::HatchPatternType OdDbHatch::patternType() const {
    assertReadEnabled();
    return static_cast<HatchPatternType>(body().integer(76));
}
OdString OdDbHatch::patternName() const {
    assertReadEnabled();
    return body().text(2);
}
void OdDbHatch::setPattern(HatchPatternType type, const OdString& name) {
    OdDbSchemaData& b = bodyForWrite();
    b.setInteger(76, type);
    b.setText(2, name);
    // The solid flag follows from the pattern: a predefined "solid" gives 1, whatever its case,
    // and a user pattern named SOLID gives 0. It steers worldDraw and the choice of DXF groups.
    b.setInteger(70, type == kPreDefined && name.iCompare(OdString(u"SOLID")) == 0 ? 1 : 0);
}
bool OdDbHatch::isSolidFill() const {
    assertReadEnabled();
    return body().integer(70) != 0;
}
OdDbHatch::HatchStyle OdDbHatch::hatchStyle() const {
    assertReadEnabled();
    return static_cast<HatchStyle>(body().integer(75));
}
void OdDbHatch::setHatchStyle(HatchStyle style) {
    bodyForWrite().setInteger(75, style);
}
OdGeVector3d OdDbHatch::normal() const {
    assertReadEnabled();
    return bodyNormal();
}
void OdDbHatch::setNormal(const OdGeVector3d& normal) {
    bodyForWrite().setPoint(210, AsPoint(normal));
}
double OdDbHatch::elevation() const {
    assertReadEnabled();
    return body().point(10).z;
}
void OdDbHatch::setElevation(double elevation) {
    // The elevation is the z of point 10, whose x and y stay zero.
    bodyForWrite().setPoint(10, OdGePoint3d(0, 0, elevation));
}
bool OdDbHatch::isPlanar() const {
    return true;
}

int OdDbHatch::numLoops() const {
    assertReadEnabled();
    return static_cast<int>(m_loops.size());
}

OdInt32 OdDbHatch::loopTypeAt(int index) const {
    assertReadEnabled();
    // The getLoopAt methods call this for its checks, so they throw for the same indexes and
    // demand read access as well.
    if (index < 0 || static_cast<OdUInt32>(index) >= m_loops.size()) throw OdError_InvalidIndex();
    return m_loops[static_cast<OdUInt32>(index)]->type;
}

void OdDbHatch::appendLoop(OdInt32 loopType, const OdGePoint2dArray& vertices, const OdGeDoubleArray& bulges) {
    assertWriteEnabled();
    // The polyline bit is forced on to match the data, because isPolyline decides everywhere which
    // lists are read.
    Loop* loop = new Loop(loopType | kPolyline);
    loop->vertices = vertices;
    loop->bulges = bulges;
    m_loops.append(loop);
    // Group 91 is an ordinary schema field, written by dxfOut, so it has to follow the number of
    // loops.
    bodyForWrite().setInteger(91, static_cast<OdInt32>(m_loops.size()));
}

void OdDbHatch::appendLoop(OdInt32 loopType, const EdgeArray& edges) {
    assertWriteEnabled();
    Loop* loop = new Loop(loopType & ~kPolyline);
    // The hatch takes the curves over and deletes them later, so the caller must not. They have to
    // be line segments or circular arcs, because what is not a line is cast to an arc elsewhere.
    loop->edges = edges;
    m_loops.append(loop);
    bodyForWrite().setInteger(91, static_cast<OdInt32>(m_loops.size()));
}

void OdDbHatch::getLoopAt(int index, OdGePoint2dArray& vertices, OdGeDoubleArray& bulges) const {
    loopTypeAt(index);
    const Loop* loop = m_loops[static_cast<OdUInt32>(index)];
    vertices = loop->vertices;
    bulges = loop->bulges;
}

void OdDbHatch::getLoopAt(int index, EdgeArray& edges) const {
    loopTypeAt(index);
    // The array is the caller's but the curves still belong to the hatch. They must not be
    // deleted, and they end when the loops are cleared.
    edges = m_loops[static_cast<OdUInt32>(index)]->edges;
}

void OdDbHatch::sample(OdGePoint3dArray& points, OdArray<OdInt32>& sizes) const {
    const OdGeMatrix3d toWorld = OdGeMatrix3d::planeToWorld(bodyNormal());
    const double z = body().point(10).z;
    OdGePoint2dArray plane;
    for (const Loop* loop : m_loops) {
        plane.clear();
        loop->sample(plane);
        // A loop without points gets no entry in sizes, so each size is at least 1. worldDraw
        // relies on that when it takes a loop's first point.
        if (plane.isEmpty()) continue;
        sizes.append(static_cast<OdInt32>(plane.size()));
        // The loops lie in the hatch plane as x and y. The elevation gives z before the turn into
        // the world.
        for (const OdGePoint2d& p : plane) points.append(toWorld.transform(OdGePoint3d(p.x, p.y, z)));
    }
}

bool OdDbHatch::worldDraw(OdGiWorldDraw* draw) const {
    assertReadEnabled();
    applyTraits(draw);
    OdGePoint3dArray points;
    OdArray<OdInt32> sizes;
    sample(points, sizes);
    if (sizes.isEmpty()) return true;
    if (body().integer(70) != 0) {
        draw->geometry().filledLoops(static_cast<OdInt32>(sizes.size()), sizes.asArrayPtr(), points.asArrayPtr());
        return true;
    }
    OdUInt32 at = 0;
    for (OdInt32 n : sizes) {
        OdGePoint3dArray closed;
        for (OdInt32 i = 0; i < n; ++i) closed.append(points[at + static_cast<OdUInt32>(i)]);
        // The samples leave out the repeated start, so it is added to close the outline.
        // filledLoops above gets the loops without it.
        closed.append(points[at]);
        draw->geometry().polyline(static_cast<OdInt32>(closed.size()), closed.asArrayPtr());
        // Steps to the next loop's first point: sizes of 4 and 3 put the loops at 0 and 4 in the
        // common array.
        at += static_cast<OdUInt32>(n);
    }
    return true;
}

OdResult OdDbHatch::transformBy(const OdGeMatrix3d& xform) {
    bool arcs = false;
    for (const Loop* loop : m_loops) arcs = arcs || loop->hasArcs();
    const double scale = xform.uniformScale();
    // A scale of 0 means that xform does not scale uniformly, and a circle would then not stay a
    // circle. The check stands before the first change, so a refusal leaves the hatch whole. Loops
    // of straight lines take such a transform.
    if (arcs && scale == 0) return eCannotScaleNonUniformly;
    assertWriteEnabled();
    // The old normal and elevation are read first, since toWorld and the point mapping need them.
    // The body gets the new ones after the loops are done.
    const OdGeVector3d oldNormal = bodyNormal();
    const OdGeMatrix3d toWorld = OdGeMatrix3d::planeToWorld(oldNormal);
    const double z = body().point(10).z;
    const OdGeVector3d normal = dwgobj::MovedNormal(xform, oldNormal);
    // Plane to plane: the old plane's points into the world, moved, into the new plane.
    const OdGeMatrix3d map = OdGeMatrix3d::worldToPlane(normal) * xform * toWorld;
    const bool mirrored = xform.det() < 0;
    auto point = [&](const OdGePoint2d& p) {
        const OdGePoint3d q = map.transform(OdGePoint3d(p.x, p.y, z));
        return OdGePoint2d(q.x, q.y);
    };
    for (Loop* loop : m_loops) {
        for (OdGePoint2d& v : loop->vertices) v = point(v);
        // Mirroring turns the sense of travel round, so a bulge of 0.5 becomes -0.5. Arc edges get
        // the same by swapping their clockwise flag.
        if (mirrored)
            for (double& b : loop->bulges) b = -b;
        for (OdGeCurve2d* e : loop->edges) {
            if (e->type() == OdGeCurve2d::kLineSeg2d) {
                auto* line = static_cast<OdGeLineSeg2d*>(e);
                line->set(point(line->startPoint()), point(line->endPoint()));
                continue;
            }
            auto* arc = static_cast<OdGeCircArc2d*>(e);
            // The rotation goes into the reference vector, from which the arc's angles are
            // measured, so the angles themselves stay as they are. If the vector vanishes, the x
            // axis takes its place.
            const OdGeVector3d ref = map.transform(OdGeVector3d(arc->refVec().x, arc->refVec().y, 0));
            arc->set(point(arc->center()), arc->radius() * scale, arc->startAng(), arc->endAng(),
                     ref.isZeroLength() ? OdGeVector2d::kXAxis : OdGeVector2d(ref.x, ref.y),
                     mirrored ? !arc->isClockWise() : arc->isClockWise());
        }
    }
    OdDbSchemaData& b = bodyForWrite();
    b.setPoint(210, AsPoint(normal));
    // In the new plane the elevation is the z that the old plane's origin is moved to.
    b.setPoint(10, OdGePoint3d(0, 0, map.transform(OdGePoint3d(0, 0, z)).z));
    return eOk;
}

// ---- filing ----------------------------------------------------------------------------------------------

void OdDbHatch::clearExtra() {
    for (Loop* loop : m_loops) delete loop;
    m_loops.clear();
    m_patternLines.clear();
    m_seed = OdGePoint2d();
    // Must be reset before a DXF reading, or the elevation point would be taken for a seed.
    m_readingSeeds = false;
}

OdResult OdDbHatch::dwgInExtra(OdDbDwgFiler* filer) {
    // Counts never reserve: loops, vertices and edges come while the stream holds them.
    const OdInt32 n = filer->rdInt32();
    for (OdInt32 i = 0; i < n && filer->filerStatus() == eOk; ++i) {
        Loop* loop = new Loop(filer->rdInt32());
        // The loop joins the hatch before it is filled, so when the stream fails halfway
        // clearExtra still frees it with its edges.
        m_loops.append(loop);
        const OdInt32 count = filer->rdInt32();
        for (OdInt32 k = 0; k < count && filer->filerStatus() == eOk; ++k) {
            if (loop->isPolyline()) {
                const double x = filer->rdDouble(), y = filer->rdDouble(), bulge = filer->rdDouble();
                loop->vertices.append(OdGePoint2d(x, y));
                loop->bulges.append(bulge);
                continue;
            }
            const OdInt8 type = filer->rdInt8();
            double d[7];
            // An edge has seven numbers whatever its type. A line uses the first four, and the
            // rest are read to stay in step with the writer.
            for (double& v : d) v = filer->rdDouble();
            if (type == kLineEdge) {
                loop->edges.append(new OdGeLineSeg2d(OdGePoint2d(d[0], d[1]), OdGePoint2d(d[2], d[3])));
            } else {
                // Just arcs carry this flag, so it must be read in this branch alone, as
                // dwgOutExtra writes it.
                const bool clockwise = filer->rdBool();
                loop->edges.append(new OdGeCircArc2d(OdGePoint2d(d[0], d[1]), d[2], d[3], d[4],
                                                     OdGeVector2d(d[5], d[6]), clockwise));
            }
        }
    }
    OdInt32 bytes = filer->rdInt32();
    for (OdInt32 i = 0; i < bytes && filer->filerStatus() == eOk; ++i) m_patternLines.append(static_cast<OdUInt8>(filer->rdInt8()));
    m_seed.x = filer->rdDouble();
    m_seed.y = filer->rdDouble();
    return filer->filerStatus();
}

void OdDbHatch::dwgOutExtra(OdDbDwgFiler* filer) const {
    filer->wrInt32(static_cast<OdInt32>(m_loops.size()));
    for (const Loop* loop : m_loops) {
        filer->wrInt32(loop->type);
        if (loop->isPolyline()) {
            filer->wrInt32(static_cast<OdInt32>(loop->vertices.size()));
            for (OdUInt32 k = 0; k < loop->vertices.size(); ++k) {
                filer->wrDouble(loop->vertices[k].x);
                filer->wrDouble(loop->vertices[k].y);
                // A missing bulge is written as 0, so the loop read back has as many bulges as
                // vertices.
                filer->wrDouble(k < loop->bulges.size() ? loop->bulges[k] : 0.0);
            }
            continue;
        }
        filer->wrInt32(static_cast<OdInt32>(loop->edges.size()));
        for (const OdGeCurve2d* e : loop->edges) {
            if (e->type() == OdGeCurve2d::kLineSeg2d) {
                const auto* line = static_cast<const OdGeLineSeg2d*>(e);
                // The three zeros below fill a line up to the seven numbers that dwgInExtra reads
                // for an edge.
                filer->wrInt8(kLineEdge);
                for (double v : {line->startPoint().x, line->startPoint().y, line->endPoint().x, line->endPoint().y,
                                 0.0, 0.0, 0.0})
                    filer->wrDouble(v);
                continue;
            }
            const auto* arc = static_cast<const OdGeCircArc2d*>(e);
            filer->wrInt8(kArcEdge);
            for (double v : {arc->center().x, arc->center().y, arc->radius(), arc->startAng(), arc->endAng(),
                             arc->refVec().x, arc->refVec().y})
                filer->wrDouble(v);
            filer->wrBool(arc->isClockWise());
        }
    }
    // The pattern lines go out as their raw bytes after a count. Their inner layout matters just
    // to the DXF code and the toolkit.
    filer->wrInt32(static_cast<OdInt32>(m_patternLines.size()));
    for (OdUInt8 b : m_patternLines) filer->wrInt8(static_cast<OdInt8>(b));
    filer->wrDouble(m_seed.x);
    filer->wrDouble(m_seed.y);
}

namespace {

// What the walk's callbacks collect. It holds the new curves by plain pointers and does not free
// them, so bodyFromToolkit has to hand them to loops.
struct PathReading {
    OdArray<OdDbHatch::EdgeArray> loops;
    OdArray<OdInt32> types;
    bool unsupported = false;
};

} // namespace

OdResult OdDbHatch::bodyFromToolkit(TkDatabase*, const TkEntityHeader&, const TkEntityBody& body) {
    const TkHatchBody& h = body.hatch;
    PathReading reading;
    // The callbacks capture nothing, which lets them pass as plain function pointers. Their state
    // comes through the context.
    auto start = [](void* context, const TkHatchPath* path) {
        auto* r = static_cast<PathReading*>(context);
        r->loops.append(OdDbHatch::EdgeArray());
        // The walk delivers edges for each path, so the polyline bit is taken off and the loop is
        // held as an edge loop.
        r->types.append(path->type & ~kPolyline);
        return 1;
    };
    auto edge = [](void* context, const TkHatchPath*, const TkHatchEdge* e) {
        auto* r = static_cast<PathReading*>(context);
        if (e->type == kLineEdge) {
            r->loops.last().append(
                new OdGeLineSeg2d(OdGePoint2d(e->start[0], e->start[1]), OdGePoint2d(e->end[0], e->end[1])));
        } else if (e->type == kArcEdge) {
            r->loops.last().append(new OdGeCircArc2d(OdGePoint2d(e->center[0], e->center[1]), e->radius,
                                                     e->startAngle, e->endAngle, OdGeVector2d::kXAxis,
                                                     e->counterClockwise == 0));
        } else {
            // Elliptic arcs and splines: no curves of the stand-in for them.
            r->unsupported = true;
            return 0;
        }
        return 1;
    };
    // No path buffer counts as a full reading, so a hatch without loops is accepted.
    const bool whole = !h.paths || TkWalkHatchPaths(&h, start, edge, nullptr, &reading);
    // Done before the check of the outcome: loops of a broken walk also take over their curves, so
    // that they are freed with the hatch.
    for (OdUInt32 i = 0; i < reading.loops.size(); ++i) {
        Loop* loop = new Loop(reading.types[i]);
        loop->edges = reading.loops[i];
        m_loops.append(loop);
    }
    if (!whole || reading.unsupported) return eNotApplicable;
    if (h.lines) {
        if (TkDataReader* reader = TkOpenDataBufferForReading(h.lines)) {
            // Sized for the whole buffer, then cut to the number of bytes that TkReadData reports.
            m_patternLines.resize(static_cast<OdUInt32>(TkDataBufferSize(h.lines)));
            m_patternLines.resize(static_cast<OdUInt32>(TkReadData(reader, m_patternLines.asArrayPtr(), m_patternLines.size())));
            TkCloseDataBuffer(reader);
        }
    }
    if (h.seedCount > 0) m_seed = OdGePoint2d(h.seed[0], h.seed[1]);
    return eOk;
}

bool OdDbHatch::bodyToToolkit(TkDatabase*, TkEntityBody& body) const {
    TkHatchBody& h = body.hatch;
    // Every loop as a chain of edges: a polyline loop's segments become lines and arcs.
    OdBinaryData paths;
    for (const Loop* loop : m_loops) {
        // The path layout written here is type, edge count, edges and a zero. A line takes 1 + 32
        // bytes, so a square of four lines comes to 4 + 4 + 132 + 4 = 144. An arc takes 1 + 40 +
        // 2.
        Put<int32_t>(paths, loop->type & ~kPolyline);
        // A closed polyline has as many segments as vertices, so either list gives the number of
        // edges directly.
        const OdUInt32 n = loop->isPolyline() ? loop->vertices.size() : loop->edges.size();
        Put<int32_t>(paths, static_cast<int32_t>(n));
        auto putLine = [&](const OdGePoint2d& a, const OdGePoint2d& b) {
            Put<int8_t>(paths, kLineEdge);
            for (double v : {a.x, a.y, b.x, b.y}) Put(paths, v);
        };
        auto putArc = [&](const OdGeCircArc2d& arc) {
            Put<int8_t>(paths, kArcEdge);
            // An edge in the buffer has no reference vector, so its angle is added to both ends.
            // With the reference along y, a start of 0 becomes pi/2, or -pi/2 for a clockwise arc.
            const double base = std::atan2(arc.refVec().y, arc.refVec().x);
            const double sign = arc.isClockWise() ? -1.0 : 1.0;
            // The toolkit's angles, as DXF's: measured from the x axis, clockwise for a clockwise arc.
            for (double v : {arc.center().x, arc.center().y, arc.radius(), arc.startAng() + sign * base,
                             arc.endAng() + sign * base})
                Put(paths, v);
            Put<int16_t>(paths, arc.isClockWise() ? 0 : 1);
        };
        if (loop->isPolyline()) {
            for (OdUInt32 i = 0; i < n; ++i) {
                const OdGePoint2d& a = loop->vertices[i];
                // The remainder leads the last segment back to the first vertex: of four vertices,
                // number 3 joins number 0.
                const OdGePoint2d& b = loop->vertices[(i + 1) % n];
                const double bulge = i < loop->bulges.size() ? loop->bulges[i] : 0.0;
                // Equal points go out as a line of no length even with a bulge, because BulgeArc
                // would divide by their distance.
                if (bulge == 0 || a == b)
                    putLine(a, b);
                else
                    putArc(BulgeArc(a, b, bulge));
            }
        } else {
            for (const OdGeCurve2d* e : loop->edges) {
                if (e->type() == OdGeCurve2d::kLineSeg2d) {
                    const auto* line = static_cast<const OdGeLineSeg2d*>(e);
                    putLine(line->startPoint(), line->endPoint());
                } else {
                    putArc(*static_cast<const OdGeCircArc2d*>(e));
                }
            }
        }
        Put<int32_t>(paths, 0);  // no source objects
    }
    h.pathCount = static_cast<int32_t>(m_loops.size());
    // Nulled before the first buffer is made, so that after a failure dropBuffers frees just what
    // was made here.
    h.paths = h.lines = nullptr;
    auto buffer = [](const OdBinaryData& bytes, TkDataBuffer** out) {
        // Nothing to store is a success, and the pointer stays null.
        if (bytes.isEmpty()) return true;
        *out = TkNewDataBuffer(bytes.size() + 64);
        TkDataWriter* writer = *out ? TkOpenDataBuffer(*out) : nullptr;
        if (!writer) return false;
        // After a failed write the buffer stays in *out. The caller frees it through dropBuffers,
        // as it does the paths when the pattern lines fail.
        const bool written = TkWriteData(writer, bytes.asArrayPtr(), bytes.size()) != 0;
        TkCloseDataBuffer(writer);
        return written;
    };
    if (!buffer(paths, &h.paths) || !buffer(m_patternLines, &h.lines)) return false;
    // The seed is filled in just when the count says there is one.
    if (h.seedCount > 0) {
        h.seed[0] = m_seed.x;
        h.seed[1] = m_seed.y;
    }
    return true;
}

void OdDbHatch::dropBuffers(TkEntityBody& body) const {
    if (body.hatch.paths) TkFreeDataBuffer(body.hatch.paths);
    if (body.hatch.lines) TkFreeDataBuffer(body.hatch.lines);
    // Nulled after freeing, so a second call on the same body does nothing.
    body.hatch.paths = body.hatch.lines = nullptr;
}

// ---- DXF -------------------------------------------------------------------------------------------------

bool OdDbHatch::dxfWritesField(const TkField& field) const {
    // A solid fill leaves out the pattern's groups.
    if (body().integer(70) == 0) return true;
    // For these codes false makes dxfOut skip the field, buffer fields such as the pattern lines
    // of 53 included.
    return field.code != 52 && field.code != 41 && field.code != 77 && field.code != 78 && field.code != 53;
}

void OdDbHatch::dxfOutField(const TkField& field, OdDbDxfFiler* filer) const {
    if (field.code == 92) {
        for (const Loop* loop : m_loops) {
            filer->wrInt32(92, loop->type);
            if (loop->isPolyline()) {
                bool bulges = false;
                // One bulge other than zero makes group 42 follow each vertex. Without one, 72 is
                // 0 and readDxfLoop expects no 42 at all.
                for (double b : loop->bulges) bulges = bulges || b != 0;
                filer->wrInt16(72, bulges ? 1 : 0);
                filer->wrInt16(73, 1);
                filer->wrInt32(93, static_cast<OdInt32>(loop->vertices.size()));
                for (OdUInt32 k = 0; k < loop->vertices.size(); ++k) {
                    filer->wrPoint2d(10, loop->vertices[k]);
                    if (bulges) filer->wrDouble(42, k < loop->bulges.size() ? loop->bulges[k] : 0.0);
                }
            } else {
                filer->wrInt32(93, static_cast<OdInt32>(loop->edges.size()));
                for (const OdGeCurve2d* e : loop->edges) {
                    if (e->type() == OdGeCurve2d::kLineSeg2d) {
                        const auto* line = static_cast<const OdGeLineSeg2d*>(e);
                        filer->wrInt16(72, kLineEdge);
                        filer->wrPoint2d(10, line->startPoint());
                        filer->wrPoint2d(11, line->endPoint());
                        continue;
                    }
                    const auto* arc = static_cast<const OdGeCircArc2d*>(e);
                    // The same folding of the reference vector into the angles as in
                    // bodyToToolkit. DXF has no such vector, and readDxfLoop gives the arc the x
                    // axis instead.
                    const double base = std::atan2(arc->refVec().y, arc->refVec().x);
                    const double sign = arc->isClockWise() ? -1.0 : 1.0;
                    filer->wrInt16(72, kArcEdge);
                    filer->wrPoint2d(10, arc->center());
                    filer->wrDouble(40, arc->radius());
                    filer->wrAngle(50, arc->startAng() + sign * base);
                    filer->wrAngle(51, arc->endAng() + sign * base);
                    filer->wrInt16(73, arc->isClockWise() ? 0 : 1);
                }
            }
            // No source objects are written, but the count has to stand, since readDxfLoop ends a
            // loop with it.
            filer->wrInt32(97, 0);
        }
    } else if (field.code == 53) {
        Bytes in(m_patternLines);
        double angle, d[4];
        int16_t dashes;
        // Walks the layout that readDxfPatternLine builds: five doubles, a 16-bit count and the
        // dashes. A line with two dashes takes 42 + 16 = 58 bytes. The walk ends at the first
        // value that does not fit, so a cut-off head is not written.
        while (in.Get(angle) && in.Get(d[0]) && in.Get(d[1]) && in.Get(d[2]) && in.Get(d[3]) && in.Get(dashes)) {
            filer->wrAngle(53, angle);
            filer->wrDouble(43, d[0]);
            filer->wrDouble(44, d[1]);
            filer->wrDouble(45, d[2]);
            filer->wrDouble(46, d[3]);
            filer->wrInt16(79, dashes);
            double dash;
            for (int16_t i = 0; i < dashes && in.Get(dash); ++i) filer->wrDouble(49, dash);
        }
    } else if (field.code == 10 && body().integer(98) > 0) {
        filer->wrPoint2d(10, m_seed);
    }
}

bool OdDbHatch::dxfInGroup(const OdResBuf& item, OdDbDxfFiler* filer, OdResult* result) {
    switch (item.restype()) {
    case 92: *result = readDxfLoop(item, filer); return true;
    case 53: *result = readDxfPatternLine(item, filer); return true;
    // From here on a 10 is a seed point. False is returned so that the count itself still goes
    // into its schema field.
    case 98: m_readingSeeds = true; return false;
    case 10:
        // Before 98 a 10 is the elevation point, which the schema stores.
        if (!m_readingSeeds) return false;
        if (item.kind() != OdResBuf::kPoint) *result = eBadDxfSequence;
        else m_seed = OdGePoint2d(item.getPoint3d().x, item.getPoint3d().y);
        return true;
    default: return false;
    }
}

OdResult OdDbHatch::readDxfLoop(const OdResBuf& first, OdDbDxfFiler* filer) {
    // Each group must have the code the loop's layout calls for.
    OdResBuf item;
    // Moves the filer on whether or not the code fits, and leaves the group in item for the lines
    // that follow.
    auto next = [&](int code) { return filer->nextItem(item) == code; };
    Loop* loop = new Loop(first.getInt32());
    // Held by the hatch from the start, so the many early returns below leak neither the loop nor
    // its edges.
    m_loops.append(loop);
    if (loop->isPolyline()) {
        if (!next(72)) return eBadDxfSequence;
        const bool bulges = item.getInt16() != 0;
        if (!next(73) || !next(93)) return eBadDxfSequence;
        // The count is used just to end the loop and reserves nothing. Too large a count stops at
        // the first group that is no vertex.
        const OdInt32 n = item.getInt32();
        for (OdInt32 k = 0; k < n; ++k) {
            if (!next(10) || item.kind() != OdResBuf::kPoint) return eBadDxfSequence;
            loop->vertices.append(OdGePoint2d(item.getPoint3d().x, item.getPoint3d().y));
            double bulge = 0;
            if (bulges) {
                if (!next(42)) return eBadDxfSequence;
                bulge = item.getDouble();
            }
            // A bulge is stored even when the file has none, so both lists have equal length.
            loop->bulges.append(bulge);
        }
    } else {
        if (!next(93)) return eBadDxfSequence;
        const OdInt32 n = item.getInt32();
        for (OdInt32 k = 0; k < n; ++k) {
            if (!next(72)) return eBadDxfSequence;
            const int type = item.getInt16();
            if (type == kLineEdge) {
                if (!next(10) || item.kind() != OdResBuf::kPoint) return eBadDxfSequence;
                const OdGePoint2d a(item.getPoint3d().x, item.getPoint3d().y);
                if (!next(11) || item.kind() != OdResBuf::kPoint) return eBadDxfSequence;
                loop->edges.append(new OdGeLineSeg2d(a, OdGePoint2d(item.getPoint3d().x, item.getPoint3d().y)));
            } else if (type == kArcEdge) {
                if (!next(10) || item.kind() != OdResBuf::kPoint) return eBadDxfSequence;
                const OdGePoint2d center(item.getPoint3d().x, item.getPoint3d().y);
                double v[3];
                const int codes[3] = {40, 50, 51};
                for (int i = 0; i < 3; ++i) {
                    if (!next(codes[i])) return eBadDxfSequence;
                    v[i] = item.getDouble();
                }
                if (!next(73)) return eBadDxfSequence;
                // A clockwise arc's angles are measured clockwise.
                const bool clockwise = item.getInt16() == 0;
                // DXF's degrees become radians, so 90 turns into about 1.5708. The angles count
                // from the x axis, hence the fixed reference vector.
                loop->edges.append(new OdGeCircArc2d(center, v[0], v[1] * kDegree, v[2] * kDegree,
                                                     OdGeVector2d::kXAxis, clockwise));
            } else {
                // Elliptic arcs and splines: no curves of the stand-in for them.
                return eNotApplicable;
            }
        }
    }
    // The source objects: their count, then their handles.
    if (!next(97)) return eBadDxfSequence;
    // The handles are checked for their code and passed over. The hatch keeps none, which agrees
    // with the 0 written after 97.
    const OdInt32 sources = item.getInt32();
    for (OdInt32 k = 0; k < sources; ++k)
        if (!next(330)) return eBadDxfSequence;
    return eOk;
}

OdResult OdDbHatch::readDxfPatternLine(const OdResBuf& first, OdDbDxfFiler* filer) {
    OdResBuf item;
    // Appends in the byte layout that the toolkit's line buffer uses and dxfOutField reads back,
    // with the angle in radians. Lines follow each other without a separator, so the dash count
    // has to be exact.
    Put(m_patternLines, first.getDouble() * kDegree);
    for (int code : {43, 44, 45, 46}) {
        if (filer->nextItem(item) != code) return eBadDxfSequence;
        Put(m_patternLines, item.getDouble());
    }
    if (filer->nextItem(item) != 79) return eBadDxfSequence;
    const OdInt16 dashes = item.getInt16();
    // A negative count would be stored and mislead a later reader of the bytes, so it is refused
    // before it is appended.
    if (dashes < 0) return eBadDxfSequence;
    Put<int16_t>(m_patternLines, dashes);
    for (OdInt16 i = 0; i < dashes; ++i) {
        if (filer->nextItem(item) != 49) return eBadDxfSequence;
        Put(m_patternLines, item.getDouble());
    }
    return eOk;
}
