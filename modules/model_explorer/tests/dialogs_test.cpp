// The options dialog and the name dialog as a person sees and uses them; pictures in
// test-output/model_explorer of the build folder.
#include "optionsdlg.h"
#include "resource.h"

#include <gxwin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Finds the module through this function's own address, so the answer is the binary these tests
// are linked into. SetUp makes it the resource module, where the dialog templates are then looked
// up.
HINSTANCE TestModule() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&TestModule));
}

// Creates the folder on demand; a folder that exists already is no error, so each test can call
// this on its own.
std::string Picture(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "model_explorer";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// A fatal check here returns only from this helper, so the responder that called it goes on to its
// click. The bitmap is the caller's to delete once it is saved.
void SaveSnapshot(HWND window, const std::string& path) {
    HBITMAP picture = gx::WindowSnapshot(window);
    ASSERT_NE(picture, nullptr);
    std::string error;
    EXPECT_TRUE(gx::SavePng(picture, path, &error)) << error;
    DeleteObject(picture);
}

// pngcheck reads the picture (skipped when it is missing, except under CI).
void CheckPng(const std::string& path) {
    if (!std::filesystem::exists("/usr/bin/pngcheck")) {
        if (std::getenv("CI")) {
            ADD_FAILURE() << "pngcheck is missing";
        }
        return;
    }
    EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + path).c_str()), 0) << path;
}

// Only BST_CHECKED counts: an indeterminate box reads as false, and so does an id the dialog
// lacks.
bool Checked(HWND d, int id) {
    return IsDlgButtonChecked(d, id) == BST_CHECKED;
}


constexpr int kKindBoxes[] = {IDC_SHOW_LAYERS, IDC_SHOW_WORKPLANES, IDC_SHOW_VIEWS, IDC_SHOW_CAMERAS,
                              IDC_SHOW_LIGHTS, IDC_SHOW_GRAPHICS, IDC_SHOW_CATEGORIES};

} // namespace

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResourceHandle(TestModule()); }
    // The responders capture a test's locals by reference, so none may stay installed after the
    // test has returned.
    void TearDown() override {
        gx::SetDialogResponder(nullptr);
        AfxSetResourceHandle(nullptr);
    }
};

TEST_F(Dialogs, OptionsWithInitialValuesTurnTheMaskInto0xFDF) {
    COptionsDlg dialog;
    const std::string path = Picture("options.png");
    // The responder runs while DoModal is open and stands in for the person. It uses no fatal
    // check of its own, so a failed expectation still reaches the OK click that closes the dialog.
    gx::SetDialogResponder([&](HWND d, const std::string& name) {
        EXPECT_EQ(name, "#2000");
        char caption[64] = "";
        GetWindowTextA(d, caption, sizeof caption);
        EXPECT_STREQ(caption, "Model Explorer Options");
        EXPECT_TRUE(Checked(d, IDC_LEFT_ACTIVATE));
        EXPECT_FALSE(Checked(d, IDC_LEFT_PROPERTIES));
        EXPECT_TRUE(Checked(d, IDC_RIGHT_PROPERTIES));
        EXPECT_FALSE(Checked(d, IDC_RIGHT_ACTIVATE));
        EXPECT_TRUE(Checked(d, IDC_NAME_CONFIRMATION));
        EXPECT_TRUE(Checked(d, IDC_SHOW_TOOLBAR));
        EXPECT_TRUE(Checked(d, IDC_SHOW_TREE));
        for (int id : kKindBoxes) {
            EXPECT_TRUE(Checked(d, id)) << id;
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, id))) << id;
        }
        // No properties info was given to this dialog, unlike in the field test below.
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_FIELD_LIST)));
        SaveSnapshot(d, path);
        gx::ClickDlgItem(d, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_dwShownKinds, 0xFDFu); // kinds 6 and 13-16 end cleared
    // The action values follow the radio buttons: 0 activates, 1 selects, 2 shows properties.
    EXPECT_EQ(dialog.m_nLeftAction, 0);
    EXPECT_EQ(dialog.m_nRightAction, 2);
    EXPECT_EQ(dialog.m_bNameConfirmation, 1);
    EXPECT_EQ(dialog.m_bShowToolbar, 1);
    EXPECT_EQ(dialog.m_bShowTree, 1);
    CheckPng(path);
}

TEST_F(Dialogs, OptionsReadOneBitPerKindBoxAndWriteItsBits) {
    // Each box read from its bit alone, then written back with its pair of bits.
    const struct {
        // A box reads one bit and may write two: 0x1 gives 0x3, while 0x2 alone leaves the box
        // unchecked and is lost. 0x15 is 0x1, 0x4 and 0x10, which become 0x3, 0xC and 0x10,
        // together 0x1F.
        DWORD mask;
        // Fixed kinds grey the boxes, yet OK still rewrites the mask from them, as 0x15 to 0x1F
        // shows.
        BOOL fixed;
        DWORD result;
    } cases[] = {
        {0x1, FALSE, 0x3},   {0x2, FALSE, 0x0},     {0x4, FALSE, 0xC},   {0x40, FALSE, 0xC0},
        {0x100, FALSE, 0x300}, {0xF000, FALSE, 0x0}, {0x15, TRUE, 0x1F}, {0xC00, TRUE, 0xC00},
    };
    for (const auto& c : cases) {
        COptionsDlg dialog;
        dialog.m_dwShownKinds = c.mask;
        dialog.m_bKindsFixed = c.fixed;
        dialog.m_bShowTree = 0;
        gx::SetDialogResponder([&](HWND d, const std::string&) {
            for (int id : kKindBoxes)
                EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, id)) != FALSE, !c.fixed) << id;
            // The tree box is greyed together with the kinds, but its value of 0 must survive the
            // OK.
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, IDC_SHOW_TREE)) != FALSE, !c.fixed);
            EXPECT_FALSE(Checked(d, IDC_SHOW_TREE));
            gx::ClickDlgItem(d, IDOK);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_dwShownKinds, c.result) << std::hex << c.mask;
        EXPECT_EQ(dialog.m_bShowTree, 0);
    }
}

TEST_F(Dialogs, OptionsExchangeActionsAndHideUncheckedFields) {
    CPropertiesInfo info;
    // The repeated "Visible" must give one line only, so the list holds Name at 0, Visible at 1
    // and Color at 2.
    for (const char* name : {"Name", "Visible", "Color", "Visible"}) {
        SPropInfo p;
        p.strName = name;
        info.Add(p);
    }
    COptionsDlg dialog;
    dialog.m_pPropertiesInfo = &info;
    dialog.m_nLeftAction = 1;
    // Two entries share a name and both have flag bit 1, which hides the field. The second also
    // has bit 2, to show that other flags are left alone.
    dialog.m_ControlsSettings.Add("Color", 2, 80, 16, 1, 0);
    dialog.m_ControlsSettings.Add("Color", 5, 60, 16, 3, 0);
    gx::SetDialogResponder([&](HWND d, const std::string&) {
        EXPECT_TRUE(Checked(d, IDC_LEFT_SELECTBY));
        // Checked first, because the lines below index rows up to 2.
        ASSERT_EQ(dialog.m_FieldList.GetCount(), 3); // no duplicate line
        EXPECT_EQ(dialog.m_FieldList.GetCheck(0), 1);
        EXPECT_EQ(dialog.m_FieldList.GetCheck(2), 0); // Color is hidden
        dialog.m_FieldList.SetCheck(1, 0);           // hide Visible
        dialog.m_FieldList.SetCheck(2, 1);           // show Color
        gx::ClickDlgItem(d, IDC_LEFT_PROPERTIES);
        gx::ClickDlgItem(d, IDC_RIGHT_ACTIVATE);
        // A click toggles a check box; this one and the toolbar's start checked, so both end at 0.
        gx::ClickDlgItem(d, IDC_NAME_CONFIRMATION);
        gx::ClickDlgItem(d, IDC_SHOW_TOOLBAR);
        gx::ClickDlgItem(d, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nLeftAction, 2);
    EXPECT_EQ(dialog.m_nRightAction, 0);
    EXPECT_EQ(dialog.m_bNameConfirmation, 0);
    EXPECT_EQ(dialog.m_bShowToolbar, 0);
    CControlsSettings& s = dialog.m_ControlsSettings;
    // The two Color entries stay and Visible gains one, as it is now hidden. Name is shown and had
    // no entry, so none is made for it.
    ASSERT_EQ(s.GetSize(), 3);
    // Showing Color clears bit 1 in both entries: 1 becomes 0 and 3 becomes 2.
    EXPECT_EQ(s.GetAt(0).dwFlags, 0u); // every entry of the name
    EXPECT_EQ(s.GetAt(1).dwFlags, 2u);
    EXPECT_STREQ(s.GetAt(2).strName, "Visible");
    EXPECT_EQ(s.GetAt(2).nIndex, -1);
    EXPECT_EQ(s.GetAt(2).dwFlags, 1u);

    CControlsSettings copy;
    // An entry already in the target, which the copy must replace rather than append to.
    copy.Add("old", 0, 0, 0, 0, 9);
    // A value that must not travel: the copied entry's dwData is expected to be 0, while its name
    // and width are kept.
    s.GetAt(0).dwData = 7;
    CopyControlsSettings(s, copy);
    ASSERT_EQ(copy.GetSize(), 3);
    EXPECT_STREQ(copy.GetAt(0).strName, "Color");
    EXPECT_EQ(copy.GetAt(0).cx, 80);
    EXPECT_EQ(copy.GetAt(0).dwData, 0u);
}

TEST_F(Dialogs, NameDialogWithPromptAndProposal) {
    CStringDialog dialog(IDD_MODELEXPLORER_NAME, "New Layer", IDC_NAME_EDIT, "Layer_2");
    const std::string path = Picture("name.png");
    gx::SetDialogResponder([&](HWND d, const std::string& name) {
        EXPECT_EQ(name, "#3001");
        char text[64] = "";
        GetWindowTextA(d, text, sizeof text);
        EXPECT_STREQ(text, "New Layer");
        GetWindowTextA(GetDlgItem(d, IDC_NAME_EDIT), text, sizeof text);
        EXPECT_STREQ(text, "Layer_2");
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_NAME_EDIT));
        // Taken before the text is changed, so the picture shows the proposed name.
        SaveSnapshot(d, path);
        SetWindowTextA(GetDlgItem(d, IDC_NAME_EDIT), "Walls, ground floor");
        gx::ClickDlgItem(d, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_STREQ(dialog.GetText(), "Walls, ground floor");
    CheckPng(path);

    // Cancelling discards what was typed: GetText still answers the proposal.
    CStringDialog cancelled(IDD_MODELEXPLORER_NAME, "Rename", IDC_NAME_EDIT, "Old");
    gx::SetDialogResponder([](HWND d, const std::string&) {
        SetWindowTextA(GetDlgItem(d, IDC_NAME_EDIT), "New");
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_STREQ(cancelled.GetText(), "Old");
}
