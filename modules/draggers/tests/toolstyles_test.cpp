// Helper line styles and the construction layer (made once), construction lines and the pick aperture.
#include "dragtest.h"

#include <coredb/picking.h>
#include <coredb/properties.h>
#include <coredb/styles.h>
#include <coredb/views.h>
#include <draggers/toolstyles.h>

#include <string>
#include <vector>

namespace {

// Owns the graphics its tests make. Graphic() records each one in graphics_, and TearDown disposes
// of them, so a test never frees its own. The two readers turn a style id of drawing_ into
// something a test can compare.
class ToolStylesTest : public DraggerTest {
protected:
    // The graphics were made with drawing_, so they go before the base fixture tears down. The
    // loop takes references because GraphicDispose wants the address of the stored pointer.
    void TearDown() override {
        for (GraphicStruct*& g : graphics_) GraphicDispose(&g);
        DraggerTest::TearDown();
    }
    // The vertices lie one unit apart on y = 1, so Graphic(3) has (0,1,0), (1,1,0) and (2,1,0).
    // With no argument the graphic has none.
    GraphicStruct* Graphic(int vertices = 0) {
        GraphicStruct* g = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_PLAIN);
        for (int i = 0; i < vertices; ++i) {
            const VertexStruct v{VERTEX_FLAG_DRAWN, 0, 0, double(i), 1, 0};
            GraphicVertexAdd(g, &v);
        }
        graphics_.push_back(g);
        return g;
    }
    // Reads at most 8 items, and the returned count marks the end of the copy. A style without
    // dashes gives an empty vector.
    std::vector<double> Pattern(LONG style) {
        double items[8] = {};
        const int n = LineStyleGetPattern(LineStyleGetHandle(drawing_), style, items, 8);
        return std::vector<double>(items, items + n);
    }
    std::string StyleName(LONG style) {
        char name[64] = "";
        LineStyleGetName(LineStyleGetHandle(drawing_), style, name, sizeof name);
        return name;
    }
    std::vector<GraphicStruct*> graphics_;
};

TEST_F(ToolStylesTest, HelperStylesAndLayerAreMadeOnce) {
    GraphicStruct* a = Graphic();
    GraphicStruct* b = Graphic();
    SetAuxiliaryLineStyle(a, drawing_);
    SetAuxiliaryLineStyle(b, drawing_);
    EXPECT_EQ(StyleName(GraphicGetPenStyle(a)), "$AUXILIARY");
    EXPECT_EQ(GraphicGetPenStyle(b), GraphicGetPenStyle(a));
    EXPECT_EQ(Pattern(GraphicGetPenStyle(a)), (std::vector<double>{0.05, -0.05}));
    EXPECT_EQ(GraphicGetScaleSystem(a), 2);

    GraphicStruct* c = Graphic();
    char host[64] = "";
    DBAPILoadString(HOST_STRING_OUTLINE_LINESTYLE, host, sizeof host);
    // Starts from another style, so that the checks below can pass only if SetHostLineStyle really
    // replaces it.
    GraphicSetPenStyle(c, ConstructionLineStyle(drawing_));
    SetHostLineStyle(c, drawing_);
    EXPECT_EQ(StyleName(GraphicGetPenStyle(c)), host);
    EXPECT_TRUE(Pattern(GraphicGetPenStyle(c)).empty());
    EXPECT_EQ(GraphicGetScaleSystem(c), 2);

    // The drawing's own construction style is kept; a missing one is made with its pattern.
    TableStruct* styles = LineStyleGetHandle(drawing_);
    const LONG own = LineStyleGetID(styles, "$CONSTRUCTION");
    ASSERT_NE(own, 0);
    EXPECT_EQ(ConstructionLineStyle(drawing_), own);
    // Renaming keeps the entry and its id but frees the name, so the next lookup by name fails and
    // a new style has to be made.
    ASSERT_NE(TableEntrySetName(styles, own, "Renamed"), 0);
    const LONG construction = ConstructionLineStyle(drawing_);
    ASSERT_NE(construction, 0);
    EXPECT_EQ(StyleName(construction), "$CONSTRUCTION");
    EXPECT_EQ(ConstructionLineStyle(drawing_), construction);
    EXPECT_EQ(Pattern(construction), (std::vector<double>{0.2, -0.05, 0.0, -0.05}));

    const TableEntry layer = ConstructionLayer(drawing_);
    ASSERT_NE(layer, 0);
    EXPECT_EQ(ConstructionLayer(drawing_), layer);
    EXPECT_EQ(LayerGetColor(drawing_, layer), kConstructionLayerColour);
    // The layer refers to the newly made style, not to the renamed one.
    EXPECT_EQ(LayerGetType(drawing_, layer), construction);
    EXPECT_EQ(ConstructionLayer(nullptr), 0);
}

TEST_F(ToolStylesTest, NoDrawingKeepsThePenStyle) {
    GraphicStruct* g = Graphic();
    GraphicSetPenStyle(g, 0);
    // Without a drawing there is no style table to search, so the pen style stays 0, while the
    // scale system is still set.
    SetAuxiliaryLineStyle(g, nullptr);
    EXPECT_EQ(GraphicGetPenStyle(g), 0);
    EXPECT_EQ(GraphicGetScaleSystem(g), 2);
}

TEST_F(ToolStylesTest, ConstructionLines) {
    // Lifts the work plane by 3 along z. The loop finds that 3 in element (3, 2) of each line's
    // matrix, which shows that the line takes over the plane.
    const VertexStruct up{VERTEX_FLAG_DRAWN, 0, 0, 0, 0, 3};
    MatrixStruct* plane = MatrixOffsetEx(nullptr, &up);
    WorkPlaneSetMatrix(drawing_, plane);
    struct Case {
        int vertices;
        LONG expected;
    } const cases[] = {{0, 2}, {1, 2}, {3, 3}};
    // Fewer than two vertices are filled up to two, while a graphic that already has three keeps
    // them.
    for (const Case& c : cases) {
        GraphicStruct* g = Graphic(c.vertices);
        // A width other than zero, so that the 0.0 expected below proves a reset.
        GraphicSetPenWidth(g, 2.5);
        MakeConstructionLine(g, drawing_);
        ASSERT_EQ(GraphicVertexCount(g), c.expected) << c.vertices;
        for (LONG i = 0; i < c.expected; ++i) EXPECT_TRUE(VertexGetFlags(GraphicVertexAt(g, i)) & 0x20) << i;
        EXPECT_TRUE(GraphicRecFlags(g) & GRAPHIC_FLAG_UNBOUNDED);
        EXPECT_EQ(GraphicGetPenColor(g), -3);
        EXPECT_EQ(GraphicGetPenStyle(g), -2);
        EXPECT_EQ(GraphicGetLayer(g), ConstructionLayer(drawing_));
        EXPECT_EQ(GraphicGetScaleSystem(g), 2);
        EXPECT_EQ(GraphicGetPenWidth(g), 0.0);
        EXPECT_EQ(GraphicGetPenScale(g), 1.0);
        EXPECT_EQ(GraphicGetBrushStyle(g), 0);
        ASSERT_NE(GraphicGetMatrix(g), nullptr);
        EXPECT_EQ(MatrixGetElement(GraphicGetMatrix(g), 3, 2), 3.0);
        EXPECT_EQ(GraphicGetSpaceMode(g), DrawingGetSpaceMode(drawing_));
    }
    MatrixDispose(&plane);
}

TEST_F(ToolStylesTest, PickApertureFromTheApplicationVariable) {
    ViewportStruct* viewport = DrawingGetActiveViewport(drawing_);
    ASSERT_NE(viewport, nullptr);
    // Before the variable is set the aperture is 10 pixels, converted to model distance by the
    // active viewport.
    EXPECT_EQ(PickAperture(drawing_), ViewportDistanceWtoE(viewport, 10, 88));
    ASSERT_NE(TableSetIntVar(AppGetTableEx(app_, APP_TABLE_VARIABLES), 20924, 25), 0);
    EXPECT_EQ(PickAperture(drawing_), ViewportDistanceWtoE(viewport, 25, 88));
    // No drawing means no viewport to convert with, so the variable's 25 comes back unconverted.
    EXPECT_EQ(PickAperture(nullptr), 25.0);
}

} // namespace
