// The mini frame (a tool frame with a small caption) and window classes registered by their values.
#include <afxwin.h>

#include <cstdio>
#include <set>
#include <string>

// Creates small-caption tool frames and registers window classes whose names are built from their
// own values. CreateEx gathers its arguments in a CREATESTRUCT, lets PreCreateWindow change or
// refuse them, splits off the mini frame's private style bits and passes the rest to
// CWnd::CreateEx. The split-off bits stay in m_dwMiniStyle, where IsCaptionActive later looks up
// whether the caption follows its parent or owner window.
IMPLEMENT_DYNAMIC(CMiniFrameWnd, CFrameWnd)

namespace {

constexpr DWORD kMiniStyles = MFS_SYNCACTIVE | MFS_4THICKFRAME | MFS_THICKFRAME | MFS_MOVEFRAME | MFS_BLOCKSYSMENU;

// The names handed out stay valid while the process lasts.
std::set<std::string>& ClassNames() {
    static std::set<std::string> names;
    return names;
}

} // namespace

// Equal arguments give an equal name, so a repeated request finds the class already registered and
// returns the same string. The result is null when registration fails; the name stays in the set,
// and a later call tries again.
LPCSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    HINSTANCE instance = AfxGetInstanceHandle();
    char name[128];
    std::snprintf(name, sizeof name, "Afx:%p:%x:%p:%p:%p", static_cast<void*>(instance), nClassStyle,
                  static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    // insert returns the existing element for a duplicate. Set elements never move, so c_str()
    // stays valid for callers as later names are added.
    const std::string& kept = *ClassNames().insert(name).first;
    WNDCLASSA existing{};
    if (GetClassInfoA(instance, kept.c_str(), &existing)) return kept.c_str();
    WNDCLASSA cls{};
    cls.style = nClassStyle;
    cls.lpfnWndProc = DefWindowProcA;
    cls.hInstance = instance;
    cls.hIcon = hIcon;
    cls.hCursor = hCursor;
    cls.hbrBackground = hbrBackground;
    cls.lpszClassName = kept.c_str();
    return RegisterClassA(&cls) ? kept.c_str() : nullptr;
}

CMiniFrameWnd::CMiniFrameWnd() = default;
CMiniFrameWnd::~CMiniFrameWnd() = default;

BOOL CMiniFrameWnd::PreCreateWindow(CREATESTRUCTA&) {
    return TRUE;
}

BOOL CMiniFrameWnd::Create(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                           CWnd* pParentWnd, UINT nID) {
    return CreateEx(0, lpClassName, lpWindowName, dwStyle, rect, pParentWnd, nID);
}

BOOL CMiniFrameWnd::CreateEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                             const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (m_hWnd) return FALSE;
    if (!lpClassName)
        lpClassName = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                          reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
    if (!lpClassName) return FALSE;
    CREATESTRUCTA cs{};
    cs.hInstance = AfxGetInstanceHandle();
    // For a child window the hMenu field carries the control ID; the last argument of
    // CWnd::CreateEx turns it back into a UINT.
    cs.hMenu = reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID));
    cs.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = dwExStyle | WS_EX_TOOLWINDOW;
    if (!PreCreateWindow(cs)) return FALSE;
    // Both halves are taken from cs.style, not dwStyle, so that changes made by PreCreateWindow
    // count. The MFS_ bits must not reach the system, which would read them as ordinary window
    // style bits.
    m_dwMiniStyle = static_cast<DWORD>(cs.style) & kMiniStyles;
    const DWORD style = static_cast<DWORD>(cs.style) & ~kMiniStyles;
    // Turns position and size back into edges: x 10 and cx 100 give a right edge of 110, and if
    // PreCreateWindow raised cx to 200 it would be 210.
    const RECT place{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    return CWnd::CreateEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, style, place, CWnd::FromHandle(cs.hwndParent),
                          static_cast<UINT>(reinterpret_cast<uintptr_t>(cs.hMenu)));
}

BOOL CMiniFrameWnd::IsCaptionActive() const {
    if (!m_hWnd) return FALSE;
    // GetActiveWindow sees the calling thread's windows only, so the answer is FALSE while another
    // thread's window is active.
    const HWND active = ::GetActiveWindow();
    if (!active) return FALSE;
    if (active == m_hWnd) return TRUE;
    if (!(m_dwMiniStyle & MFS_SYNCACTIVE)) return FALSE;
    // The top-level window above the frame: up the parent chain, then its owner.
    HWND top = m_hWnd;
    // The WS_CHILD test matters because GetParent returns the owner for a popup window; without it
    // the walk would run on past the top-level window.
    while ((::GetWindowLongPtrA(top, GWL_STYLE) & WS_CHILD) && ::GetParent(top))
        top = ::GetParent(top);
    if (top == active) return TRUE;
    // For a top-level window this slot holds the owner, so a floating frame counts as active while
    // the window that owns it is active.
    const HWND owner = reinterpret_cast<HWND>(::GetWindowLongPtrA(top, GWLP_HWNDPARENT));
    return owner && owner == active;
}
