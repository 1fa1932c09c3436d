// The palette window's arithmetic, apart from its windows: the stacked layout, the toolbar switched on
// and off, which kind buttons show, when a separate palette may be asked for and the picture of its
// Refresh button.
#pragma once

#include <windows.h>

// The rectangles of the stacked layout (client coordinates).
struct NObjLayout {
    RECT toolbar{};
    RECT tree{};
    RECT list{};
};

// The stacked layout of a client area of width W and height H: the toolbar keeps its top-left corner
// and gets `toolbarHeight` and width W - 4; the running top is the toolbar's bottom + 1 (its top when
// hidden); a visible tree keeps its left edge L and its bottom, gets that top and the right edge
// W - 2L, and the running top becomes its bottom + 2; the list keeps its left edge L2 and its right
// edge and gets that top and the bottom H - L2. A hidden tree keeps its rectangle.
NObjLayout StackedLayout(int width, int height, const NObjLayout& current, int toolbarHeight, BOOL toolbarShown,
                         BOOL treeVisible);

// The control right below the toolbar (`below`) when the toolbar is switched on or off. Showing a
// toolbar at least as high as that control is refused (FALSE, nothing changes); otherwise the control's
// top moves by the toolbar's height, down when showing and up when hiding, and its bottom stays.
BOOL MoveBelowToolbar(BOOL showing, int toolbarHeight, RECT& below);

// The ten kind buttons of the toolbar and the kinds they select.
inline constexpr int kNObjKindButtonCount = 10;
inline constexpr UINT kNObjKindButtons[kNObjKindButtonCount] = {32839, 32840, 32841, 32842, 32843,
                                                                32844, 32845, 32846, 32847, 32848};
inline constexpr int kNObjKindButtonKinds[kNObjKindButtonCount] = {1, 2, 3, 5, 7, 8, 9, 10, 11, 12};
// The kind a kind button selects, 0 for another command.
int KindOfKindButton(UINT command);
// A kind button is hidden while the tree shows or in a separate palette, else when its kind's bit
// (kind - 1) is clear in the mask.
BOOL IsKindButtonHidden(int showTree, int separate, DWORD kindMask, int kind);

// The most palette windows the module keeps.
inline constexpr int kNObjMaxPalettes = 50;
// Whether one more palette may be asked for while `count` exist: only while fewer than the most.
inline BOOL MayAddPalette(int count) {
    return count < kNObjMaxPalettes ? TRUE : FALSE;
}
// The control id of the separate palette of a kind, and the command that asks the main window for it.
inline constexpr UINT kNObjSeparatePaletteBase = 50001;
inline UINT SeparatePaletteId(int kind) {
    return kNObjSeparatePaletteBase + UINT(kind);
}
// Kinds a separate palette may show.
inline BOOL IsSeparateKind(int kind) {
    return kind >= 1 && kind <= 19 ? TRUE : FALSE;
}
// The mask of a separate palette.
inline DWORD SeparateKindMask(int kind) {
    return DWORD(1) << (kind - 1);
}
// The image of a separate palette's Refresh button: the kind's picture among the separate-kind images
// appended to the toolbar's (the first of them at `firstAppended`, kind k at k - 1), or -1 when the
// kind has none (`appendedCount` images were appended).
int SeparateRefreshImage(int firstAppended, int appendedCount, int kind);
