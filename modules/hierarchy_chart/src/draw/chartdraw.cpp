// Measuring, building and drawing chart nodes, and the layout of the whole chart.
#include "chartdraw.h"

#include <coredb/notify.h>
#include <coredb/redraw.h>
#include <coredb/views.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace hierarchy_chart {
namespace {

constexpr int kKindArc = 2;
constexpr int kKindText = 6;
constexpr int kKindGroup = 7;
constexpr int kKindPolyline = 11;
constexpr int kHostStringDashed = 28814;
constexpr int kHostStringDotted = 28815;
constexpr LONG kShadowColour = 0x808080;
constexpr LONG kBoxFill = 0xFFFFFF;

const ChartUnits kImperial{0.15, 1.0 / 720, {0, 0.0625, 0.125}, 0.0625, 0.1, -0.1, 0};
const ChartUnits kMetric{4, 1.0 / 72, {0, 1.5, 3}, 1.5, 2, -2, 25};

double BorderWidth(const ChartUnits& u, int32_t border) {
    return u.border[std::clamp(border, 0, 2)];
}

uint32_t Shape(const ChartEntry& e) {
    return e.box.flags & kShapeMask;
}

// The extents of a graphic in its parent's coordinates.
struct Box {
    double x1, y1, x2, y2;
};
Box ExtentsOf(GraphicStruct* g) {
    const ExtentsStruct* e = GraphicGetExtents(g, nullptr, nullptr, 1, 0, 0, 0);
    return {ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetX2(e), ExtentsGetY2(e)};
}

void Move(GraphicStruct* g, double dx, double dy) {
    VertexStruct* v = VertexNewEx(dx, dy, 0);
    MatrixStruct* m = MatrixOffsetEx(nullptr, v);
    GraphicTransform(g, m);
    MatrixDispose(&m);
    VertexDispose(&v);
}

GraphicStruct* NewGraphic(int kind) {
    return GraphicNewEx(nullptr, -1, kind, 0, 1);
}

void AddVertex(GraphicStruct* g, VertexStruct* v, double x, double y) {
    VertexSet(v, x, y, 0);
    GraphicVertexAdd(g, v);
}

// Tells the host that `graphic` was added to `container`: an undo record of its own inside the run's,
// a scene update and a notify record around the added-graphic notification.
void ReportAddition(DrawingStruct* drawing, GraphicStruct* container, GraphicStruct* graphic) {
    CDbUndoRecord undo(drawing, "");
    CRenderSceneUpdate update;
    CDbnfGraphicVariant text("");
    CDbnfDrawingNotifyRecord record(drawing, &text);
    CDbnfGraphicVariant parent(container);
    CDbnfGraphicVariant added(graphic);
    NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_ADDED, 0, 3, &text, &parent, &added);
}

// A text line of the node: its own height, font and style bits.
GraphicStruct* NewTextLine(const std::string& text, const TextStyle& style, double height) {
    GraphicStruct* t = NewGraphic(kKindText);
    VertexStruct* origin = VertexNewEx(0, 0, 0);
    TextSetVWHAEx(t, origin, 0, height, 0, text.c_str(), 0x1000);
    VertexDispose(&origin);
    GraphicSetPenColor(t, LONG(style.colour));
    GraphicSetTextFont(t, style.fontName.c_str(), 0);
    int bits = 0;
    if (style.flags & kTextBold) bits |= 2;
    if (style.flags & kTextItalic) bits |= 1;
    if (style.flags & kTextUnderline) bits |= 0x100;
    GraphicSetTextStyle(t, bits);
    TextUpdate(t); // its frame in its font, which the placement measures
    return t;
}

// The id of the line style a host string names in the drawing's table, 0 when there is none.
LONG LineStyleNamed(DrawingStruct* drawing, int stringId) {
    if (!drawing) return 0;
    char name[260] = {};
    if (DBAPILoadString(stringId, name, sizeof name) <= 0) return 0;
    TableStruct* table = LineStyleGetHandle(drawing);
    return table ? TableEntryGetIDFirst(table, nullptr, name) : 0;
}

} // namespace

const ChartUnits& UnitsFor(bool metric) {
    return metric ? kMetric : kImperial;
}

bool DrawingIsMetric(DrawingStruct* drawing) {
    int system = 1;
    if (TableStruct* vars = drawing ? DrawingRecVarTable(drawing) : nullptr)
        TableGetIntVar(vars, DRAWING_VAR_MEASUREMENT_SYSTEM, &system);
    return (system & 2) != 0;
}

TextMeasure MeasureText(const ChartEntry& entry, bool metric) {
    TextMeasure m;
    // One memory device context per thread serves every measuring call (a chart measures each node
    // twice); it is given back when the thread ends.
    struct MeasuringDC {
        HDC dc = CreateCompatibleDC(nullptr);
        ~MeasuringDC() { DeleteDC(dc); }
    };
    thread_local MeasuringDC measuring;
    HDC dc = measuring.dc;
    const std::optional<std::string>* texts[3] = {&entry.text1, &entry.text2, &entry.text3};
    const TextStyle* styles[3] = {&entry.style1, &entry.style2, &entry.style3};
    for (int i = 0; i < 3; ++i) {
        const std::optional<std::string>& text = *texts[i];
        if (!text || (i > 0 && text->empty())) continue;
        const TextStyle& s = *styles[i];
        const int height = int(std::min<uint64_t>(uint64_t(s.size) * 10, 0x7FFFFFFF));
        HFONT font = CreateFontA(height, 0, 0, 0, (s.flags & kTextBold) ? FW_BOLD : FW_NORMAL,
                                 (s.flags & kTextItalic) ? 1 : 0, (s.flags & kTextUnderline) ? 1 : 0, 0,
                                 DEFAULT_CHARSET, 0, 0, 0, 0, s.fontName.c_str());
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, text->data(), int(std::min<size_t>(text->size(), 0x7FFFFFFF)), &size);
        SelectObject(dc, old);
        DeleteObject(font);
        m.line[i] = double(size.cy);
        m.width = std::max(m.width, double(size.cx));
        m.height += double(size.cy);
        m.tallest = std::max(m.tallest, double(size.cy));
    }
    const double k = UnitsFor(metric).perPixel;
    m.width *= k;
    m.height *= k;
    m.tallest *= k;
    for (double& h : m.line)
        h *= k;
    return m;
}

void BoxSize(const ChartEntry& entry, bool metric, double& width, double& height) {
    const TextMeasure m = MeasureText(entry, metric);
    double tw = m.width, th = m.height;
    const double tl = m.tallest;
    switch (Shape(entry)) {
    case kShapeSquare:
        tw = th = std::max(tw, th);
        break;
    case kShapeCircle:
        tw = th = std::hypot(tw, th) + tl;
        break;
    default:
        if (2 * th > tw) tw = 2 * th;
        break;
    }
    const double f = Shape(entry) == kShapeOval ? std::sqrt(2.0) : 1.0;
    const double border = BorderWidth(UnitsFor(metric), entry.box.border);
    width = (tw + tl) * f + border;
    height = (th + tl) * f + border;
}

GraphicStruct* BuildNodeGraphic(const ChartEntry& entry, DrawingStruct* drawing, ChartPoint c, ChartPoint& cell,
                                bool metric) {
    const ChartUnits& units = UnitsFor(metric);
    const TextMeasure m = MeasureText(entry, metric);
    double W = 0, H = 0;
    BoxSize(entry, metric, W, H);
    GraphicStruct* group = NewGraphic(kKindGroup);
    const double left = c.x - W / 2, right = c.x + W / 2, top = c.y + H / 2, bottom = c.y - H / 2;
    const uint32_t shape = Shape(entry);

    // The outline: an ellipse for a circle or an oval, a closed polyline for any other shape.
    GraphicStruct* outline = nullptr;
    if (shape == kShapeCircle || shape == kShapeOval) {
        outline = NewGraphic(kKindArc);
        ArcSetXYRRSE(outline, c.x, c.y, 0, W / 2, H / 2, 0, 0, 0);
    } else {
        outline = NewGraphic(kKindPolyline);
        VertexStruct* v = VertexNewEx();
        AddVertex(outline, v, left, top);
        AddVertex(outline, v, left, bottom);
        AddVertex(outline, v, right, bottom);
        AddVertex(outline, v, right, top);
        AddVertex(outline, v, left, top);
        VertexDispose(&v);
        GraphicRecSetClosed(outline, GRAPHIC_CLOSED);
    }
    GraphicSetScaleSystem(outline, 0);
    GraphicSetWidthGeometric(outline, 0);
    GraphicSetBrushStyle(outline, 1);

    // The shadow: a copy made before the outline gets its pen, behind the box.
    if (entry.box.shadow == 1) {
        VertexStruct* offset = VertexNewEx(units.shadowX, units.shadowY, 0);
        MatrixStruct* matrix = MatrixOffsetEx(nullptr, offset);
        GraphicStruct* shadow = GraphicCopyEx(outline, matrix, nullptr, 5);
        MatrixDispose(&matrix);
        VertexDispose(&offset);
        if (shadow) {
            GraphicSetBrushColor(shadow, kShadowColour);
            GraphicSetPenColor(shadow, kShadowColour);
            GraphicAdd(group, shadow);
        }
    }

    GraphicSetPenWidth(outline, BorderWidth(units, entry.box.border));
    const uint32_t line = entry.box.flags & kLineMask;
    if (line == kLineDotted || line == kLineDashed) {
        const LONG style = LineStyleNamed(drawing, line == kLineDotted ? kHostStringDotted : kHostStringDashed);
        if (metric && drawing) GraphicSetPenScale(outline, units.dashScale);
        if (style) GraphicSetPenStyle(outline, style);
    }
    GraphicSetBrushColor(outline, kBoxFill);
    GraphicSetPenColor(outline, LONG(entry.box.colour));
    GraphicAdd(group, outline);

    // The text area, centred on c.
    const double tw = m.width, th = m.height, tl = m.tallest;
    double aw = 0, ah = 0;
    if (shape == kShapeCircle) {
        const double d = W - 2 * tl;
        if (tw > 0 && th > 0) {
            aw = d / std::sqrt(1 + (th / tw) * (th / tw));
            ah = d / std::sqrt(1 + (tw / th) * (tw / th));
        } else {
            // A block without width or height: the square inscribed in the circle.
            aw = ah = std::max(d, 0.0) / std::sqrt(2.0);
        }
    } else if (shape == kShapeOval) {
        aw = tw + tl;
        ah = th + tl;
    } else {
        aw = W - tl;
        ah = H - tl;
    }
    const double aLeft = c.x - aw / 2, aRight = c.x + aw / 2, aTop = c.y + ah / 2, aBottom = c.y - ah / 2;

    // The text lines: text 1 when present, texts 2 and 3 when present and not empty.
    GraphicStruct* lines[3] = {nullptr, nullptr, nullptr};
    const std::optional<std::string>* texts[3] = {&entry.text1, &entry.text2, &entry.text3};
    const TextStyle* styles[3] = {&entry.style1, &entry.style2, &entry.style3};
    for (int i = 0; i < 3; ++i) {
        const std::optional<std::string>& text = *texts[i];
        if (!text || (i > 0 && text->empty())) continue;
        lines[i] = NewTextLine(*text, *styles[i], m.line[i]);
        GraphicAdd(group, lines[i]);
    }

    // Placement follows text 1's style bits for every line.
    const uint32_t flags = entry.style1.flags;
    for (GraphicStruct* t : lines) {
        if (!t) continue;
        const Box b = ExtentsOf(t);
        switch (flags & kTextHorizontalMask) {
        case kTextCentre: Move(t, ((aLeft + aRight) - (b.x1 + b.x2)) / 2, 0); break;
        case kTextRight: Move(t, aRight - b.x2, 0); break;
        case kTextLeft: Move(t, aLeft, 0); break;
        default: break;
        }
    }
    switch (flags & kTextVerticalMask) {
    case kTextMiddle: {
        double h[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            if (lines[i]) {
                const Box b = ExtentsOf(lines[i]);
                h[i] = b.y2 - b.y1;
            }
        // Each line's top goes to g/2 + m less the lines above it; the host's texts rise from their
        // baseline, so the move is measured from where the top lies at the origin.
        const double g = h[0] + h[1] + h[2];
        const double mid = (aTop + aBottom) / 2;
        double top = g / 2 + mid;
        for (int i = 0; i < 3; ++i) {
            if (lines[i]) Move(lines[i], 0, top - ExtentsOf(lines[i]).y2);
            top -= h[i];
        }
        break;
    }
    case kTextBottom: {
        double at = aBottom;
        for (int i = 2; i >= 0; --i) {
            if (!lines[i]) continue;
            Move(lines[i], 0, at - ExtentsOf(lines[i]).y1);
            at = ExtentsOf(lines[i]).y2;
        }
        break;
    }
    case kTextTop: {
        double at = aTop;
        for (int i = 0; i < 3; ++i) {
            if (!lines[i]) continue;
            Move(lines[i], 0, at - ExtentsOf(lines[i]).y2);
            at = ExtentsOf(lines[i]).y1;
        }
        break;
    }
    default: break;
    }

    cell.x = (cell.x - W) / 2;
    cell.y = (cell.y - H) / 2;
    return group;
}

GraphicStruct* DrawNode(const ChartEntry& entry, DrawingStruct* drawing, ChartPoint centre, ChartPoint& cell,
                        bool metric) {
    if (!drawing) return nullptr;
    GraphicStruct* group = BuildNodeGraphic(entry, drawing, centre, cell, metric);
    GraphicStruct* root = DrawingGetModelRoot(drawing);
    if (!GraphicAdd(root, group)) {
        GraphicDispose(&group);
        return nullptr;
    }
    ReportAddition(drawing, root, group);
    return group;
}

namespace {

// The run of one drawing: the cell size, the chart's size and the counts.
struct Layout {
    DrawingStruct* drawing;
    const ChartSettings& settings;
    double cw = 0, ch = 0;
    long added = 0;
};

// One level's cursor while placing: where the next cell goes and the attach points of the parent
// being built (null at the top level).
struct Cursor {
    double x = 0, y = 0;
    std::vector<ChartPoint>* attach = nullptr;
};

void Connect(Layout& run, const std::vector<ChartPoint>& points) {
    if (points.size() < 2) return;
    GraphicStruct* c = NewGraphic(kKindPolyline);
    VertexStruct* v = VertexNewEx();
    for (const ChartPoint& p : points)
        AddVertex(c, v, p.x, p.y);
    VertexDispose(&v);
    GraphicSetPenWidth(c, run.settings.thickness * UnitsFor(run.settings.metric).connectorStep);
    GraphicSetScaleSystem(c, 0);
    GraphicSetWidthGeometric(c, 0);
    GraphicStruct* root = DrawingGetModelRoot(run.drawing);
    if (!GraphicAdd(root, c)) {
        GraphicDispose(&c);
        return;
    }
    ReportAddition(run.drawing, root, c);
    ++run.added;
}

// Places one top-level subtree. Children are placed before their parent, so the walk keeps a frame
// per open node on an explicit stack: a chart of any depth places without recursion.
void PlaceSubtree(Layout& run, const ChartNode* top, Cursor& topCursor) {
    const bool vertical = run.settings.vertical;
    const double cw = run.cw, ch = run.ch;
    struct Frame {
        const ChartNode* node;
        Cursor* cursor;       // the level the node is placed on
        Cursor child;         // the level of its children
        std::vector<ChartPoint> attach;
        const ChartNode* next; // the next child to place
    };
    std::vector<std::unique_ptr<Frame>> stack;
    auto open = [&](const ChartNode* n, Cursor* cursor) {
        auto f = std::make_unique<Frame>();
        f->node = n;
        f->cursor = cursor;
        f->child.x = vertical ? cursor->x : cursor->x + cw;
        f->child.y = vertical ? cursor->y - ch : cursor->y;
        f->next = n->FirstChild();
        stack.push_back(std::move(f));
        stack.back()->child.attach = &stack.back()->attach;
    };
    open(top, &topCursor);
    while (!stack.empty()) {
        Frame& f = *stack.back();
        if (f.next) {
            const ChartNode* n = f.next;
            f.next = n->NextSibling();
            open(n, &f.child);
            continue;
        }
        Cursor& cur = *f.cursor;
        const Cursor& L = f.child;
        double x = cur.x, y = cur.y;
        if (vertical && L.x != cur.x) x = (cur.x + L.x - cw) / 2;
        if (!vertical && L.y != cur.y) y = (cur.y + L.y + ch) / 2;
        ChartPoint free{cw, ch};
        DrawNode(f.node->Entry(), run.drawing, {x + cw / 2, y - ch / 2}, free, run.settings.metric);
        if (run.drawing) ++run.added;
        if (vertical)
            free.x = 0;
        else
            free.y = 0;
        if (cur.attach) cur.attach->push_back(vertical ? ChartPoint{x + cw / 2, y - free.y} : ChartPoint{x + free.x, y - ch / 2});
        if (run.drawing) {
            const ChartPoint start = vertical ? ChartPoint{x + cw / 2, y - ch + free.y} : ChartPoint{x + cw - free.x, y - ch / 2};
            for (const ChartPoint& p : f.attach) {
                if (run.settings.treeLike)
                    Connect(run, {start, p});
                else if (vertical)
                    Connect(run, {start, {start.x, start.y - free.y}, {p.x, start.y - free.y}, p});
                else
                    Connect(run, {start, {start.x + free.x, start.y}, {start.x + free.x, p.y}, p});
            }
        }
        cur.x = vertical ? std::max(x + cw, L.x) : cur.x;
        cur.y = vertical ? cur.y : std::min(y - ch, L.y);
        stack.pop_back();
    }
}

} // namespace

long DrawChart(const ChartNode& root, DrawingStruct* drawing, const ChartSettings& settings) {
    const bool vertical = settings.vertical;
    // Pass 1: the largest box.
    double wm = 0, hm = 0;
    for (const ChartNode* n = root.FirstChild(); n; n = n->NextInPreorder(&root)) {
        double w = 0, h = 0;
        BoxSize(n->Entry(), settings.metric, w, h);
        wm = std::max(wm, w);
        hm = std::max(hm, h);
    }
    const double gap = UnitsFor(settings.metric).gap;
    Layout run{drawing, settings};
    run.cw = wm + 2 * gap;
    run.ch = hm + 2 * gap;

    // Pass 2: the extent of every subtree (the larger of its children's sum and its own cell) and the
    // number of levels, children before parents over an explicit stack.
    const double own = vertical ? run.cw : run.ch;
    double total = 0;
    int levels = 0;
    {
        struct Frame {
            const ChartNode* next;
            double sum;
        };
        std::vector<Frame> stack;
        for (const ChartNode* top = root.FirstChild(); top; top = top->NextSibling()) {
            stack.push_back({top->FirstChild(), 0});
            levels = std::max(levels, 1);
            while (!stack.empty()) {
                Frame& f = stack.back();
                if (f.next) {
                    const ChartNode* n = f.next;
                    f.next = n->NextSibling();
                    stack.push_back({n->FirstChild(), 0});
                    levels = std::max(levels, int(std::min<size_t>(stack.size(), INT32_MAX)));
                    continue;
                }
                const double ext = std::max(f.sum, own);
                stack.pop_back();
                if (stack.empty())
                    total += ext;
                else
                    stack.back().sum += ext;
            }
        }
    }
    const double width = vertical ? total : run.cw * levels;
    const double height = vertical ? run.ch * levels : total;

    const char* title = root.Entry().text1 ? root.Entry().text1->c_str() : "";
    CDbUndoRecord undo(drawing, title);
    CRenderSceneUpdate update;
    CDbnfGraphicVariant argument(title);
    CDbnfDrawingNotifyRecord record(drawing, &argument);

    // The title box above the chart.
    double tw = 0, th = 0;
    BoxSize(root.Entry(), settings.metric, tw, th);
    ChartPoint none{0, 0};
    if (DrawNode(root.Entry(), drawing, {width / 2, height + 0.75 * th}, none, settings.metric)) ++run.added;

    // Pass 3: placement.
    Cursor cursor;
    cursor.x = 0;
    cursor.y = height;
    for (const ChartNode* top = root.FirstChild(); top; top = top->NextSibling())
        PlaceSubtree(run, top, cursor);

    if (drawing) DrawingRedraw(drawing, DrawingGetActiveViewport(drawing, 0, 1, 0, 0), nullptr, 0);
    return run.added;
}

int PreviewNode(const ChartEntry& entry, HDC dc, const RECT& client, bool metric) {
    ChartPoint cell{0, 0};
    GraphicStruct* group = BuildNodeGraphic(entry, nullptr, {0, 0}, cell, metric);
    GraphicAttach(group, nullptr);
    ViewportStruct* viewport = ViewportNewEx(nullptr, 0);
    ViewportSetMultiView(viewport, 0);
    RECT r{client.left + 10, client.top + 10, client.right - 10, client.bottom - 10};
    ViewportSetRect(viewport, &r);
    ViewportSetDrawing(viewport, nullptr);
    ViewportSetGDIStuff(viewport, nullptr, dc, 1, 1);
    ViewportSetExtents(viewport, GraphicGetExtents(group, nullptr, nullptr, 3, 0, 0, 0));
    const int drawn = GraphicDrawEx2(group, 0, viewport, 1, 1, 0);
    GraphicDispose(&group);
    ViewportDispose(&viewport);
    return drawn;
}

} // namespace hierarchy_chart
