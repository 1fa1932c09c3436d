// The framework's drawing: traits, model transforms, and the recording and measuring draws.
#include "dwgobj/gi.h"

#include "dwgobj/dbentity.h"

#include <cmath>
#include <cstdio>

OdGiSubEntityTraits::~OdGiSubEntityTraits() = default;
OdGiGeometry::~OdGiGeometry() = default;
OdGiCommonDraw::~OdGiCommonDraw() = default;

// Layer "0" takes index 0 of the table, so setLayer has an entry to compare with before a layer
// has been set.
OdGiBaseDraw::OdGiBaseDraw() {
    m_layers.emplace_back(u"0");
}

OdGiBaseDraw::~OdGiBaseDraw() = default;

// Colour and layer are set before the entity draws, because a recording draw copies both into each
// primitive it is given. viewportDraw runs only when worldDraw returns false. A null entity draws
// nothing and leaves the traits as they were.
void OdGiBaseDraw::draw(const OdDbEntity* entity) {
    if (!entity) return;
    setTrueColor(entity->color());
    setLayer(entity->layer());
    if (!entity->worldDraw(this)) entity->viewportDraw(this);
}

// Makes the name current and adds it to the table if it is new. The first test spares the search
// when consecutive entities share a layer. Names are only appended, so an index already stored in
// a recorded primitive keeps its meaning.
void OdGiBaseDraw::setLayer(const OdString& layerName) {
    if (m_layers[m_layer] == layerName) return;
    for (OdUInt32 i = 0; i < m_layers.size(); ++i)
        if (m_layers[i] == layerName) {
            m_layer = i;
            return;
        }
    m_layers.push_back(layerName);
    m_layer = static_cast<OdUInt32>(m_layers.size() - 1);
}

// Each entry is already multiplied by the ones beneath it, so the drawing calls need only look at
// back(). The new matrix goes on the right, as the innermost one.
void OdGiBaseDraw::pushModelTransform(const OdGeMatrix3d& xfm) {
    m_transforms.push_back(m_transforms.empty() ? xfm : m_transforms.back() * xfm);
}

void OdGiBaseDraw::popModelTransform() {
    if (!m_transforms.empty()) m_transforms.pop_back();
}

// Without a transform the caller's own array comes back; otherwise the result lies in m_scratch
// and lasts only until the next call. An emit that keeps points must therefore copy them. The
// count must not be negative, which the callers check, since the cast would turn it into a huge
// size.
const OdGePoint3d* OdGiBaseDraw::toWorld(OdInt32 count, const OdGePoint3d* points) {
    if (m_transforms.empty()) return points;
    const OdGeMatrix3d& m = m_transforms.back();
    m_scratch.resize(static_cast<size_t>(count));
    for (OdInt32 i = 0; i < count; ++i) m_scratch[static_cast<size_t>(i)] = m.transform(points[i]);
    return m_scratch.data();
}

// A circle stays a circle when there is no transform or when uniformScale() is positive: a radius
// of 2 under a scale of 3 is emitted as 6. Otherwise it goes out as a polyline.
void OdGiBaseDraw::circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) {
    if (m_transforms.empty()) {
        emit(Shape{kCircle, nullptr, 0, nullptr, 0, center, radius, normal});
        return;
    }
    const OdGeMatrix3d& m = m_transforms.back();
    if (const double scale = m.uniformScale(); scale > 0) {
        emit(Shape{kCircle, nullptr, 0, nullptr, 0, m.transform(center), radius * scale, m.transform(normal).normal()});
        return;
    }
    // A transform that does not keep the circle round: its chords, moved.
    const OdGeMatrix3d plane = OdGeMatrix3d::planeToWorld(normal);
    // These points stay in model space, because polyline applies the current transform through
    // toWorld; moving them here as well would apply it twice.
    OdGePoint3d points[kCircleChords + 1];
    // The loop includes kCircleChords itself, so the last point is at a full turn and meets the
    // first, up to rounding. A polyline is not closed by its kind, hence the extra point.
    for (int i = 0; i <= kCircleChords; ++i) {
        const double a = 6.28318530717958647692 * i / kCircleChords;
        points[i] = center + plane.transform(OdGeVector3d(radius * std::cos(a), radius * std::sin(a), 0));
    }
    polyline(kCircleChords + 1, points);
}

// The normal argument is ignored: only the points reach emit. An empty or null list emits nothing.
void OdGiBaseDraw::polyline(OdInt32 nbPoints, const OdGePoint3d* points, const OdGeVector3d*) {
    if (nbPoints < 1 || !points) return;
    emit(Shape{kPolyline, toWorld(nbPoints, points), nbPoints, nullptr, 0, {}, 0, {}});
}

// The shape differs from a polyline only in its kind; no closing point is added.
void OdGiBaseDraw::polygon(OdInt32 nbPoints, const OdGePoint3d* points) {
    if (nbPoints < 1 || !points) return;
    emit(Shape{kPolygon, toWorld(nbPoints, points), nbPoints, nullptr, 0, {}, 0, {}});
}

// The points of all loops lie back to back in one array. Sizes of 4 and 3 mean seven points, the
// first four belonging to the first loop. One negative size drops the whole shape, while a size of
// zero is accepted.
void OdGiBaseDraw::filledLoops(OdInt32 nbLoops, const OdInt32* loopSizes, const OdGePoint3d* points) {
    if (nbLoops < 1 || !loopSizes || !points) return;
    OdInt32 total = 0;
    for (OdInt32 i = 0; i < nbLoops; ++i) {
        if (loopSizes[i] < 0) return;
        total += loopSizes[i];
    }
    emit(Shape{kFilledLoops, toWorld(total, points), total, loopSizes, nbLoops, {}, 0, {}});
}

// ---- measuring and recording ------------------------------------------------------------------------

void odgiAddShapeExtents(const OdGiBaseDraw::Shape& shape, OdGeExtents3d& extents) {
    if (shape.kind != OdGiBaseDraw::kCircle) {
        for (OdInt32 i = 0; i < shape.pointCount; ++i) extents.addPoint(shape.points[i]);
        return;
    }
    // Along each axis the circle reaches radius * sqrt(1 - n_i^2) from its centre.
    const OdGeVector3d n = shape.normal.isZeroLength() ? OdGeVector3d::kZAxis : shape.normal.normal();
    const double r = std::fabs(shape.radius);
    // With radius 5 and normal (0.6, 0, 0.8) the reach is 4 in x, 5 in y and 3 in z. Rounding can
    // push a squared component just above 1; fmax keeps that from becoming the root of a negative
    // number.
    const OdGeVector3d reach(r * std::sqrt(std::fmax(0.0, 1 - n.x * n.x)), r * std::sqrt(std::fmax(0.0, 1 - n.y * n.y)),
                             r * std::sqrt(std::fmax(0.0, 1 - n.z * n.z)));
    extents.addPoint(shape.center - reach);
    extents.addPoint(shape.center + reach);
}

void OdGiExtentsDraw::emit(const Shape& shape) {
    odgiAddShapeExtents(shape, m_extents);
}

// Flattens the shape into shared arrays. The primitive keeps only where its points and loop sizes
// start and how many there are, so it must be filled before the inserts change those sizes: with
// five points stored, a triangle gets start 5 and count 3. The points are copied because they may
// lie in the base class's scratch buffer.
void OdGiRecordingDraw::emit(const Shape& shape) {
    Primitive p{shape.kind,
                trueColor(),
                layerIndex(),
                static_cast<OdUInt32>(m_points.size()),
                static_cast<OdUInt32>(shape.pointCount),
                static_cast<OdUInt32>(m_loops.size()),
                static_cast<OdUInt32>(shape.loopCount),
                shape.center,
                shape.radius,
                shape.normal};
    // A circle comes with null points and a count of 0, so this adds nothing for it.
    m_points.insert(m_points.end(), shape.points, shape.points + shape.pointCount);
    if (shape.loopCount > 0) m_loops.insert(m_loops.end(), shape.loopSizes, shape.loopSizes + shape.loopCount);
    m_primitives.push_back(p);
    odgiAddShapeExtents(shape, m_extents);
}

// Primitives hold offsets into the other two arrays, so all three are emptied together. The layer
// table, current traits and transform stack are left alone.
void OdGiRecordingDraw::clear() {
    m_primitives.clear();
    m_points.clear();
    m_loops.clear();
    m_extents = OdGeExtents3d();
}

namespace {

// Nine significant digits hide small rounding noise, so 0.1 + 0.2 prints as 0.3. The longest
// result, with sign and exponent, fits easily in the buffer.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v == 0 ? 0.0 : v);  // no "-0"
    return text;
}

std::string Point(const OdGePoint3d& p) {
    return "(" + Number(p.x) + "," + Number(p.y) + "," + Number(p.z) + ")";
}

} // namespace

std::string odgiColorText(const OdCmColor& color) {
    if (color.isByLayer()) return "bylayer";
    if (color.isByBlock()) return "byblock";
    if (color.isByACI()) return "aci " + std::to_string(color.colorIndex());
    return "rgb " + std::to_string(color.red()) + "," + std::to_string(color.green()) + "," +
           std::to_string(color.blue());
}

// Gives one line of text, such as "polygon (0,0,0) (1,0,0) (1,1,0)". With traits, the colour and
// layer follow in brackets, as in "[aci 1, 0]".
std::string OdGiRecordingDraw::describe(size_t index, bool withTraits) const {
    const Primitive& p = at(index);
    std::string text;
    const OdGePoint3d* points = pointsOf(p);
    switch (p.kind) {
    case kCircle:
        text = "circle " + Point(p.center) + " " + Number(p.radius) + " " +
               Point(OdGePoint3d(p.normal.x, p.normal.y, p.normal.z));
        break;
    case kPolyline:
    case kPolygon:
        text = p.kind == kPolyline ? "polyline" : "polygon";
        for (OdUInt32 i = 0; i < p.pointCount; ++i) text += " " + Point(points[i]);
        break;
    case kFilledLoops: {
        text = "loops";
        const OdInt32* loops = loopsOf(p);
        // Runs on across the loops without a reset, since they share one run of points: with sizes
        // 3 and 4, the second loop reads points 3 to 6.
        OdUInt32 at = 0;
        for (OdUInt32 l = 0; l < p.loopCount; ++l) {
            text += " " + std::to_string(loops[l]) + ":";
            for (OdInt32 i = 0; i < loops[l]; ++i) text += " " + Point(points[at++]);
        }
        break;
    }
    }
    if (withTraits) text += " [" + odgiColorText(p.color) + ", " + layerName(p.layer).toUtf8() + "]";
    return text;
}

std::vector<std::string> OdGiRecordingDraw::describeAll(bool withTraits) const {
    std::vector<std::string> out;
    for (size_t i = 0; i < size(); ++i) out.push_back(describe(i, withTraits));
    return out;
}
