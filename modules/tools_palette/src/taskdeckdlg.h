// CTaskDeckDlg: the tools palette's window. Its task panel shows one group per host toolbar of the
// current template, one item per command; its toolbar holds three host tools, the templates combo box
// and the options popup (display modes, themes, Tool Panels Setup).
#pragma once

#include "cmduiex.h"
#include "palettesettings.h"
#include "taskpanelex.h"

#include <afxwin.h>
#include <taskpanel/xtp.h>

#include <memory>
#include <vector>

// The resource module the palette makes current around its resource loads, dialogs and windows (null:
// whatever is current). The module object sets it at start.
void TaskDeckSetResourceModule(HINSTANCE resources);
HINSTANCE TaskDeckResourceModule();

// Makes the palette's resource module current for its life and restores the previous one.
class CTaskDeckResourceScope {
public:
    CTaskDeckResourceScope();
    ~CTaskDeckResourceScope();
    CTaskDeckResourceScope(const CTaskDeckResourceScope&) = delete;
    CTaskDeckResourceScope& operator=(const CTaskDeckResourceScope&) = delete;

private:
    HINSTANCE m_previous;
};

// The number of entries the palette asks a toolbar for.
inline constexpr INT32 kToolbarButtonCapacity = 255;

class CTaskDeckDlg : public CDialog, public CPaletteSettings {
public:
    CTaskDeckDlg();
    ~CTaskDeckDlg() override;

    // The window from template 1000 as a child of the parent; FALSE when it was not made.
    BOOL Create(CWnd* pParent);
    using CDialog::Create;

    void BuildGroupInfos(const CString& name);
    void BuildTaskPanel();
    void SetPaletteTheme(int nTheme);
    void SetPaletteMode(int nMode);
    void FillTemplatesCombo(const CString& name);
    void UpdateGroupItemStates(CXTPTaskPanelGroup* pGroup);
    void UpdateExpandedGroups();
    void RestoreDrawingFocus();

    CXTPTaskPanelEx m_wndTaskPanel;
    CXTPToolBar m_wndToolBar;
    CXTPImageManager* m_pToolBarImages = nullptr; // the toolbar's own pictures
    CXTPControlComboBox* m_pTemplatesCombo = nullptr;
    HWND m_hMainWnd = nullptr;
    std::vector<CTaskPanelGroupInfo> m_groupInfos;
    BOOL m_bStatesPending = TRUE;
    SIZE m_madeSize{0, 0}; // the window's size from its template

    BOOL OnInitDialog() override;

protected:
    void OnOK() override {}
    void OnCancel() override {}
    void PostNcDestroy() override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnGetMinMaxInfoMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEnvironmentChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTaskPanelNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCreateControl(WPARAM wParam, LPARAM lParam);
    afx_msg void OnHostTool(UINT nID);
    afx_msg void OnUpdateHostTool(CCmdUI* pCmdUI);
    afx_msg void OnTemplateChosen();
    afx_msg void OnOptionCommand(UINT nID);
    afx_msg void OnUpdateOptionCommand(CCmdUI* pCmdUI);
    afx_msg void OnPanelsSetup();
    afx_msg void OnUpdatePanelsSetup(CCmdUI* pCmdUI);

    void AddToolItem(CXTPTaskPanelGroup* pGroup, LONG nID, const CString& shortText, const CString& prompt);
    // The main window's settings object ("WM_GET_PPM"), null when it hands out none.
    IHostSettings* QuerySettingsObject() const;
    // The command id of a host tool of the toolbar (IHostApplication slot 32), 0 when it has none.
    LONG HostToolCommand(UINT nID) const;
    // Saves the settings into the INI file and the settings object; a save that fails is told in a
    // message box.
    void SaveSettings();
    // Runs the command-update of an id through the main window's routing.
    void UpdateThroughMainWindow(UINT nID, CCmdUIEx& state) const;

    DECLARE_MESSAGE_MAP()
};
