// Extents of graphics: every point of a graphic and its subtree through the matrices on the way, and
// the bodies of solids.
#include "modeler3d.h"
#include "records.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Inserts may nest blocks; a block that (indirectly) inserts itself stops at this depth.
constexpr int kMaxDepth = 64;
const MatrixStruct kIdentity;

// `open` holds the blocks being walked: a block met again inside itself adds nothing more (a block
// inserting itself twice would otherwise be walked 2^depth times).
void AddGraphic(const GraphicStruct* g, const MatrixStruct& frameIn, ExtentsStruct* e, int depth,
                std::vector<const GraphicStruct*>& open) {
    if (depth > kMaxDepth || g->kind == GRAPHIC_KIND_EED) return;
    MatrixStruct frame = frameIn;
    if (g->matrix) hostgeom::Multiply4(g->matrix->m, frameIn.m, frame.m); // own frame, then the parent's
    if (!(g->flags & GRAPHIC_FLAG_OUTLINE_HIDDEN)) {
        if (!g->vertices.empty() && std::memcmp(frame.m, kIdentity.m, sizeof frame.m) == 0) {
            // Seen as they are: the box of the points (kept by the list while it holds), added once.
            double lo[3], hi[3];
            g->vertices.Box(lo, hi);
            ExtentsAddPoint(e, lo[0], lo[1], lo[2]);
            ExtentsAddPoint(e, hi[0], hi[1], hi[2]);
        } else {
            for (const VertexStruct& v : g->vertices) {
                double x = v.x, y = v.y, z = v.z;
                hostgeom::TransformPoint(&frame, x, y, z);
                ExtentsAddPoint(e, x, y, z);
            }
        }
        if (g->arc) hostdb::AddArcExtents(*g->arc, &frame, e);
        // A solid by its body.
        if (g->body) GraphicAddBodyExtents(const_cast<GraphicStruct*>(g), e, &frame);
    }
    const GraphicStruct* block = nullptr;
    MatrixStruct inner;
    if (g->insert && hostdb::InsertContents(g, frame, block, inner) &&
        std::find(open.begin(), open.end(), block) == open.end()) {
        open.push_back(block);
        AddGraphic(block, inner, e, depth + 1, open);
        open.pop_back();
    }
    for (const GraphicStruct* c = g->first; c; c = c->next)
        AddGraphic(c, frame, e, depth + 1, open);
}

} // namespace

namespace hostdb {

bool InsertContents(const GraphicStruct* insert, const MatrixStruct& frame, const GraphicStruct*& block,
                    MatrixStruct& inner) {
    auto* g = const_cast<GraphicStruct*>(insert);
    GraphicStruct* root = InsertGetBlockGraphic(g);
    MatrixStruct* place = root ? InsertGetMatrix(g, root) : nullptr;
    if (!place) return false;
    hostgeom::Multiply4(place->m, frame.m, inner.m);
    MatrixDispose(&place);
    block = root;
    return true;
}

} // namespace hostdb

extern "C" {

int GraphicGetExactExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix, int,
                           int, int) {
    if (!extents) return 0;
    ExtentsSetEmpty(extents);
    if (!graphic) return 0;
    MatrixStruct frame;
    if (matrix) frame = *matrix;
    std::vector<const GraphicStruct*> open;
    AddGraphic(graphic, frame, extents, 0, open);
    return ExtentsValid(extents) ? 1 : 0;
}

ExtentsStruct* GraphicGetExtents(GraphicStruct* graphic, const MatrixStruct* matrix, void*, int, int, int,
                                 int) {
    if (!graphic) return nullptr;
    if (!graphic->extentsCache) graphic->extentsCache = std::make_unique<ExtentsStruct>();
    GraphicGetExactExtents(graphic, graphic->extentsCache.get(), matrix);
    return graphic->extentsCache.get();
}

} // extern "C"
