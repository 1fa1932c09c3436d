// The Drawing's edit content: blocks, groups and parts edited in place, started and finished by name
// as a script does, on both roads (with and without the host's drawing objects).
#include "moduletest.h"

#include "appapi.h"
#include "coredb/blocks.h"

#include <functional>

namespace drawingedit_test {

class DrawingEdit : public DrawingRoadsTest {
protected:
    void SetUp() override {
        DrawingRoadsTest::SetUp();
        d_ = NewDrawing(&host_);
        ASSERT_NE(host_, nullptr);
    }
    IDispatch* NewDrawing(DrawingStruct** host) {
        IDispatch* d = Obj(Obj(app_object_, u"Drawings"), u"Add");
        *host = d ? static_cast<DrawingStruct*>(I4ToHostHandle(Long(d, u"_Handle"))) : nullptr;
        return d;
    }
    // A new graphic of `kind` under `parent` (no undo step).
    static GraphicStruct* Add(GraphicStruct* parent, int kind = GRAPHIC_KIND_PLAIN) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
        GraphicAdd(parent, g);
        return g;
    }
    // A block "name" of the drawing with one child; its Block object.
    IDispatch* Block(IDispatch* d, DrawingStruct* host, const char* name, GraphicStruct** root = nullptr) {
        GraphicStruct* block = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
        BlocksAddBlock(BlocksFromDrawing(host), name, block);
        Add(block);
        if (root) *root = block;
        VARIANT text;
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(gx::AnsiToWide(name).c_str());
        IDispatch* object = Obj(Obj(d, u"Blocks"), u"Item", {text});
        VariantClear(&text);
        return object;
    }
    // StartEditContent with an object: the mode answered, or the failure's code.
    LONG Start(IDispatch* object) {
        VARIANT arg;
        arg.vt = VT_DISPATCH;
        arg.pdispVal = object;
        gx::ole::DispatchResult r = Get(d_, u"StartEditContent", {arg});
        return FAILED(ScriptCode(r)) ? LONG(ScriptCode(r)) : Long(d_, u"EditContent");
    }
    LONG Finish() {
        gx::ole::DispatchResult r = Get(d_, u"FinishEditContent");
        if (FAILED(ScriptCode(r))) return LONG(ScriptCode(r));
        EXPECT_EQ(r.value.vt, VT_I4);
        return r.value.lVal;
    }
    IDispatch* Item(IDispatch* owner, LONG index) { return Obj(Obj(owner, u"Graphics"), u"Item", {moduletest::VarI4(index)}); }

    IDispatch* d_ = nullptr;
    DrawingStruct* host_ = nullptr;
};

// Which objects start which edit, and which are refused without starting anything.
TEST_P(DrawingEdit, StartByObject) {
    GraphicStruct* model = DrawingGetModelRoot(host_);
    GraphicStruct* group = Add(model, GRAPHIC_KIND_GROUP);
    Add(group);
    Add(DrawingGetPaperRoot(host_));
    // A parametric part: a root of the drawing outside its spaces and tables, holding a graphic the
    // script's object was taken of.
    GraphicStruct* inner = Add(model);
    IDispatch* partObject = Item(d_, 1);
    ASSERT_NE(partObject, nullptr);
    GraphicStruct* part = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    GraphicAttach(part, host_);
    HostMarkPartRoot(part, true);
    ASSERT_TRUE(GraphicDelete(model, inner));
    GraphicAdd(part, inner);
    DrawingStruct* otherHost = nullptr;
    IDispatch* other = NewDrawing(&otherHost);
    ASSERT_NE(other, nullptr);

    struct Row {
        const char* name;
        std::function<IDispatch*()> object;
        int fetchSpace; // the drawing's space (1 model, 0 paper) while the object is taken
        int startSpace; // and while the edit is started
        LONG mode;      // or the failure's code
    };
    const std::vector<Row> rows = {
        {"a block of the drawing", [&] { return Block(d_, host_, "Door"); }, 1, 1, zemoECBlock},
        {"a group of the active space", [&] { return Item(d_, 0); }, 1, 1, zemoECGroup},
        {"a graphic of a part in model space", [&] { return partObject; }, 1, 1, zemoECExt},
        {"a graphic of a part in paper space", [&] { return partObject; }, 0, 0, E_INVALIDARG},
        {"a graphic of the other space", [&] { return Item(d_, 0); }, 0, 1, E_INVALIDARG},
        {"a block of another drawing", [&] { return Block(other, otherHost, "Window"); }, 1, 1, E_INVALIDARG},
        {"neither a block nor a graphic", [&] { return Obj(d_, u"Properties"); }, 1, 1, E_INVALIDARG},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DrawingSetSpaceMode(host_, row.fetchSpace);
        DrawingUpdateCurrentRoot(host_);
        IDispatch* object = row.object();
        ASSERT_NE(object, nullptr);
        DrawingSetSpaceMode(host_, row.startSpace);
        DrawingUpdateCurrentRoot(host_);
        EXPECT_EQ(Start(object), row.mode);
        if (SUCCEEDED(row.mode)) {
            EXPECT_EQ(Finish(), zemoECNo);
        } else {
            EXPECT_EQ(Long(d_, u"EditContent"), zemoECNo);
            EXPECT_EQ(Finish(), E_FAIL); // nothing was started
        }
    }
    HostMarkPartRoot(part, false);
    GraphicDispose(&part);
}

// Nested edits: each finish answers the mode left; while a group is edited its children are the
// drawing's Graphics and count as top-level for an undo record.
TEST_P(DrawingEdit, NestedEditsAndTheCurrentRoot) {
    GraphicStruct* group = Add(DrawingGetModelRoot(host_), GRAPHIC_KIND_GROUP);
    GraphicStruct* inner = Add(group);
    Add(DrawingGetModelRoot(host_));
    EXPECT_EQ(Long(Obj(d_, u"Graphics"), u"Count"), 2);
    ASSERT_EQ(Start(Item(d_, 0)), zemoECGroup);
    EXPECT_EQ(DrawingRecCurrentRoot(host_), group);
    EXPECT_EQ(Long(Obj(d_, u"Graphics"), u"Count"), 1);

    IDispatch* rec = Obj(d_, u"AddUndoRecord");
    ASSERT_NE(rec, nullptr);
    VARIANT child;
    child.vt = VT_DISPATCH;
    child.pdispVal = Item(d_, 0);
    ASSERT_EQ(Long(child.pdispVal, u"_Handle"), HostHandleToI4(inner));
    EXPECT_EQ(ScriptCode(Get(rec, u"DeleteGraphic", {child})), S_OK);
    EXPECT_EQ(ScriptCode(Get(rec, u"Close")), S_OK);
    EXPECT_EQ(Long(Obj(d_, u"Graphics"), u"Count"), 0);

    ASSERT_EQ(Start(Block(d_, host_, "Door")), zemoECBlock);
    EXPECT_EQ(Finish(), zemoECGroup);
    EXPECT_EQ(Finish(), zemoECNo);
    EXPECT_EQ(DrawingRecCurrentRoot(host_), DrawingGetModelRoot(host_));
    EXPECT_EQ(Long(Obj(d_, u"Graphics"), u"Count"), 2);
    EXPECT_EQ(Finish(), E_FAIL);
    // A null out and an unbound Drawing.
    IDrawing* drawing = nullptr;
    ASSERT_EQ(d_->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&drawing)), S_OK);
    EXPECT_EQ(drawing->StartEditContent(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(drawing->get_EditContent(nullptr), E_POINTER);
    EXPECT_EQ(drawing->FinishEditContent(nullptr), E_POINTER);
    drawing->Release();
}

INSTANTIATE_TEST_SUITE_P(Roads, DrawingEdit, ::testing::Bool());

} // namespace drawingedit_test
