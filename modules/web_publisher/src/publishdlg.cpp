// The publish dialog.
#include "publishdlg.h"

#include "optiondlg.h"
#include "resource.h"
#include "webpubutil.h"

#include <appapi.h>
#include <commctrl.h>
#include <shlobj.h>

#include <vector>

namespace publishdlg {

// The check boxes, sizes and colours, between the settings and the dialog (same member names).
template <class To, class From>
void CopyPageOptions(To& to, const From& from) {
    // The same copy runs both ways: OnInitDialog fills the dialog from the settings and OnOK
    // writes the dialog back before saving. An option left out here would be shown with the
    // dialog's own default and never reach the saved settings, so a new one needs the same member
    // name in both classes.
    to.m_bViewInBrowser = from.m_bViewInBrowser;
    to.m_bAllInOnePage = from.m_bAllInOnePage;
    to.m_bFullSized = from.m_bFullSized;
    to.m_nMainX = from.m_nMainX;
    to.m_nMainY = from.m_nMainY;
    to.m_nMaxX = from.m_nMaxX;
    to.m_nMaxY = from.m_nMaxY;
    to.m_nCustX = from.m_nCustX;
    to.m_nCustY = from.m_nCustY;
    to.m_clrText = from.m_clrText;
    to.m_clrBack = from.m_clrBack;
}

// The comparison is case-sensitive. Formats picked in the list meet it because
// CWorkSpaces::OnLButtonDown offers its extensions in upper case.
bool IsRasterFormat(const CString& format) {
    return format == "JPG" || format == "GIF" || format == "PNG";
}

// The folder browser opens on the start folder and shows the selected path as its status text.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data) {
    // `data` is the lParam OnBrowse set, a pointer to the folder text; TRUE tells the shell that
    // it is a path string and not an item list.
    if (message == BFFM_INITIALIZED) {
        if (!webprofile::CurrentDirectory().IsEmpty())
            ::SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
    } else if (message == BFFM_SELCHANGED) {
        // An item without a file system path makes the conversion fail, and the status text then
        // stays as it was.
        char path[MAX_PATH] = {};
        if (SHGetPathFromIDListA(reinterpret_cast<LPITEMIDLIST>(lParam), path))
            ::SendMessageA(window, BFFM_SETSTATUSTEXTA, 0, LPARAM(path));
    }
    return 0;
}

} // namespace publishdlg

using namespace publishdlg;

// The list sends LVN_ITEMCHANGED itself and CWorkSpaces::OnEndLabelEdit sends another after a cell
// edit, so one handler serves both. MFC offers a notification to the list's reflected handlers
// before it looks here.
BEGIN_MESSAGE_MAP(CDefaultDlg, CDialog)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_WP_SPACES, &CDefaultDlg::OnItemChanged)
    ON_NOTIFY(LVN_ENDLABELEDIT, IDC_WP_SPACES, &CDefaultDlg::OnListNotifyIgnored)
    ON_BN_CLICKED(IDC_WP_BROWSE, &CDefaultDlg::OnBrowse)
    ON_BN_CLICKED(IDC_WP_OPTIONS, &CDefaultDlg::OnOptions)
    ON_BN_CLICKED(IDC_WP_PUBLISH_HELP, &CDefaultDlg::OnHelpButton)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDefaultDlg::CDefaultDlg(CWnd* pParent) : CDialog(IDD_WP_PUBLISH, pParent) {}

// The first pass, run by CDialog::OnInitDialog, also attaches m_btnPublish and m_list to their
// windows; neither can be used before it.
void CDefaultDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_btnPublish);
    DDX_Control(pDX, IDC_WP_SPACES, m_list);
    DDX_Text(pDX, IDC_WP_FOLDER, m_strFolder);
    DDX_Check(pDX, IDC_WP_VIEW_IN_BROWSER, m_bViewInBrowser);
    DDX_Check(pDX, IDC_WP_ALL_IN_ONE_PAGE, m_bAllInOnePage);
    DDX_Check(pDX, IDC_WP_FULL_SIZED, m_bFullSized);
}

BOOL CDefaultDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Without the application or its profile the dialog still opens, but with no rows or columns
    // and with the member defaults in its controls.
    if (!m_settings.Attach(m_pDrawing)) return TRUE;
    m_settings.Prepare();
    m_settings.Load();

    CopyPageOptions(*this, m_settings);

    // The list offers formats by extension only, in settings order; OnOK finds the full record
    // again through FindFormat.
    for (INT_PTR i = 0; i < m_settings.m_aFilters.GetSize(); ++i)
        if (m_settings.m_aFilters[i].bEnabled) m_list.m_aFormats.Add(m_settings.m_aFilters[i].strExt);

    const HWND folders = ::GetDlgItem(m_hWnd, IDC_WP_FOLDER);
    // Slot 0 holds the folder published into last. When it is empty the current directory becomes
    // the only entry; otherwise the non-empty slots are added in order, most recent first.
    if (m_settings.m_strPath[0].IsEmpty()) {
        m_strFolder = webprofile::CurrentDirectory();
        ::SendMessageA(folders, CB_INSERTSTRING, 0, LPARAM(m_strFolder.GetString()));
    } else {
        m_strFolder = m_settings.m_strPath[0];
        for (const CString& folder : m_settings.m_strPath)
            if (!folder.IsEmpty()) ::SendMessageA(folders, CB_ADDSTRING, 0, LPARAM(folder.GetString()));
    }
    ::SendMessageA(folders, CB_SETCURSEL, 0, 0);

    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    RECT client;
    m_list.GetClientRect(&client);
    const int width = client.right - client.left;
    // The percentages add up to 100, so a client width of 500 gives columns of 100, 150, 100 and
    // 150. The column order is fixed: other code reads the name from column 1, the format from 2
    // and the layout from 3.
    const struct {
        UINT text;
        int percent;
    } columns[] = {{IDS_WP_PUBLISH, 20}, {IDS_WP_WORKSPACE, 30}, {IDS_WP_FORMAT, 20}, {IDS_WP_LAYOUT, 30}};
    for (int i = 0; i < 4; ++i)
        m_list.InsertColumn(i, WebPublisherString(columns[i].text), LVCFMT_LEFT, width * columns[i].percent / 100);

    const CString firstFormat = WebPublisherString(IDS_WP_FIRST_FORMAT);
    // Row 0 has to stay the model space, because CWorkSpaces::OnLButtonDown holds back the
    // three-dimensional formats from every other row.
    m_list.InsertItem(0, "");
    m_list.SetItemText(0, 1, WebPublisherString(IDS_WP_MODEL_SPACE));
    m_list.SetItemText(0, 2, firstFormat);
    m_list.SetItemText(0, 3, WebPublisherString(IDS_WP_MODEL_LAYOUT));
    CDrawingWorkSpaces spaces(m_pDrawing);
    const LONG active = spaces.GetActiveSpace();
    // Row 0 stays the choice when the active space is not among those enumerated below.
    int activeRow = 0;
    for (LONG id = spaces.GetFirstSpace(); id; id = spaces.GetNextSpace(id)) {
        const int row = m_list.GetItemCount();
        m_list.InsertItem(row, "");
        m_list.SetItemText(row, 1, spaces.GetSpaceName(id));
        m_list.SetItemText(row, 2, firstFormat);
        m_list.SetItemText(row, 3, WebPublisherString(IDS_WP_DEFAULT));
        if (id == active) activeRow = row;
    }
    // Checking the row raises LVN_ITEMCHANGED, so OnItemChanged sets the first state of the
    // buttons.
    m_list.SetCheck(activeRow, TRUE);
    // The base class moved the members into the controls before the settings were loaded; this
    // second pass shows the loaded values.
    UpdateData(FALSE);
    return TRUE;
}

void CDefaultDlg::EnableWhenChanged(int id, BOOL enable) {
    CWnd* control = GetDlgItem(id);
    // Both sides are negated so that any non-zero BOOL counts as the same state; a control already
    // in the wanted state is not touched.
    if (control && !control->IsWindowEnabled() != !enable) control->EnableWindow(enable);
}

// All rows are counted afresh and the notification's contents are ignored, which is why the list
// may send one that names no row. With a JPG row and a WRL row checked, both page options and the
// Publish button are enabled; with the WRL row alone, only the button is.
void CDefaultDlg::OnItemChanged(NMHDR*, LRESULT* pResult) {
    int checked = 0;
    BOOL raster = FALSE;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (!m_list.GetCheck(row)) continue;
        ++checked;
        if (IsRasterFormat(m_list.GetItemText(row, 2))) raster = TRUE;
    }
    EnableWhenChanged(IDC_WP_ALL_IN_ONE_PAGE, checked >= 2);
    EnableWhenChanged(IDC_WP_FULL_SIZED, raster);
    EnableWhenChanged(IDOK, checked >= 1);
    *pResult = 0;
}

void CDefaultDlg::OnListNotifyIgnored(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
}

void CDefaultDlg::OnBrowse() {
    // Takes over a folder typed into the combo, so that browsing starts from it.
    UpdateData(TRUE);
    // The callback receives a bare pointer into this string, so it must live until
    // SHBrowseForFolderA returns.
    const CString start = m_strFolder;
    const CString title = WebPublisherString(IDS_WP_SELECT_FOLDER);
    BROWSEINFOA info = {};
    info.hwndOwner = m_hWnd;
    info.lpszTitle = title;
    // BIF_STATUSTEXT gives the browser the status line that BrowseCallback fills.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_STATUSTEXT;
    info.lpfn = BrowseCallback;
    info.lParam = LPARAM(start.GetString());
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (!chosen) return;
    char path[MAX_PATH] = {};
    if (SHGetPathFromIDListA(chosen, path)) {
        // Member and combo are set together; a later UpdateData(TRUE) reads the combo's text back
        // into the member.
        m_strFolder = path;
        const HWND folders = ::GetDlgItem(m_hWnd, IDC_WP_FOLDER);
        ::SendMessageA(folders, CB_INSERTSTRING, 0, LPARAM(path));
        ::SendMessageA(folders, CB_SETCURSEL, 0, 0);
    }
    // The shell allocated the item list and leaves it to the caller, who frees it with the shell's
    // allocator.
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
        allocator->Free(chosen);
        allocator->Release();
    }
}

// The option dialog works on copies, so Cancel changes nothing here. After OK the values live in
// this dialog's members and reach the settings only through OnOK.
void CDefaultDlg::OnOptions() {
    COptionDlg dialog(this);
    dialog.m_pApp = m_settings.m_pApp;
    dialog.m_hPicker = m_hPicker;
    dialog.m_clrText = m_clrText;
    dialog.m_clrBack = m_clrBack;
    dialog.m_nMainX = m_nMainX;
    dialog.m_nMainY = m_nMainY;
    dialog.m_nMaxX = m_nMaxX;
    dialog.m_nMaxY = m_nMaxY;
    if (dialog.DoModal() != IDOK) return;
    m_clrText = dialog.m_clrText;
    m_clrBack = dialog.m_clrBack;
    m_nMainX = dialog.m_nMainX;
    m_nMainY = dialog.m_nMainY;
    m_nMaxX = dialog.m_nMaxX;
    m_nMaxY = dialog.m_nMaxY;
}

void CDefaultDlg::OnHelpButton() {
    WebPublisherHelp(m_settings.m_pApp, WP_HELP_PUBLISH);
}

BOOL CDefaultDlg::OnHelpInfo(HELPINFO*) {
    WebPublisherHelp(m_settings.m_pApp, WP_HELP_PUBLISH);
    // TRUE marks the help request as handled.
    return TRUE;
}

// A failed count is negative, so the loop does not run and the array stays empty. The length the
// combo reports leaves out the terminator, hence one more byte.
void CDefaultDlg::FolderEntries(CStringArray& entries) const {
    entries.RemoveAll();
    const HWND folders = ::GetDlgItem(m_hWnd, IDC_WP_FOLDER);
    const int count = int(::SendMessageA(folders, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const int length = int(::SendMessageA(folders, CB_GETLBTEXTLEN, WPARAM(i), 0));
        std::vector<char> text(size_t(length > 0 ? length : 0) + 1);
        ::SendMessageA(folders, CB_GETLBTEXT, WPARAM(i), LPARAM(text.data()));
        entries.Add(CString(text.data()));
    }
}

// With entries A, B, C, publishing into B gives B, A, C, and publishing into a typed D gives D, A,
// B, C. The comparison respects case, so a path typed in another case counts as a new folder.
void CDefaultDlg::RememberFolders() {
    CStringArray entries;
    FolderEntries(entries);
    const int count = int(entries.GetSize());
    // The folder published into is the combo's text: an entry of that text counts as chosen, and a
    // folder typed that is none of them comes first.
    int chosen = -1;
    for (int i = 0; i < count && chosen < 0; ++i)
        if (entries[i] == m_strFolder) chosen = i;
    // With no folder text, the combo's current selection decides; if there is none either, the
    // entries keep their order.
    if (chosen < 0 && m_strFolder.IsEmpty())
        chosen = int(::SendMessageA(::GetDlgItem(m_hWnd, IDC_WP_FOLDER), CB_GETCURSEL, 0, 0));
    CStringArray order;
    if (chosen >= 0 && chosen < count) {
        order.Add(entries[chosen]);
        for (int i = 0; i < count; ++i)
            if (i != chosen) order.Add(entries[i]);
    } else {
        if (!m_strFolder.IsEmpty()) order.Add(m_strFolder);
        order.Append(entries);
    }
    // Entries past the fourth are dropped and unused slots are cleared, so no old folder lingers
    // in the settings.
    for (int i = 0; i < 4; ++i)
        m_settings.m_strPath[i] = i < order.GetSize() ? order[i] : CString();
}

void CDefaultDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    // EndDialog only marks the modal loop to end; the controls exist until DoModal returns, so the
    // list and the combo can still be read below.
    EndDialog(IDOK);

    if (m_bViewInBrowser) {
        BOOL viewer = FALSE;
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            if (!IsRasterFormat(m_list.GetItemText(row, 2))) viewer = TRUE;
        // Any answer other than 1 returns before a page is recorded and before the settings are
        // saved.
        if (viewer && KVWarning(WebPublisherString(IDS_WP_VIEWER_WARNING_KEY), WebPublisherString(IDS_WP_VIEWER_WARNING),
                                nullptr, 0, nullptr) != 1)
            return;
    }

    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (!m_list.GetCheck(row)) continue;
        WebPageRecord record;
        record.strFormat = m_list.GetItemText(row, 2);
        record.strLayout = m_list.GetItemText(row, 3);
        // Both names start equal. strName is later turned into a file-safe name, while
        // strSpaceName keeps the exact text by which the export finds the space.
        record.strName = record.strSpaceName = m_list.GetItemText(row, 1);
        // A custom row's picture starts at the page's picture size, which its layout dialog may change.
        record.nWidth = m_nMainX;
        record.nHeight = m_nMainY;
        // A format missing from the settings still yields a page record, with the viewer fields
        // left as they were constructed.
        const int format = m_settings.FindFormat(record.strFormat);
        if (format >= 0) {
            const KVFiltrRecord& filter = m_settings.m_aFilters[format];
            record.strClassId = filter.strClassId;
            record.strCodeBase = filter.strCodeBase;
            record.strFileParam = filter.strFileParam;
            record.strParamString = filter.strParamString;
            record.strPluginsPage = filter.strPluginsPage;
        }
        m_aPages.Add(record);
    }

    // Save comes last, since it stores what the two calls before it put into m_settings.
    CopyPageOptions(m_settings, *this);
    RememberFolders();
    m_settings.Save();
}
