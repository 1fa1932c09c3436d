// What the sources of the export driver share: the walk over children by layer order, guards that
// undo a temporary change on every way out, and small readers of host values.
#pragma once

#include "export.h"
#include "model/hgraphic.h"
#include "filtererror.h"
#include "parsercontext.h"
#include "progressmeter.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace exportimpl {

// Host buffers: names of line styles, layers and blocks; info strings.
inline constexpr int kNameBuffer = 260;
inline constexpr int kNameChars = 259;
inline constexpr int kInfoChars = 255;
// Children the host keeps of a custom graphic: the ones its regen method generated.
inline constexpr DWORD kGeneratedMask = GRAPHIC_CHILD_GENERATED;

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
        if (std::find(path.begin(), path.end(), block) != path.end()) throw new CExceptionKvw(FILTER_ERR_FORMAT);
        path.push_back(block);
    }
    ~InsertPathEntry() { m_path.pop_back(); }
    InsertPathEntry(const InsertPathEntry&) = delete;
    InsertPathEntry& operator=(const InsertPathEntry&) = delete;

private:
    std::vector<GraphicStruct*>& m_path;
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
    HostPosition position = 0;
    if (!byOrder) {
        for (GraphicStruct* child = GraphicFirst(parent, &position, 0, mask); child;
             child = GraphicNext(parent, &position, 0, mask))
            f(child);
        return;
    }
    // Bucket the children once by the index of their layer's order; a child without layer goes into
    // every pass. Each pass then takes its bucket and the unlayered children, merged in child order,
    // so the walk costs the number of children, not children times orders.
    constexpr int kEveryPass = -1;
    constexpr int kNoPass = -2;
    std::vector<std::pair<GraphicStruct*, int>> children;
    std::vector<int> counts(m_orders.size() + 1, 0);
    DrawingStruct* drawing = GetDrawing();
    for (GraphicStruct* child = GraphicFirst(parent, &position, 0, mask); child;
         child = GraphicNext(parent, &position, 0, mask)) {
        const TableEntry layer = GraphicGetLayer(child);
        int pass = kEveryPass;
        if (layer != 0) {
            const WORD order = LayerGetOrder(drawing, layer);
            const auto at = std::lower_bound(m_orders.begin(), m_orders.end(), order);
            pass = at != m_orders.end() && *at == order ? static_cast<int>(at - m_orders.begin()) : kNoPass;
        }
        children.emplace_back(child, pass);
        if (pass >= 0) ++counts[static_cast<size_t>(pass) + 1];
    }
    if (counts.size() == 2 || children.empty()) { // a single order: one pass, nothing passed over
        for (const auto& [child, pass] : children)
            if (pass != kNoPass) f(child);
        return;
    }
    // Children of each pass in child order (a counting sort), and the unlayered ones.
    for (size_t i = 1; i < counts.size(); ++i)
        counts[i] += counts[i - 1];
    std::vector<int> byPass(static_cast<size_t>(counts.back()));
    std::vector<int> everyPass;
    std::vector<int> fill(counts.begin(), counts.end() - 1);
    for (size_t i = 0; i < children.size(); ++i) {
        const int pass = children[i].second;
        if (pass >= 0)
            byPass[static_cast<size_t>(fill[static_cast<size_t>(pass)]++)] = static_cast<int>(i);
        else if (pass == kEveryPass)
            everyPass.push_back(static_cast<int>(i));
    }
    for (size_t pass = 0; pass < m_orders.size(); ++pass) {
        auto a = byPass.begin() + counts[pass], aEnd = byPass.begin() + counts[pass + 1];
        auto b = everyPass.begin(), bEnd = everyPass.end();
        while (a != aEnd || b != bEnd) {
            const int next = (b == bEnd || (a != aEnd && *a < *b)) ? *a++ : *b++;
            f(children[static_cast<size_t>(next)].first);
        }
    }
}
