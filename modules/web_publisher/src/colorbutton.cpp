// The colour buttons and the colour request message.
#include "colorbutton.h"

#include <afxdlgs.h>
#include <commdlg.h>

namespace colorbutton {
// Set while one colour button of the module waits for the picker window.
BOOL g_bPickRequest = FALSE;
} // namespace colorbutton

// The system gives the same number to everyone who registers this text, so a picker window that
// registers it too recognises the message. The static keeps the number after the first call.
UINT WebPublisherPickColorMessage() {
    static const UINT message = RegisterWindowMessageA("WM_PICKCOLOR");
    return message;
}

BEGIN_MESSAGE_MAP(CColorButton, CButton)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CColorButton::SetColor(COLORREF clr) {
    m_clr = clr;
    if (m_hWnd) Invalidate(TRUE);
}

// The command is posted, so the parent handles it after the mouse handler has moved on. Its
// notification code 0 equals BN_CLICKED, so an ordinary click handler receives it.
void CColorButton::Chosen(COLORREF clr) {
    SetColor(clr);
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), LPARAM(m_hWnd));
}

// The base handler is not called, so the parent hears of a click only through Chosen.
void CColorButton::OnLButtonDown(UINT, CPoint) {
    Invalidate(TRUE);
    UpdateWindow();
    BOOL handled = FALSE;
    // While one request is pending, a click on another colour button goes straight to the standard
    // dialog.
    if (m_hPicker && !colorbutton::g_bPickRequest) {
        colorbutton::g_bPickRequest = TRUE;
        RECT rect;
        GetWindowRect(&rect);
        // Both structures live on the stack, which works because SendMessage returns only after
        // the picker has answered.
        WebPickColorRequest request = {m_clr, 0};
        WebPickColorPlace place = {&rect, 0};
        const LRESULT answer =
            ::SendMessageA(m_hPicker, WebPublisherPickColorMessage(), WPARAM(&request), LPARAM(&place));
        colorbutton::g_bPickRequest = FALSE;
        if (answer) {
            handled = TRUE;
            if (request.color != m_clr) Chosen(request.color);
        }
    }
    if (!handled) {
        CColorDialog dialog(m_clr, CC_FULLOPEN | CC_SOLIDCOLOR, this);
        if (dialog.DoModal() == IDOK) Chosen(dialog.GetColor());
    }
    Invalidate(TRUE);
    UpdateWindow();
}

void CColorButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    CRect rect = lpDrawItemStruct->rcItem;
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    dc->FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
    if (lpDrawItemStruct->itemState & ODS_SELECTED)
        dc->Draw3dRect(&rect, dark, light);
    else
        dc->Draw3dRect(&rect, light, dark);
    // The swatch ends up 4 pixels in from each edge: a 40 by 20 button shows 32 by 12 of colour.
    rect.DeflateRect(3, 3);
    dc->Draw3dRect(&rect, dark, light);
    rect.DeflateRect(1, 1);
    dc->FillSolidRect(&rect, m_clr);
}
