#include "igesimportdialog.h"

#include "filtermodule.h"
#include "igesres.h"

namespace {

const char kLinePatternScale[] = "LinePatternScale";

} // namespace

CIGESImportDialog::CIGESImportDialog(const char* iniFile, AppStruct* app)
    : CFilterDialog("IDD_IGES_READ", iniFile, "IGES_Import"), m_app(app) {}

void CIGESImportDialog::DoDataExchange(CDataExchange* pDX) {
    CFilterDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_IGES_LINE_PATTERN_SCALE, m_linePatternScale);
}

BOOL CIGESImportDialog::OnInitDialog() {
    CFilterDialog::OnInitDialog();
    m_linePatternScale.InitEntry(reinterpret_cast<LPARAM>(m_app));
    m_linePatternScale.InitResources(GetResourceInstance());
    m_linePatternScale.Load(kLinePatternScale, 0);
    return TRUE;
}

void CIGESImportDialog::OnOK() {
    m_linePatternScale.Save(kLinePatternScale);
    CFilterDialog::OnOK();
}

int CIGESImportDialog::IsImport() {
    return 1;
}
