// Tool Panels Setup: edits a copy of the palette's templates. The host's toolbars on the left, the
// chosen template's toolbars on the right, the templates in the presets combo box.
#pragma once

#include "paneltemplate.h"

#include <afxwin.h>

#include <vector>

class COptionsDlg : public CDialog {
public:
    explicit COptionsDlg(CWnd* pParent = nullptr);
    ~COptionsDlg() override;

    std::vector<CPanelTemplate> m_templates; // the caller's deep copy
    HWND m_hMainWnd = nullptr;                // answers WM_FILL_TOOLBAR_LISTBOX; none: no toolbars listed
    CString m_current;                        // the template shown in the template list

    BOOL OnInitDialog() override;

protected:
    void OnOK() override;
    afx_msg void OnAdd();
    afx_msg void OnRemove();
    afx_msg void OnUp();
    afx_msg void OnDown();
    afx_msg void OnNewTemplate();
    afx_msg void OnDeleteTemplate();
    afx_msg void OnPresetChosen();
    afx_msg void OnListChange();
    afx_msg void OnToolbarsFocus();
    afx_msg void OnTemplateFocus();
    afx_msg void OnToolbarsDoubleClick();
    afx_msg void OnTemplateDoubleClick();
    afx_msg void OnDestroy();

    void FillTemplateList();
    void StoreTemplateList();
    void UpdateButtons();
    BOOL IsButtonEnabled(int nID) const;
    void EnableButton(int nID, BOOL bEnable);

    CListBox m_toolbars; // 1003
    CListBox m_template; // 1004
    CComboBox m_presets; // 1009

    DECLARE_MESSAGE_MAP()
};
