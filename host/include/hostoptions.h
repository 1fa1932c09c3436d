// The host's options dialog and the menu tree of its commands, as the main frame hands them to a
// palette's alias page ("WM_EXTERNAL_UI" requests 3 and 4, hostframe.h).
#pragma once

#include <afx.h>
#include <afxcoll.h>

// Request 4 (lParam a CObArray*): the frame answers a popup menu of its command table, a popup per
// level of the menu paths ("Draw|Circle|CenterAndPoint": popup "Draw", in it popup "Circle", in it
// the command's item), in the table's order, and appends to the array one record per menu item,
// popups and commands alike, whose address is the item's data. The receiver owns both: it frees
// each record and its text buffer (delete[]), and destroys the menu.
struct HostMenuRecord : CObject {
    UINT id = 0;          // the command id; 0 for a popup
    char* text = nullptr; // the item's text, new[] and zero-terminated
};

// Request 3 (lParam the page id the frame answered for a page callback): the frame asks the callback
// for its page, shows it in the options dialog (modal, "Options"; the page's title above it, OK and
// Cancel below it), and has the callback destroy it; answers 1 when the dialog ran, 0 without a
// callback, for another page id, or when no page came.
inline constexpr const char* kHostOptionsCaption = "Options";
