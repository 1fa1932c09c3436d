// Edits of one graphic as a whole: exploding it into pieces, the extents of its hot points, regen
// locks and the bare parent link.
#include "records.h"
#include "undo.h"

#include <coredb/edits.h>

#include <vector>

namespace {

// A polyline: kind 11 without a regen method of its own (none, or the host's base method).
bool IsPolyline(GraphicStruct* g) {
    if (g->kind != GRAPHIC_KIND_CUSTOM) return false;
    if (g->regenId == 0) return true;
    AppStruct* app = GraphicGetApp(g);
    return g->regenId == AppRecBaseRegenID(app ? app : AppGetCurrentApp());
}

// A new free polyline with the source's pen, brush, layer and matrix, and no vertices or children.
GraphicStruct* SegmentPiece(const GraphicStruct* source, const VertexStruct& a, const VertexStruct& b) {
    GraphicStruct* piece = hostdb::CopyGraphic(source);
    while (GraphicStruct* c = piece->first)
        hostdb::DestroyGraphic(c);
    piece->vertices.clear();
    piece->closed = 0;
    piece->selected = false;
    VertexStruct from = a, to = b;
    from.listed = to.listed = 0;
    from.flags = WORD(from.flags & ~VERTEX_FLAG_DRAWN); // the piece starts with the pen up
    to.flags = WORD(to.flags | VERTEX_FLAG_DRAWN);
    GraphicVertexAdd(piece, &from);
    GraphicVertexAdd(piece, &to);
    return piece;
}

// The pieces of a polyline: one per drawn segment; none when it has fewer than two.
void PolylinePieces(GraphicStruct* g, std::vector<GraphicStruct*>& pieces) {
    std::vector<const VertexStruct*> points;
    for (const VertexStruct& v : g->vertices)
        points.push_back(&v);
    size_t drawn = 0;
    for (size_t i = 1; i < points.size(); ++i)
        drawn += (points[i]->flags & VERTEX_FLAG_DRAWN) != 0;
    const bool closing = hostdb::DrawsClosingEdge(g);
    if (drawn + (closing ? 1 : 0) < 2) return;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i]->flags & VERTEX_FLAG_DRAWN) pieces.push_back(SegmentPiece(g, *points[i - 1], *points[i]));
    if (closing) pieces.push_back(SegmentPiece(g, *points.back(), *points.front()));
}

// Copies of an insert's block contents, placed by the insert (and its own matrix).
void InsertPieces(GraphicStruct* g, std::vector<GraphicStruct*>& pieces) {
    MatrixStruct frame;
    if (g->matrix) frame = *g->matrix;
    const GraphicStruct* block = nullptr;
    MatrixStruct inner;
    if (!hostdb::InsertContents(g, frame, block, inner)) return;
    for (const GraphicStruct* c = block->first; c; c = c->next) {
        if (hostdb::Skipped(c) || !(c->childClass & GRAPHIC_CHILD_NORMAL)) continue;
        GraphicStruct* piece = hostdb::CopyGraphic(c);
        hostdb::TransformGraphic(piece, &inner);
        pieces.push_back(piece);
    }
}

// The children of a group, unlinked from it and moved through its own matrix. With `d`, the open
// action keeps where each child was and the matrix it was moved through.
void GroupPieces(GraphicStruct* g, std::vector<GraphicStruct*>& pieces, DrawingStruct* d) {
    std::vector<GraphicStruct*> children;
    for (GraphicStruct* c = g->first; c; c = c->next)
        if (!hostdb::Skipped(c) && (c->childClass & GRAPHIC_CHILD_NORMAL)) children.push_back(c);
    for (GraphicStruct* c : children) {
        if (d)
            hostdb::UndoAnnounce(d, {.kind = hostdb::UndoKind::ZOrder, .id = LONG(c->childClass), .graphic = c,
                                     .parent = g, .prev = c->prev});
        hostdb::UnlinkChild(c);
        if (g->matrix) {
            if (d)
                hostdb::UndoAnnounce(d, {.kind = hostdb::UndoKind::Change, .transform = true, .graphic = c},
                                     g->matrix.get());
            hostdb::TransformGraphic(c, g->matrix.get());
        }
        pieces.push_back(c);
    }
}

} // namespace

extern "C" {

int GraphicExplode(GraphicStruct* graphic, GraphicStruct* parent, DrawingStruct*, int, int) {
    if (!graphic || graphic->owned || graphic->deleted) return 0;
    if (!parent) parent = graphic->parent;
    if (!parent || parent == graphic) return 0;
    // Inside an open notify or undo record of the graphic's drawing the explosion is recorded: the
    // pieces come out again and the graphic back.
    DrawingStruct* d = GraphicGetDrawing(graphic);
    if (!hostdb::UndoRecordingEdits(d)) d = nullptr;
    std::vector<GraphicStruct*> pieces;
    if (graphic->kind == GRAPHIC_KIND_GROUP)
        GroupPieces(graphic, pieces, d);
    else if (graphic->kind == GRAPHIC_KIND_INSERT)
        InsertPieces(graphic, pieces);
    else if (IsPolyline(graphic))
        PolylinePieces(graphic, pieces);
    if (pieces.empty()) return 0;
    GraphicStruct* after = graphic->parent == parent ? graphic : parent->last;
    const bool moved = graphic->kind == GRAPHIC_KIND_GROUP;
    for (GraphicStruct* piece : pieces) {
        if (!hostdb::LinkChild(parent, after, piece, GRAPHIC_CHILD_NORMAL, false)) {
            hostdb::DestroyGraphic(piece);
            continue;
        }
        // A group's child moved (its place is kept above); any other piece is new.
        if (d && !moved) hostdb::UndoAnnounce(d, {.kind = hostdb::UndoKind::Add, .graphic = piece});
        after = piece;
    }
    GraphicSetNormal(graphic, 0);
    if (d) hostdb::UndoAnnounce(d, {.kind = hostdb::UndoKind::Delete, .graphic = graphic});
    return 1;
}

int GraphicGetHotPointsExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix,
                               int flags, int, int) {
    return GraphicGetExactExtents(graphic, extents, matrix, flags);
}

LONG GraphicRegenLock(GraphicStruct* graphic) {
    return graphic ? ++hostdb::RareOf(graphic).regenLocks : 0;
}

LONG GraphicRegenUnlock(GraphicStruct* graphic, LONG count) {
    if (!graphic) return 0;
    LONG& locks = hostdb::RareOf(graphic).regenLocks;
    locks = count < 0 || count >= locks ? 0 : locks - count;
    return locks;
}

int GraphicSetParent(GraphicStruct* graphic, GraphicStruct* parent) {
    if (!graphic) return 0;
    if (!parent) {
        if (graphic->parent) {
            hostdb::RareOf(graphic).heldParent = graphic->parent;
            graphic->parent = nullptr;
        }
        return 1;
    }
    if (graphic->parent == parent) return 1;
    if (graphic->parent || !graphic->rare || graphic->rare->heldParent != parent) return 0;
    graphic->parent = parent;
    graphic->rare->heldParent = nullptr;
    return 1;
}

} // extern "C"
