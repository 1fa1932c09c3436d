// The controls library's palette set: what an add-in that docks palettes as panes of the main frame
// keeps, so that it can take all of them out of the frame again.
#pragma once

#include <wintypes.h>

#include <string>
#include <vector>

// The docking style of palette panes (DockPaneRecord::style).
inline constexpr DWORD kToolPaletteDockStyle = 0x1012;

class GX_API CToolPalettes {
public:
    CToolPalettes();
    virtual ~CToolPalettes();
    CToolPalettes(const CToolPalettes&) = delete;
    CToolPalettes& operator=(const CToolPalettes&) = delete;

    // Takes every pane of the palette style out of the current application's main frame (message 4530
    // with wParam 1 and the pane's command id); the windows stay their owners'. Answers how many.
    int RemoveAllDockWnd();
};

// What the palette sets did since the last take, one line each: "construct", "RemoveAllDockWnd <n>",
// "destruct".
GX_API std::vector<std::string> HostTakeToolPalettesLog();
