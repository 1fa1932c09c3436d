// CMTSImport: MTS files into surfaces of model space, each with its colour, its placement and, where
// the host has materials, a material of its own.
#pragma once

#include "import.h"

#include <mtsio.h>

#include <exception>

class CMTSImport : public CImport {
public:
    CMTSImport(const char* path, AppStruct* app, int flags, DrawingStruct* drawing);
    ~CMTSImport() override;

    void Open() override;
    // Reads the file through the host's MTS library, making one surface per record, then hands the
    // materials to the host. Raises "File not open" for a file that cannot be opened and "Illegal
    // Format" for one the library refuses, with the library's words for why; nothing is made then.
    // Answers no graphic.
    CCommonGr* ReadGraphic() override;
    // 0: the meter stays idle.
    int GetProgressRange() override;
    // Model space.
    int ImportToPaperSpace() override;

    // The callback of the MTS library: one record into one surface (context: the importer).
    static void AddSurface(MTS_SurfaceData* record, void* context);
    // Appends the material of a record's colours to the material text and answers 1; answers 0 and
    // appends nothing without material support.
    int AddMaterial(const float diffuse[3], const float specular[3], float transparency, float exponent);

    int GetMaterialCount() const { return m_materialCount; }
    const CString& GetMaterialText() const { return m_materialText; }
    // The number of the next material: after those named "MTS\MTS<n>" the host already has.
    int GetMaterialNumber() const { return m_firstMaterial + m_materialCount; }

private:
    void AddRecord(const MTS_SurfaceData& record);

    CString m_path;
    int m_materialCount = 0;
    int m_firstMaterial = 0;
    CString m_materialText;
    std::exception_ptr m_failure; // what stopped the records; raised again after the library returns
};
