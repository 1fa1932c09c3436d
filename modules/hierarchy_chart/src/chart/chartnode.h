// The chart in memory: a tree of nodes, each holding the content of one box (up to three text lines,
// a text style per line and a box style). The root is the chart's title record.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace hierarchy_chart {

// TextStyle flags: bits 0-2 bold, italic, underline; bits 4-7 vertical placement; bits 8-11
// horizontal placement.
enum : uint32_t {
    kTextBold = 0x1,
    kTextItalic = 0x2,
    kTextUnderline = 0x4,
    kTextVerticalMask = 0xF0,
    kTextTop = 0x00,
    kTextMiddle = 0x10,
    kTextBottom = 0x20,
    kTextHorizontalMask = 0xF00,
    kTextLeft = 0x000,
    kTextCentre = 0x100,
    kTextRight = 0x200,
};

// BoxStyle flags: bits 0-3 line style, bits 8-11 shape.
enum : uint32_t {
    kLineMask = 0xF,
    kLineSolid = 1,
    kLineDotted = 2,
    kLineDashed = 3,
    kShapeMask = 0xF00,
    kShapeSquare = 0x100,
    kShapeRectangle = 0x200,
    kShapeCircle = 0x300,
    kShapeOval = 0x400,
};

// One line of text: a new style takes the run's default font and size.
struct TextStyle {
    TextStyle();
    uint32_t flags = kTextMiddle | kTextCentre;
    uint32_t size = 12;
    uint32_t colour = 0; // RGB, red in the low byte
    std::string fontName;

    bool operator==(const TextStyle&) const = default;
};

struct BoxStyle {
    uint32_t flags = kShapeRectangle | kLineSolid;
    int32_t border = 1; // 0 thin, 1 medium, 2 thick
    int32_t shadow = 1;
    uint32_t colour = 0;

    bool operator==(const BoxStyle&) const = default;
};

// The content of one node. Texts 2 and 3 tell absent from present and empty (the chart file writes
// their styles only for present texts); text 1 is absent only in a fresh entry.
struct ChartEntry {
    int32_t number = 0;
    std::optional<std::string> text1;
    std::optional<std::string> text2;
    std::optional<std::string> text3;
    TextStyle style1;
    TextStyle style2;
    TextStyle style3;
    BoxStyle box;

    bool operator==(const ChartEntry&) const = default;
};

// The run's defaults of a new TextStyle: the font from string 13 of the resource module ("Arial" when
// it is empty or missing), the size from string 14 read as a decimal number when it is not empty,
// else 36 on a metric drawing and 12 otherwise. Setting the resource module or the metric flag takes
// the strings again; a null module means the module's own resources.
void SetChartResourceModule(HINSTANCE resources);
HINSTANCE ChartResourceModule();
void SetChartMetric(bool metric);
bool ChartMetric();

// One node of the tree. A node owns its children: destroying it destroys its whole subtree (without
// recursion, so a chain of any depth is freed).
class ChartNode {
public:
    ChartNode() = default;
    explicit ChartNode(const ChartEntry& entry) : m_entry(entry) {}
    ~ChartNode();
    ChartNode(const ChartNode&) = delete;
    ChartNode& operator=(const ChartNode&) = delete;

    ChartNode* Parent() const { return m_parent; }
    ChartNode* NextSibling() const { return m_nextSibling; }
    ChartNode* FirstChild() const { return m_firstChild; }
    ChartEntry& Entry() { return m_entry; }
    const ChartEntry& Entry() const { return m_entry; }

    // Appends a node holding a copy of the entry as the last child; answers it.
    ChartNode* AddChild(const ChartEntry& entry);
    // Appends a node that belongs to no tree as the last child, which then owns it; answers it.
    ChartNode* AppendChild(std::unique_ptr<ChartNode> node);
    // Calls the visitor for each direct child in sibling order; stops when it answers false.
    // Answers false when stopped.
    bool WalkChildren(bool (*visitor)(ChartNode*, void*), void* context);
    // Calls the visitor for this node and then every node of its subtree in pre-order, stopping at
    // the first false; answers false when stopped.
    bool WalkTree(bool (*visitor)(ChartNode*, void*), void* context);
    // The first child, else the next sibling, else the next sibling of the nearest ancestor that has
    // one; null at the end. With `within`, the walk stays inside that node's subtree.
    ChartNode* NextInPreorder(const ChartNode* within = nullptr) const;
    // Destroys every child subtree.
    void RemoveChildren();
    // Moves the children of `other` to this node (which must be childless) in their order.
    void TakeChildren(ChartNode& other);

private:
    ChartNode* m_parent = nullptr;
    ChartNode* m_nextSibling = nullptr;
    ChartNode* m_firstChild = nullptr;
    ChartNode* m_lastChild = nullptr; // appending stays constant-time for any number of siblings
    ChartEntry m_entry;
};

// Equal trees: the same shape with equal entries, compared without recursion.
bool SameTree(const ChartNode& a, const ChartNode& b);

} // namespace hierarchy_chart
