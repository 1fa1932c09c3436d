// Tool Panels Setup. Every time the user leaves a template (another preset, a new one, OK) the
// template list is stored into it, each toolbar with state 0; Cancel drops the whole copy.
#include "optionsdlg.h"

#include "resource.h"

#include <uictrls/paletteservices.h>

// Edits a set of toolbar templates, with the right-hand list box as the working copy of the one on
// show. The current name ties the two together: StoreTemplateList writes the list into the
// template of that name and FillTemplateList shows it again, so a switch has to store before the
// name changes and fill after it. Adding, removing and moving touch just the list box until the
// next store. UpdateButtons derives four button states from the two selections, and OnAdd and
// OnRemove test those states because double clicks reach them as well.
BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
    ON_BN_CLICKED(IDC_SETUP_ADD, &COptionsDlg::OnAdd)
    ON_BN_CLICKED(IDC_SETUP_REMOVE, &COptionsDlg::OnRemove)
    ON_BN_CLICKED(IDC_SETUP_UP, &COptionsDlg::OnUp)
    ON_BN_CLICKED(IDC_SETUP_DOWN, &COptionsDlg::OnDown)
    ON_BN_CLICKED(IDC_SETUP_NEW, &COptionsDlg::OnNewTemplate)
    ON_BN_CLICKED(IDC_SETUP_DELETE, &COptionsDlg::OnDeleteTemplate)
    ON_CONTROL(CBN_SELENDOK, IDC_SETUP_PRESETS, &COptionsDlg::OnPresetChosen)
    ON_LBN_SELCHANGE(IDC_SETUP_TOOLBARS, &COptionsDlg::OnListChange)
    ON_LBN_SELCHANGE(IDC_SETUP_TEMPLATE, &COptionsDlg::OnListChange)
    ON_CONTROL(LBN_KILLFOCUS, IDC_SETUP_TOOLBARS, &COptionsDlg::OnListChange)
    ON_CONTROL(LBN_KILLFOCUS, IDC_SETUP_TEMPLATE, &COptionsDlg::OnListChange)
    ON_LBN_SETFOCUS(IDC_SETUP_TOOLBARS, &COptionsDlg::OnToolbarsFocus)
    ON_LBN_SETFOCUS(IDC_SETUP_TEMPLATE, &COptionsDlg::OnTemplateFocus)
    ON_CONTROL(LBN_DBLCLK, IDC_SETUP_TOOLBARS, &COptionsDlg::OnToolbarsDoubleClick)
    ON_CONTROL(LBN_DBLCLK, IDC_SETUP_TEMPLATE, &COptionsDlg::OnTemplateDoubleClick)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

COptionsDlg::COptionsDlg(CWnd* pParent) : CDialog(IDD_PANELS_SETUP, pParent) {}

COptionsDlg::~COptionsDlg() = default;

BOOL COptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_toolbars.Attach(::GetDlgItem(m_hWnd, IDC_SETUP_TOOLBARS));
    m_template.Attach(::GetDlgItem(m_hWnd, IDC_SETUP_TEMPLATE));
    m_presets.Attach(::GetDlgItem(m_hWnd, IDC_SETUP_PRESETS));
    for (const int id : {IDC_SETUP_ADD, IDC_SETUP_REMOVE, IDC_SETUP_UP, IDC_SETUP_DOWN})
        EnableButton(id, FALSE);
    // The host fills the list through the CListBox pointer it is handed, so the list must be
    // attached before this message is sent.
    if (m_hMainWnd)
        ::SendMessageA(m_hMainWnd, WM_FILL_TOOLBAR_LISTBOX, reinterpret_cast<WPARAM>(&m_toolbars), 6);
    int chosen = -1;
    for (const CPanelTemplate& t : m_templates) {
        const int index = m_presets.AddString(t.m_name);
        // With two templates of one name the first is chosen, the same one FindTemplate would
        // return. No match leaves -1, which shows the combo box without a selection.
        if (chosen < 0 && t.m_name == m_current) chosen = index;
    }
    m_presets.SetCurSel(chosen);
    FillTemplateList();
    UpdateButtons();
    return TRUE;
}

void COptionsDlg::OnDestroy() {
    // The controls belong to the dialog window. Detaching keeps the wrapper objects' destructors
    // from destroying windows that are not theirs.
    m_toolbars.Detach();
    m_template.Detach();
    m_presets.Detach();
}

BOOL COptionsDlg::IsButtonEnabled(int nID) const {
    const HWND button = ::GetDlgItem(m_hWnd, nID);
    return button && ::IsWindowEnabled(button);
}

void COptionsDlg::EnableButton(int nID, BOOL bEnable) {
    if (const HWND button = ::GetDlgItem(m_hWnd, nID)) ::EnableWindow(button, bEnable);
}

// An empty or unknown current name leaves the list empty.
void COptionsDlg::FillTemplateList() {
    m_template.ResetContent();
    if (m_current.IsEmpty()) return;
    const int found = FindTemplate(m_templates, m_current);
    if (found < 0) return;
    for (const CString& panel : m_templates[size_t(found)].m_panels)
        m_template.AddString(panel);
}

// Rebuilds the stored template from the list texts in their shown order. The old states are lost
// here, so the palette copies them back by name after OK.
void COptionsDlg::StoreTemplateList() {
    if (m_current.IsEmpty()) return;
    const int found = FindTemplate(m_templates, m_current);
    if (found < 0) return;
    CPanelTemplate& t = m_templates[size_t(found)];
    t.RemoveAllPanels();
    for (int i = 0; i < m_template.GetCount(); ++i) {
        CString text;
        m_template.GetText(i, text);
        t.AddPanel(text, 0);
    }
}

void COptionsDlg::UpdateButtons() {
    const int toolbar = m_toolbars.GetCurSel();
    BOOL add = FALSE;
    if (toolbar >= 0) {
        CString text;
        m_toolbars.GetText(toolbar, text);
        // A toolbar can be added if no entry of the template has exactly its name; the loop ends
        // at the first match.
        add = TRUE;
        for (int i = 0; i < m_template.GetCount() && add; ++i) {
            CString item;
            m_template.GetText(i, item);
            if (item == text) add = FALSE;
        }
    }
    const int item = m_template.GetCurSel();
    EnableButton(IDC_SETUP_ADD, add);
    EnableButton(IDC_SETUP_REMOVE, item >= 0);
    // With three entries, selection 0 allows down but not up, 1 allows both, and 2 allows up but
    // not down. No selection (-1) disables both.
    EnableButton(IDC_SETUP_UP, item > 0);
    EnableButton(IDC_SETUP_DOWN, item >= 0 && item < m_template.GetCount() - 1);
}

void COptionsDlg::OnAdd() {
    // A double click arrives here without the button, so the button's state is what stops a
    // toolbar from being added twice.
    if (!IsButtonEnabled(IDC_SETUP_ADD)) return;
    const int toolbar = m_toolbars.GetCurSel();
    if (toolbar < 0) {
        EnableButton(IDC_SETUP_ADD, FALSE);
        return;
    }
    CString text;
    m_toolbars.GetText(toolbar, text);
    const int added = m_template.AddString(text);
    m_toolbars.SetCurSel(-1);
    m_template.SetCurSel(added);
    UpdateButtons();
}

void COptionsDlg::OnRemove() {
    if (!IsButtonEnabled(IDC_SETUP_REMOVE)) return;
    const int item = m_template.GetCurSel();
    if (item < 0) {
        for (const int id : {IDC_SETUP_REMOVE, IDC_SETUP_UP, IDC_SETUP_DOWN}) EnableButton(id, FALSE);
        return;
    }
    m_template.DeleteString(UINT(item));
    const int count = m_template.GetCount();
    // The selection stays at the same position, or moves to the new last entry. Removing entry 2
    // of three leaves two, so 1 is selected; removing a sole entry gives -1, no selection.
    m_template.SetCurSel(item < count ? item : count - 1);
    UpdateButtons();
}

void COptionsDlg::OnUp() {
    const int item = m_template.GetCurSel();
    if (item < 0) {
        for (const int id : {IDC_SETUP_REMOVE, IDC_SETUP_UP, IDC_SETUP_DOWN}) EnableButton(id, FALSE);
        return;
    }
    if (item > 0) {
        CString text;
        m_template.GetText(item, text);
        // A list box cannot move an entry, so the text is fetched first, then deleted and inserted
        // one place higher.
        m_template.DeleteString(UINT(item));
        m_template.InsertString(item - 1, text);
        m_template.SetCurSel(item - 1);
    }
    UpdateButtons();
}

void COptionsDlg::OnDown() {
    const int item = m_template.GetCurSel();
    if (item < 0) {
        for (const int id : {IDC_SETUP_REMOVE, IDC_SETUP_UP, IDC_SETUP_DOWN}) EnableButton(id, FALSE);
        return;
    }
    if (item < m_template.GetCount() - 1) {
        CString text;
        m_template.GetText(item, text);
        m_template.DeleteString(UINT(item));
        // The index counts after the deletion: moving entry 0 of three leaves two entries, and
        // inserting at 1 puts it between them.
        m_template.InsertString(item + 1, text);
        m_template.SetCurSel(item + 1);
    }
    UpdateButtons();
}

void COptionsDlg::OnNewTemplate() {
    // Stored even if the name prompt is then cancelled, which leaves the current template on show
    // with its edits kept.
    StoreTemplateList();
    CString prompt;
    prompt.LoadString(IDS_NEW_TEMPLATE_NAME);
    CString name;
    if (!DoEditString(prompt, name) || name.IsEmpty()) return;
    m_current = name;
    CPanelTemplate t;
    t.m_name = name;
    m_templates.push_back(t);
    m_presets.SetCurSel(m_presets.AddString(name));
    FillTemplateList();
}

void COptionsDlg::OnDeleteTemplate() {
    const int chosen = m_presets.GetCurSel();
    if (chosen < 0) return;
    // The combo box index serves as the vector index, so both must hold the templates in the same
    // order.
    if (size_t(chosen) < m_templates.size()) m_templates.erase(m_templates.begin() + chosen);
    m_presets.DeleteString(UINT(chosen));
    // The deleted template's list is not stored. The name is emptied first so that it stays empty
    // when no preset is left to take over.
    m_current.Empty();
    const int count = m_presets.GetCount();
    const int next = chosen < count ? chosen : count - 1;
    m_presets.SetCurSel(next);
    if (next >= 0) m_presets.GetLBText(next, m_current);
    FillTemplateList();
}

void COptionsDlg::OnPresetChosen() {
    // The combo box already shows the new choice, but the current name is still the old one, so
    // the list goes to the template it came from.
    StoreTemplateList();
    const int chosen = m_presets.GetCurSel();
    m_current.Empty();
    if (chosen >= 0) m_presets.GetLBText(chosen, m_current);
    FillTemplateList();
}

void COptionsDlg::OnListChange() { UpdateButtons(); }

// One list at a time holds a selection, so the buttons act on the list the user is in.
void COptionsDlg::OnToolbarsFocus() { m_template.SetCurSel(-1); }

void COptionsDlg::OnTemplateFocus() { m_toolbars.SetCurSel(-1); }

void COptionsDlg::OnToolbarsDoubleClick() { OnAdd(); }

void COptionsDlg::OnTemplateDoubleClick() { OnRemove(); }

void COptionsDlg::OnOK() {
    // Has to come before the dialog closes, while the list box can still be read.
    StoreTemplateList();
    CDialog::OnOK();
}
