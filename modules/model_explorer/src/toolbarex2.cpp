// The palette's custom-drawn toolbar.
#include "toolbarex2.h"

#include <gxwin.h>
#include <uictrls/controlregistry.h>

namespace {

// A frame one pixel wide: the top and left sides in one colour, the bottom and right in the other.
void Frame3d(CDC& dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    const int cx = r.right - r.left, cy = r.bottom - r.top;
    // The top and left strips stop one pixel short, leaving the top right and bottom left corners
    // to the second colour.
    dc.FillSolidRect(r.left, r.top, cx - 1, 1, topLeft);
    dc.FillSolidRect(r.left, r.top, 1, cy - 1, topLeft);
    dc.FillSolidRect(r.right - 1, r.top, 1, cy, bottomRight);
    dc.FillSolidRect(r.left, r.bottom - 1, cx, 1, bottomRight);
}

// A separator: the face colour unless it ends a row, and a 2-pixel etched line across its middle,
// upright when it is taller than wide (drawn when at least 4 pixels wide), else lying (when at least 4
// pixels high).
void PaintSeparator(CDC& dc, const RECT& r, UINT nStyle) {
    if (!(nStyle & TBBS_WRAPPED)) dc.FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    RECT line = r;
    const int cx = r.right - r.left, cy = r.bottom - r.top;
    if (cy > cx) {
        // A separator at left 0, 8 wide and 22 high, has its centre at 4 and its line from 3 to 5:
        // one shadow column beside one highlight column.
        const int centre = r.left + cx / 2;
        line.left = centre - 1;
        line.right = centre + 1;
        if (cx < 4) return;
    } else {
        const int centre = r.top + cy / 2;
        line.top = centre - 1;
        line.bottom = centre + 1;
        if (cy < 4) return;
    }
    Frame3d(dc, line, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}

} // namespace

BEGIN_MESSAGE_MAP(CToolBarEx2, CToolBar)
ON_WM_MOUSEMOVE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CToolBarEx2::CToolBarEx2() = default;
CToolBarEx2::~CToolBarEx2() = default;

BOOL CToolBarEx2::CreateToolTips() {
    if (!m_wndToolTip.Create(this)) return FALSE;
    m_wndToolTip.Activate(TRUE);
    // The whole toolbar is one tool, and the callback makes the tooltip ask for its text when it
    // is about to show, so the text can follow the button under the mouse.
    return m_wndToolTip.AddTool(this, LPSTR_TEXTCALLBACK, nullptr, 0);
}

void CToolBarEx2::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    CToolBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
}

void CToolBarEx2::OnMouseMove(UINT nFlags, CPoint point) {
    // The control gets the move first, so its own hot tracking works even when no tooltip was
    // created.
    DefWindowProc(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
    if (!m_wndToolTip.m_hWnd) return;
    POINT at = point;
    const int index = static_cast<int>(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)));
    if (index > 0 && index != m_nHotButton) {
        // Moving between buttons stays inside the same tool, so the tip is switched off and on to
        // drop the old text.
        m_wndToolTip.Activate(FALSE);
        m_nHotButton = index;
        m_wndToolTip.Activate(TRUE);
    }
    MSG msg{m_hWnd, WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y), 0, point};
    m_wndToolTip.RelayEvent(&msg);
}

void CToolBarEx2::OnPaint() {
    // Constructing the paint DC validates the update region, so even the early return below does
    // not bring the same WM_PAINT back.
    CPaintDC dc(this);
    const HWND main = GetHostMainWindow();
    const int count = static_cast<int>(SendMessage(TB_BUTTONCOUNT, 0, 0));
    const auto images = reinterpret_cast<HIMAGELIST>(SendMessage(TB_GETIMAGELIST, 0, 0));
    // A local copy: falling back to the control's own painting lasts for this paint, and the next
    // one tries custom drawing again.
    BOOL custom = m_bCustomDraw;
    if (custom && !main) return;
    if (custom) {
        const int hot = static_cast<int>(SendMessage(TB_GETHOTITEM, 0, 0));
        for (int i = 0; i < count; ++i) {
            UINT nID = 0, nStyle = 0;
            int iImage = 0;
            GetButtonInfo(i, nID, nStyle, iImage);
            // The state is asked for by command id, the rectangle by index, so buttons sharing an
            // id are painted with the same state.
            const auto state = static_cast<UINT>(SendMessage(TB_GETSTATE, nID, 0));
            RECT rect{0, 0, 0, 0};
            // A hidden button has no rectangle either.
            if ((state & TBSTATE_HIDDEN) ||
                !SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rect)))
                continue;
            // A separator that carries a command id is not painted here but goes on to CustomDraw
            // like a button.
            if ((nStyle & TBBS_SEPARATOR) && nID == 0) {
                PaintSeparator(dc, rect, nStyle);
                continue;
            }
            UILImageRecord image;
            image.hImageList = gx::HandleValue(images);
            image.nImage = iImage;
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_BUTTON;
            item.CtlID = static_cast<UINT>(GetDlgCtrlID());
            item.itemID = nID;
            item.itemAction = 0;
            // For example, a state of 5 (enabled 4 plus checked 1) sets just the checked flag,
            // while 2 (pressed, not enabled) sets both disabled and pressed.
            if ((state & TBSTATE_INDETERMINATE) || !(state & TBSTATE_ENABLED)) item.itemState |= UIL_STATE_DISABLED;
            // The hot item is an index, or -1 when there is none, which matches no button.
            if (i == hot) item.itemState |= UIL_STATE_HOT;
            if (state & TBSTATE_CHECKED) item.itemState |= UIL_STATE_CHECKED;
            if (state & TBSTATE_PRESSED) item.itemState |= UIL_STATE_PRESSED;
            item.hwndItem = nullptr;
            item.hDC = dc.m_hDC;
            item.rcItem = rect;
            item.itemData = 0;
            // One refused button ends custom drawing for the whole toolbar; the control then
            // paints over those already drawn.
            if (!UILControlRegistry.CustomDraw(main, &image, &item)) {
                custom = FALSE;
                break;
            }
        }
    }
    // The DC is passed along because painting has already begun on it; a second BeginPaint would
    // find an empty update region.
    if (!custom) DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
}
