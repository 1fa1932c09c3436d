// CToolBar, the toolbar control bar, and CToolBarCtrl, the toolbar control's calls.
#include "afxext.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Wraps the Windows toolbar twice. CToolBar is the laid-out bar: it builds buttons from a resource
// or an ID array, measures itself and refreshes button states through CToolCmdUI. Its button calls
// meet in GetButton and SetButton, which flip the enabled bit so that callers see a disabled bit
// instead. CToolBarCtrl sends plain TB_ messages and leaves that bit as the control has it. Both
// must announce the TBBUTTON size after creation and before buttons are added.
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)

namespace {

// First word that a toolbar resource must carry; LoadToolBar refuses other values.
constexpr WORD kToolbarVersion = 1;

// A button's update: enabling and checking change its TBBS_ style; a disabled button is no longer
// pressed.
class CToolCmdUI : public CCmdUI {
public:
    // Reads the button's combined style, changes the disabled bit and writes it back through
    // SetButtonStyle. The flag set first tells CCmdUI that the handler has decided the enabled
    // state itself.
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        auto* bar = static_cast<CToolBar*>(m_pOther);
        const int index = static_cast<int>(m_nIndex);
        UINT style = bar->GetButtonStyle(index) & ~static_cast<UINT>(TBBS_DISABLED);
        // Both bits lie in the high, state word. A plain enabled button reads as 0; disabling
        // gives TBBS_DISABLED, 0x00040000, which SetButton flips into a cleared TBSTATE_ENABLED.
        if (!bOn) style = (style | TBBS_DISABLED) & ~static_cast<UINT>(TBBS_PRESSED);
        bar->SetButtonStyle(index, style);
    }
    // 1 checks, 2 makes indeterminate, and other values leave both marks off. TBBS_CHECKBOX is
    // added in every case, so a button whose handler calls this becomes a check button even when
    // unchecked.
    void SetCheck(int nCheck) override {
        auto* bar = static_cast<CToolBar*>(m_pOther);
        const int index = static_cast<int>(m_nIndex);
        UINT style = bar->GetButtonStyle(index) & ~static_cast<UINT>(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (nCheck == 1) style |= TBBS_CHECKED;
        else if (nCheck == 2) style |= TBBS_INDETERMINATE;
        bar->SetButtonStyle(index, style | TBBS_CHECKBOX);
    }
    void SetText(LPCSTR) override {} // buttons show no text
};

} // namespace

// ---- CToolBar -----------------------------------------------------------------------------------

CToolBar::CToolBar() {
    // Create hands these on as the border rectangle, and CalcFixedLayout adds them to the height
    // of the buttons.
    m_cyTopBorder = 3;
    m_cyBottomBorder = 3;
}

// Runs before the destructor of m_ctrl, which would otherwise find the handle lent to it by
// GetToolBarCtrl and could act on a window that belongs to this bar.
CToolBar::~CToolBar() {
    m_ctrl.m_hWnd = nullptr; // never bound to the window in its own right
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    // The RECT carries four border widths, not a position; SetBorders takes it in CreateEx. The 0
    // before it means no extra toolbar styles.
    return CreateEx(pParentWnd, 0, dwStyle, RECT{m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder},
                    nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, RECT rcBorders, UINT nID) {
    SetBorders(&rcBorders);
    // The CBRS_ bits are kept here and stripped from the window style below, since the two sets
    // overlap: CBRS_BORDER_BOTTOM and TBSTYLE_FLAT are both 0x0800. A toolbar style in that range
    // therefore has to arrive in dwCtrlStyle, which is added after the stripping.
    m_dwStyle = dwStyle & CBRS_ALL;
    // Marks the standard toolbar as one to hide while an object is being edited in place.
    if (nID == AFX_IDW_TOOLBAR) m_dwStyle |= CBRS_HIDE_INPLACE;
    // The bar keeps its place and size: its parent lays it out.
    dwStyle = (dwStyle & ~static_cast<DWORD>(CBRS_ALL)) | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER |
              CCS_NORESIZE | dwCtrlStyle;
    const INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    // Created with an empty rectangle, because the parent's layout gives the bar its real size
    // later.
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAME, nullptr, dwStyle, RECT{0, 0, 0, 0}, pParentWnd, nID)) return FALSE;
    // The control needs the structure size before it is given any button. DefWindowProc goes to
    // the toolbar's own window procedure and skips this object's message map.
    DefWindowProc(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Applies sizes that may have been stored by a SetSizes call made before the window existed.
    SetSizes(m_sizeButton, m_sizeImage);
    return TRUE;
}

// Stores the sizes first, so a call without a window is not lost: CreateEx sends them later. Each
// message packs the width into the low word and the height into the high word.
void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
    m_sizeButton = CSize(sizeButton.cx, sizeButton.cy);
    m_sizeImage = CSize(sizeImage.cx, sizeImage.cy);
    if (!m_hWnd) return;
    DefWindowProc(TB_SETBITMAPSIZE, 0, MAKELONG(sizeImage.cx, sizeImage.cy));
    DefWindowProc(TB_SETBUTTONSIZE, 0, MAKELONG(sizeButton.cx, sizeButton.cy));
    Invalidate();
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    return LoadToolBar(MAKEINTRESOURCEA(nIDResource));
}

// Loads a toolbar resource made of 16-bit words: version, image width, image height, item count,
// then one command ID per item. The steps run in order: buttons, sizes, then the bitmap of the
// same name. The window must already exist.
BOOL CToolBar::LoadToolBar(LPCSTR lpszResourceName) {
    if (!m_hWnd || !lpszResourceName) return FALSE;
    HINSTANCE instance = AfxGetResourceHandle();
    HRSRC found = FindResourceA(instance, lpszResourceName, MAKEINTRESOURCEA(241));
    if (!found) return FALSE;
    const DWORD size = SizeofResource(instance, found);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
    // Joins two bytes, low byte first, so the read depends on neither the alignment of the data
    // nor the byte order of the machine.
    auto word = [&](size_t i) { return static_cast<WORD>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
    // The order of the tests matters: the pointer and the 8-byte header are checked before word(0)
    // reads from them.
    if (!bytes || size < 8 || word(0) != kToolbarVersion) return FALSE;
    const WORD width = word(1), height = word(2), count = word(3);
    // The count comes from the resource itself, so the size must cover it before the IDs are read.
    // Three items need 8 + 2 * 3 = 14 bytes.
    if (size < 8 + 2 * static_cast<size_t>(count) || width == 0 || height == 0) return FALSE;
    std::vector<UINT> ids(count);
    for (size_t i = 0; i < count; ++i)
        ids[i] = word(4 + i);
    if (!SetButtons(ids.data(), static_cast<int>(ids.size()))) return FALSE;
    // The margin leaves room for the button's edges: 16 x 15 images give 23 x 22 buttons. The
    // image size has to be set before LoadBitmap adds the images.
    SetSizes(SIZE{width + 7, height + 7}, SIZE{width, height});
    // When only this step fails, the result is FALSE but the new buttons and sizes stay in place.
    return LoadBitmap(lpszResourceName);
}

BOOL CToolBar::LoadBitmap(UINT nIDResource) {
    return LoadBitmap(MAKEINTRESOURCEA(nIDResource));
}

BOOL CToolBar::LoadBitmap(LPCSTR lpszResourceName) {
    if (!m_hWnd || !lpszResourceName) return FALSE;
    // By handle: a bitmap of any name (the control's own loading takes ids only); the list copies it.
    HBITMAP bitmap = LoadBitmapA(AfxGetResourceHandle(), lpszResourceName);
    if (!bitmap) return FALSE;
    // With a null instance, the control takes the second field as a bitmap handle and not as a
    // resource ID.
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(bitmap)};
    // The result is the index of the first new image, so 0 counts as success and -1 as failure.
    const bool added = DefWindowProc(TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&add)) >= 0;
    DeleteObject(bitmap);
    return added;
}

// Replaces the whole set of buttons. An ID of 0 makes a separator, and a null lpIDArray makes
// nIDCount separators. A count of 0 just empties the bar and succeeds.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
    if (!m_hWnd || nIDCount < 0) return FALSE;
    // Deletes position 0 as many times as there are buttons, because the rest move down after each
    // deletion.
    for (LRESULT n = DefWindowProc(TB_BUTTONCOUNT, 0, 0); n > 0; --n)
        DefWindowProc(TB_DELETEBUTTON, 0, 0);
    // For a separator, iBitmap is its width in pixels and not an image index.
    const BYTE separator = (GetStyle() & TBSTYLE_FLAT) ? 6 : 8;
    std::vector<TBBUTTON> buttons(static_cast<size_t>(nIDCount));
    // Advances for real buttons only, so the bitmap needs no cell for a separator: IDs 100, 0, 101
    // get image 0, a gap and image 1.
    int image = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        TBBUTTON& b = buttons[i];
        b = TBBUTTON{};
        b.idCommand = lpIDArray ? static_cast<int>(lpIDArray[i]) : 0;
        // Set in the control's own sense, enabled bit on, because these structures go straight to
        // the control and not through SetButton.
        b.fsState = TBSTATE_ENABLED;
        if (b.idCommand == 0) {
            b.fsStyle = TBSTYLE_SEP;
            b.iBitmap = separator;
        } else {
            b.fsStyle = TBSTYLE_BUTTON;
            b.iBitmap = image++;
        }
    }
    if (!buttons.empty() &&
        !DefWindowProc(TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data())))
        return FALSE;
    return TRUE;
}

// Gives -1 when no button has the command.
int CToolBar::CommandToIndex(UINT nIDFind) const {
    return static_cast<int>(::SendMessageA(m_hWnd, TB_COMMANDTOINDEX, nIDFind, 0));
}

// A bad index leaves the structure zeroed, so the result is 0, the same as for a separator made by
// SetButtons.
UINT CToolBar::GetItemID(int nIndex) const {
    TBBUTTON button{};
    GetButton(nIndex, &button);
    return static_cast<UINT>(button.idCommand);
}

// The control gives no rectangle for a bad index or a hidden button; the caller then gets an empty
// one and not stale values.
void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (lpRect && !::SendMessageA(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)))
        *lpRect = RECT{0, 0, 0, 0};
}

// Zeroes the output before asking, which lets callers that ignore the result work with zeros on a
// bad index. pButton must not be null.
BOOL CToolBar::GetButton(int nIndex, TBBUTTON* pButton) const {
    *pButton = TBBUTTON{};
    if (!::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(pButton)))
        return FALSE;
    // The flip touches this one bit: an enabled, checked button has state 0x05 and is handed out
    // as 0x01, a disabled one goes from 0x00 to 0x04. SetButton flips it back.
    pButton->fsState ^= TBSTATE_ENABLED; // handed out as TBBS_DISABLED
    return TRUE;
}

// Takes the structure in the form GetButton hands out. Only command, image, state and style are
// compared and written; text and item data stay as they are.
void CToolBar::SetButton(int nIndex, const TBBUTTON* pButton) {
    TBBUTTON current{};
    if (!GetButton(nIndex, &current)) return;
    // Update passes write the same state again and again, so an unchanged button gets no message
    // and no needless repaint. Both sides of the comparison have the enabled bit flipped.
    if (current.idCommand == pButton->idCommand && current.iBitmap == pButton->iBitmap &&
        current.fsState == pButton->fsState && current.fsStyle == pButton->fsStyle)
        return;
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    // TBIF_BYINDEX makes the control read wParam as a position; otherwise it would be taken as a
    // command ID, which separators share.
    info.dwMask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_IMAGE | TBIF_STATE | TBIF_STYLE;
    info.idCommand = pButton->idCommand;
    info.iImage = pButton->iBitmap;
    info.fsState = static_cast<BYTE>(pButton->fsState ^ TBSTATE_ENABLED);
    info.fsStyle = pButton->fsStyle;
    ::SendMessageA(m_hWnd, TB_SETBUTTONINFOA, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info));
}

// Packs the style into the low word and the flipped state into the high word, the layout of the
// TBBS_ values. An enabled, checked push button gives 0x00010000, which is TBBS_CHECKED; a bad
// index gives 0.
UINT CToolBar::GetButtonStyle(int nIndex) const {
    TBBUTTON button{};
    GetButton(nIndex, &button);
    return MAKELONG(button.fsStyle, button.fsState);
}

// Splits the value the way GetButtonStyle joins it. The starting GetButton rejects a bad index and
// supplies the command and image, which SetButton writes along with the rest.
void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
    TBBUTTON button{};
    if (!GetButton(nIndex, &button)) return;
    button.fsStyle = static_cast<BYTE>(LOWORD(nStyle));
    button.fsState = static_cast<BYTE>(HIWORD(nStyle));
    SetButton(nIndex, &button);
}

// On a bad index the three outputs are set to 0 and nothing reports the failure.
void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
    TBBUTTON button{};
    GetButton(nIndex, &button);
    nID = static_cast<UINT>(button.idCommand);
    nStyle = MAKELONG(button.fsStyle, button.fsState);
    iImage = button.iBitmap;
}

// nStyle uses the TBBS_ layout, with the disabled bit set for a disabled button. Its high word
// replaces the whole state, so marks to be kept must be passed in again.
void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
    TBBUTTON button{};
    if (!GetButton(nIndex, &button)) return;
    button.idCommand = static_cast<int>(nID);
    button.iBitmap = iImage;
    button.fsStyle = static_cast<BYTE>(LOWORD(nStyle));
    button.fsState = static_cast<BYTE>(HIWORD(nStyle));
    SetButton(nIndex, &button);
}

// Lends the bar's handle to the member object, renewed at each call so that it follows a window
// created later. The reference is valid as long as the bar, and through it button states show the
// control's own enabled bit, unflipped.
CToolBarCtrl& CToolBar::GetToolBarCtrl() const {
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
}

// TB_SETPARENT changes which window receives the toolbar's notifications, not the parent in the
// window tree. The base class records the owner even when there is no window yet.
void CToolBar::SetOwner(CWnd* pOwnerWnd) {
    if (m_hWnd) DefWindowProc(TB_SETPARENT, reinterpret_cast<WPARAM>(pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr), 0);
    CControlBar::SetOwner(pOwnerWnd);
}

// Finds the farthest right and bottom edges of the buttons, adds the borders, and never goes below
// the base class size. A bottom edge of 22 with the default borders gives a height of 22 + 3 + 3 =
// 28. Without a window only the borders and the base size count.
CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    LONG right = 0, bottom = 0;
    const int count = m_hWnd ? static_cast<int>(::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        RECT r{};
        // Hidden buttons give no rectangle and so take no part in the size.
        if (!::SendMessageA(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) continue;
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
    }
    CSize size(right + m_cxLeftBorder + m_cxRightBorder, bottom + m_cyTopBorder + m_cyBottomBorder);
    const CSize base = CControlBar::CalcFixedLayout(bStretch, bHorz);
    size.cx = std::max(size.cx, base.cx);
    size.cy = std::max(size.cy, base.cy);
    return size;
}

// Walks the buttons with one CToolCmdUI, whose Enable and SetCheck find their target through
// m_pOther and m_nIndex; both must be right before DoUpdate. Separators are passed over because
// they carry no command.
void CToolBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    CToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0));
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        TBBUTTON button{};
        if (!GetButton(static_cast<int>(state.m_nIndex), &button) || (button.fsStyle & TBSTYLE_SEP)) continue;
        state.m_nID = static_cast<UINT>(button.idCommand);
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

// ---- CToolBarCtrl -------------------------------------------------------------------------------

CToolBarCtrl::CToolBarCtrl() = default;
CToolBarCtrl::~CToolBarCtrl() = default;

// WS_CHILD is added whatever the caller passes. The structure size follows at once, as buttons may
// be added right after this returns.
BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    const INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAME, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID)) return FALSE;
    SetButtonStructSize(sizeof(TBBUTTON));
    return TRUE;
}

void CToolBarCtrl::SetButtonStructSize(int nSize) {
    SendMessage(TB_BUTTONSTRUCTSIZE, static_cast<WPARAM>(nSize), 0);
}
BOOL CToolBarCtrl::SetBitmapSize(SIZE size) {
    return static_cast<BOOL>(SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(size.cx, size.cy)));
}
BOOL CToolBarCtrl::SetButtonSize(SIZE size) {
    return static_cast<BOOL>(SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(size.cx, size.cy)));
}
// The control returns both sizes in one value, width in the low word and height in the high word.
CSize CToolBarCtrl::GetButtonSize() const {
    const auto size = static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE, 0, 0));
    return CSize(LOWORD(size), HIWORD(size));
}
// Takes the bitmap from the resource module by ID. Returns the index of the first new image, the
// base for iBitmap in new buttons, or -1.
int CToolBarCtrl::AddBitmap(int nNumButtons, UINT nBitmapID) {
    TBADDBITMAP add{AfxGetResourceHandle(), nBitmapID};
    return static_cast<int>(SendMessage(TB_ADDBITMAP, static_cast<WPARAM>(nNumButtons), reinterpret_cast<LPARAM>(&add)));
}
// The null instance marks the second field as a bitmap handle.
int CToolBarCtrl::AddBitmap(int nNumButtons, CBitmap* pBitmap) {
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(pBitmap ? pBitmap->GetSafeHandle() : nullptr)};
    return static_cast<int>(SendMessage(TB_ADDBITMAP, static_cast<WPARAM>(nNumButtons), reinterpret_cast<LPARAM>(&add)));
}
BOOL CToolBarCtrl::AddButtons(int nNumButtons, LPTBBUTTON lpButtons) {
    return static_cast<BOOL>(SendMessage(TB_ADDBUTTONSA, static_cast<WPARAM>(nNumButtons), reinterpret_cast<LPARAM>(lpButtons)));
}
BOOL CToolBarCtrl::InsertButton(int nIndex, LPTBBUTTON lpButton) {
    return static_cast<BOOL>(SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpButton)));
}
BOOL CToolBarCtrl::DeleteButton(int nIndex) {
    return static_cast<BOOL>(SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(nIndex), 0));
}
int CToolBarCtrl::GetButtonCount() const {
    return static_cast<int>(SendMessage(TB_BUTTONCOUNT, 0, 0));
}
// Unlike CToolBar::GetButton, this leaves fsState alone: TBSTATE_ENABLED set means enabled.
BOOL CToolBarCtrl::GetButton(int nIndex, LPTBBUTTON lpButton) const {
    return static_cast<BOOL>(SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpButton)));
}
int CToolBarCtrl::CommandToIndex(UINT nID) const {
    return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, nID, 0));
}
// Takes a command ID, as the state calls after it do, and gives -1 when no button has it.
int CToolBarCtrl::GetState(int nID) const {
    return static_cast<int>(SendMessage(TB_GETSTATE, static_cast<WPARAM>(nID), 0));
}
// Replaces the whole state, so leaving out TBSTATE_ENABLED disables the button. The calls below
// change one bit and keep the rest.
BOOL CToolBarCtrl::SetState(int nID, UINT nState) {
    return static_cast<BOOL>(SendMessage(TB_SETSTATE, static_cast<WPARAM>(nID), MAKELONG(nState, 0)));
}
BOOL CToolBarCtrl::EnableButton(int nID, BOOL bEnable) {
    return static_cast<BOOL>(SendMessage(TB_ENABLEBUTTON, static_cast<WPARAM>(nID), MAKELONG(bEnable, 0)));
}
BOOL CToolBarCtrl::CheckButton(int nID, BOOL bCheck) {
    return static_cast<BOOL>(SendMessage(TB_CHECKBUTTON, static_cast<WPARAM>(nID), MAKELONG(bCheck, 0)));
}
BOOL CToolBarCtrl::PressButton(int nID, BOOL bPress) {
    return static_cast<BOOL>(SendMessage(TB_PRESSBUTTON, static_cast<WPARAM>(nID), MAKELONG(bPress, 0)));
}
BOOL CToolBarCtrl::HideButton(int nID, BOOL bHide) {
    return static_cast<BOOL>(SendMessage(TB_HIDEBUTTON, static_cast<WPARAM>(nID), MAKELONG(bHide, 0)));
}
BOOL CToolBarCtrl::Indeterminate(int nID, BOOL bIndeterminate) {
    return static_cast<BOOL>(SendMessage(TB_INDETERMINATE, static_cast<WPARAM>(nID), MAKELONG(bIndeterminate, 0)));
}
BOOL CToolBarCtrl::IsButtonEnabled(int nID) const {
    return SendMessage(TB_ISBUTTONENABLED, static_cast<WPARAM>(nID), 0) != 0;
}
BOOL CToolBarCtrl::IsButtonChecked(int nID) const {
    return SendMessage(TB_ISBUTTONCHECKED, static_cast<WPARAM>(nID), 0) != 0;
}
BOOL CToolBarCtrl::IsButtonPressed(int nID) const {
    return SendMessage(TB_ISBUTTONPRESSED, static_cast<WPARAM>(nID), 0) != 0;
}
BOOL CToolBarCtrl::IsButtonHidden(int nID) const {
    return SendMessage(TB_ISBUTTONHIDDEN, static_cast<WPARAM>(nID), 0) != 0;
}
BOOL CToolBarCtrl::IsButtonIndeterminate(int nID) const {
    return SendMessage(TB_ISBUTTONINDETERMINATE, static_cast<WPARAM>(nID), 0) != 0;
}
// Takes a position, whereas GetRect takes a command ID.
BOOL CToolBarCtrl::GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<BOOL>(SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
}
BOOL CToolBarCtrl::GetRect(int nID, LPRECT lpRect) const {
    return static_cast<BOOL>(SendMessage(TB_GETRECT, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(lpRect)));
}
int CToolBarCtrl::GetHotItem() const {
    return static_cast<int>(SendMessage(TB_GETHOTITEM, 0, 0));
}
// Returns the previous hot item; -1 as the argument clears it.
int CToolBarCtrl::SetHotItem(int nHot) {
    return static_cast<int>(SendMessage(TB_SETHOTITEM, static_cast<WPARAM>(nHot), 0));
}
// Zero or more is the index of the button under the point; a negative result means a separator or
// no button at all.
int CToolBarCtrl::HitTest(LPPOINT ppt) const {
    return static_cast<int>(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(ppt)));
}
// The caller sets cbSize and dwMask first. With TBIF_BYINDEX in the mask, nID is read as a
// position. The result is the button's index, or -1.
int CToolBarCtrl::GetButtonInfo(int nID, TBBUTTONINFOA* ptbbi) const {
    return static_cast<int>(SendMessage(TB_GETBUTTONINFOA, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(ptbbi)));
}
BOOL CToolBarCtrl::SetButtonInfo(int nID, TBBUTTONINFOA* ptbbi) {
    return static_cast<BOOL>(SendMessage(TB_SETBUTTONINFOA, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(ptbbi)));
}
CImageList* CToolBarCtrl::GetImageList() const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TB_GETIMAGELIST, 0, 0)));
}
// Hands back the list used before. The control does not destroy it, so its owner still has to.
CImageList* CToolBarCtrl::SetImageList(CImageList* pImageList) {
    const LRESULT previous = SendMessage(TB_SETIMAGELIST, 0,
                                         reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr));
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(previous));
}
// Call after changing button or bitmap sizes, so that the control works out its own size again.
void CToolBarCtrl::AutoSize() {
    SendMessage(TB_AUTOSIZE, 0, 0);
}
// Redirects the notifications only; unlike CToolBar::SetOwner, it records nothing in this object.
void CToolBarCtrl::SetOwner(CWnd* pWnd) {
    SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(pWnd ? pWnd->m_hWnd : nullptr), 0);
}
HWND CToolBarCtrl::GetToolTips() const {
    return reinterpret_cast<HWND>(SendMessage(TB_GETTOOLTIPS, 0, 0));
}
void CToolBarCtrl::SetToolTips(HWND hTip) {
    SendMessage(TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(hTip), 0);
}
