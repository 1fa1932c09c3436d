// The section line's geometry: its five vertices (the line 0-1, the far corners 2 and 3 at the side
// depth ($SIDE) on the right-hand side of the run from 0 to 1, and 4 closing at 0), the regeneration
// into drawn children, their drawing, and the section-geometry and node-edit requests.
#pragma once

#include <coredb.h>

namespace section {

// A point or vector of the section's geometry.
struct Point {
    double x = 0.0, y = 0.0, z = 0.0;
};

// Vertex i of the graphic ((0, 0, 0) for one it lacks).
Point VertexPoint(GraphicStruct* graphic, LONG i);

// The line's frame: u, the unit vector from vertex 1 towards vertex 0, and n = (-u.y, u.x, 0), the
// unit normal on the right-hand side of the run from vertex 0 to vertex 1. False (u and n untouched)
// when the graphic has no two distinct first vertices.
bool LineFrame(GraphicStruct* graphic, Point& u, Point& n);
// s: the distance between vertices 1 and 2; 0 with fewer than three vertices.
double SideDepth(GraphicStruct* graphic);
// h: $HEIGHT, 0 when it cannot be read.
double Height(GraphicStruct* graphic);
// Places vertices 2 to 4 for a depth (five vertices made first from copies of vertex 0); 0 with fewer
// than two vertices, else 1.
int Rebuild(GraphicStruct* graphic, double depth);
// The $SIDE setter: an empty graphic first gets the line from (0, 0, 0) to (1, 0, 0).
void SetSideDepth(GraphicStruct* graphic, double depth);

int Regenerate(GraphicStruct* graphic);
int Draw(GraphicStruct* graphic, ViewportStruct* viewport, const MatrixStruct* matrix, int mode, void* record);
// Request 114 with a record.
int NodeEditRequest(GraphicStruct* graphic, void* record);
int SectionGeometryRequest(GraphicStruct* graphic, void* record);

} // namespace section
