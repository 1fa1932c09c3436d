#include "coredb_fixture.h"

#include <fstream>
#include <sstream>

namespace {

using DumpTest = HostTest;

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
    RegenMethodSetProperty(app, id, point, base + 1, VT_UI2, &style, 0);
    RegenMethodSetProperty(app, id, point, base + 2, VT_R8, &size, 0);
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

TEST_F(DumpTest, SmallDrawingMatchesGolden) {
    DrawingStruct* d = SmallDrawing(app_);
    std::string dump = HostDumpDrawing(d);
    HostDrawingClose(&d);
    std::string golden = ReadFile(std::string(GX_TEST_DATA_DIR) + "/coredb_dump_small.txt");
    if (const char* update = std::getenv("GX_UPDATE_GOLDEN"); update && *update) {
        std::ofstream(std::string(GX_TEST_DATA_DIR) + "/coredb_dump_small.txt", std::ios::binary) << dump;
        GTEST_SKIP() << "golden file written";
    }
    EXPECT_EQ(dump, golden);
}

TEST_F(DumpTest, DumpIsDeterministic) {
    DrawingStruct* a = SmallDrawing(app_);
    DrawingStruct* b = SmallDrawing(app_);
    EXPECT_EQ(HostDumpDrawing(a), HostDumpDrawing(b));
    HostDrawingClose(&a);
    HostDrawingClose(&b);
    EXPECT_EQ(HostDumpDrawing(nullptr), "");
}

} // namespace
