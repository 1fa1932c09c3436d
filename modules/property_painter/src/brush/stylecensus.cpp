/*
 * Counts brush style use by walking a drawing's graphics with a visitor that fills the caller's
 * counters and can redraw matching graphics on the way. The caller supplies the counter array
 * before the run, and StyleUses reads the result afterwards.
 */
#include "stylecensus.h"

#include <coredb/drawingdb.h>
#include <coredb/drawings.h>
#include <coredb/toolsupport.h>
#include <coredb/edits.h>

#include <cstring>

namespace stylecensus {

// Drawing states in which the walk is not done.
constexpr DWORD kNoWalkStates = 0x08 | 0x10 | 0x20;
constexpr DWORD kTopOfChain = 0x100;

// Whether a parent up the graphic's chain is a plain graphic (kind 1); the chain ends at a graphic
// whose flag word has 0x100.
bool UnderPlainAncestor(GraphicStruct* graphic) {
    if (GraphicRecFlags(graphic) & kTopOfChain) return false;
    // The kind is tested before the flag, so a plain graphic at the top of the chain still counts.
    for (GraphicStruct* parent = GraphicRecParent(graphic); parent; parent = GraphicRecParent(parent)) {
        if (GraphicRecKind(parent) == 1) return true;
        if (GraphicRecFlags(parent) & kTopOfChain) break;
    }
    return false;
}

} // namespace stylecensus

int StyleUseCensusVisit(GraphicStruct* graphic, void* data) {
    auto& census = *static_cast<StyleUseCensus*>(data);
    const LONG style = GraphicGetBrushStyle(graphic);
    if (style != 0) {
        // Id 4999 is the last with a slot; 5000 and negative ids go to the map, if there is one.
        if (style > 0 && style < kStyleUseSlots)
            ++census.uses[style];
        else if (census.outside)
            ++(*census.outside)[style];
        if (census.redraw && (census.filter == 0 || census.filter == style) &&
            stylecensus::UnderPlainAncestor(graphic) && GraphicGetDrawing(graphic))
            GraphicDrawEx2(graphic, nullptr, census.viewport, 3, 1, 0);
    }
    return GRAPHIC_WALK_CONTINUE;
}

void RunStyleUseCensus(DrawingStruct* drawing, StyleUseCensus& census) {
    std::memset(census.uses, 0, sizeof(LONG) * kStyleUseSlots);
    if (census.outside) census.outside->clear();
    census.everyUsed = 0;
    if (!drawing) return;
    if (DrawingRecFlags(drawing) & stylecensus::kNoWalkStates) {
        // memset fills bytes, so each counter becomes 0x01010101 (16843009): not a real count,
        // just nonzero, hence used.
        std::memset(census.uses, 1, sizeof(LONG) * kStyleUseSlots);
        census.everyUsed = 1;
        return;
    }
    DrawingGraphicWalk(drawing, &StyleUseCensusVisit, 1, int(0xFE7E27FF), 118, &census);
}

LONG StyleUses(const StyleUseCensus& census, LONG style) {
    if (style >= 0 && style < kStyleUseSlots) return census.uses[style];
    // Ids without a slot have no filled counter to read, so the flag answers for them.
    if (census.everyUsed) return 1;
    if (!census.outside) return 0;
    const auto found = census.outside->find(style);
    return found == census.outside->end() ? 0 : found->second;
}
