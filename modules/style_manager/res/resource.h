// Resource ids of the style manager: the palette texts, the information panel and the preview's view
// menu.
#pragma once

// Palette texts.
#define IDS_SM_PALETTE_DESCRIPTION 1
#define IDS_SM_PALETTE_NAME 2
#define IDS_SM_STYLE_IN_USE 3
#define IDS_SM_CAPTION 4
#define IDS_SM_APPLY_CHANGES_QUESTION 50
#define IDS_SM_UNDO_ADD_STYLE 129
#define IDS_SM_UNDO_DELETE_STYLE 130
#define IDS_SM_NO_GEOMETRY_IN_DELAYED_MODE 131
#define IDS_SM_UNDO_RENAME_STYLE 134

// The palette's pictures, small (16 x 16) and large (24 x 23).
#define IDB_SM_PALETTE_SMALL 6001
#define IDB_SM_PALETTE_LARGE 6002

// The dialog that asks for a style name.
#define IDD_SM_NEW_STYLE_NAME 1000
#define IDC_SM_NEW_STYLE_NAME 501

// The preview's view menu texts, one per standard view and render mode.
#define IDS_SM_VIEW_WORLD_PLAN 5
#define IDS_SM_VIEW_LEFT 7
#define IDS_SM_VIEW_FRONT 8
#define IDS_SM_VIEW_BOTTOM 9
#define IDS_SM_VIEW_BACK 10
#define IDS_SM_VIEW_RIGHT 11
#define IDS_SM_VIEW_ISO_SW 12
#define IDS_SM_VIEW_ISO_SE 13
#define IDS_SM_VIEW_ISO_NE 14
#define IDS_SM_VIEW_ISO_NW 15
#define IDS_SM_RENDER_DRAFT 16
#define IDS_SM_RENDER_HIDDEN 17
#define IDS_SM_RENDER_QUALITY 18
#define IDS_SM_RENDER_WIREFRAME 19

// The preview window's control id in the information panel.
#define IDC_SM_PREVIEW 106

// The information panel: its template, help id, controls and toolbar bitmap.
#define IDD_SM_INFO 31854
#define SM_INFO_HELP_ID 201
#define IDC_SM_TREE 102
#define IDC_SM_PROPLIST 103
#define IDC_SM_PROPLIST_BOX 104
#define IDC_SM_SPLITTER_TREE 105
#define IDC_SM_SPLITTER_PREVIEW 107
#define IDC_SM_PREVIEW_BOX 108
#define IDB_SM_TOOLBAR 6003

// The style commands of the panel's toolbar; each one's tooltip is the string of its number.
#define ID_SM_CREATE_STYLE 120
#define ID_SM_RENAME_STYLE 121
#define ID_SM_DELETE_STYLE 122
#define ID_SM_DELAY_MODIFICATION 123
#define ID_SM_APPLY_CHANGES 124
#define ID_SM_CLEAR_CHANGES 125
#define ID_SM_EDIT_GEOMETRY 126
#define ID_SM_FINISH_GEOMETRY 127
#define ID_SM_TOOLBAR_MARK 128
