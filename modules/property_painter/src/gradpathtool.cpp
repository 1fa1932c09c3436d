// The gradient path tool: the handles of one gradient brush style drawn in the view, clicks on them
// reported to the brush-style editor and control points of custom gradients dragged to new places.
#include "gradpathtool.h"

#include "dockpane.h"
#include "listeners.h"
#include "resource.h"
#include "tooltable.h"

#include "brush/brushshared.h"
#include "draggers/toolstyles.h"

#include <appapi.h>
#include <coredb.h>
#include <coredb/arcs.h>
#include <coredb/drawings.h>
#include <coredb/edits.h>
#include <coredb/geometry.h>
#include <coredb/marks.h>
#include <coredb/properties.h>
#include <coredb/styles.h>
#include <coredb/text.h>
#include <coredb/toolpicking.h>
#include <coredb/views.h>
#include <notifymanager.h>

#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gradpath {

constexpr const char* kCommand = "#CMD_GBPATHEDIT";
constexpr double kTextAlignment = 514;

// Can be null; NotifyPath and AdviseListener test for that and then do nothing.
CNotifyManager* AppManager() {
    return AppGetNotifyManager(AppGetCurrentApp());
}

// The block's header (the block may be unaligned).
GradientBrushHeader HeaderOf(const BYTE* block) {
    GradientBrushHeader h;
    std::memcpy(&h, block, sizeof h);
    return h;
}

// One gradient point, widened to doubles. Point 0 is a place in the drawing. What the later points
// mean depends on the type: a place for linear and reflected, a radius in x for radial, an offset
// from point 0 for diamond and custom.
struct Point {
    double x, y;
    COLORREF colour; // as the host takes it: red and blue exchanged against the block
};

// There is no range check: i must be below the header's count, in a block whose size has been
// tested. A block colour of 0x112233 comes out as 0x332211.
Point PointAt(const BYTE* block, int i) {
    GradientBrushPoint p;
    std::memcpy(&p, block + kGradientBrushHeaderSize + i * kGradientBrushPointSize, sizeof p);
    const DWORD c = p.colour;
    return {double(p.x), double(p.y), COLORREF(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF))};
}

// A VT_I4 argument's value (VT_R8 rounded towards zero); false for other kinds.
bool IntArg(const VARIANT& v, LONG* out) {
    if (v.vt == VT_I4) {
        *out = v.lVal;
        return true;
    }
    // The limit keeps the cast within the range of LONG. For example -3.7 gives -3, while 3e9 is
    // refused and leaves *out as it was.
    if (v.vt == VT_R8 && std::isfinite(v.dblVal) && std::fabs(v.dblVal) < 2147483647.0) {
        *out = LONG(v.dblVal);
        return true;
    }
    return false;
}

// A BSTR argument equal to `text`, case included.
bool IsName(const VARIANT& v, const char* text) {
    if (v.vt != VT_BSTR || !v.bstrVal) return false;
    // The walk stops at the first difference, so a shorter string ends it at its own terminator;
    // the test after the loop refuses a longer one.
    const OLECHAR* p = v.bstrVal;
    for (; *text; ++p, ++text)
        if (*p != OLECHAR(static_cast<unsigned char>(*text))) return false;
    return *p == 0;
}

} // namespace gradpath

GradBrushEditDragger::GradBrushEditDragger() = default;

// The listener holds a plain pointer to this object, so it has to be dropped here, or a later
// notification would reach a deleted tool.
GradBrushEditDragger::~GradBrushEditDragger() {
    FreeModel();
    UnadviseListener();
}

// Nothing here keeps the pointer, so the caller owns the new tool.
EDBaseDragger* NewGradBrushEditDragger() {
    return new GradBrushEditDragger();
}

// ---- the gradient block -----------------------------------------------------------------------------

bool GradBrushEditDragger::IsDrawableGradient(const BYTE* block, int size) {
    using namespace gradpath;
    // The order of the tests matters: the header must fit before it is copied, and the block's
    // computed size must fit in the given bytes before any point is read. Otherwise a short block
    // would be read past its end.
    if (!block || size < kGradientBrushHeaderSize) return false;
    const GradientBrushHeader header = HeaderOf(block);
    const SHORT count = header.count;
    if (count < 0) return false;
    if (gdpGetGradBrushDataStructSize(block, 0) > size) return false;
    const LONG type = header.type;
    if (!std::isfinite(header.size)) return false;
    // Linear, radial, reflected and diamond read two points; the custom types read point 0.
    const int needed = (type == GRADIENT_TYPE_CUSTOM || type == GRADIENT_TYPE_CUSTOM_CURVED) ? 1 : 2;
    if (count < needed) return false;
    for (int i = 0; i < count; ++i) {
        const Point p = PointAt(block, i);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    }
    return true;
}

// Answers null, with *size at 0, unless the index names a gradient style whose block passes
// IsDrawableGradient. The block is not freed here or by the callers, which keep the pointer in
// m_data.
const BYTE* GradBrushEditDragger::GetGradientData(DrawingStruct* drawing, LONG index, int* size) {
    if (size) *size = 0;
    if (!drawing || index == 0 || index == 1) return nullptr;
    TableStruct* table = BrushStyleGetHandle(drawing);
    if (!table || !TableEntryGetData(table, TableEntry(index))) return nullptr;
    if ((BrushStyleGetFlags(table, index) & BRUSH_FLAG_KIND_MASK) != BRUSH_FLAG_GRADIENT) return nullptr;
    void* block = nullptr;
    const int bytes = BrushStyleGetBitmap(table, index, &block);
    if (bytes <= 0 || !block) return nullptr;
    if (!IsDrawableGradient(static_cast<const BYTE*>(block), bytes)) return nullptr;
    if (size) *size = bytes;
    return static_cast<const BYTE*>(block);
}

// Weighs the three channels into one brightness and inverts it. Black gives 0 and so white; pure
// red gives 76 (76.5 cut off) and so the grey 179, 0xB3B3B3.
COLORREF GradBrushEditDragger::ContrastGrey(COLORREF colour) {
    const double r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    const int v = int(0.3 * r + 0.59 * g + 0.11 * b);
    const DWORD grey = DWORD(~v) & 0xFF;
    return COLORREF(grey | (grey << 8) | (grey << 16));
}

// ---- the model ----------------------------------------------------------------------------------------

GraphicStruct* GradBrushEditDragger::NewPart(BYTE kind) {
    GraphicStruct* graphic = NewTempGraphic(0, kind, 0);
    if (!graphic) return nullptr;
    GraphicSetScaleSystem(graphic, 2);
    return graphic;
}

// xy holds x and y in turn for each point. Nothing is closed here: a caller that wants a closed
// outline repeats its first point, so four corners take five points, and sets the closed flag
// itself.
GraphicStruct* GradBrushEditDragger::Polygon(const double* xy, int points, COLORREF colour) {
    GraphicStruct* g = NewPart(GRAPHIC_KIND_PLAIN);
    if (!g) return nullptr;
    for (int i = 0; i < points; ++i) {
        VertexStruct* v = VertexNewEx(xy[2 * i], xy[2 * i + 1], 0.0);
        GraphicVertexAdd(g, v);
        VertexDispose(&v);
    }
    GraphicSetPenColor(g, LONG(colour));
    GraphicSetPenWidth(g, kPenWidth);
    return g;
}

GraphicStruct* GradBrushEditDragger::Line(double x0, double y0, double x1, double y1, COLORREF colour) {
    const double xy[4] = {x0, y0, x1, y1};
    return Polygon(xy, 2, colour);
}

GraphicStruct* GradBrushEditDragger::Circle(double x, double y, double r, COLORREF colour) {
    GraphicStruct* g = NewPart(GRAPHIC_KIND_ARC);
    if (!g) return nullptr;
    ArcSetXYR(g, x, y, 0.0, r, 0);
    GraphicSetPenColor(g, LONG(colour));
    GraphicSetPenWidth(g, kPenWidth);
    return g;
}

// Replaces the pen colour that Circle or Polygon set, so it has to run after them. Null, from a
// graphic that could not be made, is passed over.
void GradBrushEditDragger::FillHandle(GraphicStruct* graphic, COLORREF colour) {
    if (!graphic) return;
    GraphicSetBrushStyle(graphic, 1);
    GraphicSetBrushColor(graphic, LONG(colour));
    GraphicSetPenColor(graphic, LONG(ContrastGrey(colour)));
}

// m_handles keeps plain pointers to graphics that sit in the model, so both must be emptied
// together. The index is the number of the gradient point and may occur twice, as for the two
// outer lines of a reflected gradient.
void GradBrushEditDragger::AddHandle(GraphicStruct* graphic, LONG index) {
    if (!graphic) return;
    GraphicRegen(graphic);
    GraphicAdd(m_model, graphic);
    m_handles.push_back({graphic, index});
}

// Call FreeModel first and pass only a block that IsDrawableGradient accepted: an old m_model is
// overwritten here and the points are read untested. The new model is neither attached nor drawn
// yet; the callers do that on success.
bool GradBrushEditDragger::BuildModel(const BYTE* block, LONG index) {
    using namespace gradpath;
    const GradientBrushHeader header = HeaderOf(block);
    const Point p0 = PointAt(block, 0);
    const SHORT count = header.count;
    m_cx = p0.x;
    m_cy = p0.y;
    m_handleRadius = 1.0;
    m_type = header.type;
    double size = header.size;
    m_model = NewPart(GRAPHIC_KIND_PLAIN);
    if (!m_model) return false;
    auto add = [this](GraphicStruct* g) {
        if (!g) return;
        GraphicRegen(g);
        GraphicAdd(m_model, g);
    };
    switch (m_type) {
    case GRADIENT_TYPE_LINEAR:
    case GRADIENT_TYPE_REFLECTED: {
        const Point p1 = PointAt(block, 1);
        // (hx, hy) is half the line from point 0 to point 1, turned by a right angle. For points
        // (0,0) and (10,0) it is (0,-5), so the first edge runs from (0,-5) to (0,5) and is as
        // long as the points are apart.
        const double hx = (p1.y - p0.y) / 2, hy = (p0.x - p1.x) / 2;
        GraphicStruct* a = Line(p0.x + hx, p0.y + hy, p0.x - hx, p0.y - hy, p0.colour);
        if (m_type == GRADIENT_TYPE_LINEAR) {
            GraphicStruct* b = Line(p1.x - hx, p1.y - hy, p1.x + hx, p1.y + hy, p1.colour);
            const double outline[10] = {p0.x + hx, p0.y + hy, p0.x - hx, p0.y - hy, p1.x - hx,
                                        p1.y - hy, p1.x + hx, p1.y + hy, p0.x + hx, p0.y + hy};
            GraphicStruct* o = Polygon(outline, 5, 0);
            if (o) GraphicRecSetClosed(o, GRAPHIC_CLOSED);
            add(o);
            AddHandle(a, 0);
            AddHandle(b, 1);
            // The header's size acts as a factor on half the distance between the points: 10 apart
            // with a size of 2 gives 10 * 0.5 * 2 = 10, measured from the midpoint set below.
            size = std::hypot(p1.x - p0.x, p1.y - p0.y) * 0.5 * size;
            m_cx = (p0.x + p1.x) / 2;
            m_cy = (p0.y + p1.y) / 2;
        } else {
            // The second colour lies halfway to point 1 and, mirrored, equally far on the other
            // side of point 0. For points (0,0) and (10,0) the outer lines cross (5,0) and (-5,0).
            // Both are handles of point 1, and the centre stays at point 0.
            const double mx = (p0.x + p1.x) / 2, my = (p0.y + p1.y) / 2;
            const double nx = p0.x - (p1.x - p0.x) / 2, ny = p0.y - (p1.y - p0.y) / 2;
            GraphicStruct* b = Line(mx - hx, my - hy, mx + hx, my + hy, p1.colour);
            GraphicStruct* c = Line(nx + hx, ny + hy, nx - hx, ny - hy, p1.colour);
            const double outline[10] = {mx - hx, my - hy, mx + hx, my + hy, nx + hx,
                                        ny + hy, nx - hx, ny - hy, mx - hx, my - hy};
            GraphicStruct* o = Polygon(outline, 5, 0);
            if (o) GraphicRecSetClosed(o, GRAPHIC_CLOSED);
            add(o);
            AddHandle(a, 0);
            AddHandle(b, 1);
            AddHandle(c, 1);
            size = std::hypot(p1.x - p0.x, p1.y - p0.y) * 0.5 * size;
        }
        break;
    }
    case GRADIENT_TYPE_RADIAL: {
        const Point p1 = PointAt(block, 1);
        // Only x of point 1 is used, as the border's radius. The centre disc gets a tenth of it,
        // so a radius of 20 gives a disc of 2.
        GraphicStruct* border = Circle(p0.x, p0.y, p1.x, p1.colour);
        GraphicStruct* disc = Circle(p0.x, p0.y, p1.x * 0.1, p0.colour);
        FillHandle(disc, p0.colour);
        AddHandle(disc, 0);
        AddHandle(border, 1);
        break;
    }
    case GRADIENT_TYPE_DIAMOND: {
        const Point p1 = PointAt(block, 1);
        const double a = p1.x, b = p1.y;
        // The offset of point 1 is turned in steps of 90 degrees to give the four corners. With an
        // offset of (10,0) they are (10,0), (0,10), (-10,0) and (0,-10) from point 0. The fifth
        // pass of the loop returns to the first corner, and the inner diamond is a tenth as large.
        const double off[4][2] = {{a, b}, {-b, a}, {-a, -b}, {b, -a}};
        double outer[10], inner[10];
        for (int i = 0; i < 5; ++i) {
            outer[2 * i] = p0.x + off[i % 4][0];
            outer[2 * i + 1] = p0.y + off[i % 4][1];
            inner[2 * i] = p0.x + off[i % 4][0] * 0.1;
            inner[2 * i + 1] = p0.y + off[i % 4][1] * 0.1;
        }
        GraphicStruct* border = Polygon(outer, 5, p1.colour);
        GraphicStruct* disc = Polygon(inner, 5, p0.colour);
        if (border) GraphicRecSetClosed(border, GRAPHIC_CLOSED);
        if (disc) GraphicRecSetClosed(disc, GRAPHIC_CLOSED);
        FillHandle(disc, p0.colour);
        AddHandle(disc, 0);
        AddHandle(border, 1);
        break;
    }
    case GRADIENT_TYPE_CUSTOM: {
        const bool noFit = header.fitMode == GRADIENT_FIT_NONE;
        // Without fitting, the size comes from the points and not from the header: a farthest
        // offset of 5 gives 1.2 * 5 = 6. The discs are then scaled by 0.4, to a radius of 6 * 0.1
        // * 0.4 = 0.24.
        if (noFit) {
            double far = 0.0;
            for (int i = 1; i < count; ++i) {
                const Point p = PointAt(block, i);
                far = std::max(far, std::hypot(p.x, p.y));
            }
            size = 1.2 * far;
        }
        const double scale = noFit ? 0.4 : 1.0;
        m_handleRadius = scale;
        GraphicStruct* contour = NewPart(GRAPHIC_KIND_PLAIN);
        for (int i = 0; i < count; ++i) {
            const Point p = PointAt(block, i);
            const double x = i ? p0.x + p.x : p0.x, y = i ? p0.y + p.y : p0.y;
            // Point 0 gets a disc and a number but no place in the contour, which joins only the
            // points around it.
            if (i && contour) {
                VertexStruct* v = VertexNewEx(x, y, 0.0);
                GraphicVertexAdd(contour, v);
                VertexDispose(&v);
            }
            GraphicStruct* disc = Circle(x, y, size * 0.1 * scale, p.colour);
            FillHandle(disc, p.colour);
            AddHandle(disc, i);
            if (GraphicStruct* text = NewPart(GRAPHIC_KIND_TEXT)) {
                char number[16];
                std::snprintf(number, sizeof number, "%d", i + 1);
                VertexStruct* at = VertexNewEx(x, y, 0.0);
                // The text size is 1.8 times the disc's radius, a little less than its diameter,
                // so that the number suits the disc at either scale.
                TextSetVWHAEx(text, at, 0.0, size * 0.1 * 1.8 * scale, 0.0, number, int(kTextAlignment));
                VertexDispose(&at);
                add(text);
            }
        }
        if (contour) {
            // Adding point 1 again leads the contour back to its start. The contour is not entered
            // in m_handles, so a click cannot pick it.
            if (count > 1) {
                const Point p1 = PointAt(block, 1);
                VertexStruct* v = VertexNewEx(p0.x + p1.x, p0.y + p1.y, 0.0);
                GraphicVertexAdd(contour, v);
                VertexDispose(&v);
            }
            GraphicSetPenColor(contour, 0);
            GraphicSetPenWidth(contour, kPenWidth);
            GraphicRegen(contour);
            GraphicInsert(m_model, nullptr, contour);
        }
        break;
    }
    default:
        // A type without a case of its own ends with no model and no handles, and Reset then
        // answers kAnswerEnd.
        GraphicDispose(&m_model);
        m_handles.clear();
        return false;
    }
    // With size 0 the frame is built from the extents of the handles alone.
    if (!std::isfinite(size)) size = 0.0;
    AddFrame(size, index);
    GraphicRegen(m_model);
    // Until this line m_handleRadius holds only the scale, 0.4 or 1; from here on it is the radius
    // of the circle that MoveHandle drags.
    m_handleRadius = size * m_handleFactor * m_handleRadius;
    return true;
}

// Builds the background from the model's extents joined with a circle of radius `size` about the
// centre, widened by 5% on each side. Handles over x 0 to 10 with centre 5 and size 10 give -5 to
// 15, and with the margin of 1 the frame spans -6 to 16. It must run after the handles are added,
// since it measures them.
void GradBrushEditDragger::AddFrame(double size, LONG index) {
    ExtentsStruct* e = GraphicGetExtents(m_model);
    ExtentsStruct* own = ExtentsNewEx();
    // Extents that are dirty, not finite or reversed are not used; the box then starts as the
    // centre point alone.
    if (e && !ExtentsGetDirty(e) && std::isfinite(ExtentsGetX1(e)) && ExtentsGetX1(e) <= ExtentsGetX2(e))
        ExtentsSet(own, ExtentsGetX1(e), ExtentsGetY1(e), 0.0, ExtentsGetX2(e), ExtentsGetY2(e), 0.0);
    else
        ExtentsSet(own, m_cx, m_cy, 0.0, m_cx, m_cy, 0.0);
    ExtentsAddPoint(own, m_cx - size, m_cy, 0.0);
    ExtentsAddPoint(own, m_cx + size, m_cy, 0.0);
    ExtentsAddPoint(own, m_cx, m_cy - size, 0.0);
    ExtentsAddPoint(own, m_cx, m_cy + size, 0.0);
    double x1 = ExtentsGetX1(own), y1 = ExtentsGetY1(own), x2 = ExtentsGetX2(own), y2 = ExtentsGetY2(own);
    ExtentsDispose(&own);
    const double gx = (x2 - x1) * 0.05, gy = (y2 - y1) * 0.05;
    x1 -= gx;
    x2 += gx;
    y1 -= gy;
    y2 += gy;
    const double rect[10] = {x1, y1, x2, y1, x2, y2, x1, y2, x1, y1};
    GraphicStruct* frame = Polygon(rect, 5, 0);
    GraphicStruct* disc = Circle(m_cx, m_cy, size, 0);
    if (frame) {
        GraphicRecSetClosed(frame, GRAPHIC_CLOSED);
        GraphicSetBrushStyle(frame, 1);
        GraphicSetBrushColor(frame, 0);
        GraphicSetBrushTransparency(frame, 20);
        GraphicRegen(frame);
    }
    if (disc) {
        // The disc is filled with the edited style itself, so the gradient shows behind its
        // handles. The index belongs to the drawing's brush table, which is why the callers attach
        // the model to that drawing before they draw.
        GraphicSetBrushStyle(disc, index);
        GraphicRegen(disc);
        GraphicInsert(m_model, nullptr, disc);
    }
    if (frame) GraphicInsert(m_model, nullptr, frame);
}

// Clears the handles along with the model because they point into it. Nothing is erased from the
// view, so a caller that needs that must erase first, while the model still exists.
void GradBrushEditDragger::FreeModel() {
    if (m_model) GraphicDispose(&m_model);
    if (m_circle) GraphicDispose(&m_circle);
    m_handles.clear();
    m_hover = kAway;
}

void GradBrushEditDragger::DrawModel(int mode) {
    if (!m_model || !m_viewport) return;
    MatrixStruct* matrix = nullptr;
    // In space mode 1 the model is drawn through the work plane's matrix. It is a copy, so
    // disposing of it below leaves the drawing's own matrix alone.
    if (m_drawing && DrawingGetSpaceMode(m_drawing) == 1) matrix = MatrixCopyEx(DrawingGetWorkPlaneMatrix(m_drawing));
    GraphicDrawEx2(m_model, matrix, m_viewport, mode, 1, 0);
    if (matrix) MatrixDispose(&matrix);
}

// Answers the gradient point's number, not the position in m_handles, or -1 for a miss. The
// nearest handle within the limit wins, and at equal distance the one added first. A negative
// distance counts as out of reach.
int GradBrushEditDragger::HitHandle(double x, double y) {
    if (!m_drawing || !m_viewport || m_handles.empty()) return -1;
    const ToolPickSetup pick(*this, m_drawing, m_viewport, x, y, 0.0);
    const double limit = kApertureShare * PickAperture(m_drawing);
    int hit = -1;
    double best = -1.0;
    for (const HandleEntry& h : m_handles) {
        const double d =
            PickDistance(h.graphic, pick.viewPoint, nullptr, pick.scratch, pick.temp, nullptr, limit, kHandlePickFlags,
                         m_viewport);
        if (d < 0.0) continue;
        if (hit < 0 || d < best) {
            hit = int(h.index);
            best = d;
        }
    }
    return hit;
}

// ---- notifications and the listener ------------------------------------------------------------------

void GradBrushEditDragger::NotifyPath(int action, int index, const double* xy) {
    // Sends the editor its name, an action and a point number, plus x and y when given: three
    // values for a click (action 2), five for a finished move (action 3). The tool listens to the
    // same code itself, but the name differs from kCommand, so OnEditorRecord would ignore such a
    // record.
    CNotifyManager* manager = gradpath::AppManager();
    if (!manager) return;
    VARIANT args[5];
    for (VARIANT& v : args)
        VariantInit(&v);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(u"#CMD_BRUSHEDITOR");
    args[1].vt = VT_I4;
    args[1].lVal = action;
    args[2].vt = VT_I4;
    args[2].lVal = index;
    WORD count = 3;
    if (xy) {
        args[3].vt = VT_R8;
        args[3].dblVal = xy[0];
        args[4].vt = VT_R8;
        args[4].dblVal = xy[1];
        count = 5;
    }
    manager->Notify(kNotifyGradientPath, count, args);
    // Only the first value owns memory; the others are plain numbers.
    VariantClear(&args[0]);
}

void GradBrushEditDragger::AdviseListener() {
    // Reset comes here each time it gets a drawing, so an existing listener is kept and not
    // advised twice. Without a manager none is made, and a later Reset can try again.
    if (m_listener || !gradpath::AppManager()) return;
    m_listener = new CGBEListener(this);
    m_cookie = AdviseAppListener(m_listener);
}

// Reached from Reset without a drawing and again from the destructor, so a second call must find
// nothing left to drop.
void GradBrushEditDragger::UnadviseListener() {
    DropAppListener(m_listener, m_cookie);
}

// Runs inside the listener's call, so the tool does not end itself here. It erases its drawing and
// posts the request, which the frame handles later from its message queue.
void GradBrushEditDragger::StopRequested() {
    Erase();
    PostToolCommandRequest(m_frameWnd, DWORD(kAnswerEnd), m_commandId);
}

void GradBrushEditDragger::OnEditorRecord(WORD count, const VARIANT* args) {
    LONG action = 0, index = 0;
    // The count is tested before any value is read, since the name, action and index take up the
    // first three. Only action 1, which names a style to show, is taken.
    if (count < 3 || !args || !gradpath::IsName(args[0], gradpath::kCommand)) return;
    if (!gradpath::IntArg(args[1], &action) || action != 1 || !gradpath::IntArg(args[2], &index)) return;
    if (!m_drawing) return;
    // Erase needs the old model, so it comes before FreeModel. If the new style is no drawable
    // gradient, the tool stays without a model and every pick misses until another record or Reset
    // supplies one.
    Erase();
    FreeModel();
    m_data = GetGradientData(m_drawing, index, &m_dataSize);
    if (!m_data) return;
    if (!BuildModel(m_data, index)) return;
    GraphicAttach(m_model, m_drawing);
    Draw();
    PostToolCommandRequest(m_frameWnd, DWORD(kRequestRefresh), m_commandId);
}

// The owner is a plain back pointer and is not released by the listener.
CGBEListener::CGBEListener(GradBrushEditDragger* owner) : m_owner(owner) {}
CGBEListener::CGBEListener(const CGBEListener& other) = default;
CGBEListener& CGBEListener::operator=(const CGBEListener& other) = default;

void CGBEListener::OnNotify(CNotifyManager*, DWORD code, WORD count, VARIANT* args) {
    if (!m_owner || count < 1 || !args) return;
    // The command name is compared exactly: another spelling names another tool.
    if (code == kNotifyStopTool && gradpath::IsName(args[0], gradpath::kCommand))
        m_owner->StopRequested();
    else if (code == kNotifyGradientPath)
        m_owner->OnEditorRecord(count, args);
}

void CGBEListener::OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) {}

// ---- the tool's operations -----------------------------------------------------------------------------

int GradBrushEditDragger::Reset(DrawingStruct* drawing) {
    // The old model is erased while m_drawing still names the drawing it was drawn in, before the
    // base's Reset runs and FreeModel drops it.
    if (drawing != m_drawing) DrawModel(kDrawRemove);
    FreeModel();
    if (drawing && m_setupCount > 0 && m_setupArgs) {
        const int r = EDBaseDragger::Reset(drawing);
        // The listener is advised before the index is checked, so it stays in place when the
        // checks below fail; Reset without a drawing or the destructor drops it.
        AdviseListener();
        LONG index = 0;
        if (!gradpath::IntArg(m_setupArgs[0], &index)) return kAnswerEnd;
        m_data = GetGradientData(drawing, index, &m_dataSize);
        if (m_data) BuildModel(m_data, index);
        if (m_model) {
            GraphicAttach(m_model, drawing);
            Draw();
            return r;
        }
        return kAnswerEnd;
    }
    // A drawing without setup values ends the tool at once. Only a call without a drawing goes on
    // to drop the listener and announce that the tool has been left.
    if (drawing) return kAnswerEnd;
    UnadviseListener();
    m_data = nullptr;
    NotifyCommandName(kNotifyToolLeft, gradpath::kCommand);
    return kAnswerEnd;
}

bool GradBrushEditDragger::SelectPoint(int index) {
    // Prepares a drag, which only points of a custom gradient allow. Points after 0 are stored as
    // offsets, so the base is point 0 for them and zero for point 0 itself. With point 0 at
    // (10,10) and an offset of (3,4), the handle stands at (13,14).
    if (!m_data || m_type != GRADIENT_TYPE_CUSTOM) return false;
    const SHORT count = gradpath::HeaderOf(m_data).count;
    if (index < 0 || index >= count) return false;
    const gradpath::Point p0 = gradpath::PointAt(m_data, 0);
    m_baseX = index ? p0.x : 0.0;
    m_baseY = index ? p0.y : 0.0;
    const gradpath::Point p = gradpath::PointAt(m_data, index);
    m_moveX = p.x + m_baseX;
    m_moveY = p.y + m_baseY;
    return true;
}

int GradBrushEditDragger::NextPoint(VertexStruct* vertex, WORD flags) {
    if (!vertex) return 1;
    const double x = vertex->x, y = vertex->y;
    int answer = 1;
    const int h = HitHandle(x, y);
    if (h >= 0 && (flags & 0x1)) {
        // The editor hears of a click on a handle of any gradient type, even where SelectPoint
        // then refuses a drag.
        NotifyPath(2, h, nullptr);
        if (SelectPoint(h)) {
            m_moving = h;
            // Keeps the distance from the cursor to the point's centre, so the circle does not
            // jump when the drag begins. A click at (13.5,14) on the point at (13,14) gives
            // (-0.5,0).
            m_grabX = m_moveX - x;
            m_grabY = m_moveY - y;
        }
    } else {
        if (m_circle) answer += MoveHandle(x, y, flags);
        m_moving = -1;
    }
    return answer;
}

int GradBrushEditDragger::Drag(VertexStruct* vertex, WORD flags) {
    if (!vertex) return 1;
    int answer = 1;
    m_dragX = vertex->x;
    m_dragY = vertex->y;
    const int h = HitHandle(m_dragX, m_dragY);
    // The circle is looked at before MoveHandle can create it, so the move that starts a drag
    // still counts as hovering and kMoving follows with the next one.
    const int hover = m_circle ? kMoving : (h >= 0 ? kOverHandle : kAway);
    if (hover != m_hover) answer += kAnswerHoverChanged;
    m_hover = hover;
    return answer + MoveHandle(m_dragX, m_dragY, flags);
}

// While flag bit 0x1 is set and a point is held, the first call creates the circle and later calls
// move it. A call without the bit ends the drag and reports the new place. Without a held point or
// a circle it answers 0.
int GradBrushEditDragger::MoveHandle(double x, double y, WORD flags) {
    int answer = 0;
    if ((flags & 0x1) && m_moving >= 0) {
        if (!m_circle) {
            m_circle = NewPart(GRAPHIC_KIND_ARC);
            if (m_circle) {
                GraphicSetPenWidth(m_circle, kPenWidth);
                if (m_drawing) GraphicAttach(m_circle, m_drawing);
            }
            answer += kAnswerMoveStarted;
        } else {
            double tx = x + m_grabX, ty = y + m_grabY;
            if (DoubleVsDouble(&m_circleX, &tx) || DoubleVsDouble(&m_circleY, &ty)) {
                if (m_viewport) GraphicDrawEx2(m_circle, nullptr, m_viewport, kDrawRubber, 1, 0);
            }
        }
        if (m_circle) {
            m_circleX = x + m_grabX;
            m_circleY = y + m_grabY;
            // The grab distance is added so that the circle marks the point's new centre and not
            // the cursor.
            ArcSetXYR(m_circle, x + m_grabX, y + m_grabY, 0.0, m_handleRadius, 0);
            GraphicRegen(m_circle);
            if (m_viewport) GraphicDrawEx2(m_circle, nullptr, m_viewport, kDrawRubber, 1, 0);
        }
    }
    if ((flags & 0x1) || !m_circle) return answer;
    // Drawn once more at its last place before it is disposed of, because afterwards there is
    // nothing left to draw with.
    if (m_viewport) GraphicDrawEx2(m_circle, nullptr, m_viewport, kDrawRubber, 1, 0);
    GraphicDispose(&m_circle);
    // Turns the place back into the form the block stores. With base (10,10) and grab (-0.5,0), a
    // release at (20.5,14) puts the point at (20,14) and sends (10,4). The block is not changed
    // here; the handles stay put until the model is built anew.
    const double xy[2] = {x + m_grabX - m_baseX, y + m_grabY - m_baseY};
    if (m_moving >= 0) NotifyPath(3, m_moving, xy);
    m_moving = -1;
    // The circle is gone, so the hover state is found afresh from the model, and the added answer
    // reports the change.
    m_hover = HitHandle(x, y) >= 0 ? kOverHandle : kAway;
    return answer + kAnswerHoverChanged;
}

int GradBrushEditDragger::CanCancel() {
    return 1;
}

int GradBrushEditDragger::Cancel() {
    return 1;
}

int GradBrushEditDragger::CanDragDepressed() {
    return 1;
}

int GradBrushEditDragger::Level() {
    return 3;
}

// Depends on m_hover alone, which Drag and MoveHandle keep up to date and FreeModel sets back to
// kAway.
int GradBrushEditDragger::CurrentCursor() {
    switch (m_hover) {
    case kOverHandle: return kCursorOver;
    case kMoving: return kCursorMoving;
    default: return kCursorAway;
    }
}

int GradBrushEditDragger::GetPromptID() {
    // The prompt for a new position appears only while the circle exists, that is, during a drag;
    // otherwise the type alone decides.
    if (m_circle && (m_type == GRADIENT_TYPE_CUSTOM || m_type == GRADIENT_TYPE_CUSTOM_CURVED))
        return IDS_GRADPATH_NEWPOSITION;
    switch (m_type) {
    case GRADIENT_TYPE_LINEAR:
    case GRADIENT_TYPE_REFLECTED: return IDS_GRADPATH_EDGES;
    case GRADIENT_TYPE_RADIAL:
    case GRADIENT_TYPE_DIAMOND: return IDS_GRADPATH_BORDER;
    default: return IDS_GRADPATH_POINT;
    }
}

int GradBrushEditDragger::Draw() {
    DrawModel(kDrawShow);
    return 0;
}

int GradBrushEditDragger::Paint() {
    return Draw();
}

// Takes the handles off the view but keeps the model, so Draw can show them again without a
// rebuild.
int GradBrushEditDragger::Erase() {
    DrawModel(kDrawRemove);
    return 0;
}

const DraggerDefaultTreeInfo* GradBrushEditDragger::GetDefaultTreeInfo() {
    return nullptr;
}
