// The geometry context of a part-script run: each operation makes one host graphic (a polyline of the
// base method, an arc or a text) and appends it to the part being built; and the script's values.
#include "exprcalc.h"

#include "coredb/arcs.h"
#include "coredb/geometry.h"
#include "coredb/text.h"

#include <cmath>
#include <numbers>

namespace exprcalc {

// Turns the operations of a part script into host graphics and holds the values a script works
// with. Each operation checks its input, makes a graphic and passes it to Add, which puts it into
// the current part or disposes of it. BeginPart has to come before the operations, and EndPart
// hands the part back. A refused operation returns null and leaves its reason in the caller's
// string, if there is one.
bool Finite(const PSMPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

double Radians(double degrees) {
    // Scripts give angles in degrees and the graphics take radians: 90 becomes about 1.5708.
    return degrees * std::numbers::pi / 180.0;
}

void Say(std::string* why, const char* text) {
    if (why) *why = text;
}

// The checks of a round shape or a text before it is made: finite values, a positive size, a part.
bool Ready(bool finite, double size, const char* notPositive, const GraphicStruct* part, std::string* why) {
    // The first problem found is the one reported, so a radius that is not finite is named even
    // when there is no part either. Zero is refused along with negative sizes.
    const char* problem = !finite       ? "a value is no finite number"
                          : !(size > 0) ? notPositive
                          : !part       ? "no part is being built"
                                        : nullptr;
    if (problem) Say(why, problem);
    return !problem;
}

GraphicStruct* NewPolyline(const PSMPoint* points, size_t count, bool closed) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    if (!g) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        VertexStruct* v = VertexNewEx(points[i].x, points[i].y, points[i].z);
        GraphicVertexAdd(g, v);
        // The vertex is a temporary of this loop and is freed after each add.
        VertexDispose(&v);
    }
    // The closed bit is added to the flags already set, which stay.
    if (closed) GraphicRecSetClosed(g, WORD(GraphicRecClosed(g) | GRAPHIC_CLOSED));
    return g;
}

} // namespace exprcalc

// ---- values ------------------------------------------------------------------------------------------

RValue::RValue(CPSMGeomContext*) {}
RValue::~RValue() = default;
RValue::RValue(const RValue&) = default;
RValue& RValue::operator=(const RValue&) = default;

RValue RValue::Number(double value) {
    RValue v;
    v.m_kind = kNumber;
    v.m_number = value;
    return v;
}

RValue RValue::Text(const char* text, size_t length) {
    RValue v;
    v.m_kind = kText;
    // Copies of the value share this one constant string. The length is taken as given, so zero
    // bytes inside the text are kept; a null text becomes empty whatever the length.
    v.m_text = std::make_shared<const std::string>(text ? text : "", text ? length : 0);
    return v;
}

RValue RValue::Point(double x, double y, double z) {
    RValue v;
    v.m_kind = kPoint;
    v.m_point[0] = x;
    v.m_point[1] = y;
    v.m_point[2] = z;
    return v;
}

RValue RValue::Graphic(GraphicStruct* graphic) {
    RValue v;
    v.m_kind = kGraphic;
    // Only the pointer is kept; dropping the value does not dispose of the graphic.
    v.m_graphic = graphic;
    return v;
}

const char* RValue::text() const {
    // Never null, so callers can use it without a test. A text with a zero byte inside seems to
    // end there when read as a C string; textLength gives the full size.
    return m_kind == kText && m_text ? m_text->c_str() : "";
}

size_t RValue::textLength() const {
    return m_kind == kText && m_text ? m_text->size() : 0;
}

void RValue::Clear() {
    *this = RValue();
}

// ---- the geometry context ---------------------------------------------------------------------------

CPSMGeomContext::CPSMGeomContext() = default;
CPSMGeomContext::~CPSMGeomContext() = default;

void CPSMGeomContext::BeginPart(DrawingStruct* drawing, GraphicStruct* part) {
    // Both pointers are only borrowed, and a part still open is replaced without being disposed
    // of.
    m_drawing = drawing;
    m_part = part;
}

GraphicStruct* CPSMGeomContext::EndPart() {
    GraphicStruct* part = m_part;
    // From here on the operations fail until the next BeginPart. The drawing stays set.
    m_part = nullptr;
    return part;
}

GraphicStruct* CPSMGeomContext::Add(GraphicStruct* graphic, std::string* why) {
    if (!graphic) {
        exprcalc::Say(why, "the graphic could not be made");
        return nullptr;
    }
    if (!m_part || !GraphicAdd(m_part, graphic)) {
        // Add takes over the graphic, so on failure it is disposed of here and the caller must not
        // touch it again.
        GraphicDispose(&graphic);
        exprcalc::Say(why, "no part is being built");
        return nullptr;
    }
    return graphic;
}

GraphicStruct* CPSMGeomContext::line(const PSMPoint& a, const PSMPoint& b, std::string* why) {
    // The temporary list lives until the end of this statement, so the pointer holds for the whole
    // call. Two equal points are refused by polyline.
    return polyline(std::initializer_list<PSMPoint>{a, b}.begin(), 2, false, why);
}

GraphicStruct* CPSMGeomContext::polyline(const PSMPoint* points, size_t count, bool closed, std::string* why) {
    if (!points || count < 2) {
        exprcalc::Say(why, "a polyline needs two points or more");
        return nullptr;
    }
    bool apart = false;
    for (size_t i = 0; i < count; ++i) {
        if (!exprcalc::Finite(points[i])) {
            exprcalc::Say(why, "a coordinate is no finite number");
            return nullptr;
        }
        // Each point is compared exactly with the first, and one that differs is enough: (0,0),
        // (0,0), (1,0) passes, three times (0,0) does not.
        if (i && (points[i].x != points[0].x || points[i].y != points[0].y || points[i].z != points[0].z))
            apart = true;
    }
    if (!apart) {
        exprcalc::Say(why, "the points coincide");
        return nullptr;
    }
    // Tested before the polyline is made, so that none is built just to be thrown away.
    if (!m_part) {
        exprcalc::Say(why, "no part is being built");
        return nullptr;
    }
    return Add(exprcalc::NewPolyline(points, count, closed), why);
}

GraphicStruct* CPSMGeomContext::rectangle(const PSMPoint& a, const PSMPoint& b, std::string* why) {
    if (!exprcalc::Finite(a) || !exprcalc::Finite(b)) {
        exprcalc::Say(why, "a coordinate is no finite number");
        return nullptr;
    }
    // Needed here because polyline would accept a flat outline: (0,0) and (5,0) have points that
    // differ but no area.
    if (a.x == b.x || a.y == b.y) {
        exprcalc::Say(why, "the rectangle has no area");
        return nullptr;
    }
    // The rectangle lies at the height of a, and b.z only has to be finite. From (0,0,2) and
    // (4,3,9) come (0,0,2), (4,0,2), (4,3,2) and (0,3,2), and the closed flag joins the last to
    // the first.
    const PSMPoint corners[4] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z}};
    return polyline(corners, 4, true, why);
}

GraphicStruct* CPSMGeomContext::Round(const PSMPoint& c, double radius, double start, double end, bool whole,
                                      std::string* why) {
    const bool finite = exprcalc::Finite(c) && std::isfinite(radius) && std::isfinite(start) && std::isfinite(end);
    if (!exprcalc::Ready(finite, radius, "the radius is not positive", m_part, why)) return nullptr;
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC, 0, 1);
    const int ok = !g       ? 0
                   : whole ? ArcSetXYR(g, c.x, c.y, c.z, radius)
                           : ArcSetXYRSE(g, c.x, c.y, c.z, radius, exprcalc::Radians(start), exprcalc::Radians(end));
    // Add relies on g being null after the disposal and then reports that the graphic could not be
    // made.
    if (g && !ok) GraphicDispose(&g);
    return Add(g, why);
}

GraphicStruct* CPSMGeomContext::arc(const PSMPoint& c, double radius, double start, double end, std::string* why) {
    return Round(c, radius, start, end, false, why);
}

GraphicStruct* CPSMGeomContext::circle(const PSMPoint& c, double radius, std::string* why) {
    // The two angles are not used for a whole circle.
    return Round(c, radius, 0, 0, true, why);
}

GraphicStruct* CPSMGeomContext::text(const PSMPoint& at, const char* text, double height, double angle,
                                     std::string* why) {
    const bool finite = exprcalc::Finite(at) && std::isfinite(height) && std::isfinite(angle);
    if (!exprcalc::Ready(finite, height, "the text height is not positive", m_part, why)) return nullptr;
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
    if (g) {
        VertexStruct* v = VertexNewEx(at.x, at.y, at.z);
        // The vertex only carries the position and is freed whether or not this succeeds. A null
        // text is set as an empty one.
        const int ok = TextSetVWHAEx(g, v, 0, height, exprcalc::Radians(angle), text ? text : "", TEXT_JUST_LEFT);
        VertexDispose(&v);
        if (ok)
            TextUpdate(g);
        else
            GraphicDispose(&g);
    }
    return Add(g, why);
}

void CPSMGeomContext::error_line(const RValue&, int) {}
void CPSMGeomContext::leave_file() {}
void CPSMGeomContext::enter_file(const char*) {}

// ---- the context of a drawing -----------------------------------------------------------------------

CKVPSMGeomContext::CKVPSMGeomContext(DrawingStruct* drawing) {
    m_drawing = drawing;
}

CKVPSMGeomContext::~CKVPSMGeomContext() = default;

int CKVPSMGeomContext::get_result(RValue& out) const {
    // The result is copied even when there is none, so out is overwritten in either case and the
    // return value tells whether it counts.
    out = m_result;
    return m_result.kind() != RValue::kNone;
}
