// The STL export options: binary, colour binary or ASCII, kept in [Stl_Export] of the host INI file.
#pragma once

#include "filterdialog.h"

class CSTLExportDialog : public CFilterDialog {
public:
    explicit CSTLExportDialog(const char* iniFile);

    // The three buttons from their keys ("varBin" default 1, "varAscii" and "varCol" default 0).
    BOOL OnInitDialog() override;
    int IsImport() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Saves the three keys, each "0" or "1", and closes.
    void OnOK() override;

    CEntryButton m_binary;
    CEntryButton m_ascii;
    CEntryButton m_colour;
};
