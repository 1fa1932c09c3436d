// The main frame's answers to a tools palette: the buttons of a toolbar within the capacity asked,
// the toolbar names, the settings object over the home's file, the focus handed back to the drawing,
// a right click, the command states, and slot 33 running a command.
#include "coredb_fixture.h"

#include <afxwin.h>
#include <coredb.h>
#include <hostapp.h>
#include <hostcom.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hostpalettetools.h>
#include <hostsettings.h>
#include <hosttools.h>
#include <taskpanel/imagemanager.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace framepalettetools {

// Stands in for a palette by sending the main frame its registered messages and checking both the
// answers and the events the frame records. SetUp gives app_ a new application, keeps its window
// in frame_, adds the drawing toolbars and empties the event list, so a test starts with the id of
// the first toolbar command in first_. Send turns a message name into its number, and Host fetches
// the application's interface for the test that works through COM. Command ids and events are
// reached without an application argument, so they are cleared around each test.
class FramePaletteTools : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        HostResetCommandIds();
        app_ = AppNewEx(nullptr, 0, "", 0, "tools", 0, nullptr, &object_);
        ASSERT_NE(app_, nullptr);
        frame_ = AppGetWindow(app_);
        first_ = HostAddDrawingToolbars(app_);
        ASSERT_NE(first_, 0);
        // Drops whatever events set-up caused, since the tests compare the whole list for
        // equality.
        HostTakeFrameEvents();
    }
    void TearDown() override {
        // Null when SetUp stopped early: gtest still runs TearDown after a failed assertion there.
        if (object_) object_->Release();
        HostResetCommandIds();
        HostTest::TearDown();
    }
    // RegisterWindowMessageA gives the same number for the same string, so looking the name up on
    // each call is enough to reach the frame's handler.
    LRESULT Send(const char* name, WPARAM wParam, LPARAM lParam) {
        return SendMessageA(frame_, RegisterWindowMessageA(name), wParam, lParam);
    }
    // The caller owns the returned reference and must release it. The custom interface is only a
    // step on the way and is released here; null comes back when either step fails.
    IHostApplication* Host() {
        IHostCustomApplication* custom = AppGetCustomInterface(app_);
        IHostApplication* host = nullptr;
        if (custom) custom->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host));
        if (custom) custom->Release();
        return host;
    }

    IUnknown* object_ = nullptr;
    HWND frame_ = nullptr;
    LONG first_ = 0;
};

TEST_F(FramePaletteTools, ToolbarButtonsWithinTheCapacity) {
    EXPECT_EQ(HostAddDrawingToolbars(app_), first_) << "added once";
    struct Case {
        const char* toolbar;
        INT32 capacity;
        INT32 count;
    };
    // Capacity 2 cuts the four buttons to two and 0 gives none. The lower-case name finds nothing,
    // so names match by case.
    for (const Case& c : {Case{"Snap Modes", 255, 4}, Case{"Snap Modes", 2, 2}, Case{"Snap Modes", 0, 0},
                          Case{"snap modes", 255, 0}, Case{"Nothing", 255, 0}, Case{"Standard", 255, 2}}) {
        // The block holds the capacity, the count, then a pair of control type and command id for
        // each button.
        INT32 block[2 + 2 * 255];
        std::fill(std::begin(block), std::end(block), -7);
        block[0] = c.capacity;
        EXPECT_EQ(Send(HOST_MSG_GET_TBAR_BUTTONS, reinterpret_cast<WPARAM>(c.toolbar), reinterpret_cast<LPARAM>(block)),
                  c.count)
            << c.toolbar << " " << c.capacity;
        EXPECT_EQ(block[1], c.count);
        // With a count of 2 the entries fill indexes 2 to 5, so index 6 must still hold the -7 it
        // was filled with.
        EXPECT_EQ(block[2 + 2 * c.count], -7) << "nothing written past the entries";
        if (std::string(c.toolbar) == "Snap Modes" && c.count > 0) {
            EXPECT_EQ(block[2], BAR_CONTROL_BUTTON);
            EXPECT_EQ(block[3], first_);
            EXPECT_EQ(block[5], first_ + 1);
        }
    }
    // The command string of a drawing-toolbar command: its description and short text.
    char text[1025] = {};
    SendMessageA(frame_, RegisterWindowMessageA(HOST_MSG_GET_COMMAND_STRING), WPARAM(first_), reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Snaps to the grid\nGrid");
    // The icon is looked up by the command id itself.
    EXPECT_TRUE(XTPImageManager()->HasIcon(UINT(first_)));
    EXPECT_EQ(XTPImageManager()->GetIconSize(UINT(first_)).cx, 16);
    EXPECT_EQ(XTPImageManager()->GetIconSize(UINT(first_)).cy, 15);
}

TEST_F(FramePaletteTools, ToolbarNamesFillAList) {
    CListBox list;
    // The list box is made by hand and attached to the MFC object; it is detached again before the
    // window is destroyed, so the object no longer holds the handle.
    list.Attach(CreateWindowExA(0, "ListBox", "", WS_CHILD, 0, 0, 100, 100, frame_, nullptr, nullptr, nullptr));
    const LRESULT added = Send(HOST_MSG_FILL_TOOLBAR_LISTBOX, reinterpret_cast<WPARAM>(&list), 6);
    // One entry more than the drawing toolbars' names, and the list begins with Standard.
    EXPECT_EQ(added, LRESULT(HostDrawingToolbarNames().size() + 1));
    EXPECT_EQ(list.GetCount(), int(added));
    CString first;
    list.GetText(0, first);
    EXPECT_EQ(std::string(first), "Standard");
    EXPECT_GE(list.FindStringExact(-1, "Boolean & Facet"), 0);
    ::DestroyWindow(list.Detach());
}

TEST_F(FramePaletteTools, TheSettingsObjectKeepsAFileOfTheHome) {
    IHostSettings* object = nullptr;
    // wParam carries the address of the pointer that the frame fills in.
    ASSERT_EQ(Send(HOST_MSG_GET_PPM, reinterpret_cast<WPARAM>(&object), 1), 1);
    ASSERT_TRUE(object);
    EXPECT_STREQ(object->ReadString("S", "K", "fallback"), "fallback");
    // 3000 characters, so that a read cut at a shorter fixed buffer would show.
    EXPECT_EQ(object->WriteString("S", "K", std::string(3000, 'v').c_str()), S_OK);
    EXPECT_EQ(std::string(object->ReadString("S", "K", "")), std::string(3000, 'v')) << "read whole";
    EXPECT_TRUE(std::filesystem::exists(home_ + "/" + kHostSettingsFileName));
    EXPECT_EQ(HostSettingsFile(), home_ + "/" + kHostSettingsFileName);
    EXPECT_EQ(object->_slot0(), E_NOTIMPL);
    // Only the request for the object is recorded; the reads and writes add no event.
    EXPECT_EQ(HostTakeFrameEvents(), std::vector<std::string>{"settings object"});
}

TEST_F(FramePaletteTools, TheFocusGoesBackToTheDrawingsView) {
    HWND field = HostFrameInputField(app_);
    EXPECT_EQ(Send(HOST_MSG_RESTORE_DRAWING_FOCUS, reinterpret_cast<WPARAM>(field), 0), 0) << "no drawing";
    DrawingStruct* drawing = HostDrawingNew(app_);
    AppRecSetActiveDrawing(app_, drawing);
    HWND view = HostOpenViewWindow(drawing);
    ASSERT_TRUE(view);
    // Puts the focus on the field first, so the check below can pass only if the message moves it.
    SetFocus(field);
    EXPECT_EQ(Send(HOST_MSG_RESTORE_DRAWING_FOCUS, reinterpret_cast<WPARAM>(field), 0), 1);
    EXPECT_EQ(GetFocus(), view);
    // Sent without Send because this constant is already a message number, not a name to register.
    EXPECT_EQ(SendMessageA(frame_, HOST_MSG_TOOL_RIGHT_CLICK, WPARAM(first_), 0), 0);
    // The refused first request is recorded too; the last figure of each focus event is the answer
    // given.
    EXPECT_EQ(HostTakeFrameEvents(), (std::vector<std::string>{"restore drawing focus 0", "restore drawing focus 1",
                                                               "right click " + std::to_string(first_)}));
    HostDrawingClose(&drawing);
}

// A command's update: enabled from the command, checked from bit 0 of its tool's status.
TEST_F(FramePaletteTools, CommandStatesAndSlot33) {
    // Records what the update handler asks for instead of changing a button; -1 means the call was
    // not made.
    class State : public CCmdUI {
    public:
        void Enable(BOOL on) override {
            enabled = on;
            // DoUpdate looks at this flag after the handler has run. Left unset, it could call
            // Enable again by itself and overwrite the recorded value.
            m_bEnableChanged = TRUE;
        }
        void SetCheck(int check) override { checked = check; }
        BOOL enabled = -1;
        int checked = -1;
    };
    IHostApplication* host = Host();
    ASSERT_TRUE(host);
    HostCommandInfo info;
    ASSERT_TRUE(HostFindCommand(app_, first_ + 1, &info));
    // The value 3 has bit 0 set, which is why the second command is expected to be checked.
    ASSERT_EQ(host->SetToolInt(info.family, info.tool, 12, 3), S_OK);
    // The next tool in the family belongs to command first_ + 2 and is switched off here, for the
    // FALSE below and the refused run later.
    ASSERT_EQ(host->SetToolInt(info.family, info.tool + 1, 8, 0), S_OK);
    // Gives null unless MFC already holds an object for this window; a temporary wrapper would not
    // have the frame's handlers.
    CWnd* frame = CWnd::FromHandlePermanent(frame_);
    ASSERT_TRUE(frame);
    struct Case {
        LONG id;
        BOOL enabled;
        int checked;
    };
    for (const Case& c : {Case{first_, TRUE, -1}, Case{first_ + 1, TRUE, 1}, Case{first_ + 2, FALSE, -1}}) {
        State state;
        state.m_nID = UINT(c.id);
        state.DoUpdate(frame, TRUE);
        EXPECT_EQ(state.enabled, c.enabled) << c.id;
        EXPECT_EQ(state.checked, c.checked) << c.id;
    }

    HostClearSlotCalls();
    LONG id = 0;
    ASSERT_EQ(host->FindToolCommand(const_cast<char*>("#CMD_HYPERLINK"), &id), S_OK);
    EXPECT_EQ(host->RunToolCommand(id), S_OK);
    EXPECT_EQ(host->RunToolCommand(first_ + 2), E_INVALIDARG) << "disabled";
    EXPECT_EQ(host->RunToolCommand(5), E_INVALIDARG) << "unknown";
    const std::vector<HostSlotCall> calls = HostSlotCalls();
    // One lookup and three runs: the refused runs are recorded as well, and index 1 is the first
    // run, straight after the lookup.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].slot, 33);
    EXPECT_EQ(calls[1].args, std::vector<LONG>{id});
    const std::vector<std::string> events = HostTakeFrameEvents();
    // The refused runs leave no event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "run " + std::to_string(id) + " Draw|Selection|Hyperlink");
    host->Release();
}

} // namespace framepalettetools
