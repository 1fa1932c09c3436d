/*
 * Tests the text that HostDumpDrawing makes of a drawing. Two builders fill a drawing through the
 * coredb calls, and each golden test dumps it, closes it and hands the string to CheckGolden,
 * which compares it with a stored file or rewrites that file when GX_UPDATE_GOLDEN is set. A third
 * test parses coordinates back out of the dump, and a fourth builds each drawing twice to show
 * that equal content gives equal text. A change to a builder therefore needs its golden file
 * written again.
 */
#include "coredb_fixture.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using DumpTest = HostTest;

// Binary mode keeps line ends as they are stored, so the comparison is byte for byte. A file that
// cannot be opened gives an empty string, and the golden test then fails instead of passing
// unnoticed.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A small drawing touching every part of the dump.
DrawingStruct* SmallDrawing(AppStruct* app) {
    DrawingStruct* d = HostDrawingNew(app);
    TableEntry walls = LayerNew(d, "Walls", 1, 0, 0, 0x0000FF, HOST_LINESTYLE_SOLID, 2, 0.25);
    GraphicStruct* model = DrawingGetModelRoot(d);

    GraphicStruct* line = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    GraphicSetLayer(line, walls);
    VertexStruct* v = VertexNewEx(0, 0, 0);
    VertexSetFlags(v, 0); // pen up at the start
    GraphicVertexAdd(line, v);
    // The same vertex object is refilled for each point and disposed of after the last one, so the
    // line has to hold copies of it.
    VertexSet(v, 1.5, -2.25, 1e-7);
    VertexSetFlags(v, VERTEX_FLAG_DRAWN);
    GraphicVertexAdd(line, v);
    VertexSet(v, 123456789.0, 0.1, 0);
    GraphicVertexAdd(line, v);
    VertexDispose(&v);
    GraphicRecSetClosed(line, GRAPHIC_CLOSED);
    GraphicSetInfoString(line, "outline", 0);
    GraphicAdd(model, line);

    GraphicStruct* group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    GraphicSetPenColor(group, HOST_COLOR_BYBLOCK);
    VertexStruct* off = VertexNewEx(10, 20, 0);
    MatrixStruct* m = MatrixOffsetEx(nullptr, off);
    GraphicSetMatrix(group, m);
    MatrixDispose(&m);
    VertexDispose(&off);
    GraphicStruct* point = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    LONG id = RegenMethodFromName(app, "KVW30POINT");
    GraphicSetRegenMethod(point, id);
    LONG base = RegenMethodGetBaseID(app, id, 0);
    USHORT style = 3;
    double size = 0.1;
    // The value goes in by address, so the variant type has to match the variable behind it:
    // VT_UI2 for the 16-bit style, VT_R8 for the double size. The ids are counted from the
    // method's base id, not fixed numbers.
    RegenMethodSetProperty(app, id, point, base + 1, VT_UI2, &style, 0);
    RegenMethodSetProperty(app, id, point, base + 2, VT_R8, &size, 0);
    // Or the flag in, so that flags the point already has stay set.
    GraphicRecSetFlags(point, GraphicRecFlags(point) | GRAPHIC_FLAG_OUTLINE_HIDDEN);
    GraphicAdd(group, point);
    HostGraphicAddGenerated(point, GraphicNewEx(nullptr, -1, GRAPHIC_KIND_HIDDEN, 0, 1));
    GraphicAdd(model, group);

    GraphicStruct* block = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
    GraphicAdd(block, GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1));
    BlocksAddBlock(BlocksFromDrawing(d), "Door", block);

    TableSetNumericVar(DrawingRecVarTable(d), DRAWING_VAR_EXT_X1, -0.5);
    return d;
}

// Graphics and tables of the later areas: pen and brush details, text and attributes, extended
// data, an arc, facets, an insert, an image, a viewport graphic, an external reference.
DrawingStruct* GrownDrawing(AppStruct* app) {
    DrawingStruct* d = HostDrawingNew(app);
    GraphicStruct* model = DrawingGetModelRoot(d);
    TableStruct* brushes = DrawingGetTableEx(d, DRAWING_TABLE_BRUSHSTYLES);
    LONG hatch = BrushStyleNew(brushes, "Brick", BRUSH_KIND_HATCH);
    const double dashes[] = {0.5, -0.25};
    // The count before the pointer must equal the length of the dash array, here 2; the next
    // pattern has no dashes and passes 0 with a null pointer.
    BrushStyleAddPattern(brushes, hatch, BrushPatternNew(0.5, 0, 0.25, 0, 0.125, 2, dashes));
    BrushStyleAddPattern(brushes, hatch, BrushPatternNew(0, 0, 0, 0.5, 0.25, 0, nullptr));
    LONG bitmap = BrushStyleNew(brushes, "Pic", BRUSH_KIND_BITMAP);
    BrushStyleSetBitmapData(brushes, bitmap, DBAPINewEx(48));

    GraphicStruct* arc = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC, 0, 1);
    ArcSetXYRRSERot(arc, 1, 2, 0, 3, 1.5, 0, 1.5, 0.25);
    GraphicSetPenScale(arc, 2);
    GraphicSetScaleSystem(arc, SCALE_SYSTEM_GEOMETRIC);
    GraphicSetBrushStyle(arc, hatch);
    GraphicSetBrushScale(arc, 4);
    GraphicSetHatchCross(arc, 1);
    GraphicSetThickness(arc, 0.5);
    GraphicSetHyperlink(arc, "http://example.org");
    GraphicSetMaterial(arc, "Oak");
    GraphicSetSelected(arc, 1);
    GraphicAdd(model, arc);

    GraphicStruct* text = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
    GraphicSetStyle(text, d, HOST_TEXTSTYLE_STANDARD);
    GraphicSetTextFont(text, "Arial", 0);
    GraphicSetTextStyle(text, 0x4);
    const WORD flags = TEXT_ATTRIBUTE_DEFINITION;
    GraphicTextSetAttribute(text, &flags, "NO", "Number?");
    GraphicAdd(model, text);

    GraphicStruct* holder = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_EED, 0, 1);
    TableStruct* eed = GraphicRecEEDTable(holder);
    const int32_t n = 3;
    // The first byte is the length of the data after it: 3, then DE AD 01.
    const BYTE chunk[] = {3, 0xDE, 0xAD, 0x01};
    EEDNew(eed, EED_STRING, EEDFromPtr(EED_STRING, "DGN_Import"));
    EEDNew(eed, EED_INT32, EEDFromPtr(EED_INT32, &n));
    EEDNew(eed, EED_CHUNK, EEDFromPtr(EED_CHUNK, chunk));
    GraphicAdd(model, holder);

    GraphicStruct* surface = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_SURFACE, 0, 1);
    VertexStruct* v = VertexNewEx(0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        // The bits of i give the corners of a unit square: 0 is (0,0), 1 is (1,0), 2 is (0,1) and
        // 3 is (1,1).
        VertexSet(v, i & 1, i >> 1, 0);
        GraphicVertexAdd(surface, v);
    }
    // A negative entry names its vertex one-based, so vertex 3 is written as -4. Without the added
    // one, vertex 0 could not carry a sign.
    const int a[] = {0, 1, -(3 + 1)};
    const int b[] = {1, 3, 2};
    FacetSet(SurfaceFacetAdd(surface, FacetNewEx()), a, 3);
    FacetSet(SurfaceFacetAdd(surface, FacetNewEx()), b, 3);
    VertexSet(v, 0, 0, 1);
    SurfaceNormalAdd(surface, v);
    GraphicAdd(model, surface);

    TableStruct* blocks = BlocksFromDrawing(d);
    TableEntry door = BlocksAddBlock(blocks, "Door", GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1));
    VertexSet(v, 1, 0, 0);
    BlockSetBasePoint(blocks, door, v);
    GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
    VertexSet(v, 5, 5, 0);
    MatrixStruct* place = MatrixOffsetEx(nullptr, v);
    InsertSetData(insert, blocks, door, place);
    MatrixDispose(&place);
    GraphicAdd(model, insert);
    GraphicStruct* xref = nullptr;
    CreateXRef(&xref, d, "site.dwg", "Site");
    BlocksAddBlock(blocks, "Site", xref);

    GraphicStruct* image = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_IMAGE, 0, 1);
    // A one-pixel, one-bit DIB: 40 bytes of header, 8 for two palette entries and 4 for a single
    // row padded to 32 bits. The block is zeroed, so setting the low byte of each little-endian
    // header field is enough.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 8 + 4);
    auto* header = static_cast<BYTE*>(GlobalLock(dib));
    header[0] = 40;
    header[4] = 1;
    header[8] = 1;
    header[12] = 1;
    header[14] = 1;
    GlobalUnlock(dib);
    OleGraphicSetBitmap(image, dib, 0, 0, 2, 1);
    // The handle is still the test's own after the call, so it is freed here.
    GlobalFree(dib);
    GraphicAdd(model, image);

    ViewportStruct* vp = ViewportNewEx(nullptr, 0);
    ExtentsSet(ViewportGetExtents(vp), 0, 0, 0, 10, 10, 0);
    ViewportSetCamera(vp, CameraFromMatrix(nullptr));
    // The view is made before the frame because the frame refers to it by its table entry.
    TableEntry view = NamedViewNew(d, "Plan", vp);
    ViewportDispose(&vp);
    GraphicStruct* frame = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_VIEWPORT, 0, 1);
    ViewportGraphicSetData(frame, ViewGetHandle(d), view);
    ViewportGraphicSetVertices(frame, 0, 0, 4, 3);
    GraphicAdd(DrawingGetPaperRoot(d), frame);
    VertexDispose(&v);
    return d;
}

// An empty GX_UPDATE_GOLDEN counts as unset. When it is set, nothing is compared and the test is
// reported as skipped, not passed. GTEST_SKIP returns from this function alone, so the call should
// stay the last statement of a test.
void CheckGolden(const std::string& dump, const char* name) {
    const std::string path = std::string(GX_TEST_DATA_DIR) + "/" + name;
    if (const char* update = std::getenv("GX_UPDATE_GOLDEN"); update && *update) {
        std::ofstream(path, std::ios::binary) << dump;
        GTEST_SKIP() << "golden file written";
    }
    EXPECT_EQ(dump, ReadFile(path));
}

TEST_F(DumpTest, GrownDrawingMatchesGolden) {
    DrawingStruct* d = GrownDrawing(app_);
    std::string dump = HostDumpDrawing(d);
    // Closed before the check, so a failure or a skip leaves no drawing open.
    HostDrawingClose(&d);
    CheckGolden(dump, "coredb_dump_grown.txt");
}

TEST_F(DumpTest, SmallDrawingMatchesGolden) {
    DrawingStruct* d = SmallDrawing(app_);
    std::string dump = HostDumpDrawing(d);
    HostDrawingClose(&d);
    CheckGolden(dump, "coredb_dump_small.txt");
}

// Each coordinate is written so that it reads back as the same double: neighbours that six digits
// would merge, values past six digits and below them, thirds, extremes and both signs.
TEST_F(DumpTest, CoordinatesReadBackExactly) {
    // 0.1 + 0.2 is 0.30000000000000004 and needs 17 digits; 5e-324 and 1.7976931348623157e308 are
    // the smallest and largest positive doubles; 4503599627370497 is 2^52 + 1, where neighbouring
    // doubles are 1 apart.
    const double values[] = {1000005.0, 1000010.0, 0.1 + 0.2, 1.0 / 3.0, -2.0 / 3.0, 123456789.123,
                             1e-300, 5e-324, 1.7976931348623157e308, -0.5, 1e21, 4503599627370497.0};
    DrawingStruct* d = HostDrawingNew(app_);
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    VertexStruct* v = VertexNewEx(0, 0, 0);
    for (double x : values) {
        VertexSet(v, x, -x, x);
        GraphicVertexAdd(g, v);
    }
    VertexDispose(&v);
    GraphicAdd(DrawingGetModelRoot(d), g);
    const std::string dump = HostDumpDrawing(d);
    HostDrawingClose(&d);
    // Start at the vertex list, so that a parenthesis earlier in the dump is not taken for a
    // coordinate.
    size_t at = dump.find("vertices ");
    ASSERT_NE(at, std::string::npos) << dump;
    for (double x : values) {
        at = dump.find('(', at);
        ASSERT_NE(at, std::string::npos) << dump;
        const char* p = dump.c_str() + at + 1;
        char* end = nullptr;
        // strtod skips leading blanks and leaves end behind the number it read, so each pass
        // starts where the last one stopped. The comparison is exact on purpose, since a tolerance
        // would hide lost digits.
        for (double want : {x, -x, x}) {
            EXPECT_EQ(std::strtod(p, &end), want) << std::string(p, 30);
            p = end;
        }
        // Go on behind the third number, so the next search finds the following vertex.
        at = size_t(p - dump.c_str());
    }
}

TEST_F(DumpTest, DumpIsDeterministic) {
    for (auto make : {SmallDrawing, GrownDrawing}) {
        // Both drawings are open at the same time and so lie at different addresses; a pointer
        // value that got into the dump would make the two strings differ.
        DrawingStruct* a = make(app_);
        DrawingStruct* b = make(app_);
        EXPECT_EQ(HostDumpDrawing(a), HostDumpDrawing(b));
        HostDrawingClose(&a);
        HostDrawingClose(&b);
    }
    EXPECT_EQ(HostDumpDrawing(nullptr), "");
}

} // namespace
