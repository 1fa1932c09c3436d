/*
 * Runs filter option dialogs whose check buttons keep their state in an ini file. The dialog
 * constructor sets one shared file and section, and the buttons read them whenever they load or
 * save. On start the controls are attached through DoDataExchange and then loaded; OK saves them
 * before the dialog closes. Templates come from the resource module, and help requests climb the
 * window chain until one window answers.
 */
#include "filterdialog.h"

#include "filtermodule.h"

#include <coredb.h>

IMPLEMENT_DYNAMIC(CFilterDialog, CDialog)
IMPLEMENT_DYNAMIC(CEntryButton, CButton)

namespace {

// Copies, not the caller's pointers: a dialog's texts may be gone while its controls still save.
CString& EntryIniFile() {
    static CString file;
    return file;
}

CString& EntryIniSection() {
    static CString section;
    return section;
}

// The help command of the dialogs' Help button.
constexpr UINT kHelpCommand = 9;

// The next window up for help: the owner the class library reports for its own windows, the parent
// of a child window, the owner of any other.
HWND GetNextHelpWindow(HWND window) {
    // The permanent lookup finds only windows that already have a class library object, so plain
    // host windows fall through to the style test below.
    if (CWnd* wnd = CWnd::FromHandlePermanent(window)) {
        CWnd* owner = wnd->GetOwner();
        return owner ? owner->m_hWnd : nullptr;
    }
    if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) return GetParent(window);
    return GetWindow(window, GW_OWNER);
}

} // namespace

// A null pointer leaves the shared name empty.
void SetEntryIniFile(const char* file) {
    EntryIniFile() = file;
}

void SetEntryIniSection(const char* section) {
    EntryIniSection() = section;
}

const char* GetEntryIniFile() {
    return EntryIniFile();
}

const char* GetEntryIniSection() {
    return EntryIniSection();
}

// ---- CFilterDialog ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFilterDialog, CDialog)
ON_COMMAND(kHelpCommand, &CFilterDialog::OnHelp)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CFilterDialog::CFilterDialog(const char* templateName, const char* iniFile, const char* iniSection)
    : m_templateName(templateName) {
    // File and section are shared by all entry controls, so the dialog constructed last decides
    // where they load and save.
    SetEntryIniFile(iniFile);
    SetEntryIniSection(iniSection);
}

CFilterDialog::~CFilterDialog() = default;

BOOL CFilterDialog::Create(UINT templateId, CWnd* parent) {
    HINSTANCE resources = GetResourceInstance();
    // The template is looked up by hand because it may sit in a separate language module instead
    // of the filter's own.
    HRSRC found = FindResourceA(resources, MAKEINTRESOURCEA(templateId), RT_DIALOG);
    if (!found) return FALSE;
    return CreateIndirect(static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(resources, found))), parent);
}

INT_PTR CFilterDialog::DoModal() {
    HINSTANCE resources = GetResourceInstance();
    HRSRC found = FindResourceA(resources, m_templateName, RT_DIALOG);
    // The same value CDialog::DoModal returns when a dialog can't be created.
    if (!found) return -1;
    InitModalIndirect(static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(resources, found))), nullptr);
    return CDialog::DoModal();
}

BOOL CFilterDialog::OnInitDialog() {
    // The base call must come first: it runs DoDataExchange, which attaches the controls, and Load
    // sends messages to their windows. OnInitEntries follows, so the stored values are applied on
    // top of what it sets up.
    CDialog::OnInitDialog();
    OnInitEntries();
    for (const FilterEntryBinding& entry : GetEntries())
        entry.control->Load(entry.key, entry.defaultValue);
    return TRUE;
}

void CFilterDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    for (const FilterEntryBinding& entry : GetEntries())
        DDX_Control(pDX, entry.controlId, *entry.control);
}

void CFilterDialog::OnOK() {
    // Saving has to precede CDialog::OnOK, which ends the dialog; the check state is read from the
    // live windows.
    for (const FilterEntryBinding& entry : GetEntries())
        entry.control->Save(entry.key);
    OnSaveEntries();
    CDialog::OnOK();
}

// Starts above the dialog itself and stops at the first window with a nonzero answer, returning
// it; 0 means that no window up the chain took the request.
int CFilterDialog::OnHelp() {
    const DWORD context = IsImport() ? g_filterImportHelpContext : g_filterExportHelpContext;
    for (HWND window = GetNextHelpWindow(m_hWnd); window; window = GetNextHelpWindow(window))
        if (const LRESULT answer = ::SendMessageA(window, WM_COMMANDHELP, 0, static_cast<LPARAM>(context)))
            return static_cast<int>(answer);
    return 0;
}

BOOL CFilterDialog::OnHelpInfo(HELPINFO*) {
    OnHelp();
    // TRUE marks the help key as handled, whether or not a window answered.
    return TRUE;
}

// ---- CEntryButton -------------------------------------------------------------------------------

CEntryButton::CEntryButton() = default;
CEntryButton::~CEntryButton() = default;

void CEntryButton::Load(const char* key, int defaultValue) {
    // Kept so that SetDefault can return to it later without reading the ini file.
    m_default = defaultValue;
    const UINT value = dbGetPrivateProfileInt(GetEntryIniSection(), key, defaultValue, GetEntryIniFile());
    SendMessage(BM_SETCHECK, value);
}

void CEntryButton::Save(const char* key) {
    WritePrivateProfileInt(GetEntryIniSection(), key, static_cast<int>(SendMessage(BM_GETCHECK)), GetEntryIniFile());
}

// The argument is ignored; the default given to Load decides. After Load with default 0 the button
// is cleared, and after any nonzero default it is checked.
void CEntryButton::SetDefault(int) {
    SendMessage(BM_SETCHECK, m_default ? BST_CHECKED : BST_UNCHECKED);
}
