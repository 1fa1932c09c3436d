// The SKP option dialogs: the import's by-layer colour choice in [SKP_Import], and the SketchUp
// version of [SKP_Export], which no export of this translator reads.
#pragma once

#include "filterdialog.h"

class CSKPImportDialog : public CFilterDialog {
public:
    CSKPImportDialog(const char* iniFile, AppStruct* app);

    int IsImport() override;

protected:
    // The check box of "ByLayerColor" (default 0).
    std::vector<FilterEntryBinding> GetEntries() override;

    AppStruct* m_app;
    CEntryButton m_byLayerColor;
};

class CSKPExportDialog : public CFilterDialog {
public:
    CSKPExportDialog(const char* iniFile, AppStruct* app);

    int IsImport() override;

protected:
    // The radios of "SketchUp50" (default 0), "SketchUp60" (default 1) and "SketchUp70" (default 0).
    std::vector<FilterEntryBinding> GetEntries() override;

    AppStruct* m_app;
    CEntryButton m_version5;
    CEntryButton m_version6;
    CEntryButton m_version7;
};
