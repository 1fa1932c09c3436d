// A drawing's layers: the setters and the words LayerNew keeps, the disposal of a layer (its graphics
// to layer 1 wherever they lie, its sets left, its wrapper told), and the layer notifications that
// let undo and redo put the layer and set tables back.
#include "coredb/layers.h"
#include "coredb/blocks.h"
#include "coredb/drawings.h"
#include "coredb/layersets.h"
#include "coredb_fixture.h"
#include "coredb_sink.h"

#include "appapi.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Starts each test with one layer, "Walls", beside the layer "0" that the drawing already has.
class LayersTest : public DrawingTest {
protected:
    // The base set-up has to run first, since LayerNew needs the drawing it makes.
    void SetUp() override {
        DrawingTest::SetUp();
        walls_ = LayerNew(d_, "Walls", 1, 0, 0, 0x0000FF, HOST_LINESTYLE_SOLID);
        ASSERT_NE(walls_, 0);
    }
    // A plain graphic on `layer` appended to `parent`.
    GraphicStruct* Put(GraphicStruct* parent, TableEntry layer) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
        GraphicSetLayer(g, layer);
        EXPECT_NE(GraphicAdd(parent, g), nullptr);
        return g;
    }
    // Names in the order of the table's own walk, so a comparison checks each layer's place as
    // well as its presence. The walk ends at entry 0.
    std::vector<std::string> LayerNames() {
        std::vector<std::string> names;
        TableStruct* t = LayerGetHandle(d_);
        HostPosition pos = 0;
        for (TableEntry e = TableEntryFirst(t, &pos); e; e = TableEntryNext(t, &pos)) {
            char name[64] = {};
            LayerGetName(d_, e, name, sizeof name);
            names.push_back(name);
        }
        return names;
    }
    // One action of the drawing: a notify record holding `notify` and then `change`.
    void Action(int (*notify)(DrawingStruct*), const std::function<void()>& change) {
        // The notification is given inside the record and ahead of the change, while the table
        // still holds its old state. Each call of Action makes one step for undo.
        kvNotifyEngineStartNotifyRecord(d_, nullptr, 0);
        EXPECT_EQ(notify(d_), 1);
        change();
        kvNotifyEngineEndNotifyRecord(d_);
    }
    TableEntry walls_ = 0;
};

// Each row sets a value on a known layer and reads it back, then tries the same on an id that has
// no layer. The getters are wrapped to return double so that flags, colours and widths can share
// one table.
TEST_F(LayersTest, SettersStoreOnAKnownLayerAndAreRecorded) {
    struct Row {
        const char* function;
        std::function<int(TableEntry)> set;
        std::function<double(TableEntry)> get;
        double stored;
    };
    // The stored value is not always the one passed: order 0x1FFFF keeps only its low 16 bits and
    // reads 0xFFFF, while a frozen value of -1 stays -1 and is not turned into 1.
    const Row rows[] = {
        {"LayerSetColor", [&](TableEntry l) { return LayerSetColor(d_, l, 0x00FF00); },
         [&](TableEntry l) { return double(LayerGetColor(d_, l)); }, 0x00FF00},
        {"LayerSetReadOnly", [&](TableEntry l) { return LayerSetReadOnly(d_, l, 1); },
         [&](TableEntry l) { return double(LayerGetReadOnly(d_, l)); }, 1},
        {"LayerSetFrozen", [&](TableEntry l) { return LayerSetFrozen(d_, l, -1); },
         [&](TableEntry l) { return double(LayerGetFrozen(d_, l)); }, -1},
        {"LayerSetVisible", [&](TableEntry l) { return LayerSetVisible(d_, l, 0, 0); },
         [&](TableEntry l) { return double(LayerGetVisible(d_, l)); }, 0},
        {"LayerSetOrder", [&](TableEntry l) { return LayerSetOrder(d_, l, 0x1FFFF); },
         [&](TableEntry l) { return double(LayerGetOrder(d_, l)); }, 0xFFFF},
        {"LayerSetWidth", [&](TableEntry l) { return LayerSetWidth(d_, l, 0.35); },
         [&](TableEntry l) { return LayerGetWidth(d_, l); }, 0.35},
        {"LayerSetType", [&](TableEntry l) { return LayerSetType(d_, l, 3); },
         [&](TableEntry l) { return double(LayerGetType(d_, l)); }, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        HostRecordLayerCalls(true);
        EXPECT_EQ(row.set(walls_), 1);
        EXPECT_EQ(row.get(walls_), row.stored);
        EXPECT_EQ(row.set(walls_ + 100), 0) << "no such layer";
        EXPECT_EQ(row.get(walls_ + 100), 0);
        const std::vector<HostLayerCall> calls = HostTakeLayerCalls();
        // The two setter calls and nothing else: a refused call is recorded too, and the getters
        // are not.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].function, row.function);
        EXPECT_EQ(calls[0].layer, walls_);
        EXPECT_EQ(calls[1].layer, walls_ + 100);
    }
    HostRecordLayerCalls(false);
    // Unlike the getters above, which answer 0 for an unknown layer, this one answers -1, the same
    // as a layer with the default style.
    EXPECT_EQ(LayerGetBlueprintStyle(d_, walls_ + 100), -1);
}

// The first call gives every word a value of its own, so one stored in the wrong place would show.
// The second reuses the name with other values and must change nothing.
TEST_F(LayersTest, NewKeepsFrozenReadOnlyAndBlueprintAndAnswersAnExistingNameUnchanged) {
    HostRecordLayerCalls(true);
    const TableEntry id = LayerNew(d_, "Notes", -1, -1, 1, 7, 0, 3, 0.5, 0, 4);
    EXPECT_EQ(LayerGetFrozen(d_, id), -1);
    EXPECT_EQ(LayerGetReadOnly(d_, id), 1);
    EXPECT_EQ(LayerGetBlueprintStyle(d_, id), 4);
    // Visible was passed as -1 and reads as 1, whereas frozen above keeps its -1.
    EXPECT_EQ(LayerGetVisible(d_, id), 1);
    EXPECT_EQ(LayerGetBlueprintStyle(d_, walls_), -1) << "the default";
    EXPECT_EQ(LayerNew(d_, "Notes", 0, 0, 0, 9, 1), id);
    // Still 7, not the 9 of the second call: an existing name only gets its id back.
    EXPECT_EQ(LayerGetColor(d_, id), 7);
    const std::vector<HostLayerCall> calls = HostTakeLayerCalls();
    HostRecordLayerCalls(false);
    ASSERT_EQ(calls.size(), 2u);
    // The record holds the arguments as passed, so visible is -1 here although its getter answers
    // 1. Nine values follow the name in the call and eight are recorded; the 0 before the last one
    // is left out.
    EXPECT_EQ(calls[0].values, (std::vector<double>{-1, -1, 1, 7, 0, 3, 0.5, 4}));
    EXPECT_EQ(calls[1].layer, id);
}

// Places a graphic of the layer at each spot the disposal has to reach: directly under the model,
// inside a group that is itself on layer 1, on paper and in a block. One more graphic on another
// layer shows that the rest is left alone.
TEST_F(LayersTest, DisposeMovesEveryGraphicOfTheLayerToLayerOneAndLeavesTheSets) {
    GraphicStruct* model = DrawingGetModelRoot(d_);
    GraphicStruct* top = Put(model, walls_);
    GraphicStruct* group = Put(model, 1);
    GraphicStruct* inner = Put(group, walls_);
    GraphicStruct* paper = Put(DrawingGetPaperRoot(d_), walls_);
    GraphicStruct* blockRoot = GraphicNewEx(d_, -1, GRAPHIC_KIND_BLOCK);
    BlocksAddBlock(BlocksFromDrawing(d_), "B", blockRoot);
    GraphicStruct* inBlock = Put(blockRoot, walls_);
    const TableEntry other = LayerNew(d_, "Other", 1, 0, 0, 0, 1);
    GraphicStruct* elsewhere = Put(model, other);
    // The array of ids ends at the 0, so no count is passed.
    const LONG members[] = {walls_, other, 0};
    const TableEntry set = LayerSetNew(d_, "S", members);
    RecordingSink sink;
    TableEntrySetWrapper(LayerGetHandle(d_), walls_, &sink);

    EXPECT_EQ(LayerDispose(d_, walls_), 1);
    for (GraphicStruct* g : {top, inner, paper, inBlock})
        EXPECT_EQ(GraphicGetLayer(g), 1);
    EXPECT_EQ(GraphicGetLayer(elsewhere), other);
    EXPECT_EQ(LayerGetID(d_, "Walls"), 0);
    // Exactly one call, carrying null: the wrapper learns once that its entry is gone.
    EXPECT_EQ(sink.objects, std::vector<void*>{nullptr});
    EXPECT_EQ(LSetGetLayersCount(LSTableGetHandle(d_), set), 1);
    // This layer was at index 1; it moves down to 0 when walls_ leaves the set.
    EXPECT_EQ(LSetGetItem(LSTableGetHandle(d_), set, 0), other);
    EXPECT_EQ(LayerDispose(d_, walls_), 0) << "gone already";
    EXPECT_EQ(LayerDispose(d_, 1), 0) << "layer 1 stays";
    EXPECT_EQ(LayerDispose(nullptr, other), 0);
}

// Two separate actions, a colour change and then an addition, are undone from the last to the
// first and redone from the first to the last.
TEST_F(LayersTest, UndoAndRedoPutTheLayerTableBackForEachNotification) {
    // A change.
    Action(kvNotifyEngineAddLayerChangeNotify, [&] { LayerSetColor(d_, walls_, 0x123456); });
    // An addition.
    TableEntry added = 0;
    Action(kvNotifyEngineAddLayerAddNotify, [&] { added = LayerNew(d_, "Added", 1, 0, 0, 0, 1); });
    ASSERT_NE(added, 0);
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"0", "Walls", "Added"}));

    // Takes out "Added" only; the colour change is an action of its own and waits for the next
    // undo.
    EXPECT_NE(UndoEngineUndo(d_), 0);
    EXPECT_EQ(LayerGetID(d_, "Added"), 0);
    EXPECT_NE(UndoEngineUndo(d_), 0);
    EXPECT_EQ(LayerGetColor(d_, walls_), 0x0000FF);
    EXPECT_NE(UndoEngineRedo(d_), 0);
    EXPECT_EQ(LayerGetColor(d_, walls_), 0x123456);
    EXPECT_NE(UndoEngineRedo(d_), 0);
    // The id has to be the same one, because graphics and layer sets refer to a layer by its id.
    EXPECT_EQ(LayerGetID(d_, "Added"), added) << "back with its id";

    const std::vector<HostDbCall> calls = HostDbCalls();
    // Other calls may be in the list as well, so the test only looks for this one.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const HostDbCall& c) {
        return c.function == "kvNotifyEngineAddLayerAddNotify";
    }));
    EXPECT_EQ(kvNotifyEngineAddLayerChangeNotify(nullptr), 0);
}

TEST_F(LayersTest, UndoOfADisposalBringsTheLayerItsPlaceItsGraphicsAndItsSetsBack) {
    // A layer after "Walls" puts it in the middle of the walk; if undo merely appended it again,
    // the order would come out as 0, Last, Walls.
    const TableEntry last = LayerNew(d_, "Last", 1, 0, 0, 0, 1);
    GraphicStruct* g = Put(DrawingGetModelRoot(d_), walls_);
    const LONG members[] = {walls_, 0};
    const TableEntry set = LayerSetNew(d_, "S", members);
    // The one notification covers all that the disposal does, including the graphics it moves and
    // the sets it changes, as the checks after the undo show.
    Action(kvNotifyEngineAddLayerDeleteNotify, [&] { LayerDispose(d_, walls_); });
    ASSERT_EQ(GraphicGetLayer(g), 1);

    EXPECT_NE(UndoEngineUndo(d_), 0);
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"0", "Walls", "Last"})) << "at its place in the walk";
    EXPECT_EQ(LayerGetID(d_, "Walls"), walls_);
    EXPECT_EQ(LayerGetColor(d_, walls_), 0x0000FF);
    EXPECT_EQ(GraphicGetLayer(g), walls_);
    EXPECT_EQ(LSetGetItem(LSTableGetHandle(d_), set, 0), walls_);
    EXPECT_EQ(TableCount(LayerGetHandle(d_)), 3);

    EXPECT_NE(UndoEngineRedo(d_), 0);
    EXPECT_EQ(LayerGetID(d_, "Walls"), 0);
    // Redo repeats the side effects too: the graphic goes to layer 1 again and the set is empty
    // again.
    EXPECT_EQ(GraphicGetLayer(g), 1);
    EXPECT_EQ(LSetGetLayersCount(LSTableGetHandle(d_), set), 0);
    EXPECT_EQ(LayerGetID(d_, "Last"), last);
}

// Sets live in a table apart from the layers and have a notification of their own. Undo leaves
// that table empty, and redo brings the set back under the same id.
TEST_F(LayersTest, UndoOfASetAdditionTakesTheSetOut) {
    TableEntry set = 0;
    Action(kvNotifyEngineAddLayerSetAddNotify,
           [&] { set = LSetNew(LSTableGetHandle(d_), "Structure", 0, 0); });
    ASSERT_NE(set, 0);
    EXPECT_NE(UndoEngineUndo(d_), 0);
    EXPECT_EQ(TableCount(LSTableGetHandle(d_)), 0);
    EXPECT_NE(UndoEngineRedo(d_), 0);
    EXPECT_EQ(TableEntryGetIDFirst(LSTableGetHandle(d_), nullptr, "Structure"), set);
}

TEST_F(LayersTest, FlagBitsAreSetAndClearedAlone) {
    const DWORD before = DrawingRecFlags(d_);
    HostDrawingSetFlagBits(d_, DRAWING_FLAGS_NO_DELETE, true);
    // The constant sets three bits, 0x08, 0x10 and 0x20, together 0x38. Clearing 0x10 alone then
    // leaves 0x28.
    EXPECT_EQ(DrawingRecFlags(d_), before | 0x38);
    HostDrawingSetFlagBits(d_, 0x10, false);
    EXPECT_EQ(DrawingRecFlags(d_), before | 0x28);
    HostDrawingSetFlagBits(d_, DRAWING_FLAGS_NO_DELETE, false);
    // Clearing gives the first value back only because none of the three bits was set at the
    // start; the call does not remember earlier bits.
    EXPECT_EQ(DrawingRecFlags(d_), before);
}

} // namespace
