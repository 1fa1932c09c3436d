// Property pages: a dialog of its own template shown as a child of the dialog that holds it.
#pragma once

#include <afxwin.h>

// A property page. The resource module current at construction is the one its template is read
// from (as a page remembers its instance), so a page made under a module's resources shows in
// another module's dialog. The holding dialog makes the page with CreatePage, and at its end calls
// OnKillActive and OnOK (OK) or OnCancel (Cancel) of each page; the page itself never ends it.
class GX_API CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage();
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    explicit CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption = 0);
    ~CPropertyPage() override;
    void Construct(UINT nIDTemplate, UINT nIDCaption = 0);
    void Construct(LPCSTR lpszTemplateName, UINT nIDCaption = 0);

    // Makes the page's window from its template as a visible child of pParent with its top-left
    // corner at `topLeft` (client co-ordinates): the template's popup, caption and frame styles give
    // way to WS_CHILD | DS_CONTROL. FALSE without the template or when the window was not made.
    BOOL CreatePage(CWnd* pParent, POINT topLeft);
    // The page's title: the string nIDCaption when one was given, else the template's caption.
    CString GetCaption() const;

    // The holding dialog's calls: shown (TRUE to accept), left (the data exchanged back; FALSE keeps
    // the page), its OK and its Cancel.
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    void OnOK() override;
    void OnCancel() override;

protected:
    HINSTANCE m_hInstResource = nullptr; // where the template is read from
    UINT m_nIDCaption = 0;
};
