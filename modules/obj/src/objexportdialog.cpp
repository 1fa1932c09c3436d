#include "objexportdialog.h"

#include "filtermodule.h"
#include "objres.h"

COBJExportDialog::COBJExportDialog(const char* iniFile, AppStruct* app)
    : CFilterDialog("IDD_OBJ_WRITE", iniFile, "OBJ_Export"), m_app(app) {}

void COBJExportDialog::DoDataExchange(CDataExchange* pDX) {
    CFilterDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_OBJ_POLYGON_MESH, m_polygonMesh);
    DDX_Control(pDX, IDC_OBJ_POLYLINE, m_polyline);
}

BOOL COBJExportDialog::OnInitDialog() {
    CFilterDialog::OnInitDialog();
    for (CEntryButton* entry : {&m_polygonMesh, &m_polyline}) {
        entry->InitEntry(reinterpret_cast<LPARAM>(m_app));
        entry->InitResources(GetResourceInstance());
    }
    m_polygonMesh.Load("PolygonMesh", 0);
    m_polyline.Load("Polyline", 0);
    return TRUE;
}

void COBJExportDialog::OnOK() {
    m_polygonMesh.Save("PolygonMesh");
    m_polyline.Save("Polyline");
    CFilterDialog::OnOK();
}

int COBJExportDialog::IsImport() {
    return 0;
}
