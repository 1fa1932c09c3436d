// Vertex identity: the graphic a listed vertex belongs to, the automation wrapper of a vertex and
// its ID (both follow the vertex when the host moves its data), inserting into a graphic's vertex
// list, a drawing's map of vertex IDs and a graphic's own reference point.
#pragma once

#include "coredb.h"

// The vertex flag word by the meaning automation gives it (geometry.h names the same bits by their
// drawing use: VERTEX_FLAG_DRAWN, the dimension bits, VERTEX_FLAG_SECOND).
enum : WORD {
    VERTEX_FLAG_PENDOWN = 0x0001,
    VERTEX_FLAG_DEFAULT2 = 0x0002, // part of the default word 0x00F3, no property
    VERTEX_FLAG_BULGE = 0x0004,
    VERTEX_FLAG_SELECTABLE = 0x0010,
    VERTEX_FLAG_SNAPPABLE = 0x0020,
    VERTEX_FLAG_LINKABLE = 0x0040,
    VERTEX_FLAG_EDITABLE = 0x0080,
    VERTEX_FLAG_PLAIN = 0x0800, // none of 0x00F1 was given
    VERTEX_FLAG_CALCULATED = 0x1000,
    VERTEX_FLAG_START_WIDTH = 0x2000,
    VERTEX_FLAG_END_WIDTH = 0x4000,
};

// The graphic flag of a graphic whose vertices carry IDs.
inline constexpr DWORD GRAPHIC_FLAG_VERTEX_IDS = 0x01000000;

extern "C" {

// The graphic a vertex of its vertex list belongs to; null for a free-standing vertex.
GX_API GraphicStruct* VertexGetOwner(const VertexStruct* vertex);
// The automation wrapper of a vertex (no reference). The host tells it SetObject(new address) when
// it moves the vertex's data and SetObject(NULL) when it disposes of the vertex.
GX_API void VertexSetWrapper(VertexStruct* vertex, IWrapperNotifySink* sink);
GX_API IWrapperNotifySink* VertexGetWrapper(const VertexStruct* vertex);
// The vertex's ID (0: none); copies of the vertex carry it.
GX_API LONG VertexGetID(const VertexStruct* vertex);
GX_API void VertexSetID(VertexStruct* vertex, LONG id);

// Inserts a copy of `vertex` after `after` (at the head for null) and answers the inserted vertex;
// null when `after` is not one of the graphic's vertices. Inserting after the last vertex appends.
GX_API VertexStruct* GraphicVertexInsert(GraphicStruct* graphic, const VertexStruct* after, const VertexStruct* vertex);
// Before a graphic's first vertex: room for `count` vertices in one piece, so that a reader that knows
// how many it adds leaves no room unused. Nothing once the graphic has vertices; adding more or fewer
// stays correct.
GX_API void GraphicVertexReserve(GraphicStruct* graphic, LONG count);
// A value that changes whenever vertices of the graphic are inserted before others, removed or
// cleared: a walk position kept while it stays the same still stands on the same vertex.
GX_API unsigned long long GraphicVertexStamp(GraphicStruct* graphic);

// Adds a vertex with an ID to the drawing's map of vertex IDs; the map forgets it when it goes.
GX_API void DrawingMapAddVertex(DrawingStruct* drawing, VertexStruct* vertex);
GX_API VertexStruct* DrawingMapGetVertex(DrawingStruct* drawing, LONG id);

// Gives the graphic a copy of the point as its own reference point (GraphicGetReferencePoint then
// answers it); null removes it, disposing of the point and detaching its wrapper.
GX_API void GraphicSetReferencePoint(GraphicStruct* graphic, const VertexStruct* vertex);
// The point GraphicSetReferencePoint stored; null when the graphic has none (its reference point is
// computed).
GX_API VertexStruct* GraphicGetOwnReferencePoint(GraphicStruct* graphic);

} // extern "C"
