// CGenerateMTS: the MTS writer's generator. Every surface and mesh of model space becomes one surface
// record; the records are saved at the end into a work file beside the chosen one, which then takes
// the chosen name.
#pragma once

#include "generator.h"

#include <afxtempl.h>
#include <mtsio.h>

class CGenerateMTS : public CGenerator {
public:
    CGenerateMTS(AppStruct* app, GraphicStruct* spaceRoot, DrawingStruct* drawing, CHMatrix transform,
                 DWORD selectionMask, const char* path);
    // Frees the records a failed export left.
    ~CGenerateMTS() override;

    // Chooses the work file: Inst<n>.mtx in the output's folder for the first n without an
    // Inst<n>.mt? file there.
    void BeginExport() override;
    // Saves the records with the drawing's camera into the work file and gives it the output's name
    // (replacing a file of that name). Raises "Write Error" when either fails, leaving no work file,
    // and -32755 ("No surfaces or meshes found") without writing when no record was made.
    void EndExport() override;
    // One record of a copy of the surface (a mesh's surface for a mesh), triangulated and moved into
    // world coordinates; the drawing keeps its own. Answers 0 for a surface without vertices or facets.
    int ExportSurface(CSurface& surface) override;
    int ExportMesh(C3DMesh& mesh) override;

    int SupportsHiddenSegments() override;
    int ExportModelSpace() override;
    int ExportActiveSpace() override;
    int IgnoreLayerOrder() override;

    const CString& GetWorkPath() const { return m_workPath; }
    INT_PTR GetRecordCount() const { return m_records.GetSize(); }
    const MTS_SurfaceData* GetRecord(INT_PTR i) const { return m_records[i]; }

    // The twelve camera floats of the drawing's view (variables 20742, 20744, 20743): the 3 x 3 part
    // of the camera's matrix column by column, then its translation.
    void GetCameraFloats(float camera[12]);

private:
    void FreeRecords();

    CString m_path;
    CString m_workPath;
    CArray<MTS_SurfaceData*, MTS_SurfaceData*> m_records;
};
