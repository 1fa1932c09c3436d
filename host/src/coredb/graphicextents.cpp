// Extents of graphics: every point of a graphic and its subtree through the matrices on the way, and
// the bodies of solids. A block is measured once, in its own coordinates; its box is carried to each
// insert that places it, so that blocks inserted many times in one another cost what they store.
#include "blockmeasures.h"
#include "modeler3d.h"
#include "regengeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const MatrixStruct kIdentity;

bool IsAffine(const MatrixStruct& m) {
    return m.m[3] == 0.0 && m.m[7] == 0.0 && m.m[11] == 0.0 && m.m[15] == 1.0;
}

// A bound of how much the linear part of an affine matrix stretches a length: the square root of the
// largest row sum of |L^T L| (exact for turns and even scales).
double Stretch(const MatrixStruct& m) {
    const double* e = m.m;
    double most = 0.0;
    for (int i = 0; i < 3; ++i) {
        double sum = 0.0;
        for (int j = 0; j < 3; ++j)
            sum += std::fabs(e[i * 4] * e[j * 4] + e[i * 4 + 1] * e[j * 4 + 1] + e[i * 4 + 2] * e[j * 4 + 2]);
        most = std::max(most, sum);
    }
    return std::sqrt(most);
}

// What a custom graphic shows in place of its points: a B-spline curve its curve (inside the box of
// its control points, seldom filling it), a point of a marked style its mark at the mark's size.
// False (nothing added) for another graphic.
bool AddShownExtents(const GraphicStruct* g, const MatrixStruct& frame, ExtentsStruct* e) {
    if (g->regenId == 0 || g->vertices.empty()) return false;
    auto* graphic = const_cast<GraphicStruct*>(g);
    if (GraphicAddCurveExtents(graphic, e, &frame)) return true;
    hostdb::Path mark;
    if (!hostdb::PointStylePath(graphic, mark)) return false;
    for (const hostdb::PathPoint& p : mark) {
        double x = p.x, y = p.y, z = p.z;
        hostgeom::TransformPoint(&frame, x, y, z);
        ExtentsAddPoint(e, x, y, z);
    }
    return true;
}

double Distance(const double a[3], double x, double y, double z) {
    return std::sqrt((x - a[0]) * (x - a[0]) + (y - a[1]) * (y - a[1]) + (z - a[2]) * (z - a[2]));
}

} // namespace

namespace hostdb {

bool KeepsBoxes(const MatrixStruct& m) {
    const double* e = m.m;
    if (e[3] != 0.0 || e[7] != 0.0 || e[11] != 0.0 || e[15] != 1.0) return false;
    for (int i = 0; i < 3; ++i) {
        int row = 0, column = 0;
        for (int k = 0; k < 3; ++k) {
            row += e[i * 4 + k] != 0.0;
            column += e[k * 4 + i] != 0.0;
        }
        if (row > 1 || column > 1) return false;
    }
    return true;
}

bool BlockMeasures::IsOpen(const GraphicStruct* block) const {
    return std::find(m_open.begin(), m_open.end(), block) != m_open.end();
}

const BlockMeasures::Measure* BlockMeasures::Of(const GraphicStruct* block, int depth) {
    if (auto it = m_done.find(block); it != m_done.end()) return &it->second;
    if (depth > HOST_MAX_NESTING || IsOpen(block)) return nullptr;
    Measure m;
    Enter(block);
    m.size = SizeOf(block, depth);
    AddExtents(block, kIdentity, &m.box, depth);
    if (ExtentsValid(&m.box)) {
        const double centre[3] = {m.box.x1 / 2 + m.box.x2 / 2, m.box.y1 / 2 + m.box.y2 / 2, m.box.z1 / 2 + m.box.z2 / 2};
        m.radius = Reach(block, kIdentity, centre, depth);
    }
    Leave();
    return &m_done.emplace(block, m).first->second;
}

double BlockMeasures::Reach(const GraphicStruct* g, const MatrixStruct& frameIn, const double centre[3],
                            int depth) {
    if (depth > HOST_MAX_NESTING || g->kind == GRAPHIC_KIND_EED) return 0.0;
    MatrixStruct frame = frameIn;
    if (g->matrix) hostgeom::Multiply4(g->matrix->m, frameIn.m, frame.m);
    double reach = 0.0;
    auto add = [&](double d) { reach = std::isnan(d) ? d : std::max(reach, d); };
    if (!(g->flags & GRAPHIC_FLAG_OUTLINE_HIDDEN)) {
        for (const VertexStruct& v : g->vertices) {
            double x = v.x, y = v.y, z = v.z;
            hostgeom::TransformPoint(&frame, x, y, z);
            add(Distance(centre, x, y, z));
        }
        ExtentsStruct own;
        if (g->arc) AddArcExtents(*g->arc, &frame, &own);
        if (g->body) GraphicAddBodyExtents(const_cast<GraphicStruct*>(g), &own, &frame);
        if (ExtentsValid(&own))
            for (int k = 0; k < 8; ++k)
                add(Distance(centre, k & 1 ? own.x2 : own.x1, k & 2 ? own.y2 : own.y1, k & 4 ? own.z2 : own.z1));
    }
    const GraphicStruct* block = nullptr;
    MatrixStruct inner;
    if (g->insert && InsertContents(g, frame, block, inner) && !IsOpen(block))
        if (const Measure* m = Of(block, depth + 1); m && ExtentsValid(&m->box)) {
            if (IsAffine(inner)) {
                double c[3] = {m->box.x1 / 2 + m->box.x2 / 2, m->box.y1 / 2 + m->box.y2 / 2, m->box.z1 / 2 + m->box.z2 / 2};
                hostgeom::TransformPoint(&inner, c[0], c[1], c[2]);
                add(Distance(centre, c[0], c[1], c[2]) + m->radius * Stretch(inner));
            } else {
                const ExtentsStruct placed = PlacedBox(*m, inner);
                for (int k = 0; k < 8; ++k)
                    add(Distance(centre, k & 1 ? placed.x2 : placed.x1, k & 2 ? placed.y2 : placed.y1,
                                 k & 4 ? placed.z2 : placed.z1));
            }
        }
    for (const GraphicStruct* c = g->first; c; c = c->next)
        if (!hostdb::Skipped(c)) add(Reach(c, frame, centre, depth + 1));
    return reach;
}

ExtentsStruct BlockMeasures::PlacedBox(const Measure& m, const MatrixStruct& inner) {
    ExtentsStruct box = m.box;
    ExtentsTransform(&box, &inner);
    if (!IsAffine(inner) || !ExtentsValid(&box) || !std::isfinite(m.radius)) return box;
    double c[3] = {m.box.x1 / 2 + m.box.x2 / 2, m.box.y1 / 2 + m.box.y2 / 2, m.box.z1 / 2 + m.box.z2 / 2};
    hostgeom::TransformPoint(&inner, c[0], c[1], c[2]);
    const double r = m.radius * Stretch(inner);
    if (!std::isfinite(r) || !std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) return box;
    box.x1 = std::max(box.x1, c[0] - r), box.x2 = std::min(box.x2, c[0] + r);
    box.y1 = std::max(box.y1, c[1] - r), box.y2 = std::min(box.y2, c[1] + r);
    box.z1 = std::max(box.z1, c[2] - r), box.z2 = std::min(box.z2, c[2] + r);
    return box;
}

int64_t BlockMeasures::SizeOf(const GraphicStruct* g, int depth) {
    if (depth > HOST_MAX_NESTING) return 0;
    int64_t size = 1 + int64_t(g->vertices.size());
    if (g->insert)
        if (const GraphicStruct* block = InsertGetBlockGraphic(const_cast<GraphicStruct*>(g)))
            if (const Measure* m = Of(block, depth + 1)) size = AddSizes(size, m->size);
    for (const GraphicStruct* c = g->first; c; c = c->next)
        if (!hostdb::Skipped(c)) size = AddSizes(size, SizeOf(c, depth + 1));
    return size;
}

void BlockMeasures::AddExtents(const GraphicStruct* g, const MatrixStruct& frameIn, ExtentsStruct* e,
                               int depth) {
    if (depth > HOST_MAX_NESTING || g->kind == GRAPHIC_KIND_EED) return;
    if (m_hiddenLayers && !DrawnByRedraw(g, *m_hiddenLayers)) return;
    MatrixStruct frame = frameIn;
    if (g->matrix) hostgeom::Multiply4(g->matrix->m, frameIn.m, frame.m); // own frame, then the parent's
    if (!(g->flags & GRAPHIC_FLAG_OUTLINE_HIDDEN)) {
        if (AddShownExtents(g, frame, e)) {
            // measured by what it shows
        } else if (!g->vertices.empty() && std::memcmp(frame.m, kIdentity.m, sizeof frame.m) == 0) {
            // Seen as they are: the box of the points (kept by the list while it holds), added once.
            double lo[3], hi[3];
            g->vertices.Box(lo, hi);
            ExtentsAddPoint(e, lo[0], lo[1], lo[2]);
            ExtentsAddPoint(e, hi[0], hi[1], hi[2]);
        } else {
            for (const VertexStruct& v : g->vertices) {
                double x = v.x, y = v.y, z = v.z;
                hostgeom::TransformPoint(&frame, x, y, z);
                ExtentsAddPoint(e, x, y, z);
            }
        }
        if (g->arc) AddArcExtents(*g->arc, &frame, e);
        // A solid by its body.
        if (g->body) GraphicAddBodyExtents(const_cast<GraphicStruct*>(g), e, &frame);
    }
    const GraphicStruct* block = nullptr;
    MatrixStruct inner;
    if (g->insert && InsertContents(g, frame, block, inner)) AddInsert(block, inner, e, depth + 1);
    for (const GraphicStruct* c = g->first; c; c = c->next)
        if (!hostdb::Skipped(c)) AddExtents(c, frame, e, depth + 1);
}

void BlockMeasures::AddInsert(const GraphicStruct* block, const MatrixStruct& inner, ExtentsStruct* e,
                              int depth) {
    if (IsOpen(block)) return;
    const Measure* m = Of(block, depth);
    if (!m || !ExtentsValid(&m->box)) return;
    if (KeepsBoxes(inner) || m->size > m_exactLeft) {
        ExtentsStruct box = m->box;
        if (KeepsBoxes(inner))
            ExtentsTransform(&box, &inner); // exact
        else
            box = PlacedBox(*m, inner);
        ExtentsUnion(e, &box);
        return;
    }
    m_exactLeft -= m->size;
    Enter(block);
    AddExtents(block, inner, e, depth);
    Leave();
}

namespace {

// The levels below a graphic and the graphics met there when every insert is spelled out.
struct Nesting {
    int deepest = 0;
    int64_t graphics = 0;
};

// Measures nesting with each block's answer (relative to its root) kept; `cut` once a level beyond the
// bound is met, after which nothing more is looked at.
class NestingWalk {
public:
    Nesting Below(const GraphicStruct* g, int level) {
        Nesting n;
        // What lies one level below: a child (a graphic itself) or an insert's block (whose root is no
        // graphic where the insert spells it out).
        auto add = [&n](const Nesting& inner, int64_t itself) {
            n.deepest = std::max(n.deepest, inner.deepest + 1);
            n.graphics = AddSizes(n.graphics, AddSizes(inner.graphics, itself));
        };
        const GraphicStruct* block = g->insert ? InsertGetBlockGraphic(const_cast<GraphicStruct*>(g)) : nullptr;
        if ((block || g->first) && level >= HOST_MAX_NESTING) {
            cut = true;
            return n;
        }
        if (block && std::find(m_open.begin(), m_open.end(), block) == m_open.end()) {
            auto it = m_blocks.find(block);
            if (it == m_blocks.end()) {
                m_open.push_back(block);
                const Nesting inner = Below(block, level + 1);
                m_open.pop_back();
                if (cut) return n;
                it = m_blocks.emplace(block, inner).first;
            } else if (level + 1 + it->second.deepest > HOST_MAX_NESTING) {
                cut = true; // measured where it lay higher up
                return n;
            }
            add(it->second, 0);
            // An insert outside blocks spells out its block's graphics with all the block inserts in turn.
            if (m_open.empty()) spelled = AddSizes(spelled, it->second.graphics);
        }
        for (const GraphicStruct* c = g->first; c; c = c->next) {
            if (hostdb::Skipped(c)) continue;
            add(Below(c, level + 1), 1);
            if (cut) return n;
        }
        return n;
    }

    bool cut = false;
    int64_t spelled = 0;

private:
    std::unordered_map<const GraphicStruct*, Nesting> m_blocks;
    std::vector<const GraphicStruct*> m_open;
};

} // namespace

HostInsertMeasure MeasureInserts(const GraphicStruct* root) {
    HostInsertMeasure answer{0, 0};
    if (!root) return answer;
    NestingWalk walk;
    const Nesting n = walk.Below(root, 0);
    answer.depth = walk.cut ? HOST_MAX_NESTING + 1 : n.deepest;
    answer.graphics = walk.spelled;
    return answer;
}

} // namespace hostdb

extern "C" {

int GraphicGetExactExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix, int,
                           int, int) {
    if (!extents) return 0;
    ExtentsSetEmpty(extents);
    if (!graphic) return 0;
    MatrixStruct frame;
    if (matrix) frame = *matrix;
    hostdb::BlockMeasures measures;
    measures.AddExtents(graphic, frame, extents, 0);
    return ExtentsValid(extents) ? 1 : 0;
}

int GraphicGetDrawnExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix) {
    if (!extents) return 0;
    ExtentsSetEmpty(extents);
    if (!graphic) return 0;
    MatrixStruct frame;
    if (matrix) frame = *matrix;
    std::unordered_set<TableEntry> hidden;
    if (const DrawingStruct* d = hostdb::DrawingOfGraphic(graphic)) hostdb::CollectHiddenLayers(d, 0, hidden);
    hostdb::BlockMeasures measures;
    measures.MeasureDrawnOnly(&hidden);
    measures.AddExtents(graphic, frame, extents, 0);
    return ExtentsValid(extents) ? 1 : 0;
}

ExtentsStruct* GraphicGetExtents(GraphicStruct* graphic, const MatrixStruct* matrix, void*, int, int, int,
                                 int) {
    if (!graphic) return nullptr;
    if (!graphic->extentsCache) graphic->extentsCache = std::make_unique<ExtentsStruct>();
    GraphicGetExactExtents(graphic, graphic->extentsCache.get(), matrix);
    return graphic->extentsCache.get();
}

HostInsertMeasure HostMeasureInserts(GraphicStruct* root) {
    return hostdb::MeasureInserts(root);
}

} // extern "C"
