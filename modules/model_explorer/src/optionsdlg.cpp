// The options dialog: actions, name confirmation, the kinds shown, tool bar, tree and the (hidden)
// field list; and the name dialog.
#include "optionsdlg.h"

#include "resource.h"

namespace {

// A kind box: the bit read from the mask at start and the bits it writes when checked at OK.
struct KindBox {
    int id;
    DWORD read;
    DWORD written;
};
constexpr KindBox kKindBoxes[] = {
    {IDC_SHOW_LAYERS, 0x1, 0x3},        {IDC_SHOW_WORKPLANES, 0x4, 0xC}, {IDC_SHOW_VIEWS, 0x10, 0x10},
    {IDC_SHOW_CAMERAS, 0x40, 0xC0},     {IDC_SHOW_LIGHTS, 0x100, 0x300}, {IDC_SHOW_GRAPHICS, 0x400, 0x400},
    {IDC_SHOW_CATEGORIES, 0x800, 0x800},
};

} // namespace

COptionsDlg::COptionsDlg(CWnd* pParent) : CDialog(IDD_MODELEXPLORER_OPTIONS, pParent) {}

void COptionsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FIELD_LIST, m_FieldList);
    DDX_Radio(pDX, IDC_LEFT_ACTIVATE, m_nLeftAction);
    DDX_Check(pDX, IDC_NAME_CONFIRMATION, m_bNameConfirmation);
    DDX_Radio(pDX, IDC_RIGHT_ACTIVATE, m_nRightAction);
}

BOOL COptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_FieldList.SetCheckStyle(BS_AUTOCHECKBOX);
    if (m_pPropertiesInfo)
        for (int i = 0; i < m_pPropertiesInfo->GetSize(); ++i) {
            const CString& name = m_pPropertiesInfo->GetAt(i).strName;
            if (m_FieldList.FindStringExact(-1, name) != LB_ERR) continue;
            const int line = m_FieldList.AddString(name);
            const SControlSetting* entry = m_ControlsSettings.Find(name);
            m_FieldList.SetCheck(line, entry && (entry->dwFlags & 1) ? 0 : 1);
        }
    for (const KindBox& box : kKindBoxes) {
        CheckDlgButton(m_hWnd, box.id, (m_dwShownKinds & box.read) ? BST_CHECKED : BST_UNCHECKED);
        if (m_bKindsFixed) GetDlgItem(box.id)->EnableWindow(FALSE);
    }
    CheckDlgButton(m_hWnd, IDC_SHOW_TREE, m_bShowTree ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hWnd, IDC_SHOW_TOOLBAR, m_bShowToolbar ? BST_CHECKED : BST_UNCHECKED);
    if (m_bKindsFixed) GetDlgItem(IDC_SHOW_TREE)->EnableWindow(FALSE);
    return TRUE;
}

void COptionsDlg::OnOK() {
    // Field lines: an unchecked line hides its columns (and adds a hidden entry when there is none).
    for (int line = 0; line < m_FieldList.GetCount(); ++line) {
        CString name;
        m_FieldList.GetText(line, name);
        const bool hidden = m_FieldList.GetCheck(line) == 0;
        bool found = false;
        for (int i = 0; i < m_ControlsSettings.GetSize(); ++i) {
            SControlSetting& entry = m_ControlsSettings.GetAt(i);
            if (entry.strName != name) continue;
            found = true;
            entry.dwFlags = hidden ? (entry.dwFlags | 1) : (entry.dwFlags & ~DWORD(1));
        }
        if (hidden && !found) m_ControlsSettings.Add(name, -1, 0, 0, 1, 0);
    }
    // The mask is made again from the boxes alone: kinds without a box end cleared.
    DWORD mask = 0;
    for (const KindBox& box : kKindBoxes)
        if (IsDlgButtonChecked(m_hWnd, box.id) == BST_CHECKED) mask |= box.written;
    m_dwShownKinds = mask;
    m_bShowTree = IsDlgButtonChecked(m_hWnd, IDC_SHOW_TREE) == BST_CHECKED;
    m_bShowToolbar = IsDlgButtonChecked(m_hWnd, IDC_SHOW_TOOLBAR) == BST_CHECKED;
    CDialog::OnOK();
}

void CopyControlsSettings(const CControlsSettings& source, CControlsSettings& target) {
    target.RemoveAll();
    for (int i = 0; i < source.GetSize(); ++i) {
        const SControlSetting& entry = source.GetAt(i);
        target.Add(entry.strName, entry.nIndex, entry.cx, entry.cy, entry.dwFlags, 0);
    }
}

// ---- the name dialog ----------------------------------------------------------------------------

CStringDialog::CStringDialog(UINT nIDTemplate, LPCSTR lpszCaption, UINT nEditId, LPCSTR lpszText, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_strCaption(lpszCaption ? lpszCaption : ""), m_nEditId(nEditId),
      m_strText(lpszText ? lpszText : "") {}

void CStringDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, static_cast<int>(m_nEditId), m_strText);
}

BOOL CStringDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_strCaption);
    if (CWnd* edit = GetDlgItem(static_cast<int>(m_nEditId))) edit->SetFocus();
    return FALSE; // the focus is set
}
