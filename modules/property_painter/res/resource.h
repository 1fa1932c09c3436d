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

// The brush-style editor pane (dialog 1001) and its hatch-pattern page (dialog 240); the bitmap and
// gradient pages (dialogs 1002, 1003). A control's tool tip is the string of its id.
#define IDD_EDIT_BRUSHSTYLE 1001
#define IDD_EDIT_BITMAP 1002
#define IDD_EDIT_GRADIENT 1003
#define IDD_EDIT_HATCH 240
#define IDC_BS_PREVIEW 201
#define IDC_BS_ZOOMIN 203
#define IDC_BS_ZOOMOUT 204
#define IDC_BS_RENAME 226
#define IDC_BS_SCALE 227
#define IDC_BS_LIST 228
#define IDC_BS_NEW 229
#define IDC_BS_DELETE 230
#define IDC_BS_DEFAULTS 231
#define IDC_BS_RESET 234
#define IDC_BS_UPDATE 1012
#define IDC_BS_KIND 1013
#define IDC_BS_PAGEFRAME 1014
#define IDC_BS_CLOSE 1015
#define IDC_BS_UPDATEVIEWS 1025
#define IDC_BS_IMPORT 1042
#define IDC_HP_PATTERNS 205
#define IDC_HP_ANGLE 206
#define IDC_HP_ANGLESPIN 207
#define IDC_HP_X 208
#define IDC_HP_Y 210
#define IDC_HP_DX 212
#define IDC_HP_DY 214
#define IDC_HP_LENGTH 216
#define IDC_HP_DASHES 218
#define IDC_HP_ADDDASH 221
#define IDC_HP_DELDASH 222
#define IDC_HP_ADDPATTERN 223
#define IDC_HP_DELPATTERN 224
#define IDC_HP_PICKORIGIN 236
#define IDC_HP_PICKLENGTH 239
#define IDC_HP_PICKANGLE 1017
#define IDC_HP_PICKOFFSET 1018
#define IDC_HP_PICKANGLEOFFSET 1054
#define IDC_HP_PICKDASHES 1055

// The editor's messages and texts.
#define IDS_BS_EXISTS 1500
#define IDS_BS_NAMEPREFIX 1502
#define IDS_BS_CONFIRMDELETE 1503
#define IDS_BS_INUSE 1504
#define IDS_BS_CONFIRMDEFAULTS 1505
#define IDS_BS_NEGATIVE 1506
#define IDS_BS_POSITIVE 1507
#define IDS_BS_ZERO 1508
#define IDS_BS_MODIFIED 1509
#define IDS_BS_KINDHATCH 1510
#define IDS_BS_KINDBITMAP 1511
#define IDS_BS_KINDGRADIENT 1512
#define IDS_BS_TOOLARGE 1522

// The bitmap page (dialog 1002) and the hatch-pattern import (dialog 249).
#define IDD_IMPORT_HATCH 249
#define IDC_BM_FILES 1019
#define IDC_BM_WIDTH 1040
#define IDC_BM_HEIGHT 1041
#define IDC_BM_ADVANCED 1056
#define IDC_IM_FILES 1043
#define IDC_IM_PREFIX 1044
#define IDC_IM_SUFFIX 1045
#define IDC_IM_SELECTALL 1047
#define IDC_IM_REPLACE 1048
#define IDC_IM_UNIQUE 1049
#define IDC_IM_DESELECTALL 1052
#define IDC_IM_PATTERNS 1053
#define IDS_BM_RANGE 1519
#define IDS_BM_BADFILE 1521
#define IDS_IM_UNREADABLE 1530

// The brush editor tool's prompt.
#define IDS_PROMPT_BRUSHEDITOR 402
// The pick tools: prompts, local-menu items (prompt / menu text) and cursors (cursors/pick*.cur,
// drawn by cursors/draw_pick_cursors.py).
#define IDS_PICK_ANYPOINT 403
#define IDS_PICK_ANGLESTART 404
#define IDS_PICK_ANGLEEND 405
#define IDS_PICK_BASEPOINT 406
#define IDS_PICK_OFFSETPOINT 407
#define IDS_PICK_LENGTHSTART 408
#define IDS_PICK_LENGTHEND 409
#define IDS_PICK_SELECTCIRCLE 410
#define IDS_PICK_CENTER 411
#define IDS_PICK_RADIUS 412
#define IDS_PICK_SELECTLINE 413
#define IDS_PICK_FIRSTPOINT 414
#define IDS_PICK_SELECTCPL 416
#define IDS_PICK_NEXTPOINT 417
#define IDS_PICK_DASHSTART 418
#define IDS_PICK_DASHEND 419
#define IDS_PICK_SPACEEND 420
#define IDS_PICK_FENCEFIRST 421
#define IDS_PICK_FENCESECOND 422
#define IDM_PICK_FINISHPOLYLINE 104
#define IDM_PICK_SELECTOBJECT 105
#define IDM_PICK_FIXDASHES 106
#define IDM_PICK_STEPBACK 107
#define IDM_PICK_FINISH 108
#define IDC_PICK_CIRCLESELECT 1175
#define IDC_PICK_LINESELECT 1176
#define IDC_PICK_CPLSELECT 1177
#define IDC_PICK_POINT 1178
#define IDC_PICK_LENGTH 1179
#define IDC_PICK_OFFSET 1180
#define IDC_PICK_CIRCLEDEFINE 1181
#define IDC_PICK_LINEDEFINE 1182
#define IDC_PICK_CPLDEFINE 1183
#define IDC_PICK_SPACELENGTH 1184
#define IDC_PICK_ANGLE 1185

// The gradient path tool's prompts.
#define IDS_GRADPATH_BORDER 423
#define IDS_GRADPATH_EDGES 424
#define IDS_GRADPATH_POINT 425
#define IDS_GRADPATH_NEWPOSITION 426

// The gradient page (dialog 1003): its controls, the type names, the point labels and its messages;
// the path tool's cursor while a point moves (cursors/grad1106.cur, drawn by
// cursors/draw_gradient_cursor.py).
#define IDC_GF_COLOUR 241
#define IDC_GF_COLOURFRAME 1020
#define IDC_GF_TYPE 1023
#define IDC_GF_FITMODE 1026
#define IDC_GF_ORIGINMODE 1027
#define IDC_GF_FOCUS 1028
#define IDC_GF_POINTS 1030
#define IDC_GF_MULTIPOINTS 1031
#define IDC_GF_XLABEL 1032
#define IDC_GF_X 1033
#define IDC_GF_Y 1034
#define IDC_GF_YLABEL 1035
#define IDC_GF_RADIUSLABEL 1036
#define IDC_GF_RADIUS 1037
#define IDC_GF_PICK 1039
#define IDC_GF_CONTOUR 1041
#define IDC_GF_DRAWPATH 1057
#define IDC_GF_CENTERVIEW 1058
#define IDS_GF_LINEAR 242
#define IDS_GF_RADIAL 243
#define IDS_GF_ANGLE 244
#define IDS_GF_REFLECTED 245
#define IDS_GF_DIAMOND 246
#define IDS_GF_CUSTOM 247
#define IDS_GF_CUSTOMCURVED 248
#define IDS_GF_CENTER 1513
#define IDS_GF_FIRST 1514
#define IDS_GF_SECOND 1515
#define IDS_GF_RADIUS 1516
#define IDS_GF_RADIUSVECTOR 1517
#define IDS_GF_MORETHANONE 1518
#define IDS_GF_WRONGCONTOUR 1520
#define IDS_GF_BROKENFIGURE 1523
#define IDS_GF_OUTERCOLOURS 1524
#define IDC_GRADPATH_MOVING 1106
