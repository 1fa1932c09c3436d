// What the sources of the export driver share: the walk over children by layer order, guards that
// undo a temporary change on every way out, and small readers of host values.
#pragma once

#include "export.h"
#include "model/hgraphic.h"
#include "filtererror.h"
#include "parsercontext.h"
#include "progressmeter.h"

#include <coredb/blocks.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace exportimpl {

// Host buffers: names of line styles, layers and blocks; info strings.
inline constexpr int kNameBuffer = 260;
inline constexpr int kNameChars = 259;
inline constexpr int kInfoChars = 255;
// Children the host keeps of a custom graphic: the ones its regen method generated.
inline constexpr DWORD kGeneratedMask = GRAPHIC_CHILD_GENERATED;

// Graphics nest at most this deep below a space root for the export, as deep as the host's walks
// follow: every level takes a share of the call stack, and a deeper drawing is refused
// (FILTER_ERR_FORMAT) before the stack runs out.
inline constexpr int kMaxNesting = HOST_MAX_NESTING;

// Refuses the drawing (FILTER_ERR_FORMAT) with the words EXPLAIN then gives for the code: "the drawing
// cannot be exported: " and why.
[[noreturn]] void RefuseDrawing(const std::string& why);

// One level of the walk's nesting for the guard's lifetime; a level beyond kMaxNesting raises
// FILTER_ERR_FORMAT.
class NestingLevel {
public:
    explicit NestingLevel(int& depth) : m_depth(depth) {
        if (m_depth >= kMaxNesting)
            RefuseDrawing("its blocks and groups nest deeper than " + std::to_string(kMaxNesting) + " levels");
        ++m_depth;
    }
    ~NestingLevel() { --m_depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    int& m_depth;
};

// Runs a function when it goes out of scope, unless dismissed.
template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : m_f(std::move(f)) {}
    ~ScopeExit() {
        if (m_armed) m_f();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    void Dismiss() { m_armed = false; }

private:
    F m_f;
    bool m_armed = true;
};

// Suspends a meter for its lifetime: graphics made during the export were not counted.
class MeterSuspension {
public:
    explicit MeterSuspension(CProgressMeter* meter) : m_meter(meter) { m_meter->Suspend(); }
    ~MeterSuspension() { m_meter->Resume(); }
    MeterSuspension(const MeterSuspension&) = delete;
    MeterSuspension& operator=(const MeterSuspension&) = delete;

private:
    CProgressMeter* m_meter;
};

// A graphic the export made and disposes of on every way out (unlinked from where it was added).
// It also counts as a holder, so that a model object holding the graphic for a moment while it is
// written does not dispose of it first.
class OwnedGraphic {
public:
    explicit OwnedGraphic(GraphicStruct* graphic)
        : m_graphic(graphic), m_handle(graphic ? HostHandleToI4(graphic) : 0), m_hold(graphic) {}
    ~OwnedGraphic() {
        if (m_graphic && I4ToHostHandle(m_handle) == m_graphic) GraphicDispose(&m_graphic);
    }
    OwnedGraphic(const OwnedGraphic&) = delete;
    OwnedGraphic& operator=(const OwnedGraphic&) = delete;
    GraphicStruct* Get() const { return m_graphic; }

private:
    GraphicStruct* m_graphic;
    INT32 m_handle;
    CHGraphic m_hold; // released after the disposal above, when nothing is left to dispose
};

// Marks a block root as being walked through an insert for the guard's lifetime; a block met again
// on its own way down raises FILTER_ERR_FORMAT.
class InsertPathEntry {
public:
    InsertPathEntry(std::vector<GraphicStruct*>& path, GraphicStruct* block) : m_path(path) {
        if (std::find(path.begin(), path.end(), block) != path.end()) RefuseDrawing("a block inserts itself");
        path.push_back(block);
    }
    ~InsertPathEntry() { m_path.pop_back(); }
    InsertPathEntry(const InsertPathEntry&) = delete;
    InsertPathEntry& operator=(const InsertPathEntry&) = delete;

private:
    std::vector<GraphicStruct*>& m_path;
};

// The children of a parent in the passes of ForEachChildByOrder: once per layer order in ascending
// order, a child on a layer of another order passed over and a child without layer taken in every
// pass. The children are bucketed once by the index of their layer's order; each pass then merges its
// bucket with the unlayered children in child order, so the walk costs the number of children, not
// children times orders.
class ChildPasses {
public:
    ChildPasses(GraphicStruct* parent, DWORD mask, DrawingStruct* drawing, const std::vector<WORD>& orders);
    // The next child of the passes, or null after the last.
    GraphicStruct* Next();

private:
    // A child's pass: the index of its layer's order, or one of these.
    static constexpr int kEveryPass = -1;
    static constexpr int kNoPass = -2;

    std::vector<std::pair<GraphicStruct*, int>> m_children; // with their pass, in child order
    // Pass p takes m_byPass[m_starts[p]] up to m_byPass[m_starts[p + 1]] (indexes of m_children).
    std::vector<int> m_starts;
    std::vector<int> m_byPass;
    std::vector<int> m_everyPass; // indexes of the children without layer
    bool m_onePass = false;       // a single order: every child that has a pass, once
    size_t m_pass = 0;
    size_t m_next = 0;      // in m_byPass, or in m_children for a single pass
    size_t m_nextEvery = 0; // in m_everyPass
};

// The graphic's frame through a transform: `transform` after the graphic's own matrix (an empty
// holder when neither has one).
CHMatrix FrameOf(const CHMatrix& transform, GraphicStruct* graphic);
// The info string of a graphic, read with a buffer of its length plus one; empty when it has none.
CString InfoStringOf(GraphicStruct* graphic);

} // namespace exportimpl

template <class F>
void CExport::ForEachChildByOrder(GraphicStruct* parent, DWORD mask, bool byOrder, F&& f) {
    if (m_orders.empty()) return;
    if (!byOrder) {
        HostPosition position = 0;
        for (GraphicStruct* child = GraphicFirst(parent, &position, 0, mask); child;
             child = GraphicNext(parent, &position, 0, mask))
            f(child);
        return;
    }
    // The passes are held on the heap: this frame is on the stack once per nesting level.
    const auto passes = std::make_unique<exportimpl::ChildPasses>(parent, mask, GetDrawing(), m_orders);
    while (GraphicStruct* child = passes->Next())
        f(child);
}
