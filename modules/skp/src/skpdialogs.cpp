#include "skpdialogs.h"

#include "skpres.h"

CSKPImportDialog::CSKPImportDialog(const char* iniFile, AppStruct* app)
    : CFilterDialog("IDD_SKP_READ", iniFile, "SKP_Import"), m_app(app) {}

void CSKPImportDialog::DoDataExchange(CDataExchange* pDX) {
    CFilterDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SKP_BYLAYER, m_byLayerColor);
}

BOOL CSKPImportDialog::OnInitDialog() {
    CFilterDialog::OnInitDialog();
    m_byLayerColor.Load("ByLayerColor", 0);
    return TRUE;
}

void CSKPImportDialog::OnOK() {
    m_byLayerColor.Save("ByLayerColor");
    CFilterDialog::OnOK();
}

int CSKPImportDialog::IsImport() {
    return 1;
}

CSKPExportDialog::CSKPExportDialog(const char* iniFile, AppStruct* app)
    : CFilterDialog("IDD_SKP_WRITE", iniFile, "SKP_Export"), m_app(app) {}

void CSKPExportDialog::DoDataExchange(CDataExchange* pDX) {
    CFilterDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SKP_VERSION5, m_version5);
    DDX_Control(pDX, IDC_SKP_VERSION6, m_version6);
    DDX_Control(pDX, IDC_SKP_VERSION7, m_version7);
}

BOOL CSKPExportDialog::OnInitDialog() {
    CFilterDialog::OnInitDialog();
    m_version5.Load("SketchUp50", 0);
    m_version6.Load("SketchUp60", 1);
    m_version7.Load("SketchUp70", 0);
    return TRUE;
}

void CSKPExportDialog::OnOK() {
    m_version5.Save("SketchUp50");
    m_version6.Save("SketchUp60");
    m_version7.Save("SketchUp70");
    CFilterDialog::OnOK();
}

int CSKPExportDialog::IsImport() {
    return 0;
}
