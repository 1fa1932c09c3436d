// The tree view's model (not exported): items in chunks of slots linked as a tree, the rows the
// expanded items show, the scroll position and the painting objects. Shared by the control's
// procedure (treeview.cpp) and its painting (treeviewpaint.cpp).
#pragma once

#include "commctrl.h"
#include "window.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace gx::win::treeview {

constexpr uint32_t kNil = 0xFFFFFFFFu;
constexpr uint32_t kRoot = 0;       // the hidden root whose children are the top-level items
constexpr int kChildrenAuto = -3;   // cChildren never set: the item has children when it holds some
constexpr uint32_t kIndexBits = 24; // a handle is (generation << 24) | slot
constexpr uint32_t kMaxSlots = 1u << kIndexBits;
constexpr uint32_t kChunkBits = 10; // slots per chunk: 1024
constexpr int kDragDistance = 4;    // pixels the mouse moves with the button down before a drag starts
constexpr int kDefaultIndent = 19;
constexpr int kButtonSize = 9; // the expand box

struct Node {
    uint32_t parent = kNil, first = kNil, last = kNil, prev = kNil, next = kNil;
    uint32_t level = 0; // top-level items 0
    uint8_t generation = 0;
    bool live = false;
    bool textCallback = false;
    UINT state = 0;
    int image = 0;
    int selectedImage = 0;
    int children = kChildrenAuto;
    LPARAM lParam = 0;
    std::string text;
};

// Brushes made once per control and kept for its painting.
struct Brushes {
    HBRUSH window = nullptr, text = nullptr, highlight = nullptr, face = nullptr, lines = nullptr;
};

struct TreeModel : ControlModel {
    TreeModel();
    ~TreeModel() override;

    Node& N(uint32_t i) { return chunks[i >> kChunkBits][i & ((1u << kChunkBits) - 1)]; }
    const Node& N(uint32_t i) const { return chunks[i >> kChunkBits][i & ((1u << kChunkBits) - 1)]; }

    std::vector<std::unique_ptr<Node[]>> chunks;
    uint32_t slots = 0;              // slots made, the root's included
    std::vector<uint32_t> freeSlots; // slots of deleted items, used again first
    uint32_t count = 0;              // live items
    uint32_t rows = 0;               // rows shown: the items whose ancestors are all expanded
    uint32_t top = kNil;             // the first row in view
    uint32_t topIndex = 0;           // its row number, when topKnown
    bool topKnown = true;
    uint32_t caret = kNil;
    uint32_t drop = kNil;
    HIMAGELIST normal = nullptr;
    HIMAGELIST stateImages = nullptr;
    HIMAGELIST checkImages = nullptr; // the control's own check boxes (TVS_CHECKBOXES), freed with it
    int indent = kDefaultIndent;
    int itemHeight = 0; // set with TVM_SETITEMHEIGHT; 0: from the font and the images
    int textHeight = 0; // of the control's font; 0 until measured
    // A left press on the control waiting for its release (a click) or for a move (a drag).
    bool pressing = false;
    uint32_t pressItem = kNil;
    POINT pressPoint{0, 0};
    bool rightPressing = false;
    uint32_t rightDrop = kNil;       // the item a right press drop-highlighted
    uint32_t dropBeforeRight = kNil; // the drop target it replaced
    bool dropSetByCaller = false;    // TVM_SELECTITEM set the drop target since the right press
    // The label being edited in place: its Edit child and the item.
    HWND edit = nullptr;
    uint32_t editItem = kNil;
    // A click on the label of the item already selected: it is edited when the double-click time
    // passes without a second click (TVS_EDITLABELS).
    bool pressOnCaretLabel = false;
    int deleting = 0; // items are being deleted: no other deletion starts meanwhile
    Brushes brushes;
};

// Navigation over the rows (items whose ancestors are all expanded).
bool Expanded(const TreeModel& m, uint32_t i);
bool Shown(const TreeModel& m, uint32_t i);
uint32_t FirstRow(const TreeModel& m);
uint32_t NextRow(const TreeModel& m, uint32_t i);
uint32_t PreviousRow(const TreeModel& m, uint32_t i);
// Whether the item shows an expand box: its cChildren, asked of the parent for I_CHILDRENCALLBACK.
bool HasChildren(HWND window, TreeModel& m, uint32_t i);

// The item's text into `buffer` (a callback text asked of the parent); answers its length.
int ItemText(HWND window, TreeModel& m, uint32_t i, char* buffer, int size);
// The image index of the item (the selected one when it is the caret), asked of the parent for
// I_IMAGECALLBACK.
int ItemImage(HWND window, TreeModel& m, uint32_t i);

// The height of a row, and the rows that fit whole into the client area.
int RowHeight(HWND window, TreeModel& m);
int PageRows(HWND window, TreeModel& m);
// The column of an item (its level, one more with lines or buttons at the root): its content starts at
// column * indent.
int ColumnOf(const Window& w, const TreeModel& m, uint32_t i);
// Where an item's parts lie across a row: the state image, the image and the label [labelLeft,
// labelRight).
struct RowLayout {
    int content = 0;
    int stateLeft = 0, stateRight = 0, stateHeight = 0;
    int imageLeft = 0, imageRight = 0, imageHeight = 0;
    int labelLeft = 0, labelRight = 0;
    char text[260];
    int length = 0;
};
RowLayout LayoutRow(HWND window, const Window& w, TreeModel& m, uint32_t i, HDC measure);

// Brings the scroll position up to date (the top row's number, kept within the rows) and the
// vertical bar with it.
void Sync(HWND window, TreeModel& m);

// WM_PAINT and WM_PRINTCLIENT (treeviewpaint.cpp): the rows in `area`, on the window colour when
// `fillBackground` (else on what WM_ERASEBKGND left), told to the parent through NM_CUSTOMDRAW.
void PaintTree(HWND window, TreeModel& m, HDC dc, const RECT& area, bool fillBackground = true);

} // namespace gx::win::treeview

namespace gx::win::treeview {

// ---- custom draw (treeview_customdraw.cpp) ------------------------------------------------------
// The handle of a live item's slot.
HTREEITEM ItemHandle(const TreeModel& m, uint32_t i);
// NM_CUSTOMDRAW for the whole control at `stage` (CDDS_PREPAINT, CDDS_POSTPAINT): the parent's answer.
LRESULT CustomDrawStage(HWND window, HDC dc, const RECT& client, DWORD stage);
// An item's colours as the parent may change them at CDDS_ITEMPREPAINT: the text and its background,
// preset to what the control would use.
struct ItemColors {
    COLORREF text = 0;
    COLORREF back = 0;
};
// NM_CUSTOMDRAW for one item at `stage` (CDDS_ITEMPREPAINT, CDDS_ITEMPOSTPAINT) with the row's
// rectangle: the parent's answer; `colors` comes back as the parent left them.
LRESULT CustomDrawItem(HWND window, TreeModel& m, uint32_t i, HDC dc, const RECT& row, DWORD stage,
                       ItemColors& colors);

} // namespace gx::win::treeview

namespace gx::win::treeview {

// ---- what label editing and drag images use of the control (treeview.cpp) ------------------------
uint32_t ItemSlot(const TreeModel& m, HTREEITEM item);
// Moves the caret to the item (TVC_UNKNOWN); false when the parent refused.
bool SelectItem(HWND window, TreeModel& m, uint32_t i);
void EnsureItemVisible(HWND window, TreeModel& m, uint32_t i);
// The rectangle of the item's label in client coordinates; false when the item is no row.
bool LabelRect(HWND window, TreeModel& m, uint32_t i, RECT& rect);
// The item as notifications describe it.
void DescribeItem(TreeModel& m, uint32_t i, TVITEMA& item);
// Repaints the control and brings its scroll bar up to date.
void ItemChanged(HWND window, TreeModel& m);
// A memory context in the control's font, for measuring; DeleteDC after use.
HDC MeasureContext(HWND window);

// ---- label editing and drag images (treeview_edit.cpp) ------------------------------------------
constexpr UINT_PTR kEditTimer = 0x7E17; // the delayed edit after a click on the selected label
// TVM_EDITLABEL: the edit, null when the item is no row or the parent refused.
HWND BeginLabelEdit(HWND window, TreeModel& m, uint32_t i);
// Ends an edit in progress, telling TVN_ENDLABELEDIT (a null text when cancelled); false when none.
bool EndLabelEdit(HWND window, TreeModel& m, bool cancel);
// TVM_CREATEDRAGIMAGE: a new list of one image, the item's image and label.
HIMAGELIST CreateDragImage(HWND window, TreeModel& m, uint32_t i);

} // namespace gx::win::treeview
