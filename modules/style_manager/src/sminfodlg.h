// The style manager's information panel: a child dialog stacking a toolbar of style commands, the
// styles tree, a splitter, the property list of the selected style, a second splitter and the style
// preview. The panel lays the controls out on every size once its frame enables it, lets the user move
// the two boundaries with the splitters, and keeps the heights and the delayed-modification flag in
// the host INI's "STYLE_MANAGER" section.
#pragma once

#include "resource.h"
#include "smpreview.h"

#include <afxcmn.h>
#include <coredb.h>
#include <uictrls/tlframe.h>
#include <uictrls/toolbarex.h>

// The settings section and its keys (the first keeps its historical spelling: existing INI files
// hold it so).
#define SM_SETTINGS_SECTION "STYLE_MANAGER"
#define SM_KEY_DELAYED_UPDATE "SM_DelaedUpdate"
#define SM_KEY_TREE_HEIGHT "SM_TreeHeight"
#define SM_KEY_PROPLIST_HEIGHT "SM_PropListHeight"

class CSmInfoDialog : public CDialog {
    DECLARE_DYNAMIC(CSmInfoDialog)
public:
    explicit CSmInfoDialog(CWnd* pParent = nullptr);
    ~CSmInfoDialog() override;

    // The frame's first WM_WINDOWPOSCHANGED: from now on WM_SIZE lays the panel out.
    void EnableLayout() { m_bLayoutEnabled = TRUE; }
    // Lays the controls out for a client size (nothing until layout is enabled or without a toolbar).
    void LayoutControls(int cx, int cy);

    // The toolbar's buttons in their order: command ids and image indices.
    static const UINT kToolbarCommands[9];
    static const int kToolbarImages[9];

    CToolBarEx m_wndToolBar;
    CTLFrame* m_pPropListFrame = nullptr;
    RECT m_rcPropList{0, 0, 0, 0}; // client coordinates; empty until the first layout
    RECT m_rcTree{0, 0, 0, 0};
    int m_nPropListHeight = 0;
    int m_nTreeHeight = 0;
    CSmPreview m_wndPreview;
    BOOL m_bDelayedUpdate = TRUE;
    BOOL m_bPendingChanges = FALSE;
    BOOL m_bDiscardSilently = FALSE;
    BOOL m_bLayoutEnabled = FALSE;
    BOOL m_bEditingGeometry = FALSE;
    IUnknown* m_pPropertyObject = nullptr;
    DrawingStruct* m_pDrawing = nullptr;
    DWORD m_dwStyleKey = 0;
    DWORD m_dwWorkingCopyKey = 0;
    BYTE m_bBusy = 0;
    CTreeCtrl m_wndStyleTree; // control 102, bound by DDX

    // Keys of a window that is gone are passed on untranslated; the rest go through the dialog's own
    // translation.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter and Escape never close the panel.
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);

    // The host INI file's path into a buffer of 128 characters; FALSE when there is none (or it does not
    // fit, so that no other file is read or written in its place).
    static BOOL GetIniPath(char (&path)[128]);
    void ReadSettings();
    void WriteSettings();
    // Places the tree, the property list, the preview and the splitters from the tree's top and the
    // remembered heights (the first layout derives them; see LayoutControls).
    void ArrangeControls(const RECT& client, int treeTop);
    // A control's rectangle in the panel's client coordinates (empty for none).
    RECT ChildRect(UINT nID) const;
    // A press on a splitter: the drag and the new boundary. TRUE when the press was on a splitter.
    BOOL DragSplitter(UINT nSplitterID, CPoint point);

    BOOL m_bLaidOut = FALSE; // the first layout happened
    int m_nTreeTop = 0;      // the tree's top at the last layout

    DECLARE_MESSAGE_MAP()
};
