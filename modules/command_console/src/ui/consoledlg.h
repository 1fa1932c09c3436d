// The console's palette window: the history of input and output (a read-only rich edit), the input
// line with its label, a small toolbar and the recent-actions tree. Enter and Esc in the input line
// become engine input; the engine prints through the bridge into the history; the host asks the
// window for its commands' pictures and texts; five view settings are kept in the module's profile.
// The window is also the drag site through which the tracker tool reports to the console.
#pragma once

#include "actionstree.h"
#include "toolbarex2.h"

#include <kvldragsite.h>

#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>

class CConsoleDlg : public CDialog, public CKvlDragSite {
    DECLARE_DYNAMIC(CConsoleDlg)
public:
    CConsoleDlg();
    ~CConsoleDlg() override;

    // Makes the window (template 6000 of the resource module) as a child of the parent.
    BOOL Create(CWnd* pParentWnd);

    // The engine's printing: the text as a new history line (nothing for an empty text or one equal
    // to the last printed, case aside); the newest line is scrolled into view.
    void PrintText(const char* text, int length);
    // The input's text, all of it selected; not counted as the user's.
    void SetInputText(const char* text);
    // The text put into the input and run as typed: IDOK sent (synchronous) or posted.
    void RunText(const char* text, BOOL synchronous);
    void OnDrawingsChanged();
    void OnActionAdded(void* node, int kind, int id, const char* text);

    // The drag site as the tracker asks for it: handing it out keeps this object until the module
    // unloads, inert once its window is gone.
    CZOZOziDrag* QueryDragSite();
    // The console window whose engine bridge is filled (null while none is attached).
    static CConsoleDlg* Attached();
    // Deletes the window objects kept for their handed-out drag site (the module unloads).
    static void FreeKeptSites();

    BOOL IsFrameWnd() const override;

    CRichEditCtrl m_history;
    CEdit m_input;
    CToolBarEx2 m_toolbar;
    CActionsTree m_tree;
    int m_bShowActionsList = 1;
    int m_bShowHistory = 1;
    CSize m_lastSize{0, 0};
    CSize m_minSize{0, 0};
    int m_bInitialised = 0;
    CImageList m_imageList;
    CFont m_font;
    CString m_lastPrinted;
    int m_bInputModified = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, LRESULT* pResult) override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg void OnDestroy();
    afx_msg void OnInputChange();
    afx_msg void OnAttach();
    afx_msg void OnEditAliases();
    afx_msg void OnActionsList();
    afx_msg void OnShowHistory();
    afx_msg void OnRecentCommands();
    afx_msg void OnRecentInput();
    DECLARE_MESSAGE_MAP()

private:
    // The controls placed for the client size and the show flags.
    void Layout();
    // The menu shown through the host's main window; its chosen command is posted to this window.
    void ShowHostMenu(HMENU menu, UINT flags, int x, int y);
    // The history menu at the cursor (a right-button release in the history).
    void ShowHistoryMenu();
    void ShowRecentMenu(UINT buttonId);
    // The answers to the host's questions about a command: its picture and its texts.
    LRESULT OnGetCommandImage(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetCommandString(WPARAM wParam, LPARAM lParam);
    // Toolbar tips: the text of the button under the cursor, cut to the notification's room.
    BOOL OnToolTipText(NMHDR* pNMHDR, LRESULT* pResult);
    void ReadSettings();
    void WriteSettings();

    // Whether the recent list holds a point or an expression result.
    BOOL HasRecentInput() const;
    // Runs the entry of a recent-command, Repeat or recent-input item; FALSE for no such item.
    BOOL RunRecentItem(UINT nID);

    int m_bSiteHandedOut = 0;
    int m_settingInput = 0; // the window itself changes the input
};
