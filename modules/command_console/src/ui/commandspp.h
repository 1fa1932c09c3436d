// The alias editor page of the host's options dialog: a menu category, its commands with their
// command-line aliases, and the assigning, removing, copying and resetting of aliases. The page
// stores nothing itself: it reads and changes the engine's alias tables and settings file.
#pragma once

#include <afxcmn.h>
#include <afxcoll.h>
#include <afxdlgs.h>
#include <afxwin.h>

class CCommandsPP : public CPropertyPage {
    DECLARE_DYNCREATE(CCommandsPP)
public:
    CCommandsPP();
    ~CCommandsPP() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    CObArray m_hostRecords; // the host's records of its menu items, owned here
    CListCtrl m_commands;
    CEdit m_newAlias;
    CComboBox m_category;
    CListBox m_aliases;
    HMENU m_hostMenu = nullptr; // the host's menu tree, owned here
    HACCEL m_accelerators = nullptr;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;

    afx_msg void OnSelectCategory();
    afx_msg void OnCommandChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnAliasSelected();
    afx_msg void OnNewAliasChanged();
    afx_msg void OnAssign();
    afx_msg void OnRemove();
    afx_msg void OnCopy();
    afx_msg void OnReset();
    afx_msg void OnResetAll();
    DECLARE_MESSAGE_MAP()

private:
    // Gives the alias list to the selected command: the list's aliases, trimmed, empty ones left
    // out. `newAlias` is the alias just added (null after a removal): one that another command owns
    // is taken from it only when the user agrees. Answers 1 when applied (or nothing changed), 0
    // when refused or without a selected command.
    int ApplyAliases(const char* newAlias);
    void FreeHostData();
    void AddCategories(HMENU menu);
    void FillCommands(HMENU menu);
    void FillAliases(const CString& list);
    int SelectedRow() const;
    UINT SelectedCommand() const;
    void UpdateAliasButtons();
};
