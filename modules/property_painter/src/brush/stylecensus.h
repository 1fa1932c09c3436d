// The walk that counts how many graphics of a drawing use each brush style and, when asked, redraws
// the graphics that use one style (or every style).
#pragma once

#include <coredb.h>

#include <map>

// Counters for style ids 0 to 4999; other ids are counted apart, so they still count as used.
inline constexpr int kStyleUseSlots = 5000;

struct StyleUseCensus {
    int redraw = 0;
    LONG* uses = nullptr;             // kStyleUseSlots counters
    LONG filter = 0;                  // the style to redraw, 0 every style
    ViewportStruct* viewport = nullptr;
    std::map<LONG, LONG>* outside = nullptr; // counts of ids outside the table (may be null)
    int everyUsed = 0; // the walk was not done: every style counts as used
};

// Zeroes the counters and counts. While the drawing's flag word has 0x08, 0x10 or 0x20, nothing is
// walked and every style counts as used.
void RunStyleUseCensus(DrawingStruct* drawing, StyleUseCensus& census);
// The walk's visitor for one graphic.
int StyleUseCensusVisit(GraphicStruct* graphic, void* census);
// How many graphics use `style` by the census.
LONG StyleUses(const StyleUseCensus& census, LONG style);
