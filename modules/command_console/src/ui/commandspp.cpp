// The alias editor page: categories from the host's menu tree, the commands of one with their
// aliases, and the alias operations of the engine behind its buttons.
#include "commandspp.h"

#include "kvlapi_appmain.h"
#include "kvlapi_cmd.h"
#include "kvlapi_settings.h"
#include "resource.h"

#include <hostoptions.h>

#include <cstring>

IMPLEMENT_DYNCREATE(CCommandsPP, CPropertyPage)

BEGIN_MESSAGE_MAP(CCommandsPP, CPropertyPage)
ON_CONTROL(CBN_SELENDOK, IDC_PP_CATEGORY, &CCommandsPP::OnSelectCategory)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_PP_COMMANDS, &CCommandsPP::OnCommandChanged)
ON_LBN_SELCHANGE(IDC_PP_ALIASES, &CCommandsPP::OnAliasSelected)
ON_EN_CHANGE(IDC_PP_NEW_ALIAS, &CCommandsPP::OnNewAliasChanged)
ON_BN_CLICKED(IDC_PP_ASSIGN, &CCommandsPP::OnAssign)
ON_BN_CLICKED(IDC_PP_REMOVE, &CCommandsPP::OnRemove)
ON_BN_CLICKED(IDC_PP_COPY, &CCommandsPP::OnCopy)
ON_BN_CLICKED(IDC_PP_RESET, &CCommandsPP::OnReset)
ON_BN_CLICKED(IDC_PP_RESET_ALL, &CCommandsPP::OnResetAll)
END_MESSAGE_MAP()

namespace {

// The settings sections of the aliases and of the commands' alias lists.
const char kAliasSection[] = "ET_Aliases";
const char kListSection[] = "ET_Command_Aliases";

// The width the commands list leaves beside its columns when they are narrower than it.
constexpr int kColumnSlack = 24;

// A command's full alias list (with alias lookup) or its menu path (without), as the engine gives
// it in a 255-byte buffer.
CString CommandText(UINT id, int useAliases) {
    char buffer[255] = "";
    int found = 0;
    commandGetText(id, buffer, sizeof buffer, useAliases, &found, 1);
    return buffer;
}

// A command's alias list: empty for a command without aliases, for which the engine answers its
// path (which is no alias and must not become one when the list is applied).
CString AliasesOf(UINT id) {
    const CString list = CommandText(id, 1);
    return list == CommandText(id, 0) ? CString() : list;
}

// An alias list as the commands list shows it: ", " between the aliases.
CString Shown(CString list) {
    list.Replace(",", ", ");
    return list;
}

CString WithoutAmpersands(CString text) {
    text.Remove('&');
    return text;
}

} // namespace

CCommandsPP::CCommandsPP() : CPropertyPage(IDD_COMMANDS_PP) {
    m_accelerators = LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_CONSOLE_ALIAS_KEYS));
}

CCommandsPP::~CCommandsPP() {
    FreeHostData();
    // A page whose window never came, or still stands, frees its keys here.
    if (m_accelerators) DestroyAcceleratorTable(m_accelerators);
}

void CCommandsPP::PostNcDestroy() {
    if (m_accelerators) DestroyAcceleratorTable(m_accelerators);
    m_accelerators = nullptr;
    CPropertyPage::PostNcDestroy();
}

void CCommandsPP::FreeHostData() {
    for (INT_PTR i = 0; i < m_hostRecords.GetSize(); ++i) {
        auto* record = static_cast<HostMenuRecord*>(m_hostRecords[i]);
        delete[] record->text;
        delete record;
    }
    m_hostRecords.RemoveAll();
    // DestroyMenu takes the submenus with it, depth first.
    if (m_hostMenu) DestroyMenu(m_hostMenu);
    m_hostMenu = nullptr;
}

void CCommandsPP::DoDataExchange(CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PP_COMMANDS, m_commands);
    DDX_Control(pDX, IDC_PP_NEW_ALIAS, m_newAlias);
    DDX_Control(pDX, IDC_PP_CATEGORY, m_category);
    DDX_Control(pDX, IDC_PP_ALIASES, m_aliases);
}

BOOL CCommandsPP::OnInitDialog() {
    {
        CAppResourceScope resources;
        CPropertyPage::OnInitDialog();
    }
    FreeHostData();
    HWND main = appGetMainWindow();
    if (IsWindow(main))
        m_hostMenu = reinterpret_cast<HMENU>(
            ::SendMessageA(main, appMsgExternalUi(), 4, reinterpret_cast<LPARAM>(&m_hostRecords)));
    if (m_hostMenu && !IsMenu(m_hostMenu)) m_hostMenu = nullptr;

    m_commands.InsertColumn(0, "Command", LVCFMT_LEFT);
    m_commands.InsertColumn(1, "Alias", LVCFMT_LEFT);
    m_commands.ModifyStyle(0, LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    m_commands.SetExtendedStyle(m_commands.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);

    m_category.ResetContent();
    if (m_hostMenu) AddCategories(m_hostMenu);
    m_category.SetCurSel(0);
    OnSelectCategory();
    return TRUE;
}

// Every item with a submenu and a text, depth first, parents before their children.
void CCommandsPP::AddCategories(HMENU menu) {
    CMenu* wrapper = CMenu::FromHandle(menu);
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (!sub) continue;
        CString text;
        wrapper->GetMenuString(UINT(i), text, MF_BYPOSITION);
        text = WithoutAmpersands(text);
        if (text.IsEmpty()) continue;
        const int index = m_category.AddString(text);
        m_category.SetItemData(index, reinterpret_cast<DWORD_PTR>(sub));
        AddCategories(sub);
    }
}

void CCommandsPP::OnSelectCategory() {
    const int selected = m_category.GetCurSel();
    if (selected < 0) return;
    FillCommands(reinterpret_cast<HMENU>(m_category.GetItemData(selected)));
    m_newAlias.SetWindowText("");
    m_aliases.ResetContent();
}

void CCommandsPP::FillCommands(HMENU menu) {
    m_commands.DeleteAllItems();
    GetDlgItem(IDC_PP_REMOVE)->EnableWindow(FALSE);
    GetDlgItem(IDC_PP_COPY)->EnableWindow(FALSE);
    CMenu* wrapper = CMenu::FromHandle(menu);
    const int count = IsMenu(menu) ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        const UINT id = GetMenuItemID(menu, i);
        if (GetSubMenu(menu, i) || id == 0 || id == UINT(-1)) continue;
        CString text;
        wrapper->GetMenuString(UINT(i), text, MF_BYPOSITION);
        text = WithoutAmpersands(text);
        if (text.IsEmpty()) continue;
        const int row = m_commands.InsertItem(m_commands.GetItemCount(), text);
        m_commands.SetItemText(row, 1, Shown(AliasesOf(id)));
        m_commands.SetItemData(row, id);
    }
    // Both columns fit their texts; narrower together than the list, the first takes the rest.
    m_commands.SetColumnWidth(0, LVSCW_AUTOSIZE);
    m_commands.SetColumnWidth(1, LVSCW_AUTOSIZE);
    RECT client{};
    m_commands.GetClientRect(&client);
    const int first = m_commands.GetColumnWidth(0), second = m_commands.GetColumnWidth(1);
    if (first + second < client.right - client.left)
        m_commands.SetColumnWidth(0, client.right - client.left - second - kColumnSlack);
}

int CCommandsPP::SelectedRow() const {
    return m_commands.GetNextItem(-1, LVNI_SELECTED);
}

UINT CCommandsPP::SelectedCommand() const {
    const int row = SelectedRow();
    return row < 0 ? 0 : UINT(m_commands.GetItemData(row));
}

// The alias list from a comma-separated text, each alias as it stands; none from an empty text.
void CCommandsPP::FillAliases(const CString& list) {
    m_aliases.ResetContent();
    if (list.IsEmpty()) return;
    int start = 0;
    for (;;) {
        const int comma = list.Find(',', start);
        const CString alias = comma < 0 ? list.Mid(start) : list.Mid(start, comma - start);
        m_aliases.AddString(alias);
        if (comma < 0) break;
        start = comma + 1;
    }
}

void CCommandsPP::OnCommandChanged(NMHDR*, LRESULT* pResult) {
    GetDlgItem(IDC_PP_REMOVE)->EnableWindow(FALSE);
    GetDlgItem(IDC_PP_COPY)->EnableWindow(FALSE);
    for (int row = SelectedRow(); row >= 0; row = m_commands.GetNextItem(row, LVNI_SELECTED)) {
        const UINT id = UINT(m_commands.GetItemData(row));
        if (!id) continue;
        FillAliases(AliasesOf(id));
        m_newAlias.SetWindowText("");
        break;
    }
    GetDlgItem(IDC_PP_ASSIGN)->EnableWindow(FALSE);
    GetDlgItem(IDC_PP_RESET)->EnableWindow(SelectedRow() >= 0);
    if (pResult) *pResult = 0;
}

void CCommandsPP::OnAliasSelected() {
    const bool selected = m_aliases.GetCurSel() >= 0;
    GetDlgItem(IDC_PP_REMOVE)->EnableWindow(selected && m_aliases.GetCount() >= 2);
    GetDlgItem(IDC_PP_COPY)->EnableWindow(selected);
}

void CCommandsPP::OnNewAliasChanged() {
    if (::GetFocus() == m_newAlias.m_hWnd) GetDlgItem(IDC_PP_ASSIGN)->EnableWindow(TRUE);
}

void CCommandsPP::OnAssign() {
    if (SelectedRow() < 0) return;
    CString text;
    m_newAlias.GetWindowText(text);
    m_aliases.AddString(text);
    ApplyAliases(text);
}

void CCommandsPP::OnRemove() {
    const int alias = m_aliases.GetCurSel();
    if (SelectedRow() < 0 || alias < 0) return;
    m_aliases.DeleteString(UINT(alias));
    ApplyAliases(nullptr);
}

void CCommandsPP::UpdateAliasButtons() {
    const bool enable = m_aliases.GetCount() >= 2 && m_aliases.GetCurSel() >= 0;
    GetDlgItem(IDC_PP_REMOVE)->EnableWindow(enable);
    GetDlgItem(IDC_PP_COPY)->EnableWindow(enable);
}

int CCommandsPP::ApplyAliases(const char* newAlias) {
    const int row = SelectedRow();
    const UINT id = SelectedCommand();
    if (row < 0 || !id) return 0;
    const CString path = CommandText(id, 0);
    const CString old = AliasesOf(id);
    // An alias listed twice (the command's own one typed again) counts once.
    CString joined;
    CStringArray seen;
    for (int i = 0; i < m_aliases.GetCount(); ++i) {
        CString alias;
        m_aliases.GetText(i, alias);
        alias.Trim();
        bool twice = false;
        for (INT_PTR k = 0; k < seen.GetSize() && !twice; ++k)
            twice = seen[k] == alias;
        if (alias.IsEmpty() || twice) continue;
        seen.Add(alias);
        if (!joined.IsEmpty()) joined += ',';
        joined += alias;
    }
    if (joined == old) {
        // Nothing changes: the list shows the stored aliases again, without what was typed.
        FillAliases(old);
        m_newAlias.SetWindowText("");
        UpdateAliasButtons();
        return 1;
    }
    CString owner;
    bool taken = false;
    if (newAlias) {
        // The alias as it goes into the list: trimmed.
        CString alias = newAlias;
        alias.Trim();
        if (!alias.IsEmpty() && commandFindAlias(alias, &owner) && owner != path) {
            CString question;
            {
                CAppResourceScope resources;
                CString format;
                format.LoadString(IDS_CONSOLE_REASSIGN_ALIAS);
                question.Format(format, owner.GetString());
            }
            if (MessageBox(question, nullptr, MB_ICONWARNING | MB_YESNO) != IDYES) {
                FillAliases(old);
                m_newAlias.SetWindowText("");
                return 0;
            }
            commandUnassignAliases(owner, joined);
            commandRemoveAliases(joined);
            taken = true;
        }
    }
    commandRemoveAliases(old);
    commandUnassignAliases(path, old);
    commandSetAliases(path, joined);
    if (taken) {
        // The owner gets its defaults back, which its row shows.
        commandMergeDefaultAliases(owner);
        OnSelectCategory();
        m_commands.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_commands.SetFocus();
    }
    m_commands.SetItemText(row, 1, Shown(joined));
    FillAliases(joined);
    m_newAlias.SetWindowText("");
    UpdateAliasButtons();
    return 1;
}

void CCommandsPP::OnCopy() {
    const int alias = m_aliases.GetCurSel();
    if (SelectedRow() < 0 || alias < 0) return;
    CString text;
    m_aliases.GetText(alias, text);
    text.Trim();
    if (!OpenClipboard(m_hWnd)) return;
    EmptyClipboard();
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(text.GetLength()) + 1)) {
        if (void* bytes = GlobalLock(memory)) {
            std::memcpy(bytes, text.GetString(), size_t(text.GetLength()));
            GlobalUnlock(memory);
            if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

void CCommandsPP::OnReset() {
    const int row = SelectedRow();
    const UINT id = SelectedCommand();
    if (row < 0 || !id) return;
    const CString path = CommandText(id, 0);
    const CString aliases = AliasesOf(id);
    commandUnassignAliases(path, aliases);
    commandRemoveAliases(aliases);
    commandMergeDefaultAliases(path);
    const CString shown = Shown(AliasesOf(id));
    m_commands.SetItemText(row, 1, shown);
    m_newAlias.SetWindowText("");
    // From the shown text: every alias after the first keeps the blank before it.
    FillAliases(shown);
}

void CCommandsPP::OnResetAll() {
    CWaitCursor wait;
    appDeleteSettingsSection(kAliasSection);
    appDeleteSettingsSection(kListSection);
    commandClearAliases();
    commandMergeDefaultAliases(nullptr);
    OnSelectCategory();
}

BOOL CCommandsPP::PreTranslateMessage(MSG* pMsg) {
    if (pMsg && m_aliases.m_hWnd && pMsg->hwnd == m_aliases.m_hWnd) {
        // Ctrl+C and Ctrl+Insert in the alias list copy the selected alias.
        if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && m_accelerators &&
            TranslateAcceleratorA(m_hWnd, m_accelerators, pMsg))
            return TRUE;
        if (m_aliases.PreTranslateMessage(pMsg)) return TRUE;
    }
    return CPropertyPage::PreTranslateMessage(pMsg);
}
