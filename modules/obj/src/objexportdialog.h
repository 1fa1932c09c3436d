// The OBJ export options: solids as their mesh, splines and arcs as polylines, kept in [OBJ_Export]
// of the host INI file.
#pragma once

#include "filterdialog.h"

class COBJExportDialog : public CFilterDialog {
public:
    COBJExportDialog(const char* iniFile, AppStruct* app);

    int IsImport() override;

protected:
    // The two boxes, each saved "0" or "1": "PolygonMesh" and "Polyline" (default 0).
    std::vector<FilterEntryBinding> GetEntries() override;
    // Each box is given the application and the language resource module.
    void OnInitEntries() override;

    AppStruct* m_app;
    CEntryButton m_polygonMesh;
    CEntryButton m_polyline;
};
