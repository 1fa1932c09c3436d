// The print layout of a drawing: the printer paper (size, orientation, paper code), the margins, the
// drawing scale and the sheet, the rectangle of the drawing printed over columns x rows pages. Paper
// sizes are tenths of a millimetre, margins millimetres on paper, sheet lengths drawing units.
#pragma once

#include <coredb.h>
#include <windows.h>

#include <string>
#include <vector>

namespace gxauto {

// A row of the paper table: a paper code and its width and height in tenths of a millimetre.
struct PaperSizeRow {
    short code;
    LONG width;
    LONG height;
};
// The paper table in its search order (first row wins); 0 x 0 rows never match.
extern const PaperSizeRow kPaperTable[69];

// A rectangle in drawing units.
struct PageRect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

} // namespace gxauto

// The paper list of one printer (DeviceCapabilitiesA): codes, 64-character names and sizes (width,
// length in tenths of a millimetre), each list one entry longer than the count.
class CPrinterPapers {
public:
    // Reads the lists of the printer the names and device mode stand for; false without entries.
    bool Load(const DEVMODEA* devMode, const DEVNAMES* devNames);
    int Count() const { return m_count; }
    WORD Code(int i) const { return m_codes[size_t(i)]; }
    const char* Name(int i) const { return &m_names[size_t(i) * 64]; }
    POINT Size(int i) const { return m_sizes[size_t(i)]; }
    bool HasCode(int code) const;

private:
    int m_count = 0;
    std::vector<WORD> m_codes;
    std::vector<char> m_names;
    std::vector<POINT> m_sizes;
};

// The printer's paper as its device mode gives it: width and height (exchanged unless the
// orientation is portrait), orientation and paper code. False when the printer's paper list cannot
// be read or the device mode names no paper.
bool PaperFromDevMode(const DEVMODEA* devMode, const DEVNAMES* devNames, LONG* width, LONG* height,
                      int* orientation, int* code);

class CPageLayout {
public:
    // Paper, margins, scale, unit factor, the default printer's paper and the sheet, from the drawing.
    void LoadFromDrawing(DrawingStruct* drawing);
    void LoadScale(DrawingStruct* drawing);
    void LoadUnitFactor(DrawingStruct* drawing, int variable);
    // Writes what differs from the drawing back into it, marking it modified.
    void StoreToDrawing(DrawingStruct* drawing) const;
    // The margins alone into the drawing, marking it modified when they differ (the host's drawing
    // object takes the rest of the layout, but no margins).
    void StoreMargins(DrawingStruct* drawing) const;
    void FillPageSetupStruct(PageSetupStruct* record) const;

    // Takes the printer's paper; keepSize 0 keeps the layout's paper when the printer has it.
    int SetFromPrinter(const DEVMODEA* devMode, const DEVNAMES* devNames, int keepSize, int recompute);
    // Finds the code of the layout's paper size (or of its swap, landscape) in the paper table and
    // the printer's list; false when the printer does not have it.
    bool MatchPaperCode(const DEVMODEA* devMode, const DEVNAMES* devNames);

    void SetPaperSize(LONG width, LONG height, int recompute);
    void Normalize();
    void SetOrientation(int landscape, int recompute);
    void SetSheetSize(double width, double height, int recompute);
    void SetSheetOrientation(int landscape, int recompute);
    void SetScale(double oldScale, double newScale);
    void SetUnitFactor(double oldFactor, double newFactor);
    bool IsValid() const;
    void RecomputeTiles(int maxColumns, int maxRows);
    bool GetTilesExtent(gxauto::PageRect& extent) const;
    bool GetPrintArea(gxauto::PageRect& area) const;
    void SheetFromTiles();
    void SheetFromExtents(const gxauto::PageRect& extents, int recompute, int centre);
    void CenterOnExtents(const gxauto::PageRect& extents);
    void SetCenter(double x, double y, const gxauto::PageRect& printArea);

    // scale x unit factor, 1 when that is not positive.
    double ScaleFactor() const;
    double PrintableWidth() const { return paperWidth * 0.1 - (leftMargin + rightMargin); }
    double PrintableHeight() const { return paperHeight * 0.1 - (topMargin + bottomMargin); }

    int paperCode = 0;
    LONG paperWidth = 2159;
    LONG paperHeight = 2794;
    int landscape = 1;
    double sheetWidth = 0.1;
    double sheetHeight = 0.1;
    double originX = 0;
    double originY = 0;
    double leftMargin = 0;
    double topMargin = 0;
    double rightMargin = 0;
    double bottomMargin = 0;
    double scale = 1.0;
    double unitFactor = 1.0;
    std::string scaleString = "1 : 1";
    int columns = 1;
    int rows = 1;
};
