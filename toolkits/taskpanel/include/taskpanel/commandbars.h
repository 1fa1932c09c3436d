// The kit's toolbar: buttons and custom controls loaded from a TOOLBAR resource, pictures from an
// image manager (its own when one is set, else the shared one), commands and updates through its
// owner window. While it loads it asks the owner for custom controls (WM_COMMANDBARS_CREATECONTROL);
// a popup button shows a menu, a combo box control holds a combo box window.
#pragma once

#include "imagemanager.h"

#include <afxext.h>

#include <memory>
#include <vector>

class CXTPToolBar;
class CXTPControl;

// Sent to the owner for each button while a toolbar resource loads: lParam a
// COMMANDBARS_CREATECONTROL. An owner that makes a control for the button stores it (made with new;
// the toolbar takes it) in pControl and answers nonzero; else the button becomes a plain one.
#define WM_COMMANDBARS_CREATECONTROL (WM_APP + 0x1F41)
struct COMMANDBARS_CREATECONTROL {
    UINT nID;                // the button's command
    CString strCaption;      // the caption the kit gives it: the string of the id up to its line feed
    CXTPToolBar* pToolBar;   // the toolbar that loads
    BOOL bToolBar;           // TRUE: the request comes from a toolbar (not from a menu)
    CXTPControl* pControl;   // out
};

// Control types.
#define CBC_BUTTON 1
#define CBC_POPUP 2
#define CBC_COMBOBOX 3
// Button styles: what a button shows.
#define CBST_AUTOMATIC 0
#define CBST_CAPTION 1
#define CBST_ICON 2
#define CBST_ICONANDCAPTION 3

// One element of a toolbar.
class GX_API CXTPControl {
public:
    explicit CXTPControl(UINT nID = 0);
    virtual ~CXTPControl();
    CXTPControl(const CXTPControl&) = delete;
    CXTPControl& operator=(const CXTPControl&) = delete;

    virtual int GetType() const { return CBC_BUTTON; }
    UINT GetID() const { return m_nID; }
    void SetID(UINT nID) { m_nID = nID; }
    const CString& GetCaption() const { return m_strCaption; }
    void SetCaption(LPCSTR lpszCaption) { m_strCaption = lpszCaption ? lpszCaption : ""; }
    const CString& GetTooltip() const { return m_strTooltip; }
    void SetTooltip(LPCSTR lpszTooltip) { m_strTooltip = lpszTooltip ? lpszTooltip : ""; }
    // The picture's command id in the image manager (0: the control's id).
    UINT GetIconId() const { return m_nIconId ? m_nIconId : m_nID; }
    void SetIconId(UINT nID) { m_nIconId = nID; }
    int GetStyle() const { return m_nStyle; }
    void SetStyle(int nStyle) { m_nStyle = nStyle; }
    BOOL GetEnabled() const { return m_bEnabled; }
    void SetEnabled(BOOL bEnabled);
    int GetChecked() const { return m_nChecked; }
    void SetChecked(int nChecked);
    // A control with manual update keeps its state through the idle update of the toolbar.
    void SetManualUpdate(BOOL bManual) { m_bManualUpdate = bManual; }
    BOOL IsManualUpdate() const { return m_bManualUpdate; }
    // A separator before the control.
    BOOL GetBeginGroup() const { return m_bBeginGroup; }
    void SetBeginGroup(BOOL bBegin) { m_bBeginGroup = bBegin; }
    CXTPToolBar* GetParent() const { return m_pParent; }
    // Where the toolbar's layout put it (client coordinates).
    RECT GetRect() const { return m_rc; }

    // The size it wants at an image size.
    virtual CSize GetSize(CSize sizeImage) const;
    // Placed (or hidden, with an empty rectangle) by the toolbar's layout.
    virtual void SetRect(const RECT& rc) { m_rc = rc; }
    virtual void Draw(CDC& dc, BOOL bHot, BOOL bPressed);
    // The user's click: a button sends its command to the toolbar's owner.
    virtual void OnClick();
    // The control joined a toolbar (its window made: a combo box makes its window here).
    virtual void OnAttached() {}

protected:
    friend class CXTPToolBar;
    UINT m_nID;
    UINT m_nIconId = 0;
    CString m_strCaption;
    CString m_strTooltip;
    int m_nStyle = CBST_AUTOMATIC;
    BOOL m_bEnabled = TRUE;
    int m_nChecked = 0;
    BOOL m_bManualUpdate = FALSE;
    BOOL m_bBeginGroup = FALSE;
    CXTPToolBar* m_pParent = nullptr;
    RECT m_rc{};
};

using CXTPControlButton = CXTPControl;

// A button with a menu: a click shows the menu below it (its items first updated through the
// toolbar's owner), and the command chosen goes to the owner as WM_COMMAND.
class GX_API CXTPControlPopup : public CXTPControl {
public:
    explicit CXTPControlPopup(UINT nID = 0);
    ~CXTPControlPopup() override;
    int GetType() const override { return CBC_POPUP; }
    // The MENU resource of AfxGetResourceHandle(): its first popup (or the menu itself when it has
    // none) becomes the control's menu. FALSE without the resource.
    BOOL LoadMenu(UINT nIDMenu);
    // Takes the menu (destroyed with the control).
    void SetMenu(HMENU hMenu);
    HMENU GetMenu() const { return m_hMenu; }
    CSize GetSize(CSize sizeImage) const override;
    void Draw(CDC& dc, BOOL bHot, BOOL bPressed) override;
    void OnClick() override;

private:
    HMENU m_hMenu = nullptr;
    HMENU m_hLoaded = nullptr; // the loaded resource menu that holds m_hMenu
};

// A combo box on the toolbar: a combo box window (editable, or a drop-down list) placed over the
// control. Choosing an entry or Enter in its edit field sends the control's command to the owner.
class GX_API CXTPControlComboBox : public CXTPControl {
public:
    explicit CXTPControlComboBox(UINT nID = 0);
    ~CXTPControlComboBox() override;
    int GetType() const override { return CBC_COMBOBOX; }
    // A drop-down list (TRUE) or an editable combo box (FALSE, the default). Before it joins a toolbar.
    void SetDropDownListStyle(BOOL bList = TRUE) { m_bList = bList; }
    BOOL GetDropDownListStyle() const { return m_bList; }
    void SetWidth(int nWidth) { m_nWidth = nWidth; }
    int GetWidth() const { return m_nWidth; }

    // The entries, kept also while the window does not exist yet.
    int AddString(LPCSTR lpszString);
    void ResetContent();
    int GetCount() const { return static_cast<int>(m_strings.size()); }
    CString GetLBText(int nIndex) const;
    int FindStringExact(int nStartAfter, LPCSTR lpszString) const;
    int SetCurSel(int nIndex);
    int GetCurSel() const;
    // The text shown (the edit field's text of an editable box).
    CString GetEditText() const;
    void SetEditText(LPCSTR lpszText);
    // The window (null until the control joined a toolbar).
    CComboBox* GetComboBox() const { return m_pCombo.get(); }

    CSize GetSize(CSize sizeImage) const override;
    void SetRect(const RECT& rc) override;
    void Draw(CDC& dc, BOOL bHot, BOOL bPressed) override;
    void OnClick() override {}
    void OnAttached() override;

private:
    std::unique_ptr<CComboBox> m_pCombo;
    std::vector<CString> m_strings;
    int m_nCurSel = -1;
    CString m_strText;
    BOOL m_bList = FALSE;
    int m_nWidth = 100;
};

// The toolbar: a control bar whose owner gets its commands and answers its updates.
class GX_API CXTPToolBar : public CControlBar {
    DECLARE_DYNAMIC(CXTPToolBar)
public:
    CXTPToolBar();
    ~CXTPToolBar() override;

    // A child window (dwStyle: WS_ and CBRS_ styles; CBRS_TOOLTIPS shows tips) of the parent, which
    // is also its owner until SetOwner names another.
    BOOL CreateToolBar(DWORD dwStyle, CWnd* pParentWnd, UINT nID = AFX_IDW_TOOLBAR);
    // The TOOLBAR resource of AfxGetResourceHandle(): its buttons in order (0: a separator, which
    // begins a group), each offered to the owner first (WM_COMMANDBARS_CREATECONTROL); the captions
    // and tips from the string of each id ("caption\ntip"); with bLoadIcons the BITMAP of the same
    // id gives the pictures, into the toolbar's image manager. FALSE when the resource is missing or
    // malformed.
    BOOL LoadToolBar(UINT nIDResource, BOOL bLoadIcons = TRUE);

    // The pictures' source (not owned); null: the shared image manager.
    void SetImageManager(CXTPImageManager* pImageManager) { m_pImageManager = pImageManager; }
    CXTPImageManager* GetImageManager() const;
    CSize GetImageSize() const { return m_szImage; }

    int GetControlCount() const { return static_cast<int>(m_controls.size()); }
    CXTPControl* GetControl(int nIndex) const;
    CXTPControl* FindControl(UINT nID) const;
    // Appends a control (made with new; the toolbar takes it).
    CXTPControl* AddControl(CXTPControl* pControl, BOOL bBeginGroup = FALSE);
    void RemoveAllControls();

    // The size when docked along a side: bHorz at a width nLength (rows wrap when the controls do
    // not fit), else at a height; bCommit places the controls so.
    CSize CalcDockingLayout(int nLength, BOOL bHorz, BOOL bCommit);
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

    // The controls without manual update take their enabled and checked states from the target's
    // update handlers.
    void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;
    // The control at a client point, null when none.
    CXTPControl* HitTest(CPoint point) const;
    // The owner gets the command as WM_COMMAND (lParam: the toolbar's window).
    void SendCommand(UINT nID) const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    // The tooltip control's text request (TTN_NEEDTEXTA): the hot control's tip.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // A combo box control's window: a chosen entry (CBN_SELENDOK, CBN_SELCHANGE) sends its command.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    std::vector<std::unique_ptr<CXTPControl>> m_controls;
    CXTPImageManager* m_pImageManager = nullptr;
    CSize m_szImage{16, 15};
    CXTPControl* m_pHot = nullptr;
    CXTPControl* m_pPressed = nullptr;
    std::unique_ptr<CToolTipCtrl> m_pTip;

    DECLARE_MESSAGE_MAP()
};
