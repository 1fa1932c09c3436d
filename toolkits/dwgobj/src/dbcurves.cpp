// Lines, solids and polylines over the toolkit's bodies.
#include "dwgobj/dbcurves.h"

#include "entityshared.h"
#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"

#include <algorithm>
#include <cmath>
#include <memory>

using dwgobj::AsPoint;
using dwgobj::kChordAngle;
using dwgobj::MovedNormal;

namespace {

// A new line between two world points with the entity's properties.
OdRxObjectPtr NewLine(const OdDbEntity* from, const OdGePoint3d& start, const OdGePoint3d& end,
                      const OdGeVector3d& normal) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setPropertiesFrom(from);
    line->setStartPoint(start);
    line->setEndPoint(end);
    line->setNormal(normal);
    return OdRxObjectPtr(line.get());
}

} // namespace

// ---- OdDbLine ------------------------------------------------------------------------------------------

DWGOBJ_DEFINE_MEMBERS(OdDbLine, OdDbEntity, 0, 0, 0, u"LINE", u"")

OdDbLine::OdDbLine() : OdDbToolkitEntity(TK_LINE) {}
OdDbLine::~OdDbLine() = default;

OdGePoint3d OdDbLine::startPoint() const {
    assertReadEnabled();
    return body().point(10);
}
void OdDbLine::setStartPoint(const OdGePoint3d& point) {
    bodyForWrite().setPoint(10, point);
}
OdGePoint3d OdDbLine::endPoint() const {
    assertReadEnabled();
    return body().point(11);
}
void OdDbLine::setEndPoint(const OdGePoint3d& point) {
    bodyForWrite().setPoint(11, point);
}
OdGeVector3d OdDbLine::normal() const {
    assertReadEnabled();
    return bodyNormal();
}
void OdDbLine::setNormal(const OdGeVector3d& normal) {
    bodyForWrite().setPoint(210, AsPoint(normal));
}
double OdDbLine::thickness() const {
    assertReadEnabled();
    return body().real(39);
}
void OdDbLine::setThickness(double thickness) {
    bodyForWrite().setReal(39, thickness);
}

bool OdDbLine::worldDraw(OdGiWorldDraw* draw) const {
    assertReadEnabled();
    applyTraits(draw);
    const OdGePoint3d points[2] = {body().point(10), body().point(11)};
    const OdGeVector3d n = bodyNormal();
    draw->geometry().polyline(2, points, &n);
    return true;
}

// The end points are stored in world coordinates, so the matrix applies to them directly. The
// normal is a direction and goes through MovedNormal instead.
OdResult OdDbLine::transformBy(const OdGeMatrix3d& xform) {
    OdDbSchemaData& b = bodyForWrite();
    b.setPoint(10, xform.transform(b.point(10)));
    b.setPoint(11, xform.transform(b.point(11)));
    b.setPoint(210, AsPoint(MovedNormal(xform, b.point(210).asVector())));
    return eOk;
}

// Nothing is appended, yet the result is eOk, so a caller must look at the array and not at the
// result to learn whether pieces came out.
OdResult OdDbLine::explode(OdRxObjectPtrArray&) const {
    assertReadEnabled();
    return eOk;
}

bool OdDbLine::isPlanar() const {
    return true;
}

// ---- OdDbSolid -----------------------------------------------------------------------------------------

DWGOBJ_DEFINE_MEMBERS(OdDbSolid, OdDbEntity, 0, 0, 0, u"SOLID", u"")

OdDbSolid::OdDbSolid() : OdDbToolkitEntity(TK_SOLID) {}
OdDbSolid::~OdDbSolid() = default;

// The corners sit in groups 10 to 13 as coordinates in the solid's own plane; index 3 reads group
// 13. The index is unsigned, so one upper bound covers every bad value, and on eInvalidIndex the
// point is left as it was.
OdResult OdDbSolid::getPointAt(OdUInt16 index, OdGePoint3d& point) const {
    assertReadEnabled();
    if (index > 3) return eInvalidIndex;
    point = OdGeMatrix3d::planeToWorld(bodyNormal()).transform(body().point(10 + index));
    return eOk;
}

// This is the inverse of getPointAt: a world point is turned into plane coordinates with the
// normal held at this moment. Set the normal before the corners, because a later change of normal
// swings corners that were already stored.
OdResult OdDbSolid::setPointAt(OdUInt16 index, const OdGePoint3d& point) {
    if (index > 3) return eInvalidIndex;
    bodyForWrite().setPoint(10 + index, OdGeMatrix3d::worldToPlane(bodyNormal()).transform(point));
    return eOk;
}

OdGeVector3d OdDbSolid::normal() const {
    assertReadEnabled();
    return bodyNormal();
}
// The stored corners are not recalculated, so the same plane coordinates give other world points
// under the new normal. transformBy therefore writes the corners again after calling this.
void OdDbSolid::setNormal(const OdGeVector3d& normal) {
    bodyForWrite().setPoint(210, AsPoint(normal));
}
double OdDbSolid::thickness() const {
    assertReadEnabled();
    return body().real(39);
}
void OdDbSolid::setThickness(double thickness) {
    bodyForWrite().setReal(39, thickness);
}

bool OdDbSolid::worldDraw(OdGiWorldDraw* draw) const {
    assertReadEnabled();
    applyTraits(draw);
    OdGePoint3d corners[4];
    for (OdUInt16 i = 0; i < 4; ++i) getPointAt(i, corners[i]);
    // The third and fourth corners are stored crosswise, so they swap places to go round the edge.
    // Corners (0,0), (1,0), (0,1), (1,1) are drawn as (0,0), (1,0), (1,1), (0,1); in stored order
    // the outline would cross itself like a bow tie.
    const OdGePoint3d outline[4] = {corners[0], corners[1], corners[3], corners[2]};
    draw->geometry().polygon(4, outline);
    return true;
}

OdResult OdDbSolid::transformBy(const OdGeMatrix3d& xform) {
    assertWriteEnabled();
    OdGePoint3d corners[4];
    // The world corners must be taken while the old normal is still in the body. Once setNormal
    // has run, getPointAt would read the old plane coordinates against the new plane.
    for (OdUInt16 i = 0; i < 4; ++i) getPointAt(i, corners[i]);
    setNormal(MovedNormal(xform, bodyNormal()));
    // setPointAt now converts with the new normal, which is why this loop comes last.
    for (OdUInt16 i = 0; i < 4; ++i) setPointAt(i, xform.transform(corners[i]));
    return eOk;
}

bool OdDbSolid::isPlanar() const {
    return true;
}

// ---- OdDbPolyline --------------------------------------------------------------------------------------

DWGOBJ_DEFINE_MEMBERS(OdDbPolyline, OdDbEntity, 0, 0, 0, u"LWPOLYLINE", u"")

OdDbPolyline::OdDbPolyline() : OdDbToolkitEntity(TK_LWPOLYLINE) {}
OdDbPolyline::~OdDbPolyline() = default;

OdUInt32 OdDbPolyline::numVerts() const {
    assertReadEnabled();
    return m_vertices.size();
}

void OdDbPolyline::addVertexAt(OdUInt32 index, const OdGePoint2d& point, double bulge, double startWidth,
                               double endWidth) {
    // An index equal to the size is allowed and appends. With three vertices, 3 adds a fourth and
    // 4 throws.
    if (index > m_vertices.size()) throw OdError_InvalidIndex();
    assertWriteEnabled();
    // Negative widths are raised to zero, while the bulge keeps its sign because that tells which
    // way the arc turns.
    m_vertices.insertAt(index, Vertex{point, bulge, std::max(0.0, startWidth), std::max(0.0, endWidth)});
}

void OdDbPolyline::removeVertexAt(OdUInt32 index) {
    // Unlike addVertexAt, the index must name an existing vertex, so the size itself is refused
    // and an empty polyline always throws.
    if (index >= m_vertices.size()) throw OdError_InvalidIndex();
    assertWriteEnabled();
    m_vertices.removeAt(index);
}

// This overload gives the stored plane coordinates, with neither elevation nor normal applied; the
// 3D overload gives the world point.
void OdDbPolyline::getPointAt(OdUInt32 index, OdGePoint2d& point) const {
    assertReadEnabled();
    point = m_vertices[index].point;
}

void OdDbPolyline::getPointAt(OdUInt32 index, OdGePoint3d& point) const {
    assertReadEnabled();
    const OdGePoint2d& p = m_vertices[index].point;
    // The elevation in group 38 is the z shared by the vertices in the polyline's plane, so it
    // must be added before the turn into world space.
    point = OdGeMatrix3d::planeToWorld(bodyNormal()).transform(OdGePoint3d(p.x, p.y, body().real(38)));
}

double OdDbPolyline::getBulgeAt(OdUInt32 index) const {
    assertReadEnabled();
    return m_vertices[index].bulge;
}

bool OdDbPolyline::isClosed() const {
    assertReadEnabled();
    return body().integer(70) & 1;
}

void OdDbPolyline::setClosed(bool closed) {
    OdDbSchemaData& b = bodyForWrite();
    // Bit 1 of group 70 is the closed flag, and the other bits must survive. A value of 128
    // becomes 129 when closed and 128 again when opened.
    b.setInteger(70, closed ? (b.integer(70) | 1) : (b.integer(70) & ~1));
}

double OdDbPolyline::elevation() const {
    assertReadEnabled();
    return body().real(38);
}
void OdDbPolyline::setElevation(double elevation) {
    bodyForWrite().setReal(38, elevation);
}
OdGeVector3d OdDbPolyline::normal() const {
    assertReadEnabled();
    return bodyNormal();
}
void OdDbPolyline::setNormal(const OdGeVector3d& normal) {
    bodyForWrite().setPoint(210, AsPoint(normal));
}

bool OdDbPolyline::isPlanar() const {
    return true;
}

// Points are worked out in the plane, where the bulges have their meaning, and then lifted to the
// elevation and turned into world space. The method makes no read check of its own, so the caller
// does that first. No vertices means nothing is appended.
void OdDbPolyline::outline(OdGePoint3dArray& points) const {
    const OdUInt32 n = m_vertices.size();
    if (n == 0) return;
    OdGePoint2dArray plane;
    plane.append(m_vertices[0].point);
    const bool closed = body().integer(70) & 1;
    // An open polyline of three vertices runs i = 0 and 1; a closed one also runs i = 2, where the
    // modulo leads back to vertex 0. Two closed vertices do get a return segment, since with
    // bulges the two ways may be different arcs. A single vertex gets none.
    for (OdUInt32 i = 0; i + 1 < n || (closed && i < n && n > 1); ++i)
        odgeAppendBulgeSegment(m_vertices[i].point, m_vertices[(i + 1) % n].point, m_vertices[i].bulge, kChordAngle,
                               plane);
    const OdGeMatrix3d toWorld = OdGeMatrix3d::planeToWorld(bodyNormal());
    const double z = body().real(38);
    points.reserve(plane.size());
    for (const OdGePoint2d& p : plane) points.append(toWorld.transform(OdGePoint3d(p.x, p.y, z)));
}

bool OdDbPolyline::worldDraw(OdGiWorldDraw* draw) const {
    assertReadEnabled();
    applyTraits(draw);
    OdGePoint3dArray points;
    outline(points);
    const OdGeVector3d n = bodyNormal();
    if (!points.isEmpty()) draw->geometry().polyline(static_cast<OdInt32>(points.size()), points.asArrayPtr(), &n);
    return true;
}

OdResult OdDbPolyline::transformBy(const OdGeMatrix3d& xform) {
    // A bulge can describe circular arcs only, and uneven scaling would make them elliptical. The
    // refusal comes before anything is changed, so the polyline stays whole; straight polylines go
    // on even when uniformScale gives 0.
    const bool arcs = std::any_of(m_vertices.begin(), m_vertices.end(), [](const Vertex& v) { return v.bulge != 0; });
    const double scale = xform.uniformScale();
    if (arcs && scale == 0) return eCannotScaleNonUniformly;
    assertWriteEnabled();
    // Two frames are needed: the old normal and elevation take the stored vertices to the world,
    // and the moved normal takes the results back into the new plane. Both are fixed here, before
    // the body is written.
    const OdGeMatrix3d toWorld = OdGeMatrix3d::planeToWorld(bodyNormal());
    const double z = body().real(38);
    const OdGeVector3d normal = MovedNormal(xform, bodyNormal());
    const OdGeMatrix3d toPlane = OdGeMatrix3d::worldToPlane(normal);
    // A mirroring turns the arcs the other way.
    const bool mirrored = xform.det() < 0;
    double elevation = z;
    for (Vertex& v : m_vertices) {
        const OdGePoint3d p = toPlane.transform(xform.transform(toWorld.transform(OdGePoint3d(v.point.x, v.point.y, z))));
        v.point = OdGePoint2d(p.x, p.y);
        // The vertices share one plane, so one elevation serves them and the last vertex's z is
        // kept. Scaling by 2 about the origin with a Z normal takes elevation 3 to 6 and a width
        // of 0.5 to 1.
        elevation = p.z;
        if (mirrored) v.bulge = -v.bulge;
        // With a scale of 0 no single factor fits the widths, so they stay as they are.
        if (scale > 0) {
            v.startWidth *= scale;
            v.endWidth *= scale;
        }
    }
    // Without vertices the loop yields no elevation, so the plane's own origin is moved to find
    // it.
    if (m_vertices.isEmpty()) elevation = toPlane.transform(xform.transform(toWorld.transform(OdGePoint3d(0, 0, z)))).z;
    OdDbSchemaData& b = bodyForWrite();
    b.setPoint(210, AsPoint(normal));
    b.setReal(38, elevation);
    return eOk;
}

OdResult OdDbPolyline::explode(OdRxObjectPtrArray& entitySet) const {
    assertReadEnabled();
    // The pieces made here are straight lines, so one bulge anywhere refuses the whole polyline
    // before the set is touched.
    if (std::any_of(m_vertices.begin(), m_vertices.end(), [](const Vertex& v) { return v.bulge != 0; }))
        return eNotApplicable;
    const OdUInt32 n = m_vertices.size();
    const bool closed = body().integer(70) & 1;
    OdGePoint3d a, b;
    // The closing line needs more than two vertices; with two it would run back over the first
    // line. Writing i + 1 < n rather than i < n - 1 keeps the unsigned arithmetic from wrapping
    // when n is 0.
    for (OdUInt32 i = 0; i + 1 < n || (closed && i < n && n > 2); ++i) {
        getPointAt(i, a);
        getPointAt((i + 1) % n, b);
        entitySet.append(NewLine(this, a, b, bodyNormal()));
    }
    return eOk;
}

OdResult OdDbPolyline::dwgInExtra(OdDbDwgFiler* filer) {
    // The count never reserves: vertices come while the stream holds them.
    const OdInt32 n = filer->rdInt32();
    // A count of zero or less reads no vertices, and a failing stream ends the loop however large
    // the count is.
    for (OdInt32 i = 0; i < n && filer->filerStatus() == eOk; ++i) {
        Vertex v{};
        v.point.x = filer->rdDouble();
        v.point.y = filer->rdDouble();
        v.bulge = filer->rdDouble();
        v.startWidth = filer->rdDouble();
        v.endWidth = filer->rdDouble();
        // The status is checked again after the five reads, so a vertex cut off in the middle is
        // dropped rather than kept with partial values.
        if (filer->filerStatus() == eOk) m_vertices.append(v);
    }
    return filer->filerStatus();
}

// The order of the values must match dwgInExtra: the count, then x, y, bulge, start width and end
// width for each vertex.
void OdDbPolyline::dwgOutExtra(OdDbDwgFiler* filer) const {
    filer->wrInt32(static_cast<OdInt32>(m_vertices.size()));
    for (const Vertex& v : m_vertices) {
        filer->wrDouble(v.point.x);
        filer->wrDouble(v.point.y);
        filer->wrDouble(v.bulge);
        filer->wrDouble(v.startWidth);
        filer->wrDouble(v.endWidth);
    }
}

// The readers append to the list and do not empty it, so old vertices have to be cleared before a
// new read.
void OdDbPolyline::clearExtra() {
    m_vertices.clear();
}

OdResult OdDbPolyline::bodyFromToolkit(TkDatabase*, const TkEntityHeader&, const TkEntityBody& body) {
    const TkLwPolylineBody& p = body.lwpolyline;
    // A record without vertices is accepted as an empty polyline, not reported as an error.
    if (!p.vertices || p.count <= 0) return eOk;
    // The number of doubles per vertex depends on the layout flags: 2 for a bare point, 4 with
    // widths, 3 with bulges and 5 with both. The array d below is sized for the largest case.
    const size_t per = 2 + (p.layout & TK_LWPOLY_WIDTHS ? 2 : 0) + (p.layout & TK_LWPOLY_BULGES ? 1 : 0);
    TkDataReader* reader = TkOpenDataBufferForReading(p.vertices);
    if (!reader) return eOutOfMemory;
    // As many vertices as the count says and the buffer holds.
    const size_t n = std::min(static_cast<size_t>(p.count), TkDataBufferSize(p.vertices) / (per * sizeof(double)));
    m_vertices.reserve(static_cast<OdUInt32>(n));
    double d[5];
    for (size_t i = 0; i < n; ++i) {
        // A short read keeps the vertices gathered so far and leaves by break, so that the reader
        // is still closed below.
        if (TkReadData(reader, d, per * sizeof(double)) != per * sizeof(double)) break;
        Vertex v{OdGePoint2d(d[0], d[1]), 0, 0, 0};
        size_t at = 2;
        if (p.layout & TK_LWPOLY_WIDTHS) {
            v.startWidth = d[at++];
            v.endWidth = d[at++];
        }
        // The bulge follows the widths when they are there: it is d[4] with widths and d[2]
        // without.
        if (p.layout & TK_LWPOLY_BULGES) v.bulge = d[at];
        m_vertices.append(v);
    }
    TkCloseDataBuffer(reader);
    return eOk;
}

bool OdDbPolyline::bodyToToolkit(TkDatabase*, TkEntityBody& body) const {
    TkLwPolylineBody& p = body.lwpolyline;
    p.count = static_cast<int32_t>(m_vertices.size());
    p.layout = 0;
    // One layout holds for the whole buffer, so it must be settled before the first vertex is
    // written. A single bulge makes every vertex carry one, zeros included.
    for (const Vertex& v : m_vertices) {
        if (v.startWidth != 0 || v.endWidth != 0) p.layout |= TK_LWPOLY_WIDTHS;
        if (v.bulge != 0) p.layout |= TK_LWPOLY_BULGES;
    }
    p.vertices = TkNewDataBuffer(4096);
    TkDataWriter* writer = p.vertices ? TkOpenDataBuffer(p.vertices) : nullptr;
    // On failure a buffer that was already made stays in the body, from where dropBuffers can free
    // it.
    if (!writer) return false;
    bool written = true;
    for (const Vertex& v : m_vertices) {
        double d[5] = {v.point.x, v.point.y};
        size_t n = 2;
        if (p.layout & TK_LWPOLY_WIDTHS) {
            d[n++] = v.startWidth;
            d[n++] = v.endWidth;
        }
        if (p.layout & TK_LWPOLY_BULGES) d[n++] = v.bulge;
        // After the first failed write the rest are skipped, but the loop runs out so that the
        // writer is closed before the failure is returned.
        written = written && TkWriteData(writer, d, n * sizeof(double));
    }
    TkCloseDataBuffer(writer);
    return written;
}

void OdDbPolyline::dropBuffers(TkEntityBody& body) const {
    if (body.lwpolyline.vertices) TkFreeDataBuffer(body.lwpolyline.vertices);
    // Clearing the pointer makes a second call harmless and keeps the body from pointing at freed
    // memory.
    body.lwpolyline.vertices = nullptr;
}

void OdDbPolyline::dxfOutField(const TkField& field, OdDbDxfFiler* filer) const {
    // The whole vertex list is written in the place of the point field, group 10; for other fields
    // this method adds nothing.
    if (field.code != 10) return;
    // Widths and bulges are written for all vertices or for none, so the groups after each point
    // follow one pattern.
    bool widths = false, bulges = false;
    for (const Vertex& v : m_vertices) {
        widths = widths || v.startWidth != 0 || v.endWidth != 0;
        bulges = bulges || v.bulge != 0;
    }
    for (const Vertex& v : m_vertices) {
        filer->wrPoint2d(10, v.point);
        if (widths) {
            filer->wrDouble(40, v.startWidth);
            filer->wrDouble(41, v.endWidth);
        }
        if (bulges) filer->wrDouble(42, v.bulge);
    }
}

// A true result means the group belonged to the vertices, even when its value had the wrong kind
// and *result carries the error. False leaves the group to the caller.
bool OdDbPolyline::dxfInGroup(const OdResBuf& item, OdDbDxfFiler*, OdResult* result) {
    const int code = item.restype();
    if (code == 10) {
        if (item.kind() != OdResBuf::kPoint) {
            *result = eBadDxfSequence;
            return true;
        }
        // Group 10 opens a new vertex, and the following 40, 41 and 42 groups fill it in. The
        // sequence 10, 42, 10 thus gives the first vertex the bulge and leaves the second at 0.
        m_vertices.append(Vertex{OdGePoint2d(item.getPoint3d().x, item.getPoint3d().y), 0, 0, 0});
        return true;
    }
    // Before the first vertex there is nothing for these codes to fill, so they are passed back as
    // not taken.
    if ((code == 40 || code == 41 || code == 42) && !m_vertices.isEmpty()) {
        if (item.kind() != OdResBuf::kDouble) {
            *result = eBadDxfSequence;
            return true;
        }
        Vertex& v = m_vertices.last();
        (code == 40 ? v.startWidth : code == 41 ? v.endWidth : v.bulge) = item.getDouble();
        return true;
    }
    return false;
}

// ---- 3D polylines ----------------------------------------------------------------------------------------

DWGOBJ_DEFINE_MEMBERS(OdDb3dPolylineVertex, OdDbEntity, 0, 0, 0, u"VERTEX", u"")

namespace {
constexpr int kVertex3d = 32;    // VERTEX 70: a 3D polyline's vertex
constexpr int kPolyline3d = 8;   // POLYLINE 70: a 3D polyline
constexpr int kClosed = 1;       // POLYLINE 70: closed
constexpr int kMeshes = 16 | 64; // POLYLINE 70: a polygon or polyface mesh
} // namespace

OdDb3dPolylineVertex::OdDb3dPolylineVertex() : OdDbToolkitEntity(TK_VERTEX) {
    bodyForWrite().setInteger(70, kVertex3d);
}
OdDb3dPolylineVertex::~OdDb3dPolylineVertex() = default;

OdGePoint3d OdDb3dPolylineVertex::position() const {
    assertReadEnabled();
    return body().point(10);
}

void OdDb3dPolylineVertex::setPosition(const OdGePoint3d& position) {
    bodyForWrite().setPoint(10, position);
}

OdResult OdDb3dPolylineVertex::transformBy(const OdGeMatrix3d& xform) {
    OdDbSchemaData& b = bodyForWrite();
    b.setPoint(10, xform.transform(b.point(10)));
    return eOk;
}

DWGOBJ_DEFINE_MEMBERS(OdDb3dPolyline, OdDbEntity, 0, 0, 0, u"POLYLINE", u"")

OdDb3dPolyline::OdDb3dPolyline() : OdDbToolkitEntity(TK_POLYLINE) {
    // bodyFromToolkit accepts a polyline record only with this bit set, so a new object has to
    // carry it from the start.
    bodyForWrite().setInteger(70, kPolyline3d);
}
OdDb3dPolyline::~OdDb3dPolyline() = default;

void OdDb3dPolyline::appendVertex(OdDb3dPolylineVertex* vertex) {
    // A vertex that already lives in a database is refused, because the polyline keeps its
    // vertices in its own list and writes their records itself.
    if (!vertex || vertex->isDBRO()) throw OdError(eInvalidInput);
    assertWriteEnabled();
    m_vertices.append(OdDb3dPolylineVertexPtr(vertex));
}

OdUInt32 OdDb3dPolyline::numVerts() const {
    assertReadEnabled();
    return m_vertices.size();
}

OdDb3dPolylineVertexPtr OdDb3dPolyline::vertexAt(OdUInt32 index) const {
    assertReadEnabled();
    // An index past the end gives a null pointer instead of throwing, so callers must test the
    // result.
    return index < m_vertices.size() ? m_vertices[index] : OdDb3dPolylineVertexPtr();
}

bool OdDb3dPolyline::isClosed() const {
    assertReadEnabled();
    return body().integer(70) & kClosed;
}

void OdDb3dPolyline::makeClosed() {
    OdDbSchemaData& b = bodyForWrite();
    b.setInteger(70, b.integer(70) | kClosed);
}

void OdDb3dPolyline::makeOpen() {
    OdDbSchemaData& b = bodyForWrite();
    b.setInteger(70, b.integer(70) & ~kClosed);
}

// A closed polyline of three vertices or more gets its first point again at the end, so three
// vertices give four points. Drawing and exploding both rely on this and need no closing case of
// their own.
void OdDb3dPolyline::points(OdGePoint3dArray& points) const {
    points.reserve(m_vertices.size() + 1);
    for (const OdDb3dPolylineVertexPtr& v : m_vertices) points.append(v->position());
    if ((body().integer(70) & kClosed) && points.size() > 2) points.append(points[0]);
}

bool OdDb3dPolyline::worldDraw(OdGiWorldDraw* draw) const {
    assertReadEnabled();
    applyTraits(draw);
    OdGePoint3dArray p;
    points(p);
    if (!p.isEmpty()) draw->geometry().polyline(static_cast<OdInt32>(p.size()), p.asArrayPtr());
    return true;
}

OdResult OdDb3dPolyline::transformBy(const OdGeMatrix3d& xform) {
    assertWriteEnabled();
    // The positions live in the vertices, so the polyline's own body needs no change.
    for (OdDb3dPolylineVertexPtr& v : m_vertices) v->transformBy(xform);
    return eOk;
}

OdResult OdDb3dPolyline::explode(OdRxObjectPtrArray& entitySet) const {
    assertReadEnabled();
    OdGePoint3dArray p;
    points(p);
    // Four points from a closed triangle make three lines, the last of them closing it; none or
    // one point makes no line. The vertices need not share a plane, so the lines take the Z axis
    // as normal.
    for (OdUInt32 i = 0; i + 1 < p.size(); ++i) entitySet.append(NewLine(this, p[i], p[i + 1], OdGeVector3d::kZAxis));
    return eOk;
}

OdResult OdDb3dPolyline::dwgInExtra(OdDbDwgFiler* filer) {
    const OdInt32 n = filer->rdInt32();
    for (OdInt32 i = 0; i < n && filer->filerStatus() == eOk; ++i) {
        OdDb3dPolylineVertexPtr v = OdDb3dPolylineVertex::createObject();
        // A vertex that fails to read is left out of the list, and the loop stops once the filer
        // itself reports an error.
        if (v->dwgInFields(filer) == eOk) m_vertices.append(v);
    }
    return filer->filerStatus();
}

void OdDb3dPolyline::dwgOutExtra(OdDbDwgFiler* filer) const {
    filer->wrInt32(static_cast<OdInt32>(m_vertices.size()));
    for (const OdDb3dPolylineVertexPtr& v : m_vertices) v->dwgOutFields(filer);
}

void OdDb3dPolyline::clearExtra() {
    m_vertices.clear();
}

// The vertices are records of their own that come after the polyline in the drawing. The walk goes
// from handle to handle, builds a vertex from each record and notes the handles in m_following, so
// that a later rewrite or removal can find them.
OdResult OdDb3dPolyline::bodyFromToolkit(TkDatabase* db, const TkEntityHeader& header, const TkEntityBody& body) {
    // Only the 3D kind: a 2D polyline or a mesh has no class here.
    if (!(body.polyline.flags & kPolyline3d) || (body.polyline.flags & kMeshes)) return eNotApplicable;
    m_following.clear();
    auto record = std::make_unique_for_overwrite<TkEntityBody>();
    TkEntityHeader h{};
    TkHandle next{};
    TkHandle at = header.handle;
    while (TkEntityPlace(db, at, nullptr, nullptr, &next) && !TkIsNullHandle(next) &&
           TkGetEntity(db, next, &h, record.get())) {
        if (h.kind == TK_VERTEX) {
            OdDb3dPolylineVertexPtr v = OdDb3dPolylineVertex::createObject();
            if (OdResult r = v->readToolkitRecord(db, h, *record); r != eOk) return r;
            m_vertices.append(v);
        } else if (h.kind != TK_SEQEND) {
            // A record of another kind belongs to some other entity, so it must stay out of
            // m_following, or removing the polyline would delete it too.
            break;
        }
        // The closing SEQEND is noted before the loop ends: three vertices leave four handles
        // here.
        m_following.append(TkHandleValue(next));
        if (h.kind == TK_SEQEND) break;
        at = next;
    }
    return eOk;
}

// The vertex and SEQEND records go before the polyline's own, and the list is emptied so that they
// are not deleted twice. The result speaks only for the polyline's record.
bool OdDb3dPolyline::removeToolkitRecords(TkDatabase* db, const TkHandle& handle) const {
    for (OdUInt64 h : m_following) TkDeleteEntity(db, nullptr, TkMakeHandle(h));
    m_following.clear();
    return TkDeleteEntity(db, nullptr, handle) != 0;
}

bool OdDb3dPolyline::putFollowing(OdDbToolkitPlace& place, const TkEntityHeader& header) const {
    // When replacing, the old following records are deleted first; otherwise they would remain
    // beside the new ones.
    if (place.replace)
        for (OdUInt64 h : m_following) TkDeleteEntity(place.db, nullptr, TkMakeHandle(h));
    m_following.clear();
    // The new records start right behind the polyline's own handle. The same place object serves
    // every vertex and then SEQEND, so the order in the list is the order of the vertices.
    OdDbToolkitPlace after{place.db, place.list, header.handle, false};
    for (const OdDb3dPolylineVertexPtr& v : m_vertices) {
        TkEntityHeader h{};
        if (v->writeToolkitRecord(after, h) != eOk) return false;
        m_following.append(TkHandleValue(h.handle));
    }
    auto end = std::make_unique<TkEntityBody>();
    TkEntityHeader h{};
    // The kind is set before TkEntityDefaults is called with this header, and the properties of
    // the polyline are laid over the defaults afterwards.
    h.kind = TK_SEQEND;
    if (!TkEntityDefaults(place.db, &h, end.get())) return false;
    headerToToolkit(place.db, h);
    if (!after.put(h, end.get())) return false;
    m_following.append(TkHandleValue(h.handle));
    // A newly added polyline hands the position behind its SEQEND back to the caller, so that the
    // next entity does not land between the polyline and its vertices.
    if (!place.replace) place.after = after.after;
    return true;
}
