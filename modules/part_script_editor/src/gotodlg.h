// CGoToDlg: the script editor's modeless Go To dialog (template 3023): a line number, or the next or
// previous token of a syntax class. It sends its requests as "WM_GOTO" to the window that asked.
#pragma once

#include <afxwin.h>

class CGoToDlg : public CDialog {
public:
    explicit CGoToDlg(CWnd* pParent = nullptr);
    ~CGoToDlg() override;

    CWnd m_lineLabel;      // 3062
    int m_nLine = 1;       // 1-based, exchanged with 3060
    CString m_strKind;     // the list's selected string
    CStringArray m_kinds;  // the class names, filled before creation
    HWND m_hWndRequests = nullptr; // the window that gets "WM_GOTO"; the owner when null

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void PostNcDestroy() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnPrevious();
    afx_msg void OnKindChange();
    void Request(WPARAM request);

    DECLARE_MESSAGE_MAP()
};
