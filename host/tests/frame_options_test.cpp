// The main frame's options dialog (a palette's page shown modally, OK and Cancel told to it, the page
// destroyed through its callback) and the command menu with its records.
#include "coredb_fixture.h"

#include <afxdlgs.h>
#include <coredb.h>
#include <gxwin.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hostoptions.h>
#include <hosttools.h>

#include <string>
#include <vector>

namespace frame_options_test {

// Finds the module this code was linked into from the function's own address, so the page's dialog
// template is looked up there.
HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

// The page and its callback both write here, so one list gives the order of their calls across the
// two.
std::vector<std::string> g_calls;

class CTestPage : public CPropertyPage {
public:
    CTestPage() : CPropertyPage("IDD_HOST_TEST_PAGE") {}
    BOOL OnSetActive() override {
        g_calls.push_back("active");
        return TRUE;
    }
    // TRUE lets the page be left. It is called on the way to OK but not on Cancel, as the expected
    // lists below show.
    BOOL OnKillActive() override {
        g_calls.push_back("leave");
        return TRUE;
    }
    void OnOK() override { g_calls.push_back("ok"); }
    void OnCancel() override { g_calls.push_back("cancel"); }
};

bool g_makePage = true;
// One callback both makes and destroys the page, so the object is deleted by the module that
// allocated it. Each call is noted before anything else, even when no page comes of it.
int TestPageProc(void** page, int create) {
    g_calls.push_back(create ? "create" : "destroy");
    if (create) {
        // The resource handle has to be set before the constructor runs, since the page takes from
        // it the module that holds its template.
        AfxSetResourceHandle(Self());
        *page = g_makePage ? new CTestPage : nullptr;
        AfxSetResourceHandle(nullptr);
    } else {
        // The slot is a void pointer, so it must be cast back to the type that was stored for the
        // right destructor to run.
        delete static_cast<CTestPage*>(*page);
        *page = nullptr;
    }
    return 0;
}

class FrameOptionsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        app_ = AppNewEx(nullptr, 0, "", 0, "options", 0, nullptr, &object_);
        ASSERT_TRUE(app_);
        HostResetCommandIds();
        frame_ = AppGetWindow(app_);
        external_ = RegisterWindowMessageA(HOST_MSG_EXTERNAL_UI);
        g_calls.clear();
        g_makePage = true;
    }
    void TearDown() override {
        // The responder holds references to a test's local variables, so it is taken away before
        // another test can open a dialog.
        gx::SetDialogResponder(nullptr);
        HostResetCommandIds();
        if (object_) object_->Release();
        HostTest::TearDown();
    }
    IUnknown* object_ = nullptr;
    HWND frame_ = nullptr;
    UINT external_ = 0;
};

TEST_F(FrameOptionsTest, ThePageShowsModallyAndIsToldHowTheDialogEnded) {
    // Request 3 shows the page whose id is in lParam. Without a registered callback it answers 0
    // and opens nothing.
    EXPECT_EQ(SendMessageA(frame_, external_, 3, kHostAliasPageId), 0) << "no page callback yet";
    SendMessageA(frame_, external_, MAKEWPARAM(2, 0xFFFF), reinterpret_cast<LPARAM>(&TestPageProc));
    for (int button : {IDOK, IDCANCEL}) {
        g_calls.clear();
        gx::ClearDialogLog();
        // The dialog is modal and SendMessage does not return until it closes, so everything to be
        // checked while it is open has to happen in this responder.
        gx::SetDialogResponder([&](HWND dialog, const std::string&) {
            HWND page = GetWindow(dialog, GW_CHILD);
            // The dialog's children are walked until one holds a control with id 300, which tells
            // the page apart from the label and the buttons beside it.
            while (page && !GetDlgItem(page, 300))
                page = GetWindow(page, GW_HWNDNEXT);
            ASSERT_TRUE(page) << "the page is a child of the dialog";
            EXPECT_TRUE(IsWindowVisible(page));
            char title[32] = "";
            GetWindowTextA(GetDlgItem(dialog, -1), title, sizeof title);
            EXPECT_STREQ(title, "Test Page");
            // The page lies within the client area, above the buttons.
            RECT client{}, pageRect{}, ok{}, cancel{};
            GetClientRect(dialog, &client);
            GetWindowRect(page, &pageRect);
            GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
            GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
            // A RECT is four LONGs in the order left, top, right, bottom, so the addresses of left
            // and right can each serve as a POINT. The client rectangle is left out because it is
            // already in client co-ordinates.
            for (RECT* r : {&pageRect, &ok, &cancel}) {
                ScreenToClient(dialog, reinterpret_cast<POINT*>(&r->left));
                ScreenToClient(dialog, reinterpret_cast<POINT*>(&r->right));
            }
            EXPECT_GT(pageRect.left, 0);
            EXPECT_LT(pageRect.right, client.right);
            EXPECT_GT(ok.top, pageRect.bottom);
            EXPECT_LT(cancel.bottom, client.bottom);
            EXPECT_EQ(cancel.right, pageRect.right);
            EXPECT_LT(ok.right, cancel.left);
            // The click ends the dialog, so it comes after all the checks on its windows.
            gx::ClickDlgItem(dialog, button);
        });
        // The answer is 1 for Cancel as well as for OK: it says that the dialog ran, not how it
        // ended. The button is found in the dialog log.
        EXPECT_EQ(SendMessageA(frame_, external_, 3, kHostAliasPageId), 1);
        // OK first asks the page whether it may be left, while Cancel goes straight to the page's
        // cancel. In both cases the page is destroyed last.
        const std::vector<std::string> ended =
            button == IDOK ? std::vector<std::string>{"create", "active", "leave", "ok", "destroy"}
                           : std::vector<std::string>{"create", "active", "cancel", "destroy"};
        EXPECT_EQ(g_calls, ended);
        ASSERT_EQ(gx::DialogLog().size(), 1u);
        EXPECT_EQ(gx::DialogLog()[0].caption, kHostOptionsCaption);
        EXPECT_EQ(gx::DialogLog()[0].result, button);
    }
    // Another page id, or a callback that gives no page: nothing runs.
    g_calls.clear();
    gx::ClearDialogLog();
    EXPECT_EQ(SendMessageA(frame_, external_, 3, kHostAliasPageId + 1), 0);
    EXPECT_TRUE(g_calls.empty());
    g_makePage = false;
    EXPECT_EQ(SendMessageA(frame_, external_, 3, kHostAliasPageId), 0);
    // The callback is asked for a page, gives null and is not called again: with no page there is
    // nothing to destroy and no dialog.
    EXPECT_EQ(g_calls, std::vector<std::string>{"create"});
    EXPECT_TRUE(gx::DialogLog().empty());
}

TEST_F(FrameOptionsTest, TheCommandMenuHasAPopupPerLevelAndARecordPerItem) {
    // The families are emptied first, because the test compares the whole menu and one more
    // command would change the text and the count of records.
    HostSetToolFamilies(app_, {});
    const LONG base = HostAddBuiltInCommands(app_);
    ASSERT_NE(base, 0);
    HostToolFamily deep;
    deep.baseId = HostAllocateCommandIds(1);
    HostTool tool;
    tool.commandName = "CMD_DEEP";
    // Draw and Circle exist already, while More is new. The item must join the existing popups and
    // create only the missing level.
    tool.menuPath = "Draw|Circle|More|Deep";
    deep.tools.push_back(tool);
    HostAddToolFamily(app_, deep);
    CObArray records;
    HMENU menu =
        reinterpret_cast<HMENU>(SendMessageA(frame_, external_, 4, reinterpret_cast<LPARAM>(&records)));
    ASSERT_TRUE(menu);
    const std::string id = std::to_string(base);
    auto at = [&](int k) { return std::to_string(base + k); };
    // Each level is indented by two spaces and ">" marks a popup. Popups stand in the order their
    // names first appear, so Paste, base + 6, comes before Close, base + 5, because Edit was
    // opened before File.
    const std::vector<std::string> lines = {">Draw",
                                            "  " + at(0) + " Line",
                                            "  >Circle",
                                            "    " + at(1) + " CenterAndPoint",
                                            "    >More",
                                            "      " + std::to_string(deep.baseId) + " Deep",
                                            ">View",
                                            "  " + at(2) + " Redraw",
                                            ">Edit",
                                            "  " + at(3) + " Undo",
                                            "  " + at(4) + " Redo",
                                            "  " + at(6) + " Paste",
                                            "  " + std::to_string(kHostCommandEditSelect) + " ACSelect",
                                            ">File",
                                            "  " + at(5) + " Close",
                                            ">Tools",
                                            "  " + at(7) + " Sample"};
    std::string expected;
    for (const std::string& line : lines)
        expected += line + "\n";
    EXPECT_EQ(gx::DescribeMenu(menu), expected);
    // Every item's data is its record, in the order the items were made.
    std::vector<std::string> texts;
    // A popup has a record too, with id 0, and it comes before the records of its items.
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
        const auto* r = static_cast<const HostMenuRecord*>(records[i]);
        texts.push_back(std::string(r->text) + ":" + std::to_string(r->id));
    }
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Draw:0");
    EXPECT_EQ(texts[1], "Line:" + id);
    EXPECT_EQ(texts[2], "Circle:0");
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &info));
    EXPECT_EQ(reinterpret_cast<CObject*>(info.dwItemData), records[0]);
    ASSERT_TRUE(GetMenuItemInfoA(GetSubMenu(menu, 0), 0, TRUE, &info));
    EXPECT_EQ(reinterpret_cast<CObject*>(info.dwItemData), records[1]);
    // The popups are Draw, Circle, More, View, Edit, File and Tools. The commands are the eight
    // built-in ones, Deep and ACSelect.
    EXPECT_EQ(records.GetSize(), 17) << "seven popups and ten commands";
    // CObArray holds plain pointers and does not delete them, so the caller frees each record, and
    // its text before it.
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
        auto* r = static_cast<HostMenuRecord*>(records[i]);
        delete[] r->text;
        delete r;
    }
    DestroyMenu(menu);
    // Without an array the menu comes alone.
    menu = reinterpret_cast<HMENU>(SendMessageA(frame_, external_, 4, 0));
    ASSERT_TRUE(menu);
    // GetMenuItemCount counts the top level only: Draw, View, Edit, File and Tools.
    EXPECT_EQ(GetMenuItemCount(menu), 5);
    DestroyMenu(menu);
}

} // namespace frame_options_test
