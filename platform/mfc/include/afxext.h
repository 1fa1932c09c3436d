// Control bars of the class library: CControlBar, and CToolBar over the toolbar control. When the
// message queue runs idle, every visible control bar updates its buttons through its owner's update
// handlers (WM_IDLEUPDATECMDUI).
#pragma once

#include "afxcmn.h"

// The bar styles of CControlBar::m_dwStyle (CBRS_ALL of them are kept there, not in the window).
#define CBRS_FLOATING 0x00000001L
#define CBRS_SIZE_FIXED 0x00000002L
#define CBRS_SIZE_DYNAMIC 0x00000004L
#define CBRS_HIDE_INPLACE 0x00000008L
#define CBRS_TOOLTIPS 0x00000010L
#define CBRS_FLYBY 0x00000020L
#define CBRS_FLOAT_MULTI 0x00000040L
#define CBRS_BORDER_3D 0x00000080L
#define CBRS_BORDER_LEFT 0x00000100L
#define CBRS_BORDER_TOP 0x00000200L
#define CBRS_BORDER_RIGHT 0x00000400L
#define CBRS_BORDER_BOTTOM 0x00000800L
#define CBRS_BORDER_ANY 0x00000F00L
#define CBRS_ALIGN_LEFT 0x00001000L
#define CBRS_ALIGN_TOP 0x00002000L
#define CBRS_ALIGN_RIGHT 0x00004000L
#define CBRS_ALIGN_BOTTOM 0x00008000L
#define CBRS_ALIGN_ANY 0x0000F000L
#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_GRIPPER 0x00400000L
#define CBRS_ALL 0x0040FFFFL
#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

#define AFX_IDW_TOOLBAR 0xE800
// The class library's idle message to a control bar: wParam is bDisableIfNoHndler.
#define WM_IDLEUPDATECMDUI 0x0363

// A toolbar button's style and state as CToolBar hands them out: the style in the low word, the
// state in the high word with the enabled bit turned round (TBBS_DISABLED set for a disabled button).
#define TBBS_BUTTON MAKELONG(TBSTYLE_BUTTON, 0)
#define TBBS_SEPARATOR MAKELONG(TBSTYLE_SEP, 0)
#define TBBS_CHECKBOX MAKELONG(TBSTYLE_CHECK, 0)
#define TBBS_GROUP MAKELONG(TBSTYLE_GROUP, 0)
#define TBBS_CHECKGROUP MAKELONG(TBSTYLE_CHECKGROUP, 0)
#define TBBS_CHECKED MAKELONG(0, TBSTATE_CHECKED)
#define TBBS_PRESSED MAKELONG(0, TBSTATE_PRESSED)
#define TBBS_DISABLED MAKELONG(0, TBSTATE_ENABLED)
#define TBBS_INDETERMINATE MAKELONG(0, TBSTATE_INDETERMINATE)
#define TBBS_HIDDEN MAKELONG(0, TBSTATE_HIDDEN)
#define TBBS_WRAPPED MAKELONG(0, TBSTATE_WRAP)

// A bar along a side of its parent whose elements the owner updates when the queue runs idle.
class GX_API CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar();
    ~CControlBar() override;

    DWORD m_dwStyle = 0; // CBRS_ styles
    int m_cxLeftBorder = 6, m_cxRightBorder = 6;
    int m_cyTopBorder = 1, m_cyBottomBorder = 1;
    int m_cxDefaultGap = 2; // the gap kept between bars; set by the bar's user
    BOOL m_bAutoDelete = FALSE;

    void SetBorders(int cxLeft = 0, int cyTop = 0, int cxRight = 0, int cyBottom = 0);
    void SetBorders(LPCRECT lpRect);
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle & CBRS_ALL; }

    // The bar's size: the base stretches across its side when asked to (32767), else 0.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // Sets the bar's elements through the target's update handlers.
    virtual void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) = 0;

protected:
    // WM_IDLEUPDATECMDUI: a visible bar with an owner updates its elements through the owner.
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()
};

// A toolbar control bar: the window is a toolbar control (TOOLBARCLASSNAME) bound to the object.
class GX_API CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    // The bar styles (CBRS_ALL) go to m_dwStyle, the rest with the control's styles (dwCtrlStyle) to
    // the window, which is made empty at (0, 0); rcBorders gives the borders.
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, RECT rcBorders = RECT{0, 0, 0, 0},
                  UINT nID = AFX_IDW_TOOLBAR);
    // The button (image + 7 by default) and image sizes.
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    // The TOOLBAR resource of AfxGetResourceHandle() (version 1, width, height, count, the ids with 0
    // for a separator) gives the buttons and sizes, the BITMAP of the same name their images. FALSE
    // when either is missing or malformed.
    BOOL LoadToolBar(LPCSTR lpszResourceName);
    BOOL LoadToolBar(UINT nIDResource);
    // The images of a BITMAP resource of AfxGetResourceHandle(), appended to the bar's image list.
    BOOL LoadBitmap(LPCSTR lpszResourceName);
    BOOL LoadBitmap(UINT nIDResource);
    // Replaces the buttons: an id per button, 0 for a separator (6 pixels in a flat bar, else 8);
    // buttons take the images in order. Null ids make nIDCount empty separators.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);

    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    // TBBS_ style and state (see above).
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
    // The toolbar control's calls on the bar's window.
    CToolBarCtrl& GetToolBarCtrl() const;
    // The owner also gets the control's commands (TB_SETPARENT).
    void SetOwner(CWnd* pOwnerWnd);

    // The buttons' extent (the shown buttons' rectangles) with the borders, stretched as the base.
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    // Every button that is no separator is enabled and checked by the target's update handlers
    // (CCmdUI::DoUpdate).
    void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;

    CSize m_sizeButton{23, 22};
    CSize m_sizeImage{16, 15};

protected:
    BOOL GetButton(int nIndex, TBBUTTON* pButton) const;
    void SetButton(int nIndex, const TBBUTTON* pButton);

private:
    mutable CToolBarCtrl m_ctrl; // the bar's window seen as its control
};
