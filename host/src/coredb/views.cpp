// Viewports (matrix, camera, extents, space mode), named views owning a viewport each, and viewport
// graphics (kind 4) showing a named view through a layer set.
#include "picking_walk.h"
#include "mementos.h"
#include "records.h"
#include "viewobjects.h"
#include "appapi/dbnotifications.h"

#include "hostcom.h"

#include <algorithm>
#include <utility>

// Manages the life of viewports and the settings they carry, and lets named views and viewport
// graphics each keep their own copy of those settings. Copying is deep for matrix and camera, so a
// later change to a named view does not reach a graphic until its data is set again. A viewport
// owns the matrix and camera handed to it. Disposal and destruction both cut the wrapper and the
// COM object loose first, and disposal leaves viewports with another owner alive.
ViewportStruct::~ViewportStruct() {
    // The wrapper hears first, while the record is still whole.
    if (IWrapperNotifySink* sink = std::exchange(wrapper, nullptr)) sink->SetObject(nullptr);
    hostdb::DetachViewportComObject(this);
    // An attached context is restored and released while the window and saved level in the record
    // can still be read.
    ViewportDetachDC(this);
    HostHandleRelease(this);
}

namespace {

// Null for a null graphic or one without viewport data; the functions below use this as their test
// of the graphic's kind.
ViewportGraphicData* ViewportGraphic(GraphicStruct* g) {
    return g ? hostdb::Rare(g).viewportGraphic.get() : nullptr;
}

} // namespace

namespace hostdb {

// Copies space mode, matrix, camera and extents; drawing, rectangle, window and ownership stay the
// target's own. A missing matrix or camera in the source clears the target's, while a null source
// changes nothing.
void CopyViewportSettings(ViewportStruct* dst, const ViewportStruct* src) {
    if (!dst || !src || dst == src) return;
    dst->spaceMode = src->spaceMode;
    dst->matrix = src->matrix ? std::make_unique<MatrixStruct>(*src->matrix) : nullptr;
    dst->camera = src->camera ? std::make_unique<CameraStruct>(*src->camera) : nullptr;
    dst->extents = src->extents;
}

} // namespace hostdb

extern "C" {

// Fails with 0 for an empty name or one already in the table. The viewport passed in is only
// copied from and may be null, which leaves the new one at its defaults.
TableEntry NamedViewNew(DrawingStruct* d, const char* name, ViewportStruct* viewport) {
    bool ok = d && name && *name && !hostdb::FindEntryByName(d->views, name);
    hostdb::SetResult(ok);
    if (!ok) return 0;
    auto rec = std::make_unique<ViewRec>();
    rec->viewport = std::make_unique<ViewportStruct>();
    // Marks the viewport as the view's, so ViewportDispose will not delete it from under the
    // table.
    rec->viewport->owned = true;
    hostdb::CopyViewportSettings(rec->viewport.get(), viewport);
    const TableEntry id = hostdb::AddEntry(d->views, name, std::move(rec)).id;
    hostdb::AnnounceEntryAdded(d->views, id);
    hostdb::RecordEntryAdded(d->views, id);
    return id;
}

// ---- viewports ----------------------------------------------------------------------------------
ViewportStruct* ViewportNewEx(void*, int) {
    if (hostdb::FailsNow("ViewportNewEx")) {
        hostdb::SetResult(false);
        return nullptr;
    }
    hostdb::SetResult(true);
    return new ViewportStruct;
}

// Clears the caller's pointer in any case, but deletes the viewport only if no named view owns it
// and TakeListedViewport does not claim it.
void ViewportDispose(ViewportStruct** viewport) {
    if (!viewport) return;
    // The wrapper lets go of every viewport disposed of, also of one that stays with its owner.
    if (*viewport)
        if (IWrapperNotifySink* sink = std::exchange((*viewport)->wrapper, nullptr)) sink->SetObject(nullptr);
    hostdb::DetachViewportComObject(*viewport);
    if (*viewport && !(*viewport)->owned && !hostdb::TakeListedViewport(*viewport)) delete *viewport;
    *viewport = nullptr;
}

MatrixStruct* ViewportGetMatrix(ViewportStruct* vp) {
    return vp ? vp->matrix.get() : nullptr;
}

// Takes ownership and deletes the matrix held before. The comparison matters: resetting to the
// pointer already held would delete the matrix and keep it.
void ViewportSetMatrix(ViewportStruct* vp, MatrixStruct* matrix) {
    if (vp && vp->matrix.get() != matrix) vp->matrix.reset(matrix);
}

CameraStruct* ViewportGetCamera(ViewportStruct* vp) {
    return vp ? vp->camera.get() : nullptr;
}

// Takes ownership as ViewportSetMatrix does. The change is announced even when the same camera is
// set again.
void ViewportSetCamera(ViewportStruct* vp, CameraStruct* camera) {
    if (vp && vp->camera.get() != camera) vp->camera.reset(camera);
    hostdb::AnnounceViewportChange(vp);
}

// Hands out the live extents, so writing through the pointer changes the viewport without an
// announcement.
ExtentsStruct* ViewportGetExtents(ViewportStruct* vp) {
    if (hostdb::FailsNow("ViewportGetExtents")) return nullptr;
    return vp ? &vp->extents : nullptr;
}

int ViewportGetSpaceMode(ViewportStruct* vp) {
    return vp ? vp->spaceMode : 0;
}

void ViewportSetSpaceMode(ViewportStruct* vp, int mode) {
    if (vp) vp->spaceMode = mode;
}

// Paper and model are independent bits: turning one on does not turn the other off, so both or
// neither may be set.
void ViewportSetPaperSpace(ViewportStruct* vp, int flag) {
    if (vp)
        vp->spaceMode = flag ? vp->spaceMode | VIEWPORT_SPACE_PAPER : vp->spaceMode & ~VIEWPORT_SPACE_PAPER;
}

void ViewportSetModelSpace(ViewportStruct* vp, int flag) {
    if (vp)
        vp->spaceMode = flag ? vp->spaceMode | VIEWPORT_SPACE_MODEL : vp->spaceMode & ~VIEWPORT_SPACE_MODEL;
}

int ViewportIsModelSpace(ViewportStruct* vp) {
    return vp && (vp->spaceMode & VIEWPORT_SPACE_MODEL) ? 1 : 0;
}

int ViewportIsPaperSpace(ViewportStruct* vp) {
    return vp && (vp->spaceMode & VIEWPORT_SPACE_PAPER) ? 1 : 0;
}

// ---- viewport graphics --------------------------------------------------------------------------
ViewportStruct* ViewportGraphicGetViewport(GraphicStruct* g) {
    ViewportGraphicData* v = ViewportGraphic(g);
    return v ? &v->viewport : nullptr;
}

int ViewportGraphicSetData(GraphicStruct* g, TableStruct* views, TableEntry view) {
    ViewportGraphicData* v = ViewportGraphic(g);
    // The kind is checked first because an id from another table would lead to a record that is
    // not a ViewRec.
    ViewRec* rec = views && views->kind == TableKind::Views ? hostdb::Payload<ViewRec>(views, view) : nullptr;
    bool ok = v && rec;
    hostdb::SetResult(ok);
    if (!ok) return 0;
    hostdb::CopyViewportSettings(&v->viewport, rec->viewport.get());
    v->view = view;
    return 1;
}

// Replaces the outline with four corners running around the rectangle from (x1, y1), and marks it
// closed so that the last joins the first.
int ViewportGraphicSetVertices(GraphicStruct* g, double x1, double y1, double x2, double y2) {
    if (!ViewportGraphic(g)) return 0;
    g->vertices.clear();
    const double corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    for (const auto& c : corners) {
        VertexStruct v;
        v.x = c[0];
        v.y = c[1];
        g->vertices.push_back(v);
    }
    g->closed |= GRAPHIC_CLOSED;
    return 1;
}

// Answers the bounding box, whatever the corner order: an outline set from (10, 8) to (2, 3) reads
// back as 2, 3, 10, 8. Outputs passed as null are skipped.
int ViewportGraphicGetVertices(GraphicStruct* g, double* x1, double* y1, double* x2, double* y2) {
    if (!ViewportGraphic(g) || g->vertices.empty()) return 0;
    double box[4] = {g->vertices[0].x, g->vertices[0].y, g->vertices[0].x, g->vertices[0].y};
    for (const VertexStruct& v : g->vertices) {
        box[0] = std::min(box[0], v.x);
        box[1] = std::min(box[1], v.y);
        box[2] = std::max(box[2], v.x);
        box[3] = std::max(box[3], v.y);
    }
    double* out[4] = {x1, y1, x2, y2};
    for (int i = 0; i < 4; ++i)
        if (out[i]) *out[i] = box[i];
    return 1;
}

// Returns a new matrix that the caller must dispose of: the viewport's own combined with a fit of
// its extents into the outline. Invalid extents or fewer than two vertices leave out the fit.
MatrixStruct* ViewportGraphicGetTransformMatrix(GraphicStruct* g) {
    ViewportGraphicData* v = ViewportGraphic(g);
    if (!v) return nullptr;
    auto* result = new MatrixStruct;
    if (v->viewport.matrix) *result = *v->viewport.matrix;
    const ExtentsStruct& e = v->viewport.extents;
    if (!ExtentsValid(&e) || g->vertices.size() < 2) return result;
    ExtentsStruct paper;
    for (const VertexStruct& p : g->vertices)
        ExtentsAddPoint(&paper, p.x, p.y, 0.0);
    const double we = e.x2 - e.x1, he = e.y2 - e.y1;
    const double wp = paper.x2 - paper.x1, hp = paper.y2 - paper.y1;
    double s = 0.0;
    if (we > 0.0) s = wp / we;
    // The smaller ratio is used so the extents fit both ways; a flat side has no ratio and is left
    // out. Extents 10 by 5 in an outline 40 by 40 give min(4, 8) = 4.
    if (he > 0.0) s = s > 0.0 ? std::min(s, hp / he) : hp / he;
    if (!(s > 0.0)) return result;
    // Scale about the extents' centre, then move that centre onto the outline's centre.
    double fit[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
    // With extents from (0, 0) to (10, 5), an outline from (100, 50) to (140, 90) and s = 4, the
    // shifts are 120 - 20 = 100 and 70 - 10 = 60, so the content spans y from 60 to 80, centred in
    // the outline.
    fit[12] = (paper.x1 + paper.x2) / 2 - s * (e.x1 + e.x2) / 2;
    fit[13] = (paper.y1 + paper.y2) / 2 - s * (e.y1 + e.y2) / 2;
    hostgeom::Multiply4(result->m, fit, result->m);
    return result;
}

TableEntry ViewportGraphicGetLayerSet(DrawingStruct*, GraphicStruct* g, int) {
    ViewportGraphicData* v = ViewportGraphic(g);
    return v ? v->layerSet : 0;
}

int ViewportGraphicSetLayerSet(GraphicStruct* g, TableEntry layerSet) {
    ViewportGraphicData* v = ViewportGraphic(g);
    if (!v) return 0;
    v->layerSet = layerSet;
    return 1;
}

// The first source that exists decides: the layer set, then the layers named for this viewport,
// then the layer's own visibility. An unknown layer answers 0.
int ViewportGraphicGetVisibleLayer(GraphicStruct* g, const char* layerName) {
    ViewportGraphicData* v = ViewportGraphic(g);
    DrawingStruct* d = hostdb::DrawingOfGraphic(g);
    TableEntry layer = v && d ? LayerGetID(d, layerName) : 0;
    if (!layer) return 0;
    // A layer set id that no longer finds a record falls through to the next source.
    if (LayerSetRec* set = v->layerSet ? hostdb::Payload<LayerSetRec>(d->layerSets, v->layerSet) : nullptr)
        return std::find(set->layers.begin(), set->layers.end(), layer) != set->layers.end() ? 1 : 0;
    // Layers named visible in the viewport (ViewportGraphicAddVisibleLayer): exactly those show.
    if (const std::vector<std::string>& named = v->paper.visibleLayers; !named.empty())
        return std::find(named.begin(), named.end(), layerName) != named.end() ? 1 : 0;
    return LayerGetVisible(d, layer);
}

} // extern "C"
