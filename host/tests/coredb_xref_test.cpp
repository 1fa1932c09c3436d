// External-reference content: ReadXRef asks the installed loader to fill a reference's block, and a
// drawing's model space is copied into a block of another drawing with the table entries it names.
#include "coredb_fixture.h"

#include "coredb/blocks.h"
#include "coredb/styles.h"
#include "coredb/text.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

class XRefTest : public DrawingTest {
protected:
    void TearDown() override {
        XRefSetLoader(nullptr, nullptr);
        DrawingTest::TearDown();
    }

    // A reference block "Site" of a file that exists.
    GraphicStruct* SiteReference() {
        file_ = home_ + "/site.dwg";
        std::ofstream(file_) << "x";
        GraphicStruct* root = nullptr;
        EXPECT_TRUE(CreateXRef(&root, d_, file_.c_str(), "Site"));
        BlocksAddBlock(BlocksFromDrawing(d_), "Site", root);
        return root;
    }
    int Read(std::string& message) {
        std::vector<char> path(file_.begin(), file_.end());
        path.push_back('\0');
        char text[64] = "?";
        const int read = ReadXRef("Site", d_, app_, path.data(), 0, 0, text, sizeof text, 37, 0, 0);
        message = text;
        return read;
    }
    std::string EntryName(TableStruct* table, LONG id) const {
        char name[64] = "";
        TableEntryGetName(table, id, name, sizeof name);
        return name;
    }

    std::string file_;
};

// What the test loader was asked and answers.
struct Call {
    DrawingStruct* drawing = nullptr;
    std::string file;
    GraphicStruct* root = nullptr;
    int calls = 0;
    int answer = 1;
    const char* message = "";
};

int TestLoader(void* context, DrawingStruct* drawing, const char* file, GraphicStruct* root, char* message,
               int size) {
    auto& call = *static_cast<Call*>(context);
    ++call.calls;
    call.drawing = drawing;
    call.file = file;
    call.root = root;
    std::strncpy(message, call.message, static_cast<size_t>(size) - 1);
    if (call.answer) GraphicAdd(root, GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1));
    return call.answer;
}

TEST_F(XRefTest, ReadXRefAsksTheInstalledLoaderToFillTheBlock) {
    GraphicStruct* root = SiteReference();
    std::string message;
    // Without a loader the block stays empty.
    EXPECT_TRUE(Read(message));
    EXPECT_EQ(GraphicCount(root, 0, GRAPHIC_CHILD_ALL), 0);

    Call call;
    XRefLoaderProc previous = TestLoader;
    void* previousContext = &call;
    XRefSetLoader(TestLoader, &call, &previous, &previousContext);
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(previousContext, nullptr);
    EXPECT_TRUE(Read(message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(call.drawing, d_);
    EXPECT_EQ(call.file, file_);
    EXPECT_EQ(call.root, root);
    EXPECT_EQ(GraphicCount(root, 0, GRAPHIC_CHILD_ALL), 1);

    // A loader that fails: its message, or one of the host's when it gives none.
    call.answer = 0;
    call.message = "not a drawing";
    EXPECT_FALSE(Read(message));
    EXPECT_EQ(message, "not a drawing");
    call.message = "";
    EXPECT_FALSE(Read(message));
    EXPECT_EQ(message, "cannot load " + file_);

    // A file that does not exist never reaches the loader.
    const int calls = call.calls;
    std::filesystem::remove(file_);
    EXPECT_FALSE(Read(message));
    EXPECT_EQ(call.calls, calls);

    XRefSetLoader(nullptr, nullptr, &previous, &previousContext);
    EXPECT_EQ(previous, &TestLoader);
    EXPECT_EQ(previousContext, &call);
}

TEST_F(XRefTest, AModelSpaceIsCopiedWithTheEntriesItNamesFoundOrMadeByName) {
    DrawingStruct* source = HostDrawingNew(app_);
    TableStruct* styles = LineStyleGetHandle(source);
    const double dashes[] = {0.5, -0.25};
    const LONG dash = LineStyleNew(styles, "Dash2", 1, 1, 2, dashes);
    const TableEntry walls = LayerNew(source, "Walls", 1, 0, 0, 5, dash);
    const TableEntry doors = LayerNew(source, "Doors", 0, 7, 8, 3, dash, 0, 0.5);
    TableStruct* brushes = DrawingGetTableEx(source, DRAWING_TABLE_BRUSHSTYLES);
    const LONG hatch = BrushStyleNew(brushes, "Hatch1", BRUSH_KIND_HATCH);
    BrushStyleAddPattern(brushes, hatch, BrushPatternNew(0.5, 1, 2, 0, 3, 0, nullptr));
    BrushStyleAddPattern(brushes, hatch, BrushPatternNew(0.25, 0, 0, 0, 1, 0, nullptr));
    const LONG notes = HostTextStyleNew(source, 0x10005, "Notes", 0);

    // Blocks: "Door" holds a line on "Doors" and an insert of "Knob", which inserts itself.
    TableStruct* sourceBlocks = BlocksFromDrawing(source);
    GraphicStruct* knob = NewGraphic(GRAPHIC_KIND_BLOCK);
    const TableEntry knobId = BlocksAddBlock(sourceBlocks, "Knob", knob);
    GraphicStruct* self = NewGraphic(GRAPHIC_KIND_INSERT);
    InsertSetData(self, sourceBlocks, knobId, nullptr);
    GraphicAdd(knob, self);
    GraphicStruct* door = NewGraphic(GRAPHIC_KIND_BLOCK);
    const TableEntry doorId = BlocksAddBlock(sourceBlocks, "Door", door);
    VertexStruct* base = VertexNewEx(1, 2, 3);
    BlockSetBasePoint(sourceBlocks, doorId, base);
    VertexDispose(&base);
    GraphicStruct* inDoor = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicSetLayer(inDoor, doors);
    GraphicAdd(door, inDoor);
    GraphicStruct* knobInsert = NewGraphic(GRAPHIC_KIND_INSERT);
    InsertSetData(knobInsert, sourceBlocks, knobId, nullptr);
    GraphicAdd(door, knobInsert);

    GraphicStruct* model = DrawingGetModelRoot(source);
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    AddPoint(line, 4, 5, 6);
    GraphicSetLayer(line, walls);
    GraphicSetPenStyle(line, dash);
    GraphicSetBrushStyle(line, hatch);
    GraphicAdd(model, line);
    GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
    GraphicSetStyle(text, source, notes);
    GraphicSetPenStyle(text, HOST_LINESTYLE_BYLAYER);
    GraphicAdd(model, text);
    for (int i = 0; i < 2; ++i) {
        GraphicStruct* insert = NewGraphic(GRAPHIC_KIND_INSERT);
        InsertSetData(insert, sourceBlocks, doorId, nullptr);
        GraphicAdd(model, insert);
    }
    GraphicAdd(DrawingGetPaperRoot(source), NewGraphic(GRAPHIC_KIND_PLAIN)); // not copied

    // The target has its own "Walls", a text style of the source's id and a block "Door" of its own.
    const TableEntry ownWalls = LayerNew(d_, "Walls", 1, 0, 0, 1, HOST_LINESTYLE_SOLID);
    HostTextStyleNew(d_, 0x10005, "Titles", 0);
    const TableEntry targetsDoor = BlocksAddBlock(BlocksFromDrawing(d_), "Door", NewGraphic(GRAPHIC_KIND_BLOCK));
    GraphicStruct* root = nullptr;
    ASSERT_TRUE(CreateXRef(&root, d_, "site.dwg", "Site"));
    BlocksAddBlock(BlocksFromDrawing(d_), "Site", root);

    ASSERT_EQ(XRefCopyModelSpace(source, root, d_), 4);
    HostDrawingClose(&source);

    HostPosition position = 0;
    GraphicStruct* copy = GraphicFirst(root, &position);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(VertexGetZ(GraphicVertexAt(copy, 0)), 6);
    EXPECT_EQ(GraphicGetLayer(copy), ownWalls);
    EXPECT_EQ(LayerGetColor(d_, ownWalls), 1); // the target's layer as it was
    TableStruct* ownStyles = LineStyleGetHandle(d_);
    EXPECT_EQ(EntryName(ownStyles, GraphicGetPenStyle(copy)), "Dash2");
    double copied[4] = {};
    ASSERT_EQ(LineStyleGetPattern(ownStyles, GraphicGetPenStyle(copy), copied, 4), 2);
    EXPECT_EQ(copied[0], 0.5);
    EXPECT_EQ(copied[1], -0.25);
    TableStruct* ownBrushes = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
    const LONG ownHatch = GraphicGetBrushStyle(copy);
    EXPECT_EQ(EntryName(ownBrushes, ownHatch), "Hatch1");
    std::vector<double> angles;
    HostPosition walk = 0;
    for (BrushPatternStruct* p = BrushStyleGetFirstPattern(ownBrushes, ownHatch, &walk); p;
         p = BrushStyleGetNextPattern(ownBrushes, ownHatch, &walk)) {
        double angle = 0;
        BrushPatternGetData(p, &angle, nullptr, nullptr, nullptr, nullptr);
        angles.push_back(angle);
    }
    EXPECT_EQ(angles, (std::vector<double>{0.25, 0.5})); // in the source's order

    GraphicStruct* copiedText = GraphicNext(root, &position);
    const LONG textStyle = GraphicRecTextStyleID(copiedText);
    EXPECT_NE(textStyle, 0x10005); // that id is the target's "Titles"
    EXPECT_EQ(EntryName(DrawingGetTableEx(d_, DRAWING_TABLE_TEXTSTYLES), textStyle), "Notes");
    EXPECT_EQ(GraphicGetPenStyle(copiedText), HOST_LINESTYLE_BYLAYER);

    // Both inserts name one copy of "Door" (under a name of its own: the target's "Door" is another
    // block), with its base point, whose own insert names "Knob".
    TableStruct* blocks = BlocksFromDrawing(d_);
    EXPECT_EQ(GraphicCount(BlockGetGraphic(blocks, targetsDoor)), 0);
    GraphicStruct* first = GraphicNext(root, &position);
    GraphicStruct* second = GraphicNext(root, &position);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GraphicNext(root, &position), nullptr);
    const TableEntry ownDoor = BlocksFindBlock(blocks, "Door|1");
    EXPECT_EQ(InsertGetBlockID(first), ownDoor);
    EXPECT_EQ(InsertGetBlockID(second), ownDoor);
    VertexStruct* ownBase = VertexNewEx(0, 0, 0);
    BlockGetBasePoint(blocks, ownDoor, ownBase);
    EXPECT_EQ(VertexGetZ(ownBase), 3);
    VertexDispose(&ownBase);
    GraphicStruct* ownDoorRoot = InsertGetBlockGraphic(first);
    HostPosition inside = 0;
    GraphicStruct* doorLine = GraphicFirst(ownDoorRoot, &inside);
    EXPECT_EQ(GraphicGetLayer(doorLine), LayerGetID(d_, "Doors"));
    EXPECT_EQ(LayerGetColor(d_, LayerGetID(d_, "Doors")), 3);
    EXPECT_EQ(LayerGetVisible(d_, LayerGetID(d_, "Doors")), 0);
    EXPECT_EQ(LayerGetWidth(d_, LayerGetID(d_, "Doors")), 0.5);
    EXPECT_EQ(EntryName(ownStyles, LayerGetType(d_, LayerGetID(d_, "Doors"))), "Dash2");
    GraphicStruct* ownKnobInsert = GraphicNext(ownDoorRoot, &inside);
    const TableEntry ownKnob = BlocksFindBlock(blocks, "Knob");
    EXPECT_EQ(InsertGetBlockID(ownKnobInsert), ownKnob);
    HostPosition inKnob = 0;
    EXPECT_EQ(InsertGetBlockID(GraphicFirst(BlockGetGraphic(blocks, ownKnob), &inKnob)), ownKnob);

    // Nothing is copied into a drawing's own block from itself, nor from nothing.
    EXPECT_EQ(XRefCopyModelSpace(d_, root, d_), 0);
    EXPECT_EQ(XRefCopyModelSpace(nullptr, root, d_), 0);
}

} // namespace
