// Tool Panels Setup: the button rules, the template list kept per template, new and deleted
// templates, and what the palette takes back on OK (expanded states of the toolbars that stayed).
#include "optionsdlg.h"
#include "resource.h"
#include "taskdeckdlg.h"

#include <coredb.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <hostpalettetools.h>
#include <hosttools.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace tpsetup {

// An id the dialog does not have gives a null window, which counts as not enabled.
bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// Lists the enabled buttons in a fixed order, each followed by a space, so all four together read
// "-> <- Up Down ". Expected strings therefore end in a space unless they are empty.
std::string Buttons(HWND dialog) {
    std::string out;
    for (const auto& [id, name] : {std::pair{IDC_SETUP_ADD, "->"}, std::pair{IDC_SETUP_REMOVE, "<-"},
                                   std::pair{IDC_SETUP_UP, "Up"}, std::pair{IDC_SETUP_DOWN, "Down"}})
        if (Enabled(dialog, id)) out += std::string(name) + " ";
    return out;
}

// Picks an entry as a user would. LB_SETCURSEL does not notify the parent, so LBN_SELCHANGE is
// sent by hand; without it the dialog would not update its buttons. A null text, or one not in the
// list, gives index -1, which clears the selection.
void Select(HWND dialog, int list, const char* text) {
    HWND control = GetDlgItem(dialog, list);
    const LRESULT index = text ? SendMessageA(control, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text)) : -1;
    SendMessageA(control, LB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
}

// Sends the notification alone and changes nothing in the list, so a double click acts on whatever
// Select picked before it.
void Notify(HWND dialog, int list, WORD code) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(list, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, list)));
}

// CB_SETCURSEL is silent towards the parent too, so the dialog learns of the new preset only
// through the CBN_SELENDOK sent here.
void ChoosePreset(HWND dialog, int index) {
    HWND combo = GetDlgItem(dialog, IDC_SETUP_PRESETS);
    SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SETUP_PRESETS, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

// Writes a list as text with a star before the selected entry, such as "Line;*Point;". With no
// selection LB_GETCURSEL answers -1, which matches no index, so no star appears.
std::string Items(HWND dialog, int list) {
    HWND control = GetDlgItem(dialog, list);
    std::string out;
    const int count = int(SendMessageA(control, LB_GETCOUNT, 0, 0));
    const int selected = int(SendMessageA(control, LB_GETCURSEL, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETTEXT is given no buffer size, so the names used in these tests have to stay below
        // 256 characters.
        char text[256] = "";
        SendMessageA(control, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        out += std::string(i == selected ? "*" : "") + text + ";";
    }
    return out;
}

// Builds a template from pairs of toolbar name and state, 1 for expanded and 0 for collapsed, in
// the order given.
CPanelTemplate Template(const char* name, std::initializer_list<std::pair<const char*, LONG>> panels) {
    CPanelTemplate t;
    t.m_name = name;
    for (const auto& [panel, state] : panels) t.AddPanel(panel, state);
    return t;
}

// Gives each test its own home folder, named after process and test, and a fresh application. The
// home is set before the application is made. Run drives a dialog directly, while tests that need
// the palette set up their own responder.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() / ("gx-tpsetup-" + std::to_string(::getpid()) + "_" +
                                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home_);
        HostSetHomeDir(home_.string());
        HostResetApplication();
        HostResetCommandIds();
        app_ = AppNewEx(nullptr, 0, "", 0, "tools", 0, nullptr, &object_);
        HostAddDrawingToolbars(app_);
        frame_ = AppGetWindow(app_);
    }
    void TearDown() override {
        // The responder holds references to locals of a call that has ended by now, so it is
        // dropped before anything else is torn down.
        gx::SetDialogResponder(nullptr);
        if (object_) object_->Release();
        HostResetApplication();
        HostResetCommandIds();
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
    // Runs the dialog over the templates with the user's steps; the dialog's answer.
    INT_PTR Run(COptionsDlg& dialog, const std::function<void(HWND)>& user) {
        // The responder is called for the name box as well as for the setup dialog, and tells them
        // apart by template name. A click on New inside the user's steps opens the name box, so
        // this can be entered again before user returns.
        gx::SetDialogResponder([&](HWND window, const std::string& name) {
            if (name == "#26033") {
                SetWindowTextA(GetDlgItem(window, 1002), answer_.c_str());
                gx::ClickDlgItem(window, answer_.empty() ? IDCANCEL : IDOK);
                return;
            }
            user(window);
        });
        // Has to live until DoModal returns, since the dialog's template is looked up in the
        // resource module it makes current.
        CTaskDeckResourceScope resources;
        return dialog.DoModal();
    }

    std::filesystem::path home_;
    AppStruct* app_ = nullptr;
    IUnknown* object_ = nullptr;
    HWND frame_ = nullptr;
    std::string answer_; // the name typed into the input box ("" cancels it)
};

TEST_F(SetupTest, ButtonRules) {
    COptionsDlg dialog;
    dialog.m_hMainWnd = frame_;
    dialog.m_templates = {Template("A", {{"Line", 1}, {"Arc", 0}, {"Point", 1}})};
    dialog.m_current = "A";
    std::vector<std::string> seen;
    // The steps only record what they see; the whole sequence is compared after the dialog has
    // closed, so a failure shows every stage at once.
    const INT_PTR answer = Run(dialog, [&](HWND d) {
        seen.push_back(Buttons(d));
        Select(d, IDC_SETUP_TOOLBARS, "Line"); // already in the template
        seen.push_back(Buttons(d));
        Select(d, IDC_SETUP_TOOLBARS, "Dimension");
        seen.push_back(Buttons(d));
        // With Dimension still chosen on the left, the first entry allows Down but not Up, the
        // last Up but not Down, and the middle one both. Clearing the selection leaves only "-> ".
        Select(d, IDC_SETUP_TEMPLATE, "Line");
        seen.push_back(Buttons(d));
        Select(d, IDC_SETUP_TEMPLATE, "Point");
        seen.push_back(Buttons(d));
        Select(d, IDC_SETUP_TEMPLATE, "Arc");
        seen.push_back(Buttons(d));
        Select(d, IDC_SETUP_TEMPLATE, nullptr);
        seen.push_back(Buttons(d));
        // Focus in one list clears the other's selection.
        Select(d, IDC_SETUP_TEMPLATE, "Arc");
        // Only the notification is sent, without moving the focus; the star missing from the
        // recorded list shows that Arc was deselected.
        Notify(d, IDC_SETUP_TOOLBARS, LBN_SETFOCUS);
        seen.push_back(Items(d, IDC_SETUP_TEMPLATE));
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(answer, IDCANCEL);
    // The toolbar chosen stays chosen while template items are picked.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "", "-> ", "-> <- Down ", "-> <- Up ", "-> <- Up Down ", "-> ",
                                              "Line;Arc;Point;"}));
}

// Each row: what the user does in a run over the templates Sketch-like "S" (Line 1, Arc 0, Point 1) and
// "T" (Curve 1); the templates the palette keeps after OK, with states.
TEST_F(SetupTest, EditsAndTheMergeOnOk) {
    // One scenario: the name to type into the name box, where empty cancels it, the steps in the
    // dialog, and the palette's templates afterwards as text.
    struct Row {
        const char* what;
        std::string typed;
        std::function<void(HWND)> user;
        const char* expected;
    };
    const Row rows[] = {
        {"reordered: each toolbar keeps its state", "",
         [](HWND d) {
             // Point moves from index 2 to 1 to 0 and stays selected. States follow the names:
             // kept by position, 1 0 1 would have given Line=0 and Arc=1 in the new order.
             Select(d, IDC_SETUP_TEMPLATE, "Point");
             gx::ClickDlgItem(d, IDC_SETUP_UP);
             gx::ClickDlgItem(d, IDC_SETUP_UP);
             gx::ClickDlgItem(d, IDC_SETUP_UP); // disabled at the top
             EXPECT_EQ(Items(d, IDC_SETUP_TEMPLATE), "*Point;Line;Arc;");
             gx::ClickDlgItem(d, IDOK);
         },
         "S: Point=1 Line=1 Arc=0 | T: Curve=1 | current S"},
        {"added and removed; the added one starts collapsed", "",
         [](HWND d) {
             // A toolbar is added at the end and becomes the selection.
             Select(d, IDC_SETUP_TOOLBARS, "Dimension");
             gx::ClickDlgItem(d, IDC_SETUP_ADD);
             EXPECT_EQ(Items(d, IDC_SETUP_TEMPLATE), "Line;Arc;Point;*Dimension;");
             Select(d, IDC_SETUP_TEMPLATE, "Arc");
             // A double click removes here. Arc leaves index 1, and the selection stays at that
             // index, which is now Point.
             Notify(d, IDC_SETUP_TEMPLATE, LBN_DBLCLK);
             EXPECT_EQ(Items(d, IDC_SETUP_TEMPLATE), "Line;*Point;Dimension;");
             Select(d, IDC_SETUP_TEMPLATE, "Dimension");
             gx::ClickDlgItem(d, IDC_SETUP_REMOVE);
             EXPECT_EQ(Items(d, IDC_SETUP_TEMPLATE), "Line;*Point;") << "the new last";
             Select(d, IDC_SETUP_TOOLBARS, "Dimension");
             // In the toolbars list a double click adds. Dimension was removed a moment ago and
             // comes back with state 0.
             Notify(d, IDC_SETUP_TOOLBARS, LBN_DBLCLK);
             gx::ClickDlgItem(d, IDOK);
         },
         "S: Line=1 Point=1 Dimension=0 | T: Curve=1 | current S"},
        {"a new template and edits to two templates in one run", "New",
         [](HWND d) {
             // This edit to S has to survive the switch to the new template. Line ends as 0 in New
             // although it is 1 in S, because states are carried over within a template and not
             // between them.
             Select(d, IDC_SETUP_TEMPLATE, "Arc");
             gx::ClickDlgItem(d, IDC_SETUP_REMOVE);
             gx::ClickDlgItem(d, IDC_SETUP_NEW);
             EXPECT_EQ(Items(d, IDC_SETUP_TEMPLATE), "");
             Select(d, IDC_SETUP_TOOLBARS, "Line");
             gx::ClickDlgItem(d, IDC_SETUP_ADD);
             gx::ClickDlgItem(d, IDOK);
         },
         "S: Line=1 Point=1 | T: Curve=1 | New: Line=0 | current New"},
        {"a name taken is accepted; the name finds the first template", "T",
         [](HWND d) {
             // The new template goes to index 2, but its list is looked up by name and so shows
             // the Curve of the T at index 1. The appended one stays empty, hence the bare "T:" in
             // the result.
             gx::ClickDlgItem(d, IDC_SETUP_NEW);
             EXPECT_EQ(Items(d, IDC_SETUP_TEMPLATE), "Curve;");
             EXPECT_EQ(SendMessageA(GetDlgItem(d, IDC_SETUP_PRESETS), CB_GETCURSEL, 0, 0), 2);
             gx::ClickDlgItem(d, IDOK);
         },
         "S: Line=1 Arc=0 Point=1 | T: Curve=1 | T: | current T"},
        {"a cancelled name changes nothing", "",
         [](HWND d) {
             gx::ClickDlgItem(d, IDC_SETUP_NEW);
             EXPECT_EQ(SendMessageA(GetDlgItem(d, IDC_SETUP_PRESETS), CB_GETCOUNT, 0, 0), 2);
             gx::ClickDlgItem(d, IDOK);
         },
         "S: Line=1 Arc=0 Point=1 | T: Curve=1 | current S"},
        {"another preset, then deleting it selects the entry now at its index", "",
         [](HWND d) {
             ChoosePreset(d, 1);
             EXPECT_EQ(Items(d, IDC_SETUP_TEMPLATE), "Curve;");
             ChoosePreset(d, 0);
             // Once S is gone, T moves down to index 0, so keeping the index selects T and makes
             // it current.
             gx::ClickDlgItem(d, IDC_SETUP_DELETE);
             EXPECT_EQ(Items(d, IDC_SETUP_TEMPLATE), "Curve;");
             gx::ClickDlgItem(d, IDOK);
         },
         "T: Curve=1 | current T"},
        {"deleting every template leaves current empty", "",
         [](HWND d) {
             gx::ClickDlgItem(d, IDC_SETUP_DELETE);
             gx::ClickDlgItem(d, IDC_SETUP_DELETE);
             // There are only two templates, so this third click meets an empty list and must do
             // no harm.
             gx::ClickDlgItem(d, IDC_SETUP_DELETE);
             gx::ClickDlgItem(d, IDOK);
         },
         "current "},
        {"Cancel drops the copy", "",
         [](HWND d) {
             gx::ClickDlgItem(d, IDC_SETUP_DELETE);
             gx::ClickDlgItem(d, IDCANCEL);
         },
         "S: Line=1 Arc=0 Point=1 | T: Curve=1 | current S"},
    };
    for (const Row& row : rows) {
        HWND area = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 150, 300, nullptr, nullptr, nullptr, nullptr);
        auto* palette = new CTaskDeckDlg;
        ASSERT_TRUE(palette->Create(CWnd::FromHandle(area)));
        // Assigned after Create, so each row starts from these two templates whatever the window
        // set up for itself.
        palette->m_templates = {Template("S", {{"Line", 1}, {"Arc", 0}, {"Point", 1}}), Template("T", {{"Curve", 1}})};
        palette->m_current = "S";
        answer_ = row.typed;
        gx::SetDialogResponder([&](HWND window, const std::string& name) {
            if (name == "#26033") {
                SetWindowTextA(GetDlgItem(window, 1002), answer_.c_str());
                gx::ClickDlgItem(window, answer_.empty() ? IDCANCEL : IDOK);
                return;
            }
            row.user(window);
        });
        // SendMessage returns only when the command handler is done, with the setup dialog closed,
        // so the result can be read straight away.
        SendMessageA(palette->m_hWnd, WM_COMMAND, ID_PANELS_SETUP, 0);
        std::string got;
        for (const CPanelTemplate& t : palette->m_templates) {
            got += std::string(t.m_name) + ":";
            // Names and states are parallel lists, so one index serves both. A template reads like
            // "S: Line=1 Arc=0 Point=1 | ".
            for (size_t j = 0; j < t.m_panels.size(); ++j)
                got += " " + std::string(t.m_panels[j]) + "=" + std::to_string(t.m_states[j]);
            got += " | ";
        }
        got += "current " + std::string(palette->m_current);
        EXPECT_EQ(got, row.expected) << row.what;
        // Takes the palette's window with it, so the palette is read into got first and not
        // touched afterwards.
        DestroyWindow(area);
    }
}

} // namespace tpsetup
