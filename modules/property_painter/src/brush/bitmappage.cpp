/*
 * Lets the user give a brush style a picture: a file picked in the browser goes into the style at
 * the page's width and height, and the picture editor can replace it with a cropped block. A new
 * selection and a changed size both pass through ApplySelection, which also drops the last crop.
 * Each successful change redraws the pane's preview and marks the pane modified. SetStyle may come
 * before the window exists; it then only stores the style.
 */
#include "bitmappage.h"

#include "brusheditor.h"
#include "brushshared.h"
#include "resource.h"

#include <coredb/styles.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace bitmappage {
constexpr const char* kImageTypes = "bmp|gif|jpeg|jpg|png|tiff|tif";

} // namespace bitmappage

BEGIN_MESSAGE_MAP(CEditBitmapDlg, CBrushKindPage)
ON_NOTIFY(TVN_SELCHANGED, IDC_BM_FILES, &CEditBitmapDlg::OnSelChanged)
ON_NOTIFY(NM_DBLCLK, IDC_BM_FILES, &CEditBitmapDlg::OnDoubleClick)
END_MESSAGE_MAP()

CEditBitmapDlg::CEditBitmapDlg(CEditBrushstyleDlg* pane, DrawingStruct* drawing)
    : CBrushKindPage(pane, drawing, IDD_EDIT_BITMAP) {}

CEditBitmapDlg::~CEditBitmapDlg() {
    // The window goes while the object is still a CEditBitmapDlg, so messages sent during its
    // destruction find the members alive.
    if (m_hWnd) DestroyWindow();
}

void CEditBitmapDlg::ShowSize(int id, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetItemText(m_hWnd, id, text);
}

BOOL CEditBitmapDlg::OnInitDialog() {
    CBrushKindPage::OnInitDialog();
    m_browser.SubclassDlgItem(IDC_BM_FILES, this);
    m_browser.Fill(bitmappage::kImageTypes, nullptr);
    ShowSize(IDC_BM_WIDTH, m_width);
    ShowSize(IDC_BM_HEIGHT, m_height);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BM_ADVANCED), FALSE);
    SetHelpID(IDD_EDIT_BRUSHSTYLE); // the editor's help
    m_active = 1;
    // Repeats the call for a style set before the window existed, which could not enable the
    // controls then.
    SetStyle(m_style);
    return TRUE;
}

void CEditBitmapDlg::SetStyle(LONG style) {
    m_style = style;
    if (!m_hWnd) return;
    for (int id : {IDC_BM_FILES, IDC_BM_WIDTH, IDC_BM_HEIGHT})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), style != 0);
    if (m_browser.m_hWnd) m_browser.SelectItem(nullptr);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BM_ADVANCED), FALSE);
}

void CEditBitmapDlg::ApplySelection() {
    char path[MAX_PATH];
    const bool picked = m_style && m_table && m_browser.GetSelectedPath(path, TRUE, TRUE);
    // A file the host cannot read leaves the style as it was; Advanced still opens it, to say so.
    if (picked && BrushStyleSetBitmap(m_table, m_style, path, 0, 0, m_width, m_height)) {
        m_pane->m_preview.Redraw();
        m_pane->SetModified(1, 1);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BM_ADVANCED), picked);
    // The crop belonged to the previous file or size, so the next opening of the editor starts
    // from the full picture.
    m_crop = RECT{0, 0, 0, 0};
}

void CEditBitmapDlg::OnSelChanged(NMHDR*, LRESULT* result) {
    ApplySelection();
    *result = 0;
}

void CEditBitmapDlg::OnDoubleClick(NMHDR*, LRESULT* result) {
    OnAdvanced();
    *result = 0;
}

void CEditBitmapDlg::OnAdvanced() {
    char path[MAX_PATH];
    if (!m_style || !m_browser.GetSelectedPath(path, TRUE, TRUE)) return;
    const bool cropped = !(m_crop.left == m_crop.right && m_crop.top == m_crop.bottom);
    // The corners are inclusive: a 64 x 32 picture starts as 0, 0, 63, 31.
    RECT crop = cropped ? m_crop : RECT{0, 0, m_width - 1, m_height - 1};
    // Only a size of 0 reports a bad file; with -1 left in place, a null block ends quietly.
    int size = -1;
    const LPCSTR caption = AfxGetAppName();
    void* block = gdpOpenPictureEditor(m_pane->m_hWnd, caption ? caption : "", path, &size, &crop, m_limits);
    if (!block) {
        if (size == 0) BrushMessage(m_hWnd, IDS_BM_BADFILE, nullptr, MB_OK);
        return;
    }
    // The style gets a copy from the database allocator, made before the editor's block is handed
    // back in the call below.
    void* copy = size > 0 ? DBAPINewEx(size_t(size)) : nullptr;
    if (copy) std::memcpy(copy, block, size_t(size));
    gdpOpenPictureEditor(nullptr, nullptr, block, nullptr, nullptr, nullptr);
    if (!copy) return;
    m_crop = crop;
    BrushStyleSetBitmapData(m_table, m_style, copy);
    m_pane->m_preview.Redraw();
    m_pane->SetModified(1, 1);
}

// Text after the digits is ignored: "12px" gives 12, an empty text 0, and "2147483648" stops at
// 0x80000000, which ValidateField can still compare without overflow.
long long CEditBitmapDlg::ReadSize(const char* text) {
    // A decimal integer as atoi reads it (leading spaces, a sign, digits), bounded: more digits than
    // an int holds read as a value past every limit.
    const char* p = text ? text : "";
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        if (value > 0x7FFFFFFFLL) {
            value = 0x80000000LL;
            break;
        }
    }
    return negative ? -value : value;
}

BOOL CEditBitmapDlg::ValidateField(HWND control) {
    // The range message takes the focus from the field, and the EN_KILLFOCUS that follows would
    // validate the same text again.
    if (m_guard) return FALSE;
    if (!control) control = ::GetFocus();
    const int id = control && ::GetParent(control) == m_hWnd ? ::GetDlgCtrlID(control) : 0;
    if (id != IDC_BM_WIDTH && id != IDC_BM_HEIGHT) return FALSE;
    m_guard = 1;
    const bool width = id == IDC_BM_WIDTH;
    int& stored = width ? m_width : m_height;
    // The limits are ordered least width, least height, greatest width, greatest height.
    const int low = width ? m_limits[0] : m_limits[1];
    const int high = width ? m_limits[2] : m_limits[3];
    const long long value = ReadSize(ControlText(control).c_str());
    if (value < low || value > high) {
        BrushMessage(m_hWnd, IDS_BM_RANGE, nullptr, MB_OK);
        ShowSize(id, stored);
    } else if (value != stored) {
        // Stored first, because ApplySelection reads m_width and m_height.
        stored = int(value);
        ApplySelection();
    }
    m_guard = 0;
    return TRUE;
}

BOOL CEditBitmapDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == EN_KILLFOCUS && lParam) ValidateField(reinterpret_cast<HWND>(lParam));
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BM_ADVANCED) {
        OnAdvanced();
        return TRUE;
    }
    return CBrushKindPage::OnCommand(wParam, lParam);
}

BOOL CEditBitmapDlg::PreTranslateMessage(MSG* pMsg) {
    // Enter in a size field is used up here, even when the value is refused, so the dialog does
    // not act on it as well.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && ValidateField(nullptr)) return TRUE;
    return CBrushKindPage::PreTranslateMessage(pMsg);
}
