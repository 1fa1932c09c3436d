// Menus (CMenu), scroll-bar controls and the modeless find dialog of the class library.
#include <afxwin.h>

#include <cstring>

// Wraps Win32 menu handles and opens the system's modeless find dialog. A CMenu gains its handle
// through Attach, which CreatePopupMenu and LoadMenu also go through, and destroys it in its
// destructor unless Detach has given it up first; the item methods hand their arguments to the
// system with that handle. The find dialog is filled in and opened by Create, GetNotifier leads
// from a notification back to the object, and the object deletes itself once its window is gone.
IMPLEMENT_DYNAMIC(CMenu, CObject)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CFindReplaceDialog, CWnd)

// ---- CMenu --------------------------------------------------------------------------------------

CMenu::CMenu() = default;

CMenu::~CMenu() {
    DestroyMenu();
}

// Takes ownership of the handle. A null or dead handle is refused, and so is a second one while a
// menu is held, since overwriting m_hMenu would lose the first.
BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu || m_hMenu || !::IsMenu(hMenu)) return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU hMenu = m_hMenu;
    m_hMenu = nullptr;
    return hMenu;
}

BOOL CMenu::CreatePopupMenu() {
    return !m_hMenu && Attach(::CreatePopupMenu());
}

// Detach clears m_hMenu before the system call, so no destroyed handle stays behind and a second
// call just returns FALSE.
BOOL CMenu::DestroyMenu() {
    return m_hMenu ? ::DestroyMenu(Detach()) : FALSE;
}

// With MF_POPUP, nIDNewItem carries a submenu's handle and this menu becomes its owner. A CMenu
// that held the submenu must then Detach it, or it would be destroyed twice.
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
    return ::RemoveMenu(m_hMenu, nPosition, nFlags);
}

UINT CMenu::GetMenuItemCount() const {
    return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}

UINT CMenu::GetMenuItemID(int nPos) const {
    return ::GetMenuItemID(m_hMenu, nPos);
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    return ::GetMenuState(m_hMenu, nID, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // The call without a buffer returns the length without the terminator, so a text of 4
    // characters is then read with a limit of 5.
    const int length = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBufferSetLength(length), length + 1, nFlags);
    rString.ReleaseBuffer(length);
    return length;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}

CMenu* CMenu::GetSubMenu(int nPos) const {
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->GetSafeHwnd() : nullptr, lpRect);
}

// ---- CScrollBar ---------------------------------------------------------------------------------

CScrollBar::CScrollBar() = default;
CScrollBar::~CScrollBar() = default;

// ---- CFindReplaceDialog -------------------------------------------------------------------------

CFindReplaceDialog::CFindReplaceDialog() = default;
CFindReplaceDialog::~CFindReplaceDialog() = default;

BOOL CFindReplaceDialog::Create(BOOL bFindDialogOnly, LPCSTR lpszFindWhat, LPCSTR, DWORD dwFlags,
                                CWnd* pParentWnd) {
    if (!bFindDialogOnly || m_hWnd) return FALSE;
    if (!pParentWnd) pParentWnd = AfxGetMainWnd();
    lstrcpynA(m_szFindWhat, lpszFindWhat ? lpszFindWhat : "", sizeof m_szFindWhat);
    m_fr.lStructSize = sizeof m_fr;
    m_fr.hwndOwner = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
    m_fr.Flags = dwFlags;
    // The system goes on using m_fr and this buffer while the modeless dialog is open, so both are
    // members and must outlive the window.
    m_fr.lpstrFindWhat = m_szFindWhat;
    m_fr.wFindWhatLen = sizeof m_szFindWhat;
    // GetNotifier reads this pointer back from the structure that a find message passes in its
    // lParam.
    m_fr.lCustData = reinterpret_cast<LPARAM>(this);
    HWND dialog = ::FindTextA(&m_fr);
    return dialog && SubclassWindow(dialog);
}

CFindReplaceDialog* CFindReplaceDialog::GetNotifier(LPARAM lParam) {
    const auto* fr = reinterpret_cast<const FINDREPLACEA*>(lParam);
    return fr ? reinterpret_cast<CFindReplaceDialog*>(fr->lCustData) : nullptr;
}

// The object must come from new, and nobody may touch or delete it after its window is destroyed.
void CFindReplaceDialog::PostNcDestroy() {
    delete this;
}

// ---- CMenu: menus from resources and item records -----------------------------------------------

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) {
    if (m_hMenu) return FALSE;
    return Attach(::LoadMenuA(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CMenu::GetMenuItemInfo(UINT uItem, LPMENUITEMINFOA lpMenuItemInfo, BOOL fByPos) const {
    return ::GetMenuItemInfoA(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}

BOOL CMenu::SetMenuItemInfo(UINT uItem, LPCMENUITEMINFOA lpMenuItemInfo, BOOL fByPos) {
    return ::SetMenuItemInfoA(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}

BOOL CMenu::InsertMenuItem(UINT uItem, LPCMENUITEMINFOA lpMenuItemInfo, BOOL fByPos) {
    return ::InsertMenuItemA(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
