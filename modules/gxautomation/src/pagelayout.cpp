// The print layout: loading it from a drawing and the default printer, the paper table and the
// printer's paper list, the sheet and its tiles, and storing it back.
#include "pagelayout.h"

#include <commdlg.h>
#include <coredb/layouts.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gxauto {

// Each row is a Windows paper code with its width and height in tenths of a millimetre: code 9 is
// 2100 by 2970, A4. Codes without a fixed size hold 0 x 0. Row order matters where sizes repeat,
// because a search by size takes the first: 2159 x 2794 gives code 1, not 2, 18 or 54.
const PaperSizeRow kPaperTable[69] = {
    {1, 2159, 2794},  {2, 2159, 2794},  {3, 2794, 4318},  {4, 4318, 2794},   {5, 2159, 3556},  {6, 1397, 2159},
    {7, 1841, 2667},  {8, 2970, 4200},  {9, 2100, 2970},  {10, 2100, 2970},  {11, 1480, 2100}, {12, 2400, 3540},
    {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750}, {16, 2540, 3556},  {17, 2794, 4318}, {18, 2159, 2794},
    {19, 984, 2254},  {20, 1047, 2413}, {21, 1143, 2635}, {22, 1143, 2794},  {23, 1270, 2921}, {24, 4318, 5588},
    {25, 5588, 8636}, {26, 8636, 11176}, {27, 1100, 2200}, {29, 3240, 4580}, {30, 2290, 3240}, {28, 1620, 2290},
    {31, 1140, 1620}, {32, 1140, 2290}, {33, 2500, 3530}, {34, 1760, 2500},  {35, 1760, 1250}, {36, 1100, 2300},
    {37, 984, 1905},  {38, 984, 1651},  {39, 3778, 2794}, {40, 2159, 3048},  {41, 2159, 3302}, {42, 2500, 3530},
    {43, 1000, 1480}, {44, 2286, 2794}, {45, 2540, 2794}, {46, 3810, 2794},  {47, 2200, 2200}, {48, 0, 0},
    {49, 0, 0},       {50, 2413, 3048}, {51, 2413, 3810}, {52, 2969, 4572},  {53, 2354, 3223}, {54, 2159, 2794},
    {55, 2100, 2970}, {56, 2413, 3048}, {57, 2270, 3560}, {58, 3050, 4870},  {59, 2159, 3223}, {60, 2100, 3300},
    {61, 1480, 2100}, {62, 1820, 2570}, {63, 3220, 4450}, {64, 1740, 2350},  {65, 2010, 2760}, {66, 4200, 5940},
    {67, 2970, 4200}, {68, 3220, 4450}, {256, 0, 0},
};

} // namespace gxauto

namespace {

using gxauto::kPaperTable;
using gxauto::PageRect;

constexpr int kUserPaper = 256;
// The upper bound goes beyond the table, whose last ordinary code is 68. Codes from 69 to 118 pass
// the range test but find no row, and so fall back to the device mode's own dimensions.
constexpr int kLastTableCode = 118;

// The first table row of that size (0 x 0 never matches); null when none.
const gxauto::PaperSizeRow* RowOfSize(LONG width, LONG height) {
    // Without this test a size of 0 x 0 would match code 48, a row that has no size.
    if (width == 0 || height == 0) return nullptr;
    for (const auto& row : kPaperTable)
        if (row.width == width && row.height == height) return &row;
    return nullptr;
}

const gxauto::PaperSizeRow* RowOfCode(int code) {
    for (const auto& row : kPaperTable)
        if (row.code == code) return &row;
    return nullptr;
}

// The size a device mode names: its paper code's table row, else its own length and width (code
// 256); false when it names neither.
bool DevModePaperSize(const DEVMODEA* dm, LONG* width, LONG* height, int* code) {
    if ((dm->dmFields & DM_PAPERSIZE) && dm->dmPaperSize > 0 && dm->dmPaperSize <= kLastTableCode) {
        const gxauto::PaperSizeRow* row = RowOfCode(dm->dmPaperSize);
        // A row without a size, such as code 48, is passed over so that the explicit length and
        // width below can decide.
        if (row && row->width != 0 && row->height != 0) {
            *width = row->width;
            *height = row->height;
            *code = row->code;
            return true;
        }
    }
    if ((dm->dmFields & DM_PAPERLENGTH) && (dm->dmFields & DM_PAPERWIDTH)) {
        *width = dm->dmPaperWidth;
        *height = dm->dmPaperLength;
        *code = kUserPaper;
        return true;
    }
    return false;
}

const char* DevNamesText(const DEVNAMES* names, WORD offset) {
    // DEVNAMES stores its strings behind the structure and gives their places as offsets from its
    // start; with the ANSI form an offset is a byte count.
    return reinterpret_cast<const char*>(names) + offset;
}

bool HasDevModeSize(const DEVMODEA* dm) {
    return (dm->dmFields & DM_PAPERLENGTH) && (dm->dmFields & DM_PAPERWIDTH) && dm->dmPaperLength > 0 &&
           dm->dmPaperWidth > 0;
}

// One way of the tile count: the pages a sheet of `length` (drawing units, s per unit on paper)
// needs with pages of `printable` millimetres and margins of `margins`. Negative: the count stays.
int TileCount(double length, double s, double margins, double printable, int maxCount) {
    // The margins count once for the whole sheet, not once per page, as GetTilesExtent also
    // reckons. A sheet of 500 at s = 1 with margins of 20 leaves 480 to cover.
    const double d = length * s - margins;
    const double e = printable;
    if (!(d > 0)) return -1;
    const double zero = 0.0;
    // Pages with no printable length could never cover the sheet, so the limit is returned and the
    // division below is avoided.
    if (e <= 0 || DoubleVsDouble(&e, &zero) == 0) return maxCount;
    const double quotient = d / e;
    double n = std::floor(quotient);
    const double frac = quotient - n;
    // 480 over pages of 190 is 2.53, which rounds up to 3. From two pages up, a remainder under
    // 1e-7 is taken as rounding noise. At one page, up to 0.125 mm of overhang is tolerated: 190.1
    // on 190 stays one page.
    if ((n > 1 && std::fabs(frac) > 1e-7) || (n == 1 && d - e > 0.125)) n += 1;
    // A sheet shorter than one page has a quotient below 1 and lands here; the caller then keeps
    // its count of 1.
    if (!(n >= 1)) return -1;
    // The limit is applied while the number is still a double, so a huge quotient cannot overflow
    // the int.
    return int(std::min(n, double(maxCount)));
}

} // namespace

// ---- the printer's papers ---------------------------------------------------------------------------

bool CPrinterPapers::Load(const DEVMODEA* dm, const DEVNAMES* dn) {
    // Emptied first, so that a failed load leaves an empty list and not the papers of an earlier
    // printer.
    m_count = 0;
    m_codes.clear();
    m_names.clear();
    m_sizes.clear();
    if (!dm || !dn) return false;
    const char* device = DevNamesText(dn, dn->wDeviceOffset);
    const char* port = DevNamesText(dn, dn->wOutputOffset);
    // The driver is asked only when the device mode names a paper code. Its -1 for failure and the
    // -1 set here take the same road below.
    int papers = (dm->dmFields & DM_PAPERSIZE) ? DeviceCapabilitiesA(device, port, DC_PAPERS, nullptr, dm) : -1;
    int count = papers;
    if (count <= 0) {
        // With no list from the driver, the device mode's own length and width make a single entry
        // with code 0.
        if (!HasDevModeSize(dm)) return false;
        count = 1;
    } else {
        // The three queries may report different counts, and each fills its buffer by its own
        // count; the largest makes room for all of them.
        count = std::max({count, DeviceCapabilitiesA(device, port, DC_PAPERNAMES, nullptr, dm),
                          DeviceCapabilitiesA(device, port, DC_PAPERSIZE, nullptr, dm)});
    }
    m_codes.assign(size_t(count) + 1, 0);
    // DC_PAPERNAMES writes fixed fields of 64 bytes, one per paper.
    m_names.assign((size_t(count) + 1) * 64, '\0');
    m_sizes.assign(size_t(count) + 1, POINT{0, 0});
    if (papers > 0) {
        DeviceCapabilitiesA(device, port, DC_PAPERS, reinterpret_cast<LPSTR>(m_codes.data()), dm);
        DeviceCapabilitiesA(device, port, DC_PAPERNAMES, m_names.data(), dm);
        DeviceCapabilitiesA(device, port, DC_PAPERSIZE, reinterpret_cast<LPSTR>(m_sizes.data()), dm);
        // Names fill their 64 bytes; the spare entry keeps the last one ended.
        for (int i = 0; i < count; ++i)
            m_names[size_t(i) * 64 + 63] = '\0';
    }
    // Entries the driver left without a size take the device mode's dimensions.
    for (int i = 0; i < count; ++i)
        if (m_sizes[size_t(i)].x <= 0 || m_sizes[size_t(i)].y <= 0)
            m_sizes[size_t(i)] = POINT{dm->dmPaperWidth, dm->dmPaperLength};
    // The count leaves out the spare entry, so loops over the list never reach it.
    m_count = count;
    return true;
}

bool CPrinterPapers::HasCode(int code) const {
    for (int i = 0; i < m_count; ++i)
        if (m_codes[size_t(i)] == code) return true;
    return false;
}

bool PaperFromDevMode(const DEVMODEA* dm, const DEVNAMES* dn, LONG* width, LONG* height, int* orientation,
                      int* code) {
    // The list itself is not used afterwards; loading it serves as a test that the printer can
    // describe its papers. The outputs are written only once everything has succeeded.
    CPrinterPapers papers;
    if (!papers.Load(dm, dn)) return false;
    LONG w = 0, h = 0;
    int c = 0;
    if (!DevModePaperSize(dm, &w, &h, &c)) return false;
    const int o = (dm->dmFields & DM_ORIENTATION) ? dm->dmOrientation : DMORIENT_PORTRAIT;
    // Device modes give sizes for upright paper, so landscape swaps them: A4 comes out as 2970 x
    // 2100 with code 9 unchanged.
    if (o != DMORIENT_PORTRAIT) std::swap(w, h);
    *width = w;
    *height = h;
    *orientation = o;
    *code = c;
    return true;
}

// ---- loading and storing ----------------------------------------------------------------------------

void CPageLayout::LoadFromDrawing(DrawingStruct* drawing) {
    // The drawing's margins and paper size must be in place before the printer is asked, because
    // SetFromPrinter compares them with the printer's papers. Scale and unit factor come next,
    // since the tile count depends on both.
    DrawingGetPaperMargins(drawing, &leftMargin, &topMargin, &rightMargin, &bottomMargin);
    DrawingGetPaperSize(drawing, &paperWidth, &paperHeight);
    LoadScale(drawing);
    LoadUnitFactor(drawing, DrawingGetSpaceMode(drawing) == 1 ? 20531 : 20532);

    // The default printer, without a dialog; its blocks and context are let go on every road.
    PRINTDLGA pd;
    // Besides clearing the rest, this leaves both handles null, which PD_RETURNDEFAULT requires.
    std::memset(&pd, 0, sizeof pd);
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNIC;
    if (PrintDlgA(&pd)) {
        const auto* dm = pd.hDevMode ? static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode)) : nullptr;
        const auto* dn = pd.hDevNames ? static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames)) : nullptr;
        // When the default printer cannot be had, this is skipped and the drawing's own paper size
        // stands.
        if (dm && dn && pd.hDC) SetFromPrinter(dm, dn, 0, 1);
        if (dm) GlobalUnlock(pd.hDevMode);
        if (dn) GlobalUnlock(pd.hDevNames);
    }
    // PrintDlg leaves both memory blocks and the context to its caller, and the blocks must be
    // unlocked before they are freed.
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    if (pd.hDC) DeleteDC(pd.hDC);

    // The sheet: the corners of variables 20485 and 20486, else one page, else the graphics' extents.
    if (TableStruct* vars = DrawingRecVarTable(drawing)) {
        VertexStruct* lo = VertexNewEx();
        VertexStruct* hi = VertexNewEx();
        const bool read = TableGetVertexVar(vars, DRAWING_VAR_EXT_MIN, lo) && TableGetVertexVar(vars, DRAWING_VAR_EXT_MAX, hi);
        // The numbers are copied out before the vertices are disposed; they mean something only
        // when read is true.
        const double x1 = VertexGetX(lo), y1 = VertexGetY(lo), w = VertexGetX(hi) - x1, h = VertexGetY(hi) - y1;
        VertexDispose(&lo);
        VertexDispose(&hi);
        if (read) {
            // The stored corner is taken even when the size turns out empty. The one-page sheet
            // below then starts there, while a sheet made from the graphics replaces it.
            originX = x1;
            originY = y1;
            if (w > 0 && h > 0) {
                SetSheetSize(w, h, 1);
                return;
            }
        }
    }
    GraphicStruct* root = DrawingRecCurrentRoot(drawing);
    // A drawing without graphics is treated like one with invalid extents: one page, with the
    // sheet sized to it.
    const ExtentsStruct* extents = GraphicCount(root, 0, 1) < 1 ? nullptr : GraphicGetExtents(root, 0, 0, 1, 0, 0, 0);
    if (!extents || !ExtentsValid(extents)) {
        columns = rows = 1;
        SheetFromTiles();
        return;
    }
    // Recomputes the tiles and then centres them, so the origin ends where the middle of the print
    // area meets the middle of the graphics.
    SheetFromExtents({ExtentsGetX1(extents), ExtentsGetY1(extents), ExtentsGetX2(extents), ExtentsGetY2(extents)},
                     1, 1);
}

void CPageLayout::LoadScale(DrawingStruct* drawing) {
    char text[256] = "";
    DrawingGetScaleString(drawing, text, sizeof text);
    scaleString = text;
    double value = DrawingGetScaleValue(drawing, text);
    // Written as a negation so that NaN is caught as well. Loading then changes the drawing
    // itself, which gets the text "1 : 1".
    if (!(value > 0)) {
        scaleString = "1 : 1";
        DrawingSetScaleString(drawing, scaleString.c_str());
        value = 1;
    }
    SetScale(scale, value);
}

void CPageLayout::LoadUnitFactor(DrawingStruct* drawing, int variable) {
    // Without a variable table the factor stays 1 and a drawing unit counts as one unit on paper.
    double factor = 1;
    if (TableStruct* vars = DrawingRecVarTable(drawing)) UnitsGetLUnitValue(vars, variable, &factor);
    SetUnitFactor(unitFactor, factor);
}

namespace {

void MarkModified(DrawingStruct* drawing) {
    // The flag is added to those already set; the tick records when the change was made.
    DrawingRecSetFlags(drawing, DrawingRecFlags(drawing) | DRAWING_FLAG_MODIFIED);
    DrawingRecSetModTick(drawing, GetTickCount());
}

} // namespace

void CPageLayout::StoreMargins(DrawingStruct* drawing) const {
    if (!drawing) return;
    double m[4] = {};
    DrawingGetPaperMargins(drawing, &m[0], &m[1], &m[2], &m[3]);
    // Compared exactly and written only on a difference, so storing an unchanged layout does not
    // mark the drawing as modified.
    if (m[0] != leftMargin || m[1] != topMargin || m[2] != rightMargin || m[3] != bottomMargin) {
        MarkModified(drawing);
        DrawingSetPaperMargins(drawing, leftMargin, topMargin, rightMargin, bottomMargin);
    }
}

void CPageLayout::StoreToDrawing(DrawingStruct* drawing) const {
    const auto markModified = [drawing] { MarkModified(drawing); };
    StoreMargins(drawing);
    LONG w = 0, h = 0;
    DrawingGetPaperSize(drawing, &w, &h);
    if (w != paperWidth || h != paperHeight) {
        markModified();
        DrawingSetPaperSize(drawing, paperWidth, paperHeight);
    }
    TableStruct* vars = DrawingRecVarTable(drawing);
    // An empty sheet would store a rectangle without area, so the corners already in the drawing
    // are left alone.
    if (vars && sheetWidth > 0 && sheetHeight > 0) {
        VertexStruct* want = VertexNewEx();
        VertexStruct* have = VertexNewEx();
        const struct {
            int id;
            double x, y;
        } corners[] = {{DRAWING_VAR_EXT_MIN, originX, originY},
                       {DRAWING_VAR_EXT_MAX, originX + sheetWidth, originY + sheetHeight}};
        // Each corner is compared and written on its own. An origin of (10, 20) with a sheet of
        // 200 x 100 stores (10, 20) and (210, 120), both with z 0; a corner that already matches
        // is skipped.
        for (const auto& c : corners) {
            const bool read = TableGetVertexVar(vars, c.id, have);
            if (read && VertexGetX(have) == c.x && VertexGetY(have) == c.y && VertexGetZ(have) == 0) continue;
            markModified();
            VertexSet(want, c.x, c.y, 0);
            TableSetVertexVar(vars, c.id, want);
        }
        VertexDispose(&want);
        VertexDispose(&have);
    }
    char text[256] = "";
    DrawingGetScaleString(drawing, text, sizeof text);
    const double own = DrawingGetScaleValue(drawing, scaleString.c_str());
    // The scales are compared by value, so another spelling of the same scale is no change. A
    // value of 0 for the layout's own text keeps that text out of the drawing.
    if (DrawingGetScaleValue(drawing, text) != own && own != 0) {
        markModified();
        DrawingSetScaleString(drawing, scaleString.c_str());
    }
}

void CPageLayout::FillPageSetupStruct(PageSetupStruct* record) const {
    // The margins, origin, paper code and scale text are not passed on here; a caller that needs
    // them has to take them from the layout.
    record->landscape = landscape;
    record->paperWidth = paperWidth;
    record->paperHeight = paperHeight;
    record->columns = columns;
    record->rows = rows;
    record->sheetWidth = sheetWidth;
    record->sheetHeight = sheetHeight;
    record->scale = scale;
    record->unitFactor = unitFactor;
}

// ---- paper ------------------------------------------------------------------------------------------

int CPageLayout::SetFromPrinter(const DEVMODEA* dm, const DEVNAMES* dn, int keepSize, int recompute) {
    // With keepSize 0 the layout's present paper wins if the printer offers it. MatchPaperCode has
    // then already set the code and orientation, and only the normalizing and tile count remain.
    if (keepSize == 0 && paperWidth != 0 && paperHeight != 0 && MatchPaperCode(dm, dn)) {
        SetPaperSize(paperWidth, paperHeight, recompute);
        return 1;
    }
    landscape = 0;
    LONG w = 0, h = 0;
    int orientation = 0, code = 0;
    if (!PaperFromDevMode(dm, dn, &w, &h, &orientation, &code)) {
        // On failure the paper size stays as it was, now under the user code and upright.
        paperCode = kUserPaper;
        return 0;
    }
    paperCode = code;
    landscape = orientation != DMORIENT_PORTRAIT;
    // The printer's paper is turned to lie the way the layout's did. With a layout of 2000 x 2500
    // and a printer set to landscape A4, 2970 x 2100 becomes 2100 x 2970 and landscape goes back
    // to 0.
    if (keepSize == 0 && ((h < w && paperWidth < paperHeight) || (w < h && paperHeight < paperWidth))) {
        landscape = orientation == DMORIENT_PORTRAIT;
        std::swap(w, h);
    }
    SetPaperSize(w, h, recompute);
    return 1;
}

bool CPageLayout::MatchPaperCode(const DEVMODEA* dm, const DEVNAMES* dn) {
    paperCode = kUserPaper;
    landscape = 0;
    // The size as it stands is tried before the turned one. 2970 x 2100 matches only when turned,
    // giving code 9 and landscape, while 4318 x 2794 is found directly as code 4 and stays
    // unturned.
    if (const gxauto::PaperSizeRow* row = RowOfSize(paperWidth, paperHeight)) {
        paperCode = row->code;
    } else if (const gxauto::PaperSizeRow* swapped = RowOfSize(paperHeight, paperWidth)) {
        paperCode = swapped->code;
        landscape = 1;
    }
    CPrinterPapers papers;
    // If the list cannot be loaded, the code and orientation found in the table remain although
    // the result is false; SetFromPrinter overwrites them.
    if (!papers.Load(dm, dn)) return false;
    if (paperCode != kUserPaper && papers.HasCode(paperCode)) return true;
    // The printer does not offer the table's code, so that guess is dropped and the printer's own
    // sizes are searched, which can find papers the table lacks.
    paperCode = kUserPaper;
    landscape = 0;
    for (int i = 0; i < papers.Count(); ++i)
        if (papers.Size(i).x == paperWidth && papers.Size(i).y == paperHeight) {
            paperCode = papers.Code(i);
            return true;
        }
    // A second pass, so that any paper matching upright is preferred to one that matches only when
    // turned.
    for (int i = 0; i < papers.Count(); ++i)
        if (papers.Size(i).x == paperHeight && papers.Size(i).y == paperWidth) {
            paperCode = papers.Code(i);
            landscape = 1;
            return true;
        }
    return false;
}

void CPageLayout::SetPaperSize(LONG width, LONG height, int recompute) {
    paperWidth = width;
    paperHeight = height;
    // Has to come before the tile count, because RecomputeTiles gives up on a paper or margins
    // that IsValid refuses.
    Normalize();
    if (recompute) RecomputeTiles(10, 10);
}

void CPageLayout::Normalize() {
    paperWidth = std::max<LONG>(paperWidth, 1);
    paperHeight = std::max<LONG>(paperHeight, 1);
    // Paper is in tenths of a millimetre and margins in millimetres, hence the factor 0.1; the 0.1
    // subtracted is a small tolerance. On paper 2100 wide, margins of 120 and 100 give 219.9
    // against 210, so both become 0, not just the larger.
    if (leftMargin + rightMargin - 0.1 >= paperWidth * 0.1) leftMargin = rightMargin = 0;
    if (topMargin + bottomMargin - 0.1 >= paperHeight * 0.1) topMargin = bottomMargin = 0;
    for (double* margin : {&leftMargin, &topMargin, &rightMargin, &bottomMargin})
        if (*margin < 0) *margin = 0;
}

void CPageLayout::SetOrientation(int wanted, int recompute) {
    // Both sides are reduced to true or false first, since any nonzero value means landscape.
    if ((wanted != 0) == (landscape != 0)) return;
    landscape = !landscape;
    // Only the paper's sides are exchanged. The margins stay with their edges, though Normalize
    // may clear a pair that no longer fits.
    SetPaperSize(paperHeight, paperWidth, recompute);
}

// ---- sheet and tiles --------------------------------------------------------------------------------

void CPageLayout::SetSheetSize(double width, double height, int recompute) {
    // Only negative sizes are replaced. A size of 0 is kept, and IsValid then refuses the layout,
    // leaving one tile each way.
    sheetWidth = width < 0 ? 0.1 : width;
    sheetHeight = height < 0 ? 0.1 : height;
    if (recompute) RecomputeTiles(10, 10);
}

void CPageLayout::SetSheetOrientation(int wanted, int recompute) {
    const bool isLandscape = sheetHeight < sheetWidth;
    // A square sheet counts as portrait, and exchanging its equal sides changes nothing.
    if ((wanted != 0) != isLandscape) SetSheetSize(sheetHeight, sheetWidth, recompute);
}

void CPageLayout::SetScale(double oldScale, double newScale) {
    scale = newScale;
    // The sheet is held in drawing units, so a new scale resizes it to keep its size on paper:
    // going from 1 to 0.5 turns a width of 100 into 200, and 200 x 0.5 is again 100. A scale of 0
    // or below on either side leaves the sheet alone.
    if (oldScale > 0 && newScale > 0 && newScale != oldScale) {
        sheetWidth *= oldScale / newScale;
        sheetHeight *= oldScale / newScale;
    }
}

void CPageLayout::SetUnitFactor(double oldFactor, double newFactor) {
    unitFactor = newFactor;
    // A factor of 0 (or below) would make the sheet infinite: the sheet then stays.
    if (oldFactor > 0 && newFactor > 0 && newFactor != oldFactor) {
        sheetWidth *= oldFactor / newFactor;
        sheetHeight *= oldFactor / newFactor;
    }
}

double CPageLayout::ScaleFactor() const {
    const double s = scale * unitFactor;
    // Callers divide by this number, so a product that is not positive is replaced by 1.
    return s > 0 ? s : 1;
}

bool CPageLayout::IsValid() const {
    // The margin tests mirror those in Normalize, with the same unit conversion and tolerance; the
    // two have to change together.
    return paperWidth > 0 && paperHeight > 0 && leftMargin + rightMargin - 0.1 < paperWidth * 0.1 &&
           topMargin + bottomMargin - 0.1 < paperHeight * 0.1 && leftMargin >= 0 && topMargin >= 0 &&
           rightMargin >= 0 && bottomMargin >= 0 && columns > 0 && rows > 0 && sheetWidth > 0 &&
           sheetHeight > 0 && scale > 0;
}

void CPageLayout::RecomputeTiles(int maxColumns, int maxRows) {
    // Set first, so that each early return below leaves a usable count of one page.
    columns = rows = 1;
    const double s = ScaleFactor();
    if (sheetWidth < 0) {
        sheetWidth = PrintableWidth() < 0 ? 0.1 : PrintableWidth();
    } else {
        if (!IsValid()) return;
        const int n = TileCount(sheetWidth, s, leftMargin + rightMargin, PrintableWidth(), maxColumns);
        // TileCount answers -1 when it has no opinion, and the 1 set above then stands.
        if (n >= 1) columns = n;
    }
    if (sheetHeight < 0) {
        sheetHeight = PrintableHeight() < 0 ? 0.1 : PrintableHeight();
        return;
    }
    if (!IsValid()) return;
    const int n = TileCount(sheetHeight, s, topMargin + bottomMargin, PrintableHeight(), maxRows);
    if (n >= 1) rows = n;
}

bool CPageLayout::GetTilesExtent(PageRect& extent) const {
    if (columns <= 0 || rows <= 0) return false;
    const double s = ScaleFactor();
    extent.x1 = originX;
    extent.y1 = originY;
    // The margins are added once around all the pages. With margins of 10 and 10, two columns of
    // 190 and s = 0.5, the width is (20 + 380) / 0.5 = 800 drawing units.
    extent.x2 = extent.x1 + ((leftMargin + rightMargin) + columns * PrintableWidth()) / s;
    extent.y2 = extent.y1 + ((topMargin + bottomMargin) + rows * PrintableHeight()) / s;
    return true;
}

bool CPageLayout::GetPrintArea(PageRect& area) const {
    if (columns <= 0 || rows <= 0) return false;
    const double s = ScaleFactor();
    area.x1 = originX + leftMargin / s;
    // y grows upwards in the drawing, so the lower edge takes the bottom margin and the upper edge
    // the top one.
    area.y1 = originY + bottomMargin / s;
    // The area ends where the pages or the sheet end, whichever comes first. From origin 0 with
    // margins of 10, s = 1, two columns of 190 and a sheet of 300, it is the smaller of 390 and
    // 290.
    area.x2 = std::min(area.x1 + columns * PrintableWidth() / s, originX + sheetWidth - rightMargin / s);
    area.y2 = std::min(area.y1 + rows * PrintableHeight() / s, originY + sheetHeight - topMargin / s);
    // The area is filled in even when the result is false, which here means that nothing is left
    // to print.
    return area.x1 < area.x2 && area.y1 < area.y2;
}

void CPageLayout::SheetFromTiles() {
    if (sheetWidth < 0) sheetWidth = 0.1;
    if (sheetHeight < 0) sheetHeight = 0.1;
    PageRect tiles;
    // Without a column or row there is no extent to take, and the sheet keeps its size.
    if (!GetTilesExtent(tiles)) return;
    sheetWidth = tiles.x2 - tiles.x1;
    sheetHeight = tiles.y2 - tiles.y1;
}

void CPageLayout::SheetFromExtents(const PageRect& extents, int recompute, int centre) {
    originX = extents.x1;
    originY = extents.y1;
    // Must precede the centring, which works from the sheet size and the tile count set here.
    SetSheetSize(extents.x2 - extents.x1, extents.y2 - extents.y1, recompute);
    if (centre) CenterOnExtents(extents);
}

void CPageLayout::CenterOnExtents(const PageRect& extents) {
    // A layout that cannot be printed is not centred; its origin stays at the lower left corner of
    // the extents.
    if (!IsValid()) return;
    PageRect area;
    if (!GetPrintArea(area)) return;
    SetCenter((extents.x1 + extents.x2) / 2, (extents.y1 + extents.y2) / 2, area);
}

void CPageLayout::SetCenter(double x, double y, const PageRect& area) {
    const double s = ScaleFactor();
    // Only the size of the area is used, not its position. For a centre of 150, a left margin of
    // 10, s = 1 and an area 280 wide, the origin is 150 - (10 + 140) = 0, and the area then runs
    // from 10 to 290.
    originX = x - (leftMargin / s + (area.x2 - area.x1) / 2);
    originY = y - (bottomMargin / s + (area.y2 - area.y1) / 2);
}
