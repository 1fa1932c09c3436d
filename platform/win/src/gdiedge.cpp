// Frames drawn from brushes and system colours: FrameRect and the 3D edges of DrawEdge.
#include "window.h"

namespace gx::win::gdiedge {

// The sides of one ring of an edge, each a 1-pixel band filled in its colour.
void EdgeRing(HDC dc, const RECT& r, UINT sides, COLORREF topLeft, COLORREF bottomRight) {
    // A rectangle with no area left draws nothing, as when a 2 x 2 rectangle has been shrunk on
    // four sides to 0 x 0 before its inner ring.
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (sides & BF_LEFT) FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    if (sides & BF_TOP) FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
    // Painted after the left and top bands, so where bands meet, the top right and bottom left
    // corner pixels end in the bottomRight colour.
    if (sides & BF_RIGHT) FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    if (sides & BF_BOTTOM) FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

// Only the sides that were drawn move inwards, so the next ring lies directly inside the last one
// while an undrawn side stays where it was.
void EdgeShrink(RECT& r, UINT sides) {
    if (sides & BF_LEFT) ++r.left;
    if (sides & BF_TOP) ++r.top;
    if (sides & BF_RIGHT) --r.right;
    if (sides & BF_BOTTOM) --r.bottom;
}

} // namespace gx::win::gdiedge

extern "C" {

int FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
    if (!hdc || !lprc || !hbr) return 0;
    const RECT& r = *lprc;
    if (r.right <= r.left || r.bottom <= r.top) return 1;
    // The top and bottom bands take the corners and the side bands run between them: for 0,0,10,10
    // the sides cover rows 1 to 8. At a height of 1 or 2 the side bands have no rows and the loop
    // skips them.
    const RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                           {r.left, r.bottom - 1, r.right, r.bottom},
                           {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                           {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
    for (const RECT& s : sides)
        if (s.right > s.left && s.bottom > s.top) FillRect(hdc, &s, hbr);
    return 1;
}

BOOL DrawEdge(HDC hdc, RECT* qrc, UINT edge, UINT grfFlags) {
    using namespace gx::win::gdiedge;
    if (!hdc || !qrc) return FALSE;
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    const UINT sides = grfFlags & BF_RECT;
    RECT r = *qrc;
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        // Raised wins when both outer bits are set; the inner ring below chooses the same way.
        if (edge & BDR_RAISEDOUTER)
            EdgeRing(hdc, r, sides, light, dark);
        else
            EdgeRing(hdc, r, sides, shadow, light);
        EdgeShrink(r, sides);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        if (edge & BDR_RAISEDINNER)
            EdgeRing(hdc, r, sides, face, shadow);
        else
            EdgeRing(hdc, r, sides, dark, face);
        EdgeShrink(r, sides);
    }
    if (grfFlags & BF_MIDDLE) gx::win::FillSolid(hdc, r, face);
    // One step in per ring drawn: with an outer and an inner bit and BF_RECT, 0,0,20,20 comes back
    // as 2,2,18,18.
    if (grfFlags & BF_ADJUST) *qrc = r;
    return TRUE;
}

} // extern "C"
