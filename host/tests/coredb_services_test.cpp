// The drawing-database calls that the regenerated section line, the tolerance tool, the chart
// wizard, the web publisher and the shell extension share, with the arguments they pass and the
// answers and effects they rely on.
#include "coredb/regenmodules.h"
#include "coredb_redraw_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

class ServicesTest : public DrawingTest {
protected:
    GraphicStruct* Free(int kind) { return GraphicNewEx(nullptr, -1, kind, 0, 1); }
    GraphicStruct* Polyline(std::initializer_list<std::array<double, 3>> points) {
        GraphicStruct* g = Free(GRAPHIC_KIND_CUSTOM);
        for (const auto& p : points)
            AddPoint(g, p[0], p[1], p[2]);
        return g;
    }
};

TEST_F(ServicesTest, CurrentApplicationOrNullWithoutOne) {
    EXPECT_EQ(AppGetCurrentApp(), app_);
    HostSetNoApplication(true);
    EXPECT_EQ(AppGetCurrentApp(), nullptr);
    EXPECT_EQ(RegenMethodFromName(nullptr, "Internal"), 0); // no application: no method
    HostSetNoApplication(false);
    EXPECT_EQ(AppGetCurrentApp(), app_); // the records stayed
    HostSetNoApplication(true);
    HostResetApplication(); // a clean host has its application again
    EXPECT_NE(AppGetCurrentApp(), nullptr);
    app_ = AppGetCurrentApp();
    d_ = HostDrawingNew(app_);
}

TEST_F(ServicesTest, NewGraphicsOfEachKindLieInNoDrawingUntilAddedOrAttached) {
    GraphicStruct* model = DrawingGetModelRoot(d_);
    for (int kind : {GRAPHIC_KIND_ARC, GRAPHIC_KIND_TEXT, GRAPHIC_KIND_GROUP, GRAPHIC_KIND_CUSTOM,
                     GRAPHIC_KIND_HIDDEN}) {
        SCOPED_TRACE(kind);
        GraphicStruct* parent = Free(GRAPHIC_KIND_GROUP);
        GraphicStruct* child = Free(kind);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GraphicRecKind(child), kind);
        EXPECT_EQ(GraphicGetDrawing(child), nullptr);
        EXPECT_EQ(GraphicRecParent(child), nullptr);
        // A child of a graphic, the graphic in the drawing's top-level container.
        EXPECT_EQ(GraphicAdd(parent, child), child); // it answers the child
        EXPECT_EQ(GraphicRecParent(child), parent);
        EXPECT_EQ(GraphicGetDrawing(child), nullptr);
        EXPECT_NE(GraphicAdd(model, parent), nullptr);
        EXPECT_EQ(GraphicGetDrawing(child), d_);
        EXPECT_EQ(GraphicAdd(model, child), nullptr); // it has a parent already
    }
    // Attached, a free graphic answers the drawing; disposed of, the caller's handle is null.
    GraphicStruct* loose = Free(GRAPHIC_KIND_GROUP);
    GraphicAttach(loose, d_);
    EXPECT_EQ(GraphicGetDrawing(loose), d_);
    EXPECT_EQ(GraphicRecParent(loose), nullptr);
    GraphicDispose(&loose);
    EXPECT_EQ(loose, nullptr);
}

TEST_F(ServicesTest, VerticesAreCopiedIntoTheGraphic) {
    GraphicStruct* g = Free(GRAPHIC_KIND_CUSTOM);
    VertexStruct* v = VertexNewEx(1, 2, 3);
    VertexStruct* stored = GraphicVertexAdd(g, v);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, v);
    VertexSet(v, 4, 5, 6); // the caller's value, not the graphic's
    EXPECT_EQ(VertexGetX(stored), 1);
    EXPECT_EQ(VertexGetZ(stored), 3);
    EXPECT_EQ(VertexGetY(GraphicVertexAdd(g, v)), 5);
    EXPECT_EQ(GraphicVertexCount(g), 2);
    VertexDispose(&v);
    EXPECT_EQ(v, nullptr);
    GraphicDispose(&g);
}

TEST_F(ServicesTest, PenAndBrushValuesWithTheColourCoding) {
    GraphicStruct* g = Free(GRAPHIC_KIND_CUSTOM);
    // Red + 256 green + 65536 blue, by layer -3, by block -4.
    for (LONG colour : {LONG(1 + 256 * 2 + 65536 * 3), LONG(HOST_COLOR_BYLAYER), LONG(HOST_COLOR_BYBLOCK)}) {
        GraphicSetPenColor(g, colour);
        GraphicSetBrushColor(g, colour);
        EXPECT_EQ(GraphicGetPenColor(g), colour);
        EXPECT_EQ(GraphicGetBrushColor(g), colour);
    }
    EXPECT_EQ(HOST_COLOR_BYLAYER, -3);
    EXPECT_EQ(HOST_COLOR_BYBLOCK, -4);
    EXPECT_EQ(RGB(1, 2, 3), COLORREF(1 + 256 * 2 + 65536 * 3));
    GraphicSetPenWidth(g, 0.25);
    GraphicSetPenStyle(g, 3);
    GraphicSetPenScale(g, 2.5);
    EXPECT_EQ(GraphicGetPenWidth(g), 0.25);
    EXPECT_EQ(GraphicGetPenStyle(g), 3);
    EXPECT_EQ(GraphicGetPenScale(g), 2.5);
    GraphicDispose(&g);
}

TEST_F(ServicesTest, MatrixAndExtents) {
    GraphicStruct* g = Polyline({{0, 1, 2}, {3, -4, 5}});
    EXPECT_EQ(GraphicGetMatrix(g), nullptr);
    ExtentsStruct* e = GraphicGetExtents(g, 0, 0, 1, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ((std::array{ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e)}), (std::array{0.0, -4.0, 2.0}));
    EXPECT_EQ((std::array{ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)}), (std::array{3.0, 1.0, 5.0}));
    MatrixStruct* m = MatrixNewEx();
    GraphicSetMatrix(g, m);
    ASSERT_NE(GraphicGetMatrix(g), nullptr);
    EXPECT_NE(GraphicGetMatrix(g), m); // the graphic's own
    MatrixDispose(&m);
    EXPECT_EQ(m, nullptr);
    GraphicDispose(&g);
}

TEST_F(ServicesTest, DrawOneGraphicThroughAGivenMatrix) {
    ViewportStruct* viewport = ViewportNewEx(nullptr, 0);
    ViewportSetSpaceMode(viewport, VIEWPORT_SPACE_MODEL);
    ViewportSetExtentsEx(viewport, 0, 0, 0, 10, 10, 0, VIEWPORT_EXTENTS_MODEL);
    ViewportSetDrawing(viewport, d_);
    redrawtest::Canvas canvas(100, 100);
    const RECT rect{0, 0, 100, 100};
    ViewportSetRect(viewport, &rect);
    ViewportSetGDIStuff(viewport, nullptr, canvas.dc(), MM_TEXT);
    ViewportSetMultiView(viewport, 0);
    EXPECT_EQ(ViewportIsMultiView(viewport), 0);

    // A horizontal line at y = 2, drawn through a move of 6 up: it shows at y = 8.
    GraphicStruct* line = Polyline({{0, 2, 0}, {10, 2, 0}});
    GraphicSetPenColor(line, RGB(0, 0, 255));
    GraphicAttach(line, d_);
    MatrixStruct* up = MatrixNewEx();
    MatrixSetElement(up, 3, 1, 6.0); // row 3 is the translation
    ASSERT_NE(GraphicDrawEx2(line, up, viewport, 1, 1, 0), 0);
    EXPECT_EQ(canvas.At(50, 20), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(50, 80), redrawtest::kWhite);
    // Without a matrix it shows where it lies.
    ASSERT_NE(GraphicDrawEx2(line, nullptr, viewport, 1, 1, 0), 0);
    EXPECT_EQ(canvas.At(50, 80), RGB(0, 0, 255));
    MatrixDispose(&up);
    GraphicDispose(&line);
    ViewportDispose(&viewport);
}

TEST_F(ServicesTest, PropertiesByIdAndByName) {
    GraphicStruct* g = Free(GRAPHIC_KIND_CUSTOM);
    // The value comes in the layout of its type.
    const LONG colour = RGB(9, 8, 7);
    EXPECT_NE(GraphicSetProperty(g, HOST_PROPERTY_PEN_COLOR, VT_I4, &colour, 0), 0);
    EXPECT_EQ(GraphicGetPenColor(g), colour);
    const double width = 0.5;
    EXPECT_NE(GraphicSetProperty(g, HOST_PROPERTY_PEN_WIDTH, VT_R8, &width, 0), 0);
    EXPECT_EQ(GraphicGetPenWidth(g), 0.5);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"7");
    EXPECT_NE(GraphicSetProperty(g, HOST_PROPERTY_PEN_STYLE, VT_VARIANT, &v, 0), 0);
    EXPECT_EQ(GraphicGetPenStyle(g), 7);
    // A named property with its value, found by name afterwards.
    EXPECT_NE(GraphicAddProperty(g, "Label", &v), 0);
    LONG id = 0;
    ASSERT_NE(GraphicGetIDsOfNames(g, "label", 1, 0, &id), 0);
    VARIANT back;
    VariantInit(&back);
    ASSERT_NE(GraphicGetPropertyEx(g, id, 1, VT_VARIANT, &back, 0, 0), 0);
    ASSERT_EQ(back.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(back.bstrVal), u"7");
    VariantClear(&back);
    VariantClear(&v);
    GraphicDispose(&g);
}

TEST_F(ServicesTest, HostMemoryAndTexts) {
    auto* block = static_cast<unsigned char*>(DBAPINewEx(5));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(DBAPIGetSize(block), 5u);
    EXPECT_EQ(std::count(block, block + 5, 0), 5);
    DBAPIDisposeEx(block);
    char text[5];
    EXPECT_EQ(DBAPILoadString(HOST_STRING_NO_ENTRY, text, sizeof text), 4);
    EXPECT_STREQ(text, "<Non");
    EXPECT_EQ(DBAPILoadString(1, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(ServicesTest, ProfileFile) {
    const std::string ini = IniPath();
    EXPECT_EQ(dbGetPrivateProfileInt("Chart", "Width", 42, ini.c_str()), 42u);
    ASSERT_TRUE(dbWritePrivateProfileString("Chart", "Width", "120", ini.c_str()));
    ASSERT_TRUE(dbWritePrivateProfileString("Chart", "Title", "Staff", ini.c_str()));
    EXPECT_EQ(dbGetPrivateProfileInt("Chart", "Width", 42, ini.c_str()), 120u);
    char buf[4];
    EXPECT_EQ(dbGetPrivateProfileString("Chart", "Title", "", buf, sizeof buf, ini.c_str()), 3u);
    EXPECT_STREQ(buf, "Sta");
    EXPECT_EQ(dbGetPrivateProfileString("Chart", "Missing", "none", buf, sizeof buf, ini.c_str()), 3u);
    EXPECT_STREQ(buf, "non");
}

} // namespace

// The scan of a module folder for regen modules: only a library whose bytes name the entry is
// loaded, a word across two read blocks included.

TEST(RegenModuleScan, FileMentionsAWordAnywhere) {
    const std::string path = (std::filesystem::temp_directory_path() / "gx-mentions.bin").string();
    for (size_t at : {size_t{0}, (size_t{1} << 20) - 4, (size_t{1} << 20) + 3, size_t{3} << 20}) {
        SCOPED_TRACE(at);
        std::string bytes(at + 20, '\0');
        bytes.replace(at, 9, "RegenInit");
        {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        EXPECT_TRUE(hostdb::FileMentions(path, "RegenInit"));
        EXPECT_FALSE(hostdb::FileMentions(path, "RegenInitX"));
    }
    std::remove(path.c_str());
    EXPECT_FALSE(hostdb::FileMentions(path, "RegenInit")); // no file
}
