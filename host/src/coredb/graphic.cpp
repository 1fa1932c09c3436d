// A graphic's own data: pen and brush, matrix, info string, vertex list and the record fields
// that modules read directly.
#include "records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Vertex cursors hold index + 1; 0 is "before the first".
VertexStruct* VertexAtPos(GraphicStruct* g, HostPosition* pos, HostPosition index) {
    // Past either end the cursor falls back to 0. With three vertices, index 2 stores 3; the next
    // step asks for index 3, gets null and leaves 0.
    if (index < 0 || static_cast<size_t>(index) >= g->vertices.size()) {
        if (pos) *pos = 0;
        return nullptr;
    }
    if (pos) *pos = index + 1;
    return g->vertices.Handle(static_cast<size_t>(index));
}

} // namespace

namespace hostdb {

// Read path: a graphic without a rare record shares one constant default, so asking for a field
// allocates nothing.
const GraphicRare& Rare(const GraphicStruct* g) {
    static const GraphicRare kNone;
    return g && g->rare ? *g->rare : kNone;
}

// Write path: creates the record on first use. `g` must not be null here; callers check it first.
GraphicRare& RareOf(GraphicStruct* g) {
    if (!g->rare) g->rare = std::make_unique<GraphicRare>();
    return *g->rare;
}

} // namespace hostdb

extern "C" {

// ---- pen and brush ------------------------------------------------------------------------------
TableEntry GraphicGetLayer(GraphicStruct* g) {
    return g ? g->layer : 0;
}
void GraphicSetLayer(GraphicStruct* g, TableEntry layer) {
    if (g) g->layer = layer;
}
LONG GraphicGetPenColor(GraphicStruct* g) {
    return g ? g->penColor : HOST_COLOR_NONE;
}
void GraphicSetPenColor(GraphicStruct* g, LONG colour) {
    if (!g) return;
    // Has to run before the assignment, since it compares with the old colour. Setting the same
    // colour again keeps the index.
    if (g->rare && g->penColor != colour) g->rare->fileColorIndex = -1;
    g->penColor = colour;
}
LONG GraphicGetPenStyle(GraphicStruct* g) {
    return g ? g->penStyle : HOST_LINESTYLE_NONE;
}
void GraphicSetPenStyle(GraphicStruct* g, LONG lineStyle) {
    if (g) g->penStyle = lineStyle;
}
double GraphicGetPenWidth(GraphicStruct* g) {
    return g ? g->penWidth : 0.0;
}

double GraphicGetPenWidthEx(GraphicStruct* g) {
    auto is = [](double width, double code) { return std::fabs(width - code) < 1e-9; };
    while (g) {
        const double width = g->penWidth;
        if (is(width, -2.0)) return 0.0;
        if (is(width, -3.0)) {
            // `g` may by now be an ancestor, so the layer and drawing are those of the graphic
            // where the walk stopped, not of the one asked about.
            DrawingStruct* d = GraphicGetDrawing(g);
            return d ? LayerGetWidth(d, GraphicGetLayer(g)) : 0.0;
        }
        if (!is(width, -4.0)) return width;
        // A missing parent ends the loop, and the width is then 0.
        g = (g->flags & GRAPHIC_FLAG_NO_PARENT) ? nullptr : GraphicRecParent(g);
    }
    return 0.0;
}
void GraphicSetPenWidth(GraphicStruct* g, double width) {
    if (g) g->penWidth = width;
}
LONG GraphicGetBrushStyle(GraphicStruct* g) {
    return g ? g->brushStyle : 0;
}
void GraphicSetBrushStyle(GraphicStruct* g, LONG brushStyle) {
    if (g) g->brushStyle = brushStyle;
}
LONG GraphicGetBrushColor(GraphicStruct* g) {
    return g ? g->brushColor : HOST_COLOR_NONE;
}
void GraphicSetBrushColor(GraphicStruct* g, LONG colour) {
    if (g) g->brushColor = colour;
}
LONG GraphicGetBrushBackgroundColor(GraphicStruct* g) {
    return g ? hostdb::Rare(g).brushBackground : HOST_COLOR_NONE;
}
void GraphicSetBrushBackgroundColor(GraphicStruct* g, LONG colour) {
    // Without a record, setting "no background" is skipped so that it does not allocate one.
    if (g && (g->rare || colour != HOST_COLOR_NO_BACKGROUND)) hostdb::RareOf(g).brushBackground = colour;
}

// ---- matrix -------------------------------------------------------------------------------------
void GraphicSetMatrix(GraphicStruct* g, const MatrixStruct* matrix, int) {
    if (!g) return;
    // Null removes the matrix. Otherwise the graphic keeps its own copy, and pointers from an
    // earlier GraphicGetMatrix die with the old one. Passing back that very pointer changes
    // nothing, as it already is the stored matrix.
    if (!matrix)
        g->matrix.reset();
    else if (g->matrix.get() != matrix)
        g->matrix = std::make_unique<MatrixStruct>(*matrix);
}

MatrixStruct* GraphicGetMatrix(GraphicStruct* g) {
    return g ? g->matrix.get() : nullptr;
}

// ---- info string --------------------------------------------------------------------------------
int GraphicGetInfoString(GraphicStruct* g, char* buf, int size, int) {
    const GraphicRare* rare = g ? g->rare.get() : nullptr;
    // No info gives -1, which tells it apart from a stored empty text, whose length is 0.
    if (!rare || !rare->info || rare->infoLength <= 0) {
        hostdb::CopyText("", buf, size);
        return -1;
    }
    // The stored length counts the NUL; the text itself may be shorter if a module wrote it so.
    size_t len = strnlen(rare->info, static_cast<size_t>(rare->infoLength));
    std::string_view text(rare->info, len);
    // A null `buf` only asks for the length. The result is the whole text's length without the
    // NUL, whatever `size` is: "abc", stored with length 4, returns 3.
    if (buf) hostdb::CopyText(text, buf, size);
    return static_cast<int>(len);
}

void GraphicSetInfoString(GraphicStruct* g, const char* text, int) {
    if (!g) return;
    if (!text || !*text) {
        GraphicRecSetInfo(g, nullptr, 0);
        return;
    }
    size_t n = std::strlen(text) + 1;
    auto* block = static_cast<char*>(DBAPINewEx(n));
    // When the allocation fails, the old string stays in place.
    if (!block) return;
    // Copied before GraphicRecSetInfo disposes of the old block, so `text` may point into the
    // current info string.
    std::memcpy(block, text, n);
    GraphicRecSetInfo(g, block, static_cast<LONG>(n));
}

// ---- vertices -----------------------------------------------------------------------------------
VertexStruct* GraphicVertexAdd(GraphicStruct* g, const VertexStruct* v) {
    if (!g) return nullptr;
    static const VertexStruct kNone;
    return &g->vertices.Append(v ? *v : kNone); // v itself, whose ID the copy takes
}

VertexStruct* GraphicVertexAt(GraphicStruct* g, LONG i) {
    // One comparison for both ends: a negative index, taken unsigned, is past every list (a list
    // counts its vertices in a LONG).
    if (!g || static_cast<ULONG>(i) >= g->vertices.size()) return nullptr;
    return g->vertices.Handle(static_cast<ULONG>(i));
}

LONG GraphicVertexCount(GraphicStruct* g, int, DWORD) {
    return g ? static_cast<LONG>(g->vertices.size()) : 0;
}

VertexStruct* GraphicVertexFirst(GraphicStruct* g, HostPosition* pos, void*, DWORD) {
    return g ? VertexAtPos(g, pos, 0) : nullptr;
}

VertexStruct* GraphicVertexNext(GraphicStruct* g, HostPosition* pos, void*, DWORD) {
    // Cursor 0 also means the walk has ended, so a further call returns null instead of starting
    // over; only First or Last begins a walk.
    if (!g || !pos || *pos <= 0) return nullptr;
    // The cursor is the current index + 1, which is already the index of the next vertex.
    return VertexAtPos(g, pos, *pos);
}

VertexStruct* GraphicVertexLast(GraphicStruct* g, HostPosition* pos, void*, DWORD) {
    // An empty list gives index -1, which VertexAtPos answers with null and cursor 0.
    return g ? VertexAtPos(g, pos, static_cast<HostPosition>(g->vertices.size()) - 1) : nullptr;
}

VertexStruct* GraphicVertexPrev(GraphicStruct* g, HostPosition* pos, void*, DWORD) {
    if (!g || !pos || *pos <= 0) return nullptr;
    // Cursor 3 stands for index 2, so the previous one is 3 - 2 = 1. From the first vertex (cursor
    // 1) this gives -1 and ends the walk.
    return VertexAtPos(g, pos, *pos - 2);
}

void GraphicVertexClear(GraphicStruct* g) {
    if (g) g->vertices.clear();
}

int GraphicVertexDelete(GraphicStruct* g, VertexStruct* v) {
    if (!g || !v) return 0;
    // A vertex that is not in this graphic's list is refused with 0.
    const size_t i = g->vertices.IndexOf(v);
    if (i == hostdb::VertexList::npos) return 0;
    g->vertices.EraseAt(i);
    return 1;
}

// ---- record fields ------------------------------------------------------------------------------
DWORD GraphicRecFlags(const GraphicStruct* g) {
    if (!g) return 0;
    // The normal bit lives in a field of its own, out of the stored word.
    return (g->flags & ~DWORD{GRAPHIC_FLAG_NORMAL}) | (g->deleted ? 0 : DWORD{GRAPHIC_FLAG_NORMAL});
}
void GraphicRecSetFlags(GraphicStruct* g, DWORD flags) {
    // The caller's normal bit is ignored and the stored one kept, so a value from GraphicRecFlags
    // can be altered and written back without touching the deleted state.
    if (g) g->flags = (flags & ~DWORD{GRAPHIC_FLAG_NORMAL}) | (g->flags & GRAPHIC_FLAG_NORMAL);
}
BYTE GraphicRecKind(const GraphicStruct* g) {
    return g ? g->kind : 0;
}
LONG GraphicRecRegenID(const GraphicStruct* g) {
    return g ? g->regenId : 0;
}
WORD GraphicRecClosed(const GraphicStruct* g) {
    return g ? g->closed : 0;
}
void GraphicRecSetClosed(GraphicStruct* g, WORD closed) {
    if (g) g->closed = closed;
}
LONG GraphicRecMeshRows(const GraphicStruct* g) {
    return g ? g->meshRows : 0;
}
LONG GraphicRecMeshCols(const GraphicStruct* g) {
    return g ? g->meshCols : 0;
}
void GraphicRecSetMeshSize(GraphicStruct* g, LONG rows, LONG cols) {
    if (!g) return;
    g->meshRows = rows;
    g->meshCols = cols;
}
char* GraphicRecInfoBuffer(const GraphicStruct* g) {
    return g ? hostdb::Rare(g).info : nullptr;
}
LONG GraphicRecInfoLength(const GraphicStruct* g) {
    return g ? hostdb::Rare(g).infoLength : 0;
}

// Takes ownership of `block`, which must come from the DBAPI allocator because its size is queried
// and it is later disposed of through it.
void GraphicRecSetInfo(GraphicStruct* g, char* block, LONG length) {
    // Clearing the info of a graphic that has no record must not create one.
    if (!g || (!block && !g->rare)) return;
    GraphicRare& rare = hostdb::RareOf(g);
    // The same block may be passed again just to change its length; disposing of it then would
    // free the memory still in use.
    if (rare.info != block) DBAPIDisposeEx(rare.info);
    rare.info = block;
    // The length may not reach past the block (a module's length is trusted only that far).
    LONG cap = block ? static_cast<LONG>(std::min<size_t>(DBAPIGetSize(block), INT32_MAX)) : 0;
    // For a block of 10 bytes, a length of 50 becomes 10 and -5 becomes 0, which
    // GraphicGetInfoString reports as no info.
    rare.infoLength = block ? std::clamp<LONG>(length, 0, cap) : 0;
}

TableStruct* GraphicRecEEDTable(const GraphicStruct* g) {
    return g ? hostdb::Rare(g).eed : nullptr;
}

} // extern "C"
