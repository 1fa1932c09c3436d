#include "stlexportdialog.h"

#include "stlres.h"

CSTLExportDialog::CSTLExportDialog(const char* iniFile) : CFilterDialog("IDD_STL_WRITE", iniFile, "Stl_Export") {}

void CSTLExportDialog::DoDataExchange(CDataExchange* pDX) {
    CFilterDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STL_BINARY, m_binary);
    DDX_Control(pDX, IDC_STL_ASCII, m_ascii);
    DDX_Control(pDX, IDC_STL_COLOR, m_colour);
}

BOOL CSTLExportDialog::OnInitDialog() {
    CFilterDialog::OnInitDialog();
    m_binary.Load("varBin", 1);
    m_ascii.Load("varAscii", 0);
    m_colour.Load("varCol", 0);
    return TRUE;
}

void CSTLExportDialog::OnOK() {
    m_binary.Save("varBin");
    m_ascii.Save("varAscii");
    m_colour.Save("varCol");
    CFilterDialog::OnOK();
}

int CSTLExportDialog::IsImport() {
    return 0;
}
