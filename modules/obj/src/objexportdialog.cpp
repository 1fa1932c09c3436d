#include "objexportdialog.h"

#include "filtermodule.h"
#include "objres.h"

COBJExportDialog::COBJExportDialog(const char* iniFile, AppStruct* app)
    : CFilterDialog("IDD_OBJ_WRITE", iniFile, "OBJ_Export"), m_app(app) {}

std::vector<FilterEntryBinding> COBJExportDialog::GetEntries() {
    return {{IDC_OBJ_POLYGON_MESH, &m_polygonMesh, "PolygonMesh", 0}, {IDC_OBJ_POLYLINE, &m_polyline, "Polyline", 0}};
}

void COBJExportDialog::OnInitEntries() {
    for (CEntryButton* entry : {&m_polygonMesh, &m_polyline}) {
        entry->InitEntry(reinterpret_cast<LPARAM>(m_app));
        entry->InitResources(GetResourceInstance());
    }
}

int COBJExportDialog::IsImport() {
    return 0;
}
