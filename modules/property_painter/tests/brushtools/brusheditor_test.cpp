// The brush editor tool through the module's EDD exports: its resets over one drawing, another one and
// none (the pane docked, moved and removed), code 22 finishing it, the brush table's listener with its
// filters, and the host's inquiries 36 and 53; then the tool as the host runs it, and `gxhost tool` on
// the DGN sample with a snapshot of the frame.
#include "brusheditordragger.h"
#include "tooltable.h"

#include <brush/brushfixture.h>

#include <dbnfapi.h>
#include <draggers/exports.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace brusheditortooltest {

using brushtest::BrushEditorTest;
using brushtest::Bstr;
using brushtest::I4;

constexpr int kFirstId = 1000;
constexpr int kToolId = kFirstId + kToolBrushEditor;
const std::string kFinishLine = "frame 4525(20): request 16384 for command " + std::to_string(kToolId);

VARIANT Ui4(ULONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UI4;
    v.ulVal = value;
    return v;
}

class BrushEditorToolTest : public BrushEditorTest {
protected:
    void SetUp() override {
        BrushEditorTest::SetUp();
        tiles_ = BrushStyleNew(table_, "Tiles", BRUSH_KIND_HATCH);
        BrushStyleAddPattern(table_, tiles_, BrushPatternNew(0.25, 0, 0, 0, 2, 0, nullptr));
        HostToolRunner::Instance().SetLogSink([this](const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override {
        if (tool_) {
            EDDreset(tool_, nullptr);
            EDDDDragger(tool_, 0);
            tool_ = nullptr;
        }
        gx::PumpMessages();
        HostToolRunner::Instance().SetLogSink(nullptr);
        if (other_) HostDrawingClose(&other_);
        BrushEditorTest::TearDown();
    }
    // The tool as the host makes it: the factory's row, the frame, then its first reset.
    BrushEditorDragger* Start(DrawingStruct* drawing) {
        EDBaseDragger* d = EDDCDragger(kFirstId, kToolId, nullptr);
        EXPECT_NE(d, nullptr);
        tool_ = static_cast<BrushEditorDragger*>(d);
        EDDSetMainFrameWnd(d, frame_);
        HostTakeFrameEvents();
        firstAnswer_ = EDDreset(d, drawing);
        return tool_;
    }
    DrawingStruct* OtherDrawing() {
        other_ = HostDrawingNew(app_);
        BrushStyleNew(BrushStyleGetHandle(other_), "Waves", BRUSH_KIND_HATCH);
        return other_;
    }
    // The working copy differs from its style: one more pattern.
    void EditWorkingCopy() {
        CEditBrushstyleDlg* pane = tool_->Editor();
        ASSERT_NE(pane->m_working, 0);
        BrushStyleAddPattern(pane->m_table, pane->m_working, BrushPatternNew(1.0, 0, 0, 0, 3, 0, nullptr));
    }
    // The fixture's list helpers on the tool's pane.
    std::vector<std::string> PaneList(CEditBrushstyleDlg* pane) {
        CEditBrushstyleDlg* keep = std::exchange(pane_, pane);
        std::vector<std::string> texts = ListTexts();
        pane_ = keep;
        return texts;
    }
    void PaneSelect(CEditBrushstyleDlg* pane, const char* name) {
        CEditBrushstyleDlg* keep = std::exchange(pane_, pane);
        SelectListed(name);
        pane_ = keep;
    }
    // How many frame requests to finish the tool the runner saw since the last call.
    int FinishRequests() {
        gx::PumpMessages();
        int n = 0;
        for (const std::string& line : log_)
            if (line == kFinishLine) ++n;
        log_.clear();
        return n;
    }

    LONG tiles_ = 0;
    DrawingStruct* other_ = nullptr;
    BrushEditorDragger* tool_ = nullptr;
    INT_PTR firstAnswer_ = 0;
    std::vector<std::string> log_;
};

// The first reset docks the pane over the drawing; the same drawing again answers 3 and keeps it; the
// last reset removes it (4530) and tells the module's listeners that the tool left (21).
TEST_F(BrushEditorToolTest, ResetsDockKeepAndRemoveThePane) {
    BrushEditorDragger* tool = Start(drawing_);
    ASSERT_NE(tool->Editor(), nullptr);
    CEditBrushstyleDlg* pane = tool->Editor();
    EXPECT_EQ(firstAnswer_ & 0xC002, 2);
    EXPECT_EQ(HostTakeFrameEvents(), std::vector<std::string>{"dock 1001 \"Brush Editor\" 270x682"});
    const LONG ex = GetWindowLongA(pane->m_hWnd, GWL_EXSTYLE);
    EXPECT_EQ(ex & (WS_EX_STATICEDGE | WS_EX_CLIENTEDGE), WS_EX_STATICEDGE | WS_EX_CLIENTEDGE);
    EXPECT_EQ(GetParent(pane->m_hWnd), frame_);
    EXPECT_TRUE(IsWindowVisible(pane->m_hWnd));
    EXPECT_EQ(pane->m_drawing, drawing_);

    EXPECT_EQ(EDDreset(tool, drawing_), 3);
    EXPECT_EQ(tool->Editor(), pane);
    EXPECT_TRUE(HostTakeFrameEvents().empty());

    recorder_.codes.clear();
    const HWND window = pane->m_hWnd;
    EDDreset(tool, nullptr);
    EXPECT_EQ(tool->Editor(), nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(HostTakeFrameEvents(), std::vector<std::string>{"undock 1001"});
    ASSERT_EQ(recorder_.codes.size(), 1u);
    EXPECT_EQ(recorder_.codes[0].code, 21u);
    EXPECT_EQ(recorder_.codes[0].texts, std::vector<std::string>{"#CMD_BRUSHEDITOR"});
    // Another last reset has nothing left to end.
    EDDreset(tool, nullptr);
    EXPECT_EQ(recorder_.codes.size(), 1u);
}

// Another drawing takes the same pane, which lists that drawing's styles; the working copy of the old
// one is committed, with the question while the tool is awake and without it while it sleeps (a pick
// tool interrupted it).
TEST_F(BrushEditorToolTest, AnotherDrawingMovesThePaneAndCommitsTheOldStyle) {
    for (bool asleep : {false, true}) {
        SCOPED_TRACE(asleep ? "asleep" : "awake");
        BrushEditorDragger* tool = Start(drawing_);
        CEditBrushstyleDlg* pane = tool->Editor();
        ASSERT_NE(pane, nullptr);
        HostTakeFrameEvents();
        PaneSelect(pane, "Bricks");
        const LONG edited = pane->m_current;
        const int patterns = brushtest::PatternCount(table_, edited);
        EditWorkingCopy();
        if (asleep) EDDsleep(tool);
        boxes_.clear();
        answers_ = {IDYES};
        DrawingStruct* other = OtherDrawing();
        const INT_PTR answer = EDDreset(tool, other);
        EXPECT_EQ(answer & 0xC002, 2);
        EXPECT_EQ(tool->Editor(), pane);
        EXPECT_EQ(pane->m_drawing, other);
        EXPECT_EQ(pane->m_table, BrushStyleGetHandle(other));
        EXPECT_EQ(PaneList(pane), (std::vector<std::string>{"Solid Fill", "Waves"}));
        EXPECT_EQ(HostTakeFrameEvents(), std::vector<std::string>{}); // still docked, not again
        EXPECT_EQ(boxes_.size(), asleep ? 0u : 1u);
        EXPECT_EQ(brushtest::PatternCount(table_, edited), patterns + 1);
        if (asleep) EDDwakeup(tool, 0, 0);
        EDDreset(tool, nullptr);
        EDDDDragger(tool, 0);
        tool_ = nullptr;
        HostDrawingClose(&other_);
        HostTakeFrameEvents();
    }
}

TEST_F(BrushEditorToolTest, AnswersOfTheTool) {
    BrushEditorDragger* tool = Start(drawing_);
    EXPECT_EQ(EDDcancancel(tool), 0);
    EXPECT_EQ(EDDlevel(tool), 0);
    EXPECT_EQ(EDDgetpromptID(tool), 402);
    EXPECT_EQ(EDDgetHelpID(tool), 100697);
    EXPECT_EQ(EDDallowsUndo(tool), 1);
    char prompt[64] = {};
    EDDLoadPromptString(tool, prompt, 402, sizeof prompt);
    EXPECT_STREQ(prompt, "Use palette to edit brush.");
    EXPECT_EQ(EDDExtInquiry(tool, 53, nullptr, nullptr), 1);
}

// Code 22 names the tool whatever the case of its letters: the tool asks the frame to finish it
// ({0x4000, its command id, 1}); other names, other codes and values that are no text do nothing.
TEST_F(BrushEditorToolTest, CodeTwentyTwoWithItsNameInAnyCaseFinishesTheTool) {
    Start(drawing_);
    FinishRequests();
    struct Row {
        const char* what;
        DWORD code;
        std::vector<VARIANT> (*values)();
        int requests;
    };
    const Row rows[] = {
        {"lower case", 22, [] { return std::vector<VARIANT>{Bstr("#cmd_brusheditor")}; }, 1},
        {"as named", 22, [] { return std::vector<VARIANT>{Bstr("#CMD_BRUSHEDITOR")}; }, 1},
        {"mixed, more values", 22, [] { return std::vector<VARIANT>{Bstr("#Cmd_BrushEditor"), I4(3)}; }, 1},
        {"another tool", 22, [] { return std::vector<VARIANT>{Bstr("#CMD_PICKPOINT")}; }, 0},
        {"a prefix", 22, [] { return std::vector<VARIANT>{Bstr("#CMD_BRUSH")}; }, 0},
        {"no value", 22, [] { return std::vector<VARIANT>{}; }, 0},
        {"a number", 22, [] { return std::vector<VARIANT>{I4(22)}; }, 0},
        {"tool left", 21, [] { return std::vector<VARIANT>{Bstr("#CMD_BRUSHEDITOR")}; }, 0},
    };
    for (const Row& row : rows) {
        brushtest::SendCode(row.code, row.values());
        EXPECT_EQ(FinishRequests(), row.requests) << row.what;
    }
    // A tool that has ended listens no more.
    EDDreset(tool_, nullptr);
    brushtest::SendCode(22, {Bstr("#cmd_brusheditor")});
    EXPECT_EQ(FinishRequests(), 0);
}

// As the host runs it, with the module loaded as the host loads it: code 22 in lower case from the
// pane's side ends the tool, and with it the docked pane.
TEST_F(BrushEditorToolTest, TheRunningToolEndsOnCodeTwentyTwo) {
    HostToolLibrary::LoadResult loaded = HostToolLibrary::Load(std::string(GX_MODULE_DIR) + "/PropertyPainter.so", app_);
    ASSERT_TRUE(loaded.library) << loaded.message;
    HostToolRunner& runner = HostToolRunner::Instance();
    HostTakeFrameEvents();
    ASSERT_TRUE(runner.Start(*loaded.library, loaded.library->FindTool("Tools|BrushStyles"), drawing_));
    const std::string id = std::to_string(runner.RunningCommand());
    EXPECT_EQ(HostTakeFrameEvents(), std::vector<std::string>{"dock " + id + " \"Brush Editor\" 270x682"});
    EXPECT_EQ(runner.Prompt(), "Use palette to edit brush.");
    brushtest::SendCode(22, {Bstr("#cmd_brusheditor")});
    gx::PumpMessages();
    EXPECT_FALSE(runner.Running());
    EXPECT_EQ(HostTakeFrameEvents(), std::vector<std::string>{"undock " + id});
    runner.EndAll();
    loaded.library.reset();
}

// The docked pane in the frame's children (null when none shows).
HWND ShownPane(HWND frame) {
    for (HWND w = GetWindow(frame, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (GetDlgItem(w, IDC_BS_LIST) && IsWindowVisible(w)) return w;
    return nullptr;
}

// Another tool started by name interrupts the editor, which sleeps with its pane docked and shown, and
// wakes to it when that tool ends; the editor's own end removes it.
TEST_F(BrushEditorToolTest, ThePaneStaysWhileAnotherToolInterruptsTheEditor) {
    HostToolLibrary::LoadResult loaded = HostToolLibrary::Load(std::string(GX_MODULE_DIR) + "/PropertyPainter.so", app_);
    ASSERT_TRUE(loaded.library) << loaded.message;
    HostToolRunner& runner = HostToolRunner::Instance();
    ASSERT_TRUE(runner.Start(*loaded.library, loaded.library->FindTool("Tools|BrushStyles"), drawing_));
    const LONG editor = runner.RunningCommand();
    const HWND pane = ShownPane(frame_);
    ASSERT_NE(pane, nullptr);
    HostTakeFrameEvents();
    log_.clear();
    ASSERT_TRUE(runner.StartNamed("#cmd_copyproperties", 0, nullptr));
    EXPECT_EQ(runner.RunningCommand(), editor - 1);
    EXPECT_NE(std::find(log_.begin(), log_.end(), "EDDsleep(#1) -> #1"), log_.end());
    EXPECT_EQ(ShownPane(frame_), pane);
    ASSERT_TRUE(runner.End());
    EXPECT_EQ(runner.RunningCommand(), editor);
    EXPECT_EQ(ShownPane(frame_), pane);
    EXPECT_EQ(runner.Prompt(), "Use palette to edit brush.");
    const std::vector<std::string> events = HostTakeFrameEvents(); // the painter's own removal only
    EXPECT_EQ(std::count(events.begin(), events.end(), "undock " + std::to_string(editor)), 0);
    ASSERT_TRUE(runner.End());
    EXPECT_EQ(ShownPane(frame_), nullptr);
    EXPECT_EQ(HostTakeFrameEvents(), std::vector<std::string>{"undock " + std::to_string(editor)});
    runner.EndAll();
    loaded.library.reset();
}

// The brush table's listener: code 5 with the table and a style id selects that style in the pane;
// calls that are not yet the change (fewer than 4 arguments), flagged ones (bit 0x1), those whose first
// argument is not a non-zero VT_UI4 and those during the pane's own commit are ignored.
TEST_F(BrushEditorToolTest, TheTableListenersFilters) {
    BrushEditorDragger* tool = Start(drawing_);
    CEditBrushstyleDlg* pane = tool->Editor();
    ASSERT_NE(pane, nullptr);
    const ULONG table = ULONG(HostHandleToI4(table_));
    struct Row {
        const char* what;
        int code, phase, flags;
        VARIANT first;
        bool committing;
        bool heard;
    };
    const Row rows[] = {
        {"the change", 5, 4, 0, Ui4(table), false, true},
        {"more arguments", 5, 6, 0, Ui4(table), false, true},
        {"flag bit 0x2", 5, 4, 2, Ui4(table), false, true},
        {"an early phase", 5, 3, 0, Ui4(table), false, false},
        {"flag bit 0x1", 5, 4, 1, Ui4(table), false, false},
        {"flags 0x3", 5, 4, 3, Ui4(table), false, false},
        {"a signed handle", 5, 4, 0, I4(LONG(table)), false, false},
        {"a zero handle", 5, 4, 0, Ui4(0), false, false},
        {"another code", 4, 4, 0, Ui4(table), false, false},
        {"while committing", 5, 4, 0, Ui4(table), true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PaneSelect(pane, "Bricks");
        ASSERT_EQ(pane->m_current, hatch_);
        VARIANT first = row.first, id = Ui4(ULONG(tiles_)), zero = Ui4(0), bytes = I4(0);
        VARIANT* args[] = {&first, &id, &zero, &bytes};
        DbNotifyRecord record{nullptr, std::min(row.phase, 4), args, __FILE__, __LINE__};
        pane->m_committing = row.committing ? 1 : 0;
        EXPECT_EQ(BrushEditorDragger::TableCallback(row.code, tool, row.phase, &record, row.flags), 0);
        pane->m_committing = 0;
        EXPECT_EQ(pane->m_current, row.heard ? tiles_ : hatch_);
    }
    // A record without arguments or none at all is not read.
    DbNotifyRecord empty{nullptr, 0, nullptr, __FILE__, __LINE__};
    EXPECT_EQ(BrushEditorDragger::TableCallback(5, tool, 4, &empty, 0), 0);
    EXPECT_EQ(BrushEditorDragger::TableCallback(5, tool, 4, nullptr, 0), 0);
    EXPECT_EQ(BrushEditorDragger::TableCallback(5, nullptr, 4, nullptr, 0), 0);
}

// The advise itself: a commit announced on the drawing's brush table reaches the pane; after the tool
// moved to another drawing, the old table's announcements do not.
TEST_F(BrushEditorToolTest, TheTablesAnnouncementReachesThePaneUntilTheToolMoves) {
    BrushEditorDragger* tool = Start(drawing_);
    CEditBrushstyleDlg* pane = tool->Editor();
    auto announce = [&](TableStruct* table, LONG id) {
        CDbnfGraphicVariant name("");
        CDbnfDrawingNotifyRecord record(table, &name);
        CDbnfGraphicVariant style{ULONG(id)}, zero{ULONG(0)}, empty(DbnfHeapBlock{nullptr});
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, 4, 1, 2, &record.m_drawing, &style);
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, 5, 0, 4, &record.m_drawing, &style, &zero, &empty);
    };
    PaneSelect(pane, "Bricks");
    announce(table_, tiles_);
    EXPECT_EQ(pane->m_current, tiles_);

    DrawingStruct* other = OtherDrawing();
    EDDreset(tool, other);
    const LONG waves = pane->m_current;
    // The pane lists the other drawing now; were the old advise alive, its call would land on a table
    // the pane does not show and be dropped there: the count of listeners tells.
    CDbnfGraphicVariant name("");
    CDbnfDrawingNotifyRecord record(table_, &name);
    CDbnfGraphicVariant style{ULONG(tiles_)}, zero{ULONG(0)}, empty(DbnfHeapBlock{nullptr});
    EXPECT_EQ(NotifyEngineNotify(nullptr, __FILE__, __LINE__, 5, 0, 4, &record.m_drawing, &style, &zero, &empty), 0);
    EXPECT_EQ(pane->m_current, waves);
}

// Inquiry 36 commits the working copy (asking first, and redrawing the views); with data, only a host
// block holding at least the record's 8 bytes, first byte 1 and second word 0, is read: a null or short
// block answers what the base answers and commits nothing.
TEST_F(BrushEditorToolTest, InquiryThirtySixCommitsOnlyForAWholeRecord) {
    BrushEditorDragger* tool = Start(drawing_);
    CEditBrushstyleDlg* pane = tool->Editor();
    PaneSelect(pane, "Bricks");
    struct Row {
        const char* what;
        size_t size; // a host block of this size; SIZE_MAX - 1: none; SIZE_MAX: a record on the stack
        BYTE first;
        DWORD second;
        bool commits;
    };
    const Row rows[] = {
        {"a whole record", 8, 1, 0, true},
        {"a longer block", 16, 1, 0, true},
        {"first byte 2", 8, 2, 0, false},
        {"second word set", 8, 1, 5, false},
        {"a short block", 4, 1, 0, false},
        {"an empty block", 0, 1, 0, false},
        {"no block", SIZE_MAX - 1, 1, 0, false},
        {"not a host block", SIZE_MAX, 1, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EditWorkingCopy();
        const int before = brushtest::PatternCount(table_, hatch_);
        boxes_.clear();
        answers_ = {IDYES};
        BrushEditorDragger::CommitInquiry stack{row.first, {}, row.second};
        void* data = nullptr;
        if (row.size == SIZE_MAX) {
            data = &stack;
        } else if (row.size != SIZE_MAX - 1) {
            data = DBAPINewEx(row.size);
            std::memcpy(data, &stack, std::min(row.size, sizeof stack));
        }
        INT_PTR out = 7, baseOut = 7;
        const int base = tool->EDBaseDragger::ExtInquiryData(36, data, &baseOut);
        EXPECT_EQ(tool->ExtInquiryData(36, data, &out), base);
        EXPECT_EQ(out, baseOut);
        EXPECT_EQ(brushtest::PatternCount(table_, hatch_), before + (row.commits ? 1 : 0));
        EXPECT_EQ(boxes_.size(), row.commits ? 1u : 0u);
        if (data != &stack) DBAPIDisposeEx(data);
        // Whatever stays edited is dropped before the next row.
        pane->CommitStyle(0, 0, 1, 0);
        PaneSelect(pane, "Tiles");
        PaneSelect(pane, "Bricks");
    }
    // Without data the host asks ExtInquiry(36): the commit runs too.
    EditWorkingCopy();
    const int before = brushtest::PatternCount(table_, hatch_);
    answers_ = {IDYES};
    EDDExtInquiry(tool, 36, nullptr, nullptr);
    EXPECT_EQ(brushtest::PatternCount(table_, hatch_), before + 1);
}

} // namespace brusheditortooltest

namespace brusheditortooltest {

// In a frame whose client area is no larger than the pane's record (150 x 250), the pane cannot grow to
// its template: it shows both scroll bars, and their arrows bring the controls it cuts off into view,
// in the frame's picture too.
TEST_F(BrushEditorToolTest, TheDockedPaneScrollsItsControlsIntoView) {
    RECT frameOuter{}, frameClient{};
    GetWindowRect(frame_, &frameOuter);
    GetClientRect(frame_, &frameClient);
    MoveWindow(frame_, frameOuter.left, frameOuter.top, 150 + (frameOuter.right - frameOuter.left) - frameClient.right,
               250 + (frameOuter.bottom - frameOuter.top) - frameClient.bottom, TRUE);
    BrushEditorDragger* tool = Start(drawing_);
    ASSERT_NE(tool->Editor(), nullptr);
    gx::PumpMessages();
    const HWND pane = tool->Editor()->m_hWnd;
    RECT outer{}, client{};
    GetWindowRect(pane, &outer);
    GetClientRect(pane, &client);
    EXPECT_EQ(outer.right - outer.left, 150);
    EXPECT_EQ(client.right, 150 - 16);
    EXPECT_EQ(client.bottom, 250 - 16);
    // A control's rectangle in the coordinates of a window's client area.
    auto place = [](HWND control, HWND in) {
        RECT r{};
        GetWindowRect(control, &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(in, &a);
        ScreenToClient(in, &b);
        return RECT{a.x, a.y, b.x, b.y};
    };
    const HWND dashes = GetDlgItem(tool->Editor()->m_hatch->m_hWnd, IDC_HP_PICKDASHES); // the page's last button
    const HWND close = GetDlgItem(pane, IDC_BS_CLOSE);
    ASSERT_TRUE(dashes && close);
    EXPECT_GT(place(dashes, pane).bottom, client.bottom);
    EXPECT_GT(place(close, pane).right, client.right);
    // Clicks on the bars' far arrows, as a user makes them, until the button shows whole.
    struct Case {
        const char* what;
        HWND control;
        POINT arrow;
        int bar;
    };
    const Case cases[] = {
        {"down", dashes, POINT{outer.right - 8, outer.bottom - 16 - 8}, SB_VERT},
        {"right", close, POINT{outer.right - 16 - 8, outer.bottom - 8}, SB_HORZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int clicks = 0;
        auto shown = [&] {
            const RECT r = place(c.control, pane);
            return c.bar == SB_VERT ? r.top >= 0 && r.bottom <= client.bottom : r.left >= 0 && r.right <= client.right;
        };
        for (; clicks < 10 && !shown(); ++clicks) {
            gx::MouseDown(gx::MouseButton::Left, c.arrow);
            gx::MouseUp(gx::MouseButton::Left, c.arrow);
            gx::PumpMessages();
        }
        EXPECT_TRUE(shown());
        EXPECT_GT(clicks, 0);
        EXPECT_EQ(GetScrollPos(pane, c.bar), clicks);
    }
    // The frame's picture shows the page's last button in the pane: its face and its dark text.
    propertytreetest::SavePicture(frame_, "brush-scrolled.png", "brush_tools");
    HBITMAP shot = gx::WindowSnapshot(frame_);
    DIBSECTION ds{};
    ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
    const RECT r = place(dashes, frame_);
    int face = 0, dark = 0;
    for (LONG y = std::max<LONG>(r.top, 0); y < r.bottom; ++y)
        for (LONG x = std::max<LONG>(r.left, 0); x < r.right; ++x) {
            const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) + (ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
            face += p[0] == 192 && p[1] == 192 && p[2] == 192;
            dark += p[0] + p[1] + p[2] < 100;
        }
    DeleteObject(shot);
    EXPECT_GT(face, (r.right - r.left) * (r.bottom - r.top) / 2);
    EXPECT_GT(dark, 20);
}

// The pane's bars come only where its controls do not fit it: none when the pane holds them all,
// one where one side is short (taking its thickness from the other side), both when both are.
TEST_F(BrushEditorToolTest, ThePanesBarsShowOnlyWhereItsControlsDoNotFit) {
    BrushEditorDragger* tool = Start(drawing_);
    ASSERT_NE(tool->Editor(), nullptr);
    gx::PumpMessages();
    const HWND pane = tool->Editor()->m_hWnd;
    // The controls' extent, unscrolled.
    int wide = 0, tall = 0;
    for (HWND child = GetWindow(pane, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        POINT corner{r.right, r.bottom};
        ScreenToClient(pane, &corner);
        wide = std::max<int>(wide, corner.x);
        tall = std::max<int>(tall, corner.y);
    }
    ASSERT_GT(wide, 100);
    ASSERT_GT(tall, 300);
    struct Case {
        int width, height;
        bool vertical, horizontal;
    } cases[] = {{wide + 40, tall + 40, false, false}, {wide, tall, false, false},     {wide + 40, tall / 2, true, false},
                 {wide / 2, tall + 40, false, true},   {wide / 2, tall / 2, true, true}, {wide + 8, tall - 8, true, true},
                 {wide + 40, tall + 40, false, false}};
    RECT placed{};
    GetWindowRect(pane, &placed);
    POINT at{placed.left, placed.top};
    ScreenToClient(GetParent(pane), &at);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        MoveWindow(pane, at.x, at.y, c.width, c.height, TRUE);
        gx::PumpMessages();
        RECT outer{}, client{};
        GetWindowRect(pane, &outer);
        GetClientRect(pane, &client);
        ASSERT_EQ(outer.right - outer.left, c.width);
        EXPECT_EQ(client.right, c.width - (c.vertical ? 16 : 0));
        EXPECT_EQ(client.bottom, c.height - (c.horizontal ? 16 : 0));
        // The corner a bar would take is the pane's own face when no bar is there.
        HBITMAP shot = gx::WindowSnapshot(frame_);
        DIBSECTION ds{};
        ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
        POINT edge{outer.right - 4, outer.top + c.height / 2};
        ScreenToClient(frame_, &edge);
        const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) + (ds.dsBm.bmHeight - 1 - edge.y) * ds.dsBm.bmWidthBytes + edge.x * 3;
        const bool scrollTrack = p[0] == 224 && p[1] == 224 && p[2] == 224;
        DeleteObject(shot);
        if (!c.vertical) {
            EXPECT_FALSE(scrollTrack) << "no vertical bar at the right edge";
        }
    }
}

// A PNG file's pixels as 0xRRGGBB words.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // How many pixels of the box [x0, x1) x [y0, y1) have the colour.
    int Count(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t colour) const {
        int n = 0;
        for (uint32_t y = y0; y < y1 && y < height; ++y)
            for (uint32_t x = x0; x < x1 && x < width; ++x) {
                const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
                n += ((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]) == colour;
            }
        return n;
    }
};

bool ReadPicture(const std::string& path, Picture& picture) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    picture.width = png.width;
    picture.height = png.height;
    picture.rgb.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// What a command prints (both streams) and its exit status.
int RunCommand(const std::string& command, std::string& output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    return pclose(pipe);
}

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

// `gxhost tool` as a user runs it on the DGN sample: the frame shows the drawing's view and, docked
// at its right edge, the "Brush Editor" pane listing the drawing's brush style. Asked for at 150 x 250,
// the pane takes the 270 x 682 its controls need (its buttons whole, no scroll bars), and the view keeps
// left of it.
TEST(BrushEditorRun, GxhostToolShowsTheDockedPane) {
    const std::string sample = std::string(GX_SAMPLES_DIR) + "/dgn/smalltest.dgn";
    if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample " << sample;
    const std::filesystem::path folder = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "brush_tools";
    std::filesystem::create_directories(folder);
    const std::string png = (folder / "brush.png").string();
    std::filesystem::remove(png);
    std::string output;
    ASSERT_EQ(RunCommand(Quote(std::string(GX_BIN_DIR) + "/gxhost") + " --modules " + Quote(GX_MODULE_DIR) +
                             " tool " + Quote(sample) + " 'Tools|BrushStyles' --snapshot " + Quote(png),
                         output),
              1 << 8)
        << output;
    // Showing the pane changes nothing, which the run says; the snapshot is still taken.
    EXPECT_NE(output.find("left the drawing as it was"), std::string::npos) << output;
    EXPECT_NE(output.find("CMD_BRUSHEDITOR (Tools|BrushStyles)"), std::string::npos) << output;
    EXPECT_NE(output.find("prompt: Use palette to edit brush."), std::string::npos) << output;
    EXPECT_NE(output.find("no tool runs"), std::string::npos) << output; // it ended with the run

    Picture picture;
    ASSERT_TRUE(ReadPicture(png, picture)) << png;
    constexpr uint32_t kFace = 0xC0C0C0, kText = 0x000000, kWhite = 0xFFFFFF;
    const uint32_t left = picture.width - 270;
    EXPECT_GT(picture.Count(left, 0, picture.width, 682, kFace), 270 * 682 / 4); // the pane's buttons
    EXPECT_EQ(picture.Count(left, 684, picture.width, picture.height, kFace), 0); // 682 high
    EXPECT_EQ(picture.Count(left - 20, 0, left - 2, 600, kFace), 0);             // 270 wide
    // The style list's field at the top reads the drawing's one style in black on white.
    EXPECT_GT(picture.Count(left + 5, 5, picture.width - 5, 30, kWhite), 1000);
    EXPECT_GT(picture.Count(left + 5, 5, picture.width - 5, 30, kText), 50);
    EXPECT_GT(picture.Count(0, 0, left, picture.height, kWhite), 100000); // the view
    // The frame's workspace below the view and below the pane is grey, not black.
    constexpr uint32_t kWorkspace = 0x808080;
    EXPECT_EQ(picture.Count(0, 600, left, picture.height, kText), 0);
    EXPECT_EQ(picture.Count(0, 600, left, picture.height, kWorkspace), int(left * (picture.height - 600)));
    EXPECT_EQ(picture.Count(left, 684, picture.width, picture.height, kWorkspace), int(270 * (picture.height - 684)));

    if (!std::filesystem::exists("/usr/bin/pngcheck")) {
        if (std::getenv("CI")) ADD_FAILURE() << "pngcheck is missing";
        return;
    }
    std::string checked;
    EXPECT_EQ(RunCommand("/usr/bin/pngcheck -q " + Quote(png), checked), 0) << checked;
}

} // namespace brusheditortooltest
