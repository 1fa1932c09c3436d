// Resource ids of the web publisher: the publish, layout and options dialogs, their texts and the
// position icons.
#pragma once

// The publish dialog.
#define IDD_WP_PUBLISH 129
#define IDC_WP_FOLDER 1001
#define IDC_WP_SPACES 1003
#define IDC_WP_INPLACE 1004
#define IDC_WP_VIEW_IN_BROWSER 2001
#define IDC_WP_BROWSE 2002
#define IDC_WP_ALL_IN_ONE_PAGE 2003
#define IDC_WP_FULL_SIZED 2004
#define IDC_WP_OPTIONS 2014
#define IDC_WP_PUBLISH_HELP 2025

// The layout dialog.
#define IDD_WP_LAYOUT 2001
#define IDC_WP_INCLUDE_TEXT 2003
#define IDC_WP_TITLE 2004
#define IDC_WP_TEXT 2005
#define IDC_WP_ABOVE 2008
#define IDC_WP_BELOW 2009
#define IDC_WP_RIGHT 2010
#define IDC_WP_WIDTH 2011
#define IDC_WP_LEFT 2012
#define IDC_WP_WIDTH_SPIN 2013
#define IDC_WP_HEIGHT 2014
#define IDC_WP_HEIGHT_SPIN 2015
#define IDC_WP_RESET 2024
#define IDC_WP_LAYOUT_HELP 2027

// The options dialog.
#define IDD_WP_OPTIONS 2009
#define IDC_WP_MAIN_X_SPIN 2013
#define IDC_WP_MAX_X_SPIN 2014
#define IDC_WP_MAIN_Y_SPIN 2015
#define IDC_WP_MAIN_X 2016
#define IDC_WP_MAIN_Y 2017
#define IDC_WP_MAX_Y 2018
#define IDC_WP_MAX_Y_SPIN 2019
#define IDC_WP_MAX_X 2020
#define IDC_WP_TEXT_COLOR 2021
#define IDC_WP_BACK_COLOR 2022
#define IDC_WP_DEFAULTS 2023
#define IDC_WP_OPTIONS_HELP 2026

// The icons of the position buttons Above, Below, Right and Left.
#define IDI_WP_ABOVE 2005
#define IDI_WP_BELOW 2006
#define IDI_WP_RIGHT 2007
#define IDI_WP_LEFT 2008

// Texts.
#define IDS_WP_WORKSPACE 102
#define IDS_WP_PUBLISH 103
#define IDS_WP_FORMAT 104
#define IDS_WP_LAYOUT 105
#define IDS_WP_DEFAULT 106
#define IDS_WP_CUSTOM 107
#define IDS_WP_SELECT_FOLDER 108
#define IDS_WP_VIEWER_WARNING 109
#define IDS_WP_VIEWER_WARNING_KEY 110
#define IDS_WP_MODEL_SPACE 112
#define IDS_WP_MODEL_LAYOUT 113
#define IDS_WP_FIRST_FORMAT 114
#define IDS_WP_EXPORT_FAILED 128
#define IDS_WP_NO_PROFILE 129
#define IDS_WP_FOLDER_FAILED 130

// Help topics.
#define WP_HELP_PUBLISH 20001
#define WP_HELP_OPTIONS 20002
#define WP_HELP_LAYOUT 20003
