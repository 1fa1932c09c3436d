// The dialog that marks the properties to copy: its tree is filled not live, so nothing reaches the
// service or the marks map before OK.
#include "checkproperties.h"

#include "resource.h"

#include <draggers/toolstrings.h>

BEGIN_MESSAGE_MAP(CCheckProperties, CDialog)
ON_BN_CLICKED(IDC_CHECK_ALL, &CCheckProperties::OnCheckAll)
ON_BN_CLICKED(IDC_UNCHECK_ALL, &CCheckProperties::OnUncheckAll)
END_MESSAGE_MAP()

CCheckProperties::CCheckProperties(GraphicStruct* source, PropertyMarksMap* marks, CWnd* parent)
    : m_marks(marks), m_source(source) {
    const HINSTANCE resources = DraggersResourceInstance();
    if (HRSRC found = FindResourceA(resources, MAKEINTRESOURCEA(IDD_CHECK_PROPERTIES), RT_DIALOG))
        if (HGLOBAL loaded = LoadResource(resources, found)) InitModalIndirect(loaded, parent);
}

CCheckProperties::~CCheckProperties() = default;

BOOL CCheckProperties::OnInitDialog() {
    m_tree.SubclassDlgItem(IDC_PROPERTY_TREE, this);
    CDialog::OnInitDialog();
    m_tree.Fill(m_source, m_marks, 0);
    return TRUE;
}

void CCheckProperties::OnOK() {
    m_tree.SaveAndClear(1);
    CDialog::OnOK();
}

void CCheckProperties::OnCancel() {
    m_tree.SaveAndClear(0);
    CDialog::OnCancel();
}

void CCheckProperties::DoDataExchange(CDataExchange*) {}

void CCheckProperties::OnCheckAll() {
    m_tree.SetAllChecks(1);
}

void CCheckProperties::OnUncheckAll() {
    m_tree.SetAllChecks(0);
}
