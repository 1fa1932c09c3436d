// What the walks of the graphic tree share about inserted blocks: each block's box in its own
// coordinates and the size of what it spells out, measured once per walk, so that a walk costs what
// the drawing stores and not the product of its insert counts; and the gate a drawing walk passes
// before it spells out an insert (off the picture, below a pixel, drawn already, or past its budget).
#pragma once

#include "records.h"

#include "coredb/blocks.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace hostdb {

// a + b for sizes, held at a bound far below overflow.
inline int64_t AddSizes(int64_t a, int64_t b) {
    constexpr int64_t kMost = int64_t(1) << 60;
    return a >= kMost - b ? kMost : a + b;
}

// Whether the box of points carried through m is the box of their box carried through m: an affine
// m that maps each axis onto an axis of its own (a scaled permutation, with translation).
bool KeepsBoxes(const MatrixStruct& m);

// Boxes and sizes of blocks while the drawing stays as it is (one walk, or a render's bands).
class BlockMeasures {
public:
    struct Measure {
        ExtentsStruct box; // the content in the block's coordinates (its root's matrix included)
        // A ball about the box's centre that holds the content too: turned, it stays as large.
        double radius = 0.0;
        int64_t size = 0; // graphics and vertices met when every insert inside is spelled out
    };

    // A box in `inner`'s coordinates that holds the block's content placed by `inner` (block to view):
    // the block's box carried through it, cut down to the box of the ball carried through it.
    static ExtentsStruct PlacedBox(const Measure& m, const MatrixStruct& inner);

    // The measure of a block root met `depth` levels below the walk's root; null for a block met again
    // inside itself or below the nesting bound.
    const Measure* Of(const GraphicStruct* block, int depth);

    // Grows `e` by the graphic's extents seen through `frame`: every point of it and of its subtree,
    // arcs and the bodies of solids. An insert adds its block's box carried through its placement when
    // that is exact (KeepsBoxes) or when spelling the block out would exceed what is left of a budget
    // of exact descents; otherwise the block is walked through.
    void AddExtents(const GraphicStruct* g, const MatrixStruct& frame, ExtentsStruct* e, int depth);

    // From now on the measures leave out what a redraw leaves out (DrawnByRedraw), with the layers of
    // `hiddenLayers` (borrowed; it outlives the measures).
    void MeasureDrawnOnly(const std::unordered_set<TableEntry>* hiddenLayers) {
        m_hiddenLayers = hiddenLayers;
    }
    // The blocks being walked through, outermost first: a block met again inside itself is not walked.
    bool IsOpen(const GraphicStruct* block) const;
    void Enter(const GraphicStruct* block) { m_open.push_back(block); }
    void Leave() { m_open.pop_back(); }

private:
    void AddInsert(const GraphicStruct* block, const MatrixStruct& inner, ExtentsStruct* e, int depth);
    // Graphics and vertices met below g (g included) when every insert is spelled out.
    int64_t SizeOf(const GraphicStruct* g, int depth);
    // The farthest the graphic's content seen through `frame` lies from `centre`.
    double Reach(const GraphicStruct* g, const MatrixStruct& frame, const double centre[3], int depth);

    std::unordered_map<const GraphicStruct*, Measure> m_done;
    std::vector<const GraphicStruct*> m_open;
    int64_t m_exactLeft = int64_t(1) << 20;
    const std::unordered_set<TableEntry>* m_hiddenLayers = nullptr; // set: only what a redraw draws
};

// The layers a redraw of the drawing leaves out: those of the layer set `layerSet` does not hold when
// it is one the drawing has, else the invisible ones.
void CollectHiddenLayers(const DrawingStruct* drawing, LONG layerSet, std::unordered_set<TableEntry>& hidden);
// Whether a redraw walks the graphic (and what it holds): not hidden (visible flag, kinds 14, 16 and
// 128, hidden attributes, a hidden camera) and not on one of the layers left out.
bool DrawnByRedraw(const GraphicStruct* g, const std::unordered_set<TableEntry>& hiddenLayers);

// The mapping of view coordinates to pixels a drawing walk uses: px = ax x + bx, py = ay y + by.
struct PixelMap {
    double ax = 1.0, bx = 0.0, ay = 1.0, by = 0.0;
};

// What a drawing walk does with an insert it meets.
enum class InsertVerdict {
    Walk, // spell the block out
    Dot,  // the block covers less than a pixel: one pixel stands for it
    Skip, // off the picture, drawn already at this place, inside itself, or past the budget
};

// Decides the inserts of one drawing walk. The walk charges every graphic it draws inside a block;
// once the charges reach the budget (1024 graphics and vertices per one the drawing stores, at least
// 2^20), the inserts still to come are left out and counted (HostTakeRedrawLeftOut).
class InsertGate {
public:
    InsertGate(const DrawingStruct* drawing, const PixelMap& map);
    // A new walk over the drawing: nothing drawn yet, nothing spent.
    void BeginWalk();

    // The verdict for the block placed by `inner` (block coordinates to view coordinates) inside the
    // pixel box [left, right) x [top, bottom) grown by `margin` pixels; `style` tells apart the pens
    // the block would be drawn with (two placements alike under one pen draw the same pixels).
    InsertVerdict Decide(const GraphicStruct* block, const MatrixStruct& inner, int depth, double left,
                         double top, double right, double bottom, double margin, uint64_t style);
    // The graphic drawn inside a block, with its vertices.
    void Charge(size_t vertices) { m_spent += 1 + int64_t(vertices); }
    // The pixel point standing for a block of InsertVerdict::Dot.
    double DotX() const { return m_dotX; }
    double DotY() const { return m_dotY; }

    BlockMeasures& Measures() { return m_measures; }
    ~InsertGate();

private:
    int64_t Budget();

    const DrawingStruct* m_drawing;
    PixelMap m_map;
    BlockMeasures m_measures;
    std::unordered_set<uint64_t> m_placed; // placements of large blocks drawn already
    int64_t m_spent = 0;
    int64_t m_budget = -1; // -1: not known yet
    int64_t m_leftOut = 0;
    double m_dotX = 0.0, m_dotY = 0.0;
};

// HostMeasureInserts: the deepest level below `root` that a walk spelling out every insert meets, and
// the graphics the inserts spell out; each block measured once (cycles add nothing). Depth
// HOST_MAX_NESTING + 1 means deeper than the bound (the rest is not looked at).
HostInsertMeasure MeasureInserts(const GraphicStruct* root);

} // namespace hostdb
