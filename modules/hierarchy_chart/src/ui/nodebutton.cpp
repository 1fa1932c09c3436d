/*
 * Draws the picture buttons of a dialog and makes the focused one the dialog's default button.
 * Attach binds a control and loads its picture into an image list, which DrawItem centres on the
 * face, handing a disabled button to DrawDisabled. The focus handlers move the default mark to the
 * button and back, and DrawItem asks DialogDefault whether to draw the default frame. Attach has
 * to come first, since the drawing relies on the image list and size it sets.
 */
#include "nodebutton.h"

#include <commctrl.h>

namespace hierarchy_chart {

namespace {

constexpr COLORREF kButtonMaskColour = RGB(255, 0, 255);

// An 8 x 8 halftone: every other pixel, alternating from row to row.
HBRUSH HalftoneBrush() {
    // 0x55 is 01010101 and 0xAA is 10101010, so neighbouring rows are shifted by one pixel. Rows
    // are WORDs because CreateBitmap expects each line to fill whole words.
    const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = bits ? CreatePatternBrush(bits) : nullptr;
    // The brush doesn't need the bitmap once it is made. The caller owns the brush and must delete
    // it; it is null if either step failed.
    if (bits) DeleteObject(bits);
    return brush;
}

void Shrink(RECT& r, int by) {
    r.left += by;
    r.top += by;
    r.right -= by;
    r.bottom -= by;
}

} // namespace

CMyODButton::CMyODButton() = default;
CMyODButton::~CMyODButton() = default;

BEGIN_MESSAGE_MAP(CMyODButton, CButton)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL CMyODButton::Attach(UINT id, CWnd* dialog, UINT bitmapId) {
    // FALSE means only that the control could not be bound; a failed picture leaves m_images
    // empty, which DrawItem tests.
    if (!SubclassDlgItem(id, dialog)) return FALSE;
    HBITMAP bitmap = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(bitmapId));
    BITMAP info{};
    if (!bitmap || GetObjectA(bitmap, sizeof info, &info) != sizeof info) {
        if (bitmap) DeleteObject(bitmap);
        return TRUE; // a button without a picture still works
    }
    m_size = SIZE{info.bmWidth, info.bmHeight};
    if (m_images.Create(info.bmWidth, info.bmHeight, ILC_COLOR24 | ILC_MASK, 1, 1))
        ImageList_AddMasked(m_images.m_hImageList, bitmap, kButtonMaskColour);
    DeleteObject(bitmap);
    return TRUE;
}

// Asks the dialog first. If it holds no default number, the first child with the default button
// style counts, and failing that IDOK. An owner-drawn button can't be found by the style, since
// BS_OWNERDRAW takes the place of BS_DEFPUSHBUTTON in the type bits.
UINT CMyODButton::DialogDefault() const {
    CWnd* dialog = GetParent();
    if (!dialog) return 0;
    const LRESULT def = dialog->SendMessage(DM_GETDEFID);
    if (HIWORD(def) == DC_HASDEFID) return LOWORD(def);
    for (HWND c = ::GetWindow(dialog->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        if ((::GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return ::GetDlgCtrlID(c);
    return IDOK;
}

void CMyODButton::OnSetFocus(CWnd* pOldWnd) {
    const UINT own = static_cast<UINT>(GetDlgCtrlID());
    const UINT previous = DialogDefault();
    // If the button is already the default, the number remembered earlier stays; otherwise
    // OnKillFocus would give the default back to this same button.
    if (previous != own) m_previousDefault = previous;
    if (CWnd* dialog = GetParent()) dialog->SendMessage(DM_SETDEFID, own);
    DefWindowProc(WM_SETFOCUS, reinterpret_cast<WPARAM>(pOldWnd ? pOldWnd->m_hWnd : nullptr), 0);
}

// The old button loses the focus before the new one gets it. Going from A to B with IDOK as the
// default, A restores IDOK first and B then remembers IDOK, not A. If something else has become
// the default meanwhile, it is left alone.
void CMyODButton::OnKillFocus(CWnd* pNewWnd) {
    DefWindowProc(WM_KILLFOCUS, reinterpret_cast<WPARAM>(pNewWnd ? pNewWnd->m_hWnd : nullptr), 0);
    CWnd* dialog = GetParent();
    if (dialog && m_previousDefault && DialogDefault() == static_cast<UINT>(GetDlgCtrlID()))
        dialog->SendMessage(DM_SETDEFID, m_previousDefault);
    Invalidate();
}

// Gives the picture an engraved look: a mask of its shape, thinned by the halftone, is painted in
// the highlight colour and then in the shadow colour.
void CMyODButton::DrawDisabled(HDC dc, int x, int y) {
    const int w = m_size.cx, h = m_size.cy;
    HDC mask = CreateCompatibleDC(dc);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP maskBitmap = CreateDIBSection(mask, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Either object may have failed; whatever was made is released and the picture is left out.
    if (!mask || !maskBitmap) {
        if (maskBitmap) DeleteObject(maskBitmap);
        if (mask) DeleteDC(mask);
        return;
    }
    HGDIOBJ oldMaskBitmap = SelectObject(mask, maskBitmap);
    // Black where the picture has pixels, white where it is transparent.
    PatBlt(mask, 0, 0, w, h, WHITENESS);
    ImageList_Draw(m_images.m_hImageList, 0, mask, 0, 0, ILD_MASK);
    // Every other pixel of the picture hidden by the halftone: DPo turns a pattern 1 bit white.
    HBRUSH halftone = HalftoneBrush();
    // A monochrome pattern takes its colours from the target: 0 bits get the text colour, 1 bits
    // the background colour. With black and white the OR below leaves a pixel alone or makes it
    // white.
    SetTextColor(mask, RGB(0, 0, 0));
    SetBkColor(mask, RGB(255, 255, 255));
    HGDIOBJ oldMaskBrush = SelectObject(mask, halftone);
    PatBlt(mask, 0, 0, w, h, 0x00FA0089);
    SelectObject(mask, oldMaskBrush);

    // PSDPxax: the brush where the mask is black, the face where it is white.
    constexpr DWORD kPaintThroughMask = 0x00B8074A;
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
    HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldBrush = SelectObject(dc, highlight);
    // The highlight is offset by one pixel to the right and down and painted first, so the shadow
    // covers it where the two meet.
    BitBlt(dc, x + 1, y + 1, w, h, mask, 0, 0, kPaintThroughMask);
    SelectObject(dc, shadow);
    BitBlt(dc, x, y, w, h, mask, 0, 0, kPaintThroughMask);
    SelectObject(dc, oldBrush);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    DeleteObject(highlight);
    DeleteObject(shadow);
    if (halftone) DeleteObject(halftone);
    // A bitmap can't be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(mask, oldMaskBitmap);
    DeleteObject(maskBitmap);
    DeleteDC(mask);
}

void CMyODButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    HDC dc = dis->hDC;
    RECT r = dis->rcItem;
    const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
    const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
    const bool focused = (dis->itemState & ODS_FOCUS) != 0;
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &r, face);
    DeleteObject(face);
    // The default frame takes the outermost pixel on each side, and the edge is drawn inside it.
    if (DialogDefault() == dis->CtlID) {
        HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
        FrameRect(dc, &r, frame);
        DeleteObject(frame);
        Shrink(r, 1);
    }
    RECT edge = r;
    DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    if (m_images.m_hImageList) {
        // A picture 16 wide on a face 24 wide starts 4 pixels in; a pressed button shifts it by 1
        // to the right and down, to 5.
        int x = r.left + ((r.right - r.left) - m_size.cx) / 2;
        int y = r.top + ((r.bottom - r.top) - m_size.cy) / 2;
        if (pressed) ++x, ++y;
        if (disabled)
            DrawDisabled(dc, x, y);
        else
            ImageList_Draw(m_images.m_hImageList, 0, dc, x, y, ILD_TRANSPARENT);
    }
    if (focused && !disabled) {
        // Measured from the full item rectangle, so the focus mark stays in place whether or not
        // the default frame has shrunk r.
        RECT f = dis->rcItem;
        Shrink(f, 4);
        DrawFocusRect(dc, &f);
    }
}

} // namespace hierarchy_chart
