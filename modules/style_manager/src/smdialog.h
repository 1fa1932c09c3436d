// The style manager's palette frame: CKVPalette, a floating tool frame with a small caption whose
// system box closes it, and CSmDialog, the frame that holds the information panel, listens to the
// host's notify managers while it is shown and dispatches their notifications to the panel.
#pragma once

#include "sminfodlg.h"

#include <afxwin.h>
#include <notifymanager.h>

class CKVPalette : public CMiniFrameWnd {
    DECLARE_DYNAMIC(CKVPalette)
public:
    CKVPalette(DWORD visibilityVariable, DWORD paletteId);
    ~CKVPalette() override;

    DWORD m_dwVisibilityVariable = 0; // the host table variable recording shown or hidden (0: none)
    DWORD m_dwPaletteId = 0;
    bool m_bAutoDelete = true;       // deletes itself once its window is destroyed
    bool m_bDestroyOnClose = false;  // WM_CLOSE destroys instead of hiding
    bool m_bTracking = false;        // the left button went down on the system box
    bool m_bSysCommandPending = false; // the system menu is up as a popup
    bool m_bClosedByUser = false;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    afx_msg LRESULT OnClose(WPARAM, LPARAM);
    afx_msg LRESULT OnShowWindowMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLButtonUpMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRButtonUpMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);
    // Ends the press on the system box.
    void EndTracking();

    DECLARE_MESSAGE_MAP()
};

class CSmDialog : public CKVPalette, public CNotifyCallback {
    DECLARE_DYNAMIC(CSmDialog)
public:
    static constexpr DWORD kPaletteId = 59266;
    static constexpr UINT kHideTimer = 1111;
    static constexpr UINT kShowTimer = 2222;
    static constexpr UINT kTimerDelay = 300;
    // The frame's size when it is made, which it also asks a host that docks it for (its minimum
    // tracking size).
    static constexpr SIZE kFrameSize{200, 300};
    // The main window's question whether to keep waiting after a hide (WM_COMMAND).
    static constexpr WPARAM kKeepWaitingCommand = 50000;

    CSmDialog();
    ~CSmDialog() override;

    // Registers the frame's class and creates it hidden as a child of `parent`; FALSE on failure.
    BOOL CreatePalette(HWND parent);

    using CKVPalette::OnNotify;
    // CNotifyCallback: a host notification (argument 0 the object concerned).
    void OnNotify(CNotifyManager* manager, DWORD code, WORD count, VARIANT* args) override;
    void OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) override {}

    UINT_PTR m_nHideTimer = 0;
    UINT_PTR m_nShowTimer = 0;
    CSmInfoDialog m_wndInfo;
    DWORD m_dwAppCookie = 0;
    DWORD m_dwDrawingCookie = 0;
    DrawingStruct* m_pDrawing = nullptr;
    int m_nSpaceMode = 0;
    int m_nBusy = 0;

    BOOL IsAttached() const { return m_dwAppCookie != 0; }
    // Advises the application's manager and, with an active drawing, that drawing's; answers the
    // drawing found.
    DrawingStruct* Attach();
    // Unadvises the drawing's manager (when the drawing is still open), then the application's.
    void Detach();
    void DetachDrawing();
    void RefreshPanel(DWORD key = 0, BOOL updateLabel = FALSE);

protected:
    afx_msg LRESULT OnCreateMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSizeMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetMinMaxInfoMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowWindowFrame(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTimerMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWindowPosChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDestroyMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnStyleCommandRange(UINT id);
    afx_msg void OnUpdateMark(CCmdUI* pCmdUI);
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);

    void StopTimer(UINT_PTR& timer);
    void OnHideTimer();
    void OnShowTimer();

    DECLARE_MESSAGE_MAP()
};

// The palette frame as the export makes it: a new CSmDialog created under `parent`; its HWND, or null.
HWND SmCreatePaletteWindow(HWND parent);
