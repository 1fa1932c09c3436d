// The palette's options dialog and its name dialog.
#pragma once

#include <uictrls.h>

#include <afxwin.h>

class COptionsDlg : public CDialog {
public:
    explicit COptionsDlg(CWnd* pParent = nullptr);

    int m_nLeftAction = 0;  // 0 activate, 1 select by, 2 edit properties
    int m_bNameConfirmation = 1;
    int m_nRightAction = 2;
    CPropertiesInfo* m_pPropertiesInfo = nullptr;
    DWORD m_dwShownKinds = 0xFFFFFFFF; // bit (kind - 1) per kind
    int m_bShowToolbar = 1;
    int m_bShowTree = 1;
    BOOL m_bKindsFixed = FALSE;
    CControlsSettings m_ControlsSettings;
    CCheckListBox m_FieldList;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};

// Empties the target and adds every entry of the source (its data left 0).
void CopyControlsSettings(const CControlsSettings& source, CControlsSettings& target);

class CStringDialog : public CDialog {
public:
    CStringDialog(UINT nIDTemplate, LPCSTR lpszCaption, UINT nEditId, LPCSTR lpszText, CWnd* pParent = nullptr);
    CString GetText() const { return m_strText; }
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_strCaption;
    UINT m_nEditId;
    CString m_strText;
};
