// The editing page's picture buttons: owner-drawn push buttons that show one bitmap (magenta is
// transparent), raised or sunken, greyed and embossed when disabled, and that make themselves the
// dialog's default button while they have the focus.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

namespace hierarchy_chart {

class CMyODButton : public CButton {
public:
    CMyODButton();
    ~CMyODButton() override;

    // Takes over the dialog's button `id` and the bitmap resource `bitmapId` (of the resource handle).
    BOOL Attach(UINT id, CWnd* dialog, UINT bitmapId);
    // The id of the button that was the default before this one took the focus (0: none).
    UINT PreviousDefault() const { return m_previousDefault; }

    void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    // The picture greyed and embossed: a halftone-thinned mask painted in the highlight colour one
    // pixel down and right, then in the shadow colour.
    void DrawDisabled(HDC dc, int x, int y);
    // The dialog's default push button now (DM_GETDEFID, else its BS_DEFPUSHBUTTON child, else IDOK).
    UINT DialogDefault() const;

    CImageList m_images;
    SIZE m_size{0, 0};
    UINT m_previousDefault = 0;
    DECLARE_MESSAGE_MAP()
};

} // namespace hierarchy_chart
