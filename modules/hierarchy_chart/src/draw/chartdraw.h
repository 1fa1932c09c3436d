// The chart drawn into a drawing: one group per node (shadow, box, text lines), a title box above the
// chart and connectors from every parent to its children, laid out as a tidy tree, vertical or
// horizontal, with elbow or straight connectors; the whole run is one undo step named by the title.
#pragma once

#include "chartnode.h"

#include <coredb.h>

namespace hierarchy_chart {

struct ChartSettings {
    bool metric = false;   // the drawing's measurement system is metric (variable 20530, bit value 2)
    bool vertical = true;  // levels run downwards; otherwise to the right
    bool treeLike = false; // straight connectors; otherwise elbows
    int thickness = 1;     // connector thickness: 0 thin, 1 medium, 2 thick
};

// The unit-dependent constants of a run.
struct ChartUnits {
    double gap;           // around a box, on each side of a cell
    double perPixel;      // drawing units per measured text pixel
    double border[3];     // border widths: thin, medium, thick
    double connectorStep; // connector pen width per thickness step
    double shadowX, shadowY;
    double dashScale; // pen scale of dotted and dashed outlines (0: not set)
};
const ChartUnits& UnitsFor(bool metric);

// Whether a drawing measures in metric units (its variable 20530 has bit value 2).
bool DrawingIsMetric(DrawingStruct* drawing);

struct TextMeasure {
    double width = 0;   // the widest line
    double height = 0;  // the sum of the line heights
    double tallest = 0; // the largest line height
    double line[3] = {0, 0, 0};
};
// The text block of an entry in drawing units: text 1 when present (also empty), texts 2 and 3 when
// present and not empty, each in a font made from its style (height size x 10, weight 700 bold).
TextMeasure MeasureText(const ChartEntry& entry, bool metric);
// The box around the text block: by shape, plus the border width.
void BoxSize(const ChartEntry& entry, bool metric, double& width, double& height);

struct ChartPoint {
    double x = 0;
    double y = 0;
};

// A new group (not in any drawing) holding the node's shadow, outline and text lines around `centre`;
// `cell` comes back as half the free space around the box. Line styles are looked up in `drawing`
// (none without one).
GraphicStruct* BuildNodeGraphic(const ChartEntry& entry, DrawingStruct* drawing, ChartPoint centre, ChartPoint& cell,
                                bool metric);
// Builds the node graphic and adds it to the drawing's model space as a reported addition; nothing
// without a drawing. Answers the group.
GraphicStruct* DrawNode(const ChartEntry& entry, DrawingStruct* drawing, ChartPoint centre, ChartPoint& cell,
                        bool metric);
// Draws the whole chart; answers the number of graphics added (node groups and connectors).
long DrawChart(const ChartNode& root, DrawingStruct* drawing, const ChartSettings& settings);
// Draws one node, built around the origin without a drawing, into a device context, fitted into the
// rectangle shrunk by 10 on every side (the editing page's preview). Non-zero when drawn.
int PreviewNode(const ChartEntry& entry, HDC dc, const RECT& client, bool metric);

} // namespace hierarchy_chart
