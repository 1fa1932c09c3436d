// Trim loops in the normalised parameter square: the crossings of the loops with the isolines a
// wireframe draws, and the loop operations of nesting (bounding box, box containment, an inclusive
// point-in-polygon test). All comparisons are exact.
#pragma once

#include "convert/bsplinesurface.h"
#include "convert/trimloop.h"

namespace SDA {

// The sorted parameters at which trim loops cross one isoline.
struct CrossingList {
    double* values = nullptr;
    size_t count = 0;
    size_t capacity = 0;

    double operator[](size_t i) const { return values[i]; }
    size_t size() const { return count; }
};

class IsolineTrimmer {
public:
    IsolineTrimmer() = default;
    IsolineTrimmer(const IsolineTrimmer&) = delete;
    IsolineTrimmer& operator=(const IsolineTrimmer&) = delete;
    ~IsolineTrimmer();

    // One crossing list per line of constant u (v values), or of constant v (u values). Throws
    // SDA::Error: 2 for a null surface or a negative loop coordinate, 3 for a line count below 2, a
    // loop of 2 points or fewer, or a loop coordinate that is not finite or lies too far out for a
    // line index, 1 when memory runs out.
    void SplitULines(const BSplineSurface* surface) { Split(surface, false); }
    void SplitVLines(const BSplineSurface* surface) { Split(surface, true); }
    bool HasCrossings(unsigned k) const { return k < m_lineCount && m_lines[k]; }
    // Throws SDA::Error 4 for a k past the slots, 15 for a line without crossings.
    const CrossingList& GetCrossings(unsigned k) const;
    unsigned LineSlots() const { return static_cast<unsigned>(m_lineCount); }

    // The loop's bounding box. Loops of fewer than 3 points throw the integer 13.
    static void UpdateBounds(TrimLoop& loop);
    // Inner's box lies inside outer's, boundaries included.
    static bool BoundsContain(const TrimLoop& outer, const TrimLoop& inner);
    // The point lies inside the loop or on its boundary (the closing edge included). Loops of fewer
    // than 3 points throw the integer 13.
    static bool ContainsPoint(const TrimLoop& loop, double u, double v);

private:
    void Split(const BSplineSurface* surface, bool alongV);
    void Reset();
    void SizeLines(size_t slots);
    uint32_t Index(double x, double step) const;
    // Crossings of the copied loop with the lines of constant u (alongV false) or v.
    void CollectU();
    void CollectV();
    void AddCrossings(uint32_t lo, uint32_t hi, const ParamPoint& a, const ParamPoint& b, bool alongV);
    void Append(size_t k, double value);
    void Finish();

    tArr<ParamPoint> m_points;
    tArr<uint32_t> m_runEnd; // scratch of the wrapping edge-run scan
    CrossingList** m_lines = nullptr;
    size_t m_lineCount = 0, m_lineCapacity = 0;
    double m_stepU = 0, m_stepV = 0;
    uint32_t m_countU = 0, m_countV = 0;
    bool m_keepInside = false;
};

} // namespace SDA
