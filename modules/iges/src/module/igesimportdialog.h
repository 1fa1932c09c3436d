// The IGES import options: "Adjust line patterns scale", kept as "LinePatternScale" (0 or 1) in
// [IGES_Import] of the host INI file.
#pragma once

#include "filterdialog.h"

#include <coredb.h>

class CIGESImportDialog : public CFilterDialog {
public:
    CIGESImportDialog(const char* iniFile, AppStruct* app);

    // The check box from the INI value (0 when the key is missing).
    BOOL OnInitDialog() override;
    int IsImport() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Saves the check state and closes; Cancel writes nothing.
    void OnOK() override;

    AppStruct* m_app;
    CEntryButton m_linePatternScale;
};
