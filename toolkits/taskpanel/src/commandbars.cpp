// The toolbar and its controls: buttons, popup buttons with a menu, and combo boxes over a combo box
// window; loaded from a TOOLBAR resource, laid out in rows at a width, updated through the owner.
#include "taskpanel/commandbars.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kitdraw.h"

namespace commandbars_impl {

// CreateToolBar registers this name and creates the window with it, so both uses must stay the
// same string.
constexpr const char* kBarClass = "XTPToolBar";
constexpr WORD kToolbarVersion = 1;
constexpr int kBorder = 2;    // round the controls
// Reserved by the layout and used again by OnPaint to place the separator line, so the two stay in
// step through this one value.
constexpr int kSeparator = 6; // before a control that begins a group
constexpr int kPopupArrow = 10;
constexpr COLORREF kFace = RGB(236, 233, 216);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kLight = RGB(255, 255, 255);
constexpr COLORREF kHot = RGB(193, 210, 238);
constexpr COLORREF kHotFrame = RGB(49, 106, 197);
constexpr COLORREF kChecked = RGB(225, 230, 232);

// A control's state set by an update handler.
class ControlCmdUI : public CCmdUI {
public:
    explicit ControlCmdUI(CXTPControl* control) : m_control(control) {}
    void Enable(BOOL bOn) override {
        // DoUpdate looks at this flag afterwards: once a handler has decided, the "disable if
        // there is no handler" step must not overrule it.
        m_bEnableChanged = TRUE;
        m_control->SetEnabled(bOn);
    }
    void SetCheck(int nCheck) override { m_control->SetChecked(nCheck); }
    void SetRadio(BOOL bOn) override { m_control->SetChecked(bOn ? 1 : 0); }
    // Text set by a handler is dropped, so the caption, and with it the width used by the layout,
    // stays as loaded.
    void SetText(LPCSTR) override {}

private:
    CXTPControl* m_control;
};

// Every item of a menu (and its submenus) through the target's update handlers.
void UpdateMenu(HMENU menu, CCmdTarget* target) {
    // FromHandle gives a wrapper that does not own the menu. CCmdUI needs it as m_pMenu so that
    // Enable and SetCheck act on the menu item at m_nIndex.
    CMenu* wrapper = CMenu::FromHandle(menu);
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            UpdateMenu(sub, target);
            continue;
        }
        const UINT id = ::GetMenuItemID(menu, i);
        // 0 is a separator and -1 an item without a command of its own; neither can be routed to a
        // handler.
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_nIndexMax = static_cast<UINT>(count);
        ui.m_pMenu = wrapper;
        // FALSE leaves an item without an update handler in the state it already has instead of
        // greying it.
        ui.DoUpdate(target, FALSE);
    }
}

} // namespace commandbars_impl

using commandbars_impl::kBarClass;
using commandbars_impl::kBorder;
using commandbars_impl::kChecked;
using commandbars_impl::kFace;
using commandbars_impl::kHot;
using commandbars_impl::kHotFrame;
using commandbars_impl::kLight;
using commandbars_impl::kPopupArrow;
using commandbars_impl::kSeparator;
using commandbars_impl::kShadow;
using commandbars_impl::kToolbarVersion;
using commandbars_impl::ControlCmdUI;
using commandbars_impl::UpdateMenu;
using xtp_impl::Contains;
using xtp_impl::Frame;
using xtp_impl::Height;
using xtp_impl::Width;

// ---- controls -----------------------------------------------------------------------------------
CXTPControl::CXTPControl(UINT nID) : m_nID(nID) {}

CXTPControl::~CXTPControl() = default;

void CXTPControl::SetEnabled(BOOL bEnabled) {
    // Brought to 0 or 1 first, so that another nonzero value does not count as a change against a
    // stored TRUE.
    bEnabled = bEnabled != FALSE;
    // OnUpdateCmdUI comes through here on every update pass; leaving early when nothing changed
    // avoids needless repainting.
    if (m_bEnabled == bEnabled) return;
    m_bEnabled = bEnabled;
    if (m_pParent && m_pParent->GetSafeHwnd()) m_pParent->InvalidateRect(&m_rc, FALSE);
}

void CXTPControl::SetChecked(int nChecked) {
    // The raw value is kept, and Draw treats every nonzero value as checked.
    if (m_nChecked == nChecked) return;
    m_nChecked = nChecked;
    if (m_pParent && m_pParent->GetSafeHwnd()) m_pParent->InvalidateRect(&m_rc, FALSE);
}

CSize CXTPControl::GetSize(CSize sizeImage) const {
    // The 7 pixels are the room round the picture. With a 16 by 15 image a plain button is 23 by
    // 22. Text is estimated at 8 pixels a character, not measured: a caption of 5 characters gives
    // 16 + 7 + 40 + 4 = 67 beside a picture, and 7 + 40 = 47 on its own, where the picture's width
    // is taken off again.
    int width = sizeImage.cx + 7;
    if (m_nStyle == CBST_CAPTION || m_nStyle == CBST_ICONANDCAPTION)
        width += 8 * static_cast<int>(m_strCaption.GetLength()) + (m_nStyle == CBST_CAPTION ? -sizeImage.cx : 4);
    return CSize(width, sizeImage.cy + 7);
}

void CXTPControl::Draw(CDC& dc, BOOL bHot, BOOL bPressed) {
    const RECT r = m_rc;
    // Pressed or checked wins over hot. A checked control under the mouse gets the hot fill but
    // keeps the sunken frame; while pressed it has the checked fill. A disabled control that is
    // not checked shows no hot state.
    if (bPressed || m_nChecked) {
        dc.FillSolidRect(&r, bHot && !bPressed ? kHot : kChecked);
        Frame(dc, r, kShadow, kLight);
    } else if (bHot && m_bEnabled) {
        dc.FillSolidRect(&r, kHot);
        Frame(dc, r, kHotFrame, kHotFrame);
    }
    // Picture and text move one pixel right and down together, which makes the button look pushed
    // in.
    const int shift = (bPressed || m_nChecked) ? 1 : 0;
    CXTPImageManager* images = m_pParent ? m_pParent->GetImageManager() : XTPImageManager();
    const CSize image = m_pParent ? m_pParent->GetImageSize() : CSize(16, 15);
    int x = r.left + 3 + shift;
    if (m_nStyle != CBST_CAPTION) {
        // The picture is centred in the height: 22 high with a 15 high image leaves (22 - 15) / 2
        // = 3 above it. The result is ignored, so an id without a picture leaves its place blank
        // and the caption does not move.
        images->Draw(dc.GetSafeHdc(), GetIconId(), POINT{x, r.top + (Height(r) - image.cy) / 2 + shift}, m_bEnabled);
        x += image.cx + 4;
    }
    if (m_nStyle == CBST_CAPTION || m_nStyle == CBST_ICONANDCAPTION) {
        RECT text{x, r.top + shift, r.right - 2, r.bottom + shift};
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(m_bEnabled ? RGB(0, 0, 0) : kShadow);
        dc.DrawText(m_strCaption, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
}

// Reached from the toolbar's OnLButtonUp when press and release hit the same control. Derived
// controls replace it to do something other than send their own id.
void CXTPControl::OnClick() {
    if (m_pParent && m_bEnabled) m_pParent->SendCommand(m_nID);
}

// ---- popup buttons ------------------------------------------------------------------------------
CXTPControlPopup::CXTPControlPopup(UINT nID) : CXTPControl(nID) {}

CXTPControlPopup::~CXTPControlPopup() {
    SetMenu(nullptr);
}

BOOL CXTPControlPopup::LoadMenu(UINT nIDMenu) {
    // Loaded before the old menu is given up, so a failed load leaves the present menu in use.
    HMENU loaded = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDMenu));
    if (!loaded) return FALSE;
    SetMenu(nullptr);
    m_hLoaded = loaded;
    // A menu resource loads as a bar whose first entry holds the popup to show. m_hMenu then
    // points into m_hLoaded, and m_hLoaded stays the handle to destroy.
    HMENU sub = ::GetSubMenu(loaded, 0);
    m_hMenu = sub ? sub : loaded;
    return TRUE;
}

// Takes ownership of hMenu and destroys what was held before; null just lets go, as the destructor
// does.
void CXTPControlPopup::SetMenu(HMENU hMenu) {
    // DestroyMenu also destroys submenus. When m_hMenu is a part of m_hLoaded, only the outer
    // handle may be destroyed, otherwise the same menu would go twice.
    if (m_hLoaded)
        ::DestroyMenu(m_hLoaded);
    else if (m_hMenu)
        ::DestroyMenu(m_hMenu);
    m_hLoaded = nullptr;
    m_hMenu = hMenu;
}

CSize CXTPControlPopup::GetSize(CSize sizeImage) const {
    CSize size = CXTPControl::GetSize(sizeImage);
    size.cx += kPopupArrow;
    return size;
}

void CXTPControlPopup::Draw(CDC& dc, BOOL bHot, BOOL bPressed) {
    CXTPControl::Draw(dc, bHot, bPressed);
    // The arrow that tells a menu: a small triangle at the right.
    const int cx = m_rc.right - kPopupArrow / 2 - 1, cy = (m_rc.top + m_rc.bottom) / 2 - 1;
    // Three rows of 5, 3 and 1 pixels, each starting one pixel further right. With m_rc.right =
    // 100, cx is 94 and the rows cover 92 to 96, 93 to 95 and 94.
    for (int i = 0; i < 3; ++i)
        dc.FillSolidRect(cx - 2 + i, cy + i, 5 - 2 * i, 1, m_bEnabled ? RGB(0, 0, 0) : kShadow);
}

void CXTPControlPopup::OnClick() {
    if (!m_pParent || !m_hMenu || !m_bEnabled) return;
    CWnd* owner = m_pParent->GetOwner();
    // The menu is tracked with the toolbar as its window, so its items are brought up to date
    // against the owner here, just before they are shown.
    if (owner) UpdateMenu(m_hMenu, owner);
    POINT at{m_rc.left, m_rc.bottom};
    ::ClientToScreen(m_pParent->GetSafeHwnd(), &at);
    // With TPM_RETURNCMD the choice comes back as the result instead of as a WM_COMMAND message; 0
    // means the user closed the menu without choosing.
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(m_hMenu, TPM_RETURNCMD | TPM_LEFTALIGN,
                                                           at.x, at.y, 0, m_pParent->GetSafeHwnd(), nullptr));
    if (chosen) m_pParent->SendCommand(chosen);
}

// ---- combo boxes --------------------------------------------------------------------------------
CXTPControlComboBox::CXTPControlComboBox(UINT nID) : CXTPControl(nID) {}

CXTPControlComboBox::~CXTPControlComboBox() = default;

// Makes the combo box window once the control has a parent with a window. Until then the strings,
// selection and text live in the members, and they are copied into the window here. A second call
// does nothing.
void CXTPControlComboBox::OnAttached() {
    if (m_pCombo || !m_pParent || !m_pParent->GetSafeHwnd()) return;
    auto combo = std::make_unique<CComboBox>();
    // There is no CBS_SORT, so the window keeps the strings in the order added and its indexes
    // agree with those of m_strings.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP |
                        (m_bList ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL);
    // Before the first layout m_rc has no height, so a provisional size is used; SetRect moves the
    // window later.
    const RECT r = Height(m_rc) > 0 ? m_rc : RECT{0, 0, m_nWidth, 22};
    // The window gets the control's id, by which the toolbar's OnCommand finds the control again.
    // On failure m_pCombo stays null and the control goes on working from its members.
    if (!combo->Create(style, r, m_pParent, m_nID)) return;
    for (const CString& s : m_strings)
        combo->AddString(s);
    // Must follow the strings, as an index can be selected only once its string is in the list. A
    // selection takes precedence over free text.
    if (m_nCurSel >= 0)
        combo->SetCurSel(m_nCurSel);
    else if (!m_strText.IsEmpty())
        combo->SetWindowText(m_strText);
    m_pCombo = std::move(combo);
}

int CXTPControlComboBox::AddString(LPCSTR lpszString) {
    // Null is stored as an empty string, in both the member list and the window, so the indexes
    // stay equal.
    m_strings.emplace_back(lpszString ? lpszString : "");
    if (m_pCombo) m_pCombo->AddString(lpszString ? lpszString : "");
    return GetCount() - 1;
}

void CXTPControlComboBox::ResetContent() {
    m_strings.clear();
    m_nCurSel = -1;
    m_strText.Empty();
    if (m_pCombo) m_pCombo->ResetContent();
}

CString CXTPControlComboBox::GetLBText(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_strings[static_cast<size_t>(nIndex)] : CString();
}

int CXTPControlComboBox::FindStringExact(int nStartAfter, LPCSTR lpszString) const {
    if (!lpszString) return CB_ERR;
    // The search begins after nStartAfter, so -1 covers the whole list and 2 starts at index 3. It
    // compares case-sensitively and does not wrap round to the start, unlike the combo box's own
    // exact search.
    for (int i = std::max(nStartAfter + 1, 0); i < GetCount(); ++i)
        if (std::strcmp(m_strings[static_cast<size_t>(i)].GetString(), lpszString) == 0) return i;
    return CB_ERR;
}

int CXTPControlComboBox::SetCurSel(int nIndex) {
    // An index outside the list, -1 included, clears the selection and is answered with CB_ERR.
    if (nIndex < 0 || nIndex >= GetCount()) {
        m_nCurSel = -1;
        if (m_pCombo) m_pCombo->SetCurSel(-1);
        return CB_ERR;
    }
    m_nCurSel = nIndex;
    m_strText = m_strings[static_cast<size_t>(nIndex)];
    if (m_pCombo) m_pCombo->SetCurSel(nIndex);
    return nIndex;
}

int CXTPControlComboBox::GetCurSel() const {
    // The user changes the selection in the window without m_nCurSel being told, so the window is
    // asked whenever there is one.
    return m_pCombo && m_pCombo->GetSafeHwnd() ? m_pCombo->GetCurSel() : m_nCurSel;
}

CString CXTPControlComboBox::GetEditText() const {
    // Without a window the stored text answers; with one, the window holds what the user typed.
    if (!m_pCombo || !m_pCombo->GetSafeHwnd()) return m_strText;
    CString text;
    m_pCombo->GetWindowText(text);
    return text;
}

void CXTPControlComboBox::SetEditText(LPCSTR lpszText) {
    m_strText = lpszText ? lpszText : "";
    if (m_pCombo && m_pCombo->GetSafeHwnd()) m_pCombo->SetWindowText(m_strText);
}

CSize CXTPControlComboBox::GetSize(CSize sizeImage) const {
    // At least 22 high: a 15 high image gives 15 + 7 = 22, a 24 high one 31. The width is fixed
    // and does not depend on the strings.
    return CSize(m_nWidth, std::max<int>(sizeImage.cy + 7, 22));
}

void CXTPControlComboBox::SetRect(const RECT& rc) {
    m_rc = rc;
    if (!m_pCombo || !m_pCombo->GetSafeHwnd()) return;
    // An empty place hides the window; a later layout with a real height shows it again.
    if (Height(rc) <= 0) {
        ::ShowWindow(m_pCombo->GetSafeHwnd(), SW_HIDE);
        return;
    }
    m_pCombo->MoveWindow(rc.left, rc.top, Width(rc), Height(rc), FALSE);
    ::ShowWindow(m_pCombo->GetSafeHwnd(), SW_SHOW);
}

void CXTPControlComboBox::Draw(CDC& dc, BOOL bHot, BOOL bPressed) {
    // The window draws itself; the frame round it marks the control.
    Frame(dc, m_rc, kShadow, kShadow);
}

// ---- the toolbar --------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CXTPToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CXTPToolBar, CControlBar)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_SIZE()
END_MESSAGE_MAP()

CXTPToolBar::CXTPToolBar() = default;

CXTPToolBar::~CXTPToolBar() {
    // The tip and the controls, with their combo box windows, go before the toolbar window they
    // belong to.
    m_pTip.reset();
    m_controls.clear();
    if (m_hWnd) DestroyWindow();
}

BOOL CXTPToolBar::CreateToolBar(DWORD dwStyle, CWnd* pParentWnd, UINT nID) {
    xtp_impl::RegisterKitClass(kBarClass);
    // The CBRS_ bits describe the control bar and are not window styles. They are taken out here
    // and kept in m_dwStyle.
    const DWORD windowStyle = (dwStyle & ~static_cast<DWORD>(CBRS_ALL)) | WS_CHILD;
    if (!CWnd::Create(kBarClass, "", windowStyle, RECT{0, 0, 0, 0}, pParentWnd, nID)) return FALSE;
    m_dwStyle = dwStyle & CBRS_ALL;
    if (m_dwStyle & CBRS_TOOLTIPS) {
        auto tip = std::make_unique<CToolTipCtrl>();
        if (tip->Create(this)) {
            const RECT none{0, 0, 0, 0};
            // A single tool with id 1 serves all controls. It starts with an empty rectangle,
            // OnMouseMove moves it over the hot control, and the text callback asks OnNotify for
            // the words. If the tip cannot be made, the bar works without it.
            tip->AddTool(this, LPSTR_TEXTCALLBACK, &none, 1);
            m_pTip = std::move(tip);
        }
    }
    return TRUE;
}

CXTPImageManager* CXTPToolBar::GetImageManager() const {
    return m_pImageManager ? m_pImageManager : XTPImageManager();
}

CXTPControl* CXTPToolBar::GetControl(int nIndex) const {
    return nIndex >= 0 && nIndex < GetControlCount() ? m_controls[static_cast<size_t>(nIndex)].get() : nullptr;
}

CXTPControl* CXTPToolBar::FindControl(UINT nID) const {
    for (const auto& control : m_controls)
        if (control->GetID() == nID) return control.get();
    return nullptr;
}

// The toolbar owns pControl from here on, so it must come from new and must not be deleted by the
// caller. Nothing is laid out: the control gets its place at the next CalcDockingLayout with
// bCommit. FALSE for bBeginGroup leaves the control's own setting alone.
CXTPControl* CXTPToolBar::AddControl(CXTPControl* pControl, BOOL bBeginGroup) {
    if (!pControl) return nullptr;
    m_controls.emplace_back(pControl);
    // Set before OnAttached, which needs the parent to create a child window.
    pControl->m_pParent = this;
    if (bBeginGroup) pControl->SetBeginGroup(TRUE);
    if (m_hWnd) pControl->OnAttached();
    return pControl;
}

void CXTPToolBar::RemoveAllControls() {
    // Both point into m_controls and would dangle once it is cleared.
    m_pHot = m_pPressed = nullptr;
    m_controls.clear();
    if (m_hWnd) Invalidate(FALSE);
}

BOOL CXTPToolBar::LoadToolBar(UINT nIDResource, BOOL bLoadIcons) {
    if (!m_hWnd) return FALSE;
    HINSTANCE instance = AfxGetResourceHandle();
    HRSRC found = ::FindResourceA(instance, MAKEINTRESOURCEA(nIDResource), MAKEINTRESOURCEA(241));
    if (!found) return FALSE;
    const DWORD size = ::SizeofResource(instance, found);
    const auto* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(instance, found)));
    // The resource is a row of 16-bit words, low byte first: version, image width, image height,
    // count, then the ids from word 4.
    auto word = [&](size_t i) { return static_cast<WORD>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
    if (!bytes || size < 8 || word(0) != kToolbarVersion) return FALSE;
    const WORD width = word(1), height = word(2), count = word(3);
    // Four header words take 8 bytes and each id 2, so three entries need at least 14. The old
    // controls are removed only after these checks, so a bad resource leaves the toolbar as it
    // was.
    if (size < 8 + 2 * static_cast<size_t>(count) || width == 0 || height == 0) return FALSE;
    m_szImage = CSize(width, height);
    RemoveAllControls();
    std::vector<UINT> pictures; // the bitmap's pieces, one per button
    bool group = false;
    CWnd* owner = GetOwner();
    for (size_t i = 0; i < count; ++i) {
        const UINT id = word(4 + i);
        // An id of 0 is a separator. It makes no control but marks the next one as the start of a
        // group; several in a row count once, and one before the first control is ignored.
        if (id == 0) {
            group = !m_controls.empty();
            continue;
        }
        // Separators have no piece in the bitmap, so just the buttons' ids are collected: the n-th
        // id here takes the n-th piece.
        pictures.push_back(id);
        // Starts empty, so an id without a string gives an empty caption and tool tip.
        char text[1024] = "";
        ::LoadStringA(instance, id, text, sizeof text);
        const std::string full = text;
        // The string holds caption and tool tip with a line feed between: "Open a file\nOpen"
        // gives the caption "Open a file" and the tip "Open". Without a line feed both get the
        // whole string.
        const size_t lf = full.find('\n');
        const std::string caption = full.substr(0, lf);
        const std::string tip = lf == std::string::npos ? full : full.substr(lf + 1);
        COMMANDBARS_CREATECONTROL create{id, CString(caption.c_str()), this, TRUE, nullptr};
        CXTPControl* control = nullptr;
        // The owner may supply a control of its own by a nonzero answer and pControl, and the
        // toolbar then owns it. An answer without a control falls back to a plain button.
        if (owner && owner->GetSafeHwnd() &&
            owner->SendMessage(WM_COMMANDBARS_CREATECONTROL, 0, reinterpret_cast<LPARAM>(&create)) != 0)
            control = create.pControl;
        if (!control) control = new CXTPControl(id);
        // What the owner's control already carries is kept; only what is missing is filled in. The
        // caption is read from create, so a handler's change to it counts.
        if (control->GetID() == 0) control->SetID(id);
        if (control->GetCaption().IsEmpty()) control->SetCaption(create.strCaption);
        if (control->GetTooltip().IsEmpty()) control->SetTooltip(tip.c_str());
        AddControl(control, group ? TRUE : FALSE);
        group = false;
    }
    // For a toolbar without a manager of its own the pictures go into the shared one and replace
    // those that the same ids had there.
    if (bLoadIcons && !pictures.empty())
        GetImageManager()->SetIcons(nIDResource, pictures.data(), static_cast<int>(pictures.size()), m_szImage);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    CalcDockingLayout(std::max<int>(Width(client), 1), TRUE, TRUE);
    Invalidate(FALSE);
    return TRUE;
}

// Places the controls in rows (bHorz) or in one column and returns the size needed; without
// bCommit it only measures. Three buttons of 23 by 22 at length 60: the limit is 58, two fit at 2
// to 25 and 25 to 48, the third would end at 71 and starts a row at y = 24. The height is 24 + 22
// + 2 = 48.
CSize CXTPToolBar::CalcDockingLayout(int nLength, BOOL bHorz, BOOL bCommit) {
    int x = kBorder, y = kBorder, line = 0, extent = 0;
    // Stays above kBorder even for a length of 0, which OnSize may pass.
    const int limit = std::max(nLength - kBorder, kBorder + 1);
    std::vector<RECT> places;
    places.reserve(m_controls.size());
    for (const auto& control : m_controls) {
        const CSize size = control->GetSize(m_szImage);
        if (bHorz) {
            const bool rowStart = x == kBorder;
            int gap = control->GetBeginGroup() && !rowStart ? kSeparator : 0;
            // The first control of a row is never wrapped, so one wider than the toolbar gets a
            // row to itself. A wrapped control drops its separator gap, as the new row already
            // parts it from the last.
            if (!rowStart && x + gap + size.cx > limit) {
                // A new row.
                y += line;
                x = kBorder;
                line = 0;
                gap = 0;
            }
            x += gap;
            places.push_back(RECT{x, y, x + size.cx, y + size.cy});
            x += size.cx;
            line = std::max<int>(line, size.cy);
            extent = std::max(extent, x);
        } else {
            if (control->GetBeginGroup() && y > kBorder) y += kSeparator;
            places.push_back(RECT{x, y, x + size.cx, y + size.cy});
            y += size.cy;
            extent = std::max<int>(extent, x + size.cx);
        }
    }
    if (bCommit)
        for (size_t i = 0; i < m_controls.size(); ++i)
            m_controls[i]->SetRect(places[i]);
    if (bHorz) return CSize(nLength, (m_controls.empty() ? 0 : y + line) + kBorder);
    return CSize(extent + kBorder, std::max(y + kBorder, nLength));
}

CSize CXTPToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    // So long a length that ordinary controls stay in one row.
    const CSize size = CalcDockingLayout(32767, bHorz, FALSE);
    if (!bHorz) return size;
    // The horizontal layout returns the length it was given, so the real width is added up here:
    // three buttons of 23 give 2 + 69 + 2 = 73.
    int width = kBorder;
    for (const auto& control : m_controls)
        width += control->GetSize(m_szImage).cx + (control->GetBeginGroup() ? kSeparator : 0);
    return CSize(bStretch ? 32767 : width + kBorder, size.cy);
}

void CXTPToolBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (!pTarget) return;
    for (size_t i = 0; i < m_controls.size(); ++i) {
        CXTPControl* control = m_controls[i].get();
        // Controls under manual update keep the state the program gave them, and id 0 has no
        // command to ask about.
        if (control->IsManualUpdate() || control->GetID() == 0) continue;
        ControlCmdUI ui(control);
        ui.m_nID = control->GetID();
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_nIndexMax = static_cast<UINT>(m_controls.size());
        ui.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

CXTPControl* CXTPToolBar::HitTest(CPoint point) const {
    for (const auto& control : m_controls)
        if (Contains(control->GetRect(), point)) return control.get();
    return nullptr;
}

void CXTPToolBar::SendCommand(UINT nID) const {
    CWnd* owner = GetOwner();
    // Looks like a menu command: notification code 0 and no control window. It is sent, not
    // posted, so the owner has handled it on return.
    if (owner && owner->GetSafeHwnd()) owner->SendMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
}

BOOL CXTPToolBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT code = HIWORD(wParam), id = LOWORD(wParam);
    // The combo box windows are children of the toolbar, so their notifications arrive here. A
    // selection is passed to the owner as the control's plain command; other codes go to the base
    // class.
    if (lParam && (code == CBN_SELENDOK || code == CBN_SELCHANGE)) {
        if (CXTPControl* control = FindControl(id); control && control->GetType() == CBC_COMBOBOX) {
            SendCommand(id);
            return TRUE;
        }
    }
    return CControlBar::OnCommand(wParam, lParam);
}

BOOL CXTPToolBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->code == TTN_NEEDTEXTA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        const CString text = m_pHot ? m_pHot->GetTooltip() : CString();
        // The buffer in the structure is fixed, so a longer tip is cut. strncpy writes no
        // terminator in that case, hence the explicit one. lpszText points into the structure
        // because text is gone after the return.
        std::strncpy(info->szText, text.GetString(), sizeof info->szText - 1);
        info->szText[sizeof info->szText - 1] = 0;
        info->lpszText = info->szText;
        if (pResult) *pResult = 0;
        return TRUE;
    }
    return CControlBar::OnNotify(wParam, lParam, pResult);
}

void CXTPToolBar::OnLButtonDown(UINT nFlags, CPoint point) {
    CXTPControl* control = HitTest(point);
    if (!control || !control->GetEnabled() || control->GetType() == CBC_COMBOBOX) return;
    m_pPressed = control;
    // With the capture the button-up message arrives even when the mouse has left the toolbar, so
    // m_pPressed is always cleared by it.
    SetCapture();
    InvalidateRect(&control->m_rc, FALSE);
}

void CXTPToolBar::OnLButtonUp(UINT nFlags, CPoint point) {
    CXTPControl* pressed = m_pPressed;
    // Cleared before OnClick, which may open a menu or run a command for a long time; the button
    // must not stay drawn as pressed meanwhile.
    m_pPressed = nullptr;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    if (!pressed) return;
    InvalidateRect(&pressed->m_rc, FALSE);
    // Letting go elsewhere cancels the click. This stays the last use of pressed, because the
    // command's handler may remove the controls.
    if (HitTest(point) == pressed) pressed->OnClick();
}

void CXTPToolBar::OnMouseMove(UINT nFlags, CPoint point) {
    CXTPControl* hot = HitTest(point);
    if (hot != m_pHot) {
        if (m_pHot) InvalidateRect(&m_pHot->m_rc, FALSE);
        m_pHot = hot;
        if (hot) InvalidateRect(&hot->m_rc, FALSE);
        if (m_pTip) {
            const RECT none{0, 0, 0, 0};
            // Hides the tip of the previous control before the tool moves; with no control under
            // the mouse the empty rectangle keeps a tip from showing.
            m_pTip->Pop();
            m_pTip->SetToolRect(this, 1, hot ? &hot->m_rc : &none);
        }
    }
    if (m_pTip) {
        // The tooltip control does not see the toolbar's mouse messages by itself, so an
        // equivalent one is built for it to time its showing.
        MSG msg{m_hWnd, WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y), 0, {point.x, point.y}};
        m_pTip->RelayEvent(&msg);
    }
}

void CXTPToolBar::OnSize(UINT nType, int cx, int cy) {
    CalcDockingLayout(cx, TRUE, TRUE);
    Invalidate(FALSE);
}

BOOL CXTPToolBar::OnEraseBkgnd(CDC* pDC) {
    // OnPaint fills the whole client area, so erasing first would only flicker.
    return TRUE;
}

void CXTPToolBar::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    dc.FillSolidRect(&client, kFace);
    dc.FillSolidRect(client.left, client.bottom - 1, Width(client), 1, kShadow);
    for (const auto& control : m_controls) {
        const RECT r = control->GetRect();
        if (Height(r) <= 0) continue;
        // A control at the left border starts a row, or stands in a column, and has no gap to draw
        // in.
        if (control->GetBeginGroup() && r.left > kBorder) {
            // Centres the two-pixel line in the gap of 6: for r.left = 50 the gap is 44 to 49 and
            // the line takes 46 and 47.
            const int x = r.left - kSeparator / 2 - 1;
            dc.FillSolidRect(x, r.top + 3, 1, Height(r) - 6, kShadow);
            dc.FillSolidRect(x + 1, r.top + 3, 1, Height(r) - 6, kLight);
        }
        control->Draw(dc, control.get() == m_pHot, control.get() == m_pPressed);
    }
}
