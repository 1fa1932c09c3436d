// The alias editor page in the host's options dialog: its categories from the host's menu tree, its
// commands with their aliases, and assigning, removing, resetting and copying aliases as a user does
// them on the page.
#include "commandspp.h"
#include "kvlapi_appmain.h"
#include "kvlapi_settings.h"
#include "resource.h"

#include <coredb.h>
#include <gxwin.h>
#include <hostcommands.h>
#include <hostfixture.h>
#include <hostframe.h>
#include <hosttools.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace commandspp_test {

// Passes its own address, so the handle is that of the module this code is linked into; SetUp
// hands it on as the resource module before any dialog opens.
HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

std::string WindowText(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A user on the page, through its controls.
class PageUser {
public:
    explicit PageUser(HWND page) : page_(page) {}
    HWND Item(int id) const { return GetDlgItem(page_, id); }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }

    std::vector<std::string> Categories() const {
        std::vector<std::string> out;
        const int count = int(SendMessageA(Item(IDC_PP_CATEGORY), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[256] = "";
            SendMessageA(Item(IDC_PP_CATEGORY), CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            out.push_back(text);
        }
        return out;
    }
    // Selecting by message sends no notification, so the page is told by hand with CBN_SELENDOK
    // and would not learn of the change otherwise. The name is matched whole but without regard to
    // case. A missing one fails the assertion, which leaves this method and not the calling test.
    void ChooseCategory(const char* name) {
        const HWND combo = Item(IDC_PP_CATEGORY);
        const LRESULT at =
            SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name));
        ASSERT_GE(at, 0) << name;
        SendMessageA(combo, CB_SETCURSEL, WPARAM(at), 0);
        SendMessageA(page_, WM_COMMAND, MAKEWPARAM(IDC_PP_CATEGORY, CBN_SELENDOK),
                     reinterpret_cast<LPARAM>(combo));
    }
    // The rows as "command = aliases".
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        const HWND list = Item(IDC_PP_COMMANDS);
        const int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            out.push_back(Cell(i, 0) + " = " + Cell(i, 1));
        return out;
    }
    // LVM_GETITEMTEXT takes the row from wParam and the column from iSubItem, and writes at most
    // cchTextMax characters, the terminator included, into the caller's buffer.
    std::string Cell(int row, int column) const {
        char text[256] = "";
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(Item(IDC_PP_COMMANDS), LVM_GETITEMTEXTA, WPARAM(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // The search starts after index -1, so row 0 is included. The result is -1 when no row is
    // selected, which the reset-all test relies on.
    int SelectedRow() const {
        return int(
            SendMessageA(Item(IDC_PP_COMMANDS), LVM_GETNEXTITEM, WPARAM(-1), MAKELPARAM(LVNI_SELECTED, 0)));
    }
    // Looks the name up in the first column and selects that row. Unlike combo boxes and list
    // boxes, a list view reports a state change made by message to its parent, so no notification
    // is sent by hand here. An unknown name records a failure and leaves the selection as it was.
    void ChooseCommand(const std::string& name) {
        const std::vector<std::string> rows = Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (Cell(int(i), 0) == name) {
                LVITEMA state{};
                state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
                SendMessageA(Item(IDC_PP_COMMANDS), LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
                return;
            }
        ADD_FAILURE() << "no row " << name;
    }
    std::vector<std::string> Aliases() const {
        std::vector<std::string> out;
        const HWND list = Item(IDC_PP_ALIASES);
        const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[256] = "";
            SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            out.push_back(text);
        }
        return out;
    }
    // LB_SETCURSEL raises no LBN_SELCHANGE, so it is sent here as a click would send it; the page
    // sets Remove and Copy from it.
    void ChooseAlias(int index) {
        const HWND list = Item(IDC_PP_ALIASES);
        SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
        SendMessageA(page_, WM_COMMAND, MAKEWPARAM(IDC_PP_ALIASES, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
    }
    // The focus comes first because the page enables Assign for a text entered with the focus in
    // the field; pumping then lets queued input be handled before the caller looks at the page.
    void TypeNewAlias(const char* text) {
        SetFocus(Item(IDC_PP_NEW_ALIAS));
        gx::TypeText(text);
        gx::PumpMessages();
    }
    void Click(int id) { gx::ClickDlgItem(page_, id); }
    std::string NewAlias() const { return WindowText(Item(IDC_PP_NEW_ALIAS)); }

private:
    HWND page_;
};

// Gives each test a fresh host application whose menu tree holds the built-in commands and two
// more, the alias page registered with the options dialog, and scripted answers to message boxes.
// Tests act through OnPage and afterwards check the alias tables with ListOf.
class AliasPageTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        HostResetCommandIds();
        app_ = AppNewEx(nullptr, 0, "", 0, "aliases", 0, nullptr, &object_);
        ASSERT_TRUE(app_);
        HostSetToolFamilies(app_, {});
        base_ = HostAddBuiltInCommands(app_);
        // A command three levels down, and a category whose text has its "&" marks.
        HostToolFamily more;
        more.baseId = HostAllocateCommandIds(2);
        HostTool deep, marked;
        deep.commandName = "CMD_DEEP";
        deep.menuPath = "Draw|Circle|More|Deep";
        marked.commandName = "CMD_MARKED";
        marked.menuPath = "&Extra|Sub&Menu|It&em";
        more.tools = {deep, marked};
        HostAddToolFamily(app_, more);
        frame_ = AppGetWindow(app_);
        appSetResourceModule(Self());
        appSetAliasPageClass(RUNTIME_CLASS(CCommandsPP));
        commandLoadAliases();
        external_ = RegisterWindowMessageA(HOST_MSG_EXTERNAL_UI);
        // The registered message carries the page's callback here; OnPage later sends the same
        // message with 3 to open the dialog, so this has to come first.
        SendMessageA(frame_, external_, MAKEWPARAM(2, 0xFFFF), reinterpret_cast<LPARAM>(&appOnAliasPage));
        // Replaces the message box: the text is kept in questions_ and the test's answer_ is
        // returned. The mask lets other style bits vary while both named flags must be there: 0x30
        // and 0x4 make 0x34, so a question icon, 0x20, would leave 0x24 and fail.
        gx::SetMessageBoxResponder([this](HWND, const std::string& text, const std::string&, UINT type) {
            questions_.push_back(text);
            EXPECT_EQ(type & (MB_ICONWARNING | MB_YESNO), UINT(MB_ICONWARNING | MB_YESNO));
            return answer_;
        });
    }
    // The message box responder captures this fixture, so it is taken out before the fixture goes.
    // Page class, resource module, alias tables and command ids live outside the fixture and are
    // put back too, or the next test would start with them.
    void TearDown() override {
        gx::SetDialogResponder(nullptr);
        gx::SetMessageBoxResponder(nullptr);
        appSetAliasPageClass(nullptr);
        appSetResourceModule(nullptr);
        appResetState();
        commandClearAliases();
        HostResetCommandIds();
        if (object_) object_->Release();
        HostTest::TearDown();
    }
    // Opens the options dialog on the page, lets the user act, and closes it with OK.
    void OnPage(const std::function<void(PageUser&)>& act) {
        // Stays false when the dialog does not open or has no alias page, since a failed ASSERT
        // inside the lambda leaves just the lambda. The check after the SendMessageA call turns
        // that into a failure.
        bool ran = false;
        gx::SetDialogResponder([&](HWND dialog, const std::string&) {
            HWND page = GetWindow(dialog, GW_CHILD);
            // The dialog's children are walked until one holds the command list; that control
            // marks the alias page among the other children.
            while (page && !GetDlgItem(page, IDC_PP_COMMANDS))
                page = GetWindow(page, GW_HWNDNEXT);
            ASSERT_TRUE(page);
            PageUser user(page);
            act(user);
            ran = true;
            gx::ClickDlgItem(dialog, IDOK);
        });
        EXPECT_EQ(SendMessageA(frame_, external_, 3, kHostAliasPageId), 1);
        EXPECT_TRUE(ran);
    }
    // The stored list is keyed by the full menu path and has commas without blanks: "Draw|Line"
    // gives "line,l" where the page shows "line, l".
    static std::string ListOf(const char* path) {
        CString list;
        commandAliasLists().Lookup(path, list);
        return std::string(list);
    }

    IUnknown* object_ = nullptr;
    HWND frame_ = nullptr;
    UINT external_ = 0;
    LONG base_ = 0;
    int answer_ = IDNO;
    std::vector<std::string> questions_;
};

TEST_F(AliasPageTest, CategoriesComeDepthFirstParentsFirstWithoutTheirMarks) {
    OnPage([&](PageUser& user) {
        EXPECT_EQ(user.Categories(), (std::vector<std::string>{"Draw", "Circle", "More", "View", "Edit",
                                                               "File", "Tools", "Extra", "SubMenu"}));
        // The first category is shown: its commands, not its submenus.
        EXPECT_EQ(user.Rows(), std::vector<std::string>{"Line = line, l"});
        user.ChooseCategory("More");
        EXPECT_EQ(user.Rows(), std::vector<std::string>{"Deep = "});
        user.ChooseCategory("SubMenu");
        EXPECT_EQ(user.Rows(), std::vector<std::string>{"Item = "});
        user.ChooseCategory("Edit");
        EXPECT_EQ(user.Rows(), (std::vector<std::string>{"Undo = undo, u", "Redo = redo", "Paste = paste",
                                                         "ACSelect = acselect"}));
        // Narrower than the list, the first column takes what the second and 24 pixels leave.
        const HWND list = user.Item(IDC_PP_COMMANDS);
        RECT client{};
        GetClientRect(list, &client);
        const int first = int(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
        const int second = int(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0));
        EXPECT_GT(second, 0);
        // With a client width of 400 and a second column of 150, for example, the first must be
        // 226.
        EXPECT_EQ(first, client.right - second - 24);
        const DWORD style = DWORD(GetWindowLongA(list, GWL_STYLE));
        EXPECT_EQ(style & (LVS_SINGLESEL | LVS_SHOWSELALWAYS), DWORD(LVS_SINGLESEL | LVS_SHOWSELALWAYS));
        const DWORD extended = DWORD(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
        EXPECT_EQ(extended & (LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES),
                  DWORD(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
    });
}

TEST_F(AliasPageTest, ARowShowsItsAliasesAndSetsTheButtons) {
    OnPage([&](PageUser& user) {
        EXPECT_FALSE(user.Enabled(IDC_PP_RESET));
        // No command has been chosen yet: typing alone turns Assign on, and choosing the row then
        // empties the field and turns it off again.
        user.TypeNewAlias("x");
        EXPECT_TRUE(user.Enabled(IDC_PP_ASSIGN)) << "typed with the focus";
        user.ChooseCommand("Line");
        EXPECT_EQ(user.Aliases(), (std::vector<std::string>{"line", "l"}));
        EXPECT_EQ(user.NewAlias(), "");
        EXPECT_FALSE(user.Enabled(IDC_PP_ASSIGN));
        EXPECT_TRUE(user.Enabled(IDC_PP_RESET));
        EXPECT_FALSE(user.Enabled(IDC_PP_REMOVE));
        EXPECT_FALSE(user.Enabled(IDC_PP_COPY));
        user.ChooseAlias(1);
        EXPECT_TRUE(user.Enabled(IDC_PP_REMOVE));
        EXPECT_TRUE(user.Enabled(IDC_PP_COPY));
        // Text set while the field has no focus enables nothing.
        SetFocus(user.Item(IDC_PP_COMMANDS));
        // Setting the text raises a change notification as typing does, so the focus is what tells
        // the two apart.
        SetWindowTextA(user.Item(IDC_PP_NEW_ALIAS), "y");
        EXPECT_FALSE(user.Enabled(IDC_PP_ASSIGN));
    });
}

// Assigning: what is asked, what the list shows afterwards and what the tables hold.
TEST_F(AliasPageTest, AssigningAsksOnlyForAnAliasAnotherCommandOwns) {
    const struct Row {
        const char* typed;
        int answer;
        bool asked;
        std::vector<std::string> shown; // the alias list afterwards
        const char* line;               // Draw|Line's list in the tables
        const char* redraw;             // View|Redraw's
    } rows[] = {
        {"l", IDNO, false, {"line", "l"}, "line,l", "redraw,r"},           // its own alias
        {"", IDNO, false, {"line", "l"}, "line,l", "redraw,r"},            // an empty text
        {"   ", IDNO, false, {"line", "l"}, "line,l", "redraw,r"},         // blanks alone
        {"ln", IDNO, false, {"line", "l", "ln"}, "line,l,ln", "redraw,r"}, // a free alias
        {"r", IDNO, true, {"line", "l"}, "line,l", "redraw,r"},            // taken, refused
        {"r", IDYES, true, {"line", "l", "r"}, "line,l,r", "redraw"},      // taken, given
    };
    for (const Row& row : rows) {
        // Each row starts from the default aliases, since the row before may have moved "r" from
        // Redraw or given "ln" to Line.
        commandClearAliases();
        commandMergeDefaultAliases(nullptr);
        questions_.clear();
        answer_ = row.answer;
        OnPage([&](PageUser& user) {
            user.ChooseCommand("Line");
            user.TypeNewAlias(row.typed);
            user.Click(IDC_PP_ASSIGN);
            EXPECT_EQ(user.Aliases(), row.shown) << row.typed;
            EXPECT_EQ(user.NewAlias(), "") << row.typed;
            EXPECT_EQ(user.SelectedRow(), 0) << row.typed;
            std::string shown;
            for (const std::string& alias : row.shown)
                shown += (shown.empty() ? "" : ", ") + alias;
            EXPECT_EQ(user.Cell(0, 1), shown) << row.typed;
        });
        EXPECT_EQ(questions_.size(), row.asked ? 1u : 0u) << row.typed;
        if (row.asked && !questions_.empty()) {
            EXPECT_EQ(questions_[0], "\"This alias is currently assigned to command\n\"View|Redraw\"\n\n"
                                     "Do you want to re-assign this alias?\"\n");
        }
        // A yes moves the alias: "r" joins Line's list and leaves Redraw with "redraw" alone. A no
        // leaves both lists as they were.
        EXPECT_EQ(ListOf("Draw|Line"), row.line) << row.typed;
        EXPECT_EQ(ListOf("View|Redraw"), row.redraw) << row.typed;
    }
}

// A command without aliases shows none (the engine answers its path in their place), and its first
// alias becomes its only one: the path never becomes an alias.
TEST_F(AliasPageTest, ACommandWithoutAliasesShowsNoneAndGetsItsFirst) {
    // Redo loses its single default, first from its own list and then from the known aliases, so
    // the page opens on a command that has none.
    commandUnassignAliases("Edit|Redo", "redo");
    commandRemoveAliases("redo");
    OnPage([&](PageUser& user) {
        user.ChooseCategory("Edit");
        EXPECT_EQ(user.Rows(), (std::vector<std::string>{"Undo = undo, u", "Redo = ", "Paste = paste",
                                                         "ACSelect = acselect"}));
        user.ChooseCommand("Redo");
        EXPECT_TRUE(user.Aliases().empty());
        user.TypeNewAlias("rd");
        user.Click(IDC_PP_ASSIGN);
        EXPECT_EQ(user.Aliases(), std::vector<std::string>{"rd"});
        EXPECT_EQ(user.Cell(1, 1), "rd");
    });
    EXPECT_TRUE(questions_.empty());
    EXPECT_EQ(ListOf("Edit|Redo"), "rd");
    CString holder;
    // The path itself is looked up as if it were an alias. Were it taken over with the first
    // assignment, it would be found here.
    EXPECT_FALSE(commandFindAlias("Edit|Redo", &holder));
}

TEST_F(AliasPageTest, RemoveNeedsTwoAliases) {
    OnPage([&](PageUser& user) {
        user.ChooseCategory("Edit");
        user.ChooseCommand("Redo");
        user.ChooseAlias(0);
        EXPECT_FALSE(user.Enabled(IDC_PP_REMOVE)) << "the only alias";
        user.Click(IDC_PP_REMOVE);
        EXPECT_EQ(user.Aliases(), std::vector<std::string>{"redo"});
        user.ChooseCommand("Undo");
        user.ChooseAlias(0);
        ASSERT_TRUE(user.Enabled(IDC_PP_REMOVE));
        user.Click(IDC_PP_REMOVE);
        EXPECT_EQ(user.Aliases(), std::vector<std::string>{"u"});
        EXPECT_EQ(user.Cell(0, 1), "u");
        EXPECT_FALSE(user.Enabled(IDC_PP_REMOVE));
    });
    EXPECT_EQ(ListOf("Edit|Undo"), "u");
    EXPECT_EQ(ListOf("Edit|Redo"), "redo");
}

TEST_F(AliasPageTest, ResetGivesTheDefaultsBackFromTheShownText) {
    commandUnassignAliases("Draw|Line", "line,l");
    commandRemoveAliases("line,l");
    commandSetAliases("Draw|Line", "dl");
    OnPage([&](PageUser& user) {
        EXPECT_EQ(user.Rows(), std::vector<std::string>{"Line = dl"});
        user.ChooseCommand("Line");
        user.TypeNewAlias("half");
        user.Click(IDC_PP_RESET);
        EXPECT_EQ(user.Cell(0, 1), "line, l");
        EXPECT_EQ(user.NewAlias(), "");
        // Split from "line, l": the second alias keeps its blank.
        EXPECT_EQ(user.Aliases(), (std::vector<std::string>{"line", " l"}));
    });
    // The blank of " l" belongs to the page's list; the table still gets the defaults without it.
    EXPECT_EQ(ListOf("Draw|Line"), "line,l");
    CString holder;
    EXPECT_FALSE(commandFindAlias("dl", &holder)) << "the old alias left the tables";
}

TEST_F(AliasPageTest, ResetAllForgetsTheSettingsAndRefillsTheCategory) {
    OnPage([&](PageUser& user) {
        user.ChooseCategory("Edit");
        user.ChooseCommand("Redo");
        user.TypeNewAlias("rd");
        user.Click(IDC_PP_ASSIGN);
        // Checked while the dialog is still open: Assign writes to the tables at once, without
        // waiting for OK.
        ASSERT_EQ(ListOf("Edit|Redo"), "redo,rd");
        user.Click(IDC_PP_RESET_ALL);
        EXPECT_EQ(user.Rows(), (std::vector<std::string>{"Undo = undo, u", "Redo = redo", "Paste = paste",
                                                         "ACSelect = acselect"}));
        EXPECT_TRUE(user.Aliases().empty());
        EXPECT_EQ(user.SelectedRow(), -1);
    });
    EXPECT_EQ(ListOf("Edit|Redo"), "redo");
    CString path;
    appGetSettingsPath(&path, nullptr);
    // The settings file is read whole after OK; the alias given before Reset All must not have
    // been left there.
    std::ifstream in(path.GetString());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("rd="), std::string::npos) << text.str();
}

// An unopened clipboard gives "(closed)", to tell it from one without text, which gives "". The
// length comes from the memory block less its terminator, so a two-byte block yields one
// character. The block belongs to the clipboard and is unlocked but not freed.
std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "(closed)";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        auto* memory = static_cast<HGLOBAL>(data);
        if (const char* bytes = static_cast<const char*>(GlobalLock(memory))) {
            text.assign(bytes, GlobalSize(memory) - 1);
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    return text;
}

// Copy, by its button and by Ctrl+C and Ctrl+Insert in the alias list, puts the alias without its
// blanks on the clipboard.
TEST_F(AliasPageTest, CopyPutsTheTrimmedAliasOnTheClipboard) {
    OnPage([&](PageUser& user) {
        user.ChooseCommand("Line");
        // Reset leaves the second alias as " l", which gives the copy a blank to trim.
        user.Click(IDC_PP_RESET);
        ASSERT_EQ(user.Aliases(), (std::vector<std::string>{"line", " l"}));
        user.ChooseAlias(1);
        user.Click(IDC_PP_COPY);
        EXPECT_EQ(ClipboardText(), "l");
        const struct {
            int alias;
            int key;
            const char* copied;
        } keys[] = {{0, 'C', "line"}, {1, VK_INSERT, "l"}};
        // The order matters: the button has left "l" on the clipboard, so Ctrl+C copies "line" and
        // Ctrl+Insert then goes back to "l". Each key has to change the contents to pass.
        for (const auto& k : keys) {
            user.ChooseAlias(k.alias);
            SetFocus(user.Item(IDC_PP_ALIASES));
            gx::PressKey(k.key, gx::kCtrl);
            gx::PumpMessages();
            EXPECT_EQ(ClipboardText(), k.copied) << k.key;
        }
    });
}

} // namespace commandspp_test
