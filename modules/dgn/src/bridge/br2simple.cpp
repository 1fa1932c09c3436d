// The converters of lines, line strings, shapes, ellipses, arcs and meshes: each element becomes one
// entity or a POLYLINE with its VERTEXes and SEQEND, its points mapped into the top block.
#include "bridge/br2main.h"

#include "bridge/br2errors.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using Dgn8::Error;
using Dgn8::Matrix3D;
using Dgn8::Point3D;
using Dgn8::Ref;
using Dgn8::Vector3D;

namespace br2simple {

constexpr double kEqualRadii = 1e-8;
constexpr double kEllipseExtrusion = 1e-12;
constexpr double kArcExtrusion = 1e-9;
// The parameter shift of an elliptical arc whose major axis is its Y axis, as the format's
// writers have always written it.
constexpr double kMinorShift = -1.570796327;
// Mesh indexes are stored in 16 bits.
constexpr uint32_t kMaxMeshPoints = 32767;

constexpr int16_t kVertex3D = 32;
constexpr int16_t kVertexMesh = 64;
constexpr int16_t kVertexFace = 128;

// The element class the writer gives the facets of a surface it writes as filled shapes, and the
// application of the extended data that marks their POLYLINEs for the drawing's reader.
constexpr int kFacetClass = 4;
constexpr char kFacetApplication[] = "GX_FACET";

bool Finite(double v) {
    return std::isfinite(v);
}
bool Finite(const Point3D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
bool Finite(const Dgn8::Vector2D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool Finite(const Dgn8::Quaternion& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// The angles of an arc moved by whole turns so that it starts in [0, 2 pi): an arc comes in the same
// whichever turn its element states its start in (270 degrees or -90, as a copy may write it).
void FirstTurn(double& from, double& to) {
    constexpr double kTurn = 2 * 3.14159265358979323846;
    const double shift = std::floor(from / kTurn) * kTurn;
    from -= shift;
    to -= shift;
    if (from >= kTurn) {
        from -= kTurn;
        to -= kTurn;
    }
}

void Put(double* out, const Point3D& p) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}
void Put(double* out, const Vector3D& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Point3D ToPoint(const Vector3D& v) {
    return {v.x, v.y, v.z};
}

// A point in the object coordinate system of the axes (columns X, Y, normal).
Point3D InOcs(const Matrix3D& axes, const Point3D& p) {
    // The axes are orthonormal: the transpose is the inverse.
    return ToPoint(axes.Transpose() * Vector3D{p.x, p.y, p.z});
}

// The ELLIPSE's major axis, minor-to-major ratio and whether the major axis is the element's Y
// axis, from the block rotation of the element and its radii.
struct EllipseAxes {
    Vector3D major;
    double ratio;
    bool alongY;
};
EllipseAxes MajorAxis(const Matrix3D& rotation, const Vector3D& normal, double r1, double r2) {
    const bool alongY = !(r1 > r2);
    Vector3D axis = rotation.Column(alongY ? 1 : 0);
    axis.Normalize();
    Vector3D direction = normal.CrossProduct(axis.CrossProduct(normal));
    const double major = alongY ? r2 : r1;
    return {direction * major, alongY ? r1 / r2 : r2 / r1, alongY};
}

// The orientation matrix M and the centre of an ellipse or arc: from its 3D facet (the quaternion's
// rotation) or its 2D one (the rotation about Z, the centre at z = 0). E_NOINTERFACE without the facet,
// 13 for an orientation that is not finite.
template <class Facet2D, class Facet3D>
Error ReadPlacement(Dgn8::IDPElement* element, bool is3D, Matrix3D& m, Point3D& center) {
    if (is3D) {
        Ref<Facet3D> solid(Dgn8::Query<Facet3D>(element));
        if (!solid) return BR2_ERROR(br2::kNoInterface);
        const Dgn8::Quaternion q = solid->GetOrientation();
        if (!Finite(q)) return BR2_ERROR(br2::kInvalidData);
        q.export_(m);
        center = solid->GetCenter();
    } else {
        Ref<Facet2D> flat(Dgn8::Query<Facet2D>(element));
        if (!flat) return BR2_ERROR(br2::kNoInterface);
        const double angle = flat->GetRotation();
        if (!Finite(angle)) return BR2_ERROR(br2::kInvalidData);
        m = Matrix3D::MakeRotation(angle);
        const Dgn8::Vector2D c = flat->GetCenter2D();
        center = {c.x, c.y, 0};
    }
    return BR2_ERROR(br2::kSuccess);
}

} // namespace br2simple

using namespace br2simple;

Error BR2Main::ConvertLine(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    Point3D start, end;
    if (Ref<Dgn8::IDPLine3D> line(Dgn8::Query<Dgn8::IDPLine3D>(element)); line) {
        start = line->GetStartPoint();
        end = line->GetEndPoint();
    } else if (Ref<Dgn8::IDPLine2D> flat(Dgn8::Query<Dgn8::IDPLine2D>(element)); flat) {
        const Dgn8::Vector2D a = flat->GetStartPoint2D(), b = flat->GetEndPoint2D();
        start = {a.x, a.y, 0};
        end = {b.x, b.y, 0};
    } else {
        return BR2_ERROR(br2::kNoInterface);
    }
    if (!Finite(start) || !Finite(end)) return BR2_ERROR(br2::kInvalidData);
    TkEntityHeader header{};
    header.kind = TK_LINE;
    TkEntityBody body;
    if (!TkEntityDefaults(m_database, &header, &body)) return BR2_TOOLKIT_FAILURE();
    Point3D mapped;
    m_wrapper.ToBlockPoint(mapped, start);
    Put(body.line.start, mapped);
    m_wrapper.ToBlockPoint(mapped, end);
    Put(body.line.end, mapped);
    if (ApplyConverterHeader(element, &header, &body) == br2::kSuccess) m_wrapper.AddEntity(&header, &body);
    return BR2_ERROR(br2::kSuccess);
}

Error BR2Main::ReadVertices(Dgn8::IDPElement* element, bool& is3D) {
    Ref<Dgn8::IDPMultiVertices2D> flat(Dgn8::Query<Dgn8::IDPMultiVertices2D>(element));
    Ref<Dgn8::IDPMultiVertices3D> solid(Dgn8::Query<Dgn8::IDPMultiVertices3D>(element));
    if (flat && solid) return BR2_ERROR(br2::kInvalidData);
    if (!flat && !solid) return BR2_ERROR(br2::kNoInterface);
    is3D = static_cast<bool>(solid);
    const uint32_t count = solid ? solid->GetCount() : flat->GetCount();
    m_points.clear();
    m_points.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Point3D p;
        if (solid) {
            if (Error code = solid->GetPoint(i, p); code != br2::kSuccess) return code;
        } else {
            Dgn8::Vector2D q;
            if (Error code = flat->GetPoint(i, q); code != br2::kSuccess) return code;
            p = {q.x, q.y, 0};
        }
        if (!Finite(p)) return BR2_ERROR(br2::kInvalidData);
        Point3D mapped;
        m_wrapper.ToBlockPoint(mapped, p);
        m_points.push_back(mapped);
    }
    return BR2_ERROR(br2::kSuccess);
}

Error BR2Main::WriteVertices(Dgn8::IDPElement* element, int16_t flags) {
    Error code = BR2_ERROR(br2::kSuccess);
    TkEntityHeader common{};
    common.kind = TK_VERTEX;
    TkEntityBody body;
    if (!TkEntityDefaults(m_database, &common, &body)) return BR2_TOOLKIT_FAILURE();
    // Every VERTEX takes the element's header; it is filled once and each record gets its handle.
    m_wrapper.ApplyElementHeader(element, &common);
    common.handle = TkHandle{};
    // One body serves every VERTEX (the union of every kind's is large): its position and flags
    // change, its other fields keep their defaults.
    for (const Point3D& p : m_points) {
        TkEntityHeader header = common;
        Put(body.vertex.position, p);
        body.vertex.flags = flags;
        code = m_wrapper.AddEntity(&header, &body);
    }
    TkEntityHeader end = common;
    end.kind = TK_SEQEND;
    if (!TkEntityDefaults(m_database, &end, &body)) return BR2_TOOLKIT_FAILURE();
    m_wrapper.ApplyElementHeader(element, &end);
    return m_wrapper.AddEntity(&end, &body);
}

Error BR2Main::WritePolyline(Dgn8::IDPElement* element, int16_t flags, TkDataBuffer* xdata) {
    // Extended data not handed to the POLYLINE is freed on the way out.
    struct Owned {
        TkDataBuffer* buffer;
        ~Owned() {
            if (buffer) TkFreeDataBuffer(buffer);
        }
    } owned{xdata};
    // The vertex list is checked before anything is added, so that no POLYLINE lacks its SEQEND.
    bool is3D = false;
    if (Error code = ReadVertices(element, is3D); code != br2::kSuccess) return code;
    TkEntityHeader header{};
    header.kind = TK_POLYLINE;
    TkEntityBody body;
    if (!TkEntityDefaults(m_database, &header, &body)) return BR2_TOOLKIT_FAILURE();
    body.polyline.surfaceType = 0;
    body.polyline.flags = flags;
    if (Error code = ApplyConverterHeader(element, &header, &body); code != br2::kSuccess) return code;
    header.xdata = owned.buffer;
    if (Error code = m_wrapper.AddEntity(&header, &body); code != br2::kSuccess) return code;
    owned.buffer = nullptr;
    return WriteVertices(element, is3D ? kVertex3D : 0);
}

Error BR2Main::WriteLightweightPolyline(Dgn8::IDPElement* element, bool closed) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    Ref<Dgn8::IDPMultiVertices2D> flat(Dgn8::Query<Dgn8::IDPMultiVertices2D>(element));
    if (!flat) return BR2_ERROR(br2::kNoInterface);
    const uint32_t count = flat->GetCount();
    m_points.clear();
    m_points.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Dgn8::Vector2D q;
        if (Error code = flat->GetPoint(i, q); code != br2::kSuccess) return code;
        if (!Finite(q)) return BR2_ERROR(br2::kInvalidData);
        Point3D mapped;
        m_wrapper.ToBlockPoint(mapped, Point3D{q.x, q.y, 0});
        if (!Finite(mapped)) return BR2_ERROR(br2::kInvalidData);
        m_points.push_back(mapped);
    }
    TkEntityHeader header{};
    header.kind = static_cast<int16_t>(TkClassKind("LWPOLYLINE"));
    TkEntityBody body;
    if (!TkEntityDefaults(m_database, &header, &body)) return BR2_TOOLKIT_FAILURE();
    TkDataBuffer* buffer = TkNewDataBuffer(static_cast<size_t>(count) * 16); // the points, one block
    TkDataWriter* writer = buffer ? TkOpenDataBuffer(buffer) : nullptr;
    if (!writer) {
        if (buffer) TkFreeDataBuffer(buffer);
        TkClearError();
        return BR2_ERROR(br2::kNotEnoughMemory);
    }
    bool written = true;
    for (const Point3D& p : m_points) {
        const double xy[2] = {p.x, p.y};
        written = written && TkWriteData(writer, xy, sizeof xy);
    }
    TkCloseDataBuffer(writer);
    if (!written) {
        TkFreeDataBuffer(buffer);
        return BR2_TOOLKIT_FAILURE();
    }
    body.lwpolyline.count = static_cast<int32_t>(count);
    body.lwpolyline.layout = 0;
    if (closed) body.lwpolyline.flags = static_cast<int16_t>(body.lwpolyline.flags | 1);
    body.lwpolyline.vertices = buffer;
    m_wrapper.ApplyElementHeader(element, &header);
    const Error added = m_wrapper.AddEntity(&header, &body);
    if (added != br2::kSuccess) {
        TkFreeDataBuffer(buffer);
        TkClearError();
    }
    return added;
}

Error BR2Main::ConvertLineString(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    if (!element->Is3D()) return WriteLightweightPolyline(element);
    return WritePolyline(element, 8);
}

TkDataBuffer* BR2Main::FacetMark() {
    return BR2ApplicationData(m_database, kFacetApplication, nullptr, 0);
}

bool BR2Main::WriteFacetFace(Dgn8::IDPElement* element, Dgn8::IDPFillStyle* fill) {
    Ref<Dgn8::IDPDisplayHeader> display(Dgn8::Query<Dgn8::IDPDisplayHeader>(element));
    if (!display || fill->GetFillColor() != display->GetColor()) return false;
    bool is3D = false;
    if (ReadVertices(element, is3D) != br2::kSuccess || !is3D) return false;
    // The corners: the ring less the point that closes it, as the reader takes a facet's outline.
    size_t n = m_points.size();
    auto same = [](const Point3D& a, const Point3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    if (n > 1 && same(m_points[n - 1], m_points[0])) --n;
    if (n < 3 || n > 4) return false;
    // A corner on the next one is kept by the outline's facet but dropped by a face's.
    for (size_t i = 0; i < n; ++i)
        if (same(m_points[i], m_points[(i + 1) % n])) return false;
    TkEntityHeader header{};
    header.kind = TK_3DFACE;
    TkEntityBody body;
    if (!TkEntityDefaults(m_database, &header, &body)) {
        TkClearError();
        return false;
    }
    if (ApplyConverterHeader(element, &header, &body) != br2::kSuccess) return false;
    for (size_t k = 0; k < 4; ++k)
        Put(body.face.corners[k], m_points[std::min(k, n - 1)]);
    body.face.flags = 0;
    return m_wrapper.AddEntity(&header, &body) == br2::kSuccess;
}

Error BR2Main::ConvertShape(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    // A 2D shape is flagged closed as a 3D one is, so that it stays a shape and not a line string
    // that happens to end where it starts.
    if (!element->Is3D()) return WriteLightweightPolyline(element, true);
    // A filled shape of the facet class is a facet of a surface the writer broke into its facets:
    // a 3DFACE where one holds it, else a POLYLINE with the facet mark, by which the drawing's reader
    // makes it and its fill a facet again.
    Ref<Dgn8::IDPFillStyle> fill(Dgn8::Query<Dgn8::IDPFillStyle>(element));
    const bool facet = element->GetClass() == kFacetClass && fill;
    if (facet && WriteFacetFace(element, fill.Get())) {
        m_fillWritten = true;
        return BR2_ERROR(br2::kSuccess);
    }
    const Error code = WritePolyline(element, 8 | 1, facet ? FacetMark() : nullptr);
    // A 3D shape answers 0 whatever its adds answered; a vertex list it cannot write is reported.
    if (code == br2::kInvalidData || code == br2::kNoInterface) return code;
    return BR2_ERROR(br2::kSuccess);
}

Error BR2Main::ConvertEllipse(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    Ref<Dgn8::IDPEllipse> ellipse(Dgn8::Query<Dgn8::IDPEllipse>(element));
    if (!ellipse) return BR2_ERROR(br2::kNoInterface);
    const double r1 = ellipse->GetPrimaryRadius(), r2 = ellipse->GetSecondaryRadius();
    const bool is3D = element->Is3D() != 0;
    Matrix3D m;
    Point3D center;
    if (Error code = ReadPlacement<Dgn8::IDPEllipse2D, Dgn8::IDPEllipse3D>(element, is3D, m, center); code != br2::kSuccess)
        return code;
    if (!Finite(r1) || !Finite(r2) || !Finite(center)) return BR2_ERROR(br2::kInvalidData);

    Matrix3D rotation;
    m_wrapper.ToBlockRotation(rotation, m);
    Vector3D normal = rotation.Z();
    normal.Normalize();
    Point3D mapped;
    m_wrapper.ToBlockPoint(mapped, center);

    const bool circle = std::fabs(r1 - r2) < kEqualRadii;
    TkEntityHeader header{};
    header.kind = circle ? TK_CIRCLE : TK_ELLIPSE;
    TkEntityBody body;
    if (!TkEntityDefaults(m_database, &header, &body)) return BR2_TOOLKIT_FAILURE();
    Matrix3D ocs = Matrix3D::Identity();
    if (is3D) BR2ADWrapper::EntityAxes(header, ocs, normal, kEllipseExtrusion);
    if (circle) {
        const Point3D c = is3D ? InOcs(ocs, mapped) : mapped;
        Put(body.circle.center, c);
        body.circle.radius = r1;
    } else {
        const EllipseAxes axes = MajorAxis(rotation, normal, r1, r2);
        Put(body.ellipse.center, mapped);
        Put(body.ellipse.majorAxis, axes.major);
        body.ellipse.ratio = axes.ratio;
        body.ellipse.startParam = 0;
        body.ellipse.endParam = 2 * std::acos(-1.0);
        if (!Finite(axes.ratio) || !Finite(ToPoint(axes.major))) return BR2_ERROR(br2::kInvalidData);
    }
    if (!Finite(ToPoint(normal)) || !Finite(mapped)) return BR2_ERROR(br2::kInvalidData);
    if (Error code = ApplyConverterHeader(element, &header, &body); code != br2::kSuccess) return code;
    return m_wrapper.AddEntity(&header, &body);
}

Error BR2Main::ConvertArc(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    Ref<Dgn8::IDPArc> arc(Dgn8::Query<Dgn8::IDPArc>(element));
    if (!arc) return BR2_ERROR(br2::kNoInterface);
    const double start = arc->GetStartAngle(), sweep = arc->GetSweepAngle();
    const double r1 = arc->GetPrimaryRadius(), r2 = arc->GetSecondaryRadius();
    const bool is3D = element->Is3D() != 0;
    Matrix3D m;
    Point3D center;
    if (Error code = ReadPlacement<Dgn8::IDPArc2D, Dgn8::IDPArc3D>(element, is3D, m, center); code != br2::kSuccess)
        return code;
    if (!Finite(r1) || !Finite(r2) || !Finite(center) || !Finite(start) || !Finite(sweep))
        return BR2_ERROR(br2::kInvalidData);
    // The entity always runs counter-clockwise from the lower angle to the higher.
    const double low = sweep > 0 ? start : start + sweep;
    const double high = sweep > 0 ? start + sweep : start;

    Matrix3D rotation;
    m_wrapper.ToBlockRotation(rotation, m);
    Vector3D normal = rotation.Z();
    normal.Normalize();
    Point3D mapped;
    m_wrapper.ToBlockPoint(mapped, center);

    const bool circular = std::fabs(r1 - r2) < kEqualRadii;
    TkEntityHeader header{};
    header.kind = circular ? TK_ARC : TK_ELLIPSE;
    TkEntityBody body;
    if (!TkEntityDefaults(m_database, &header, &body)) return BR2_TOOLKIT_FAILURE();
    Matrix3D ocs = Matrix3D::Identity();
    if (is3D) BR2ADWrapper::EntityAxes(header, ocs, normal, kArcExtrusion);
    if (circular) {
        double g = std::atan2(rotation.m[1][0], rotation.m[0][0]);
        Point3D c = mapped;
        if (is3D) {
            c = InOcs(ocs, mapped);
            const Vector3D x = rotation.Column(0);
            g = std::atan2(x.DotProduct(ocs.Column(1)), x.DotProduct(ocs.Column(0)));
        }
        Put(body.arc.center, c);
        body.arc.radius = r1;
        if (!Finite(g)) return BR2_ERROR(br2::kInvalidData);
        body.arc.startAngle = low + g;
        body.arc.endAngle = high + g;
        FirstTurn(body.arc.startAngle, body.arc.endAngle);
    } else {
        const EllipseAxes axes = MajorAxis(rotation, normal, r1, r2);
        const double shift = axes.alongY ? kMinorShift : 0;
        Put(body.ellipse.center, mapped);
        Put(body.ellipse.majorAxis, axes.major);
        body.ellipse.ratio = axes.ratio;
        body.ellipse.startParam = shift + low;
        body.ellipse.endParam = shift + high;
        FirstTurn(body.ellipse.startParam, body.ellipse.endParam);
        if (!Finite(axes.ratio) || !Finite(ToPoint(axes.major))) return BR2_ERROR(br2::kInvalidData);
    }
    if (!Finite(ToPoint(normal)) || !Finite(mapped)) return BR2_ERROR(br2::kInvalidData);
    if (Error code = ApplyConverterHeader(element, &header, &body); code != br2::kSuccess) return code;
    return m_wrapper.AddEntity(&header, &body);
}

Error BR2Main::ConvertMesh(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    Ref<Dgn8::IDPMeshHeader> mesh(Dgn8::Query<Dgn8::IDPMeshHeader>(element));
    if (!mesh) return BR2_ERROR(br2::kNoInterface);
    const int kind = mesh->GetKind();
    const uint32_t count = mesh->GetPointCount();
    if (count > kMaxMeshPoints) return BR2_ERROR(br2::kInvalidData);

    TkEntityHeader header{};
    header.kind = TK_POLYLINE;
    TkEntityBody body;
    if (!TkEntityDefaults(m_database, &header, &body)) return BR2_TOOLKIT_FAILURE();
    bool indexed = false;
    bool faceLeftOut = false;
    uint32_t faceRecords = 0;
    m_indexes.clear();
    m_faceEnds.clear();
    if (kind == 0) {
        Ref<Dgn8::IDPMeshHeaderNonIndexed> grid(Dgn8::Query<Dgn8::IDPMeshHeaderNonIndexed>(element));
        if (!grid) return BR2_ERROR(br2::kNoInterface);
        const uint64_t m = grid->GetMCount(), n = grid->GetNCount();
        if (m * n != count) return BR2_ERROR(br2::kInvalidData);
        body.polyline.meshM = static_cast<int16_t>(m);
        body.polyline.meshN = static_cast<int16_t>(n);
        if (grid->IsClosedInM()) body.polyline.flags |= 1;
        if (grid->IsClosedInN()) body.polyline.flags |= 32;
        body.polyline.flags |= 16;
    } else if (kind == 1 || kind == 2) {
        Ref<Dgn8::IDPMeshHeaderIndexed> faces(Dgn8::Query<Dgn8::IDPMeshHeaderIndexed>(element));
        if (!faces) return BR2_ERROR(br2::kNoInterface);
        indexed = true;
        const uint32_t faceCount = faces->GetFaceCount();
        for (uint32_t f = 0; f < faceCount; ++f) {
            uint32_t k = 0;
            faces->GetFace(f, nullptr, k);
            const size_t at = m_indexes.size();
            m_indexes.resize(at + k);
            if (k > 0 && faces->GetFace(f, m_indexes.data() + at, k) != br2::kSuccess) k = 0;
            m_indexes.resize(at + k);
            bool valid = true;
            for (size_t i = at; i < m_indexes.size(); ++i) {
                const int64_t index = std::llabs(static_cast<int64_t>(m_indexes[i]));
                valid = valid && index >= 1 && index <= static_cast<int64_t>(count);
            }
            // A face naming a point the mesh lacks is left out; the mesh then answers 13.
            if (!valid) {
                faceLeftOut = true;
                m_indexes.resize(at);
                continue;
            }
            if (k >= 3) {
                faceRecords += k - 2;
                m_faceEnds.push_back(static_cast<uint32_t>(m_indexes.size()));
            } else {
                m_indexes.resize(at);
            }
        }
        if (faceRecords > static_cast<uint32_t>(INT16_MAX)) return BR2_ERROR(br2::kInvalidData);
        body.polyline.meshM = static_cast<int16_t>(count);
        body.polyline.meshN = static_cast<int16_t>(faceRecords);
        body.polyline.flags |= 64;
    } else {
        body.polyline.flags |= 64;
    }

    m_points.clear();
    m_points.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Point3D p;
        if (Error code = mesh->GetPoint(i, p); code != br2::kSuccess) return code;
        if (!Finite(p)) return BR2_ERROR(br2::kInvalidData);
        Point3D mapped;
        m_wrapper.ToBlockPoint(mapped, p);
        m_points.push_back(mapped);
    }

    if (Error code = ApplyConverterHeader(element, &header, &body); code != br2::kSuccess) return code;
    if (Error code = m_wrapper.AddEntity(&header, &body); code != br2::kSuccess) return code;

    TkEntityHeader common{};
    common.kind = TK_VERTEX;
    TkEntityBody defaults;
    if (!TkEntityDefaults(m_database, &common, &defaults)) return BR2_TOOLKIT_FAILURE();
    m_wrapper.ApplyElementHeader(element, &common);
    common.handle = TkHandle{};
    Error code = BR2_ERROR(br2::kSuccess);
    for (const Point3D& p : m_points) {
        TkEntityHeader vertex = common;
        TkEntityBody vertexBody = defaults;
        Put(vertexBody.vertex.position, p);
        vertexBody.vertex.flags = indexed ? kVertexMesh | kVertexFace : kVertexMesh;
        code = m_wrapper.AddEntity(&vertex, &vertexBody);
    }
    size_t begin = 0;
    for (const uint32_t end : m_faceEnds) {
        const int32_t* a = m_indexes.data() + begin;
        const size_t k = end - begin;
        for (size_t j = 0; j + 2 < k; ++j) {
            TkEntityHeader face = common;
            TkEntityBody faceBody = defaults;
            faceBody.vertex.flags = kVertexFace;
            // A fan from the first index; the edges inside the face are hidden (negative).
            const int32_t first = j > 0 && a[0] > 0 ? -a[0] : a[0];
            const int32_t last = j + 3 < k && a[j + 2] > 0 ? -a[j + 2] : a[j + 2];
            faceBody.vertex.index[0] = static_cast<int16_t>(first);
            faceBody.vertex.index[1] = static_cast<int16_t>(a[j + 1]);
            faceBody.vertex.index[2] = static_cast<int16_t>(last);
            faceBody.vertex.index[3] = 0;
            code = m_wrapper.AddEntity(&face, &faceBody);
        }
        begin = end;
    }
    TkEntityHeader end = common;
    end.kind = TK_SEQEND;
    TkEntityBody endBody;
    if (!TkEntityDefaults(m_database, &end, &endBody)) return BR2_TOOLKIT_FAILURE();
    m_wrapper.ApplyElementHeader(element, &end);
    code = m_wrapper.AddEntity(&end, &endBody);
    if (code == br2::kSuccess && faceLeftOut) return BR2_ERROR(br2::kInvalidData);
    return code;
}
