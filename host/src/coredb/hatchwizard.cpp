// The hatch wizard: the outlines of the graphics it is given become the closed loops of a hatch.
#include "records.h"
#include "regengeometry.h"
#include "coredb/hatchwizard.h"

struct HatchWizardStruct {
    GraphicStruct* target = nullptr;
};

namespace {

// Adds the outline of g (through its own matrix, then `toWorld`) to the target.
bool AddOutline(GraphicStruct* target, GraphicStruct* g, const MatrixStruct* toWorld) {
    MatrixStruct* own = g->matrix ? MatrixMatrixMultiplyEx(toWorld, g->matrix.get()) : MatrixCopyEx(toWorld);
    bool added = false;
    if (g->regenId && g->regenId != AppRecBaseRegenID(GraphicGetApp(g)))
        RegenMethodRegen(GraphicGetApp(g), g->regenId, g);
    if (g->first) {
        for (GraphicStruct* c = g->first; c; c = c->next)
            added = AddOutline(target, c, own) || added;
    } else {
        VertexStruct* v = VertexNewEx();
        for (const hostdb::PathPoint& p : hostdb::PathOf(g)) {
            VertexSet(v, p.x, p.y, p.z);
            if (own) VertexTransform(v, own);
            // A loop starts with the pen up; the points after it are drawn.
            VertexSetFlags(v, p.drawn ? VERTEX_FLAG_DRAWN : 0);
            GraphicVertexAdd(target, v);
            added = true;
        }
        VertexDispose(&v);
    }
    MatrixDispose(&own);
    return added;
}

} // namespace

extern "C" {

HatchWizardStruct* HatchWizardNew(GraphicStruct* target, DrawingStruct*, int) {
    if (!target) return nullptr;
    auto* wizard = new HatchWizardStruct;
    wizard->target = target;
    return wizard;
}

int HatchWizardAddGraphic(HatchWizardStruct* wizard, GraphicStruct* graphic, const MatrixStruct* matrix) {
    if (!wizard || !graphic) return 0;
    // The graphic's own matrix applies first, then the one given, which the caller took from it: a
    // matrix given that is the graphic's own is applied once.
    const MatrixStruct* outer = matrix == graphic->matrix.get() ? nullptr : matrix;
    return AddOutline(wizard->target, graphic, outer) ? 1 : 0;
}

void HatchWizardFinish(HatchWizardStruct* wizard) {
    if (!wizard) return;
    wizard->target->closed |= GRAPHIC_CLOSED;
    delete wizard;
}

} // extern "C"
