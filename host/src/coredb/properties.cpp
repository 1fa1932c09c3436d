// Graphic properties beyond the basic pen and brush: pen scale and scale system, brush details,
// thickness, hyperlink, material, state marks, reference point, space mode and flatness.
#include "records.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool NearZero(double v) {
    const double zero = 0.0;
    return DoubleVsDouble(&v, &zero) == 0;
}

// Whether the graphic's own points (through `frame`, its parent's coordinates -> reference) have z = 0.
bool OwnPointsFlat(const GraphicStruct* g, const MatrixStruct& frame) {
    for (const VertexStruct& v : g->vertices) {
        double x = v.x, y = v.y, z = v.z;
        hostgeom::TransformPoint(&frame, x, y, z);
        if (!NearZero(z)) return false;
    }
    if (g->arc) {
        const double* m = frame.m;
        double c[3], u[3], w[3];
        hostdb::ArcFrame(*g->arc, c, u, w);
        hostgeom::TransformPoint(&frame, c[0], c[1], c[2]);
        // The axes' z parts through the linear part of the frame.
        const double uz = u[0] * m[2] + u[1] * m[6] + u[2] * m[10];
        const double wz = w[0] * m[2] + w[1] * m[6] + w[2] * m[10];
        if (!NearZero(c[2]) || !NearZero(uz) || !NearZero(wz)) return false;
    }
    return true;
}

// Whether every point of g and its subtree, each through the matrices on its way up to g's parent,
// has z = 0. A walk with a stack of its own, so that the depth of the tree costs no call stack.
bool SubtreeFlat(const GraphicStruct* g) {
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
            hostgeom::Multiply4(p.graphic->matrix->m, frames[frame].m, own.m);
            frames.push_back(own);
            frame = frames.size() - 1;
        }
        if (!OwnPointsFlat(p.graphic, frames[frame])) return false;
        for (const GraphicStruct* c = p.graphic->last; c; c = c->prev)
            pending.push_back({c, frame});
    }
    return true;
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
    return g ? g->scaleSystem : BYTE{SCALE_SYSTEM_DEFAULT};
}
void GraphicSetScaleSystem(GraphicStruct* g, int system) {
    if (g) g->scaleSystem = static_cast<BYTE>(system);
}
int GraphicGetWidthGeometric(GraphicStruct* g) {
    return g ? g->widthGeometric : 0;
}
void GraphicSetWidthGeometric(GraphicStruct* g, int geometric) {
    if (g) g->widthGeometric = geometric ? 1 : 0;
}

void GraphicSetPen(GraphicStruct* target, GraphicStruct* source) {
    if (!target || !source || target == source) return;
    target->penColor = source->penColor;
    target->penStyle = source->penStyle;
    target->penWidth = source->penWidth;
    target->penScale = source->penScale;
    target->scaleSystem = source->scaleSystem;
    target->widthGeometric = source->widthGeometric;
}

void GraphicSetBrush(GraphicStruct* target, GraphicStruct* source) {
    if (!target || !source || target == source) return;
    target->brushStyle = source->brushStyle;
    target->brushColor = source->brushColor;
    target->brushBackground = source->brushBackground;
    target->brushWinding = source->brushWinding;
    target->brushScale = source->brushScale;
    target->brushAngle = source->brushAngle;
    target->brushOriginX = source->brushOriginX;
    target->brushOriginY = source->brushOriginY;
    target->hatchCross = source->hatchCross;
}

// ---- brush --------------------------------------------------------------------------------------
WORD GraphicGetBrushWinding(GraphicStruct* g) {
    return g ? g->brushWinding : 1;
}
void GraphicSetBrushWinding(GraphicStruct* g, int winding) {
    if (g) g->brushWinding = static_cast<WORD>(winding);
}
double GraphicGetBrushScale(GraphicStruct* g) {
    return g ? g->brushScale : 1.0;
}
void GraphicSetBrushScale(GraphicStruct* g, double scale) {
    if (g) g->brushScale = scale;
}
double GraphicGetBrushAngle(GraphicStruct* g) {
    return g ? g->brushAngle : 0.0;
}
void GraphicSetBrushAngle(GraphicStruct* g, double angle) {
    if (g) g->brushAngle = angle;
}
void GraphicSetBrushOrigin(GraphicStruct* g, double x, double y) {
    if (!g) return;
    g->brushOriginX = x;
    g->brushOriginY = y;
}
BYTE GraphicGetHatchCross(GraphicStruct* g) {
    return g ? g->hatchCross : 0;
}
void GraphicSetHatchCross(GraphicStruct* g, int cross) {
    if (g) g->hatchCross = cross ? 1 : 0;
}

int BrushGetAttributes(GraphicStruct* g, double* scale, double* angle, void*, void*, void*, double* originX,
                       double* originY) {
    if (!g) return 0;
    if (scale) *scale = g->brushScale;
    if (angle) *angle = g->brushAngle;
    if (originX) *originX = g->brushOriginX;
    if (originY) *originY = g->brushOriginY;
    return 1;
}

// ---- thickness and solids -----------------------------------------------------------------------
double GraphicGetThickness(GraphicStruct* g) {
    return g ? g->thickness : 0.0;
}
void GraphicSetThickness(GraphicStruct* g, double thickness) {
    if (g) g->thickness = thickness;
}
int GraphicGetThicknessBody(GraphicStruct* g) {
    return g ? g->thicknessBody : 0;
}
void GraphicSetThicknessBody(GraphicStruct* g, int body) {
    if (g) g->thicknessBody = body ? 1 : 0;
}
int GraphicGetSolid(GraphicStruct* g) {
    return g ? g->solid : 0;
}
void GraphicSetSolid(GraphicStruct* g, int solid) {
    if (g) g->solid = solid ? 1 : 0;
}

// ---- hyperlink and material ---------------------------------------------------------------------
int GraphicGetHyperlink(GraphicStruct* g, char** text) {
    if (!text) return -1;
    *text = nullptr;
    if (!g || g->hyperlink.empty()) return -1;
    *text = new char[g->hyperlink.size() + 1];
    std::memcpy(*text, g->hyperlink.c_str(), g->hyperlink.size() + 1);
    return static_cast<int>(g->hyperlink.size());
}

void GraphicSetHyperlink(GraphicStruct* g, const char* text) {
    if (g) g->hyperlink = text ? text : "";
}

int GraphicGetMaterial(GraphicStruct* g, char* buf, int size, int) {
    return hostdb::CopyText(g ? g->material : std::string(), buf, size);
}

void GraphicSetMaterial(GraphicStruct* g, const char* name) {
    if (g) g->material = name ? name : "";
}

// ---- state marks --------------------------------------------------------------------------------
void GraphicSetDirty(GraphicStruct* g, int dirty) {
    if (g) g->dirty = dirty != 0;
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
    if (g) g->selected = selected != 0;
}
int GraphicGetSelected(GraphicStruct* g) {
    return g && g->selected ? 1 : 0;
}

// ---- placement ----------------------------------------------------------------------------------
VertexStruct* GraphicGetReferencePoint(GraphicStruct* g) {
    if (!g) return nullptr;
    VertexStruct& r = g->refPoint;
    if (g->arc) {
        r.x = g->arc->cx;
        r.y = g->arc->cy;
        r.z = g->arc->cz;
        return &r;
    }
    if (g->insert) {
        r.x = g->insert->matrix.m[12];
        r.y = g->insert->matrix.m[13];
        r.z = g->insert->matrix.m[14];
        return &r;
    }
    return g->vertices.empty() ? nullptr : &g->vertices.front();
}

int GraphicGetSpaceMode(GraphicStruct* g) {
    for (const GraphicStruct* p = g; p; p = p->parent)
        if (p->spaceMode >= 0) return p->spaceMode;
    return 1;
}

void GraphicSetSpaceMode(GraphicStruct* g, int mode, int) {
    if (g) g->spaceMode = mode < 0 ? 1 : mode;
}

int GraphicIs2D(GraphicStruct* g) {
    return g && SubtreeFlat(g) ? 1 : 0;
}

} // extern "C"
