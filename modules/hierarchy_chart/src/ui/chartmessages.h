// The messages the text and box sub-pages send to the page that hosts them, each reporting one
// choice of the user, and the registered message the chart tree sends after inserting a node. The
// host applies a message to the entry it edits with ApplySubPageMessage.
#pragma once

#include "chartnode.h"

#include <windows.h>

namespace hierarchy_chart {

enum : UINT {
    kMsgFontName = 2258,   // wParam 0, lParam the face name (const char*)
    kMsgTextSize = 2259,   // wParam the size list index (0-4: 9, 12, 18, 24, 36), lParam 0
    kMsgTextFlags = 2260,  // wParam bold 1 + italic 2 + underline 4, lParam 0
    kMsgVertical = 2261,   // wParam the list index: 0 top, 1 middle, 2 bottom; lParam 0
    kMsgHorizontal = 2262, // wParam the list index: 0 left, 1 centre, 2 right; lParam 0
    kMsgTextColour = 2263, // wParam 0, lParam the colour
    kMsgLineStyle = 2264,  // wParam 1 solid, 2 dotted, 3 dashed (0: none checked), lParam 0
    kMsgLineColour = 2265, // wParam 0, lParam the line-colour list index
    kMsgBorder = 2266,     // wParam the border list index: 0 thin, 1 medium, 2 thick; lParam 0
    kMsgShape = 2267,      // wParam 1 square, 2 rectangle, 3 circle, 4 oval (0: none checked), lParam 0
    kMsgShadow = 2268,     // wParam the shadow check state, lParam 0
};
inline constexpr UINT kFirstSubPageMessage = kMsgFontName;
inline constexpr UINT kLastSubPageMessage = kMsgShadow;

// Registered with RegisterWindowMessageA; sent by the chart tree to its parent after inserting a
// node: wParam the new item (HTREEITEM), lParam its parent item (null at the top level).
inline constexpr char kTreeAddNotify[] = "TREEADDNOTIFY";

// The tabs of the editing page: the three text lines, then the box.
enum : int { kCaptionTab = 0, kText2Tab = 1, kText3Tab = 2, kBoxTab = 3 };

// The text style a tab edits: style 2 on tab 1, style 3 on tab 2, style 1 on any other.
TextStyle& StyleOfTab(ChartEntry& entry, int tab);
const TextStyle& StyleOfTab(const ChartEntry& entry, int tab);

// The size of a size list index: 0 → 9, 1 → 12, 2 → 18, 3 → 24, any other → 36.
uint32_t SizeOfIndex(int index);
// The size list index that shows a size, (size + 4) / 7 − 1: 9 → 0, 10 and 12 → 1, 36 → 4; -1 (no
// selection) for sizes below 3, and indices past 4 for sizes beyond 38, which select nothing either.
int IndexOfSize(uint32_t size);

// Applies a sub-page message to the entry as the host's current tab says: font, size, flags and
// colour change the tab's style; vertical and horizontal placement change all three styles; the box
// messages change the box (line style values outside 1-3 and shapes outside 1-4 change nothing).
// Answers false for a message that is none of the sub-pages'.
bool ApplySubPageMessage(ChartEntry& entry, int tab, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace hierarchy_chart
