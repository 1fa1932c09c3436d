#include "summary.h"

#include "dialogplay.h"
#include "bodybounds.h"
#include "modeler3d.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace gxhost {

namespace {

const char* KindName(int kind) {
    switch (kind) {
    case GRAPHIC_KIND_PLAIN:
        return "plain";
    case GRAPHIC_KIND_ARC:
        return "arc";
    case GRAPHIC_KIND_MESH:
        return "mesh";
    case GRAPHIC_KIND_VIEWPORT:
        return "viewport";
    case GRAPHIC_KIND_BLOCK:
        return "block";
    case GRAPHIC_KIND_TEXT:
        return "text";
    case GRAPHIC_KIND_GROUP:
        return "group";
    case GRAPHIC_KIND_CUSTOM:
        return "custom";
    case GRAPHIC_KIND_HIDDEN:
        return "hidden";
    case GRAPHIC_KIND_IMAGE:
        return "image";
    case GRAPHIC_KIND_EED:
        return "extended data";
    case GRAPHIC_KIND_INSERT:
        return "insert";
    case GRAPHIC_KIND_SURFACE:
        return "surface";
    case GRAPHIC_KIND_INTERNAL:
        return "internal";
    default:
        return nullptr;
    }
}

// The decimals that show the coordinates of a drawing whose largest side (or, for a point, largest
// coordinate) is `size` to better than a millionth of it.
int DecimalsFor(double size) {
    if (!(size > 0) || !std::isfinite(size)) return 6;
    return std::clamp(6 - static_cast<int>(std::floor(std::log10(size))), 0, 17);
}

// A coordinate with that many decimals at most: trailing zeros and a bare point dropped.
std::string Number(double value, int decimals) {
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "?";
    std::string text(buffer, end);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

// The kind a user knows a graphic as: a regen method's graphic by its method's description (a
// dimension, a curve, a body ...), the host's own polylines as lines, polylines and shapes (closed
// ones), other graphics by the host's kind; empty for a kind without a name.
std::string KindOf(GraphicStruct* g) {
    const int kind = GraphicRecKind(g);
    if (kind == GRAPHIC_KIND_CUSTOM) {
        if (const LONG method = GraphicRecRegenID(g)) {
            char description[256] = "";
            AppStruct* app = GraphicGetApp(g);
            if (app && RegenMethodDescription(app, method, description, sizeof description) > 0) {
                std::string name = description;
                for (char& c : name)
                    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
                return name;
            }
            return "custom";
        }
        const LONG vertices = GraphicVertexCount(g);
        if (GraphicRecClosed(g) & GRAPHIC_CLOSED) return "shape";
        if (vertices == 2) return "line";
        return "polyline";
    }
    const char* name = KindName(kind);
    return name ? name : std::string();
}

struct SpaceCounts {
    long total = 0;
    // By the host's kind, then the name a user knows it by.
    std::map<std::pair<int, std::string>, long> byKind;
};

// A solid's body whose exact box waits: the box that holds it, low x, y, z then high.
struct PendingBody {
    GraphicStruct* graphic;
    MatrixStruct* toWorld; // owned; null = identity
    double bounds[6];
    bool measured = false;
};

// Grows extents by the shape of a graphic, carried to the world by toWorld: the box of a B-spline
// curve (not of its control points), else of its vertices.
void AddShapeExtents(GraphicStruct* g, const MatrixStruct* toWorld, ExtentsStruct* extents, VertexStruct* scratch) {
    if (GraphicAddCurveExtents(g, extents, toWorld)) return;
    HostPosition vpos = 0;
    for (VertexStruct* v = GraphicVertexFirst(g, &vpos); v != nullptr; v = GraphicVertexNext(g, &vpos)) {
        VertexSetFrom(scratch, v);
        if (toWorld != nullptr) VertexTransform(scratch, toWorld);
        ExtentsAddPoint(extents, VertexGetX(scratch), VertexGetY(scratch), VertexGetZ(scratch));
    }
}

// Grows extents by what a graphic shows, carried to the world by toWorld (null: the identity): the
// box of a solid's body, of a B-spline curve (not of its control points), else of its vertices; and
// what a regen method generated for it (a tolerance's frame and texts), in its frame. A body whose
// box that holds it can be had quickly waits in `pending` (MeasureBodies) instead.
void AddOwnExtents(GraphicStruct* g, const MatrixStruct* toWorld, ExtentsStruct* extents, VertexStruct* scratch,
                   std::vector<PendingBody>& pending) {
    if (GraphicGetAcisProperty(g) != nullptr) {
        ExtentsStruct* bounds = ExtentsNewEx();
        if (GraphicAddBodyBounds(g, bounds, toWorld)) {
            pending.push_back({g, toWorld != nullptr ? MatrixCopyEx(toWorld) : nullptr,
                               {ExtentsGetX1(bounds), ExtentsGetY1(bounds), ExtentsGetZ1(bounds),
                                ExtentsGetX2(bounds), ExtentsGetY2(bounds), ExtentsGetZ2(bounds)}});
        } else if (!GraphicAddBodyExtents(g, extents, toWorld)) {
            AddShapeExtents(g, toWorld, extents, scratch);
        }
        ExtentsDispose(&bounds);
    } else {
        AddShapeExtents(g, toWorld, extents, scratch);
    }
    ExtentsStruct* generated = ExtentsNewEx();
    HostPosition pos = 0;
    for (GraphicStruct* c = GraphicFirst(g, &pos, 0, GRAPHIC_CHILD_GENERATED); c != nullptr;
         c = GraphicNext(g, &pos, 0, GRAPHIC_CHILD_GENERATED))
        if (GraphicGetExactExtents(c, generated, toWorld) != 0) ExtentsUnion(extents, generated);
    ExtentsDispose(&generated);
}

// Grows extents by the exact boxes of the pending bodies, measuring only those that can reach past
// the rest: the exact box of a body lies within its bounds, so on each side, with the bodies taken by
// how far their bounds reach, the first whose bounds reach no further than the extents so far ends
// the side. The extents come out as if every body were measured, at the cost of those at the edges.
void MeasureBodies(std::vector<PendingBody>& pending, ExtentsStruct* extents, VertexStruct* scratch) {
    std::vector<size_t> order(pending.size());
    for (int side = 0; side < 6; ++side) {
        const int axis = side % 3;
        const bool high = side >= 3;
        // How far a box reaches outwards on this side.
        auto reach = [&](size_t i) { return high ? pending[i].bounds[side] : -pending[i].bounds[side]; };
        auto reached = [&] {
            const double values[6] = {ExtentsGetX1(extents), ExtentsGetY1(extents), ExtentsGetZ1(extents),
                                      ExtentsGetX2(extents), ExtentsGetY2(extents), ExtentsGetZ2(extents)};
            return high ? values[3 + axis] : -values[axis];
        };
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return reach(a) > reach(b); });
        for (size_t i : order) {
            if (ExtentsValid(extents) && reach(i) <= reached()) break;
            PendingBody& body = pending[i];
            if (body.measured) continue;
            body.measured = true;
            if (!GraphicAddBodyExtents(body.graphic, extents, body.toWorld))
                AddShapeExtents(body.graphic, body.toWorld, extents, scratch);
        }
    }
    for (PendingBody& body : pending)
        if (body.toWorld != nullptr) MatrixDispose(&body.toWorld);
    pending.clear();
}

// Counts the graphics below root (the root itself excluded) and, when extents is given, grows it
// by what each graphic shows (AddOwnExtents) carried through the matrices of the graphic and its
// ancestors, by arcs and by the contents of the blocks that inserts place.
SpaceCounts WalkSpace(GraphicStruct* root, ExtentsStruct* extents) {
    SpaceCounts counts;
    if (root == nullptr) return counts;
    VertexStruct* scratch = VertexNewEx();
    ExtentsStruct* box = ExtentsNewEx();
    struct Item {
        GraphicStruct* graphic;
        MatrixStruct* toWorld; // owned; null = identity
    };
    std::vector<Item> stack;
    std::vector<PendingBody> pending;
    auto push = [&](GraphicStruct* g, const MatrixStruct* parentToWorld) {
        // The host measures an arc from its record, and an insert by the block it places.
        const int kind = GraphicRecKind(g);
        if (extents != nullptr && (kind == GRAPHIC_KIND_ARC || kind == GRAPHIC_KIND_INSERT) &&
            GraphicGetExactExtents(g, box, parentToWorld) != 0)
            ExtentsUnion(extents, box);
        const MatrixStruct* own = GraphicGetMatrix(g);
        MatrixStruct* toWorld = nullptr;
        if (own != nullptr)
            toWorld = MatrixMatrixMultiplyEx(parentToWorld, own); // own first, then the parent's
        else if (parentToWorld != nullptr)
            toWorld = MatrixCopyEx(parentToWorld);
        stack.push_back({g, toWorld});
    };
    push(root, nullptr);
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        if (item.graphic != root) {
            ++counts.total;
            ++counts.byKind[{GraphicRecKind(item.graphic), KindOf(item.graphic)}];
        }
        if (extents != nullptr) AddOwnExtents(item.graphic, item.toWorld, extents, scratch, pending);
        HostPosition pos = 0;
        for (GraphicStruct* c = GraphicFirst(item.graphic, &pos); c != nullptr;
             c = GraphicNext(item.graphic, &pos))
            push(c, item.toWorld);
        if (item.toWorld != nullptr) MatrixDispose(&item.toWorld);
    }
    if (extents != nullptr) MeasureBodies(pending, extents, scratch);
    ExtentsDispose(&box);
    VertexDispose(&scratch);
    return counts;
}

void PrintSpace(const char* name, const SpaceCounts& counts, std::ostream& out) {
    out << name << ": " << counts.total << (counts.total == 1 ? " graphic" : " graphics") << "\n";
    for (const auto& [kind, n] : counts.byKind) {
        out << "  ";
        if (!kind.second.empty())
            out << TerminalText(kind.second);
        else
            out << "kind " << kind.first;
        out << ": " << n << "\n";
    }
}

std::vector<std::string> EntryNames(TableStruct* table) {
    std::vector<std::string> names;
    if (table == nullptr) return names;
    char name[260];
    HostPosition pos = 0;
    for (TableEntry e = TableEntryFirst(table, &pos); e != 0; e = TableEntryNext(table, &pos)) {
        int n = TableEntryGetName(table, e, name, sizeof name);
        names.emplace_back(name, n > 0 ? static_cast<size_t>(n) : 0);
    }
    return names;
}

// The count and the first names; a longer list ends with how many more there are.
void PrintNames(const char* what, const std::vector<std::string>& names, std::ostream& out) {
    constexpr size_t kShown = 10;
    out << what << ": " << names.size();
    for (size_t i = 0; i < names.size() && i < kShown; ++i)
        out << (i == 0 ? " (" : ", ") << TerminalText(names[i]);
    if (names.size() > kShown) out << " and " << names.size() - kShown << " more";
    out << (names.empty() ? "\n" : ")\n");
}

} // namespace

void PrintDrawingSummary(DrawingStruct* drawing, std::ostream& out) {
    ExtentsStruct* extents = ExtentsNewEx();
    PrintSpace("model space", WalkSpace(DrawingGetModelRoot(drawing), extents), out);
    PrintSpace("paper space", WalkSpace(DrawingGetPaperRoot(drawing), nullptr), out);
    PrintNames("layers", EntryNames(LayerGetHandle(drawing)), out);
    PrintNames("blocks", EntryNames(BlocksFromDrawing(drawing)), out);
    if (ExtentsValid(extents)) {
        const double low[3] = {ExtentsGetX1(extents), ExtentsGetY1(extents), ExtentsGetZ1(extents)};
        const double high[3] = {ExtentsGetX2(extents), ExtentsGetY2(extents), ExtentsGetZ2(extents)};
        double side = 0, reach = 0;
        for (int i = 0; i < 3; ++i) {
            side = std::max(side, high[i] - low[i]);
            reach = std::max({reach, std::fabs(low[i]), std::fabs(high[i])});
        }
        const int decimals = DecimalsFor(side > 0 ? side : reach);
        auto point = [&](const double (&p)[3]) {
            return "(" + Number(p[0], decimals) + ", " + Number(p[1], decimals) + ", " + Number(p[2], decimals) + ")";
        };
        out << "extents: " << point(low) << " - " << point(high) << "\n";
    } else
        out << "extents: none (nothing in model space to measure)\n";
    ExtentsDispose(&extents);
}

} // namespace gxhost
