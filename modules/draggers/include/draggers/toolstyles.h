// The line styles and the layer of tools' helper graphics, made in the drawing on first use, and the
// pick aperture in drawing units.
#pragma once

#include <coredb.h>

inline constexpr char kAuxiliaryLineStyle[] = "$AUXILIARY";
inline constexpr char kConstructionLineStyle[] = "$CONSTRUCTION";
inline constexpr char kConstructionLayer[] = "$CONSTRUCTION";
inline constexpr LONG kConstructionLayerColour = 14211263;

// The pen style "$AUXILIARY" (dash 0.05, gap 0.05; made when missing) and scale system 2. A style
// that cannot be made leaves the pen style as it was.
void SetAuxiliaryLineStyle(GraphicStruct* graphic, DrawingStruct* drawing);
// The pen style the host names for helper lines (made as a solid style when missing) and scale
// system 2.
void SetHostLineStyle(GraphicStruct* graphic, DrawingStruct* drawing);
// The line style "$CONSTRUCTION" (dash 0.2, gap 0.05, dot, gap 0.05; made when missing); 0 when it
// cannot be made.
LONG ConstructionLineStyle(DrawingStruct* drawing);
// The layer "$CONSTRUCTION" (colour 14211263 in the construction line style; made when missing).
TableEntry ConstructionLayer(DrawingStruct* drawing);
// Makes the graphic an unlimited construction line of the drawing: at least two vertices, each
// flagged 0x20, pen colour -3, pen style -2, the construction layer, scale system 2, pen width 0,
// pen scale 1, no brush, the drawing's work-plane matrix and space mode.
void MakeConstructionLine(GraphicStruct* graphic, DrawingStruct* drawing);
// The pick aperture: the application's variable 20924 (10 when missing) in pixels, as a distance in
// drawing units through the drawing's active viewport.
double PickAperture(DrawingStruct* drawing);
