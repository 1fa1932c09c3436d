// The layout dialog.
#include "layoutdlg.h"

#include "resource.h"
#include "webpubutil.h"

#include <commctrl.h>

namespace layoutdlg {

// Loaded without LR_SHARED, so the caller owns the icon and must destroy it.
HICON LoadPositionIcon(UINT id) {
    return static_cast<HICON>(LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, 0));
}

// OnInitDialog pairs this list with its icon array by index, so both must keep the same order.
const int kPositionButtons[4] = {IDC_WP_ABOVE, IDC_WP_BELOW, IDC_WP_RIGHT, IDC_WP_LEFT};

} // namespace layoutdlg

using namespace layoutdlg;

BEGIN_MESSAGE_MAP(CLayoutDlg, CDialog)
    ON_BN_CLICKED(IDC_WP_INCLUDE_TEXT, &CLayoutDlg::OnIncludeText)
    ON_BN_CLICKED(IDC_WP_ABOVE, &CLayoutDlg::OnPosition)
    ON_BN_CLICKED(IDC_WP_BELOW, &CLayoutDlg::OnPosition)
    ON_BN_CLICKED(IDC_WP_RIGHT, &CLayoutDlg::OnPosition)
    ON_BN_CLICKED(IDC_WP_LEFT, &CLayoutDlg::OnPosition)
    ON_BN_CLICKED(IDC_WP_RESET, &CLayoutDlg::OnReset)
    ON_BN_CLICKED(IDC_WP_LAYOUT_HELP, &CLayoutDlg::OnHelpButton)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

CLayoutDlg::CLayoutDlg(CWnd* pParent)
    : CDialog(IDD_WP_LAYOUT, pParent), m_hIconAbove(LoadPositionIcon(IDI_WP_ABOVE)),
      m_hIconBelow(LoadPositionIcon(IDI_WP_BELOW)), m_hIconRight(LoadPositionIcon(IDI_WP_RIGHT)),
      m_hIconLeft(LoadPositionIcon(IDI_WP_LEFT)) {}

CLayoutDlg::~CLayoutDlg() {
    for (HICON icon : {m_hIconAbove, m_hIconBelow, m_hIconRight, m_hIconLeft})
        if (icon) DestroyIcon(icon);
}

// The exchange stops at the first field that fails: if the width is no number, the title has
// already been copied but the fields after it keep their old values.
void CLayoutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_WP_HEIGHT_SPIN, m_spinHeight);
    DDX_Control(pDX, IDC_WP_WIDTH_SPIN, m_spinWidth);
    DDX_Text(pDX, IDC_WP_TITLE, m_strTitle);
    DDX_Text(pDX, IDC_WP_WIDTH, m_nWidth);
    DDX_Text(pDX, IDC_WP_HEIGHT, m_nHeight);
    DDX_Check(pDX, IDC_WP_INCLUDE_TEXT, m_bIncludeText);
    DDX_Text(pDX, IDC_WP_TEXT, m_strText);
    DDX_Radio(pDX, IDC_WP_ABOVE, m_nPosition);
}

// Without a record the members stay as they are. A space name shown in place of an empty title is
// stored as the title when OnOK writes back.
void CLayoutDlg::LoadFromRecord() {
    if (!m_pRecord) return;
    m_strTitle = m_pRecord->strTitle.IsEmpty() ? m_pRecord->strName : m_pRecord->strTitle;
    m_bIncludeText = m_pRecord->bIncludeText;
    m_nWidth = m_pRecord->nWidth;
    m_nHeight = m_pRecord->nHeight;
    m_nPosition = m_pRecord->nTextPosition;
    m_strText = m_pRecord->strText;
}

// Goes by the member, not the check box, so callers must bring m_bIncludeText up to date first.
void CLayoutDlg::EnableTextControls() {
    for (int id : kPositionButtons)
        if (CWnd* button = GetDlgItem(id)) button->EnableWindow(m_bIncludeText);
    if (CWnd* text = GetDlgItem(IDC_WP_TEXT)) text->EnableWindow(m_bIncludeText);
}

BOOL CLayoutDlg::OnInitDialog() {
    // Must come before the base call, whose data exchange fills the controls from these members.
    LoadFromRecord();
    const HICON icons[4] = {m_hIconAbove, m_hIconBelow, m_hIconRight, m_hIconLeft};
    for (int i = 0; i < 4; ++i)
        ::SendDlgItemMessageA(m_hWnd, kPositionButtons[i], BM_SETIMAGE, IMAGE_ICON, LPARAM(icons[i]));
    CDialog::OnInitDialog();
    // The spin members are attached to their controls during the base call, so the ranges cannot
    // be set earlier.
    m_spinHeight.SetRange32(8, 16000);
    m_spinWidth.SetRange32(8, 16000);
    EnableTextControls();
    return TRUE;
}

void CLayoutDlg::OnIncludeText() {
    UpdateData(TRUE);
    EnableTextControls();
}

void CLayoutDlg::OnPosition() {
    UpdateData(TRUE);
}

// The record is written only in OnOK, so this brings back the values the dialog opened with and
// drops later edits.
void CLayoutDlg::OnReset() {
    LoadFromRecord();
    EnableTextControls();
    UpdateData(FALSE);
}

void CLayoutDlg::OnOK() {
    // On invalid input the dialog stays open and the record is untouched.
    if (!UpdateData(TRUE)) return;
    // EndDialog only ends the modal loop once this handler returns, so the members can still be
    // copied below. Without a record the dialog still closes with IDOK.
    EndDialog(IDOK);
    if (!m_pRecord) return;
    m_pRecord->bIncludeText = m_bIncludeText;
    m_pRecord->nWidth = m_nWidth;
    m_pRecord->nHeight = m_nHeight;
    m_pRecord->strText = m_strText;
    m_pRecord->strTitle = m_strTitle;
    m_pRecord->nTextPosition = m_nPosition;
}

void CLayoutDlg::OnHelpButton() {
    WebPublisherHelp(m_pApp, WP_HELP_LAYOUT);
}

BOOL CLayoutDlg::OnHelpInfo(HELPINFO*) {
    WebPublisherHelp(m_pApp, WP_HELP_LAYOUT);
    return TRUE;
}
