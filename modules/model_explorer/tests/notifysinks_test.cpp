// The palette's notify sinks: advised codes per kind of object, unadvise, locks, and the bracket
// the palette opens around a change of its own.
#include "notifysinks.h"

#include <appapi.h>
#include <hostfixture.h>

#include <gxres.h>
#include <windows.h>

#include <set>

namespace {

struct MeHeard {
    int code;
    const void* object;
    int locked;
};
std::vector<MeHeard> g_meHeard;

// The palette's callback as far as these tests need it: a locked sink ignores what it hears.
int MeCallback(int code, void* sinkRecord, int argc, DbNotifyRecord* record, int) {
    const auto* sink = static_cast<const SNotifySink*>(sinkRecord);
    g_meHeard.push_back({code, record->object, sink->lock});
    return 0;
}

// The codes for which `object` reaches the callback, among 0..99.
std::set<int> HeardCodes(void* object) {
    g_meHeard.clear();
    CDbnfGraphicVariant argument(object);
    for (int code = 0; code < 100; ++code)
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, code, 0, 1, &argument);
    std::set<int> codes;
    for (const MeHeard& h : g_meHeard) {
        EXPECT_EQ(h.object, object);
        codes.insert(h.code);
    }
    return codes;
}

std::vector<std::string> MeCallNames() {
    std::vector<std::string> names;
    for (const HostDbCall& c : HostDbCalls())
        names.push_back(c.function);
    return names;
}

} // namespace

class NotifySinks : public DrawingTest {
protected:
    void TearDown() override {
        AdviseDrawingNotify(drawing_, FALSE, MeCallback);
        AdviseDrawingTablesNotify(drawing_, FALSE, MeCallback);
        AdviseAppNotify(app_, FALSE, MeCallback);
        DrawingTest::TearDown();
    }
};

TEST_F(NotifySinks, CodesPerKindOfObject) {
    AdviseDrawingNotify(drawing_, TRUE, MeCallback);
    AdviseDrawingTablesNotify(drawing_, TRUE, MeCallback);
    std::vector<DrawingStruct*> hooked;
    AdviseAppNotify(app_, TRUE, MeCallback, [&](DrawingStruct* d) { hooked.push_back(d); });
    EXPECT_EQ(HeardCodes(drawing_), (std::set<int>{21, 23, 28, 29, 30, 32, 35, 40, 42, 44, 47, 49, 50, 85}));
    for (TableStruct* table : {LayerGetHandle(drawing_), LSTableGetHandle(drawing_), UcsGetHandle(drawing_),
                               ViewGetHandle(drawing_), DrawingRecVarTable(drawing_)}) {
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(HeardCodes(table), (std::set<int>{1, 3, 5}));
        EXPECT_NE(FindNotifySink(table), nullptr);
    }
    EXPECT_EQ(HeardCodes(app_), (std::set<int>{7, 9, 10}));
    EXPECT_EQ(hooked, (std::vector<DrawingStruct*>{drawing_})); // the drawings already open

    // One record per object: advising again changes nothing.
    const SNotifySink* sink = FindNotifySink(drawing_);
    ASSERT_NE(sink, nullptr);
    AdviseDrawingNotify(drawing_, TRUE, MeCallback);
    EXPECT_EQ(FindNotifySink(drawing_), sink);
    EXPECT_EQ(HeardCodes(drawing_).size(), 14u);

    // Off: nothing heard, the record gone.
    AdviseDrawingNotify(drawing_, FALSE, MeCallback);
    EXPECT_EQ(FindNotifySink(drawing_), nullptr);
    EXPECT_TRUE(HeardCodes(drawing_).empty());
}

TEST_F(NotifySinks, UnadviseAndLockWithoutRecordDoNothing) {
    HostClearDbCalls();
    AdviseDrawingNotify(drawing_, FALSE, MeCallback);
    AdviseTableNotify(nullptr, TRUE, MeCallback);
    LockNotifySink(drawing_, 1);
    {
        CNotifySinkLock lock(drawing_);
    }
    EXPECT_TRUE(HostDbCalls().empty());
    EXPECT_EQ(FindNotifySink(drawing_), nullptr);
}

TEST_F(NotifySinks, LockScope) {
    AdviseDrawingNotify(drawing_, TRUE, MeCallback);
    HostClearDbCalls();
    {
        CNotifySinkLock lock(drawing_);
        EXPECT_EQ(FindNotifySink(drawing_)->lock, 1);
        HeardCodes(drawing_);
        ASSERT_FALSE(g_meHeard.empty());
        EXPECT_EQ(g_meHeard.front().locked, 1);
    }
    EXPECT_EQ(FindNotifySink(drawing_)->lock, 0);
    // The engine hears of the lock, not of the unlock.
    int sinkLocks = 0;
    for (const HostDbCall& c : HostDbCalls())
        if (c.function == "NotifyEngineLockNotifyRecordSink") {
            ++sinkLocks;
            EXPECT_EQ(c.mode, 1);
        }
    EXPECT_EQ(sinkLocks, 1);
}

// The bracket around a change of the palette: sink lock, undo record, render-scene update, notify
// record, graphic variants; closed in reverse.
TEST_F(NotifySinks, BracketOrder) {
    AdviseDrawingNotify(drawing_, TRUE, MeCallback);
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    GraphicAdd(DrawingGetModelRoot(drawing_), g);
    const int renders = HostRenderSceneUpdateCount();
    HostClearDbCalls();
    g_meHeard.clear();
    {
        CNotifySinkLock lock(drawing_);
        CUndoRecord undo(GetModuleHandleA(nullptr), drawing_, 1015, 1);
        CRenderSceneUpdate render;
        CDbnfGraphicVariant argument(ULONG(1015));
        CDbnfDrawingNotifyRecord record(drawing_, &argument);
        CDbnfGraphicVariant parent(DrawingGetModelRoot(drawing_));
        CDbnfGraphicVariant graphic(g);
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, 28, 0, 3, &record.m_drawing, &parent, &graphic);
        kvNotifyEngineAddGraphicAddNotify(drawing_, g, nullptr, 0);
        // The record was locked and the drawing frozen on the way: the scope takes both back.
        record.m_lock = 1;
        record.m_freeze = 1;
    }
    EXPECT_EQ(MeCallNames(), (std::vector<std::string>{
                                 "NotifyEngineLockNotifyRecordSink", "UndoEngineStartRecord",
                                 "NotifyEngineOpenNotifyRecord", "NotifyEngineNotify",
                                 "kvNotifyEngineAddGraphicAddNotify", "NotifyEngineLockNotifyRecord",
                                 "NotifyEngineCloseNotifyRecord", "NotifyEngineFreezeDbNotify",
                                 "RenderSceneUpdateChanges", "UndoEngineEndRecord"}));
    EXPECT_EQ(HostDbCalls()[2].mode, 1015); // the record's argument
    EXPECT_EQ(HostRenderSceneUpdateCount(), renders + 1);
    EXPECT_EQ(HostNotifyRecordDepth(drawing_), 0);
    ASSERT_EQ(g_meHeard.size(), 1u);
    EXPECT_EQ(g_meHeard[0].locked, 1); // the palette's own change, ignored by its sink
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), 1);
}
