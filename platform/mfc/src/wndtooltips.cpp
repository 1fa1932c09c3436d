// CWnd::EnableToolTips: a tooltip control owned by the window, its child controls added as window
// tools on their first mouse message, the text asked of the window by callback.
#include <afxwin.h>
#include <commctrl.h>

#include <cstring>
#include <map>
#include <set>

namespace {

struct Tips {
    HWND tip = nullptr;
    std::set<HWND> children; // the child controls added as tools
};

// Windows with tips on -> their tooltip control. Entries of windows gone are dropped on the way.
std::map<HWND, Tips>& AllTips() {
    static auto* tips = new std::map<HWND, Tips>;
    return *tips;
}

Tips* TipsOf(HWND hWnd) {
    auto& tips = AllTips();
    const auto found = tips.find(hWnd);
    if (found == tips.end()) return nullptr;
    if (::IsWindow(hWnd) && ::IsWindow(found->second.tip)) return &found->second;
    tips.erase(found);
    return nullptr;
}

TOOLINFOA ChildTool(HWND owner, HWND child) {
    TOOLINFOA ti;
    std::memset(&ti, 0, sizeof ti);
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = owner;
    ti.uId = reinterpret_cast<UINT_PTR>(child);
    ti.lpszText = LPSTR_TEXTCALLBACK;
    return ti;
}

} // namespace

BOOL CWnd::EnableToolTips(BOOL bEnable) {
    if (!m_hWnd) return FALSE;
    Tips* tips = TipsOf(m_hWnd);
    HWND tip = tips ? tips->tip : nullptr;
    if (!tip && bEnable) {
        const INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        // Owned by the window, so it goes with it.
        tip = ::CreateWindowExA(0, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, m_hWnd, nullptr,
                                AfxGetInstanceHandle(), nullptr);
        if (!tip) return FALSE;
        AllTips()[m_hWnd].tip = tip;
    }
    if (tip) ::SendMessageA(tip, TTM_ACTIVATE, static_cast<WPARAM>(bEnable), 0);
    return TRUE;
}

void CWnd::RelayToolTipMessage(const MSG* pMsg) {
    if (!pMsg || !pMsg->hwnd || pMsg->message < WM_MOUSEFIRST || pMsg->message > WM_MOUSELAST) return;
    if (AllTips().empty()) return;
    // From the message's window up: the nearest window with tips, and its child that holds the window.
    HWND child = nullptr;
    for (HWND hWnd = pMsg->hwnd; hWnd; child = hWnd, hWnd = ::GetParent(hWnd)) {
        Tips* tips = TipsOf(hWnd);
        if (!tips) {
            if (!(::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)) return;
            continue;
        }
        MSG relayed = *pMsg;
        if (child) {
            if (tips->children.insert(child).second) {
                TOOLINFOA ti = ChildTool(hWnd, child);
                ::SendMessageA(tips->tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
            }
            // Said in the child's coordinates, as if the child had it.
            POINT p{static_cast<SHORT>(LOWORD(pMsg->lParam)), static_cast<SHORT>(HIWORD(pMsg->lParam))};
            ::ClientToScreen(pMsg->hwnd, &p);
            ::ScreenToClient(child, &p);
            relayed.hwnd = child;
            relayed.lParam = MAKELPARAM(p.x, p.y);
        }
        ::SendMessageA(tips->tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
        return;
    }
}
