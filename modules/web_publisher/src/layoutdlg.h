// The layout dialog of a custom page: its heading, its text and where the text stands against the
// picture, and the picture's size.
#pragma once

#include "pagerecord.h"
#include "zemogx.h"

#include <afxcmn.h>
#include <afxwin.h>

class CLayoutDlg : public CDialog {
public:
    explicit CLayoutDlg(CWnd* pParent = nullptr);
    ~CLayoutDlg() override;

    IApplication* m_pApp = nullptr; // for help, not owned
    CSpinButtonCtrl m_spinHeight;   // 2015
    CSpinButtonCtrl m_spinWidth;    // 2013
    CString m_strTitle;
    CString m_strText;
    WebPageRecord* m_pRecord = nullptr;
    HICON m_hIconAbove = nullptr;
    HICON m_hIconBelow = nullptr;
    HICON m_hIconRight = nullptr;
    HICON m_hIconLeft = nullptr;
    BOOL m_bIncludeText = 0;
    int m_nPosition = -1;
    int m_nWidth = 0;
    int m_nHeight = 0;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnIncludeText();
    afx_msg void OnPosition();
    afx_msg void OnReset();
    afx_msg void OnHelpButton();
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    DECLARE_MESSAGE_MAP()

private:
    // The fields from the record: the title (its space name when it has none), text, flag, position
    // and size.
    void LoadFromRecord();
    // The position buttons and the text box follow "Include text on page".
    void EnableTextControls();
};
