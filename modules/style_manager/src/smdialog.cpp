// The style manager's palette frame and its notification dispatch.
#include "smdialog.h"

#include "smresources.h"
#include "smstyleapi.h"

#include <coredb.h>

#include <cstring>

// Keeps the style manager's panel in step with the application's active drawing while its frame is
// on screen. Showing the frame, through a short timer or a position change, registers it with the
// notify managers of the application and the drawing; OnNotify then turns their codes into panel
// refreshes, questions and preview updates. Hiding or destroying the frame ends the registration.
// These paths share m_pDrawing, the two cookies and m_nBusy. The base frame supplies closing by
// the system box, the popup system menu and self-deletion, so the window owns its object once
// SmCreatePaletteWindow has succeeded.
IMPLEMENT_DYNAMIC(CKVPalette, CMiniFrameWnd)
IMPLEMENT_DYNAMIC(CSmDialog, CKVPalette)

namespace smdialog {

// Guards WM_WINDOWPOSCHANGED of every palette frame against re-entry.
bool g_inPositionChange = false;

// Notification codes of the host's notify managers.
enum : DWORD {
    kActiveDrawing = 8,
    kDrawingState = 9,
    kReloadPending = 12,
    kAskPending = 28,
    kPropertyChange = 30,
    kStyleChanged = 31,
    kRedrawPreview = 32,
    kPreviewRequest = 38,
    kStyleRenamed = 39,
    kAskPendingAll = 41,
};

// The drawing bit of a record's state word that asks for a refresh.
constexpr DWORD kStateRefresh = 0x0100;

// An argument as a whole number; false for a missing one or one of another type.
bool ArgLong(WORD count, const VARIANT* args, int index, LONG& value) {
    // On failure `value` is left alone, so a caller can preset a default and ignore the answer, as
    // the kStyleChanged case does for argument 2.
    if (!args || index >= count) return false;
    const VARIANT& v = args[index];
    switch (v.vt) {
    case VT_I4:
    case VT_INT:
        value = v.lVal;
        return true;
    case VT_UI4:
    case VT_UINT:
        // The bits survive the change of sign: a key of 0xFFFFFFFF becomes -1 here and 0xFFFFFFFF
        // again when OnNotify casts it to DWORD.
        value = static_cast<LONG>(v.ulVal);
        return true;
    case VT_I2:
        value = v.iVal;
        return true;
    case VT_UI2:
        value = v.uiVal;
        return true;
    default:
        return false;
    }
}

// An argument that names an object by reference or by host handle; the pointer is only compared,
// never followed, until it is known to be an open drawing.
void* ArgPointer(WORD count, const VARIANT* args, int index) {
    if (!args || index >= count) return nullptr;
    const VARIANT& v = args[index];
    if (v.vt == VT_BYREF) return v.byref;
    if (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) return v.punkVal;
    // Both types share the same 32 bits of the union, so lVal serves for either.
    if (v.vt == VT_UI4 || v.vt == VT_I4) return I4ToHostHandle(static_cast<INT32>(v.lVal));
    return nullptr;
}

// An argument naming a drawing of the application, else null.
DrawingStruct* ArgDrawing(WORD count, const VARIANT* args, int index) {
    // The cast proves nothing by itself; a pointer that SmIsOpenDrawing does not recognise comes
    // back as null.
    auto* drawing = static_cast<DrawingStruct*>(ArgPointer(count, args, index));
    return SmIsOpenDrawing(drawing) ? drawing : nullptr;
}

// Whether a screen point is on the system box of the frame's small caption: the caption bar's
// rightmost square.
bool OnSystemBox(HWND frame, POINT at) {
    const LONG style = ::GetWindowLongA(frame, GWL_STYLE);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared: a frame
    // with just a border has no caption.
    if ((style & WS_CAPTION) != WS_CAPTION) return false;
    RECT window{};
    ::GetWindowRect(frame, &window);
    // The client area's origin on the screen marks the caption's lower edge, so the box reaches
    // one caption height up from it and the same distance in from the window's right edge.
    POINT top{0, 0};
    ::ClientToScreen(frame, &top);
    const RECT box{window.right - SMALL_CAPTION_HEIGHT, top.y - SMALL_CAPTION_HEIGHT, window.right, top.y};
    return ::PtInRect(&box, at) != FALSE;
}

} // namespace smdialog

// ---- CKVPalette ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CKVPalette, CMiniFrameWnd)
ON_MESSAGE(WM_CLOSE, &CKVPalette::OnClose)
ON_MESSAGE(WM_SHOWWINDOW, &CKVPalette::OnShowWindowMessage)
ON_MESSAGE(WM_NCLBUTTONDOWN, &CKVPalette::OnNcLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, &CKVPalette::OnLButtonUpMessage)
ON_MESSAGE(WM_RBUTTONUP, &CKVPalette::OnRButtonUpMessage)
ON_MESSAGE(WM_SYSCOMMAND, &CKVPalette::OnSysCommand)
END_MESSAGE_MAP()

CKVPalette::CKVPalette(DWORD visibilityVariable, DWORD paletteId)
    : m_dwVisibilityVariable(visibilityVariable), m_dwPaletteId(paletteId) {}

CKVPalette::~CKVPalette() = default;

BOOL CKVPalette::PreCreateWindow(CREATESTRUCTA& cs) {
    // Ties the frame's activation to that of its parent window; the style has to be in place
    // before the window is made.
    cs.style |= MFS_SYNCACTIVE;
    return CMiniFrameWnd::PreCreateWindow(cs);
}

BOOL CKVPalette::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A choice from the popup opened in OnSysCommand arrives as WM_COMMAND with lParam 0. It is
    // sent on as WM_SYSCOMMAND, so that Move, Size or Close acts as if chosen from the ordinary
    // system menu.
    if (m_bSysCommandPending && lParam == 0) {
        m_bSysCommandPending = false;
        SendMessage(WM_SYSCOMMAND, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return CMiniFrameWnd::OnCommand(wParam, lParam);
}

void CKVPalette::PostNcDestroy() {
    // MFC calls this last for a window, so the object can go here. SmCreatePaletteWindow turns
    // m_bAutoDelete off while it still holds the pointer itself.
    if (m_bAutoDelete) delete this;
}

LRESULT CKVPalette::OnClose(WPARAM, LPARAM) {
    // Set before hiding, because ShowWindow sends WM_SHOWWINDOW at once and OnShowWindowMessage
    // records the state only while this mark is up.
    m_bClosedByUser = true;
    if (m_bDestroyOnClose)
        DestroyWindow();
    else
        ::ShowWindow(m_hWnd, SW_HIDE);
    return 0;
}

LRESULT CKVPalette::OnShowWindowMessage(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = DefWindowProc(WM_SHOWWINDOW, wParam, lParam);
    // lParam is 0 when a ShowWindow call caused the message rather than a change to the parent.
    // Clearing the mark below keeps later shows and hides by the program out of the variable.
    if (m_dwVisibilityVariable != 0 && lParam == 0 && m_bClosedByUser) {
        TableSetIntVar(AppGetTableEx(AppGetCurrentApp(), APP_TABLE_VARIABLES), static_cast<int>(m_dwVisibilityVariable),
                       wParam ? 1 : 0);
        m_bClosedByUser = false;
    }
    return result;
}

LRESULT CKVPalette::OnNcLButtonDown(WPARAM wParam, LPARAM lParam) {
    if (wParam == HTSYSMENU) {
        // Skipping the default handling keeps the system menu from opening on the press. With the
        // capture the release reaches this window wherever the cursor is, and OnLButtonUpMessage
        // then decides whether to close.
        SetCapture();
        m_bTracking = true;
        return 0;
    }
    return DefWindowProc(WM_NCLBUTTONDOWN, wParam, lParam);
}

void CKVPalette::EndTracking() {
    // The capture is released only when this window holds it, so another window's capture is not
    // broken.
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    m_bTracking = false;
}

LRESULT CKVPalette::OnLButtonUpMessage(WPARAM wParam, LPARAM lParam) {
    if (!m_bTracking) return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
    // Tracking ends before WM_CLOSE is sent: with m_bDestroyOnClose and m_bAutoDelete set, that
    // message deletes this object, and no member may be used after it.
    EndTracking();
    // The caption lies above the client area, so a release there has a negative y. The cast to
    // short keeps the sign: 0xFFF6 is read as -10, not 65526.
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ClientToScreen(m_hWnd, &at);
    if (smdialog::OnSystemBox(m_hWnd, at)) SendMessage(WM_CLOSE, 0, 0);
    return 0;
}

LRESULT CKVPalette::OnRButtonUpMessage(WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // A right release during a press on the system box just cancels the press; without the default
    // handling no context menu follows.
    if (!m_bTracking) result = DefWindowProc(WM_RBUTTONUP, wParam, lParam);
    EndTracking();
    return result;
}

LRESULT CKVPalette::OnSysCommand(WPARAM wParam, LPARAM lParam) {
    // Windows uses the low four bits of the command internally, so they are masked off: 0xF093
    // becomes 0xF090, SC_MOUSEMENU.
    const UINT command = static_cast<UINT>(wParam & 0xFFF0);
    if ((command == SC_KEYMENU || command == SC_MOUSEMENU) && !::IsIconic(m_hWnd)) {
        HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
        if (!menu) return 0;
        const LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
        const bool minimised = ::IsIconic(m_hWnd) != FALSE, maximised = ::IsZoomed(m_hWnd) != FALSE;
        // The menu is opened by hand below, so its items are enabled or grayed here to match the
        // frame's style and state.
        auto enable = [&](UINT id, bool on) { ::EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
        enable(SC_RESTORE, minimised || maximised);
        enable(SC_MOVE, (style & WS_CAPTION) != 0);
        enable(SC_SIZE, (style & WS_THICKFRAME) != 0);
        enable(SC_MINIMIZE, (style & WS_MINIMIZEBOX) != 0 && !minimised);
        enable(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) != 0 && !maximised);
        POINT corner{0, 0};
        ::ClientToScreen(m_hWnd, &corner);
        // Raised before the menu opens, so that OnCommand recognises the choice whenever it
        // arrives.
        m_bSysCommandPending = true;
        ::TrackPopupMenu(menu, TPM_LEFTALIGN, corner.x, corner.y, 0, m_hWnd, nullptr);
        return 0;
    }
    return DefWindowProc(WM_SYSCOMMAND, wParam, lParam);
}

// ---- CSmDialog ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSmDialog, CKVPalette)
ON_COMMAND_RANGE(120, 128, &CSmDialog::OnStyleCommandRange)
ON_UPDATE_COMMAND_UI(128, &CSmDialog::OnUpdateMark)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, &CSmDialog::OnToolTipText)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CSmDialog::OnToolTipText)
ON_MESSAGE(WM_CREATE, &CSmDialog::OnCreateMessage)
ON_MESSAGE(WM_SIZE, &CSmDialog::OnSizeMessage)
ON_MESSAGE(WM_GETMINMAXINFO, &CSmDialog::OnGetMinMaxInfoMessage)
ON_MESSAGE(WM_SHOWWINDOW, &CSmDialog::OnShowWindowFrame)
ON_MESSAGE(WM_TIMER, &CSmDialog::OnTimerMessage)
ON_MESSAGE(WM_WINDOWPOSCHANGED, &CSmDialog::OnWindowPosChanged)
ON_MESSAGE(WM_DESTROY, &CSmDialog::OnDestroyMessage)
END_MESSAGE_MAP()

CSmDialog::CSmDialog() : CKVPalette(0, kPaletteId), m_wndInfo(nullptr) {}

CSmDialog::~CSmDialog() = default;

BOOL CSmDialog::CreatePalette(HWND parent) {
    CSmResourceScope scope;
    const CString title = SmLoadString(IDS_SM_PALETTE_NAME);
    // A system colour used as a class brush is given as its index plus one.
    const char* cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                          reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)), nullptr);
    const RECT rect{0, 0, kFrameSize.cx, kFrameSize.cy};
    // Without WS_VISIBLE the frame starts hidden and listens to nothing; showing it later is what
    // leads to Attach.
    return CMiniFrameWnd::Create(cls, title, WS_CHILD | WS_SYSMENU, rect, CWnd::FromHandle(parent), 0);
}

LRESULT CSmDialog::OnCreateMessage(WPARAM wParam, LPARAM lParam) {
    // An answer of -1 makes the creation fail, so CreatePalette returns FALSE and
    // SmCreatePaletteWindow disposes of the frame.
    if (CKVPalette::DefWindowProc(WM_CREATE, wParam, lParam) == -1) return -1;
    CSmResourceScope scope;
    if (!m_wndInfo.Create(IDD_SM_INFO, this)) return -1;
    EnableToolTips(FALSE);
    ::SetWindowLongPtrA(m_wndInfo.m_hWnd, GWLP_ID, static_cast<LONG_PTR>(kPaletteId));
    m_wndInfo.EnableToolTips(TRUE);
    // The panel fills the client area from the start, as every later WM_SIZE has it.
    OnSizeMessage(0, 0);
    return 0;
}

// The toolbar, the tree, the property list and the preview all show at the frame's made size: a host
// that docks the frame gives it that much room.
LRESULT CSmDialog::OnGetMinMaxInfoMessage(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = DefWindowProc(WM_GETMINMAXINFO, wParam, lParam);
    if (auto* limits = reinterpret_cast<MINMAXINFO*>(lParam)) limits->ptMinTrackSize = POINT{kFrameSize.cx, kFrameSize.cy};
    return result;
}

LRESULT CSmDialog::OnSizeMessage(WPARAM wParam, LPARAM lParam) {
    // A zero lParam, as in the direct call from OnCreateMessage, skips the default handling, since
    // there is no real size message to process. The panel is fitted to the client area either way.
    const LRESULT result = lParam ? DefWindowProc(WM_SIZE, wParam, lParam) : 0;
    if (m_wndInfo.m_hWnd) {
        RECT client{};
        GetClientRect(&client);
        ::SetWindowPos(m_wndInfo.m_hWnd, nullptr, 0, 0, client.right, client.bottom,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    return result;
}

LRESULT CSmDialog::OnShowWindowFrame(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = OnShowWindowMessage(wParam, lParam);
    // Attaching waits 300 ms after the show. If OnWindowPosChanged has attached the frame by then,
    // OnShowTimer finds nothing left to do.
    if (wParam) m_nShowTimer = SetTimer(kShowTimer, kTimerDelay);
    return result;
}

void CSmDialog::StopTimer(UINT_PTR& timer) {
    // The caller's id is zeroed through the reference, so stopping the same timer twice does no
    // harm.
    if (timer) KillTimer(timer);
    timer = 0;
}

LRESULT CSmDialog::OnTimerMessage(WPARAM wParam, LPARAM) {
    if (wParam == kHideTimer) OnHideTimer();
    if (wParam == kShowTimer) OnShowTimer();
    return 0;
}

void CSmDialog::OnShowTimer() {
    // The timer would repeat, so it is stopped first: one show gives one attempt.
    StopTimer(m_nShowTimer);
    if (IsAttached()) return;
    if (Attach()) RefreshPanel();
}

void CSmDialog::OnHideTimer() {
    HWND main = AppGetWindow(AppGetCurrentApp());
    // SendMessage returns after the main window has handled the command, so a local block can
    // carry the question out and the answer back in its last element.
    DWORD block[4] = {0, 0, 100, 0};
    if (main) ::SendMessageA(main, WM_COMMAND, kKeepWaitingCommand, reinterpret_cast<LPARAM>(block));
    // A nonzero answer means keep waiting. The timer is left running and the question comes again
    // after another 300 ms; otherwise the panel is emptied by a refresh without a drawing.
    if (main && block[3] != 0) {
        block[2] = 101;
        block[3] = 0;
        ::SendMessageA(main, WM_COMMAND, kKeepWaitingCommand, reinterpret_cast<LPARAM>(block));
        return;
    }
    StopTimer(m_nHideTimer);
    m_pDrawing = nullptr;
    RefreshPanel();
}

DrawingStruct* CSmDialog::Attach() {
    AppStruct* app = AppGetCurrentApp();
    // The application's cookie is what IsAttached tests. With no active drawing the frame still
    // counts as attached, and a later kActiveDrawing notification supplies the drawing.
    if (CNotifyManager* manager = AppGetNotifyManager(app)) m_dwAppCookie = manager->Advise(this);
    DrawingStruct* drawing = AppRecActiveDrawing(app);
    if (drawing) {
        m_pDrawing = drawing;
        // Remembered so that OnNotify can tell a real change of space mode from a repeated
        // notification.
        m_nSpaceMode = DrawingGetSpaceMode(drawing);
        if (CNotifyManager* manager = DrawingGetNotifyManager(drawing)) m_dwDrawingCookie = manager->Advise(this);
    }
    return drawing;
}

void CSmDialog::DetachDrawing() {
    // A zero cookie means no registration with a drawing, so calling this again is harmless.
    if (!m_dwDrawingCookie) return;
    // A drawing closed meanwhile took its manager with it.
    if (SmIsOpenDrawing(m_pDrawing))
        if (CNotifyManager* manager = DrawingGetNotifyManager(m_pDrawing)) manager->Unadvise(m_dwDrawingCookie);
    m_dwDrawingCookie = 0;
}

void CSmDialog::Detach() {
    DetachDrawing();
    if (m_dwAppCookie) {
        if (CNotifyManager* manager = AppGetNotifyManager(AppGetCurrentApp())) manager->Unadvise(m_dwAppCookie);
        m_dwAppCookie = 0;
    }
}

void CSmDialog::RefreshPanel(DWORD key, BOOL updateLabel) {
    // Before the panel's window exists, or after it has gone, a refresh does nothing.
    if (m_wndInfo.m_hWnd) m_wndInfo.Refresh(m_pDrawing, key, updateLabel);
}

LRESULT CSmDialog::OnWindowPosChanged(WPARAM wParam, LPARAM lParam) {
    if (smdialog::g_inPositionChange) return DefWindowProc(WM_WINDOWPOSCHANGED, wParam, lParam);
    smdialog::g_inPositionChange = true;
    // The default handling below sends WM_SIZE, which resizes the panel, and LayoutControls does
    // nothing while layout is disabled. Enabling therefore comes first.
    m_wndInfo.EnableLayout();
    const LRESULT result = DefWindowProc(WM_WINDOWPOSCHANGED, wParam, lParam);
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    const UINT flags = pos ? pos->flags : 0;
    const bool visible = ::IsWindowVisible(m_hWnd) != FALSE;
    bool redraw = true;
    // Hidden means being hidden now, or neither visible nor being shown, as when a hidden frame is
    // merely moved. A frame shown inside a hidden parent has SWP_SHOWWINDOW set and takes the
    // other branch, though `visible` is false.
    if ((flags & SWP_HIDEWINDOW) || (!(flags & SWP_SHOWWINDOW) && !visible)) {
        if (IsAttached()) {
            StopTimer(m_nShowTimer);
            m_pDrawing = AppRecActiveDrawing(AppGetCurrentApp());
            Detach();
            // An explicit hide keeps the panel's content until the timer runs out, so a quick hide
            // and show does not empty it in between. Without that flag the panel is emptied at
            // once.
            if (flags & SWP_HIDEWINDOW) {
                m_nHideTimer = SetTimer(kHideTimer, kTimerDelay);
            } else {
                m_pDrawing = nullptr;
                RefreshPanel();
            }
        }
    } else {
        // Shown again in time: the pending emptying is called off.
        StopTimer(m_nHideTimer);
        if (IsAttached()) {
            // An attached frame was already on display, so moving or resizing it needs no forced
            // redraw of the panel.
            redraw = false;
        } else if (Attach()) {
            RefreshPanel();
        }
    }
    if (redraw && visible && m_wndInfo.m_hWnd) SmRedrawNow(m_wndInfo.m_hWnd);
    smdialog::g_inPositionChange = false;
    return result;
}

LRESULT CSmDialog::OnDestroyMessage(WPARAM wParam, LPARAM lParam) {
    StopTimer(m_nHideTimer);
    StopTimer(m_nShowTimer);
    Detach(); // the drawing's listener goes too: the frame is gone once destroyed
    return DefWindowProc(WM_DESTROY, wParam, lParam);
}

void CSmDialog::OnStyleCommandRange(UINT id) {
    if (!m_wndInfo.m_hWnd) return;
    // The earlier value is put back afterwards instead of 0, so a command run while a notification
    // is being handled does not lift that one's mark.
    const int busy = m_nBusy;
    if (id == 120) m_nBusy = 1; // the new style's notifications are the palette's own
    m_wndInfo.OnStyleCommand(id);
    if (id == 120) m_nBusy = busy;
}

void CSmDialog::OnUpdateMark(CCmdUI* pCmdUI) {
    // The command range also covers 128, so MFC would enable this button as one with a handler;
    // here it is kept gray and unchecked.
    pCmdUI->Enable(FALSE);
    pCmdUI->SetCheck(0);
}

BOOL CSmDialog::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    UINT_PTR id = pNMHDR->idFrom;
    const bool wide = pNMHDR->code == TTN_NEEDTEXTW;
    const UINT flags = wide ? reinterpret_cast<NMTTDISPINFOW*>(pNMHDR)->uFlags : reinterpret_cast<NMTTDISPINFOA*>(pNMHDR)->uFlags;
    // With this flag idFrom holds a window handle, not an id, so the control's id is fetched from
    // it. Strings are looked up by that id: button 120 shows string 120.
    if (flags & TTF_IDISHWND) id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    if (id == 0) return FALSE;
    char text[257] = "";
    {
        CSmResourceScope scope;
        ::LoadStringA(AfxGetResourceHandle(), static_cast<UINT>(id), text, sizeof text);
    }
    if (wide) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
        const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, info->szText, static_cast<int>(std::size(info->szText)));
        // The conversion returns 0 when the text does not fit the 80 characters of szText; the
        // last one is then set to zero so that the text still ends inside the buffer.
        if (n == 0) info->szText[std::size(info->szText) - 1] = 0;
    } else {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
        // At most 79 bytes are copied, leaving room for the terminator: a 100-byte string keeps
        // its first 79.
        const size_t n = strnlen(text, sizeof info->szText - 1);
        std::memcpy(info->szText, text, n);
        info->szText[n] = '\0';
    }
    *pResult = 0;
    ::SetWindowPos(pNMHDR->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

// ---- notifications ------------------------------------------------------------------------------

void CSmDialog::OnNotify(CNotifyManager* manager, DWORD code, WORD count, VARIANT* args) {
    using namespace smdialog;
    // With no array the count becomes 0 and each argument lookup fails by its range check.
    if (!args) count = 0;
    CSmInfoDialog& panel = m_wndInfo;
    const bool panelReady = panel.m_hWnd != nullptr;
    switch (code) {
    case kActiveDrawing: {
        // Changes made while one notification is handled can raise others, and m_nBusy drops those
        // here. Returning skips the reset at the end, so the outer call's mark stays.
        if (m_nBusy) return;
        m_nBusy = 1;
        DrawingStruct* drawing = ArgDrawing(count, args, 0);
        // A missing argument or a drawing no longer open gives null, which also counts as a
        // change: the old listener is removed while m_pDrawing still names its drawing, and the
        // panel is refreshed without one.
        if (drawing != m_pDrawing) {
            DetachDrawing();
            m_pDrawing = drawing;
            if (drawing) {
                m_nSpaceMode = DrawingGetSpaceMode(drawing);
                if (CNotifyManager* engine = DrawingGetNotifyManager(drawing)) m_dwDrawingCookie = engine->Advise(this);
            }
            RefreshPanel();
        } else if (drawing) {
            // For the same drawing a refresh needs a reason: a changed space mode or, failing
            // that, the refresh bit. A state word of 0x0104 has that bit, 0x0004 does not.
            const int mode = DrawingGetSpaceMode(drawing);
            if (mode != m_nSpaceMode) {
                m_nSpaceMode = mode;
                RefreshPanel();
            } else if (SmDrawingStateWord(drawing) & kStateRefresh) {
                RefreshPanel();
            }
        }
        break;
    }
    case kDrawingState:
        // The arguments are not consulted here; the palette's own drawing is checked for being
        // open and then asked for its state.
        if (SmIsOpenDrawing(m_pDrawing)) {
            const int mode = DrawingGetSpaceMode(m_pDrawing);
            if (mode != m_nSpaceMode) {
                m_nSpaceMode = mode;
                // The second test catches the end of geometry editing: the panel still believes it
                // is editing while the drawing has left that state.
                RefreshPanel();
            } else if (panelReady && panel.m_bEditingGeometry && !SmDrawingInEditContent(m_pDrawing)) {
                RefreshPanel();
            }
        }
        break;
    case kReloadPending:
        if (m_nBusy) return;
        m_nBusy = 1;
        if (panelReady) panel.ReloadPendingChanges();
        break;
    case kAskPending:
        if (m_nBusy) return;
        // ArgDrawing gives null for an unknown drawing, so m_pDrawing must be tested as well, or
        // null would match null.
        if (panelReady && m_pDrawing && ArgDrawing(count, args, 0) == m_pDrawing) panel.AskApplyChanges();
        break;
    case kPropertyChange: {
        if (m_nBusy) return;
        m_nBusy = 1;
        LONG key = 0, property = 0;
        DrawingStruct* drawing = ArgDrawing(count, args, 1);
        // Expected arguments: 0 the source object, 1 the drawing, 2 the style's key, 3 the
        // property, 4 the new value. Changes in other drawings are ignored.
        if (panelReady && count >= 5 && drawing && drawing == m_pDrawing && ArgLong(count, args, 2, key) &&
            ArgLong(count, args, 3, property)) {
            VARIANT* value = &args[4];
            // The value may come wrapped in a reference to another VARIANT, which is unwrapped one
            // level.
            if (value->vt == (VT_BYREF | VT_VARIANT)) value = value->pvarVal;
            auto* source = static_cast<IUnknown*>(ArgPointer(count, args, 0));
            if (value && panel.OnStylePropertyChange(source, drawing, static_cast<DWORD>(key), property, value) && manager) {
                // The panel took the change, so listeners are told with kStyleChanged: drawing,
                // key, property. m_nBusy is still 1, so this palette ignores the notification if
                // it comes back. The values own no memory and need no clearing.
                VARIANT raised[3];
                for (VARIANT& v : raised) VariantInit(&v);
                raised[0].vt = VT_BYREF;
                raised[0].byref = drawing;
                raised[1].vt = VT_I4;
                raised[1].lVal = key;
                raised[2].vt = VT_I4;
                raised[2].lVal = property;
                manager->Notify(kStyleChanged, 3, raised);
            }
        }
        break;
    }
    case kStyleChanged: {
        if (m_nBusy) return;
        m_nBusy = 1;
        LONG key = 0, value = 0;
        if (panelReady && ArgLong(count, args, 1, key)) {
            // The value is optional and stays 0 when absent, whereas a missing key drops the
            // notification.
            ArgLong(count, args, 2, value);
            panel.OnStyleChanged(static_cast<DWORD>(key), value);
        }
        break;
    }
    case kRedrawPreview:
        if (panelReady) SmRedrawNow(panel.m_wndPreview.m_hWnd);
        break;
    case kPreviewRequest: {
        if (m_nBusy) break;
        m_nBusy = 1;
        LONG v1 = 0, v2 = 0, show = 0;
        if (panelReady && ArgLong(count, args, 1, v1) && ArgLong(count, args, 2, v2) && ArgLong(count, args, 3, show))
            panel.UpdatePreviewFromRequest(v1, v2, show);
        break;
    }
    case kStyleRenamed: {
        if (m_nBusy) return;
        m_nBusy = 1;
        LONG key = 0;
        if (m_pDrawing && ArgDrawing(count, args, 0) == m_pDrawing) {
            // Without exactly two arguments and a numeric key the refresh falls back to key 0,
            // RefreshPanel's default, instead of naming a style.
            if (count != 2 || !ArgLong(count, args, 1, key)) key = 0;
            RefreshPanel(static_cast<DWORD>(key), TRUE);
        }
        break;
    }
    case kAskPendingAll:
        // Unlike kAskPending, this asks whichever drawing the notification concerns.
        if (panelReady) panel.AskApplyChanges();
        break;
    default:
        break;
    }
    m_nBusy = 0;
}

HWND SmCreatePaletteWindow(HWND parent) {
    auto* frame = new CSmDialog;
    // Until its window exists the frame is deleted here, not by its own destruction.
    frame->m_bAutoDelete = false;
    if (!frame->CreatePalette(parent)) {
        // Auto-delete is still off here, so destroying a leftover window does not free the frame
        // and the delete below happens once.
        if (frame->m_hWnd) frame->DestroyWindow();
        delete frame;
        return nullptr;
    }
    // From here PostNcDestroy frees the frame, so the caller gets just the HWND and ends the
    // palette by destroying that window.
    frame->m_bAutoDelete = true;
    return frame->m_hWnd;
}
