// The region a region boolean leaves in a drawing, made as it makes one: the host's hatch of closed
// outlines, one closed polyline of rings, each ring ending where it starts and starting at a pen-up
// vertex.
#pragma once

#include <appapi.h>
#include <coredb.h>

#include <gtest/gtest.h>

#include <vector>

namespace hatchregion {

// The hatch of the closed polylines selected under `parent`, which are disposed of afterwards; null
// (and a test failure) when the host makes none.
inline GraphicStruct* RegionOfSelectedOutlines(DrawingStruct* drawing, GraphicStruct* parent) {
    const DwgContext context{drawing, parent, {}};
    GraphicStruct* region = nullptr;
    DwgResult made;
    EXPECT_EQ(DwgHatchCreate(&context, &region, &made), S_OK);
    std::vector<GraphicStruct*> outlines;
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(parent, &pos); g; g = GraphicNext(parent, &pos))
        if (g != region) outlines.push_back(g);
    for (GraphicStruct* g : outlines)
        GraphicDispose(&g);
    return region;
}

} // namespace hatchregion
