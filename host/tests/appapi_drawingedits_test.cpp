// A drawing's edit-content stack and the reading of a file into a drawing (kvCustomRead): what the
// automation objects' drawing members stand on.
#include "coredb_fixture.h"

#include "appapi.h"
#include "coredb/blocks.h"
#include "coredb/drawings.h"

#include <fstream>
#include <vector>

namespace appapi_drawingedits_test {

class EditContentTest : public DrawingTest {};

// The part-edit callbacks of the test: what they were called with, and the start's answer.
struct PartCalls {
    std::vector<std::pair<char, GraphicStruct*>> calls;
    int startAnswer = 1;
};
PartCalls* g_part = nullptr;
int StartPart(DrawingStruct*, GraphicStruct* g) {
    g_part->calls.push_back({'s', g});
    return g_part->startAnswer;
}
int EndPart(DrawingStruct*, GraphicStruct* g) {
    g_part->calls.push_back({'e', g});
    return 1;
}

// Which kind is innermost: 'b' block, 'g' group, 'p' part, '-' none.
char Innermost(DrawingStruct* d) {
    const int kinds = (kvDrawingECIsBlockEdit(d, 0) ? 1 : 0) + (kvDrawingECIsGroupEdit(d, nullptr) ? 1 : 0) +
                      (kvDrawingECIsExtGroupEdit(d, nullptr) ? 1 : 0);
    EXPECT_LE(kinds, 1);
    if (kvDrawingECIsBlockEdit(d, 0)) return 'b';
    if (kvDrawingECIsGroupEdit(d, nullptr)) return 'g';
    return kvDrawingECIsExtGroupEdit(d, nullptr) ? 'p' : '-';
}

// Edits push and pop; the innermost one's graphic is the current root; a refused start pushes nothing;
// a part's end function runs when it is finished.
TEST_F(EditContentTest, StackOfEdits) {
    PartCalls part;
    g_part = &part;
    GraphicStruct* model = DrawingGetModelRoot(d_);
    EXPECT_EQ(DrawingUpdateCurrentRoot(d_), model);
    EXPECT_LT(kvDrawingECFinish(d_, 0), 0);
    EXPECT_LT(kvDrawingECFinish(nullptr, 0), 0);
    EXPECT_EQ(Innermost(d_), '-');

    GraphicStruct* block = NewGraphic(GRAPHIC_KIND_BLOCK);
    const TableEntry id = BlocksAddBlock(BlocksFromDrawing(d_), "B", block);
    GraphicStruct* group = NewGraphic(GRAPHIC_KIND_GROUP);
    GraphicAdd(model, group);
    GraphicStruct* inner = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAttach(inner, d_);

    EXPECT_EQ(kvDrawingECAddBlock(d_, id + 1000, nullptr), 0); // no such block
    EXPECT_EQ(kvDrawingECAddGroup(d_, nullptr, nullptr), 0);
    part.startAnswer = 0;
    const EditContentRecord record{inner, StartPart, EndPart};
    EXPECT_EQ(kvDrawingECAddGroup(d_, nullptr, &record), 0); // the part refused to start
    EXPECT_EQ(Innermost(d_), '-');
    part.startAnswer = 1;

    EXPECT_NE(kvDrawingECAddGroup(d_, group, nullptr), 0);
    EXPECT_EQ(DrawingRecCurrentRoot(d_), group);
    EXPECT_NE(kvDrawingECAddBlock(d_, id, nullptr), 0);
    EXPECT_EQ(DrawingRecCurrentRoot(d_), block);
    EXPECT_NE(kvDrawingECAddGroup(d_, nullptr, &record), 0);
    EXPECT_EQ(DrawingRecCurrentRoot(d_), inner);
    struct Step {
        int left;
        char innermost;
        GraphicStruct* root;
    };
    for (const Step& step : {Step{3, 'p', inner}, Step{2, 'b', block}, Step{1, 'g', group}, Step{0, '-', model}}) {
        SCOPED_TRACE(step.left);
        EXPECT_EQ(Innermost(d_), step.innermost);
        EXPECT_EQ(DrawingRecCurrentRoot(d_), step.root);
        if (step.left) {
            EXPECT_EQ(kvDrawingECFinish(d_, 0), step.left - 1);
        }
    }
    const std::vector<std::pair<char, GraphicStruct*>> expected = {{'s', inner}, {'s', inner}, {'e', inner}};
    EXPECT_EQ(part.calls, expected);
    GraphicDispose(&inner);
    g_part = nullptr;
}

// kvCustomRead: a missing file and a reference that cannot be read leave their reasons and the drawing
// as it was; a linked file becomes a reference block, filled by the loader, and an insert of it in the
// current root, as one undo step that marks the drawing modified.
class CustomReadTest : public DrawingTest {
protected:
    void TearDown() override {
        XRefSetLoader(nullptr, nullptr);
        DrawingTest::TearDown();
    }
    static std::string Reason() {
        char text[512] = "?";
        kvCustomReadGetMessage(text, sizeof text);
        return text;
    }
};

int OneLine(void*, DrawingStruct*, const char*, GraphicStruct* root, char*, int) {
    GraphicAdd(root, GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1));
    return 1;
}

int Refuse(void*, DrawingStruct*, const char*, GraphicStruct*, char* message, int size) {
    snprintf(message, size_t(size), "unreadable");
    return 0;
}

TEST_F(CustomReadTest, LinkedAndFailures) {
    GraphicStruct* model = DrawingGetModelRoot(d_);
    const std::string missing = home_ + "/missing.dwg";
    const std::string site = home_ + "/site.dwg";
    std::ofstream(site) << "x";
    struct Row {
        const char* name;
        const char* path;
        int link;
        XRefLoaderProc loader;
        std::string reason;
    };
    const std::vector<Row> rows = {
        {"no file named", "", 0, nullptr, "no file named"},
        {"a missing file read", missing.c_str(), 0, nullptr, missing},
        {"a missing file linked", missing.c_str(), 1, nullptr, "cannot find " + missing},
        {"a reference its loader refuses", site.c_str(), 1, Refuse, "unreadable"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XRefSetLoader(row.loader, nullptr);
        EXPECT_EQ(kvCustomRead(app_, d_, row.path, 0, 0, 0, 0, row.link, 1), 0);
        EXPECT_NE(Reason().find(row.reason), std::string::npos) << Reason();
        EXPECT_EQ(GraphicCount(model), 0);
        EXPECT_EQ(BlocksFindBlock(BlocksFromDrawing(d_), "missing"), 0);
        EXPECT_EQ(BlocksFindBlock(BlocksFromDrawing(d_), "site"), 0);
        EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 0);
    }

    XRefSetLoader(OneLine, nullptr);
    DrawingRecSetFlags(d_, 0);
    ASSERT_NE(kvCustomRead(app_, d_, site.c_str(), 0, 0, 0, 0, 1, 1), 0);
    EXPECT_EQ(Reason(), "");
    ASSERT_EQ(GraphicCount(model), 1);
    HostPosition pos = 0;
    GraphicStruct* insert = GraphicFirst(model, &pos);
    EXPECT_EQ(GraphicRecKind(insert), GRAPHIC_KIND_INSERT);
    EXPECT_EQ(InsertGetBlockID(insert), BlocksFindBlock(BlocksFromDrawing(d_), "site"));
    EXPECT_EQ(GraphicCount(InsertGetBlockGraphic(insert)), 1);
    EXPECT_TRUE(DrawingRecFlags(d_) & DRAWING_FLAG_MODIFIED);
    EXPECT_EQ(HostGetUndoLists(d_).undo, std::vector<std::string>{"Insert File"});
    EXPECT_GT(UndoEngineUndo(d_), 0);
    EXPECT_EQ(GraphicCount(model), 0);
}

} // namespace appapi_drawingedits_test
