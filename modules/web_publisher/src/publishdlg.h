// The publish dialog: the folder to save in with the recent folders, the spaces of the drawing with
// their formats and layouts, and the page options; Publish turns the checked rows into page records
// and saves the settings.
#pragma once

#include "pagerecord.h"
#include "profile.h"
#include "spacelist.h"

#include <afxwin.h>

class CDefaultDlg : public CDialog {
public:
    explicit CDefaultDlg(CWnd* pParent = nullptr);

    CIniSetting m_settings;
    IDrawing* m_pDrawing = nullptr; // given by the caller, not owned
    CWorkSpaces m_list;
    CWebPageArray m_aPages;
    HWND m_hPicker = nullptr;
    int m_nMainX = 0, m_nMainY = 0, m_nMaxX = 0, m_nMaxY = 0, m_nCustX = 0, m_nCustY = 0;
    COLORREF m_clrText = 0, m_clrBack = 0;
    CButton m_btnPublish;
    CString m_strFolder;
    BOOL m_bViewInBrowser = 1;
    BOOL m_bAllInOnePage = 0;
    BOOL m_bFullSized = 0;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListNotifyIgnored(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnBrowse();
    afx_msg void OnOptions();
    afx_msg void OnHelpButton();
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    DECLARE_MESSAGE_MAP()

private:
    // Sets a control's enabled state when it differs.
    void EnableWhenChanged(int id, BOOL enable);
    // The folder combo's entries in order.
    void FolderEntries(CStringArray& entries) const;
    // The recent folders after a publication into m_strFolder.
    void RememberFolders();
};
