// The undo engine's open record as scripts see it: the current record and its title, the open-record
// count, objects given to a step, and records ended while notification is frozen.
#include "coredb_fixture.h"
#include "appapi.h"

#include <string>

namespace {

// An object a step may hold: counts its references.
struct CountedAction : IUnknown {
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }
};

} // namespace

class UndoRecordEngineTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        g_ = NewGraphic(GRAPHIC_KIND_PLAIN);
        GraphicAdd(DrawingGetModelRoot(d_), g_);
    }
    std::string RecordTitle() {
        char title[64];
        return UndoEngineGetRecordTitle(UndoEngineGetCurrentRecord(d_), title, sizeof title) >= 0 ? title : "<none>";
    }
    GraphicStruct* g_ = nullptr;
};

TEST_F(UndoRecordEngineTest, CurrentRecordTitleAndOpenCount) {
    EXPECT_EQ(UndoEngineGetCurrentRecord(d_), nullptr);
    EXPECT_EQ(RecordTitle(), "<none>");
    EXPECT_EQ(UndoEngineActivate(d_, 0), 0);
    char name[] = "Clear all";
    ASSERT_TRUE(kvNotifyEngineStartNotifyRecord(d_, name, 0));
    EXPECT_NE(UndoEngineGetCurrentRecord(d_), nullptr);
    EXPECT_EQ(RecordTitle(), "Clear all");
    char inner[] = "Inner";
    kvNotifyEngineStartNotifyRecord(d_, inner, 0); // a nested record leaves the title
    EXPECT_EQ(RecordTitle(), "Clear all");
    EXPECT_EQ(UndoEngineActivate(d_, 1), 1);
    EXPECT_EQ(UndoEngineActivate(d_, 0), 2);
    // Retitling keeps 63 characters.
    const std::string longTitle(80, 'x');
    EXPECT_TRUE(UndoEngineSetRecordTitle(UndoEngineGetCurrentRecord(d_), longTitle.c_str(), 1));
    EXPECT_EQ(RecordTitle(), longTitle.substr(0, 63));
    kvNotifyEngineAddGraphicIDChangeNotify(d_, g_, 0);
    kvNotifyEngineEndNotifyRecord(d_);
    EXPECT_NE(UndoEngineGetCurrentRecord(d_), nullptr);
    kvNotifyEngineEndNotifyRecord(d_);
    EXPECT_EQ(UndoEngineGetCurrentRecord(d_), nullptr);
    EXPECT_EQ(UndoEngineActivate(d_, 0), 0);
    EXPECT_EQ(HostGetUndoLists(d_).undo, std::vector<std::string>{longTitle.substr(0, 63)});
    // An undo record is a current record too; null arguments are refused.
    UndoEngineStartRecord(d_, "Undo record");
    EXPECT_EQ(RecordTitle(), "Undo record");
    EXPECT_EQ(UndoEngineActivate(d_, 0), 0); // no notify record open
    UndoEngineEndRecord(d_, 0);
    EXPECT_EQ(UndoEngineSetRecordTitle(nullptr, "x", 1), 0);
    EXPECT_EQ(UndoEngineActivate(nullptr, 1), 0);
    char buf[8];
    EXPECT_EQ(UndoEngineGetRecordTitle(nullptr, buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");
}

// A step holds its object until it is forgotten: by clearing, by a new action after undo, or by the
// drawing closing. Undo and redo move over it without calling it.
TEST_F(UndoRecordEngineTest, CustomActionHeldUntilTheStepIsForgotten) {
    enum class Forget { Clear, NewAction, Close };
    for (const Forget forget : {Forget::Clear, Forget::NewAction, Forget::Close}) {
        SCOPED_TRACE(int(forget));
        TearDown();
        SetUp();
        CountedAction action;
        kvNotifyEngineStartNotifyRecord(d_, nullptr, 0);
        EXPECT_TRUE(kvNotifyEngineAddCustomActionNotify(d_, &action));
        kvNotifyEngineEndNotifyRecord(d_);
        EXPECT_EQ(action.refs, 2);
        EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 1);
        EXPECT_TRUE(UndoEngineUndo(d_));
        EXPECT_TRUE(UndoEngineRedo(d_));
        EXPECT_TRUE(UndoEngineUndo(d_));
        EXPECT_EQ(action.refs, 2);
        switch (forget) {
        case Forget::Clear: UndoEngineClear(d_, 0x9F); break;
        case Forget::NewAction: kvNotifyEngineAddGraphicIDChangeNotify(d_, g_, 0); break;
        case Forget::Close: HostDrawingClose(&d_); break;
        }
        EXPECT_EQ(action.refs, 1);
    }
    EXPECT_EQ(kvNotifyEngineAddCustomActionNotify(d_, nullptr), 0);
    CountedAction unused;
    EXPECT_EQ(kvNotifyEngineAddCustomActionNotify(nullptr, &unused), 0);
    EXPECT_EQ(unused.refs, 1);
}

// A record ended while notification is frozen keeps its changes and makes no step; a deleted graphic
// that no step holds any more is disposed of.
TEST_F(UndoRecordEngineTest, RecordEndedWhileFrozenMakesNoStep) {
    CountedAction action;
    GraphicStruct* other = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAdd(DrawingGetModelRoot(d_), other);
    const INT32 deleted = HostHandleToI4(other);
    kvNotifyEngineStartNotifyRecord(d_, nullptr, 0);
    kvNotifyEngineAddGraphicIDChangeNotify(d_, g_, 0);
    GraphicSetID(g_, 77);
    kvNotifyEngineAddGraphicDeleteNotify(d_, other, 0, 0);
    kvNotifyEngineAddCustomActionNotify(d_, &action);
    NotifyEngineOpenNotifyRecord(d_, nullptr);
    NotifyEngineFreezeDbNotify(d_, 1, 0);
    kvNotifyEngineEndNotifyRecord(d_);
    NotifyEngineCloseNotifyRecord(d_, 0);
    NotifyEngineFreezeDbNotify(d_, 0, 0);
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 0);
    EXPECT_EQ(GraphicGetID(g_), 77);
    EXPECT_EQ(I4ToHostHandle(deleted), nullptr);
    EXPECT_EQ(action.refs, 1);
    // Thawed, the next action is a step again.
    kvNotifyEngineAddGraphicIDChangeNotify(d_, g_, 0);
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 1);
}

// Deleting a graphic that only an undone step names: forgetting that step keeps the graphic, which
// the new step holds and can bring back.
TEST_F(UndoRecordEngineTest, DeletingAGraphicNamedOnlyByAnUndoneStep) {
    kvNotifyEngineAddGraphicIDChangeNotify(d_, g_, 0);
    EXPECT_TRUE(UndoEngineUndo(d_));
    const INT32 handle = HostHandleToI4(g_);
    kvNotifyEngineAddGraphicDeleteNotify(d_, g_, 0, 0);
    ASSERT_EQ(I4ToHostHandle(handle), g_);
    EXPECT_EQ(UndoEngineGetStepCount(d_, 1), 0);
    EXPECT_TRUE(UndoEngineUndo(d_));
    EXPECT_TRUE(GraphicRecFlags(g_) & GRAPHIC_FLAG_NORMAL);
}
