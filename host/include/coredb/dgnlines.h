// Line geometry the DGN writer asks of the host: where two segments' lines meet, and the cut lines
// at the ends of a double line.
#pragma once

#include <wintypes.h>

struct GraphicStruct;
struct VertexStruct;

extern "C" {

// Where the line through a1-a2 meets the line through b1-b2 in the XY plane, as parameters along
// each segment (0 at its start, 1 at its end; any value, not only 0..1). Non-zero with *t1 and *t2
// set; 0 with DBAPIResult non-zero when the segments are parallel or either has no length (the
// outputs are then left alone).
GX_API int SegmentsIntersection(const VertexStruct* a1, const VertexStruct* a2, const VertexStruct* b1,
                                const VertexStruct* b2, double* t1, double* t2, int reserved = 0);

// The cut line of a double line ("KVW25DblLine") at the end that `endVertex` (its first or last
// vertex) stands on: non-zero with both points set when the graphic has one there, else 0.
GX_API int DoubleLineGetCutLine(GraphicStruct* graphic, const VertexStruct* endVertex, VertexStruct* p1,
                                VertexStruct* p2);
// Sets (or, with null points, removes) the cut line at the first (end 0) or last (end 1) vertex of a
// double line, as the host's double-line tool leaves it. Non-zero on success.
GX_API int DoubleLineSetCutLine(GraphicStruct* graphic, int end, const VertexStruct* p1, const VertexStruct* p2);

} // extern "C"
