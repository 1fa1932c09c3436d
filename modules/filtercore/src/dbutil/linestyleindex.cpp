#include "linestyleindex.h"

#include "dbutil/dbapiadd.h"
#include "dbutil/hostnumeric.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The shape grid: cells of this width in the logarithm of a value over the first non-zero one. Two
// patterns that match with a factor of at least kLargeFactor differ by at most about 5e-8 there (the
// host tolerance of 1e-10, absolute below 1, over that factor), so a value within kShapeSlack of a
// cell edge is looked for in the neighbouring cell too.
constexpr double kShapeCell = 1e-5;
constexpr double kShapeSlack = 2e-7;
constexpr double kLargeFactor = 2e-3;
// Styles whose first non-zero value is this many times the requested one may match with a factor too
// small for the grid: they are tried one by one (kept below 1 / kLargeFactor, so the two overlap).
constexpr double kSmallFactorSize = 0.8 / kLargeFactor;
// Beyond this many values near cell edges the bucket is tried whole.
constexpr int kMostEdgeValues = 6;

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

uint64_t Bits(double v) {
    if (v == 0.0) v = 0.0; // -0 equals 0
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

uint64_t ExactKey(int count, const double* dashes) {
    uint64_t h = Mix(0, static_cast<uint64_t>(count));
    for (int i = 0; i < count; ++i)
        h = Mix(h, Bits(dashes[i]));
    return h;
}

// Count and near-zero positions (at most kMaxLineStyleItems of them).
uint64_t BucketKey(int count, const double* dashes) {
    uint64_t mask = 0;
    for (int i = 0; i < count; ++i)
        if (IsNearZero(dashes[i])) mask |= uint64_t(1) << i;
    return Mix(Mix(1, static_cast<uint64_t>(count)), mask);
}

int FirstNonZero(int count, const double* dashes) {
    for (int i = 0; i < count; ++i)
        if (!IsNearZero(dashes[i])) return i;
    return -1;
}

// The shape of a pattern: each non-zero value over the first non-zero one, as its sign and its
// logarithm; false when a value is not finite there.
bool Shape(int count, const double* dashes, int first, std::vector<std::pair<int, double>>& shape) {
    shape.clear();
    for (int i = first + 1; i < count; ++i) {
        if (IsNearZero(dashes[i])) continue;
        const double v = dashes[i] / dashes[first];
        const double t = std::log(std::fabs(v));
        if (!std::isfinite(t)) return false;
        shape.emplace_back(v < 0 ? -1 : 1, t);
    }
    return std::isfinite(dashes[first]);
}

uint64_t ShapeKey(uint64_t bucket, const std::vector<std::pair<int, double>>& shape,
                  const std::vector<int64_t>& cells) {
    uint64_t h = Mix(bucket, 2);
    for (size_t i = 0; i < shape.size(); ++i)
        h = Mix(Mix(h, static_cast<uint64_t>(shape[i].first)), static_cast<uint64_t>(cells[i]));
    return h;
}

int64_t Cell(double t) {
    return static_cast<int64_t>(std::floor(t / kShapeCell));
}

// The indexes of live tables, by the table's host handle number (never reused). An object of the
// module, gone with it when the module is unloaded.
std::unordered_map<INT32, std::unique_ptr<CLineStyleIndex>>& Indexes() {
    static std::unordered_map<INT32, std::unique_ptr<CLineStyleIndex>> indexes;
    return indexes;
}

} // namespace

bool CLineStyleIndex::Matches(const double* wanted, const double* style, int count, bool exact,
                              double& scale) {
    if (exact) {
        for (int i = 0; i < count; ++i)
            if (wanted[i] != style[i]) return false;
        scale = 1.0;
        return true;
    }
    bool haveRatio = false;
    double ratio = 1.0;
    for (int i = 0; i < count; ++i) {
        bool wantedZero = IsNearZero(wanted[i]), styleZero = IsNearZero(style[i]);
        if (wantedZero && styleZero) continue;
        if (wantedZero != styleZero) return false;
        double r = wanted[i] / style[i];
        if (!haveRatio) {
            // Deliberately refused: a negative factor would swap dashes and gaps, another pattern.
            if (!(r > 0.0)) return false;
            ratio = r;
            haveRatio = true;
        } else if (!DoublesEqual(r, ratio)) {
            return false;
        }
    }
    // A pattern of dots only matches at its own size: scale 1, not 0, which would shrink it away.
    scale = haveRatio ? ratio : 1.0;
    return true;
}

CLineStyleIndex& CLineStyleIndex::For(TableStruct* table) {
    auto& indexes = Indexes();
    const INT32 handle = HostHandleToI4(table);
    auto it = indexes.find(handle);
    if (it == indexes.end()) {
        // Indexes of tables gone since are dropped now.
        for (auto gone = indexes.begin(); gone != indexes.end();)
            gone = I4ToHostHandle(gone->first) ? std::next(gone) : indexes.erase(gone);
        it = indexes.emplace(handle, std::unique_ptr<CLineStyleIndex>(new CLineStyleIndex(table))).first;
    }
    it->second->CatchUp();
    return *it->second;
}

void CLineStyleIndex::CatchUp() {
    double pattern[kMaxLineStyleItems];
    for (;;) {
        HostPosition next = m_cursor;
        const LONG id = TableEntryNext(m_table, &next);
        if (id == 0) return;
        // A walk that reached the table's last entry ends at -1: the look starts again before it.
        if (next != -1) m_cursor = next;
        if (id == m_lastId) {
            if (next == -1) return;
            continue;
        }
        m_lastId = id;
        const LONG count = LineStyleGetDLItems(m_table, id);
        // Styles of more items than a pattern holds never match; nor do styles whose items cannot be read.
        if (count < 0 || count > kMaxLineStyleItems) continue;
        if (count > 0 && LineStyleGetPattern(m_table, id, pattern, kMaxLineStyleItems) != count) continue;
        Add(id, std::vector<double>(pattern, pattern + count));
    }
}

void CLineStyleIndex::Add(LONG id, std::vector<double> pattern) {
    const size_t position = m_styles.size();
    const int count = static_cast<int>(pattern.size());
    const double* p = pattern.data();
    m_exact[ExactKey(count, p)].push_back(position);
    const uint64_t bucket = BucketKey(count, p);
    m_buckets[bucket].push_back(position);
    const int first = FirstNonZero(count, p);
    if (first >= 0) {
        std::vector<std::pair<int, double>> shape;
        if (Shape(count, p, first, shape)) {
            std::vector<int64_t> cells;
            for (const auto& [sign, t] : shape)
                cells.push_back(Cell(t));
            m_shapes[ShapeKey(bucket, shape, cells)].push_back(position);
            m_sizes[bucket].emplace(std::fabs(p[first]), position);
        } else {
            m_unshaped[bucket].push_back(position);
        }
    }
    m_styles.push_back(Style{id, std::move(pattern)});
}

void CLineStyleIndex::ProportionalCandidates(int count, const double* dashes,
                                             std::vector<size_t>& out) const {
    const uint64_t bucket = BucketKey(count, dashes);
    const auto all = m_buckets.find(bucket);
    if (all == m_buckets.end()) return;
    const int first = FirstNonZero(count, dashes);
    if (first < 0) { // zeros only: every style of the bucket matches, the first one wins
        out.push_back(all->second.front());
        return;
    }
    std::vector<std::pair<int, double>> shape;
    if (!Shape(count, dashes, first, shape)) {
        out.insert(out.end(), all->second.begin(), all->second.end());
        return;
    }
    // The cells of the shape, with the neighbouring cell of each value near a cell edge.
    std::vector<int64_t> cells;
    std::vector<size_t> edges;
    std::vector<int64_t> neighbours;
    for (size_t i = 0; i < shape.size(); ++i) {
        const double t = shape[i].second;
        const int64_t cell = Cell(t);
        cells.push_back(cell);
        if (Cell(t - kShapeSlack) != cell) {
            edges.push_back(i);
            neighbours.push_back(cell - 1);
        } else if (Cell(t + kShapeSlack) != cell) {
            edges.push_back(i);
            neighbours.push_back(cell + 1);
        }
    }
    if (edges.size() > kMostEdgeValues) {
        out.insert(out.end(), all->second.begin(), all->second.end());
        return;
    }
    for (uint32_t pick = 0; pick < (1u << edges.size()); ++pick) {
        std::vector<int64_t> probe = cells;
        for (size_t e = 0; e < edges.size(); ++e)
            if (pick & (1u << e)) probe[edges[e]] = neighbours[e];
        if (auto it = m_shapes.find(ShapeKey(bucket, shape, probe)); it != m_shapes.end())
            out.insert(out.end(), it->second.begin(), it->second.end());
    }
    if (auto it = m_sizes.find(bucket); it != m_sizes.end())
        for (auto big = it->second.lower_bound(std::fabs(dashes[first]) * kSmallFactorSize);
             big != it->second.end(); ++big)
            out.push_back(big->second);
    if (auto it = m_unshaped.find(bucket); it != m_unshaped.end())
        out.insert(out.end(), it->second.begin(), it->second.end());
}

LONG CLineStyleIndex::Find(int count, const double* dashes, double* scale) {
    double found = 1.0;
    if (auto it = m_exact.find(ExactKey(count, dashes)); it != m_exact.end())
        for (size_t position : it->second) { // in table order: the first that matches wins
            const Style& style = m_styles[position];
            if (static_cast<int>(style.pattern.size()) == count &&
                Matches(dashes, style.pattern.data(), count, true, found)) {
                if (scale) *scale = found;
                return style.id;
            }
        }
    std::vector<size_t> candidates;
    ProportionalCandidates(count, dashes, candidates);
    std::sort(candidates.begin(), candidates.end());
    for (size_t position : candidates) {
        const Style& style = m_styles[position];
        if (Matches(dashes, style.pattern.data(), count, false, found)) {
            if (scale) *scale = found;
            return style.id;
        }
    }
    return 0;
}
