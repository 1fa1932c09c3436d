// The gate of the inserts a drawing walk meets: the block's box decides whether it shows at all or
// covers less than a pixel, a large block drawn already at the same place under the same pen is not
// drawn again, and a walk that has spent its budget draws no further insert.
#include "blockmeasures.h"
#include "coredb/redraw.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Graphics and vertices a walk may draw inside blocks per one the drawing stores, and at least.
constexpr int64_t kBudgetPerStored = 1024;
constexpr int64_t kLeastBudget = int64_t(1) << 20;
// Blocks this large are remembered where they were drawn; smaller ones cost less to draw again.
constexpr int64_t kRememberedSize = 64;

std::atomic<int64_t> g_leftOut{0};

// Graphics and vertices of a tree, inserts not spelled out.
int64_t StoredSize(const GraphicStruct* root) {
    int64_t size = 0;
    std::vector<const GraphicStruct*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        const GraphicStruct* g = stack.back();
        stack.pop_back();
        size = hostdb::AddSizes(size, 1 + int64_t(g->vertices.size()));
        for (const GraphicStruct* c = g->first; c; c = c->next)
            stack.push_back(c);
    }
    return size;
}

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

} // namespace

namespace hostdb {

InsertGate::InsertGate(const DrawingStruct* drawing, const PixelMap& map) : m_drawing(drawing), m_map(map) {}

InsertGate::~InsertGate() {
    if (m_leftOut) g_leftOut += m_leftOut;
}

void InsertGate::BeginWalk() {
    m_placed.clear();
    m_spent = 0;
}

int64_t InsertGate::Budget() {
    if (m_budget >= 0) return m_budget;
    int64_t stored = 0;
    if (m_drawing) {
        stored = AddSizes(StoredSize(m_drawing->modelRoot), StoredSize(m_drawing->paperRoot));
        for (const PrintSpaceRec& space : m_drawing->printSpaces)
            if (space.root != m_drawing->paperRoot) stored = AddSizes(stored, StoredSize(space.root));
        TableStruct* blocks = m_drawing->blocks;
        HostPosition position = 0;
        for (TableEntry b = TableEntryFirst(blocks, &position); b; b = TableEntryNext(blocks, &position))
            stored = AddSizes(stored, StoredSize(BlockGetGraphic(blocks, b)));
    }
    m_budget = stored > (int64_t(1) << 40) / kBudgetPerStored ? int64_t(1) << 40
                                                                 : std::max(kLeastBudget, stored * kBudgetPerStored);
    return m_budget;
}

InsertVerdict InsertGate::Decide(const GraphicStruct* block, const MatrixStruct& inner, int depth, double left,
                                 double top, double right, double bottom, double margin, uint64_t style) {
    if (m_measures.IsOpen(block)) return InsertVerdict::Skip;
    const BlockMeasures::Measure* m = m_measures.Of(block, depth);
    if (!m || !ExtentsValid(&m->box)) return InsertVerdict::Skip;
    const double* e = inner.m;
    if (e[3] == 0.0 && e[7] == 0.0 && e[11] == 0.0 && e[15] == 1.0) {
        const ExtentsStruct box = BlockMeasures::PlacedBox(*m, inner);
        double x1 = m_map.ax * box.x1 + m_map.bx, x2 = m_map.ax * box.x2 + m_map.bx;
        double y1 = m_map.ay * box.y1 + m_map.by, y2 = m_map.ay * box.y2 + m_map.by;
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        if (std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2)) {
            if (x2 + margin < left || x1 - margin > right || y2 + margin < top || y1 - margin > bottom)
                return InsertVerdict::Skip;
            if (x2 - x1 < 1.0 && y2 - y1 < 1.0) {
                m_dotX = x1 / 2 + x2 / 2;
                m_dotY = y1 / 2 + y2 / 2;
                return InsertVerdict::Dot;
            }
        }
    }
    // What the drawing stores is counted only once the least budget is spent.
    const int64_t budget = m_spent < kLeastBudget ? kLeastBudget : Budget();
    if (m_spent >= budget) {
        ++m_leftOut;
        return InsertVerdict::Skip;
    }
    // Each placement remembered stands for a block of kRememberedSize or more: their number stays
    // within the budget's share.
    if (m->size >= kRememberedSize && int64_t(m_placed.size()) < budget / kRememberedSize) {
        uint64_t h = Mix(reinterpret_cast<uintptr_t>(block), style);
        for (double v : inner.m) {
            uint64_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            h = Mix(h, bits);
        }
        if (!m_placed.insert(h).second) return InsertVerdict::Skip;
    }
    ++m_spent;
    return InsertVerdict::Walk;
}

} // namespace hostdb

extern "C" {

int64_t HostTakeRedrawLeftOut() {
    return g_leftOut.exchange(0);
}

} // extern "C"
