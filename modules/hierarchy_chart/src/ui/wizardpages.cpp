// The wizard's source page and save-and-draw page.
#include "wizardpages.h"

#include "chartfile.h"

#include <afxdlgs.h>
#include <windows.h>

#include <cstdio>
#include <vector>

namespace hierarchy_chart {

// A string longer than 1023 characters is cut to fit the buffer. When the id is not found the
// buffer keeps its initial empty text.
std::string WizardString(UINT id) {
    char text[1024] = "";
    LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return text;
}

int WizardMessage(CWnd* owner, const std::string& text, UINT type) {
    return ::MessageBoxA(owner ? owner->GetSafeHwnd() : nullptr, text.c_str(), WizardString(IDS_WIZARD_CAPTION).c_str(),
                         type);
}

namespace {

CString ItemText(CWnd* dialog, int id) {
    CString text;
    if (CWnd* item = dialog->GetDlgItem(id)) item->GetWindowText(text);
    return text;
}

// Tells only that the name exists and is no folder. Whether the file can be read as a chart shows
// when OnOK loads it.
bool IsFile(const CString& name) {
    if (name.IsEmpty()) return false;
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// ---- the source page ----------------------------------------------------------------------------

CCSVFileDlg::CCSVFileDlg(ChartNode* chart, CWnd* pParent) : CDialog(IDD_SOURCE_PAGE, pParent), m_chart(chart) {}

CCSVFileDlg::~CCSVFileDlg() = default;

BEGIN_MESSAGE_MAP(CCSVFileDlg, CDialog)
ON_BN_CLICKED(IDC_SOURCE_NEW, &CCSVFileDlg::OnNewChart)
ON_BN_CLICKED(IDC_SOURCE_OPEN, &CCSVFileDlg::OnOpenChart)
ON_BN_CLICKED(IDC_SOURCE_BROWSE, &CCSVFileDlg::OnBrowse)
ON_BN_CLICKED(IDC_PAGE_BACK, &CCSVFileDlg::OnBack)
ON_EN_UPDATE(IDC_SOURCE_NAME, &CCSVFileDlg::OnNameUpdate)
END_MESSAGE_MAP()

BOOL CCSVFileDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CheckDlgButton(m_hWnd, IDC_SOURCE_NEW, BST_CHECKED);
    CheckDlgButton(m_hWnd, IDC_SOURCE_OPEN, BST_UNCHECKED);
    GetDlgItem(IDC_SOURCE_NAME)->EnableWindow(FALSE);
    GetDlgItem(IDC_SOURCE_BROWSE)->EnableWindow(FALSE);
    GetDlgItem(IDC_PAGE_BACK)->EnableWindow(FALSE); // the first page
    SetHelpID(kSourcePageHelpId);
    return TRUE;
}

// Judges the name last stored in m_fileName, not the edit field, so OnNameUpdate stores the text
// before calling this.
void CCSVFileDlg::EnableNext() {
    const bool open = IsDlgButtonChecked(m_hWnd, IDC_SOURCE_OPEN) == BST_CHECKED;
    GetDlgItem(IDOK)->EnableWindow(!open || IsFile(m_fileName));
}

void CCSVFileDlg::OnNewChart() {
    GetDlgItem(IDC_SOURCE_NAME)->EnableWindow(FALSE);
    GetDlgItem(IDC_SOURCE_BROWSE)->EnableWindow(FALSE);
    GetDlgItem(IDOK)->EnableWindow(TRUE);
}

// A name typed before switching to a new chart is still in m_fileName, so coming back here can
// enable Next at once.
void CCSVFileDlg::OnOpenChart() {
    GetDlgItem(IDC_SOURCE_NAME)->EnableWindow(TRUE);
    GetDlgItem(IDC_SOURCE_BROWSE)->EnableWindow(TRUE);
    EnableNext();
}

// EN_UPDATE arrives when the control's text has already changed but is not yet drawn, so the text
// read here is the new one.
void CCSVFileDlg::OnNameUpdate() {
    m_fileName = ItemText(this, IDC_SOURCE_NAME);
    EnableNext();
}

void CCSVFileDlg::OnBrowse() {
    CFileDialog dialog(TRUE, kChartExtension, nullptr, OFN_READONLY | OFN_FILEMUSTEXIST,
                       WizardString(IDS_CHART_FILTER).c_str(), this);
    if (dialog.DoModal() != IDOK) return;
    // m_fileName is not set here: a single-line edit answers new text with EN_UPDATE, and
    // OnNameUpdate then stores the name and sets Next.
    GetDlgItem(IDC_SOURCE_NAME)->SetWindowText(dialog.GetPathName());
}

void CCSVFileDlg::OnBack() {
    // The button's own id as the result lets the caller of DoModal tell Back from IDOK and
    // IDCANCEL. Nothing is loaded on this way out.
    EndDialog(IDC_PAGE_BACK);
}

void CCSVFileDlg::OnOK() {
    // With a new chart chosen the load is skipped, and m_chart, m_loaded and m_encoding are left
    // untouched.
    if (IsDlgButtonChecked(m_hWnd, IDC_SOURCE_OPEN) == BST_CHECKED) {
        m_fileName = ItemText(this, IDC_SOURCE_NAME);
        // The file's title and nodes replace the chart's; a failed load leaves the chart as it was.
        const ChartFileResult loaded = LoadChart(m_fileName, *m_chart);
        if (!loaded.ok) {
            // Formatted passes its arguments on to snprintf, where "%s" needs a plain pointer
            // rather than a CString and "%d" an int, hence also the casts of the line numbers
            // below.
            const char* name = m_fileName;
            const std::string text =
                loaded.line > 0 ? Formatted(IDS_WIZARD_READ_FAILED, name, int(loaded.line), loaded.reason.c_str())
                                : Formatted(IDS_WIZARD_OPEN_FAILED, name, loaded.reason.c_str());
            WizardMessage(this, text, MB_OK | MB_ICONEXCLAMATION);
            // Leaving before CDialog::OnOK keeps the page open, so the user can pick another file.
            return;
        }
        // Reached only after a successful load; m_encoding describes a file only while m_loaded is
        // true.
        m_loaded = true;
        m_encoding = loaded.encoding;
        // What the load did to take the file as a chart, each with the file and its line.
        if (loaded.warningCount > 0) {
            const char* name = m_fileName;
            std::string text = Formatted(IDS_WIZARD_READ_CHANGES, name);
            for (size_t i = 0; i < loaded.warnings.size() && i < kShownWarnings; ++i)
                text += "\n" + Formatted(IDS_WIZARD_READ_CHANGE, name, int(loaded.warnings[i].line),
                                          loaded.warnings[i].text.c_str());
            // The remainder comes from warningCount, since the warnings list may hold fewer
            // entries than were counted. With 5000 counted, ten are shown and 4990 are given as
            // the rest.
            if (loaded.warningCount > kShownWarnings)
                text += "\n" + Formatted(IDS_WIZARD_READ_MORE, int(loaded.warningCount - kShownWarnings));
            WizardMessage(this, text, MB_OK | MB_ICONINFORMATION);
        }
    }
    CDialog::OnOK();
}

// ---- the save-and-draw page ---------------------------------------------------------------------

CSaveDrawDialog::CSaveDrawDialog(CWnd* pParent) : CDialog(IDD_SAVEDRAW_PAGE, pParent) {}

CSaveDrawDialog::~CSaveDrawDialog() = default;

BEGIN_MESSAGE_MAP(CSaveDrawDialog, CDialog)
ON_BN_CLICKED(IDC_PAGE_BACK, &CSaveDrawDialog::OnBack)
END_MESSAGE_MAP()

BOOL CSaveDrawDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetHelpID(kSaveDrawPageHelpId);
    return TRUE;
}

void CSaveDrawDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // m_action is the checked button's position in the radio group that starts at this id, so the
    // buttons' order in the dialog must match the Action values. The initial 1 checks the second
    // button.
    DDX_Radio(pDX, IDC_SAVEDRAW_SAVE_ONLY, m_action);
}

void CSaveDrawDialog::OnBack() {
    // Ends the page without an exchange, so m_action keeps its earlier value whatever button is
    // checked.
    EndDialog(IDC_PAGE_BACK);
}

} // namespace hierarchy_chart
