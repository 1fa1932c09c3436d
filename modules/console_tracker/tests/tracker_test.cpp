// The console tracker as the host drives it: its tool record, the factory and the level, forwarding
// with the answer adjustments, the four Reset answers, sleep and wake-up, the texts it loads from the
// tracked tool's resources, the inquiries, the mouse notification and a run without a console.
#include "trackertest.h"
#include "zozozidragger.h"

#include <coredb.h>
#include <gxole.h>
#include <gxunknown.h>
#include <toolinquiry.h>
#include <zemogx.h>

#include <functional>
#include <string>
#include <vector>

namespace tracker_test {

using trackertest::Tracked;
using trackertest::Tracker;
using trackertest::TrackerTest;
using Calls = std::vector<std::string>;

class TrackerWithConsole : public TrackerTest {
protected:
    // The base fixture is set up first and the console is loaded before a test makes its tracker.
    // Tests that use TrackerTest directly run the tracker without a console.
    void SetUp() override {
        TrackerTest::SetUp();
        LoadConsole();
    }
};

TEST_F(TrackerTest, TheLibraryRegistersOneToolUnderToolsZozozi) {
    const HostToolLibrary& library = *Tracker().library;
    EXPECT_TRUE(library.Defaulted().empty());
    // This has to stop the test on failure, because the next line takes element 0 of the list.
    ASSERT_EQ(library.Tools().size(), 1u);
    const HostToolInfo& t = library.Tools()[0];
    // The registered name separates the menu from the entry with a newline, and MenuPath answers
    // the same two parts joined by a bar.
    EXPECT_EQ(t.name, "Tools\nZOZOzi");
    EXPECT_EQ(t.MenuPath(), "Tools|ZOZOzi");
    EXPECT_EQ(t.commandName, "CMD_ZOZOZIDRAG");
    EXPECT_EQ(t.menuText, "&ZOZOzi");
    EXPECT_EQ(t.prompt, "");
    EXPECT_EQ(t.toolTip, "");
    // Byte 24 is 20, the word at 56 is 1; the words at 44, 72 and 84 are 0; no per-tool flag.
    EXPECT_EQ(t.option, 20);
    EXPECT_EQ(t.flagB, 1);
    EXPECT_EQ(t.valueA, 0);
    EXPECT_EQ(t.flagC, 0);
    EXPECT_EQ(t.helpId, 0);
    EXPECT_EQ(t.flagD, 1);
    EXPECT_EQ(t.extraFlags, 0);
    EXPECT_EQ(E().EDDIsSelector(0), 0);
    EXPECT_EQ(E().EDDFindLocalTree(1, 2), 0);
    EXPECT_EQ(E().EDDGetDraggersCount(), 1);
}

// The level is kept by the module, not by a tracker, and `changeLevel` answers the one it
// replaces. The test therefore reads each earlier level from the next change, and sets the start
// level again before it expects a tracker from the factory.
TEST_F(TrackerTest, TheFactoryMakesATrackerForEqualIdsUnlessTheLevelForbidsIt) {
    const int first = int(Tracker().First());
    EXPECT_EQ(E().EDDCDragger(first, first + 1, nullptr), nullptr);
    EXPECT_EQ(Tracker().changeLevel(kTrackerForbidden), kTrackerStartLevel);
    // The ids are equal here, so the null can only come from the forbidden level. The call before
    // had the level right and the ids different.
    EXPECT_EQ(E().EDDCDragger(first, first, nullptr), nullptr);
    EXPECT_EQ(Tracker().changeLevel(kTrackerStartLevel), kTrackerForbidden);
    EDBaseDragger* tracker = E().EDDCDragger(first, first, nullptr);
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(E().EDDGetCommandID(tracker), first) << "both ids are stored";
    EndTracker(tracker);
}

TEST_F(TrackerWithConsole, TheLevelIsHeldNegatedThroughEachTrackingRun) {
    // A run without a tracked tool: the first Level query negates.
    EDBaseDragger* first = NewTracker();
    // The first query answers the old value, 1000, and leaves -1000 behind. The second answers
    // -1000 and does not negate again, or the sign would flip with each query of the host.
    EXPECT_EQ(E().EDDlevel(first), 1000);
    EXPECT_EQ(E().EDDlevel(first), -1000);
    // Setting the value that is already held makes `changeLevel` a plain read: it answers the
    // level without altering it. The calls with 1000 after a run work the same way.
    EXPECT_EQ(Tracker().changeLevel(-1000), -1000) << "the level is held negated";
    EndTracker(first);
    EXPECT_EQ(Tracker().changeLevel(1000), 1000) << "ByeBye makes it positive again";
    // The next run: SetPrevDragger negates before any query; an asleep tracker only answers.
    EDBaseDragger* second = NewTracker();
    // This tracker has no tool, so the sleep applies to the tracker itself. Its query answers 1000
    // without negating, which leaves the negation to SetPrevDragger after the wake-up.
    E().EDDsleep(second);
    EXPECT_EQ(E().EDDlevel(second), 1000);
    E().EDDwakeup(second, 0, 0);
    E().EDDSetPrevDragger(second, tracked_.get());
    // This is the first query of the awake tracker, yet it already answers -1000, because
    // SetPrevDragger has negated the level. It must not negate a second time here, which would
    // give 1000 again.
    EXPECT_EQ(E().EDDlevel(second), -1000);
    EndTracker(second);
    // A third run starts from the positive level again, so each run negates for itself and nothing
    // is left over from the second one.
    EDBaseDragger* third = NewTracker();
    EXPECT_EQ(E().EDDlevel(third), 1000);
    EndTracker(third);
    EXPECT_EQ(Tracker().changeLevel(1000), 1000);
}

// One row per forwarded operation: the call through the host's export, what the tracked tool hears,
// the tracker's answer when the tool answers 0x80007, and what the console hears first.
struct ForwardRow {
    // Names the row in failure messages, since all rows share the same three expectations.
    const char* name;
    // Calls the host's export, or the dragger's member directly where a row does not use an
    // export. Answers of different types are widened to INT_PTR so that one comparison serves all
    // rows.
    std::function<INT_PTR(const HostToolExports&, EDBaseDragger*)> call;
    // The single entry the tool's log must hold after the call, with the arguments as the tool
    // received them. These can differ from what the host passed.
    const char* tracked;
    // What the host gets back, either the tool's 0x80007 with the tracker's bits or a fixed answer
    // such as 1 for a loaded string.
    INT_PTR answer;
    // The console's log for the call, in order. Empty means that the operation must not be
    // reported at all.
    Calls site;
};

TEST_F(TrackerWithConsole, EveryOperationReachesTheTrackedToolWithTheAnswerAdjusted) {
    // The tool answers 0x80007, in which 0x80000 is the mark. A marked answer gets 0x400000 added:
    // 0x80007 + 0x400000 = 0x480007. The key operations add 0x10 as well, which gives 0x480017.
    // Rows with kPlain pass the tool's answer on untouched, mark included.
    constexpr INT_PTR kPlain = 0x80007, kMarked = 0x480007, kKey = 0x480017;
    // The calls in the table capture these variables by reference and run later, in the loop, so
    // they have to be declared outside the table and live as long as it does.
    VertexStruct v;
    CString text;
    BSTR wide = nullptr;
    char buffer[16] = "";
    int flags = 0;
    // Arguments change on the way in some rows. Host menu item 2 reaches the tool as 2 + 99 = 101
    // and the console as command 37002, and item 4 of the menu loaders becomes 103. GetLMHelpID
    // passes its 4 on unchanged. NotifyNextPoint carries the adjusted answer, 0x480007 in decimal,
    // not the tool's own. Loaders and the timer answer 1 whatever the tool says.
    const std::vector<ForwardRow> rows = {
        {"drag", [&](auto& e, auto* t) { return e.EDDdrag(t, &v, 3); }, "Drag 3", kMarked, {}},
        {"nextpoint", [&](auto& e, auto* t) { return e.EDDnextpoint(t, &v, 3); }, "NextPoint 3", kMarked,
         {"NotifyNextPoint 3 " + std::to_string(kMarked)}},
        {"cancancel", [](auto& e, auto* t) { return e.EDDcancancel(t); }, "CanCancel", kPlain, {}},
        {"cancel", [](auto& e, auto* t) { return e.EDDcancel(t); }, "Cancel", kMarked, {"NotifyCancel"}},
        {"shiftdown", [](auto& e, auto* t) { return e.EDDshiftdown(t, 5); }, "ShiftDown 5", kMarked, {}},
        {"shiftup", [](auto& e, auto* t) { return e.EDDshiftup(t, 5); }, "ShiftUp 5", kMarked, {}},
        {"varnumber", [](auto& e, auto* t) { return e.EDDvarnumber(t); }, "VarNumber", kPlain, {}},
        {"enter", [](auto& e, auto* t) { return e.EDDonenter(t); }, "OnEnter", kKey, {}},
        {"ctrlenter", [](auto& e, auto* t) { return e.EDDonctrlenter(t); }, "OnCtrlEnter", kKey, {"NotifyCtrlEnter"}},
        {"localmenu", [](auto& e, auto* t) { return e.EDDonLocalMenu(t, 0, 2, 9, 4); }, "OnLocalMenu 0 101 9 4", kKey,
         {"LocalMenuCommand 0 37002 9"}},
        {"dblclk", [](auto& e, auto* t) { return e.EDDondblclk(t); }, "OnDblClk", kMarked, {"NotifyDoubleClick"}},
        {"canyou", [](auto& e, auto* t) { return e.EDDCanYou(t, 1, 2); }, "CanYou 1 2", kMarked, {}},
        {"char", [](auto& e, auto* t) { return e.EDDTakeThisChar(t, 'a', 1, 2, 3); }, "TakeThisChar 97 1 2 3", kMarked,
         {"TypedChar 97 1 2 3"}},
        {"cursor", [](auto& e, auto* t) { return e.EDDcurrentcursor(t); }, "CurrentCursor", kPlain, {}},
        {"undo", [](auto& e, auto* t) { return e.EDDallowsUndo(t); }, "AllowsUndo", kPlain, {}},
        {"help", [](auto& e, auto* t) { return e.EDDgetHelpID(t); }, "GetHelpID", kPlain, {}},
        {"acc", [](auto& e, auto* t) { return e.EDDGetAccTable(t, nullptr); }, "GetAccTable", kPlain, {}},
        {"lmhelp", [](auto& e, auto* t) { return e.EDDGetLMHelpID(t, 4); }, "GetLMHelpID 4", kPlain, {}},
        {"timer", [](auto& e, auto* t) { return e.EDDOnTimer(t, 8); }, "OnTimer 8", 1, {}},
        {"inquiry", [](auto& e, auto* t) { return e.EDDExtInquiry(t, 13, nullptr, nullptr); }, "ExtInquiry 13", kPlain, {}},
        {"inquiry data", [](auto& e, auto* t) { int x = 0; return e.EDDExtInquiry(t, 71, &x, nullptr); },
         "ExtInquiryData 71", kPlain, {}},
        {"contents", [&](auto&, auto* t) { return INT_PTR(t->GetFieldContents(2, &text, &flags)); }, "GetFieldContents 2",
         kMarked, {}},
        {"field change", [](auto&, auto* t) { return INT_PTR(t->OnFieldChange(1, "x")); }, "OnFieldChange 1 \"x\"", kMarked, {}},
        {"field lock", [](auto&, auto* t) { return INT_PTR(t->OnFieldLock(1)); }, "OnFieldLock 1", kMarked, {}},
        {"field unlock", [](auto&, auto* t) { return INT_PTR(t->OnFieldUnlock(1)); }, "OnFieldUnlock 1", kMarked, {}},
        {"handle menu", [](auto&, auto* t) { return INT_PTR(t->HandleLocalMenu(3, 4)); }, "HandleLocalMenu 3 4", kMarked, {}},
        {"CanEditSelect", [&](auto& e, auto* t) { return INT_PTR(e.EDDCanEditSelect(t)); }, "CanEditSelect", kPlain, {}},
        {"SetMainFrameWnd", [&](auto& e, auto* t) { return INT_PTR(e.EDDSetMainFrameWnd(t, nullptr)); }, "SetMainFrameWnd", kPlain, {}},
        {"SaveServerItemPointer", [&](auto& e, auto* t) { return INT_PTR(e.EDDSaveServerItemPointer(t, nullptr)); }, "SaveServerItemPointer", kPlain, {}},
        {"GetLastPoint", [&](auto& e, auto* t) { return INT_PTR(e.EDDGetLastPoint(t, &v)); }, "GetLastPoint", kPlain, {}},
        {"VarNameLength", [&](auto& e, auto* t) { return INT_PTR(e.EDDvarnamelength(t, 4)); }, "VarNameLength 4", kPlain, {}},
        {"VarName", [&](auto& e, auto* t) { return INT_PTR(e.EDDvarname(t, 4, 5)); }, "VarName 4 5", kPlain, {}},
        {"VarInfo", [&](auto& e, auto* t) { return INT_PTR(e.EDDvarinfo(t, 4)); }, "VarInfo 4", kPlain, {}},
        {"CanDragDepressed", [&](auto& e, auto* t) { return INT_PTR(e.EDDcandragdepressed(t)); }, "CanDragDepressed", kPlain, {}},
        {"CanGetImmediate", [&](auto& e, auto* t) { return INT_PTR(e.EDDcangetimmediate(t)); }, "CanGetImmediate", kPlain, {}},
        {"WantsNextPointFiltered", [&](auto& e, auto* t) { return INT_PTR(e.EDDwantsnextpointfiltered(t)); }, "WantsNextPointFiltered", kPlain, {}},
        {"CanOleSupport", [&](auto& e, auto* t) { return INT_PTR(e.EDDCanOleSupport(t)); }, "CanOleSupport", kPlain, {}},
        {"CanEditFacet", [&](auto& e, auto* t) { return INT_PTR(e.EDDCanEditFacet(t)); }, "CanEditFacet", kPlain, {}},
        {"CanEditProperty", [&](auto& e, auto* t) { return INT_PTR(e.EDDCanEditProperty(t)); }, "CanEditProperty", kPlain, {}},
        {"SupportsTemporaryORTHO", [&](auto& e, auto* t) { return INT_PTR(e.EDDsupportsTemporaryORTHO(t)); }, "SupportsTemporaryORTHO", kPlain, {}},
        {"CanRun", [&](auto& e, auto* t) { return INT_PTR(t->CanRun()); }, "CanRun", kPlain, {}},
        {"CanHaveLocalMenu", [&](auto& e, auto* t) { return INT_PTR(e.EDDcanhavelocalmenu(t)); }, "CanHaveLocalMenu", kPlain, {}},
        {"WantsPredefined", [&](auto& e, auto* t) { return INT_PTR(e.EDDwantspredefined(t, 4)); }, "WantsPredefined 4", kPlain, {}},
        {"Predefined", [&](auto& e, auto* t) { return INT_PTR(e.EDDpredefined(t, 4)); }, "Predefined 4", kPlain, {}},
        {"YourFirstIDIs", [&](auto& e, auto* t) { return INT_PTR(e.EDDyourfirstIDis(t, 4)); }, "YourFirstIDIs 4", kPlain, {}},
        {"PrefersToHidePrevious", [&](auto& e, auto* t) { return INT_PTR(e.EDDpreferstohideprevious(t)); }, "PrefersToHidePrevious", kPlain, {}},
        {"MyFirstIDIs", [&](auto& e, auto* t) { return INT_PTR(e.EDDmyfirstIDis(t)); }, "MyFirstIDIs", kPlain, {}},
        {"GetFirstID", [&](auto& e, auto* t) { return INT_PTR(e.EDDgetfirstID(t)); }, "GetFirstID", kPlain, {}},
        {"GetNextID", [&](auto& e, auto* t) { return INT_PTR(e.EDDgetnextID(t)); }, "GetNextID", kPlain, {}},
        {"GetORTHOOrigin", [&](auto& e, auto* t) { return INT_PTR(e.EDDgetORTHOOrigin(t)); }, "GetORTHOOrigin", kPlain, {}},
        {"AllowsChangeWorkPlane", [&](auto& e, auto* t) { return INT_PTR(e.EDDAllowsChangeWorkPlane(t)); }, "AllowsChangeWorkPlane", kPlain, {}},
        {"PaintD", [&](auto& e, auto* t) { return INT_PTR(e.EDDpaintD(t, nullptr)); }, "PaintD", kPlain, {}},
        {"GetRegenMethod", [&](auto& e, auto* t) { return INT_PTR(e.EDDGetRegenMethod(t)); }, "GetRegenMethod", kPlain, {}},
        {"Draw", [&](auto& e, auto* t) { return INT_PTR(e.EDDdraw(t)); }, "Draw", kPlain, {}},
        {"Paint", [&](auto& e, auto* t) { return INT_PTR(e.EDDpaint(t)); }, "Paint", kPlain, {}},
        {"Erase", [&](auto& e, auto* t) { return INT_PTR(e.EDDerase(t)); }, "Erase", kPlain, {}},
        {"GetSelRect", [&](auto& e, auto* t) { return INT_PTR(e.EDDGetSelRect(t)); }, "GetSelRect", kPlain, {}},
        {"GetRefPoint", [&](auto& e, auto* t) { return INT_PTR(e.EDDGetRefPoint(t, &v)); }, "GetRefPoint", kPlain, {}},
        {"GetRotPoint", [&](auto& e, auto* t) { return INT_PTR(e.EDDGetRotPoint(t, &v)); }, "GetRotPoint", kPlain, {}},
        {"OnCommandCoordModes", [&](auto& e, auto* t) { return INT_PTR(e.EDDOnCommandCoordModes(t)); }, "OnCommandCoordModes", kPlain, {}},
        {"OnDrawingChar", [&](auto& e, auto* t) { return INT_PTR(e.EDDOnDrawingChar(t, 4)); }, "OnDrawingChar 4", kPlain, {}},
        {"GetAccTableLength", [&](auto& e, auto* t) { return INT_PTR(e.EDDGetAccTableLength(t)); }, "GetAccTableLength", kPlain, {}},
        {"ReservedFlag", [&](auto& e, auto* t) { return INT_PTR(t->ReservedFlag()); }, "ReservedFlag", kPlain, {}},
        {"ReservedQuery", [&](auto& e, auto* t) { return INT_PTR(t->ReservedQuery(4)); }, "ReservedQuery 4", kPlain, {}},
        {"SaveUnfilteredMousePos", [&](auto& e, auto* t) { return INT_PTR(e.EDDSaveUnfilteredMousePos(t, &v)); }, "SaveUnfilteredMousePos", kPlain, {}},
        {"SaveLastMousePos", [&](auto& e, auto* t) { return INT_PTR(e.EDDSaveLastMousePos(t, &v, nullptr)); }, "SaveLastMousePos", kPlain, {}},
        {"GetLastMousePos", [&](auto& e, auto* t) { return INT_PTR(e.EDDGetLastMousePos(t, &v, nullptr)); }, "GetLastMousePos", kPlain, {}},
        {"LoadLMString", [&](auto& e, auto* t) { return INT_PTR(e.EDDLoadLMString(t, buffer, 4, 16)); }, "LoadLMString 103", 1, {}},
        {"LoadLMImages", [&](auto& e, auto* t) { return INT_PTR(e.EDDLoadLMImages(t, nullptr, nullptr, 4)); }, "LoadLMImages 103", 1, {}},
        {"OnDBAPIChange", [&](auto& e, auto* t) { return INT_PTR(e.EDDonDBAPIchange(t, 4, nullptr, nullptr)); }, "OnDBAPIChange 4", kPlain, {}},
        {"InstallDefaultTree", [&](auto& e, auto* t) { return INT_PTR(t->InstallDefaultTree("x", 1, 0)); }, "InstallDefaultTree", kPlain, {}},
        {"RestoreDefaultTree", [&](auto& e, auto* t) { return INT_PTR(t->RestoreDefaultTree()); }, "RestoreDefaultTree", kPlain, {}},
        {"TextToInt", [&](auto& e, auto* t) { return INT_PTR(t->TextToInt("1", 4)); }, "TextToInt 4", kPlain, {}},
        {"IntToText", [&](auto& e, auto* t) { return INT_PTR(t->IntToText(4, &text)); }, "IntToText 4", kPlain, {}},
        {"NumericToText", [&](auto& e, auto* t) { return INT_PTR(t->NumericToText(1.5, &text)); }, "NumericToText", kPlain, {}},
        {"AngleToText", [&](auto& e, auto* t) { return INT_PTR(t->AngleToText(1.5, &text, 0)); }, "AngleToText", kPlain, {}},
        {"DoubleToText", [&](auto& e, auto* t) { return INT_PTR(t->DoubleToText(1.5, &text)); }, "DoubleToText", kPlain, {}},
        {"GetFirstChangedContents", [&](auto& e, auto* t) { return INT_PTR(e.EDDgetfirstchangedcontents(t, &text, &flags)); }, "GetFirstChangedContents", kPlain, {}},
        {"GetNextChangedContents", [&](auto& e, auto* t) { return INT_PTR(e.EDDgetnextchangedcontents(t, &text, &flags)); }, "GetNextChangedContents", kPlain, {}},
        {"GetFirstChangedUCContents", [&](auto& e, auto* t) { return INT_PTR(e.EDDgetfirstchangedUCcontents(t, &wide, &flags)); }, "GetFirstChangedUCContents", kPlain, {}},
        {"GetNextChangedUCContents", [&](auto& e, auto* t) { return INT_PTR(e.EDDgetnextchangedUCcontents(t, &wide, &flags)); }, "GetNextChangedUCContents", kPlain, {}},
        {"AccessToGlyphDC", [&](auto& e, auto* t) { return INT_PTR(e.EDDAccessToGlyphDC(t, nullptr)); }, "AccessToGlyphDC", kPlain, {}},
        {"OnUCFieldChange", [](auto&, auto* t) { return INT_PTR(t->OnUCFieldChange(2, u"x")); }, "OnUCFieldChange 2", kMarked, {}},
        {"TextToNumeric", [](auto&, auto* t) { return INT_PTR(t->TextToNumeric("1")); }, "TextToNumeric", kPlain, {}},
        {"TextToAngle", [](auto&, auto* t) { return INT_PTR(t->TextToAngle("1", 3)); }, "TextToAngle 3", kPlain, {}},
        {"TextToDouble", [](auto&, auto* t) { return INT_PTR(t->TextToDouble("1", 0.5)); }, "TextToDouble", kPlain, {}},
        {"GetActiveViewport", [&](auto& e, auto* t) { return INT_PTR(e.EDDGetActiveViewport(t)); }, "GetActiveViewport", kPlain, {}},
        {"GetViewport", [&](auto& e, auto* t) { return INT_PTR(e.EDDGetViewport(t)); }, "GetViewport", kPlain, {}},
        {"SetWorkPlane", [](auto&, auto* t) { return INT_PTR(t->SetWorkPlane(nullptr, 4)); }, "SetWorkPlane 4", kPlain, {}},
        {"LoadPromptString", [&](auto& e, auto* t) { return INT_PTR(e.EDDLoadPromptString(t, buffer, 7001, 16)); }, "LoadPromptString 7001", 1, {}},
        {"LoadLMPromptString", [&](auto& e, auto* t) { return INT_PTR(e.EDDLoadLMPromptString(t, buffer, 7003 - 99, 16)); }, "LoadLMPromptString 7003", 1, {}},
    };
    // One tracker serves all rows, so a row must not leave it asleep, ended or without its tool,
    // or the rows after it would fail too.
    EDBaseDragger* tracker = NewTracker(tracked_.get());
    for (const ForwardRow& row : rows) {
        // Take answers a log and empties it. In the first round this drops what making the tracker
        // has logged, such as the console's SetTrackedTool entry, which would otherwise be counted
        // against the first row.
        site_.Take();
        tracked_->Take();
        EXPECT_EQ(row.call(E(), tracker), row.answer) << row.name;
        // The whole log is compared, so a call that reaches the tool twice fails just as one that
        // never arrives.
        EXPECT_EQ(tracked_->Take(), Calls{row.tracked}) << row.name;
        EXPECT_EQ(site_.Take(), row.site) << row.name;
    }
    // An answer without the mark is passed on as it is, but for the key bit.
    tracked_->answer = 6;
    EXPECT_EQ(E().EDDnextpoint(tracker, &v, 0), 6);
    EXPECT_EQ(E().EDDonenter(tracker), 0x16);
    // The console's answer to a point is the tracker's.
    site_.answerNextPoint = true;
    // The tool still answers 6, but with `answerNextPoint` set the site's 0x4000 is what the host
    // receives. In the rows above the site only listened.
    site_.nextPointAnswer = 0x4000;
    EXPECT_EQ(E().EDDnextpoint(tracker, &v, 0), 0x4000);
    EXPECT_EQ(E().EDDGetTargetDrawing(tracker), 0) << "the tracker's own drawing: none attached yet";
    EndTracker(tracker);
}

TEST_F(TrackerWithConsole, ResetAnswersTheFourWays) {
    // A second drawing is needed to tell the cases apart, as Reset chooses its answer by comparing
    // the drawing it gets with the tracked tool's and by whether the tracker already has one.
    DrawingStruct* other = HostDrawingNew(app_);
    ASSERT_NE(other, nullptr);
    // The tracked tool's own drawing, before the tracker has one: attached, not passed on.
    EDBaseDragger* tracker = NewTracker(tracked_.get());
    // 0x20 is the tool's share of the answer. It must show up in the forwarded resets and be
    // absent from the two that the tracker answers by itself.
    tracked_->answer = 0x20;
    tracked_->Take();
    EXPECT_EQ(E().EDDreset(tracker, drawing_), kTrackerFirstReset);
    // The empty log proves that the tool was not reset, although the drawing is its own. The
    // tracker has only taken the drawing for itself.
    EXPECT_TRUE(tracked_->Take().empty());
    EXPECT_EQ(reinterpret_cast<DrawingStruct*>(E().EDDGetTargetDrawing(tracker)), drawing_);
    // Another drawing than the tracked tool's: attached, answered 1 without the tool.
    EXPECT_EQ(E().EDDreset(tracker, other), 1);
    EXPECT_TRUE(tracked_->Take().empty());
    EXPECT_EQ(reinterpret_cast<DrawingStruct*>(E().EDDGetTargetDrawing(tracker)), other);
    // The tool's own drawing again: the tool's answer with the tracker's bits.
    EXPECT_EQ(E().EDDreset(tracker, drawing_), 0x20 | kTrackerReset);
    EXPECT_EQ(tracked_->Take(), Calls{"Reset drawing"});
    // A null drawing is passed on as null and answered like the tool's own drawing. It does not
    // count as another drawing.
    EXPECT_EQ(E().EDDreset(tracker, nullptr), 0x20 | kTrackerReset);
    EXPECT_EQ(tracked_->Take(), Calls{"Reset null"});
    EndTracker(tracker);
    // Nothing tracked: the library's Reset, attaching.
    EDBaseDragger* alone = NewTracker();
    // Without a tool the answer is made of the library's running answer and the tracker's own idle
    // bits. The drawing is attached by this same call, as the next line checks.
    EXPECT_EQ(E().EDDreset(alone, other), int(EDBaseDragger::kResetRunning) | int(kTrackerIdleReset));
    EXPECT_EQ(reinterpret_cast<DrawingStruct*>(E().EDDGetTargetDrawing(alone)), other);
    EndTracker(alone);
    // Closed only after both trackers have ended, since each of them had this drawing attached at
    // some time and `alone` kept it to its end.
    HostDrawingClose(&other);
}

TEST_F(TrackerWithConsole, SleepAndWakeUpReachTheToolAndTheConsole) {
    EDBaseDragger* tracker = NewTracker(tracked_.get());
    // Making a tracker with a tool already tells the console which tool is followed, by its
    // command id. Tests that look at later reports have to empty this entry first.
    EXPECT_EQ(site_.Take(), Calls{"SetTrackedTool " + std::to_string(Tracked::kCommandId)});
    tracked_->Take();
    EXPECT_EQ(E().EDDsleep(tracker), tracked_.get());
    EXPECT_EQ(tracked_->Take(), Calls{"Sleep"});
    EXPECT_EQ(site_.Take(), Calls{"ToolSleeps " + std::to_string(Tracked::kCommandId)});
    // The tracker itself is awake: operations still reach the tool.
    EXPECT_EQ(E().EDDcurrentcursor(tracker), tracked_->answer);
    tracked_->Take();
    tracked_->answer = 0x10000;
    // The tool's 0x10000 comes back as 0x10004: the tracker adds 4 to the wake-up answer and keeps
    // the tool's bits.
    EXPECT_EQ(E().EDDwakeup(tracker, 1, 2), 0x10004);
    EXPECT_EQ(tracked_->Take(), Calls{"WakeUp 1 2"});
    EXPECT_EQ(site_.Take(), Calls{"ToolWakes " + std::to_string(Tracked::kCommandId)});
    // ByeBye tells the console the tracking ended and hands back the tracked tool.
    EXPECT_EQ(E().EDDbyebye(tracker), tracked_.get());
    EXPECT_EQ(site_.Take(), Calls{"TrackingEnded"});
    // ByeBye only ends the tracking, and this call then disposes of the tracker. The tracked tool
    // is held by the fixture and is used by it afterwards, so the order and the separate ownership
    // both matter.
    E().EDDDDragger(tracker, 0);
}

TEST_F(TrackerWithConsole, AnAsleepTrackerIsTheLibrarysDefaultTool) {
    EDBaseDragger* tracker = NewTracker(tracked_.get());
    // The flag is set by hand because EDDsleep on a tracker with a tool puts the tool to sleep and
    // leaves the tracker awake, as the test above shows.
    tracker->m_asleep2 = 1;
    tracked_->Take();
    site_.Take();
    VertexStruct v;
    // 32515 is the number of the Windows cross cursor, IDC_CROSS. It comes from the library's
    // default and not from the tool, whose log stays empty.
    EXPECT_EQ(E().EDDcurrentcursor(tracker), 32515);
    EXPECT_EQ(E().EDDgetHelpID(tracker), 0);
    EXPECT_EQ(E().EDDGetAccTable(tracker, nullptr), 0);
    // An awake tracker answers a timer with 1 too, so this value alone does not tell the two
    // states apart. The check for an empty tool log below does.
    EXPECT_EQ(E().EDDOnTimer(tracker, 1), 1);
    // Points are reported with the library's answer.
    EXPECT_EQ(E().EDDnextpoint(tracker, &v, 2), 0);
    EXPECT_EQ(site_.Take(), Calls{"NotifyNextPoint 2 0"});
    EXPECT_TRUE(tracked_->Take().empty());
    // The tracker is woken before it is ended, so that EndTracker works on an awake tracker as in
    // the other tests.
    tracker->m_asleep2 = 0;
    EndTracker(tracker);
}

TEST_F(TrackerWithConsole, EditFieldInputGoesToTheConsoleOnly) {
    EDBaseDragger* tracker = NewTracker(tracked_.get());
    tracked_->Take();
    site_.Take();
    // The answer is 0 even though the tool would answer something else, and the tool's log stays
    // empty. Edit-field input is meant for the console and must not reach the tool as a field
    // change.
    EXPECT_EQ(E().EDDOnEditFieldChange(tracker, 1000, "12.5"), 0);
    EXPECT_EQ(E().EDDOnEditFieldLock(tracker, 1001, 1), 0);
    // A wide text of any length arrives whole, in the ANSI page.
    std::u16string wide(5000, u'x');
    // U+00E9 has to arrive as the single byte 0xE9, which shows the conversion to the ANSI page.
    // The "!" behind it shows that the text is not cut at the end: 5002 characters go in and 5002
    // bytes come out.
    wide += u"\u00e9!";
    EXPECT_EQ(E().EDDOnUCEditFieldChange(tracker, 1002, wide.c_str()), 0);
    // A null text is accepted and reaches the console as an empty string, not as a null one.
    EXPECT_EQ(E().EDDOnUCEditFieldChange(tracker, 1003, nullptr), 0);
    EXPECT_TRUE(tracked_->Take().empty());
    // The lock report carries the tool's command id before the field number, while the change
    // reports start with the field number.
    EXPECT_EQ(site_.Take(), (Calls{"EditFieldChange 1000 \"12.5\"", "EditFieldLock " + std::to_string(Tracked::kCommandId) + " 1001 1",
                                   "EditFieldChange 1002 \"" + std::string(5000, 'x') + "\xe9!\"", "EditFieldChange 1003 \"\""}));
    EndTracker(tracker);
}

TEST_F(TrackerWithConsole, TextsComeFromTheTrackedToolsResourcesUntilByeBye) {
    EDBaseDragger* tracker = NewTracker(tracked_.get());
    site_.Take();
    tracked_->Take();
    // The prompt: the tool's id, its text from the tool's resources (line 0).
    EXPECT_EQ(E().EDDgetpromptID(tracker), 7001);
    EXPECT_EQ(site_.Take(), Calls{"ToolPrompt \"Pick the tracked point\""});
    // The title: line 1 of the string, reported when loaded.
    char buffer[256] = "";
    EXPECT_EQ(E().EDDLoadTitleString(tracker, buffer, 7002, 256), 1);
    EXPECT_STREQ(buffer, "Tracked Line");
    EXPECT_EQ(site_.Take(), Calls{"ToolTitle \"Tracked Line\""});
    // A title that cannot be loaded is not reported, not even as an empty text, so the console
    // keeps what it was last told.
    EXPECT_EQ(E().EDDLoadTitleString(tracker, buffer, 7999, 256), 0) << "no such string";
    EXPECT_TRUE(site_.Take().empty());
    // The library's own loaders use the tracked tool's resources now.
    EXPECT_EQ(E().EDDLoadPromptString(tracker, buffer, 7001, 256), 1);
    EXPECT_STREQ(buffer, "Pick the tracked point");
    // The local menu: the list restarts, then each item with its text.
    tracked_->firstMenuId = 7003 | 0x20000;
    tracked_->nextMenuId = 0;
    EXPECT_EQ(E().EDDgetfirstLMIDS(tracker), (7003 | 0x20000) - 99);
    // 0 ends the list. It is passed on as 0 and not shifted to -99, which the host would take for
    // another item, and the console gets no entry for it.
    EXPECT_EQ(E().EDDgetnextLMIDS(tracker), 0);
    EXPECT_EQ(site_.Take(), (Calls{"LocalMenuItem 0 null", "LocalMenuItem " + std::to_string(7003 | 0x20000) + " \"Close\""}));
    // A null previous tool puts the tracker's own texts back, and so does ByeBye.
    E().EDDSetPrevDragger(tracker, nullptr);
    EXPECT_EQ(E().EDDLoadTitleString(tracker, buffer, 3000, 256), 1);
    EXPECT_STREQ(buffer, "ZOZOzi");
    // Following the tool again brings its texts back, so that the end of the run below has
    // something to undo.
    E().EDDSetPrevDragger(tracker, tracked_.get());
    EXPECT_EQ(E().EDDLoadPromptString(tracker, buffer, 7001, 256), 1);
    EndTracker(tracker);
    // The resource instance is shared by the whole module. Had ByeBye left the tool's resources in
    // place, this new tracker would fail to load its own title 3000 and would still find the
    // tool's prompt 7001.
    EDBaseDragger* alone = NewTracker();
    EXPECT_EQ(E().EDDLoadTitleString(alone, buffer, 3000, 256), 1);
    EXPECT_STREQ(buffer, "ZOZOzi");
    EXPECT_EQ(E().EDDLoadPromptString(alone, buffer, 7001, 256), 0);
    EndTracker(alone);
}

TEST_F(TrackerWithConsole, LocalMenuCodeMinusOneOnItem98AnswersAtOnce) {
    EDBaseDragger* alone = NewTracker();
    // Host ids become module ids by adding 99, so item -1 is -1 + 99 = 98. Only the code -1
    // together with that item gives this answer; other commands take the normal way through the
    // console and the tool.
    EXPECT_EQ(E().EDDonLocalMenu(alone, -1, -1, 0, 0), kTrackerMenuClosed) << "host id -1 is module id 98";
    EndTracker(alone);
    EDBaseDragger* tracker = NewTracker(tracked_.get());
    tracked_->Take();
    site_.Take();
    // The same answer with a tool being followed. The empty logs below show that it is given
    // before anything is reported or forwarded.
    EXPECT_EQ(E().EDDonLocalMenu(tracker, -1, -1, 0, 0), kTrackerMenuClosed);
    EXPECT_TRUE(tracked_->Take().empty());
    EXPECT_TRUE(site_.Take().empty());
    EndTracker(tracker);
}

// The host's inquiry object: a name, a value and a flag word; any of its answers can fail.
class InquiryItem : public gx::ole::SingleInterface<IHostInquiryItem, IID_IHostInquiryItem> {
public:
    // Each getter looks at its own field before it writes anything. S_OK lets it succeed, and a
    // failure code is returned with the out value left as it was.
    HRESULT failName = S_OK, failValue = S_OK, failFlags = S_OK;
    // Three bits are set, 0x6 | 0x8 = 0xE. The console is told "2 4", the two lower ones
    // separately, and 0x8 must not appear in the report.
    LONG flags = 0x6 | 0x8;
// Fills a method of the interface that the tracker has no use for. `override` makes the compiler
// reject a number that the interface does not declare.
#define INQUIRY_SLOT(n) \
    HRESULT STDMETHODCALLTYPE _slot##n() override { return E_NOTIMPL; }
    INQUIRY_SLOT(3) INQUIRY_SLOT(4) INQUIRY_SLOT(5) INQUIRY_SLOT(6) INQUIRY_SLOT(7) INQUIRY_SLOT(8) INQUIRY_SLOT(9)
    INQUIRY_SLOT(11) INQUIRY_SLOT(12) INQUIRY_SLOT(13) INQUIRY_SLOT(14) INQUIRY_SLOT(15)
#undef INQUIRY_SLOT
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override {
        // Leaves before the string is allocated, so a failing call gives the caller nothing to
        // free. On success the BSTR belongs to the caller, as usual in COM.
        if (FAILED(failName)) return failName;
        *name = gx::BstrFromAnsi("Length");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value) override {
        if (FAILED(failValue)) return failValue;
        // The value is a double in a VARIANT and not a text. The tracker has to format it, and
        // 12.5 is expected at the console as "12.5".
        value->vt = VT_R8;
        value->dblVal = 12.5;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFlags(LONG* out) override {
        if (FAILED(failFlags)) return failFlags;
        *out = flags;
        return S_OK;
    }
    // Adds a reference and drops it again, because Release answers the count that remains. The
    // count itself is unchanged afterwards, and 1 means that only the test's own reference is
    // left.
    ULONG References() {
        AddRef();
        return Release();
    }
};

TEST_F(TrackerWithConsole, InquiriesReportToTheConsoleThenTakeTheLibrarysAnswer) {
    EDBaseDragger* tracker = NewTracker(tracked_.get());
    site_.Take();
    tracked_->Take();
    // 20: each character typed, then the tool's answer.
    CString typed("ab");
    tracked_->answer = 9;
    // The data is a pointer to a CString. Its characters are reported one by one as typed once
    // each: 97 and 98 for "ab". The tool then gets the inquiry a single time and its 9 is the
    // answer.
    EXPECT_EQ(E().EDDExtInquiry(tracker, 20, &typed, nullptr), 9);
    EXPECT_EQ(site_.Take(), (Calls{"TypedChar 97 1 0 0", "TypedChar 98 1 0 0"}));
    EXPECT_EQ(tracked_->Take(), Calls{"ExtInquiryData 20"});
    // 49 with -1: 3 written once, then the tool answers.
    INT_PTR word = 0;
    void* const all = reinterpret_cast<void*>(INT_PTR(-1));
    // The -1 is passed as the pointer value itself and is not an address to read from. This first
    // inquiry is answered by the tracker alone, with 3 in `word`, and the tool is not asked.
    EXPECT_EQ(E().EDDExtInquiry(tracker, 49, all, &word), 0);
    EXPECT_EQ(int(word), 3);
    EXPECT_TRUE(tracked_->Take().empty());
    // Set back to 0 to show that the second inquiry does not write it. The tracker remembers that
    // it has answered once and lets the tool's 9 through from then on.
    word = 0;
    EXPECT_EQ(E().EDDExtInquiry(tracker, 49, all, &word), 9);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(tracked_->Take(), Calls{"ExtInquiryData 49"});
    // 50 without an out word: the local-menu command.
    EXPECT_EQ(E().EDDExtInquiry(tracker, 50, reinterpret_cast<void*>(INT_PTR(37005)), nullptr), 0);
    EXPECT_EQ(site_.Take(), Calls{"LocalMenuCommand 0 37005 0"});
    // 51 and 52 on the host's inquiry object.
    InquiryItem* item = new InquiryItem;
    // The inquiry takes a void pointer, so the cast to IUnknown fixes which interface pointer the
    // receiver gets back from it.
    EXPECT_EQ(E().EDDExtInquiry(tracker, 51, static_cast<IUnknown*>(item), nullptr), 0);
    EXPECT_EQ(E().EDDExtInquiry(tracker, 52, static_cast<IUnknown*>(item), nullptr), 0);
    EXPECT_EQ(site_.Take(), (Calls{"InquiryText \"Length\" \"12.5\"", "InquiryFlags \"Length\" 2 4"}));
    // A failing answer ends the report silently; nothing is kept.
    for (HRESULT* fail : {&item->failName, &item->failValue, &item->failFlags}) {
        *fail = E_FAIL;
        // One getter fails at a time and is repaired again, so every round tests a single failure.
        // The value is among them: inquiry 52 does not report it, yet its failure silences the
        // report too.
        E().EDDExtInquiry(tracker, 52, static_cast<IUnknown*>(item), nullptr);
        *fail = S_OK;
    }
    item->failValue = E_FAIL;
    E().EDDExtInquiry(tracker, 51, static_cast<IUnknown*>(item), nullptr);
    EXPECT_TRUE(site_.Take().empty());
    // The failing rounds have to release what they took as well. A reference lost on any early way
    // out would leave the count above 1.
    EXPECT_EQ(item->References(), 1u);
    item->Release();
    EXPECT_TRUE(tracked_->Take().empty()) << "51, 52 and 50 take the library's answer";
    EndTracker(tracker);
}

// The automation tool of inquiry 54: only its ID answers.
class AutomationTool : public gx::ole::SingleInterface<::Tool, IID_Tool> {
public:
    // The id expected at the console as "SetTrackedTool 32999". It is reported in place of the
    // command id of the tool the tracker was made with.
    LONG id = 32999;
    HRESULT failId = S_OK;
    // These overrides exist only to make the class complete. They answer E_NOTIMPL and leave their
    // out values unwritten, so the tracker could not get a usable answer from any property but the
    // ID.
    STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    STDMETHOD(get_Active)(ZEMO_BOOL*) override { return E_NOTIMPL; }
    STDMETHOD(get_Application)(IApplication**) override { return E_NOTIMPL; }
    STDMETHOD(get_Builtin)(ZEMO_BOOL*) override { return E_NOTIMPL; }
    STDMETHOD(get_Category)(LONG, BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(put_Category)(LONG, BSTR) override { return E_NOTIMPL; }
    STDMETHOD(get_CommandName)(LONG, BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(put_CommandName)(LONG, BSTR) override { return E_NOTIMPL; }
    STDMETHOD(get_Enabled)(ZEMO_BOOL*) override { return E_NOTIMPL; }
    STDMETHOD(put_Enabled)(ZEMO_BOOL) override { return E_NOTIMPL; }
    // The id is written even when the call fails. A tracker that looked at the value and not at
    // the result would report 32999, which the empty console log would reveal.
    STDMETHOD(get_ID)(LONG* pVal) override {
        *pVal = id;
        return failId;
    }
    STDMETHOD(get_Index)(LONG*) override { return E_NOTIMPL; }
    STDMETHOD(get_MenuText)(LONG, BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(put_MenuText)(LONG, BSTR) override { return E_NOTIMPL; }
    STDMETHOD(get_Parent)(IApplication**) override { return E_NOTIMPL; }
    STDMETHOD(get_Prompt)(LONG, BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(put_Prompt)(LONG, BSTR) override { return E_NOTIMPL; }
    STDMETHOD(get_TooltipText)(LONG, BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(put_TooltipText)(LONG, BSTR) override { return E_NOTIMPL; }
    STDMETHOD(Activate)() override { return E_NOTIMPL; }
    STDMETHOD(Delete)() override { return E_NOTIMPL; }
    STDMETHOD(get_Properties)(Properties**) override { return E_NOTIMPL; }
    STDMETHOD(get_Status)(LONG*) override { return E_NOTIMPL; }
    STDMETHOD(put_Status)(LONG) override { return E_NOTIMPL; }
    STDMETHOD(get_Type)(ZemoExtSrvType*) override { return E_NOTIMPL; }
    // Works like the one of InquiryItem: the pair of calls leaves the count as it was and answers
    // it.
    ULONG References() {
        AddRef();
        return Release();
    }
};

TEST_F(TrackerWithConsole, InquiryFiftyFourFollowsTheAutomationTool) {
    EDBaseDragger* tracker = NewTracker(tracked_.get());
    site_.Take();
    tracked_->Take();
    void* const all = reinterpret_cast<void*>(INT_PTR(-1));
    auto* tool = new AutomationTool;
    // Inquiry 54 hands over the automation object in the place of the out word. The pointer is
    // only relabelled here, and neither side may treat it as an address of a number to write.
    auto asOut = [](IUnknown* object) { return reinterpret_cast<INT_PTR*>(object); };
    EXPECT_EQ(E().EDDExtInquiry(tracker, 54, all, asOut(tool)), 0);
    EXPECT_EQ(site_.Take(), Calls{"SetTrackedTool 32999"});
    // Only with -1; a failing ID and an object that is no tool report nothing.
    EXPECT_EQ(E().EDDExtInquiry(tracker, 54, reinterpret_cast<void*>(INT_PTR(1)), asOut(tool)), 0);
    tool->failId = E_FAIL;
    EXPECT_EQ(E().EDDExtInquiry(tracker, 54, all, asOut(tool)), 0);
    InquiryItem* item = new InquiryItem;
    // The item is a proper COM object but does not offer the Tool interface. The tracker has to
    // ask for the interface before it uses the object, and it reports nothing when that is
    // refused.
    EXPECT_EQ(E().EDDExtInquiry(tracker, 54, all, asOut(item)), 0);
    // One check covers the three calls above: the wrong data value, the failing ID and the object
    // that is no tool.
    EXPECT_TRUE(site_.Take().empty());
    // The interface asked for has to be released on every way out, also after a failing ID, so
    // both objects are back to the test's own reference.
    EXPECT_EQ(tool->References(), 1u);
    EXPECT_EQ(item->References(), 1u);
    item->Release();
    tool->Release();
    EXPECT_TRUE(tracked_->Take().empty()) << "54 takes the library's answer";
    EndTracker(tracker);
}

struct NotifyRow {
    // A Windows mouse message number, passed both as the argument and in the record.
    int message;
    INT32 captured;
    INT32 clicked;
    // Whether the console is expected to hear of the message. The call itself answers 0 in either
    // case.
    bool reported;
};

TEST_F(TrackerWithConsole, ETNotifyToolReportsLeftButtonClicksOnly) {
    ToolMousePoint point;
    point.x = 4.5;
    ToolMouseRecord record;
    // The record holds the point as a four-byte handle and not as a pointer. The handle has to
    // stay registered while the record is in use and is released at the end of the test.
    record.point = HostHandleToI4(&point);
    // 513 and 514 are WM_LBUTTONDOWN and WM_LBUTTONUP. In these rows they are reported when
    // `captured` is 0 or `clicked` is set; only captured without clicked, as in {514, 1, 0}, is
    // dropped. A mouse move (512), a double click (515) and the right button (516) are not
    // reported.
    const NotifyRow rows[] = {
        {513, 0, 0, true}, {514, 0, 1, true}, {513, 1, 1, true}, {514, 1, 0, false},
        {512, 0, 1, false}, {515, 0, 1, false}, {516, 0, 0, false},
    };
    // No tracker: nothing.
    record.message = 513;
    // The notification can arrive from the host at any time, so it has to cope with no tracker
    // existing yet.
    EXPECT_EQ(Tracker().notifyTool(0, 513, &record), 0);
    EDBaseDragger* tracker = NewTracker(tracked_.get());
    site_.Take();
    for (const NotifyRow& row : rows) {
        record.message = WORD(row.message);
        record.captured = row.captured;
        record.clicked = row.clicked;
        // No row can produce -1 by itself. Without this reset, the 4.5 of an earlier row would
        // still be there and look like a report of the current one.
        site_.notifiedX = -1;
        EXPECT_EQ(Tracker().notifyTool(0, row.message, &record), 0) << row.message;
        EXPECT_EQ(site_.Take(), row.reported ? Calls{"MouseNotify " + std::to_string(row.message)} : Calls{})
            << row.message << " " << row.captured << " " << row.clicked;
        EXPECT_EQ(site_.notifiedX, row.reported ? 4.5 : -1.0) << row.message;
    }
    // A null record is accepted: it answers 0 like the others and reports nothing.
    EXPECT_EQ(Tracker().notifyTool(0, 513, nullptr), 0);
    EXPECT_TRUE(site_.Take().empty());
    EndTracker(tracker);
    // Reading the log here also empties it, so the last check sees only what the notification
    // after the end of the tracker might add.
    EXPECT_EQ(site_.Take(), Calls{"TrackingEnded"});
    EXPECT_EQ(Tracker().notifyTool(0, 513, &record), 0);
    EXPECT_TRUE(site_.Take().empty()) << "the tracker is gone";
    HostHandleRelease(&point);
}

TEST_F(TrackerTest, WithoutAConsoleTheTrackerOnlyForwards) {
    EDBaseDragger* tracker = NewTracker(tracked_.get());
    ASSERT_NE(tracker, nullptr);
    tracked_->Take();
    VertexStruct v;
    // The answer adjustment does not depend on a console: 0x80001 has the mark and becomes
    // 0x480001, while the plain 1 further down stays 1.
    tracked_->answer = 0x80001;
    EXPECT_EQ(E().EDDnextpoint(tracker, &v, 0), 0x480001);
    tracked_->answer = 1;
    EXPECT_EQ(E().EDDnextpoint(tracker, &v, 0), 1);
    EXPECT_EQ(E().EDDcancel(tracker), 1);
    // There is nobody to receive the input, and it is not handed to the tool instead. It is
    // missing from the tool's log below, and the answer is still 0.
    EXPECT_EQ(E().EDDOnEditFieldChange(tracker, 1000, "3"), 0);
    EXPECT_EQ(E().EDDgetpromptID(tracker), 7001);
    // The prompt text is loaded from the tool even when no console can show it, so
    // LoadPromptString follows GetPromptID here as well.
    EXPECT_EQ(tracked_->Take(), (Calls{"NextPoint 0", "NextPoint 0", "Cancel", "GetPromptID", "LoadPromptString 7001"}));
    ToolMouseRecord record;
    record.message = 513;
    EXPECT_EQ(Tracker().notifyTool(0, 513, &record), 0);
    // Tracking ends in the same way without a console: the tracked tool is handed back and the
    // tracker is then disposed of separately.
    EXPECT_EQ(E().EDDbyebye(tracker), tracked_.get());
    E().EDDDDragger(tracker, 0);
}

TEST_F(TrackerWithConsole, TheLibraryMembersRunOnTheTrackedTool) {
    EDBaseDragger* tracker = NewTracker(tracked_.get());
    // The shortcut text of an item comes from the tracked tool, which has no accelerators: nothing.
    char key[128] = "x", prompt[128] = "y";
    ToolShotKeyInfo info;
    info.keyText = key;
    info.promptText = prompt;
    EXPECT_EQ(E().EDDGetShotKeyInfo(tracker, 1, &info), 0);
    // The availability answer is the tracked tool's.
    ToolAvailabilityRequest request, same;
    // The expected value is taken from the tool itself with a second request, so the comparison
    // holds whatever the tool answers, and neither call sees a request the other has used.
    EXPECT_EQ(E().EDDMyCanYou(tracker, 0, &request), tracked_->MyCanYou(0, &same));
    // Cleanup does not end the tracker. EndTracker still has to follow and must find it usable.
    E().EDDcleanup(tracker);
    EndTracker(tracker);
}

} // namespace tracker_test
