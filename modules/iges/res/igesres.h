// Resource ids of the IGES translator.
#pragma once

#define IDS_IGES_OPENING 101    // "Opening "
#define IDS_IGES_CONVERTING 102 // "Converting "
#define IDS_IGES_SAVING 103     // "Saving "

#define IDC_IGES_LINE_PATTERN_SCALE 1000
