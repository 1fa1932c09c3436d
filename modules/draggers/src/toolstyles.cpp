// Helper line styles, the construction layer and the pick aperture.
#include "draggers/toolstyles.h"

#include <coredb/layouts.h>
#include <coredb/picking.h>
#include <coredb/properties.h>
#include <coredb/views.h>

namespace {

constexpr int kScaleSystemHelper = 2;
constexpr WORD kVertexFlagConstruction = 0x20;
constexpr int kPickApertureVariable = 20924;
constexpr int kPickApertureDefault = 10;

// The line style of that name, made with the dash items when missing; 0 when it cannot be made.
LONG LineStyleOf(DrawingStruct* drawing, const char* name, const double* dashes, int count) {
    TableStruct* styles = drawing ? LineStyleGetHandle(drawing) : nullptr;
    if (!styles || !name || !*name) return 0;
    // An existing style is taken as it stands; the dashes matter only when the style is made here.
    if (const LONG id = LineStyleGetID(styles, name)) return id;
    return LineStyleNew(styles, name, 0, 1, count, count ? dashes : nullptr);
}

} // namespace

void SetAuxiliaryLineStyle(GraphicStruct* graphic, DrawingStruct* drawing) {
    if (!graphic) return;
    static const double kDashes[] = {0.05, -0.05};
    // Without a style the graphic keeps its pen style but still gets the helper scale system.
    if (const LONG style = LineStyleOf(drawing, kAuxiliaryLineStyle, kDashes, 2)) GraphicSetPenStyle(graphic, style);
    GraphicSetScaleSystem(graphic, kScaleSystemHelper);
}

void SetHostLineStyle(GraphicStruct* graphic, DrawingStruct* drawing) {
    if (!graphic) return;
    // Starts empty, so a load that writes nothing leads LineStyleOf to answer 0 and the pen style
    // stays.
    char name[256] = "";
    DBAPILoadString(HOST_STRING_OUTLINE_LINESTYLE, name, sizeof name);
    if (const LONG style = LineStyleOf(drawing, name, nullptr, 0)) GraphicSetPenStyle(graphic, style);
    GraphicSetScaleSystem(graphic, kScaleSystemHelper);
}

LONG ConstructionLineStyle(DrawingStruct* drawing) {
    static const double kDashes[] = {0.2, -0.05, 0.0, -0.05};
    return LineStyleOf(drawing, kConstructionLineStyle, kDashes, 4);
}

TableEntry ConstructionLayer(DrawingStruct* drawing) {
    if (!drawing) return 0;
    // A layer already in the drawing keeps its own colour and line style; the ones below serve a
    // new layer only.
    if (const TableEntry layer = LayerGetID(drawing, kConstructionLayer)) return layer;
    return LayerNew(drawing, kConstructionLayer, 1, 0, 0, kConstructionLayerColour, ConstructionLineStyle(drawing),
                    0, 0.0, 0, -1);
}

void MakeConstructionLine(GraphicStruct* graphic, DrawingStruct* drawing) {
    if (!graphic) return;
    GraphicSetUnlimited(graphic, 1);
    const LONG count = GraphicVertexCount(graphic);
    if (count < 2) {
        const VertexStruct* last = count ? GraphicVertexAt(graphic, count - 1) : nullptr;
        // The last vertex is copied before the adds, so nothing is read through a pointer into the
        // graphic while it grows. One vertex at (3, 4) becomes two at (3, 4); a graphic without
        // vertices gets two default ones.
        const VertexStruct copy = last ? *last : VertexStruct{};
        for (LONG i = count; i < 2; ++i) GraphicVertexAdd(graphic, &copy);
    }
    HostPosition pos = 0;
    // Runs after the padding so that the vertices added above carry the flag too.
    for (VertexStruct* v = GraphicVertexFirst(graphic, &pos); v; v = GraphicVertexNext(graphic, &pos))
        VertexSetFlags(v, WORD(VertexGetFlags(v) | kVertexFlagConstruction));
    GraphicSetPenColor(graphic, -3);
    GraphicSetPenStyle(graphic, -2);
    if (const TableEntry layer = ConstructionLayer(drawing)) GraphicSetLayer(graphic, layer);
    GraphicSetScaleSystem(graphic, kScaleSystemHelper);
    GraphicSetPenWidth(graphic, 0.0);
    GraphicSetPenScale(graphic, 1.0);
    GraphicSetBrushStyle(graphic, 0);
    // Without a drawing the matrix, the space mode and, as ConstructionLayer answers 0, the layer
    // stay as they were.
    if (drawing) {
        GraphicSetMatrix(graphic, DrawingGetWorkPlaneMatrix(drawing));
        GraphicSetSpaceMode(graphic, DrawingGetSpaceMode(drawing));
    }
}

// The unit of the answer depends on the drawing: with an active viewport the pixel count is
// converted by it, otherwise the bare count is returned, 10.0 when no application is current.
double PickAperture(DrawingStruct* drawing) {
    int pixels = kPickApertureDefault;
    if (AppStruct* app = AppGetCurrentApp())
        TableGetIntVar(AppGetTableEx(app, APP_TABLE_VARIABLES), kPickApertureVariable, &pixels);
    ViewportStruct* viewport = drawing ? DrawingGetActiveViewport(drawing) : nullptr;
    constexpr int kAxis = 88;
    return viewport ? ViewportDistanceWtoE(viewport, pixels, kAxis) : double(pixels);
}
