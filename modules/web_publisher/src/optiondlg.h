// The options dialog: the page-wide picture sizes and the page colours.
#pragma once

#include "colorbutton.h"
#include "zemogx.h"

#include <afxcmn.h>
#include <afxwin.h>

class COptionDlg : public CDialog {
public:
    explicit COptionDlg(CWnd* pParent = nullptr);

    IApplication* m_pApp = nullptr; // for help, not owned
    COLORREF m_clrText = 0;
    COLORREF m_clrBack = 0;
    HWND m_hPicker = nullptr;
    CColorButton m_btnText;
    CColorButton m_btnBack;
    CSpinButtonCtrl m_spinMainX, m_spinMainY, m_spinMaxX, m_spinMaxY;
    int m_nMaxX = 0, m_nMaxY = 0, m_nMainX = 0, m_nMainY = 0;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnSetDefaults();
    afx_msg void OnHelpButton();
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    DECLARE_MESSAGE_MAP()
};
