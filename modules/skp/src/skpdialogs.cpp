/*
 * Binds the SKP option controls to ini keys with defaults. Each constructor hands CFilterDialog
 * its dialog template and ini section, and IsImport tells the two directions apart.
 */
#include "skpdialogs.h"

#include "skpres.h"

CSKPImportDialog::CSKPImportDialog(const char* iniFile, AppStruct* app)
    : CFilterDialog("IDD_SKP_READ", iniFile, "SKP_Import"), m_app(app) {}

std::vector<FilterEntryBinding> CSKPImportDialog::GetEntries() {
    return {{IDC_SKP_BYLAYER, &m_byLayerColor, "ByLayerColor", 0}};
}

int CSKPImportDialog::IsImport() {
    return 1;
}

CSKPExportDialog::CSKPExportDialog(const char* iniFile, AppStruct* app)
    : CFilterDialog("IDD_SKP_WRITE", iniFile, "SKP_Export"), m_app(app) {}

std::vector<FilterEntryBinding> CSKPExportDialog::GetEntries() {
    // With no key stored, the defaults 0, 1, 0 leave just the middle radio set.
    return {{IDC_SKP_VERSION5, &m_version5, "SketchUp50", 0},
            {IDC_SKP_VERSION6, &m_version6, "SketchUp60", 1},
            {IDC_SKP_VERSION7, &m_version7, "SketchUp70", 0}};
}

int CSKPExportDialog::IsImport() {
    return 0;
}
