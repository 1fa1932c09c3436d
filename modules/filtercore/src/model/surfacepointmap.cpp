// The surface point map: points bucketed by tolerance cells.
//
// Each coordinate is turned into a cell number by a monotone function whose cells are wider than the
// interval searched around a point (twice the host tolerance |a - b| <= 1e-10 * max(1, |a|, |b|) on
// either side): below magnitude 1 cells are 2^-29 wide, above it they span 2^24 representable doubles
// (a relative width of at least 2^-29). A lookup therefore visits at most two cells along each axis,
// usually one. Cells stay narrow (about 20 to 40 tolerances) so that a cell holds few points even
// where points lie close together relative to their magnitude, as on a finely spaced grid at survey
// coordinates: a miss walks every point of its cells.
#include "model/surfacepointmap.h"

#include "dbutil/hostnumeric.h"
#include "geometry/vertexkeys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kLinearCells = 536870912.0; // 2^29 cells per unit below magnitude 1
constexpr int kUlpShift = 24;                // representable doubles per cell above 1: 2^24
// Half-width of the interval searched around a coordinate, relative to max(1, |v|): twice the host
// tolerance, so that rounding never narrows it below the tolerance.
constexpr double kSearchTolerance = 2e-10;
// The cell of NaN, which equals only NaN; finite values and infinities stay within +-2^39.
constexpr int64_t kNanCell = int64_t(1) << 62;

int64_t CellOf(double v) {
    if (std::isnan(v)) return kNanCell;
    const double a = std::fabs(v);
    int64_t c;
    if (a <= 1.0) {
        c = static_cast<int64_t>(a * kLinearCells);
    } else {
        // Bit patterns of positive doubles (infinity included) grow with their value.
        uint64_t bits, one;
        const double dOne = 1.0;
        std::memcpy(&bits, &a, sizeof bits);
        std::memcpy(&one, &dOne, sizeof one);
        c = static_cast<int64_t>(kLinearCells) + static_cast<int64_t>((bits - one) >> kUlpShift);
    }
    return v < 0.0 ? -c - 1 : c;
}

// The cells that may hold a coordinate equal to v.
void CellRange(double v, int64_t& lo, int64_t& hi) {
    if (!std::isfinite(v)) {
        lo = hi = CellOf(v);
        return;
    }
    const double t = kSearchTolerance * std::max(1.0, std::fabs(v));
    lo = CellOf(v - t);
    hi = CellOf(v + t);
}

uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// The hash of a cell: its slot is the hash modulo the table size, and the slot keeps the hash to
// tell cells apart without reaching their points (tables never exceed 2^32 slots).
uint32_t CellHash(int64_t cx, int64_t cy, int64_t cz) {
    return static_cast<uint32_t>(Mix(static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ULL +
                                     Mix(static_cast<uint64_t>(cy)) * 0xC2B2AE3D27D4EB4FULL +
                                     static_cast<uint64_t>(cz)));
}

} // namespace

size_t CSurfacePointMap::SlotOf(const Cell& c, uint32_t h) const {
    const size_t mask = m_slots.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.head == 0) return i;
        if (slot.hash != h) continue;
        const Point& p = m_points[slot.head - 1];
        if (CellOf(p.x) == c.cx && CellOf(p.y) == c.cy && CellOf(p.z) == c.cz) return i;
    }
}

int64_t CSurfacePointMap::Find(double x, double y, double z, UINT hash) const {
    if (m_points.empty()) return -1;
    int64_t x0, x1, y0, y1, z0, z1;
    CellRange(x, x0, x1);
    CellRange(y, y0, y1);
    CellRange(z, z0, z1);
    int64_t best = -1;
    for (int64_t cx = x0; cx <= x1; ++cx) {
        for (int64_t cy = y0; cy <= y1; ++cy) {
            for (int64_t cz = z0; cz <= z1; ++cz) {
                // Each cell's chain runs newest first: its first match is the cell's latest one.
                const uint32_t head = m_slots[SlotOf(Cell{cx, cy, cz}, CellHash(cx, cy, cz))].head;
                for (uint32_t n = head; n != 0; n = m_points[n - 1].next) {
                    const Point& p = m_points[n - 1];
                    if (p.hash == hash && DoublesEqual(p.x, x) && DoublesEqual(p.y, y) &&
                        DoublesEqual(p.z, z)) {
                        best = std::max<int64_t>(best, n - 1);
                        break;
                    }
                }
            }
        }
    }
    return best;
}

BOOL CSurfacePointMap::Lookup(double x, double y, double z, int& index) const {
    const int64_t found = Find(x, y, z, VertexKeyHash(x, y, z));
    if (found < 0) return FALSE;
    index = m_points[static_cast<size_t>(found)].index;
    return TRUE;
}

void CSurfacePointMap::SetAt(double x, double y, double z, int index) {
    const UINT hash = VertexKeyHash(x, y, z);
    const int64_t found = Find(x, y, z, hash);
    if (found >= 0) {
        m_points[static_cast<size_t>(found)].index = index;
        return;
    }
    if (m_points.size() >= std::numeric_limits<uint32_t>::max() - 1) AfxThrowMemoryException();
    // Keep the cell table at most half full.
    if ((m_usedSlots + 1) * 2 > m_slots.size()) Grow(std::max<size_t>(64, m_slots.size() * 2));
    const Cell c{CellOf(x), CellOf(y), CellOf(z)};
    const uint32_t h = CellHash(c.cx, c.cy, c.cz);
    Slot& slot = m_slots[SlotOf(c, h)];
    if (slot.head == 0) {
        ++m_usedSlots;
        slot.hash = h;
    }
    m_points.push_back(Point{x, y, z, hash, index, slot.head});
    slot.head = static_cast<uint32_t>(m_points.size());
}

void CSurfacePointMap::RemoveAll() {
    m_points.clear();
    m_slots.clear();
    m_usedSlots = 0;
}

void CSurfacePointMap::Reserve(size_t count) {
    m_points.reserve(count);
    size_t capacity = 64;
    while (capacity < count * 2)
        capacity *= 2;
    if (capacity > m_slots.size()) Grow(capacity);
}

void CSurfacePointMap::Grow(size_t capacity) {
    // Re-seat the cells; the chains themselves stay as they are.
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(capacity, Slot{0, 0});
    const size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.head == 0) continue;
        size_t i = slot.hash & mask;
        while (m_slots[i].head != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}
