// The STL export options: binary, colour binary or ASCII, kept in [Stl_Export] of the host INI file.
#pragma once

#include "filterdialog.h"

class CSTLExportDialog : public CFilterDialog {
public:
    explicit CSTLExportDialog(const char* iniFile);

    int IsImport() override;

protected:
    // The three buttons, each saved "0" or "1": "varBin" (default 1), "varAscii" and "varCol"
    // (default 0).
    std::vector<FilterEntryBinding> GetEntries() override;

    CEntryButton m_binary;
    CEntryButton m_ascii;
    CEntryButton m_colour;
};
