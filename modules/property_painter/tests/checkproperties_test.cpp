// The "Select Properties To Copy" dialog under the dialog responder: what it shows of the painter's
// marks map, Check All and Uncheck All, OK writing every box, Cancel writing nothing, and the buttons
// without the service's second interface.
#include "checkproperties.h"
#include "resource.h"
#include "treefixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace propertytreetest;

using CheckPropertiesTest = PropertyTreeTest;

// Runs the dialog on the line and the map: the responder notes what the tree shows, clicks the
// buttons in turn and notes the tree again.
struct DialogRun {
    INT_PTR result = 0;
    std::string shown;   // when the dialog opened
    std::string clicked; // after the buttons but the last
};

DialogRun RunDialog(GraphicStruct* source, PropertyMarksMap* marks, const std::vector<int>& buttons,
              const char* picture = nullptr) {
    DialogRun run;
    CCheckProperties dialog(source, marks, nullptr);
    gx::SetDialogResponder([&](HWND window, const std::string&) {
        run.shown = Describe(dialog.m_tree);
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (i + 1 == buttons.size()) {
                run.clicked = Describe(dialog.m_tree);
                if (picture) {
                    gx::PumpMessages();
                    SavePicture(window, picture);
                }
            }
            EXPECT_TRUE(gx::ClickDlgItem(window, buttons[i])) << buttons[i];
        }
    });
    run.result = dialog.DoModal();
    gx::SetDialogResponder(nullptr);
    EXPECT_EQ(dialog.m_tree.GetSafeHwnd(), nullptr); // the dialog's tree lived for the run
    return run;
}

constexpr const char* kShown = "Pen[ ]#11{Color[x]#1 Style[ ]#2 Width[x]#3} Layer[x]#13{Layer[x]#5}";
constexpr const char* kAllChecked = "Pen[x]#11{Color[x]#1 Style[x]#2 Width[x]#3} Layer[x]#13{Layer[x]#5}";
constexpr const char* kNoneChecked = "Pen[ ]#11{Color[ ]#1 Style[ ]#2 Width[ ]#3} Layer[ ]#13{Layer[ ]#5}";

TEST_F(CheckPropertiesTest, CheckAllUncheckAllOkAndCancel) {
    const std::vector<std::string> allOn{"SetGroupFlags(0, 1)", "SetItemFlags(0, 0, 1)", "SetItemFlags(0, 1, 1)",
                                         "SetItemFlags(0, 2, 1)", "SetGroupFlags(2, 1)", "SetItemFlags(2, 0, 1)"};
    const std::vector<std::string> allOff{"SetGroupFlags(0, 0)", "SetItemFlags(0, 0, 0)", "SetItemFlags(0, 1, 0)",
                                          "SetItemFlags(0, 2, 0)", "SetGroupFlags(2, 0)", "SetItemFlags(2, 0, 0)"};
    const std::vector<std::string> asShown{"SetGroupFlags(0, 0)", "SetItemFlags(0, 0, 1)", "SetItemFlags(0, 1, 0)",
                                           "SetItemFlags(0, 2, 1)", "SetGroupFlags(2, 1)", "SetItemFlags(2, 0, 1)"};
    struct Case {
        const char* name;
        bool markAll; // the service answers its second interface
        std::vector<int> buttons;
        INT_PTR result;
        const char* clicked;
        std::vector<std::string> writes;
        Marks marks; // the painter's map afterwards
    };
    // The map holds the line's properties but Own's (id 4): the dialog shows only what the map holds.
    const Marks before{{1, 0}, {2, 0}, {3, 0}, {5, 0}};
    const Case cases[] = {
        {"Check All, Cancel", true, {IDC_CHECK_ALL, IDCANCEL}, IDCANCEL, kAllChecked, {}, before},
        {"Check All, OK", true, {IDC_CHECK_ALL, IDOK}, IDOK, kAllChecked, allOn, {{1, 1}, {2, 1}, {3, 1}, {5, 1}}},
        {"Uncheck All, OK", true, {IDC_UNCHECK_ALL, IDOK}, IDOK, kNoneChecked, allOff, {{1, 0}, {2, 0}, {3, 0}, {5, 0}}},
        {"OK", true, {IDOK}, IDOK, kShown, asShown, {{1, 1}, {2, 0}, {3, 1}, {5, 1}}},
        {"no second interface: Check All, OK", false, {IDC_CHECK_ALL, IDOK}, IDOK, kShown, asShown,
         {{1, 1}, {2, 0}, {3, 1}, {5, 1}}},
        {"no second interface: Uncheck All, OK", false, {IDC_UNCHECK_ALL, IDOK}, IDOK, kShown, asShown,
         {{1, 1}, {2, 0}, {3, 1}, {5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostSetPropertyMarkGroups(app_, TestGroups());
        HostSetPropertyMarkInterfaces(app_, true, c.markAll);
        HostTakePropertyMarkWrites(app_);
        Load(map_, before);
        const DialogRun run = RunDialog(line_, &map_, c.buttons);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.shown, kShown);
        EXPECT_EQ(run.clicked, c.clicked);
        EXPECT_EQ(HostTakePropertyMarkWrites(app_), c.writes);
        EXPECT_EQ(Contents(map_), c.marks);
    }
    const std::vector<gx::DialogRecord> log = gx::DialogLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().caption, "Select Properties To Copy");
    EXPECT_TRUE(log.back().answered);
}

TEST_F(CheckPropertiesTest, AUserChecksAGroupInThePictureAndWithoutTheServiceSeesNothing) {
    // Clicks on the boxes of the dialog's tree behave as in the pane; the map waits for OK.
    Load(map_, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    CCheckProperties dialog(line_, &map_, nullptr);
    gx::SetDialogResponder([&](HWND window, const std::string&) {
        RECT label{};
        ASSERT_TRUE(dialog.m_tree.GetItemRect(propertytreetest::Find(dialog.m_tree, "Pen"), &label, TRUE));
        POINT p{label.left - 8, (label.top + label.bottom) / 2};
        dialog.m_tree.ClientToScreen(&p);
        gx::MouseDown(gx::MouseButton::Left, p);
        gx::MouseUp(gx::MouseButton::Left, p);
        gx::PumpMessages();
        EXPECT_EQ(propertytreetest::Describe(dialog.m_tree), "Pen[x]#11{Color[x]#1 Style[x]#2 Width[x]#3} Layer[x]#13{Layer[x]#5} "
                                           "Own[ ]#15{PenScale[x]#4}");
        EXPECT_EQ(Contents(map_), (Marks{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
        gx::PumpMessages();
        SavePicture(window, "check_properties.png");
        gx::ClickDlgItem(window, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    gx::SetDialogResponder(nullptr);
    EXPECT_TRUE(HostTakePropertyMarkWrites(app_).empty());
    // Without the service the tree is empty; OK then writes nothing and leaves the map.
    HostSetPropertyMarkService(app_, false);
    const DialogRun run = RunDialog(line_, &map_, {IDC_CHECK_ALL, IDOK});
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.shown, "");
    EXPECT_EQ(Contents(map_), (Marks{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
}

} // namespace
