// The tracker against the real command console: CommandConsole.so loaded as a palette with its window,
// whose drag site the tracker finds at construction. What the tracker reports shows in the window's
// history: the tracked tool's name, the clicks' points, its Cancel and Ctrl+Enter; without the window
// there is no site. The host's own line tool is tracked as a library's tool is.
#include "trackertest.h"

#include <coredb.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hostpalette.h>
#include <hosttools.h>

#include <sstream>
#include <string>
#include <vector>

namespace console_window_test {

using trackertest::Tracked;
using trackertest::Tracker;

constexpr int kHistoryId = 6000; // the history control of the console's window

class TrackerAndConsoleWindow : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(Tracker().library) << CONSOLE_TRACKER_MODULE;
        // The console follows drawings through the application's automation object.
        HostResetApplication();
        app_ = AppNewEx(nullptr, 0, "", 0, "tracker", 0, nullptr, &object_);
        ASSERT_NE(app_, nullptr);
        HostAddBuiltInCommands(app_);
        drawing_ = AppDrawingNewEx(app_, 0);
        ASSERT_NE(drawing_, nullptr);
        AppRecSetActiveDrawing(app_, drawing_);
        HostOpenViewWindow(drawing_);
        HostCommandInfo line;
        ASSERT_TRUE(HostFindCommandByPath(app_, "Draw|Line", &line));
        tracked_ = std::make_unique<Tracked>();
        tracked_->m_drawing = drawing_;
        tracked_->m_commandId = line.id;
        HostPalette::LoadResult loaded = HostPalette::Load(COMMAND_CONSOLE_MODULE);
        ASSERT_EQ(loaded.status, HostPalette::LoadStatus::Loaded) << loaded.message;
        console_ = std::move(loaded.palette);
        ASSERT_NE(console_->createWindow, nullptr);
        ASSERT_NE(console_->queryDragSite, nullptr);
    }
    void TearDown() override {
        if (console_ && console_->terminate) console_->terminate();
        if (area_ && IsWindow(area_)) DestroyWindow(area_);
        Pump();
        console_.reset();
        tracked_.reset();
        if (drawing_) HostDrawingClose(&drawing_);
        HostResetApplication();
        if (object_) object_->Release();
        HostTest::TearDown();
    }
    static void Pump() {
        for (int i = 0; i < 1000 && gx::PumpMessages() > 0; ++i) {
        }
    }
    // The console's window in a palette area of the host's frame.
    void OpenWindow() {
        static const char* kClass = "TrackerTestConsoleArea";
        WNDCLASSA cls{};
        if (!GetClassInfoA(nullptr, kClass, &cls)) {
            cls.lpfnWndProc = DefWindowProcA;
            cls.lpszClassName = kClass;
            RegisterClassA(&cls);
        }
        area_ = CreateWindowExA(0, kClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 480, 320, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(area_, nullptr);
        HostRegisterPaletteArea(area_);
        window_ = console_->createWindow(area_, 0);
        ASSERT_NE(window_, nullptr);
        MoveWindow(window_, 0, 0, 480, 320, TRUE);
        ShowWindow(window_, SW_SHOW);
        Pump();
    }
    // The history's lines.
    std::vector<std::string> History() {
        Pump();
        std::vector<std::string> lines;
        const HWND history = GetDlgItem(window_, kHistoryId);
        if (!history) return lines;
        const int length = GetWindowTextLengthA(history);
        std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
        text.resize(size_t(GetWindowTextA(history, text.data(), length + 1)));
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (!l.empty()) lines.push_back(l);
        }
        return lines;
    }
    const HostToolExports& E() const { return Tracker().E(); }
    EDBaseDragger* NewTracker() {
        const int first = int(Tracker().First());
        EDBaseDragger* tracker = E().EDDCDragger(first, first, nullptr);
        if (tracker) E().EDDSetPrevDragger(tracker, tracked_.get());
        return tracker;
    }
    // A left button click at the point, as the runner tells the tool libraries.
    void Click(double x, double y) {
        ToolMousePoint point;
        point.x = x;
        point.y = y;
        ToolMouseRecord record;
        record.point = HostHandleToI4(&point);
        record.clicked = 1;
        for (int message : {513, 514}) {
            record.message = WORD(message);
            EXPECT_EQ(Tracker().notifyTool(0, message, &record), 0);
        }
        HostHandleRelease(&point);
    }

    IUnknown* object_ = nullptr;
    DrawingStruct* drawing_ = nullptr;
    std::unique_ptr<Tracked> tracked_;
    std::unique_ptr<HostPalette> console_;
    HWND area_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(TrackerAndConsoleWindow, TheWindowsHistoryFollowsTheTrackedTool) {
    // Before the window the console has no site: a tracker then only forwards.
    EXPECT_EQ(console_->queryDragSite(), nullptr);
    EDBaseDragger* blind = NewTracker();
    ASSERT_NE(blind, nullptr);
    Click(1, 1);
    EXPECT_EQ(E().EDDcancel(blind), tracked_->answer | 0x400000);
    E().EDDbyebye(blind);
    E().EDDDDragger(blind, 0);

    OpenWindow();
    ASSERT_NE(console_->queryDragSite(), nullptr);
    EXPECT_TRUE(History().empty());
    // The tracked tool's name when the tracker stands in front of it, each click's point once, then
    // the echoes of Cancel and Ctrl+Enter.
    EDBaseDragger* tracker = NewTracker();
    ASSERT_NE(tracker, nullptr);
    Click(2, 3);
    Click(10, 5);
    tracked_->Take();
    EXPECT_EQ(E().EDDcancel(tracker), tracked_->answer | 0x400000);
    EXPECT_EQ(E().EDDonctrlenter(tracker), tracked_->answer | 0x400010);
    EXPECT_EQ(tracked_->Take(), (std::vector<std::string>{"Cancel", "OnCtrlEnter"}));
    const std::vector<std::string> first = {"Draw|Line", "2,3,0", "10,5,0", "*Cancel*", "*Enter*"};
    EXPECT_EQ(History(), first);
    // The tracking ends; a second tracker in front of the tool shows its name again.
    E().EDDbyebye(tracker);
    E().EDDDDragger(tracker, 0);
    tracker = NewTracker();
    ASSERT_NE(tracker, nullptr);
    Click(4, 4);
    E().EDDbyebye(tracker);
    E().EDDDDragger(tracker, 0);
    std::vector<std::string> both = first;
    both.insert(both.end(), {"Draw|Line", "4,4,0"});
    EXPECT_EQ(History(), both);
}

TEST_F(TrackerAndConsoleWindow, TheHostsOwnLineToolIsTrackedLikeALibrarysTool) {
    OpenWindow();
    HostToolLibrary* builtIn = HostToolLibrary::BuiltIn(app_);
    ASSERT_NE(builtIn, nullptr);
    const int index = builtIn->FindTool("Draw|Line");
    ASSERT_GE(index, 0);
    const HostToolExports& host = builtIn->Exports();
    EDBaseDragger* line = host.EDDCDragger(int(builtIn->BaseId()), int(builtIn->Tools()[size_t(index)].commandId), nullptr);
    ASSERT_NE(line, nullptr);
    host.EDDyourfirstIDis(line, 1000);
    host.EDDreset(line, drawing_);
    // The host's tool is no dragger object of a library: the tracker drives it through the host's
    // exports, attached to its drawing from the start.
    host.EDDsleep(line);
    const int first = int(Tracker().First());
    EDBaseDragger* tracker = E().EDDCDragger(first, first, nullptr);
    ASSERT_NE(tracker, nullptr);
    E().EDDSetPrevDragger(tracker, line);
    EXPECT_EQ(E().EDDreset(tracker, drawing_), 0x600041);
    EXPECT_EQ(E().EDDvarnumber(tracker), 2);
    EXPECT_EQ(E().EDDgetfirstLMIDS(tracker), 1);
    char text[64] = "";
    EXPECT_EQ(E().EDDLoadLMString(tracker, text, 1, int(sizeof text)), 1);
    EXPECT_STREQ(text, "Close");
    for (const auto& [x, y] : {std::pair{2.0, 3.0}, std::pair{10.0, 5.0}}) {
        Click(x, y);
        VertexStruct v;
        v.x = x, v.y = y, v.z = 0;
        E().EDDnextpoint(tracker, &v, MK_LBUTTON);
    }
    EXPECT_EQ(E().EDDgetpromptID(tracker), 2);
    EXPECT_EQ(E().EDDLoadPromptString(tracker, text, 2, int(sizeof text)), 1);
    EXPECT_STREQ(text, "Next point of the line");
    // The line tool drew the line between the two points.
    GraphicStruct* root = DrawingGetModelRoot(drawing_);
    ASSERT_EQ(GraphicCount(root), 1);
    GraphicStruct* drawn = GraphicFirst(root, nullptr);
    ASSERT_EQ(GraphicVertexCount(drawn), 2);
    EXPECT_EQ(VertexGetX(GraphicVertexAt(drawn, 0)), 2.0);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(drawn, 1)), 5.0);
    // Its Escape answer (the end) comes back through the tracker, which hands the host back its own
    // pointer at the end.
    EXPECT_EQ(E().EDDcancel(tracker), kToolAnswerEnd);
    EXPECT_EQ(E().EDDbyebye(tracker), line);
    E().EDDDDragger(tracker, 0);
    host.EDDDDragger(line, 0);
    // The history names the tool and its points (the echo of the cancel needs the console's tool
    // runner, which this test does not make).
    const std::vector<std::string> history = History();
    ASSERT_GE(history.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(history.begin(), history.begin() + 3),
              (std::vector<std::string>{"Draw|Line", "2,3,0", "10,5,0"}));
}

} // namespace console_window_test
