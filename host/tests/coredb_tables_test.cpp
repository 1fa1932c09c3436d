#include "coredb_fixture.h"

#include <cstring>
#include <vector>

namespace {

class TablesTest : public DrawingTest {
protected:
    static std::vector<std::string> Names(TableStruct* t, HostPosition* pos) {
        std::vector<std::string> out;
        char buf[64];
        for (TableEntry e = TableEntryFirst(t, pos); e; e = TableEntryNext(t, pos)) {
            TableEntryGetName(t, e, buf, sizeof buf);
            out.push_back(buf);
        }
        return out;
    }
};

TEST_F(TablesTest, DrawingTablesById) {
    EXPECT_EQ(DrawingGetTableEx(d_, DRAWING_TABLE_LINESTYLES), LineStyleGetHandle(d_));
    EXPECT_EQ(DrawingGetTableEx(d_, DRAWING_TABLE_VIEWS), ViewGetHandle(d_));
    EXPECT_EQ(DrawingGetTableEx(d_, DRAWING_TABLE_LAYERS), LayerGetHandle(d_));
    EXPECT_EQ(DrawingGetTableEx(d_, DRAWING_TABLE_BLOCKS), BlocksFromDrawing(d_));
    EXPECT_EQ(DrawingGetTableEx(d_, DRAWING_TABLE_LAYERSETS), LSTableGetHandle(d_));
    EXPECT_EQ(DrawingGetTableEx(d_, DRAWING_TABLE_VARIABLES), DrawingRecVarTable(d_));
    EXPECT_NE(DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES), nullptr);
    EXPECT_EQ(DrawingGetTableEx(d_, 77), nullptr);
    EXPECT_EQ(DrawingGetTableEx(nullptr, DRAWING_TABLE_VIEWS), nullptr);
    EXPECT_EQ(BlocksFromDrawing(nullptr), nullptr);
}

TEST_F(TablesTest, CallerCursorsAreIndependentOfTheTableCursor) {
    TableStruct* layers = LayerGetHandle(d_);
    LayerNew(d_, "A", 1, 0, 0, 1, 1);
    LayerNew(d_, "B", 1, 0, 0, 2, 1);
    const std::vector<std::string> all = {"0", "A", "B"};

    // Two interleaved walks: one on a caller cursor, one on the table's own.
    HostPosition mine = 0;
    char buf[16];
    std::vector<std::string> a, b;
    TableEntry x = TableEntryFirst(layers, &mine);
    TableEntry y = TableEntryFirst(layers);
    while (x || y) {
        if (x) {
            TableEntryGetName(layers, x, buf, sizeof buf);
            a.push_back(buf);
            x = TableEntryNext(layers, &mine);
        }
        if (y) {
            TableEntryGetName(layers, y, buf, sizeof buf);
            b.push_back(buf);
            y = TableEntryNext(layers, nullptr);
        }
    }
    EXPECT_EQ(a, all);
    EXPECT_EQ(b, all);
    EXPECT_EQ(TableEntryNext(layers, &mine), 0); // stays at the end
    EXPECT_EQ(TableCount(layers), 3);

    HostPosition fresh = 0; // a cursor never started walks from the first entry
    EXPECT_EQ(TableEntryNext(layers, &fresh), LayerGetID(d_, "0"));
}

TEST_F(TablesTest, BlocksTakeTheirRootsAndAllowDuplicateNames) {
    TableStruct* blocks = BlocksFromDrawing(d_);
    GraphicStruct* root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
    TableEntry first = BlocksAddBlock(blocks, "B1", root);
    BlocksAddBlock(blocks, "B2", GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1));
    TableEntry dup = BlocksAddBlock(blocks, "B1", nullptr);
    EXPECT_NE(dup, first);
    EXPECT_EQ(BlocksFindBlock(blocks, "B1"), first);
    EXPECT_EQ(BlockGetGraphic(blocks, first), root);
    EXPECT_EQ(BlockGetGraphic(blocks, dup), nullptr);
    EXPECT_EQ(GraphicGetDrawing(root), d_);
    EXPECT_EQ(Names(blocks, nullptr), (std::vector<std::string>{"B1", "B2", "B1"}));
    // The table owns the root: disposing it is refused, and it cannot become a child.
    GraphicStruct* handle = root;
    GraphicDispose(&handle);
    EXPECT_EQ(handle, root);
    EXPECT_FALSE(GraphicAdd(DrawingGetModelRoot(d_), root));
    // A graphic with a parent cannot become a block root.
    GraphicStruct* child = GraphicNewEx(nullptr, -1, 1, 0, 1);
    GraphicAdd(root, child);
    EXPECT_EQ(BlocksAddBlock(blocks, "B3", child), 0);
}

TEST_F(TablesTest, CursorMovesOnWhenItsEntryIsRemoved) {
    TableStruct* blocks = BlocksFromDrawing(d_);
    TableEntry ids[4];
    for (int i = 0; i < 4; ++i)
        ids[i] =
            BlocksAddBlock(blocks, ("B" + std::to_string(i)).c_str(), GraphicNewEx(nullptr, -1, 5, 0, 1));
    HostPosition pos = 0;
    EXPECT_EQ(TableEntryFirst(blocks, &pos), ids[0]);
    EXPECT_EQ(TableEntryNext(blocks, &pos), ids[1]);
    GraphicStruct* root = BlockGetGraphic(blocks, ids[1]);
    INT32 handle = HostHandleToI4(root);
    BlockDispose(blocks, ids[1]);               // the entry under the cursor
    BlockDispose(blocks, ids[2]);               // and the one after it
    EXPECT_EQ(I4ToHostHandle(handle), nullptr); // its root went with it
    EXPECT_EQ(TableEntryNext(blocks, &pos), ids[3]);
    EXPECT_EQ(TableEntryNext(blocks, &pos), 0);
    EXPECT_EQ(BlocksFindBlock(blocks, "B1"), 0);
    EXPECT_EQ(TableCount(blocks), 2);
    BlockDispose(blocks, ids[1]);
    EXPECT_NE(DBAPIResult(0), 0);
    // A name freed by removal can be found again once reused.
    TableEntry again = BlocksAddBlock(blocks, "B1", nullptr);
    EXPECT_EQ(BlocksFindBlock(blocks, "B1"), again);
}

TEST_F(TablesTest, NamesTruncateSafelyAndLookupIsExact) {
    TableStruct* layers = LayerGetHandle(d_);
    TableEntry id = LayerNew(d_, "LongLayerName", 1, 0, 0, 0, 1);
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(TableEntryGetName(layers, id, buf, 5), 4);
    EXPECT_STREQ(buf, "Long");
    EXPECT_EQ(buf[5], 'x');
    EXPECT_EQ(TableEntryGetName(layers, 9999, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");

    HostPosition pos = 0;
    EXPECT_EQ(TableEntryGetIDFirst(layers, &pos, "LongLayerName"), id);
    EXPECT_EQ(TableEntryNext(layers, &pos), 0); // the cursor was left on the found entry
    EXPECT_EQ(TableEntryGetIDFirst(layers, nullptr, "longlayername"), 0);
    EXPECT_EQ(TableEntryGetIDFirst(layers, nullptr, nullptr), 0);
    EXPECT_EQ(TableCount(nullptr), 0);
    EXPECT_EQ(TableEntryFirst(nullptr), 0);
}

TEST_F(TablesTest, LayersEntryIsId) {
    TableEntry zero = LayerGetID(d_, "0");
    ASSERT_NE(zero, 0);
    EXPECT_EQ(TableEntryFirst(LayerGetHandle(d_)), zero);
    TableEntry red =
        LayerNew(d_, "Red", 0, 7, 8, 0x0000FF, LineStyleGetID(LineStyleGetHandle(d_), "Dashed"), 3, 0.5);
    EXPECT_EQ(LayerGetID(d_, "Red"), red);
    EXPECT_EQ(LayerNew(d_, "Red", 1, 0, 0, 0, 1), red); // an existing name changes nothing
    EXPECT_EQ(LayerGetColor(d_, red), 0x0000FF);
    EXPECT_EQ(LayerGetVisible(d_, red), 0);
    EXPECT_EQ(LayerGetOrder(d_, red), 3);
    EXPECT_EQ(LayerGetWidth(d_, red), 0.5);
    EXPECT_EQ(LayerGetType(d_, red), LineStyleGetID(LineStyleGetHandle(d_), "Dashed"));
    char name[260];
    LayerGetName(d_, red, name, sizeof name);
    EXPECT_STREQ(name, "Red");
    EXPECT_EQ(LayerGetID(d_, "red"), 0);
    EXPECT_EQ(LayerNew(d_, "", 1, 0, 0, 0, 1), 0);
    EXPECT_EQ(LayerGetVisible(d_, 4242), 0);

    LONG ids[] = {zero, red, 0};
    TableEntry set = LayerSetNew(d_, "Plot", ids);
    auto* data = static_cast<LONG*>(TableEntryGetData(LSTableGetHandle(d_), set));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], zero);
    EXPECT_EQ(data[1], red);
    EXPECT_EQ(data[2], 0);
}

TEST_F(TablesTest, LineStyles) {
    TableStruct* ls = LineStyleGetHandle(d_);
    LONG invisible = LineStyleInvisible(ls, 0);
    EXPECT_NE(invisible, 0);
    EXPECT_EQ(LineStyleGetID(ls, "$INVISIBLE"), invisible);
    EXPECT_EQ(LineStyleGetID(ls, "$invisible"), 0);
    EXPECT_NE(LineStyleGetID(ls, "$CONSTRUCTION"), 0);
    char name[128];
    LineStyleGetName(ls, HOST_LINESTYLE_SOLID, name, sizeof name);
    EXPECT_NE(std::string(name), "");

    const double dashes[] = {1.0, -0.5};
    LONG id = LineStyleNew(ls, "Mine", 0, 1, 2, dashes);
    EXPECT_NE(id, 0);
    EXPECT_EQ(LineStyleGetID(ls, "Mine"), id);
    EXPECT_EQ(LineStyleNew(ls, "Mine", 0, 1, 2, dashes), 0); // names are unique
    EXPECT_EQ(LineStyleNew(ls, "Bad", 0, 1, 2, nullptr), 0);
    EXPECT_EQ(LineStyleGetID(LayerGetHandle(d_), "0"), 0); // not a line-style table
}

TEST_F(TablesTest, BrushStylesReserveEntryZero) {
    TableStruct* bs = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
    char none[128], solid[128];
    BrushStyleGetName(bs, 0, none, sizeof none);
    BrushStyleGetName(bs, 1, solid, sizeof solid);
    EXPECT_NE(std::string(none), "");
    EXPECT_NE(std::string(solid), "");
    EXPECT_NE(std::string(none), solid);
    EXPECT_EQ(BrushStyleGetID(bs, solid), 1);
    EXPECT_EQ(TableCount(bs), 1); // the no-fill entry is not walked
    EXPECT_EQ(TableEntryFirst(bs), 1);
    EXPECT_NE(TableEntryGetData(bs, 0), nullptr);
}

TEST_F(TablesTest, FontTable) {
    void* fonts = FontGetHandle(nullptr);
    ASSERT_EQ(fonts, FontGetHandle(app_));
    EXPECT_GT(TableCount(static_cast<TableStruct*>(fonts)), 1);
    TableEntry def = FontGetDefaultId();
    char name[256];
    ASSERT_GT(FontGetName(fonts, def, name, sizeof name, 0, 1), 0);
    EXPECT_FALSE(FontIsDummy(def));
    EXPECT_EQ(FontGetID(fonts, name, 0, 0), def);
    EXPECT_EQ(FontGetID(nullptr, "times new roman", 0, 0), FontGetID(fonts, "Times New Roman", 0, 0));
    void* handle = FontGetHandle(nullptr, name, 0, 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(FontGetID(handle), def);
    EXPECT_EQ(FontGetHandle(nullptr, "No Such Face", 0, 0), nullptr);
    EXPECT_EQ(FontGetID(fonts, "No Such Face", 0, 0), 0);

    double a = 0, d = 0, cap = 0;
    ASSERT_TRUE(FontGetData(fonts, def, &a, &d, &cap));
    EXPECT_GT(a, 0);
    EXPECT_GT(d, 0);
    EXPECT_GT(cap, 0);
    EXPECT_LT(cap, a + d);
    EXPECT_FALSE(FontGetData(fonts, 999, &a, &d, &cap));

    TableEntry mine = HostRegisterFont(app_, "Stencil Test", HostFontMetrics{0.75, 0.25, 0.5, 0, 0});
    EXPECT_NE(mine, 0);
    EXPECT_EQ(HostRegisterFont(app_, "stencil test", HostFontMetrics{1.0, 0.0, 0.5, 0, 0}), mine);
    ASSERT_TRUE(FontGetData(fonts, mine, &a, &d, &cap));
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(d, 0.0);

    int dummies = 0;
    TableStruct* t = static_cast<TableStruct*>(fonts);
    for (TableEntry e = TableEntryFirst(t); e; e = TableEntryNext(t))
        dummies += FontIsDummy(e);
    EXPECT_EQ(dummies, 1);
}

} // namespace
