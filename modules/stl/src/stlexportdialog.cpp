#include "stlexportdialog.h"

#include "stlres.h"

CSTLExportDialog::CSTLExportDialog(const char* iniFile) : CFilterDialog("IDD_STL_WRITE", iniFile, "Stl_Export") {}

std::vector<FilterEntryBinding> CSTLExportDialog::GetEntries() {
    return {{IDC_STL_BINARY, &m_binary, "varBin", 1},
            {IDC_STL_ASCII, &m_ascii, "varAscii", 0},
            {IDC_STL_COLOR, &m_colour, "varCol", 0}};
}

int CSTLExportDialog::IsImport() {
    return 0;
}
