// The trim-loop cell splitter: a grid of cells over the (u, v) square, one per knot span in each
// direction (or one for the whole range), each shrunk by a margin so that neighbours are parted by
// thin gaps; every trim loop is clipped against every cell and the pieces are closed along the cell
// borders. Each pass of a loop through a cell is an event with an entry and an exit on the border;
// a cell's events are ordered by their position along its border (clockwise from its lower left
// corner); output loops alternate between loop pieces inside the cell and runs along its border. A
// parity bookkeeping over the gaps decides which cells without events lie wholly inside the trimmed
// region. Input loops keep the kept region on their right (outer loops clockwise, holes
// counter-clockwise, with u to the right and v up). Failures are thrown as plain integers: 87 (null
// surface or cell), 13 (bad knots, a value outside the breakpoints, a point on no cell border, or
// a loop value that is not finite), 232 (a loop without points or an empty grid), 1359
// (inconsistent pass records). All comparisons are exact.
#pragma once

#include "convert/bss.h"

namespace SDA {

namespace bss_acis {

// A cell of the grid: its rectangle, the head of its pass list, and its parity and corner flags.
struct tCDF {
    double ulo = 0, uhi = 0, vlo = 0, vhi = 0;
    int32_t firstPass = -1;
    uint8_t rightGapParity = 0;
    uint8_t upperGapParity = 0;
    uint8_t lowerRightUsed = 0;
    uint8_t upperLeftUsed = 0;
};

// One pass of a loop through a cell.
struct tPass {
    const TrimLoop* loop = nullptr;
    tCDF* cell = nullptr;
    int32_t firstInside = -1;
    int32_t endInside = -1;
    ParamPoint entry{-1, -1};
    ParamPoint exit{-1, -1};
    uint8_t exitFirst = 0;
    int32_t next = -1;
    int32_t crossings = 0;
    uint8_t used = 0; // taken into an output loop
};

struct tInterval {
    double lo = 0, hi = 0;
};

} // namespace bss_acis

class TrimCellSplitter {
public:
    TrimCellSplitter() = default;
    TrimCellSplitter(const TrimCellSplitter&) = delete;
    TrimCellSplitter& operator=(const TrimCellSplitter&) = delete;
    ~TrimCellSplitter();

    void SetSingleSpanU(bool value) { m_singleU = value; }
    void SetSingleSpanV(bool value) { m_singleV = value; }
    void SetDensify(bool value) { m_densify = value; }
    // Builds intervals, cells, passes and the output loops of the surface's trim loops (throws).
    void Split(const BSS* surface);

    // The output loops, cell by cell; the splitter owns them until they are taken.
    size_t OutputCount() const { return m_outputCount; }
    TrimLoop* Output(size_t i) const { return m_output[i]; }
    // Hands the output loops over with their array and its capacity (the caller frees them) and
    // empties the list.
    void TakeOutput(TrimLoop**& loops, size_t& count, size_t& capacity);

    const tArr<bss_acis::tInterval>& UIntervals() const { return m_u; }
    const tArr<bss_acis::tInterval>& VIntervals() const { return m_v; }
    const t2DArr<bss_acis::tCDF>& Cells() const { return m_cells; }
    double Margin() const { return m_margin; }
    double StepU() const { return m_stepU; }
    double StepV() const { return m_stepV; }

private:
    using Cell = bss_acis::tCDF;
    using Pass = bss_acis::tPass;

    void Intervals(const tArr<double>& knots, bool single, tArr<bss_acis::tInterval>& out);
    void BuildCells();
    void Walk();
    void WalkLoop(const TrimLoop& loop);
    void SortPasses();
    void Output();

    // Interval lookups: the first interval whose hi is at least x (the count when none), and the
    // interval holding x, ends included (-1 when x lies in a gap).
    static size_t FirstWithHiAtLeast(const tArr<bss_acis::tInterval>& in, double x);
    static long Holding(const tArr<bss_acis::tInterval>& in, double x);
    void UBorderCrossings(const ParamPoint& a, const ParamPoint& b);
    void VBorderCrossings(const ParamPoint& a, const ParamPoint& b);
    void RecordCrossing(Cell* cell, bool entering, const ParamPoint& point);
    void ClosePendingExit();
    void AccountLineUL(const ParamPoint& a, const ParamPoint& b);
    void AccountBreakpoint(size_t t, const ParamPoint& a, const ParamPoint& b);
    size_t Bracket(double v) const;
    bool InCell(const Cell& c, const ParamPoint& p) const;
    int32_t NewPass();

    // Output.
    TrimLoop* NewLoop();
    void AddPoint(TrimLoop& loop, const ParamPoint& p);
    void Densify(TrimLoop& loop, const ParamPoint& b);
    void FullCellLoop(Cell& c);
    void CopyWholeLoop(const TrimLoop& source);
    int32_t BorderLoop(Cell& c, int32_t start);
    void InsidePiece(TrimLoop& out, const Pass& s);
    void WalkBorder(Cell& c, TrimLoop& out, const ParamPoint& from, const ParamPoint& to);
    static double BorderPosition(const Cell& c, const ParamPoint& p);
    static ParamPoint NextBorderPoint(const Cell& c, const ParamPoint& p, const ParamPoint& target);

    // Result.
    TrimLoop** m_output = nullptr;
    size_t m_outputCount = 0, m_outputCapacity = 0;
    // Grid.
    tArr<bss_acis::tInterval> m_u, m_v;
    double m_margin = 0;
    const BSS* m_surface = nullptr;
    uint8_t m_outsideParity = 0;
    t2DArr<bss_acis::tCDF> m_cells;
    tArr<Pass> m_passes;
    size_t m_passCount = 0;
    tArr<double> m_breakpoints;
    uint32_t m_sampleCount = 20;
    bool m_densify = true;
    double m_stepU = 0, m_stepV = 0;
    double m_marginDivisor = 10000000.0;
    bool m_singleU = false, m_singleV = false;
    tArr<int32_t> m_sortScratch;
    // Walking state.
    const TrimLoop* m_loop = nullptr;
    ParamPoint m_previous, m_current;
    long m_prevU = -1, m_prevV = -1, m_curU = -1, m_curV = -1;
    bool m_side = false;
    size_t m_bracket = 0;
    int32_t m_pendingExit = -1;
    bool m_startedInside = false;
    const Cell* m_startCell = nullptr; // the cell of the loop's last (start) vertex
    bool m_noCrossingYet = true;
    int32_t m_vertex = 0;
};

} // namespace SDA
