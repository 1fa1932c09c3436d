// Graphic properties beyond the basic pen and brush: pen scale and scale system, brush details,
// thickness, hyperlink, material, state marks, reference point, space mode and flatness.
#include "records.h"
#include "undo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool NearZero(double v) {
    const double zero = 0.0;
    return DoubleVsDouble(&v, &zero) == 0;
}

// Whether the graphic's own points (through `frame`, its parent's coordinates -> reference) have z = 0.
bool OwnPointsFlat(const GraphicStruct* g, const MatrixStruct& frame) {
    // The first point off the plane settles the answer. A graphic with neither vertices nor an arc
    // counts as flat.
    for (const VertexStruct& v : g->vertices) {
        double x = v.x, y = v.y, z = v.z;
        hostgeom::TransformPoint(&frame, x, y, z);
        if (!NearZero(z)) return false;
    }
    if (g->arc) {
        const double* m = frame.m;
        double c[3], u[3], w[3];
        hostdb::ArcFrame(*g->arc, c, u, w);
        // The centre is a point, so it takes the frame's translation as well; the axes below are
        // directions and must not.
        hostgeom::TransformPoint(&frame, c[0], c[1], c[2]);
        // The axes' z parts through the linear part of the frame.
        const double uz = u[0] * m[2] + u[1] * m[6] + u[2] * m[10];
        const double wz = w[0] * m[2] + w[1] * m[6] + w[2] * m[10];
        // Points of the arc are the centre plus multiples of the two axes, so these three z values
        // decide for the whole curve without sampling it.
        if (!NearZero(c[2]) || !NearZero(uz) || !NearZero(wz)) return false;
    }
    return true;
}

// Whether every point of g and its subtree, each through the matrices on its way up to g's parent,
// has z = 0. A walk with a stack of its own, so that the depth of the tree costs no call stack.
bool SubtreeFlat(const GraphicStruct* g) {
    // The frame is held by index because `frames` grows during the walk and may move its elements,
    // which would leave a pointer dangling.
    struct Pending {
        const GraphicStruct* graphic;
        size_t parentFrame; // index in `frames`
    };
    std::vector<MatrixStruct> frames(1); // the identity: g's parent's coordinates
    std::vector<Pending> pending{{g, 0}};
    while (!pending.empty()) {
        const Pending p = pending.back();
        pending.pop_back();
        size_t frame = p.parentFrame;
        if (p.graphic->matrix) {
            // Frames are kept for the walk's length: a graphic with a matrix adds one.
            MatrixStruct own;
            // The graphic's own matrix goes first and the accumulated parent frame second, giving
            // own coordinates -> reference in one matrix. The product is built in a local and only
            // then appended, since appending may move the frame being read.
            hostgeom::Multiply4(p.graphic->matrix->m, frames[frame].m, own.m);
            frames.push_back(own);
            frame = frames.size() - 1;
        }
        if (!OwnPointsFlat(p.graphic, frames[frame])) return false;
        // Children inherit the index of the frame just used. If g has a matrix (index 1), a child
        // without one is tested in frame 1, while a child with one adds its own product and passes
        // that index down.
        for (const GraphicStruct* c = p.graphic->last; c; c = c->prev)
            pending.push_back({c, frame});
    }
    return true;
}

// Sets a rare value: a graphic without rare values that is given the default keeps none.
template <class T, class V>
void SetRare(GraphicStruct* g, T GraphicRare::*field, V&& value) {
    static const GraphicRare kDefaults;
    // The shortcut holds only while there are no rare values. Once they exist, a default has to be
    // written too, or the earlier value would stay.
    if (!g || (!g->rare && kDefaults.*field == value)) return;
    hostdb::RareOf(g).*field = std::forward<V>(value);
}

} // namespace

extern "C" {

// ---- pen ----------------------------------------------------------------------------------------
double GraphicGetPenScale(GraphicStruct* g) {
    return g ? g->penScale : 1.0;
}
void GraphicSetPenScale(GraphicStruct* g, double scale) {
    if (g) g->penScale = scale;
}
BYTE GraphicGetScaleSystem(GraphicStruct* g) {
    return g ? hostdb::Rare(g).scaleSystem : BYTE{SCALE_SYSTEM_DEFAULT};
}
void GraphicSetScaleSystem(GraphicStruct* g, int system) {
    SetRare(g, &GraphicRare::scaleSystem, static_cast<BYTE>(system));
}
int GraphicGetWidthGeometric(GraphicStruct* g) {
    return g ? hostdb::Rare(g).widthGeometric : 0;
}
void GraphicSetWidthGeometric(GraphicStruct* g, int geometric) {
    SetRare(g, &GraphicRare::widthGeometric, geometric ? 1 : 0);
}

int GraphicGetColorIndex(GraphicStruct* g) {
    return g ? hostdb::Rare(g).fileColorIndex : -1;
}
void GraphicSetColorIndex(GraphicStruct* g, int index) {
    // The range is checked before narrowing to 16 bits: 40000 would otherwise wrap to -25536,
    // whereas here it becomes -1, the same answer a null graphic gives.
    SetRare(g, &GraphicRare::fileColorIndex, static_cast<int16_t>(index >= 0 && index <= 0x7FFF ? index : -1));
}

void GraphicSetPen(GraphicStruct* target, GraphicStruct* source) {
    if (!target || !source || target == source) return;
    target->penColor = source->penColor;
    target->penStyle = source->penStyle;
    target->penWidth = source->penWidth;
    target->penScale = source->penScale;
    // When neither side has rare values both already read as defaults. When only the target has
    // them, they must still be overwritten with the source's defaults.
    if (source->rare || target->rare) {
        GraphicRare& t = hostdb::RareOf(target);
        const GraphicRare& s = hostdb::Rare(source);
        t.scaleSystem = s.scaleSystem;
        t.widthGeometric = s.widthGeometric;
        t.fileColorIndex = s.fileColorIndex;
    }
}

// Copies only brush fields, as GraphicSetPen copies only pen fields; the rest of the target's rare
// values, such as thickness or hyperlink, stays untouched.
void GraphicSetBrush(GraphicStruct* target, GraphicStruct* source) {
    if (!target || !source || target == source) return;
    target->brushStyle = source->brushStyle;
    target->brushColor = source->brushColor;
    target->brushWinding = source->brushWinding;
    if (source->rare || target->rare) {
        GraphicRare& t = hostdb::RareOf(target);
        const GraphicRare& s = hostdb::Rare(source);
        t.brushBackground = s.brushBackground;
        t.brushScale = s.brushScale;
        t.brushAngle = s.brushAngle;
        t.brushOriginX = s.brushOriginX;
        t.brushOriginY = s.brushOriginY;
        t.hatchCross = s.hatchCross;
        t.brushTransparency = s.brushTransparency;
    }
}

// ---- brush --------------------------------------------------------------------------------------
WORD GraphicGetBrushWinding(GraphicStruct* g) {
    return g ? g->brushWinding : 1;
}
void GraphicSetBrushWinding(GraphicStruct* g, int winding) {
    if (g) g->brushWinding = static_cast<WORD>(winding);
}
double GraphicGetBrushScale(GraphicStruct* g) {
    return g ? hostdb::Rare(g).brushScale : 1.0;
}
void GraphicSetBrushScale(GraphicStruct* g, double scale) {
    SetRare(g, &GraphicRare::brushScale, scale);
}
double GraphicGetBrushAngle(GraphicStruct* g) {
    return g ? hostdb::Rare(g).brushAngle : 0.0;
}
void GraphicSetBrushAngle(GraphicStruct* g, double angle) {
    SetRare(g, &GraphicRare::brushAngle, angle);
}
void GraphicSetBrushOrigin(GraphicStruct* g, double x, double y) {
    SetRare(g, &GraphicRare::brushOriginX, x);
    SetRare(g, &GraphicRare::brushOriginY, y);
}
BYTE GraphicGetHatchCross(GraphicStruct* g) {
    return g ? hostdb::Rare(g).hatchCross : 0;
}
void GraphicSetHatchCross(GraphicStruct* g, int cross) {
    SetRare(g, &GraphicRare::hatchCross, BYTE{cross ? BYTE{1} : BYTE{0}});
}

int GraphicGetBrushTransparency(GraphicStruct* g) {
    return g ? hostdb::Rare(g).brushTransparency : 0;
}
void GraphicSetBrushTransparency(GraphicStruct* g, int percent) {
    // Clamping comes before the cast to BYTE: 300 is stored as 100, where a bare cast would give
    // 44.
    SetRare(g, &GraphicRare::brushTransparency, BYTE(std::clamp(percent, 0, 100)));
}

// Each named output may be null and is then skipped. The three unnamed pointers are never written,
// and a null graphic leaves all outputs unchanged.
int BrushGetAttributes(GraphicStruct* g, double* scale, double* angle, void*, void*, void*, double* originX,
                       double* originY) {
    if (!g) return 0;
    const GraphicRare& rare = hostdb::Rare(g);
    if (scale) *scale = rare.brushScale;
    if (angle) *angle = rare.brushAngle;
    if (originX) *originX = rare.brushOriginX;
    if (originY) *originY = rare.brushOriginY;
    return 1;
}

// ---- thickness and solids -----------------------------------------------------------------------
double GraphicGetThickness(GraphicStruct* g) {
    return g ? hostdb::Rare(g).thickness : 0.0;
}
void GraphicSetThickness(GraphicStruct* g, double thickness) {
    SetRare(g, &GraphicRare::thickness, thickness);
}
int GraphicGetThicknessBody(GraphicStruct* g) {
    return g ? hostdb::Rare(g).thicknessBody : 0;
}
void GraphicSetThicknessBody(GraphicStruct* g, int body) {
    SetRare(g, &GraphicRare::thicknessBody, body ? 1 : 0);
}
int GraphicGetSolid(GraphicStruct* g) {
    return g ? hostdb::Rare(g).solid : 0;
}
void GraphicSetSolid(GraphicStruct* g, int solid) {
    SetRare(g, &GraphicRare::solid, solid ? 1 : 0);
}

// ---- hyperlink and material ---------------------------------------------------------------------
int GraphicGetHyperlink(GraphicStruct* g, char** text) {
    if (!text) return -1;
    *text = nullptr;
    const std::string& link = hostdb::Rare(g).hyperlink;
    // No hyperlink answers -1 with *text null, so a result of 0 does not occur.
    if (link.empty()) return -1;
    *text = new char[link.size() + 1];
    // The copy includes the terminating zero, which the returned length leaves out: a link of 10
    // characters takes 11 bytes and returns 10. The caller owns the array and releases it with
    // delete[].
    std::memcpy(*text, link.c_str(), link.size() + 1);
    return static_cast<int>(link.size());
}

void GraphicSetHyperlink(GraphicStruct* g, const char* text) {
    // Null and empty text both clear the link.
    SetRare(g, &GraphicRare::hyperlink, std::string(text ? text : ""));
}

int GraphicGetMaterial(GraphicStruct* g, char* buf, int size, int) {
    return hostdb::CopyText(g ? hostdb::Rare(g).material : std::string(), buf, size);
}

void GraphicSetMaterial(GraphicStruct* g, const char* name) {
    SetRare(g, &GraphicRare::material, std::string(name ? name : ""));
}

// ---- state marks --------------------------------------------------------------------------------
int GraphicSetDirty(GraphicStruct* g, int dirty) {
    if (!g) return 0;
    g->dirty = dirty != 0;
    return 1;
}
int GraphicGetDirty(GraphicStruct* g) {
    return g && g->dirty ? 1 : 0;
}
void GraphicSetExtentsDirty(GraphicStruct* g, int dirty) {
    if (g) g->extentsDirty = dirty != 0;
}
int GraphicGetExtentsDirty(GraphicStruct* g) {
    return g && g->extentsDirty ? 1 : 0;
}
void GraphicSetSelected(GraphicStruct* g, int selected) {
    // The undo record is made before the flag changes, while the graphic still holds its previous
    // selection state.
    hostdb::UndoRecordSelection(g, selected);
    if (g) g->selected = selected != 0;
}
int GraphicGetSelected(GraphicStruct* g) {
    return g && g->selected ? 1 : 0;
}

// ---- placement ----------------------------------------------------------------------------------
VertexStruct* GraphicGetReferencePoint(GraphicStruct* g) {
    if (!g) return nullptr;
    // A reference point of its own takes precedence over anything derived from the geometry.
    if (VertexStruct* own = GraphicGetOwnReferencePoint(g)) return own;
    // For plain graphics the result is the first vertex itself, so writing through it moves the
    // geometry; without vertices it is null.
    if (!g->arc && !g->insert) return g->vertices.empty() ? nullptr : &g->vertices.front();
    // The derived point needs storage that outlives the call, so it is kept in the rare values,
    // which this getter may therefore create. It is refilled on each call, and writing to it moves
    // neither the arc nor the insert.
    VertexStruct& r = hostdb::RareOf(g).refPoint;
    if (g->arc) {
        r.x = g->arc->cx;
        r.y = g->arc->cy;
        r.z = g->arc->cz;
        return &r;
    }
    if (g->insert) {
        // Elements 12 to 14 are the translation of the insert's matrix, its insertion position.
        r.x = g->insert->matrix.m[12];
        r.y = g->insert->matrix.m[13];
        r.z = g->insert->matrix.m[14];
        return &r;
    }
    return g->vertices.empty() ? nullptr : &g->vertices.front();
}

int GraphicGetSpaceMode(GraphicStruct* g) {
    // A negative mode means inherit: the nearest graphic from g upwards with a mode of 0 or more
    // decides. With -1 on g, -1 on its parent and 0 on the root the answer is 0; if none has one,
    // it is 1.
    for (const GraphicStruct* p = g; p; p = p->parent)
        if (p->spaceMode >= 0) return p->spaceMode;
    return 1;
}

void GraphicSetSpaceMode(GraphicStruct* g, int mode, int) {
    // A negative mode is stored as 1, so this setter cannot put a graphic back to inheriting.
    if (g) g->spaceMode = mode < 0 ? 1 : mode;
}

int GraphicIs2D(GraphicStruct* g) {
    // The graphic's own matrix counts, those of its ancestors do not: a flat drawing inside a
    // tilted parent is still 2D.
    return g && SubtreeFlat(g) ? 1 : 0;
}

} // extern "C"
