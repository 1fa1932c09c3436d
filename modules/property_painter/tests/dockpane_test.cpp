// The records the module's tools hand the frame: the pane record of the two panes, the docking and
// removing messages, and the tool request, posted or, when its memory cannot be had, not.
#include "dockpane.h"
#include "resource.h"

#include <gtest/gtest.h>
#include <gxwin.h>
#include <objbase.h>

#include <cstring>
#include <vector>

namespace {

// A frame window that keeps what it receives (a copy of a pane record; a request's words, freed as
// the host frees it).
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DockPaneRecord record;
    std::vector<LONG> request;
};
std::vector<Received>* g_received = nullptr;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == HOST_MSG_DOCK_PANE || message == HOST_MSG_REMOVE_PANE || message == TOOL_MSG_REQUEST) {
        Received r{message, wParam, lParam, {}, {}};
        if (message == HOST_MSG_DOCK_PANE && lParam)
            std::memcpy(&r.record, reinterpret_cast<const void*>(lParam), sizeof r.record);
        if (message == TOOL_MSG_REQUEST && lParam) {
            auto* q = reinterpret_cast<ToolCommandRequest*>(lParam);
            r.request = {LONG(q->request), q->commandId, q->one};
            CoTaskMemFree(q);
        }
        g_received->push_back(r);
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class ToolFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_received = &received_;
        WNDCLASSA cls{};
        if (!GetClassInfoA(nullptr, "PainterTestFrame", &cls)) {
            cls.lpfnWndProc = FrameProc;
            cls.lpszClassName = "PainterTestFrame";
            RegisterClassA(&cls);
        }
        frame_ = CreateWindowExA(0, "PainterTestFrame", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_TRUE(frame_);
    }
    void TearDown() override {
        DestroyWindow(frame_);
        g_received = nullptr;
    }
    HWND frame_ = nullptr;
    std::vector<Received> received_;
};

TEST(DockPaneRecordOfTheTools, ZeroedThenTitleStyleSizeWindowAndCommand) {
    struct Row {
        UINT titleId;
        const char* title;
        HWND pane;
        LONG commandId;
    };
    const Row rows[] = {
        {IDS_PANE_PAINTER, "Format Painter", HostDwordToWindow(0x1234), 1000},
        {IDS_PANE_BRUSHEDITOR, "Brush Editor", HostDwordToWindow(0xFFFFFFF0u), 1001},
        {65000, "", nullptr, 0}, // no such string: an empty title
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        DockPaneRecord r;
        std::memset(&r, 0xCD, sizeof r);
        FillDockPaneRecord(&r, row.titleId, row.pane, row.commandId);
        EXPECT_STREQ(r.title, row.title);
        for (size_t i = std::strlen(row.title); i < sizeof r.title; ++i)
            EXPECT_EQ(r.title[i], 0) << i;
        EXPECT_EQ(r.style, 20498u);
        EXPECT_EQ(r.reserved[0] | r.reserved[1], 0u);
        EXPECT_EQ(r.valueA, 0);
        EXPECT_EQ(r.valueB, 0);
        EXPECT_EQ(r.width, 150);
        EXPECT_EQ(r.height, 250);
        EXPECT_EQ(r.window, HostWindowToDword(row.pane));
        EXPECT_EQ(r.commandId, row.commandId);
        EXPECT_EQ(r.hint1, 0);
        EXPECT_EQ(r.hint2, 0);
    }
    // The title's bytes and the words after it, little-endian at their offsets.
    DockPaneRecord r;
    FillDockPaneRecord(&r, IDS_PANE_BRUSHEDITOR, HostDwordToWindow(0x01020304), 1013);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
    const unsigned char style[4] = {0x12, 0x50, 0, 0};
    const unsigned char size[8] = {150, 0, 0, 0, 250, 0, 0, 0};
    const unsigned char window[8] = {4, 3, 2, 1, 0xF5, 3, 0, 0};
    EXPECT_EQ(std::memcmp(bytes + 32, style, 4), 0);
    EXPECT_EQ(std::memcmp(bytes + 52, size, 8), 0);
    EXPECT_EQ(std::memcmp(bytes + 60, window, 8), 0);
}

TEST_F(ToolFrameTest, DockAndRemoveAreSentAtOnce) {
    HWND pane = HostDwordToWindow(0x77);
    DockToolPane(frame_, IDS_PANE_PAINTER, pane, 1000);
    RemoveToolPane(frame_, 1000);
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[0].message, 4529u);
    EXPECT_EQ(received_[0].wParam, 0u);
    EXPECT_STREQ(received_[0].record.title, "Format Painter");
    EXPECT_EQ(received_[0].record.window, 0x77u);
    EXPECT_EQ(received_[1].message, 4530u);
    EXPECT_EQ(received_[1].wParam, 1u);
    EXPECT_EQ(received_[1].lParam, 1000);
}

// Requests are posted: they arrive when the queue is pumped. One whose memory cannot be had is not
// posted at all.
TEST_F(ToolFrameTest, RequestsArePostedAndNoneWhenTheAllocationFails) {
    struct Row {
        DWORD word;
        LONG commandId;
        bool allocates;
    };
    const Row rows[] = {{0x4000, 1001, true}, {0x6000, 0, true}, {16, 1013, true}, {0x4000, 1013, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        received_.clear();
        if (!row.allocates) gx::FailCoTaskMemAlloc(0);
        EXPECT_EQ(PostToolCommandRequest(frame_, row.word, row.commandId), row.allocates);
        EXPECT_TRUE(received_.empty());
        gx::PumpMessages();
        if (!row.allocates) {
            EXPECT_TRUE(received_.empty());
            continue;
        }
        ASSERT_EQ(received_.size(), 1u);
        EXPECT_EQ(received_[0].message, 4525u);
        EXPECT_EQ(received_[0].wParam, 20u);
        EXPECT_EQ(received_[0].request, (std::vector<LONG>{LONG(row.word), row.commandId, 1}));
    }
    // No frame window: nothing is made or posted.
    EXPECT_FALSE(PostToolCommandRequest(nullptr, 0x6000, 0));
}

} // namespace
