// The chart tree and the run's text defaults.
#include "chartnode.h"

#include <gxwin.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace hierarchy_chart {
namespace {

// Keeps one shared set of text defaults, which every new TextStyle copies under a mutex, and
// builds, walks, moves, frees and compares chart trees. The defaults come from string resources,
// read by the first TextStyle and again at each change of the resource module or the metric flag.
// A tree hangs on raw pointers with each parent owning its children. Walking and freeing go by
// loops, so depth costs no stack, and take no lock.
constexpr UINT kStringDefaultFont = 13;
constexpr UINT kStringDefaultSize = 14;

struct Defaults {
    std::mutex mutex;
    HINSTANCE resources = nullptr;
    bool metric = false;
    bool loaded = false;
    std::string font;
    uint32_t size = 12;
};

Defaults& TheDefaults() {
    // An object of the library itself: a module loaded and unloaded again leaves nothing behind.
    static Defaults d;
    return d;
}

HINSTANCE OwnModule() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&OwnModule));
}

// The caller holds d.mutex, which is not recursive, so nothing here may create a TextStyle. The
// metric flag counts only when string 14 is empty or missing: "10" gives 10 either way, and text
// that starts with no number gives 0.
void LoadDefaults(Defaults& d) {
    HINSTANCE module = d.resources ? d.resources : OwnModule();
    char text[256] = {};
    d.font = LoadStringA(module, kStringDefaultFont, text, sizeof text) > 0 && text[0] ? text : "Arial";
    text[0] = 0;
    if (LoadStringA(module, kStringDefaultSize, text, sizeof text) > 0 && text[0])
        d.size = uint32_t(std::strtol(text, nullptr, 10));
    else
        d.size = d.metric ? 36 : 12;
    d.loaded = true;
}

} // namespace

TextStyle::TextStyle() {
    Defaults& d = TheDefaults();
    std::lock_guard lock(d.mutex);
    if (!d.loaded) LoadDefaults(d);
    size = d.size;
    fontName = d.font;
}

void SetChartResourceModule(HINSTANCE resources) {
    Defaults& d = TheDefaults();
    std::lock_guard lock(d.mutex);
    d.resources = resources;
    LoadDefaults(d);
}

HINSTANCE ChartResourceModule() {
    Defaults& d = TheDefaults();
    std::lock_guard lock(d.mutex);
    return d.resources ? d.resources : OwnModule();
}

void SetChartMetric(bool metric) {
    Defaults& d = TheDefaults();
    std::lock_guard lock(d.mutex);
    d.metric = metric;
    LoadDefaults(d);
}

bool ChartMetric() {
    Defaults& d = TheDefaults();
    std::lock_guard lock(d.mutex);
    return d.metric;
}

ChartNode::~ChartNode() {
    RemoveChildren();
}

ChartNode* ChartNode::AddChild(const ChartEntry& entry) {
    return AppendChild(std::make_unique<ChartNode>(entry));
}

ChartNode* ChartNode::AppendChild(std::unique_ptr<ChartNode> owned) {
    ChartNode* node = owned.release();
    // Only the node's own parent and sibling links are reset: a subtree below it comes along,
    // while a former parent would still point to it.
    node->m_parent = this;
    node->m_nextSibling = nullptr;
    if (m_lastChild)
        m_lastChild->m_nextSibling = node;
    else
        m_firstChild = node;
    m_lastChild = node;
    return node;
}

bool ChartNode::WalkChildren(bool (*visitor)(ChartNode*, void*), void* context) {
    for (ChartNode* c = m_firstChild; c;) {
        // Read before the call, so the visitor may free or relink c; a node it appends while the
        // last child is visited is not reached.
        ChartNode* next = c->m_nextSibling;
        if (!visitor(c, context)) return false;
        c = next;
    }
    return true;
}

bool ChartNode::WalkTree(bool (*visitor)(ChartNode*, void*), void* context) {
    // The step is taken after the visit, so children the visitor adds to n are visited too, and n
    // must outlive the call.
    for (ChartNode* n = this; n; n = n->NextInPreorder(this))
        if (!visitor(n, context)) return false;
    return true;
}

ChartNode* ChartNode::NextInPreorder(const ChartNode* within) const {
    if (m_firstChild) return m_firstChild;
    // Stops at `within` before its sibling is looked at: in A(B(C), D) the step from C gives D,
    // but null when `within` is B.
    for (const ChartNode* n = this; n && n != within; n = n->m_parent)
        if (n->m_nextSibling) return n->m_nextSibling;
    return nullptr;
}

void ChartNode::RemoveChildren() {
    // Children are unlinked onto a stack of subtrees; each popped node hands its own children over
    // before it is deleted, so no destructor recurses.
    std::vector<ChartNode*> pending;
    for (ChartNode* c = m_firstChild; c; c = c->m_nextSibling)
        pending.push_back(c);
    m_firstChild = m_lastChild = nullptr;
    while (!pending.empty()) {
        ChartNode* n = pending.back();
        pending.pop_back();
        for (ChartNode* c = n->m_firstChild; c; c = c->m_nextSibling)
            pending.push_back(c);
        // The children are already in pending; were these links left, the destructor would free
        // them a second time.
        n->m_firstChild = n->m_lastChild = nullptr;
        delete n;
    }
}

void ChartNode::TakeChildren(ChartNode& other) {
    // Frees this node's present children first, so `other` must not be this node or lie below it.
    // The entry stays with `other`.
    RemoveChildren();
    m_firstChild = other.m_firstChild;
    m_lastChild = other.m_lastChild;
    other.m_firstChild = other.m_lastChild = nullptr;
    for (ChartNode* c = m_firstChild; c; c = c->m_nextSibling)
        c->m_parent = this;
}

bool SameTree(const ChartNode& a, const ChartNode& b) {
    const ChartNode* x = &a;
    const ChartNode* y = &b;
    while (x && y) {
        if (!(x->Entry() == y->Entry())) return false;
        // The same shape: a child, a sibling and the climb back match step by step.
        if (!x->FirstChild() != !y->FirstChild()) return false;
        const ChartNode* nx = x->NextInPreorder(&a);
        const ChartNode* ny = y->NextInPreorder(&b);
        if (!nx != !ny) return false;
        if (nx && (nx->Parent() == x) != (ny->Parent() == y)) return false;
        if (nx && !x->FirstChild()) {
            // Climbing: both must rise the same number of levels.
            const ChartNode* px = x;
            const ChartNode* py = y;
            while (px && px->Parent() != nx->Parent()) px = px->Parent();
            while (py && py->Parent() != ny->Parent()) py = py->Parent();
            // px is now the ancestor of x, or x itself, that is a sibling of the next node. In
            // A(B(C), D) the step from C to D rises 1 level, in A(B(C, D)) 0, so the two differ
            // though both read A, B, C, D in pre-order.
            int dx = 0, dy = 0;
            for (const ChartNode* p = x; p != px; p = p->Parent()) ++dx;
            for (const ChartNode* p = y; p != py; p = p->Parent()) ++dy;
            if (dx != dy) return false;
        }
        x = nx;
        y = ny;
    }
    return !x && !y;
}

} // namespace hierarchy_chart
