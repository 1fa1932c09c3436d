// The text and box style pages: what they show of a style and the messages their controls send.
#include "subpage.h"

namespace hierarchy_chart {

void CSubPage::SetValues(const TextStyle*) {}
void CSubPage::SetValues(const BoxStyle*) {}

namespace {

// Sends a page's message to the host.
void Tell(CWnd& page, UINT message, WPARAM wParam, LPARAM lParam) {
    // SendMessage returns once the host has handled the message, so a pointer in lParam need last
    // only for the call. A page without a parent drops the choice.
    if (CWnd* host = page.GetParent()) host->SendMessage(message, wParam, lParam);
}

// Works on the raw control handle, so it can run before DDX_Control has attached a CComboBox. The
// order given becomes the index order as long as the list has no sorting style, since CB_ADDSTRING
// sorts one that has.
void Fill(CWnd& page, int id, std::initializer_list<const char*> items) {
    HWND list = ::GetDlgItem(page.m_hWnd, id);
    for (const char* item : items)
        ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

// The position of the checked button among ids first..last, counted from 1; 0 when none is checked.
int CheckedOf(CWnd& page, int first, int last) {
    // The ids of a group must be consecutive. With 1016 to 1018 and 1017 checked, the result is
    // 1017 - 1016 + 1 = 2.
    for (int id = first; id <= last; ++id)
        if (::IsDlgButtonChecked(page.m_hWnd, id) == BST_CHECKED) return id - first + 1;
    return 0;
}

// Adds each face that has a pitch and family to the font list, once.
int CALLBACK ListFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data) {
    // The enumeration reports a face again for each character set it supports, hence the search of
    // the whole list (from -1) before adding.
    auto* list = reinterpret_cast<CComboBox*>(data);
    if (font->lfPitchAndFamily != 0 && list->FindStringExact(-1, font->lfFaceName) == CB_ERR)
        list->AddString(font->lfFaceName);
    // A nonzero answer keeps the enumeration going; 0 would end it at this face.
    return 1;
}

} // namespace

// ---- the text page --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTextSubPage, CSubPage)
ON_CONTROL(CBN_SELENDOK, IDC_SUB_FONT, &CTextSubPage::OnFontChosen)
ON_CONTROL(CBN_SELENDOK, IDC_SUB_SIZE, &CTextSubPage::OnSizeChosen)
ON_BN_CLICKED(IDC_SUB_BOLD, &CTextSubPage::OnEmphasisClicked)
ON_BN_CLICKED(IDC_SUB_ITALIC, &CTextSubPage::OnEmphasisClicked)
ON_BN_CLICKED(IDC_SUB_UNDERLINE, &CTextSubPage::OnEmphasisClicked)
ON_CONTROL(CBN_SELENDOK, IDC_SUB_TEXTCOLOR, &CTextSubPage::OnTextColourChosen)
ON_CONTROL(CBN_SELENDOK, IDC_SUB_VERTICAL, &CTextSubPage::OnVerticalChosen)
ON_CONTROL(CBN_SELENDOK, IDC_SUB_HORIZONTAL, &CTextSubPage::OnHorizontalChosen)
END_MESSAGE_MAP()

CTextSubPage::CTextSubPage(CWnd* pParent) : CSubPage(IDD_TEXT_SUBPAGE, pParent) {}

// The dialog's initialisation runs inside this call, so the lists are filled when it returns.
// SetValues has an effect only after that.
BOOL CTextSubPage::Create(CWnd* pParent) {
    return CDialog::Create(IDD_TEXT_SUBPAGE, pParent);
}

// Runs in both directions: UpdateData(FALSE) writes the members to the controls, UpdateData(TRUE)
// reads them back. The first run also attaches m_fontList to its control; later runs find it
// attached. A list without a selection gives -1.
void CTextSubPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_SUB_FONT, m_fontList);
    DDX_Check(pDX, IDC_SUB_BOLD, m_bold);
    DDX_Check(pDX, IDC_SUB_ITALIC, m_italic);
    DDX_Check(pDX, IDC_SUB_UNDERLINE, m_underline);
    DDX_CBIndex(pDX, IDC_SUB_SIZE, m_size);
    DDX_CBIndex(pDX, IDC_SUB_HORIZONTAL, m_horizontal);
    DDX_CBIndex(pDX, IDC_SUB_VERTICAL, m_vertical);
}

BOOL CTextSubPage::OnInitDialog() {
    // The fixed lists are filled before the base call, whose exchange selects by index and needs
    // the items to be there. The font list has to wait until after it, because that exchange
    // attaches m_fontList.
    Fill(*this, IDC_SUB_SIZE, {"Extra Small", "Small", "Medium", "Large", "Extra Large"});
    Fill(*this, IDC_SUB_VERTICAL, {"Top", "Middle", "Bottom"});
    Fill(*this, IDC_SUB_HORIZONTAL, {"Left", "Center", "Right"});
    CSubPage::OnInitDialog();
    // Every face of the screen, whatever its name or character set.
    LOGFONTA any{};
    any.lfCharSet = DEFAULT_CHARSET;
    if (HDC screen = ::GetDC(nullptr)) {
        ::EnumFontFamiliesExA(screen, &any, &ListFace, reinterpret_cast<LPARAM>(&m_fontList), 0);
        ::ReleaseDC(nullptr, screen);
    }
    m_fontList.SetFocus();
    SetHelpID(kTextSubPageHelpId);
    return FALSE; // the focus is set
}

void CTextSubPage::SetValues(const TextStyle* style) {
    // Before Create there are no controls to write to. In both cases the members stay as they were
    // too.
    if (!style || !m_hWnd) return;
    m_size = IndexOfSize(style->size);
    m_bold = (style->flags & kTextBold) ? 1 : 0;
    m_italic = (style->flags & kTextItalic) ? 1 : 0;
    m_underline = (style->flags & kTextUnderline) ? 1 : 0;
    // The masked bits are shifted down to list indices: a vertical field of 0x10 becomes 1,
    // "Middle", and a horizontal field of 0x200 becomes 2, "Right". The order of the items filled
    // in OnInitDialog must therefore match these codes.
    m_vertical = static_cast<int>((style->flags & kTextVerticalMask) >> 4);
    m_horizontal = static_cast<int>((style->flags & kTextHorizontalMask) >> 8);
    // Selecting items and setting checks from code raises no CBN_SELENDOK or BN_CLICKED, so
    // showing a style sends nothing back to the host.
    UpdateData(FALSE);
    // The exact face, or nothing when the face is not installed.
    m_fontList.SetCurSel(m_fontList.FindStringExact(-1, style->fontName.c_str()));
}

void CTextSubPage::OnFontChosen() {
    UpdateData(TRUE);
    const int chosen = m_fontList.GetCurSel();
    if (chosen < 0) return;
    CString face;
    m_fontList.GetLBText(chosen, face);
    // The text belongs to the local CString and is gone when this handler returns; a host that
    // keeps the name has to copy it.
    Tell(*this, kMsgFontName, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(face)));
}

void CTextSubPage::OnSizeChosen() {
    UpdateData(TRUE);
    // The message carries the list position, 0 for "Extra Small" to 4 for "Extra Large", not the
    // size stored in the style. Without a selection m_size is -1, which as a WPARAM would turn
    // into a huge number.
    if (m_size >= 0) Tell(*this, kMsgTextSize, static_cast<WPARAM>(m_size), 0);
}

void CTextSubPage::OnEmphasisClicked() {
    UpdateData(TRUE);
    // Whichever button was clicked, the state of all three goes out together; an emphasis switched
    // off shows as a missing bit.
    const uint32_t flags = (m_bold ? uint32_t(kTextBold) : 0u) | (m_italic ? uint32_t(kTextItalic) : 0u) |
                           (m_underline ? uint32_t(kTextUnderline) : 0u);
    Tell(*this, kMsgTextFlags, static_cast<WPARAM>(flags), 0);
}

void CTextSubPage::OnTextColourChosen() {
    UpdateData(TRUE);
    // No member is exchanged for this list, so the control is asked directly. The message tells
    // that a colour was chosen, not which one.
    if (::SendDlgItemMessageA(m_hWnd, IDC_SUB_TEXTCOLOR, CB_GETCURSEL, 0, 0) >= 0) Tell(*this, kMsgTextColour, 0, 0);
}

void CTextSubPage::OnVerticalChosen() {
    UpdateData(TRUE);
    if (m_vertical >= 0) Tell(*this, kMsgVertical, static_cast<WPARAM>(m_vertical), 0);
}

void CTextSubPage::OnHorizontalChosen() {
    UpdateData(TRUE);
    if (m_horizontal >= 0) Tell(*this, kMsgHorizontal, static_cast<WPARAM>(m_horizontal), 0);
}

// ---- the box page ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBoxSubPage, CSubPage)
ON_BN_CLICKED(IDC_SUB_SOLID, &CBoxSubPage::OnLineStyleClicked)
ON_BN_CLICKED(IDC_SUB_DOTTED, &CBoxSubPage::OnLineStyleClicked)
ON_BN_CLICKED(IDC_SUB_DASHED, &CBoxSubPage::OnLineStyleClicked)
ON_CONTROL(CBN_SELENDOK, IDC_SUB_LINECOLOR, &CBoxSubPage::OnLineColourChosen)
ON_CONTROL(CBN_SELENDOK, IDC_SUB_BORDER, &CBoxSubPage::OnBorderChosen)
ON_BN_CLICKED(IDC_SUB_SHADOW, &CBoxSubPage::OnShadowClicked)
ON_BN_CLICKED(IDC_SUB_SQUARE, &CBoxSubPage::OnShapeClicked)
ON_BN_CLICKED(IDC_SUB_RECTANGLE, &CBoxSubPage::OnShapeClicked)
ON_BN_CLICKED(IDC_SUB_CIRCLE, &CBoxSubPage::OnShapeClicked)
ON_BN_CLICKED(IDC_SUB_OVAL, &CBoxSubPage::OnShapeClicked)
END_MESSAGE_MAP()

CBoxSubPage::CBoxSubPage(CWnd* pParent) : CSubPage(IDD_BOX_SUBPAGE, pParent) {}

BOOL CBoxSubPage::Create(CWnd* pParent) {
    return CDialog::Create(IDD_BOX_SUBPAGE, pParent);
}

void CBoxSubPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_SUB_SHADOW, m_shadow);
    DDX_CBIndex(pDX, IDC_SUB_LINECOLOR, m_lineColour);
    DDX_CBIndex(pDX, IDC_SUB_BORDER, m_border);
}

BOOL CBoxSubPage::OnInitDialog() {
    Fill(*this, IDC_SUB_BORDER, {"Thin", "Medium", "Thick"});
    CSubPage::OnInitDialog();
    // Must be set before the focus moves: a radio button can send BN_CLICKED merely on getting the
    // focus, and OnLineStyleClicked would report that as a choice.
    m_firstFill = 1;
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_SUB_SOLID));
    return FALSE; // the focus is set
}

void CBoxSubPage::SetValues(const BoxStyle* style) {
    if (!style || !m_hWnd) return;
    m_shadow = style->shadow ? 1 : 0;
    // The border value serves directly as the list index, so 0 shows "Thin" and 2 "Thick".
    m_border = style->border;
    UpdateData(FALSE);
    const uint32_t line = style->flags & kLineMask;
    const uint32_t shape = style->flags & kShapeMask;
    // The line field counts from 1 in the order of the button ids: 2 checks id 1017 and clears the
    // other two. A value that fits no button leaves all three clear.
    for (int id = IDC_SUB_SOLID; id <= IDC_SUB_DASHED; ++id)
        ::CheckDlgButton(m_hWnd, id, line == uint32_t(id - IDC_SUB_SOLID + 1) ? BST_CHECKED : BST_UNCHECKED);
    // The same scheme one byte higher: a shape field of 0x300 matches 3 << 8 and checks id 1023.
    for (int id = IDC_SUB_SQUARE; id <= IDC_SUB_OVAL; ++id)
        ::CheckDlgButton(m_hWnd, id, shape == uint32_t(id - IDC_SUB_SQUARE + 1) << 8 ? BST_CHECKED : BST_UNCHECKED);
    if (m_firstFill) {
        // The focus lands on the page's checked line style; that is no choice of the user's.
        if (const int checked = CheckedOf(*this, IDC_SUB_SOLID, IDC_SUB_DASHED))
            ::SetFocus(::GetDlgItem(m_hWnd, IDC_SUB_SOLID + checked - 1));
        // Cleared only after the focus has moved, so that a click raised by the move is still
        // swallowed. It is cleared as well when no line style is checked; otherwise later clicks
        // would never be reported.
        m_firstFill = 0;
    }
}

void CBoxSubPage::OnLineStyleClicked() {
    if (m_firstFill) return;
    UpdateData(TRUE);
    // Sends 1 to 3, the same numbers SetValues compares with the style's line field, or 0 if no
    // button is checked.
    Tell(*this, kMsgLineStyle, static_cast<WPARAM>(CheckedOf(*this, IDC_SUB_SOLID, IDC_SUB_DASHED)), 0);
}

void CBoxSubPage::OnLineColourChosen() {
    UpdateData(TRUE);
    // The colour index travels in lParam, unlike the border, shadow and shape values, which use
    // wParam.
    if (m_lineColour >= 0) Tell(*this, kMsgLineColour, 0, static_cast<LPARAM>(m_lineColour));
}

void CBoxSubPage::OnBorderChosen() {
    UpdateData(TRUE);
    if (m_border >= 0) Tell(*this, kMsgBorder, static_cast<WPARAM>(m_border), 0);
}

void CBoxSubPage::OnShadowClicked() {
    UpdateData(TRUE);
    Tell(*this, kMsgShadow, static_cast<WPARAM>(m_shadow), 0);
}

void CBoxSubPage::OnShapeClicked() {
    UpdateData(TRUE);
    // Sends the plain position, 1 to 4, without the shift by 8 that the style's flags use: id 1023
    // goes out as 3, not 0x300.
    Tell(*this, kMsgShape, static_cast<WPARAM>(CheckedOf(*this, IDC_SUB_SQUARE, IDC_SUB_OVAL)), 0);
}

} // namespace hierarchy_chart
