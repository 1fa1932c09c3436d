// The options dialog's colour buttons: an owner-drawn button showing a colour, which asks the
// caller's colour picker window first and falls back to the standard colour dialog.
#pragma once

#include <afxwin.h>

// The registered message "WM_PICKCOLOR" sent to the picker window: WPARAM the address of a
// WebPickColorRequest, LPARAM the address of a WebPickColorPlace. A non-zero result means the picker
// handled the request.
UINT WebPublisherPickColorMessage();

struct WebPickColorRequest {
    COLORREF color; // in: the current colour; out: the colour chosen
    DWORD reserved; // 0
};
struct WebPickColorPlace {
    RECT* button;   // the button's screen rectangle
    DWORD reserved; // 0
};

class CColorButton : public CButton {
public:
    CColorButton() = default;

    HWND m_hPicker = nullptr;
    COLORREF m_clr = 0;

    // Stores the colour and repaints the button.
    void SetColor(COLORREF clr);
    COLORREF GetColor() const { return m_clr; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // The colour is new: store it and tell the parent as a command of the button.
    void Chosen(COLORREF clr);
};
