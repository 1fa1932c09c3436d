#include "dbutil/finitevalues.h"

#include "geometry/holders.h"

#include <afx.h>
#include <coredb/blocks.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct CFiniteValuesScope::Memo {
    std::vector<const GraphicStruct*> roots;
    std::unordered_set<const GraphicStruct*> finite;
    bool trustSurfaces = false;
    // Large surfaces whose vertices were taken as finite unseen, and not yet confirmed.
    std::unordered_set<GraphicStruct*> trusted;

    // Whether the graphic is one to remember: a large one in one of the roots' trees.
    bool Holds(GraphicStruct* graphic) const {
        if (GraphicVertexCount(graphic) < kMemoVertices) return false;
        const GraphicStruct* top = graphic;
        for (int depth = 0; depth <= kMaxDepth; ++depth) {
            const GraphicStruct* parent = GraphicRecParent(top);
            if (!parent) return std::find(roots.begin(), roots.end(), top) != roots.end();
            top = parent;
        }
        return false;
    }

    // Graphics with at least this many vertices are remembered; smaller ones cost less to look at
    // again than to look up.
    static constexpr LONG kMemoVertices = 64;
    static constexpr int kMaxDepth = 256;
};

namespace {

// The memo of the outermost live scope, and the thread it serves: a scope on another thread at the
// same time goes without one (the memo only spares work). No thread_local: a translator module is
// opened at run time, and clang 14's LeakSanitizer fails at exit on the dynamic TLS of one that was
// unloaded.
std::atomic<std::thread::id> g_memoThread{};
CFiniteValuesScope::Memo* g_memo = nullptr;

// The memo serving this thread, if any.
CFiniteValuesScope::Memo* ThreadMemo() {
    return g_memoThread.load(std::memory_order_acquire) == std::this_thread::get_id() ? g_memo : nullptr;
}

bool AllFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

bool FiniteMatrix(MatrixStruct* matrix) {
    if (!matrix) return true;
    const double* m = MatrixGetData(matrix);
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i])) return false;
    return true;
}

// FiniteMatrix of a matrix the host made for the caller, which is then disposed of.
bool FiniteNewMatrix(MatrixStruct* matrix) {
    const bool finite = FiniteMatrix(matrix);
    MatrixDispose(&matrix);
    return finite;
}

// What the kind of a graphic adds to its values.
const char* NonFiniteKindValue(GraphicStruct* graphic) {
    HostPosition position = 0;
    switch (GraphicRecKind(graphic)) {
    case GRAPHIC_KIND_ARC: {
        ArcRecord r{};
        if (ArcGetCRRSERotF(graphic, nullptr, &r) &&
            !AllFinite({r.cx, r.cy, r.cz, r.r1, r.r2, r.start, r.end, r.rotation}))
            return "its arc";
        return nullptr;
    }
    case GRAPHIC_KIND_INSERT:
        return InsertGetBlockGraphic(graphic) && !FiniteNewMatrix(InsertGetMatrix(graphic)) ? "its placement"
                                                                                             : nullptr;
    case GRAPHIC_KIND_SURFACE:
        for (const VertexStruct* n = SurfaceNormalFirst(graphic, &position); n;
             n = SurfaceNormalNext(graphic, &position))
            if (!AllFinite({VertexGetX(n), VertexGetY(n), VertexGetZ(n)})) return "a normal";
        return nullptr;
    case GRAPHIC_KIND_TEXT:
        return AllFinite({TextGetW(graphic), TextGetH(graphic), TextGetA(graphic), GraphicGetTextGlyphSlant(graphic)})
                   ? nullptr
                   : "its text size or angle";
    case GRAPHIC_KIND_VIEWPORT: {
        ViewportStruct* viewport = ViewportGraphicGetViewport(graphic);
        const ExtentsStruct* e = viewport ? ViewportGetExtents(viewport) : nullptr;
        if (e && !AllFinite({ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e), ExtentsGetX2(e), ExtentsGetY2(e),
                             ExtentsGetZ2(e)}))
            return "its view";
        return FiniteNewMatrix(ViewportGraphicGetTransformMatrix(graphic)) ? nullptr : "its view";
    }
    default:
        return nullptr;
    }
}

// Measures a graphic without what holds a value that is not finite. Each block is looked at once:
// whether it is finite throughout, and, when it is not, the box of its finite part in its own
// coordinates, which every insert of it carries to its place.
class FiniteMeasure {
public:
    // Whether what the host's extents take in below the graphic (children of every class, an insert's
    // block) holds finite values only, to the host's depth; the graphic's own values are not looked at.
    bool FiniteBelow(GraphicStruct* graphic, int depth) {
        if (GraphicRecKind(graphic) == GRAPHIC_KIND_INSERT)
            if (GraphicStruct* block = InsertGetBlockGraphic(graphic))
                if (!FiniteBlock(block, depth + 1)) return false;
        HostPosition position = 0;
        for (GraphicStruct* c = GraphicFirst(graphic, &position, 0, GRAPHIC_CHILD_ALL); c;
             c = GraphicNext(graphic, &position, 0, GRAPHIC_CHILD_ALL))
            if (!FiniteThroughout(c, depth + 1)) return false;
        return true;
    }

    // Grows `extents` by what the host measures of the graphic through `frame` (empty: the identity),
    // passing over the graphics that hold a value that is not finite. A graphic whose part is finite
    // throughout is measured by the host; one with such a graphic below it is taken apart.
    void Add(GraphicStruct* graphic, const CHMatrix& frame, ExtentsStruct* extents, int depth) {
        if (depth > HOST_MAX_NESTING || GraphicRecKind(graphic) == GRAPHIC_KIND_EED || NonFiniteValueOf(graphic))
            return;
        CHExtents part;
        part.Create();
        if (FiniteBelow(graphic, depth)) {
            GraphicGetExactExtents(graphic, part.GetHandle(), frame.GetHandle());
            ExtentsUnion(extents, part.GetHandle());
            return;
        }
        // The graphic's own frame: its matrix, then the frame.
        CHMatrix inner;
        if (const MatrixStruct* own = GraphicGetMatrix(graphic))
            inner.Attach(frame.IsEmpty() ? MatrixCopyEx(own) : MatrixMatrixMultiplyEx(frame.GetHandle(), own));
        else
            inner = frame;
        if (!(GraphicRecFlags(graphic) & GRAPHIC_FLAG_OUTLINE_HIDDEN)) {
            CHVertex point(0.0, 0.0, 0.0);
            HostPosition position = 0;
            for (const VertexStruct* v = GraphicVertexFirst(graphic, &position); v;
                 v = GraphicVertexNext(graphic, &position)) {
                VertexSetFrom(point.GetHandle(), v);
                VertexTransform(point.GetHandle(), inner.GetHandle());
                ExtentsAddPoint(extents, VertexGetX(point.GetHandle()), VertexGetY(point.GetHandle()),
                                VertexGetZ(point.GetHandle()));
            }
            ArcRecord r{};
            if (ArcGetCRRSERotF(graphic, nullptr, &r)) {
                // The arc alone, without what lies below it, as the host measures it.
                GraphicStruct* arc = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC);
                if (!arc) AfxThrowMemoryException();
                ArcSetXYRRSERot(arc, r.cx, r.cy, r.cz, r.r1, r.r2, r.start, r.end, r.rotation);
                GraphicGetExactExtents(arc, part.GetHandle(), inner.GetHandle());
                GraphicDispose(&arc);
                ExtentsUnion(extents, part.GetHandle());
            }
        }
        if (GraphicRecKind(graphic) == GRAPHIC_KIND_INSERT)
            if (GraphicStruct* block = InsertGetBlockGraphic(graphic); block && !IsOpen(block)) {
                // The block's finite part, measured once in its own coordinates, carried to its place.
                CHMatrix placement;
                placement.Attach(InsertGetMatrix(graphic, block));
                if (!inner.IsEmpty()) placement.Attach(MatrixMatrixMultiplyEx(inner.GetHandle(), placement.GetHandle()));
                ExtentsStruct* box = BlockBox(block, depth + 1);
                if (box && ExtentsValid(box)) {
                    CHExtents placed;
                    placed.Create();
                    ExtentsCopyFrom(placed.GetHandle(), box);
                    ExtentsTransform(placed.GetHandle(), placement.GetHandle());
                    ExtentsUnion(extents, placed.GetHandle());
                }
            }
        HostPosition position = 0;
        for (GraphicStruct* c = GraphicFirst(graphic, &position, 0, GRAPHIC_CHILD_ALL); c;
             c = GraphicNext(graphic, &position, 0, GRAPHIC_CHILD_ALL))
            Add(c, inner, extents, depth + 1);
    }

private:
    // Whether the graphic and what lies below it hold finite values only, to the host's depth.
    bool FiniteThroughout(GraphicStruct* graphic, int depth) {
        if (depth > HOST_MAX_NESTING || GraphicRecKind(graphic) == GRAPHIC_KIND_EED) return true;
        return !NonFiniteValueOf(graphic) && FiniteBelow(graphic, depth);
    }

    bool FiniteBlock(GraphicStruct* block, int depth) {
        if (IsOpen(block)) return true; // walked once; the host's walks do not go round again
        const auto [at, added] = m_finite.try_emplace(block, true);
        if (added) {
            m_open.push_back(block);
            const bool finite = FiniteThroughout(block, depth);
            m_open.pop_back();
            m_finite[block] = finite; // `at` may have moved
            return finite;
        }
        return at->second;
    }

    // The box of the block's finite part in its own coordinates (null while it is being measured).
    ExtentsStruct* BlockBox(GraphicStruct* block, int depth) {
        if (auto it = m_boxes.find(block); it != m_boxes.end()) return it->second.GetHandle();
        CHExtents box;
        box.Create();
        m_open.push_back(block);
        Add(block, CHMatrix(), box.GetHandle(), depth);
        m_open.pop_back();
        return m_boxes.emplace(block, std::move(box)).first->second.GetHandle();
    }

    bool IsOpen(GraphicStruct* block) const { return std::find(m_open.begin(), m_open.end(), block) != m_open.end(); }

    std::unordered_map<GraphicStruct*, bool> m_finite;
    std::unordered_map<GraphicStruct*, CHExtents> m_boxes;
    std::vector<GraphicStruct*> m_open;
};

} // namespace

CFiniteValuesScope::CFiniteValuesScope(std::initializer_list<GraphicStruct*> roots, bool trustLargeSurfaces) {
    std::thread::id none;
    if (!g_memoThread.compare_exchange_strong(none, std::this_thread::get_id(), std::memory_order_acq_rel)) return;
    m_memo = std::make_unique<Memo>();
    m_memo->trustSurfaces = trustLargeSurfaces;
    for (GraphicStruct* root : roots)
        if (root) m_memo->roots.push_back(root);
    g_memo = m_memo.get();
}

CFiniteValuesScope::~CFiniteValuesScope() {
    if (!m_memo) return;
    g_memo = nullptr;
    g_memoThread.store(std::thread::id(), std::memory_order_release);
}

bool CFiniteValuesScope::TrustedVerticesFinite() {
    if (!m_memo) return true;
    for (auto it = m_memo->trusted.begin(); it != m_memo->trusted.end(); it = m_memo->trusted.erase(it)) {
        if (!AllVerticesFinite(*it)) return false;
        m_memo->finite.insert(*it);
    }
    return true;
}

bool AllVerticesFinite(GraphicStruct* graphic) {
    // x - x is 0 for a finite x and NaN for an infinity or a NaN: one test at the end.
    double sum = 0.0;
    HostPosition position = 0;
    for (const VertexStruct* v = GraphicVertexFirst(graphic, &position); v; v = GraphicVertexNext(graphic, &position)) {
        const double x = VertexGetX(v), y = VertexGetY(v), z = VertexGetZ(v);
        sum += (x - x) + (y - y) + (z - z);
    }
    return sum == 0.0;
}

bool FiniteVerticesTrusted(GraphicStruct* graphic) {
    CFiniteValuesScope::Memo* memo = ThreadMemo();
    return memo && graphic && memo->trusted.contains(graphic);
}

void FiniteVerticesConfirmed(GraphicStruct* graphic) {
    CFiniteValuesScope::Memo* memo = ThreadMemo();
    if (!memo || !memo->trusted.erase(graphic)) return;
    memo->finite.insert(graphic);
}

const char* NonFiniteValueOf(GraphicStruct* graphic) {
    if (!graphic) return nullptr;
    CFiniteValuesScope::Memo* memo = ThreadMemo();
    const bool remembered = memo && memo->Holds(graphic);
    if (remembered && (memo->finite.contains(graphic) || memo->trusted.contains(graphic))) return nullptr;
    const bool trust = remembered && memo->trustSurfaces && GraphicRecKind(graphic) == GRAPHIC_KIND_SURFACE;
    if (!trust && !AllVerticesFinite(graphic)) return "a vertex";
    if (!FiniteMatrix(GraphicGetMatrix(graphic))) return "its matrix";
    if (!AllFinite({GraphicGetPenWidth(graphic), GraphicGetPenScale(graphic)})) return "its pen";
    double scale = 1.0, angle = 0.0, x = 0.0, y = 0.0;
    BrushGetAttributes(graphic, &scale, &angle, nullptr, nullptr, nullptr, &x, &y);
    if (!AllFinite({scale, angle, x, y})) return "its brush";
    if (!std::isfinite(GraphicGetThickness(graphic))) return "its thickness";
    const char* value = NonFiniteKindValue(graphic);
    if (remembered && !value) {
        if (trust)
            memo->trusted.insert(graphic);
        else
            memo->finite.insert(graphic);
    }
    return value;
}

int GetFiniteExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix) {
    if (!extents) return 0;
    ExtentsSetEmpty(extents);
    if (!graphic) return 0;
    CHMatrix frame;
    if (matrix) frame.AssignCopy(matrix);
    FiniteMeasure().Add(graphic, frame, extents, 0);
    return ExtentsValid(extents) ? 1 : 0;
}
