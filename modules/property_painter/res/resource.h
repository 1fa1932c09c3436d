// Resource ids of the property painter module.
#pragma once

// Tool texts: prompt and tool tip (string i), name (3000 + i), menu text (5000 + i) of tool i.
#define IDS_TOOL_PAINTER 0
#define IDS_TOOL_BRUSHEDITOR 1
#define IDS_NAME_FIRST 3000
#define IDS_MENU_FIRST 5000

// The painter's local menu (prompt / menu text).
#define IDM_USE_PALETTE 100
#define IDM_MARK_PROPERTIES 101
#define IDM_MARK_ALL 102
#define IDM_UNMARK_ALL 103
#define IDM_MAKE_PRESET 109

// The painter's prompts.
#define IDS_PROMPT_SOURCE 400
#define IDS_PROMPT_TARGET 401

// Titles of the docked panes.
#define IDS_PANE_PAINTER 2001
#define IDS_PANE_BRUSHEDITOR 2002

// The draggers' library's strings: the title of a replace, a graphic that cannot be changed.
#define IDS_TITLE_REPLACE 299
#define IDS_NOT_CHANGEABLE 899

// The dialog that marks the properties to copy.
#define IDD_CHECK_PROPERTIES 10000
#define IDC_PROPERTY_TREE 10001
#define IDC_CHECK_ALL 10002
#define IDC_UNCHECK_ALL 10003

// Pictures: the local menu's items, the tool buttons (small, large, small lit, large lit).
#define IDB_LOCALMENU 44
#define IDB_TOOLS_SMALL 46
#define IDB_TOOLS_LARGE 47
#define IDB_TOOLS_SMALL_HOT 48
#define IDB_TOOLS_LARGE_HOT 49
