// The publish dialog played by a user: the rows and their check boxes, the button states, the in-place
// drop-downs, the folders, Browse, Options, the viewer warning and Publish.
#include "dialogfixture.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <fstream>

namespace publishdlg_test {

using webpubtest::ClickAt;
using webpubtest::Enabled;

class PublishDialog : public webpubtest::PublishDialogTest {
protected:
    // The dialog over the drawing, played by `user`.
    INT_PTR Play(CDefaultDlg& dialog, const std::function<void(HWND)>& user) {
        dialog.m_pDrawing = drawing_;
        return Run(dialog, user);
    }
    static void Choose(int key, int times = 1) {
        for (int i = 0; i < times; ++i)
            gx::PressKey(key);
        gx::PumpMessages();
    }
    static std::string States(HWND d) {
        std::string s;
        for (int row = 0; row < Rows(d); ++row)
            s += Checked(d, row) ? "x" : "-";
        return s + " publish " + std::to_string(Enabled(d, IDOK)) + " all " +
               std::to_string(Enabled(d, IDC_WP_ALL_IN_ONE_PAGE)) + " full " + std::to_string(Enabled(d, IDC_WP_FULL_SIZED));
    }
};

// The drawing's active space is the row checked at opening, the rows list the model space and the
// paper spaces in host order.
TEST_F(PublishDialog, OpensOnTheActiveSpace) {
    for (const int active : {2, 0}) {
        SCOPED_TRACE(active);
        IDispatch* drawing = Obj(Obj(app_object_, u"Drawings"), u"Add");
        drawing_->Release();
        ASSERT_EQ(drawing->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&drawing_)), S_OK);
        LONG handle = 0;
        drawing_->get__Handle(&handle);
        host_ = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
        TwoSheets(active);
        CDefaultDlg dialog;
        EXPECT_EQ(Play(dialog,
                       [&](HWND d) {
                           ASSERT_EQ(Rows(d), 3);
                           EXPECT_EQ(Cell(d, 0, 1), "Model space");
                           EXPECT_EQ(Cell(d, 1, 1), "Sheet 1");
                           EXPECT_EQ(Cell(d, 2, 1), "Sheet 2");
                           for (int row = 0; row < 3; ++row) {
                               EXPECT_EQ(Cell(d, row, 2), "JPG");
                               EXPECT_EQ(Cell(d, row, 3), "Default");
                           }
                           EXPECT_EQ(States(d), std::string(active == 2 ? "--x" : "x--") + " publish 1 all 0 full 1");
                           gx::ClickDlgItem(d, IDCANCEL);
                       }),
                  IDCANCEL);
        EXPECT_TRUE(dialog.m_aPages.IsEmpty());
    }
}

// Without a drawing nothing loads: no rows, Publish stays disabled.
TEST_F(PublishDialog, WithoutADrawingTheListIsEmpty) {
    CDefaultDlg dialog;
    Run(dialog, [&](HWND d) {
        EXPECT_EQ(Rows(d), 0);
        EXPECT_FALSE(Enabled(d, IDOK));
        gx::ClickDlgItem(d, IDCANCEL);
    });
}

// Check boxes drive Publish and "All spaces in one page"; the raster formats drive "Add full sized
// image", as the cells change through the drop-downs.
TEST_F(PublishDialog, CheckStatesAndEnabledStates) {
    TwoSheets(1);
    CDefaultDlg dialog;
    Play(dialog, [&](HWND d) {
        EXPECT_EQ(States(d), "-x- publish 1 all 0 full 1");
        ClickCheckBox(d, 2);
        EXPECT_EQ(States(d), "-xx publish 1 all 1 full 1");
        ClickCheckBox(d, 1);
        EXPECT_EQ(States(d), "--x publish 1 all 0 full 1");
        ClickCheckBox(d, 2);
        EXPECT_EQ(States(d), "--- publish 0 all 0 full 0");
        // Every row in DWF: no raster format checked.
        for (int row = 0; row < 3; ++row) {
            OpenCell(d, row, 2);
            ASSERT_NE(DropDown(d), nullptr);
            Choose(VK_DOWN, 3);
            Choose(VK_RETURN);
            EXPECT_EQ(Cell(d, row, 2), "DWF");
        }
        ClickCheckBox(d, 0);
        ClickCheckBox(d, 2);
        EXPECT_EQ(States(d), "x-x publish 1 all 1 full 0");
        OpenCell(d, 2, 2);
        Choose(VK_UP, 1);
        Choose(VK_RETURN);
        EXPECT_EQ(Cell(d, 2, 2), "PNG");
        EXPECT_EQ(States(d), "x-x publish 1 all 1 full 1");
        webpubtest::SaveSnapshot(d, "publish.png");
        gx::ClickDlgItem(d, IDCANCEL);
    });
}

// The format drop-down offers the enabled formats, without WRL and MTX for paper spaces, with the
// row's format selected; the layout drop-down offers Default and Custom.
TEST_F(PublishDialog, DropDownEntries) {
    TwoSheets(0);
    Put("JPG", "0");
    Put("wrl", "1");
    Put("MTX", "1");
    Put("PNG", "1");
    CDefaultDlg dialog;
    Play(dialog, [&](HWND d) {
        OpenCell(d, 0, 2);
        ASSERT_NE(DropDown(d), nullptr);
        EXPECT_EQ(DropDownEntries(d), (std::vector<std::string>{"PNG", "WRL", "MTX"}));
        Choose(VK_DOWN, 2);
        Choose(VK_RETURN);
        EXPECT_EQ(DropDown(d), nullptr);
        EXPECT_EQ(Cell(d, 0, 2), "MTX");
        // The entry shown selected is the row's format, even after the 3D formats.
        OpenCell(d, 0, 2);
        EXPECT_EQ(SendMessageA(DropDown(d), CB_GETCURSEL, 0, 0), 2);
        Choose(VK_ESCAPE);
        OpenCell(d, 1, 2);
        EXPECT_EQ(DropDownEntries(d), (std::vector<std::string>{"PNG"}));
        EXPECT_EQ(SendMessageA(DropDown(d), CB_GETCURSEL, 0, 0), 0);
        Choose(VK_ESCAPE);
        OpenCell(d, 2, 3);
        EXPECT_EQ(DropDownEntries(d), (std::vector<std::string>{"Default", "Custom"}));
        Choose(VK_ESCAPE);
        // The name column opens nothing.
        OpenCell(d, 2, 1);
        EXPECT_EQ(DropDown(d), nullptr);
        gx::ClickDlgItem(d, IDCANCEL);
    });
}

// Enter keeps the chosen entry, Escape leaves the cell as it was, losing the focus keeps the entry
// shown; neither key reaches the dialog.
TEST_F(PublishDialog, DropDownEnterEscapeAndFocusLoss) {
    TwoSheets(1);
    CDefaultDlg dialog;
    const INT_PTR result = Play(dialog, [&](HWND d) {
        OpenCell(d, 1, 3);
        Choose(VK_ESCAPE);
        EXPECT_EQ(DropDown(d), nullptr);
        EXPECT_EQ(Cell(d, 1, 3), "Default");
        EXPECT_TRUE(IsWindow(d));
        OpenCell(d, 1, 3);
        Choose(VK_DOWN);
        Choose(VK_RETURN);
        EXPECT_EQ(Cell(d, 1, 3), "Custom");
        EXPECT_TRUE(IsWindow(d));
        EXPECT_TRUE(gx::DialogLog().empty());
        OpenCell(d, 2, 2);
        Choose(VK_DOWN);
        SetFocus(GetDlgItem(d, IDC_WP_VIEW_IN_BROWSER));
        gx::PumpMessages();
        EXPECT_EQ(DropDown(d), nullptr);
        EXPECT_EQ(Cell(d, 2, 2), "GIF");
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

// Browse: the folder chosen becomes entry 0 and the folder; a cancelled browser changes nothing.
TEST_F(PublishDialog, BrowseForAFolder) {
    const std::filesystem::path chosen = home_ / "site";
    std::filesystem::create_directories(chosen);
    Put("Path1", "/first");
    std::vector<std::optional<std::string>> answers = {std::nullopt, chosen.string()};
    gx::ClearFolderBrowserLog();
    gx::SetFolderBrowserResponder([&](const gx::FolderBrowserRequest&) {
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    CDefaultDlg dialog;
    Play(dialog, [&](HWND d) {
        gx::ClickDlgItem(d, IDC_WP_BROWSE);
        EXPECT_EQ(SendDlgItemMessageA(d, IDC_WP_FOLDER, CB_GETCOUNT, 0, 0), 1);
        gx::ClickDlgItem(d, IDC_WP_BROWSE);
        EXPECT_EQ(SendDlgItemMessageA(d, IDC_WP_FOLDER, CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(SendDlgItemMessageA(d, IDC_WP_FOLDER, CB_GETCURSEL, 0, 0), 0);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    gx::SetFolderBrowserResponder(nullptr);
    EXPECT_EQ(std::string(dialog.m_strFolder), chosen.string());
    const auto log = gx::FolderBrowserLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].request.title, "Select a Directory");
    EXPECT_EQ(log[0].request.flags, UINT(BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_STATUSTEXT));
}

// Options: OK copies the sizes and colours back, Cancel keeps the dialog's. Help and F1 ask the
// application for topic 20001.
TEST_F(PublishDialog, OptionsWithOkAndCancelAndHelp) {
    TwoSheets(1);
    CDefaultDlg dialog;
    HostClearSlotCalls();
    Play(dialog, [&](HWND d) {
        gx::ClickDlgItem(d, IDC_WP_PUBLISH_HELP);
        gx::PressF1(d);
        gx::SetDialogResponder([&](HWND options, const std::string&) {
            SetWindowTextA(GetDlgItem(options, IDC_WP_MAIN_X), "320");
            gx::ClickDlgItem(options, IDCANCEL);
        });
        gx::ClickDlgItem(d, IDC_WP_OPTIONS);
        EXPECT_EQ(dialog.m_nMainX, 700);
        gx::SetDialogResponder([&](HWND options, const std::string&) {
            SetWindowTextA(GetDlgItem(options, IDC_WP_MAIN_X), "320");
            SetWindowTextA(GetDlgItem(options, IDC_WP_MAX_Y), "5");
            gx::ClickDlgItem(options, IDOK);
        });
        gx::ClickDlgItem(d, IDC_WP_OPTIONS);
        EXPECT_EQ(dialog.m_nMainX, 320);
        EXPECT_EQ(dialog.m_nMaxY, 5);
        EXPECT_EQ(dialog.m_clrBack, COLORREF(0xFFFFFF));
        gx::ClickDlgItem(d, IDCANCEL);
    });
    int helped = 0;
    for (const HostSlotCall& call : HostSlotCalls())
        if (call.slot == 52 && !call.args.empty() && call.args[0] == WP_HELP_PUBLISH) ++helped;
    EXPECT_EQ(helped, 2);
}

// The viewer warning: shown while "View in Browser" is checked and any row, checked or not, has a
// viewer format; an answer other than 1 ends the dialog with OK without records or saving.
TEST_F(PublishDialog, ViewerWarningAnsweredBothWays) {
    struct Row {
        const char* name;
        bool viewInBrowser;
        int answer;
        bool warned;
        bool published;
    };
    for (const Row row : {Row{"declined", true, IDCANCEL, true, false}, Row{"accepted", true, IDOK, true, true},
                          Row{"not viewing", false, IDCANCEL, false, true}}) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(profile_);
        gx::ClearMessageBoxLog();
        gx::SetMessageBoxResponder([&](HWND, const std::string&, const std::string&, UINT) { return row.answer; });
        CDefaultDlg dialog;
        const INT_PTR result = Play(dialog, [&](HWND d) {
            // An unchecked row in DWF is enough.
            OpenCell(d, 1, 2);
            Choose(VK_DOWN, 3);
            Choose(VK_RETURN);
            EXPECT_EQ(Cell(d, 1, 2), "DWF");
            EXPECT_FALSE(Checked(d, 1));
            if (!row.viewInBrowser) gx::ClickDlgItem(d, IDC_WP_VIEW_IN_BROWSER);
            gx::ClickDlgItem(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        const auto log = gx::MessageBoxLog();
        ASSERT_EQ(log.size(), row.warned ? 1u : 0u);
        if (row.warned) {
            EXPECT_EQ(log[0].text.rfind("To display the drawing in the selected format", 0), 0u);
        }
        EXPECT_EQ(dialog.m_aPages.GetSize(), row.published ? 1 : 0);
        EXPECT_EQ(Read("VIEWINBROWSER") != "<none>", row.published);
    }
}

// The recent folders after Publish: the chosen entry first, then those before it; a typed folder
// first, then the entries; a typed text equal to an entry is that entry.
TEST_F(PublishDialog, RecentFolders) {
    struct Row {
        const char* name;
        int select;         // entry chosen, -1: none
        const char* typed;  // text typed into the box, null: none
        const char* expected;
    };
    const Row rows[] = {
        {"entry 3", 3, nullptr, "/d /a /b /c"},
        {"entry 0", 0, nullptr, "/a /b /c /d"},
        {"typed new", -1, "/typed", "/typed /a /b /c"},
        {"typed entry", -1, "/c", "/c /a /b /d"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetPublishFolderProperty("/a");
        Put("Path2", "/b");
        Put("Path3", "/c");
        Put("Path4", "/d");
        gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        CDefaultDlg dialog;
        Play(dialog, [&](HWND d) {
            EXPECT_EQ(SendDlgItemMessageA(d, IDC_WP_FOLDER, CB_GETCOUNT, 0, 0), 4);
            if (row.select >= 0) {
                SendDlgItemMessageA(d, IDC_WP_FOLDER, CB_SETCURSEL, WPARAM(row.select), 0);
            }
            if (row.typed) {
                SetWindowTextA(GetDlgItem(d, IDC_WP_FOLDER), row.typed);
            }
            gx::ClickDlgItem(d, IDOK);
        });
        std::string folders;
        for (const char* key : {"Path1", "Path2", "Path3", "Path4"})
            folders += (folders.empty() ? "" : " ") + Read(key);
        EXPECT_EQ(folders, row.expected);
        EXPECT_EQ(std::string(dialog.m_strFolder), std::string(row.expected).substr(0, std::string(row.expected).find(' ')));
    }
}

// Publish: one record per checked row in list order with the format's viewer, and the settings saved
// as the dialog holds them; the profile as Publish left it is kept for a person to read.
TEST_F(PublishDialog, PublishBuildsRecordsAndSaves) {
    TwoSheets(2);
    gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    CDefaultDlg dialog;
    const std::string folder = (home_ / "pages").string();
    EXPECT_EQ(Play(dialog,
                   [&](HWND d) {
                       ClickCheckBox(d, 0);
                       OpenCell(d, 0, 2);
                       Choose(VK_DOWN, 3);
                       Choose(VK_RETURN);
                       OpenCell(d, 2, 3);
                       Choose(VK_DOWN);
                       Choose(VK_RETURN);
                       gx::ClickDlgItem(d, IDC_WP_FULL_SIZED);
                       SetWindowTextA(GetDlgItem(d, IDC_WP_FOLDER), folder.c_str());
                       gx::ClickDlgItem(d, IDOK);
                   }),
              IDOK);
    ASSERT_EQ(dialog.m_aPages.GetSize(), 2);
    const WebPageRecord& model = dialog.m_aPages[0];
    EXPECT_EQ(std::string(model.strName), "Model space");
    EXPECT_EQ(std::string(model.strSpaceName), "Model space");
    EXPECT_EQ(std::string(model.strFormat), "DWF");
    EXPECT_EQ(std::string(model.strLayout), "Default");
    EXPECT_EQ(std::string(model.strClassId), "B2BE75F3-9197-11CF-ABF4-08000996E931");
    EXPECT_EQ(std::string(model.strFileParam), "Filename");
    EXPECT_FALSE(model.strCodeBase.IsEmpty());
    EXPECT_TRUE(model.strText.IsEmpty());
    EXPECT_EQ(model.nWidth, 700);
    const WebPageRecord& sheet = dialog.m_aPages[1];
    EXPECT_EQ(std::string(sheet.strName), "Sheet 2");
    EXPECT_EQ(std::string(sheet.strFormat), "JPG");
    EXPECT_EQ(std::string(sheet.strLayout), "Custom");
    EXPECT_TRUE(sheet.IsRaster());
    EXPECT_EQ(Read("SUMBNAILMODE"), "1");
    EXPECT_EQ(Read("ALLINONEPAGE"), "1");
    EXPECT_EQ(Read("Path1"), folder);
    EXPECT_EQ(PublishFolderProperty(), folder);
    const std::string kept = webpubtest::OutputPath("profile.ini");
    std::filesystem::copy_file(profile_, kept, std::filesystem::copy_options::overwrite_existing);
    webpubtest::CheckWithConfigParser(kept, folder);
}

} // namespace publishdlg_test
