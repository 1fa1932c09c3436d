// The SDK scope classes: their edge cases, and the bracket of an edit as the notify and undo engines
// log it when the point tool adds its polyline.
#include "dragtest.h"
#include "testtools_res.h"

#include <appapi.h>
#include <dbnfapi.h>
#include <hostapp.h>
#include <tracelib.h>
#include <undoapi.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Exercises the scope objects that wrap notify arguments, notify records and undo records, and
// judges them by the calls the host logs. The scopes do part of their work in their destructors,
// so the tests put them in inner blocks and look at the log after the block has closed. The log is
// shared and keeps growing, so it is cleared just before the step being examined. The last test
// drives the point tool itself and checks that the same bracket comes out of a real edit.
std::vector<std::string> CallNames(const std::vector<std::string>& only = {}) {
    std::vector<std::string> names;
    for (const HostDbCall& c : HostDbCalls())
        if (only.empty() || std::find(only.begin(), only.end(), c.function) != only.end())
            names.push_back(c.function);
    return names;
}

TEST_F(DrawingTest, NotifyArgumentsOfTextsAndBlocks) {
    {
        // The cast selects the text constructor; a bare nullptr would fit the graphic pointer too.
        CDbnfGraphicVariant none(static_cast<const char*>(nullptr));
        EXPECT_EQ(none.vt, VT_BSTR);
        EXPECT_EQ(none.bstrVal, nullptr);
        EXPECT_EQ(none.GetGraphic(), nullptr);
    } // clearing a null BSTR is harmless
    CDbnfGraphicVariant text("Add");
    EXPECT_EQ(std::u16string(text.bstrVal), u"Add");
    EXPECT_EQ(text.GetGraphic(), nullptr);

    void* block = DBAPINewEx(5);
    std::memcpy(block, "\x01\x02\x03\x04\x05", 5);
    CDbnfGraphicVariant bytes(DbnfHeapBlock{block});
    ASSERT_EQ(bytes.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(bytes.parray->rgsabound[0].lLbound, 0);
    // Compared with the size the block reports, not with the 5 bytes asked for.
    ASSERT_EQ(bytes.parray->rgsabound[0].cElements, DBAPIGetSize(block));
    EXPECT_EQ(std::memcmp(bytes.parray->pvData, block, 5), 0);
    DBAPIDisposeEx(block); // the argument holds a copy
    CDbnfGraphicVariant nothing(DbnfHeapBlock{nullptr});
    // A null block gives an empty variant, unlike a null text, which keeps the type VT_BSTR.
    EXPECT_EQ(nothing.vt, VT_EMPTY);

    GraphicStruct* g = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_ARC);
    CDbnfGraphicVariant counted(g);
    EXPECT_EQ(counted.GetGraphic(), g);
    EXPECT_EQ(counted.vt, VT_UI4);
}

// The two diagnostics, from their source and line, only while tracing is on.
TEST_F(DrawingTest, TracesFromTheirSourceAndLine) {
    GraphicStruct* g = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_ARC);
    // Flag 0x80 is what makes the graphic count as cosmetic for the first trace.
    GraphicRecSetFlags(g, GraphicRecFlags(g) | 0x80);
    const int tracing = g_bKVDebugEnable;
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        g_bKVDebugEnable = on;
        HostTraceClear();
        {
            CDbnfGraphicVariant cosmetic(g); // still counted
            EXPECT_EQ(GraphicRecNotifyCount(g), 1);
            // Setting the count to 0 while the argument still holds its reference makes the
            // destructor find nothing left to release. That brings out the second trace, and the
            // count must stay at 0 instead of going to -1.
            GraphicRecSetNotifyCount(g, 0);
        }
        EXPECT_EQ(GraphicRecNotifyCount(g), 0); // never below 0
        const auto lines = HostTraceLines();
        if (!on) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].source, "dbnfapi");
        EXPECT_EQ(lines[0].line, 257);
        EXPECT_EQ(lines[0].text, "Cosmetic graphic shouldn't be passed into notify");
        EXPECT_EQ(lines[1].source, "dbnfapi");
        EXPECT_EQ(lines[1].line, 451);
        EXPECT_EQ(lines[1].text, "Wrong DBNF referecence count");
    }
    g_bKVDebugEnable = tracing;
    GraphicDispose(&g);
}

TEST_F(DrawingTest, FreezeAndInertUndoRecords) {
    HostClearDbCalls();
    {
        // The ULONG cast selects the constructor that takes a string identifier.
        CDbnfGraphicVariant title(ULONG(IDS_TITLE_POLYLINE));
        CDbnfDrawingNotifyRecord record(drawing_, &title);
        record.Freeze(0); // the current value: nothing
        record.Freeze(1);
        record.Freeze(1);
    }
    std::vector<std::pair<std::string, int>> freezes;
    for (const HostDbCall& c : HostDbCalls())
        if (c.function == "NotifyEngineFreezeDbNotify") freezes.push_back({c.function, c.mode});
    // Three Freeze calls and the end of the scope give two engine calls: Freeze(0) and the
    // repeated Freeze(1) change nothing, the first Freeze(1) is passed on, and the destructor sets
    // the mode back to 0.
    EXPECT_EQ(freezes, (std::vector<std::pair<std::string, int>>{{"NotifyEngineFreezeDbNotify", 1},
                                                                  {"NotifyEngineFreezeDbNotify", 0}}));
    HostClearDbCalls();
    {
        // Without an owner the undo scopes stay inert, at opening and at closing. The casts choose
        // between the drawing and the table constructor.
        CUndoRecord byId(static_cast<DrawingStruct*>(nullptr), IDS_TITLE_POLYLINE, 0);
        CDbUndoRecord byText(static_cast<DrawingStruct*>(nullptr), "Edit");
        CUndoRecord ownerless(static_cast<TableStruct*>(nullptr), IDS_TITLE_POLYLINE, 0);
    }
    EXPECT_TRUE(HostDbCalls().empty());
    // A title by identifier comes from the module's title loader (line 1 of the string, 31 characters).
    {
        // The undo record is declared first, so the notify record inside it closes before it does.
        // Both are closed by the time the title is read.
        CUndoRecord undo(drawing_, IDS_TITLE_POLYLINE, 0);
        CDbnfNotifyRecord record(drawing_);
        GraphicStruct* g = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_ARC);
        GraphicAdd(DrawingGetModelRoot(drawing_), g);
        kvNotifyEngineAddGraphicAddNotify(drawing_, g, nullptr, 0);
    }
    char title[64] = {};
    // The answer is the title's length: "Add Polyline" has 12 characters.
    EXPECT_EQ(UndoEngineGetStepTitle(drawing_, 0, 0, title, sizeof title), 12);
    EXPECT_STREQ(title, "Add Polyline");
    // Filled beforehand to show that a failed load empties the buffer rather than leaving old text
    // in it.
    char buffer[CUndoEngineRecord<CUndoRecord>::kTitleSize] = "stale";
    EXPECT_EQ(CUndoRecord::LoadTitle(4711, buffer, sizeof buffer, 0), 0);
    EXPECT_STREQ(buffer, "");
}

// The point tool's edit: the scopes open in order and close in the reverse order.
TEST_F(DraggerTest, EditBracketOrder) {
    EDBaseDragger* d = Start(0, drawing_);
    VertexStruct v;
    VertexSet(&v, 1, 2, 0);
    EDDnextpoint(d, &v, 0);
    VertexSet(&v, 4, 6, 0);
    EDDnextpoint(d, &v, 0);
    // Cleared after the two points are picked, so the log holds just what Enter sets off.
    HostClearDbCalls();
    const int scenes = HostRenderSceneUpdateCount();
    EXPECT_EQ(EDDonenter(d), 0x4000);
    // The filter ignores other engine calls, but a second call of any of these five would fail the
    // comparison.
    EXPECT_EQ(CallNames({"UndoEngineStartRecord", "NotifyEngineOpenNotifyRecord", "NotifyEngineNotify",
                         "NotifyEngineCloseNotifyRecord", "UndoEngineEndRecord"}),
              (std::vector<std::string>{"UndoEngineStartRecord", "NotifyEngineOpenNotifyRecord", "NotifyEngineNotify",
                                        "NotifyEngineCloseNotifyRecord", "UndoEngineEndRecord"}));
    EXPECT_EQ(HostRenderSceneUpdateCount(), scenes + 1);
    char title[64] = {};
    UndoEngineGetStepTitle(drawing_, 0, 0, title, sizeof title);
    EXPECT_STREQ(title, "Add Polyline");
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(drawing_)), 1);
    // One undo takes the polyline away again, so the edit was recorded as a single step.
    EXPECT_EQ(UndoEngineUndo(drawing_), 1);
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(drawing_)), 0);
}

} // namespace
