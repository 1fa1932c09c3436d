// Resource ids of the part-script editor: the palette window, the Go To dialog, the local menu, the
// toolbars and the syntax-class names.
#pragma once

// The palette window (dialog 3) and its controls.
#define IDD_PARTSCRIPTEDITOR 3
#define IDC_PPM_EDIT 3020
#define IDC_PPM_PATH 3043
#define IDC_PPM_COLUMN 3044
#define IDC_PPM_LINE 3045
#define IDC_PPM_ERRORS 3048
#define IDC_PPM_CODEINFO 3053
// The two bars' windows (made at initialisation, not in the template).
#define IDC_PPM_MAINBAR 100
#define IDC_PPM_IDENTBAR 101

// The toolbars and their commands.
#define IDR_PPM_MAINBAR 3020
#define IDR_PPM_IDENTBAR 3024
#define ID_PPM_NEW 3021
#define ID_PPM_OPEN 3022
#define ID_PPM_SAVE 3023
#define ID_PPM_PLAY 3024
#define ID_PPM_UPDATEMODE 32789
#define ID_PPM_VIEWIDENTIFIER 32790
#define ID_PPM_VIEWIDENTIFIER2 32751

// The Go To dialog.
#define IDD_PPM_GOTO 3023
#define IDC_GOTO_KIND 3059
#define IDC_GOTO_LINE 3060
#define IDC_GOTO_PREVIOUS 3061
#define IDC_GOTO_LINE_LABEL 3062

// The edit control's local menu and its commands.
#define IDR_PPM_LOCALMENU 2000
#define ID_PPM_INSERT_COLOR 2100
#define ID_PPM_INSERT_MATERIAL 2101
#define ID_PPM_FIND 2102
#define ID_PPM_GOTO 2103
#define ID_PPM_INSERT_BRUSH 2104

// The syntax classes' names.
#define IDS_PPM_SYNTAX_ERROR 32803
#define IDS_PPM_EXECUTION_ERROR 32804
#define IDS_PPM_MULTIPLE_IDENTIFIER 32805
#define IDS_PPM_UNDEFINED_IDENTIFIER 32806
#define IDS_PPM_UNUSED_IDENTIFIER 32807
#define IDS_PPM_IDENTIFIER 32808
#define IDS_PPM_OPERATION 32809
#define IDS_PPM_EXTERNAL_OPERATION 32810
#define IDS_PPM_STRING_CONSTANT 32811
#define IDS_PPM_COMMENT 32812

// The module's names, pictures and the palette window's texts.
#define IDS_PPM_DESCRIPTION 1
#define IDS_PPM_NAME 2
#define IDB_PPM_SMALL 3006
#define IDB_PPM_LARGE 3007
#define IDS_PPM_SCRIPT_CHANGED 32786
#define IDS_PPM_SCRIPT_CHANGED_KEY 32787
#define IDS_PPM_INSERT_TITLE 32791
#define IDS_PPM_UPDATE_TITLE 32792
#define IDS_PPM_TIP_PATH 32793
#define IDS_PPM_TIP_CODEINFO 32794
#define IDS_PPM_TIP_LINE 32795
#define IDS_PPM_TIP_COLUMN 32796
#define IDS_PPM_TIP_UPDATE 32797
#define IDS_PPM_TIP_INSERT 32798
#define IDS_PPM_NO_FILE 32799
// The messages of files that cannot be read or written.
#define IDS_PPM_CANNOT_OPEN 32813
#define IDS_PPM_CANNOT_SAVE 32814
#define IDS_PPM_CANNOT_RUN 32815
#define IDS_PPM_HOLDS_NUL 32816
#define IDS_PPM_TOO_LARGE 32817
#define IDS_PPM_IS_FOLDER 32818
