// The resizing dialog: layouts from templates by orientation, resize flags, and the splitter.
#include <uictrls/resizingdialog.h>

#include <gxres.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

namespace {

// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND parent, HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    // GetWindowRect answers in screen coordinates, so both corners are converted to the parent's
    // client area before the rectangle can be used with MoveWindow on the child.
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ScreenToClient(parent, &a);
    ::ScreenToClient(parent, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

// The left and top are kept and an inverted extent becomes zero: left 50 and right 40 give a width
// of 0, not -10.
void Place(HWND window, const RECT& r) {
    ::MoveWindow(window, r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top), TRUE);
}

// Sizes kept by RememberSize, by template.
std::map<UINT, SIZE>& RememberedSizes() {
    // The map is built on first use and then stays, so a size outlives the dialog object that
    // stored it.
    static std::map<UINT, SIZE> sizes;
    return sizes;
}

constexpr float kDefaultFactor = 0.3f;

// The finite test has to come first, because clamp passes a NaN through unchanged. So 1.7 becomes
// 1, -0.2 becomes 0, and NaN or an infinity becomes 0.3.
float SaneFactor(float factor) {
    if (!std::isfinite(factor)) return kDefaultFactor;
    return std::clamp(factor, 0.0f, 1.0f);
}

// The split area of two controls along the split axis: its start, its length less the splitter, and
// the splitter's thickness.
struct SplitArea {
    LONG start;
    LONG available;
    LONG thickness;
};

// The first control must be the left or upper one. With first.left 0, second.right 206 and a
// splitter 6 wide, the result is start 0, available 200, thickness 6. Gaps between the controls
// count as available length, and a span shorter than the splitter gives 0.
SplitArea AreaOf(const RECT& first, const RECT& second, const RECT* splitter, BOOL bSideBySide) {
    const LONG start = bSideBySide ? first.left : first.top;
    const LONG end = bSideBySide ? second.right : second.bottom;
    LONG thickness = 0;
    if (splitter) thickness = bSideBySide ? splitter->right - splitter->left : splitter->bottom - splitter->top;
    thickness = std::max<LONG>(0, thickness);
    return SplitArea{start, std::max<LONG>(0, end - start - thickness), thickness};
}

} // namespace

IMPLEMENT_DYNAMIC(CResizingDialog, CDialog)

BEGIN_MESSAGE_MAP(CResizingDialog, CDialog)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CResizingDialog::CResizingDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_nIDTemplate(nIDTemplate) {}

CResizingDialog::~CResizingDialog() = default;

// Both cached layouts are dropped so that LoadLayout reads the new templates when it next needs
// them. No window is moved here.
void CResizingDialog::SetTemplates(UINT nTemplate0, UINT nTemplate1) {
    m_nTemplates[0] = nTemplate0;
    m_nTemplates[1] = nTemplate1;
    m_layouts[0] = Layout{};
    m_layouts[1] = Layout{};
}

void CResizingDialog::RememberSize(BOOL bRemember) {
    m_bRememberSize = bRemember;
}

// Each orientation has its own list, and a second call for the same control overwrites its entry
// instead of adding one. The flags take effect at the next ApplyLayout, which moves only the
// controls listed here.
void CResizingDialog::SetControlInfo(UINT nID, DWORD dwFlags, int nOrientation, DWORD nData) {
    std::vector<ControlInfo>& infos = m_controls[nOrientation & 1];
    for (ControlInfo& info : infos)
        if (info.nID == nID) {
            info.dwFlags = dwFlags;
            info.nData = nData;
            return;
        }
    infos.push_back(ControlInfo{nID, dwFlags, nData});
}

// The first entry with the ID wins where a template repeats one, and rect is left untouched on
// FALSE. The layout must already be loaded, since this only searches it.
BOOL CResizingDialog::GetBaseRect(int nOrientation, UINT nID, RECT& rect) const {
    for (const auto& [id, r] : m_layouts[nOrientation & 1].rects)
        if (id == nID) {
            rect = r;
            return TRUE;
        }
    return FALSE;
}

void CResizingDialog::LoadLayout(int nOrientation) {
    Layout& layout = m_layouts[nOrientation & 1];
    if (layout.bLoaded || !m_hWnd) return;
    // The layout as created is put in place first and gives way only to a template that parses
    // completely. With no template, or one that can't be read, the orientation keeps the created
    // positions, and the copied bLoaded keeps OnInitDialog's layout from being fetched again.
    layout = m_created;
    const UINT templateId = m_nTemplates[nOrientation & 1];
    if (!templateId) return;
    HINSTANCE resources = AfxGetResourceHandle();
    HRSRC found = ::FindResourceA(resources, MAKEINTRESOURCEA(templateId), RT_DIALOG);
    HGLOBAL loaded = found ? ::LoadResource(resources, found) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    gx::DialogTemplateInfo info;
    if (!data || !gx::ParseDialogTemplate(data, ::SizeofResource(resources, found), info)) return;
    Layout fromTemplate;
    fromTemplate.bLoaded = TRUE;
    // Template sizes are in dialog units, which MapDialogRect turns into pixels by this dialog's
    // font. With base units of 8 by 16, a template of 100 by 50 units becomes 200 by 100 pixels.
    RECT client{0, 0, info.cx, info.cy};
    ::MapDialogRect(m_hWnd, &client);
    fromTemplate.size = SIZE{client.right, client.bottom};
    for (const gx::DialogItemInfo& item : info.items) {
        RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
        ::MapDialogRect(m_hWnd, &r);
        fromTemplate.rects.emplace_back(item.id, r);
    }
    layout = std::move(fromTemplate);
}

void CResizingDialog::SetOrientation(int nOrientation) {
    nOrientation &= 1;
    // The force flag counts for one call: it lets that call lay out the controls even if the
    // orientation is unchanged, and is cleared before the early returns.
    const BOOL force = m_bForceOrientation;
    m_bForceOrientation = FALSE;
    if (nOrientation == m_nOrientation && !force) return;
    // Recorded before the window test, so an orientation chosen ahead of creation is kept for the
    // first layout.
    m_nOrientation = nOrientation;
    if (!m_hWnd) return;
    LoadLayout(nOrientation);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ApplyLayout(client.right, client.bottom);
}

// Positions are worked out from the layout's base rectangles and not from where the controls stand
// now, so repeated sizing can't pile up errors. A control with no stretch flag still goes back to
// its base rectangle, which is what moves it when the orientation changes.
void CResizingDialog::ApplyLayout(int cx, int cy) {
    if (!m_hWnd) return;
    LoadLayout(m_nOrientation);
    const Layout& layout = m_layouts[m_nOrientation];
    const LONG dx = cx - layout.size.cx, dy = cy - layout.size.cy;
    for (const ControlInfo& info : m_controls[m_nOrientation]) {
        RECT r;
        HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(info.nID));
        if (!control || !GetBaseRect(m_nOrientation, info.nID, r)) continue;
        // Only the right edge moves, and it stops at the left one. For a control from 10 to 110 in
        // a layout 300 wide, a client width of 350 gives right 160, while 150 would give -40 and
        // is held at 10.
        if (info.dwFlags & (RSZ_STRETCH_WIDTH | RSZ_SIDE_STRETCH_WIDTH)) r.right = std::max(r.left, r.right + dx);
        if (info.dwFlags & (RSZ_STRETCH_HEIGHT | RSZ_SIDE_STRETCH_HEIGHT)) r.bottom = std::max(r.top, r.bottom + dy);
        Place(control, r);
    }
}

// The comparison is strict, so a square or empty client area counts as stacked.
BOOL CResizingDialog::IsSideBySide(int cx, int cy) {
    return cx > cy;
}

BOOL CResizingDialog::IsNeedToChangeOrientation(int cx, int cy) {
    return (IsSideBySide(cx, cy) ? 1 : 0) != m_nOrientation;
}

BOOL CResizingDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // The controls as the dialog's own template placed them: the layout of an orientation without one.
    m_created = Layout{};
    m_created.bLoaded = TRUE;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_created.size = SIZE{client.right, client.bottom};
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        m_created.rects.emplace_back(static_cast<UINT>(::GetDlgCtrlID(child)), ChildRect(m_hWnd, child));
    // A size message may have filled these before m_created was ready, so they are cleared and
    // loaded afresh from here on.
    m_layouts[0] = Layout{};
    m_layouts[1] = Layout{};
    // Restoring the size comes last because MoveWindow can send WM_SIZE at once, and OnSize then
    // needs m_created and the cleared layouts.
    if (m_bRememberSize) {
        auto it = RememberedSizes().find(m_nIDTemplate);
        if (it != RememberedSizes().end()) {
            RECT r{};
            ::GetWindowRect(m_hWnd, &r);
            POINT at{r.left, r.top};
            // MoveWindow takes parent client coordinates for a child window but screen coordinates
            // for a top-level one.
            if (HWND parent = ::GetParent(m_hWnd); parent && (GetStyle() & WS_CHILD)) ::ScreenToClient(parent, &at);
            ::MoveWindow(m_hWnd, at.x, at.y, it->second.cx, it->second.cy, TRUE);
        }
    }
    return TRUE;
}

void CResizingDialog::OnSize(UINT, int cx, int cy) {
    if (!m_hWnd) return;
    if (IsNeedToChangeOrientation(cx, cy)) {
        SetOrientation(IsSideBySide(cx, cy) ? RSZ_ORIENTATION_SIDE : RSZ_ORIENTATION_STACKED);
        // SetOrientation has already applied the layout for the current client area, so a second
        // pass isn't needed.
        return;
    }
    ApplyLayout(cx, cy);
}

void CResizingDialog::OnDestroy() {
    if (m_bRememberSize && m_hWnd) {
        RECT r{};
        ::GetWindowRect(m_hWnd, &r);
        // The outer window size is stored, frame included, because that is what MoveWindow expects
        // in OnInitDialog. The key is the dialog's own template, not the orientation templates.
        RememberedSizes()[m_nIDTemplate] = SIZE{r.right - r.left, r.bottom - r.top};
    }
    DefWindowProc(WM_DESTROY, 0, 0);
}

void CResizingDialog::OnLButtonDown(UINT nFlags, CPoint point) {
    DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

// ---- the split ----------------------------------------------------------------------------------

float ApplySplitFactor(CWnd* pWnd, CWnd* pFirst, CWnd* pSecond, UINT nSplitterID, float fFactor, BOOL bSideBySide) {
    fFactor = SaneFactor(fFactor);
    // The cleaned factor is returned even if a window is missing, so the result is always within 0
    // to 1.
    if (!pWnd || !pWnd->m_hWnd || !pFirst || !pFirst->m_hWnd || !pSecond || !pSecond->m_hWnd) return fFactor;
    const HWND parent = pWnd->m_hWnd;
    RECT first = ChildRect(parent, pFirst->m_hWnd);
    RECT second = ChildRect(parent, pSecond->m_hWnd);
    HWND splitter = ::GetDlgItem(parent, static_cast<int>(nSplitterID));
    RECT bar{};
    if (splitter) bar = ChildRect(parent, splitter);
    const SplitArea area = AreaOf(first, second, splitter ? &bar : nullptr, bSideBySide);
    // With factor 0.3, start 0, available 200 and a splitter 6 thick, the share is 60: the first
    // control ends at 60, the splitter covers 60 to 66 and the second control starts at 66.
    const LONG share = static_cast<LONG>(std::lround(static_cast<double>(fFactor) * area.available));
    const LONG firstEnd = area.start + share;
    const LONG secondStart = firstEnd + area.thickness;
    if (bSideBySide) {
        // The far edge stays put unless the splitter alone is longer than the span. Then it moves
        // out to secondStart, so the second control is empty and not inverted.
        const LONG end = std::max(second.right, secondStart);
        first.right = firstEnd;
        bar = RECT{firstEnd, first.top, secondStart, first.bottom};
        second.left = secondStart;
        second.right = end;
    } else {
        const LONG end = std::max(second.bottom, secondStart);
        first.bottom = firstEnd;
        bar = RECT{first.left, firstEnd, first.right, secondStart};
        second.top = secondStart;
        second.bottom = end;
    }
    Place(pFirst->m_hWnd, first);
    if (splitter) Place(splitter, bar);
    Place(pSecond->m_hWnd, second);
    return fFactor;
}

// The point is in pWnd's client coordinates. A return of 0 means the press wasn't on a visible
// splitter, or a window was missing, and nothing was moved; a split that was applied returns more
// than 0.
float SplitConnectedWindows(CWnd* pWnd, CWnd* pFirst, CWnd* pSecond, UINT nSplitterID, POINT point,
                            BOOL bSideBySide) {
    if (!pWnd || !pWnd->m_hWnd || !pFirst || !pFirst->m_hWnd || !pSecond || !pSecond->m_hWnd) return 0.0f;
    const HWND parent = pWnd->m_hWnd;
    HWND splitter = ::GetDlgItem(parent, static_cast<int>(nSplitterID));
    if (!splitter || !(::GetWindowLongA(splitter, GWL_STYLE) & WS_VISIBLE)) return 0.0f;
    const RECT bar = ChildRect(parent, splitter);
    if (!::PtInRect(&bar, point)) return 0.0f;
    // Where in the splitter the press was: the splitter keeps that grip while it follows the mouse.
    const LONG grip = bSideBySide ? point.x - bar.left : point.y - bar.top;
    LONG at = bSideBySide ? point.x : point.y;
    ::SetCapture(parent);
    MSG msg;
    while (::PeekMessageA(&msg, parent, WM_MOUSEMOVE, WM_LBUTTONUP, PM_REMOVE)) {
        // The message range from WM_MOUSEMOVE to WM_LBUTTONUP also takes in WM_LBUTTONDOWN, which
        // is removed without changing the position.
        if (msg.message == WM_LBUTTONDOWN) continue;
        const CPoint moved(msg.lParam);
        at = bSideBySide ? moved.x : moved.y;
        if (msg.message == WM_LBUTTONUP) break;
    }
    // Capture is released only if the parent still holds it, so a window that took it meanwhile
    // keeps it.
    if (::GetCapture() == parent) ::ReleaseCapture();
    const RECT first = ChildRect(parent, pFirst->m_hWnd);
    const RECT second = ChildRect(parent, pSecond->m_hWnd);
    const SplitArea area = AreaOf(first, second, &bar, bSideBySide);
    float factor = 0.0f;
    if (area.available > 0) {
        // A press at 103 on a splitter starting at 100 has grip 3. Moved to 153 with start 0 and
        // available 200, the share is 150 and the factor 0.75. The clamp keeps the splitter
        // between the two outer edges.
        const LONG share = std::clamp<LONG>(at - grip - area.start, 0, area.available);
        factor = static_cast<float>(static_cast<double>(share) / area.available);
    }
    factor = ApplySplitFactor(pWnd, pFirst, pSecond, nSplitterID, factor, bSideBySide);
    // A splitter pushed fully to the start has factor 0, which would read as no split, so the
    // smallest normal float is returned in its place.
    return std::max(factor, FLT_MIN);
}
