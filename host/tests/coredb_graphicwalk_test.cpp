// The drawing walk's arguments: the child-class mask (deleted and generated children) and the code's
// block bit, each graphic visited once in tree order.
#include "coredb/drawingdb.h"
#include "coredb_fixture.h"

#include <vector>

namespace graphicwalktest {

int Collect(GraphicStruct* g, void* data) {
    static_cast<std::vector<GraphicStruct*>*>(data)->push_back(g);
    return GRAPHIC_WALK_CONTINUE;
}

} // namespace graphicwalktest

using GraphicWalk = DrawingTest;

TEST_F(GraphicWalk, TheMaskAndTheBlockBitChooseWhatIsVisited) {
    GraphicStruct* model = DrawingGetModelRoot(d_);
    GraphicStruct* a = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicStruct* a1 = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicStruct* gone = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicStruct* goneChild = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicStruct* b = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAdd(model, a);
    GraphicAdd(a, a1);
    GraphicAdd(model, gone);
    GraphicAdd(gone, goneChild);
    GraphicAdd(model, b);
    GraphicSetNormal(gone, 0);
    GraphicStruct* blockRoot = GraphicNewEx(d_, -1, GRAPHIC_KIND_BLOCK);
    GraphicStruct* inBlock = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAdd(blockRoot, inBlock);
    BlocksAddBlock(BlocksFromDrawing(d_), "B", blockRoot);
    GraphicStruct* paper = DrawingGetPaperRoot(d_);
    GraphicStruct* list = DrawingRecGraphicList(d_);

    struct Case {
        int flag, code;
        std::vector<GraphicStruct*> order;
    };
    const Case cases[] = {
        // Every listed class: the deleted graphic and its child too; no blocks.
        {int(GRAPHIC_CHILD_LISTED), 54, {model, a, a1, gone, goneChild, b, paper, list}},
        // Ordinary children only: the deleted one is passed over with its child.
        {1, 1, {model, a, a1, b, paper, list}},
        // Every child and the blocks.
        {0, 102, {model, a, a1, gone, goneChild, b, paper, list, blockRoot, inBlock}},
    };
    for (const Case& c : cases) {
        std::vector<GraphicStruct*> seen;
        EXPECT_EQ(DrawingGraphicWalk(d_, graphicwalktest::Collect, 1, c.flag, c.code, &seen), 0);
        EXPECT_EQ(seen, c.order) << "flag " << c.flag << " code " << c.code;
    }
}
