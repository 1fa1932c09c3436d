// CSTlImport: STL files (ASCII, else binary with facet colours) into surfaces of model space.
#pragma once

#include "import.h"

#include <memory>
#include <vector>

class CSurface;
class StlRead;

class CSTlImport : public CImport {
public:
    CSTlImport(const char* path, AppStruct* app, int flags, DrawingStruct* drawing);
    ~CSTlImport() override;

    void Open() override;
    // Reads the whole file and makes its surfaces; answers no graphic, so the import loop ends.
    CCommonGr* ReadGraphic() override;
    // Model space.
    int ImportToPaperSpace() override;

    // The model and print-space backgrounds.
    void SetBackgrounds(COLORREF colour);

private:
    // One surface per solid that has a facet; raises GenError (or a filter error) on failure.
    void ReadAscii(std::vector<std::unique_ptr<CSurface>>& surfaces);
    // One surface per distinct facet colour, in the order of their first facets.
    void ReadBinary(std::vector<std::unique_ptr<CSurface>>& surfaces);
    // Adds the surfaces to the drawing.
    void CreateSurfaces(std::vector<std::unique_ptr<CSurface>>& surfaces);

    CString m_path;
    CProgressMeter* m_meter;
};
