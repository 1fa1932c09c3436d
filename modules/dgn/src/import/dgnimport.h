// The DGN importer: the framework's import driver and the design-file loader, with the import road of
// DGNREAD. The DGN library opens the file (as V8, else V7), the bridge converts its model 0 into a
// toolkit database, the drawing takes the model's background, and the host's DWG translator makes the
// graphics ("ODREAD"); a failed road falls back to loading the file as a DWG or DXF drawing.
#pragma once

#include "import.h"
#include "v7/dgnloader.h"
#include "v7/isffstream.h"

#include "bridge/br2tuner.h"

#include "dgnlib/design.h"

#include <afx.h>
#include <afxtempl.h>

#include <list>

struct TkDatabase;
class CDgnImport;

// The reference-load flag the importer hands its loader (set by the V7 reader while it reads a
// reference file).
int& DgnReferenceLoadFlag();

// The import's tuner: line weights from the import's widths, the DGN file's folder for raster images,
// ACIS bodies when the host's modeller is on, mapped font numbers, text nodes not made blocks, BMP.
class COdaTuner : public BR2Dgn2DwgTuner {
public:
    explicit COdaTuner(CDgnImport* importer);
    virtual ~COdaTuner();
    COdaTuner(const COdaTuner&) = delete;
    COdaTuner& operator=(const COdaTuner&) = delete;

    uint8_t GetLineWeight(int weight, int16_t* lineWeight) override;
    uint8_t GetImageFolder(unsigned* size, char* buffer) override;
    uint8_t GetSolidMode(int* mode) override;
    uint8_t GetFontSubstitute(int font, Dgn8::IDPString** name) override;
    uint8_t GetTextNodeMode(int* value) override;
    uint8_t GetRasterFormat(int* value) override;

    int Is3D() const { return m_3d; }
    double UnitInMm() const { return m_unitInMm; }

private:
    CDgnImport* m_importer;
    int m_3d;
    double m_unitInMm;
};

class CDgnImport : public CImport, public CDgnLoader {
public:
    CDgnImport(AppStruct* app, int third, DrawingStruct* drawing, const char* path, MatrixStruct* transform);
    ~CDgnImport() override;

    // [DGN_Import]: LineWidths, Fonts, DefaultFont, ViewNumber, WidthScale.
    void LoadSettings();
    // The DGN road: ODREAD's result, -32755 when the DGN library or the bridge failed.
    int ReadDesign();
    // The font map's name of a DGN font number, else the default font.
    CString GetFontName(int number) const;

    const CString& GetPath() const { return m_path; }
    const CString& GetFolder() const { return m_folder; }
    const CString& GetPatternFormat() const { return m_patternFormat; }
    // Whether the DGN library's V8 reader refused the file as a V8 design it cannot read.
    bool V8Refused() const { return m_v8Refused; }

private:
    // Opens the file with the DGN library and converts model 0: true with the database (and the
    // model's background when it gives one).
    bool OpenAndConvert(TkDatabase** database, COLORREF& background, bool& hasBackground);
    void SetBackgrounds(COLORREF colour);

    CIsffStream m_stream;
    CString m_path;
    CString m_folder;
    std::list<CString> m_references;
    CMapStringToString m_referenceNames;
    CMap<int, int, void*, void*> m_elements;
    CString m_patternFormat;
    bool m_holdsToolkit = false;
    bool m_v8Refused = false;
};

// DGNREAD's work: the import road and its fallback, nothing thrown out.
int DgnRead(const char* path, int third, DrawingStruct* drawing, AppStruct* app, MatrixStruct* transform, int merge);
// DGNWRITE's V8 road ([DGN_Export] varV7 = 0).
int DgnWriteV8(const char* path, DrawingStruct* drawing, AppStruct* app, int writeArgument);
