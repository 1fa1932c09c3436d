// The palette window's arithmetic.
#include "palettelayout.h"

// Works purely on rectangles, command ids and kind masks; the caller applies the results to its
// windows. The stacked layout passes a running top from toolbar to tree to list.
NObjLayout StackedLayout(int width, int height, const NObjLayout& current, int toolbarHeight, BOOL toolbarShown,
                         BOOL treeVisible) {
    NObjLayout out = current;
    out.toolbar.right = current.toolbar.left + (width - 4);
    out.toolbar.bottom = current.toolbar.top + toolbarHeight;
    // With the toolbar's top at 2 and a height of 26, the next control starts at 29, or at 2 when
    // the toolbar is hidden.
    int y = toolbarShown ? out.toolbar.bottom + 1 : out.toolbar.top;
    if (treeVisible) {
        const LONG left = current.tree.left;
        out.tree.top = y;
        out.tree.right = width - 2 * left;
        y = out.tree.bottom + 2;
    }
    out.list.top = y;
    out.list.bottom = height - current.list.left;
    return out;
}

BOOL MoveBelowToolbar(BOOL showing, int toolbarHeight, RECT& below) {
    if (showing) {
        if (toolbarHeight >= below.bottom - below.top) return FALSE;
        below.top += toolbarHeight;
    } else {
        // Hiding needs no height check, since the control only grows.
        below.top -= toolbarHeight;
    }
    return TRUE;
}

int KindOfKindButton(UINT command) {
    for (int i = 0; i < kNObjKindButtonCount; ++i)
        if (kNObjKindButtons[i] == command) return kNObjKindButtonKinds[i];
    return 0;
}

BOOL IsKindButtonHidden(int showTree, int separate, DWORD kindMask, int kind) {
    if (showTree == 1 || separate) return TRUE;
    // Kind 5 tests bit 4 (0x10); the kind must be 1 to 32 for a valid shift.
    return (kindMask & (DWORD(1) << (kind - 1))) ? FALSE : TRUE;
}

int SeparateRefreshImage(int firstAppended, int appendedCount, int kind) {
    if (firstAppended < 0 || kind < 1 || kind > appendedCount) return -1;
    return firstAppended + kind - 1;
}
