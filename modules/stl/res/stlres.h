// Resource ids of the STL translator.
#pragma once

#define IDS_STL_NO_SOLIDS 180 // "No solid objects found"
#define IDS_STL_HEADER 181    // header text of written files

#define IDC_STL_BINARY 1003
#define IDC_STL_ASCII 1004
#define IDC_STL_COLOR 1005
