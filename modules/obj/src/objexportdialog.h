// The OBJ export options: solids as their mesh, splines and arcs as polylines, kept in [OBJ_Export]
// of the host INI file.
#pragma once

#include "filterdialog.h"

class COBJExportDialog : public CFilterDialog {
public:
    COBJExportDialog(const char* iniFile, AppStruct* app);

    // The two boxes from their keys ("PolygonMesh", "Polyline", default 0).
    BOOL OnInitDialog() override;
    int IsImport() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Saves both keys, each "0" or "1", and closes.
    void OnOK() override;

    AppStruct* m_app;
    CEntryButton m_polygonMesh;
    CEntryButton m_polyline;
};
