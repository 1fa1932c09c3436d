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

// The standard Open or Save As dialog over GetOpenFileNameA / GetSaveFileNameA. The filter is given
// in the class library's form, pairs of description and pattern separated by "|" and ended by "||";
// m_ofn is the record passed to the dialog and may be changed before DoModal (an initial folder in
// lpstrInitialDir, a title in lpstrTitle). The owner is the parent window, else the main window.
#include <commdlg.h>

class GX_API CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);
    ~CFileDialog() override;

    // IDOK with the chosen path, IDCANCEL when the dialog was cancelled or failed.
    INT_PTR DoModal() override;
    CString GetPathName() const;  // the full chosen path
    CString GetFileName() const;  // its last part
    CString GetFileExt() const;   // the text after the last "." of the last part
    CString GetFileTitle() const; // the last part without its extension
    CString GetFolderPath() const;

    OPENFILENAMEA m_ofn{};

protected:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFilter; // the filter with "|" turned into zeros
    char m_szFileName[MAX_PATH * 4]{};
};

// ---- the colour dialog ----------------------------------------------------------------------------
// ChooseColorA through m_cc, which may be changed before DoModal: the initial colour (CC_RGBINIT when
// it is not black), the flags given and the module's 16 saved custom colours; owned by the parent
// window, else the main window, else the active window. DoModal answers IDOK
// with the chosen colour in m_cc.rgbResult (GetColor), IDCANCEL when the dialog was cancelled.
class GX_API CColorDialog : public CDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    ~CColorDialog() override;
    INT_PTR DoModal() override;
    COLORREF GetColor() const;
    void SetCurrentColor(COLORREF clr);
    static COLORREF* GetSavedCustomColors();

    CHOOSECOLORA m_cc{};
};
