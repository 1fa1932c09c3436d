// The section line's geometry: the side depth ($SIDE), regeneration, drawing, the node-edit entity
// and the section geometry requests. Until the geometry is built these stand in: the side depth reads
// 0 and a new one is ignored, regeneration clears the mark, drawing answers 1 and the node-edit and
// section geometry requests answer -1.
#pragma once

#include <coredb.h>

namespace section {

double SideDepth(GraphicStruct* graphic);
void SetSideDepth(GraphicStruct* graphic, double depth);
int Regenerate(GraphicStruct* graphic);
int Draw(GraphicStruct* graphic, ViewportStruct* viewport, const MatrixStruct* matrix, int mode, void* record);
int NodeEditRequest(GraphicStruct* graphic, void* record);
int SectionGeometryRequest(GraphicStruct* graphic, void* record);

} // namespace section
