// Deep copies of graphics and moving graphics by a matrix.
#include "records.h"

#include <cmath>
#include <cstring>

namespace {

// The 3x3 matrix that turns normals (row vectors) the way the linear part of m turns points: the
// inverse transposed. False when the linear part is singular.
bool NormalMatrix(const double* m, double n[9]) {
    const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const double det = a * A + b * B + c * C;
    if (det == 0.0 || !std::isfinite(det)) return false;
    // inverse = adjugate / det; its transpose has the cofactors in place.
    n[0] = A / det;
    n[1] = B / det;
    n[2] = C / det;
    n[3] = -(b * i - c * h) / det;
    n[4] = (a * i - c * g) / det;
    n[5] = -(a * h - b * g) / det;
    n[6] = (b * f - c * e) / det;
    n[7] = -(a * f - c * d) / det;
    n[8] = (a * e - b * d) / det;
    return true;
}

void TransformNormals(hostdb::StableVector<VertexStruct>& normals, const double* m) {
    double n[9];
    if (normals.empty() || !NormalMatrix(m, n)) return;
    for (VertexStruct& v : normals) {
        const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const double x = v.x * n[0] + v.y * n[3] + v.z * n[6];
        const double y = v.x * n[1] + v.y * n[4] + v.z * n[7];
        const double z = v.x * n[2] + v.y * n[5] + v.z * n[8];
        const double nlen = std::sqrt(x * x + y * y + z * z);
        const double s = nlen > 0.0 ? len / nlen : 0.0; // keep each normal's length
        v.x = x * s;
        v.y = y * s;
        v.z = z * s;
    }
}

// A moved text keeps its layout: the baseline direction and the up direction go through the linear
// part of the matrix, giving the new angle, width and height.
void TransformTextValues(TextData& t, const double* m) {
    const double c = std::cos(t.angle), s = std::sin(t.angle);
    const double ux = c * m[0] + s * m[4], uy = c * m[1] + s * m[5];
    const double vx = -s * m[0] + c * m[4], vy = -s * m[1] + c * m[5];
    const double along = std::hypot(ux, uy), up = std::hypot(vx, vy);
    if (!(along > 0.0) || !(up > 0.0) || !std::isfinite(along) || !std::isfinite(up)) return;
    t.angle = std::atan2(uy, ux);
    t.width *= along;
    t.height *= up;
}

} // namespace

namespace hostdb {

GraphicStruct* CopyGraphic(const GraphicStruct* g) {
    auto* c = new GraphicStruct;
    c->flags = g->flags;
    c->kind = g->kind;
    c->regenId = g->regenId;
    c->closed = g->closed;
    c->meshRows = g->meshRows;
    c->meshCols = g->meshCols;
    c->layer = g->layer;
    c->penColor = g->penColor;
    c->penStyle = g->penStyle;
    c->penWidth = g->penWidth;
    c->brushStyle = g->brushStyle;
    c->brushColor = g->brushColor;
    c->penScale = g->penScale;
    c->brushWinding = g->brushWinding;
    c->dirty = g->dirty;
    c->extentsDirty = g->extentsDirty;
    c->selected = g->selected;
    c->spaceMode = g->spaceMode;
    if (g->text) c->text = std::make_unique<TextData>(*g->text);
    if (g->arc) c->arc = std::make_unique<ArcData>(*g->arc);
    if (g->surface) {
        SurfaceData& s = SurfaceOf(c);
        for (size_t i = 0; i < g->surface->FacetCount(); ++i)
            s.pool.emplace_back(*g->surface->FacetAt(i));
        s.normals = g->surface->normals;
    }
    if (g->insert) c->insert = std::make_unique<InsertData>(*g->insert);
    if (g->image) c->image = std::make_unique<ImageData>(*g->image);
    if (g->matrix) c->matrix = std::make_unique<MatrixStruct>(*g->matrix);
    c->vertices = g->vertices;
    if (const GraphicRare* r = g->rare.get()) {
        GraphicRare& d = RareOf(c);
        if (r->info && r->infoLength > 0) {
            d.info = static_cast<char*>(DBAPINewEx(DBAPIGetSize(r->info)));
            if (d.info) {
                std::memcpy(d.info, r->info, DBAPIGetSize(r->info));
                d.infoLength = r->infoLength;
            }
        }
        d.eed = CopyEedTable(r->eed);
        d.brushBackground = r->brushBackground;
        d.scaleSystem = r->scaleSystem;
        d.fileColorIndex = r->fileColorIndex;
        d.widthGeometric = r->widthGeometric;
        d.brushScale = r->brushScale;
        d.brushAngle = r->brushAngle;
        d.brushOriginX = r->brushOriginX;
        d.brushOriginY = r->brushOriginY;
        d.hatchCross = r->hatchCross;
        d.brushTransparency = r->brushTransparency;
        d.thickness = r->thickness;
        d.thicknessBody = r->thicknessBody;
        d.solid = r->solid;
        d.hyperlink = r->hyperlink;
        d.material = r->material;
        d.textStyles = r->textStyles;
        d.textStyleId = r->textStyleId;
        if (r->viewportGraphic) {
            d.viewportGraphic = std::make_unique<ViewportGraphicData>();
            d.viewportGraphic->viewport.owned = true;
            CopyViewportSettings(&d.viewportGraphic->viewport, &r->viewportGraphic->viewport);
            d.viewportGraphic->view = r->viewportGraphic->view;
            d.viewportGraphic->layerSet = r->viewportGraphic->layerSet;
            d.viewportGraphic->paper = r->viewportGraphic->paper;
        }
        d.xrefPath = r->xrefPath;
        d.ownRefPoint = r->ownRefPoint;
        for (const GraphicProperty& p : r->properties) {
            d.properties.push_back(GraphicProperty{p.id, p.name, p.added, {}, nullptr});
            GraphicProperty& q = d.properties.back();
            VariantCopy(&q.value, &p.value);
            if (p.block) { // the copy keeps a block of its own, answered by its own handle
                q.block = CopyBlock(p.block);
                q.value.lVal = q.block ? HostHandleToI4(q.block) : 0;
            }
        }
        d.nextAddedProperty = r->nextAddedProperty;
        if (r->data) {
            d.data = CopyBlock(r->data);
            d.dataSize = d.data ? r->dataSize : 0;
        }
    }
    if (g->body) c->body.reset(hostmodeler::CopyBody(g->body.get()));
    for (const GraphicStruct* child = g->first; child; child = child->next)
        if (!Skipped(child)) LinkChild(c, nullptr, CopyGraphic(child), child->childClass, true);
    return c;
}

void TransformGraphic(GraphicStruct* g, const MatrixStruct* matrix) {
    const double* m = matrix->m;
    if (g->matrix) { // the graphic's own frame absorbs the move; its contents stay as they are
        hostgeom::Multiply4(g->matrix->m, m, g->matrix->m);
        return;
    }
    if (g->arc && !KeepsArcPlane(m)) { // no longer a planar ellipse in z = c: keep the arc in a frame
        g->matrix = std::make_unique<MatrixStruct>(*matrix);
        return;
    }
    for (VertexStruct& v : g->vertices)
        hostgeom::TransformPoint(matrix, v.x, v.y, v.z);
    if (g->text && g->text->laidOut) TransformTextValues(*g->text, m);
    if (g->arc) TransformArcInPlane(*g->arc, m);
    if (g->insert) hostgeom::Multiply4(g->insert->matrix.m, m, g->insert->matrix.m);
    if (g->surface) TransformNormals(g->surface->normals, m);
    if (g->body) hostmodeler::TransformBody(g->body.get(), matrix);
    for (GraphicStruct* c = g->first; c; c = c->next)
        TransformGraphic(c, matrix);
}

} // namespace hostdb

extern "C" {

GraphicStruct* GraphicCopyEx(GraphicStruct* graphic, const MatrixStruct* matrix, ViewportStruct*, int flags) {
    if (!graphic || hostdb::FailsNow("GraphicCopyEx")) {
        hostdb::SetResult(false);
        return nullptr;
    }
    GraphicStruct* copy = hostdb::CopyGraphic(graphic);
    if (DrawingStruct* d = hostdb::DrawingOfGraphic(graphic)) {
        hostdb::SetAttached(copy, d);
        if (flags == GRAPHIC_COPY_KEEP_ID) hostdb::ShareGraphicId(graphic, copy);
    }
    if (matrix && !MatrixIsIdentity(matrix)) hostdb::TransformGraphic(copy, matrix);
    hostdb::SetResult(true);
    return copy;
}

void GraphicTransform(GraphicStruct* graphic, const MatrixStruct* matrix, int, int, int, int) {
    if (graphic && matrix && !MatrixIsIdentity(matrix)) hostdb::TransformGraphic(graphic, matrix);
}

} // extern "C"
