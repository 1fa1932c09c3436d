// The import of hatch patterns: a .pat file picked in the dialog's tree loads as temporaries, the
// checked ones become styles under the chosen names, and nothing temporary is left behind.
#include "brushfixture.h"
#include "shellroot.h"

#include <brush/importhpb.h>
#include <commandtest.h>
#include <patternpeer.h>

#include <fstream>
#include <functional>

namespace importtest {

using namespace brushtest;

// Drives the import dialog from inside its modal run and then checks the drawing's style table.
// RunImport installs a responder, presses the pane's import button, and the responder hands the
// live dialog to the test, which picks files, sets checks and presses OK or Cancel. The files come
// from a ShellRoot folder filled in SetUp or by the test before the dialog opens. What is needed
// later is copied into members or captured locals while the dialog is up. The table is compared
// afterwards, by name, id, line families and number of hidden entries.
constexpr const char* kFreecadPatterns = "/usr/share/freecad/Mod/TechDraw/PAT/FCPAT.pat";

// The counts below rest on this text. LINES has one family: angle 0, origin 0,0, offset 0,2, so
// its dy reads back as 2. CROSS has two families, at 45 and -45, and the first carries a dash of 1
// and a gap of 0.5. Two patterns mean two temporaries while the file is loaded.
constexpr const char* kLines = "; two patterns\n*LINES, parallel lines\n0, 0,0, 0,2\n*CROSS, crossed\n45, "
                               "0,0, 0,1, 1,-0.5\n-45, 0,0, 0,1\n";

class ImportTest : public BrushEditorTest {
protected:
    // The base fixture comes first because the pane and the table belong to it. The folder is
    // filled before any dialog opens, as the tests expect its entries in the tree from the start.
    void SetUp() override {
        BrushEditorTest::SetUp();
        root_ = std::make_unique<ShellRoot>();
        root_->File("lines.pat", kLines);
        root_->File("roof.tile.pat", "*TILE, roof tiles\n90, 0,0, 0,3\n");
        // The text of notes.txt and README is a valid pattern, so nothing but the file's type can
        // be what keeps it from loading.
        root_->File("notes.txt", "*NOTE\n0,0,0,0,1\n");
        root_->File("README", "*NOTE\n0,0,0,0,1\n");
        root_->File("junk.pat", std::string("\x01\x02\xff\xfe binary\n0,0\n", 16));
        std::filesystem::create_directories(root_->path + "/folder");
        OpenPane();
    }
    void TearDown() override {
        // The responder refers to this fixture, so it must not outlive the test. The folder is
        // removed last, after the base fixture has finished with the pane.
        gx::SetDialogResponder({});
        BrushEditorTest::TearDown();
        root_.reset();
    }
    // Runs Import... with `act` as the user in the dialog; answers the dialog's result.
    INT_PTR RunImport(const std::function<void(CImportHPB&)>& act) {
        // Without this the log could still hold an earlier dialog, and its result would be
        // returned as that of this run.
        gx::ClearDialogLog();
        // The lambda holds references to act and to the fixture. That is sound because Click
        // returns after the dialog has ended and the responder is cleared right behind it.
        gx::SetDialogResponder([&](HWND window, const std::string&) {
            // The permanent map gives the dialog's own C++ object, not a temporary wrapper, so the
            // cast can succeed and the members can be read. The assertion leaves just this lambda,
            // not the test.
            auto* dialog = dynamic_cast<CImportHPB*>(CWnd::FromHandlePermanent(window));
            ASSERT_TRUE(dialog);
            resourcesInside_ = AfxGetResourceHandle();
            act(*dialog);
        });
        Click(Item(IDC_BS_IMPORT));
        gx::SetDialogResponder({});
        const auto log = gx::DialogLog();
        // -1 means that no dialog was logged, which differs from both IDOK and IDCANCEL.
        return log.empty() ? -1 : log.back().result;
    }
    // Walks the top level of the tree and compares names exactly, case included. The null result
    // for a missing name is used as a check in itself.
    static HTREEITEM FileItem(CImportHPB& d, const char* name) {
        for (HTREEITEM i = d.m_browser.GetRootItem(); i; i = d.m_browser.GetNextSiblingItem(i))
            if (std::string(d.m_browser.GetItemText(i)) == name) return i;
        return nullptr;
    }
    // Selecting the item is what makes the dialog read the file; the list is filled by the time
    // SelectItem returns. A missing name fails here but returns to the caller, which goes on.
    static void Pick(CImportHPB& d, const char* name) {
        const HTREEITEM item = FileItem(d, name);
        ASSERT_TRUE(item) << name;
        d.m_browser.SelectItem(item);
    }
    // The order is that of the list box, so an index into the result is also the index for
    // SetCheck.
    static std::vector<std::string> Listed(CImportHPB& d) {
        std::vector<std::string> out;
        for (int i = 0; i < d.m_list.GetCount(); ++i) {
            CString text;
            d.m_list.GetText(i, text);
            out.emplace_back(text);
        }
        return out;
    }
    // Picks the file, checks the named entries, fills the names and options and presses OK.
    void Import(const char* file, std::vector<std::string> checked, const char* prefix, bool replace,
                bool unique, const char* suffix = "_") {
        // Cleared so that a dialog that never came up leaves -1 and cannot pass with the count of
        // the previous import.
        imported_ = -1;
        RunImport([&](CImportHPB& d) {
            Pick(d, file);
            const auto names = Listed(d);
            // A name in checked that the file does not hold checks nothing and raises no error
            // here; it shows up later as a lower imported count.
            for (size_t i = 0; i < names.size(); ++i)
                if (std::find(checked.begin(), checked.end(), names[i]) != checked.end())
                    d.m_list.SetCheck(int(i), 1);
            SetItemText(d.m_hWnd, IDC_IM_PREFIX, prefix);
            SetItemText(d.m_hWnd, IDC_IM_SUFFIX, suffix);
            // A click toggles, so both boxes are taken to start unchecked. Replace disables the
            // unique box, and for that reason no call here passes both as true; the test that
            // needs both clicks unique first.
            if (replace) gx::ClickDlgItem(d.m_hWnd, IDC_IM_REPLACE);
            if (unique) gx::ClickDlgItem(d.m_hWnd, IDC_IM_UNIQUE);
            gx::ClickDlgItem(d.m_hWnd, IDOK);
            // Read inside the responder, while the dialog object still exists.
            imported_ = d.m_imported;
        });
    }
    // The tests rely on 0 for a name that is not in the table.
    LONG Id(const std::string& name) { return TableEntryGetIDFirst(table_, nullptr, name.c_str()); }

    std::unique_ptr<ShellRoot> root_;
    // The module whose resources were active while the dialog was open, to be compared with the
    // one active before and after.
    HINSTANCE resourcesInside_ = nullptr;
    int imported_ = -1;
};

// Follows one complete import: load, preview by mouse and keyboard, check, OK. The item data of
// each list entry is the id of its temporary style, which is how the preview can be compared with
// the list.
TEST_F(ImportTest, AFileLoadsAsTemporariesAndOkKeepsTheCheckedOnes) {
    const HINSTANCE before = AfxGetResourceHandle();
    std::vector<std::string> shown;
    int hiddenWhileOpen = 0;
    LONG previewed = 0;
    const INT_PTR result = RunImport([&](CImportHPB& d) {
        EXPECT_EQ(FileItem(d, "notes.txt"), nullptr); // only .pat files are listed
        EXPECT_TRUE(FileItem(d, "roof.tile.pat"));
        Pick(d, "lines.pat");
        shown = Listed(d);
        // Counted while the two temporaries exist. The check after the dialog expects exactly 2
        // more than what is left then, so pane entries that are hidden as well do not disturb it.
        hiddenWhileOpen = HiddenEntries(table_);
        previewed = pane_->m_preview.m_style;
        EXPECT_EQ(d.m_list.GetCurSel(), 0);
        EXPECT_EQ(previewed, LONG(d.m_list.GetItemData(0)));
        // A click on another entry previews it.
        RECT r;
        // The click lands 40 pixels into the second row, right of where a check list box draws its
        // box, so it moves the selection instead of toggling the check.
        d.m_list.GetItemRect(1, &r);
        d.m_list.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(r.left + 40, r.top + 2));
        EXPECT_EQ(pane_->m_preview.m_style, LONG(d.m_list.GetItemData(1)));
        // So does a key that moves the selection.
        d.m_list.SendMessage(WM_KEYDOWN, VK_UP, 0);
        EXPECT_EQ(d.m_list.GetCurSel(), 0);
        EXPECT_EQ(pane_->m_preview.m_style, LONG(d.m_list.GetItemData(0)));
        // Select All, Deselect All, then LINES alone.
        gx::ClickDlgItem(d.m_hWnd, IDC_IM_SELECTALL);
        EXPECT_EQ(d.m_list.GetCheck(0) + d.m_list.GetCheck(1), 2);
        gx::ClickDlgItem(d.m_hWnd, IDC_IM_DESELECTALL);
        EXPECT_EQ(d.m_list.GetCheck(0) + d.m_list.GetCheck(1), 0);
        d.m_list.SetCheck(0, 1);
        SetItemText(d.m_hWnd, IDC_IM_PREFIX, "P_");
        gx::ClickDlgItem(d.m_hWnd, IDOK);
        imported_ = d.m_imported;
    });
    EXPECT_EQ(result, IDOK);
    // The dialog runs with the resources of its own module, and the handle of before must be back
    // afterwards, or later resource loads would look in the wrong module.
    EXPECT_EQ(resourcesInside_, DraggersResourceInstance());
    EXPECT_EQ(AfxGetResourceHandle(), before);
    EXPECT_EQ(shown, (std::vector<std::string>{"LINES", "CROSS"}));
    EXPECT_EQ(hiddenWhileOpen, 2 + HiddenEntries(table_));
    EXPECT_EQ(imported_, 1);
    const LONG lines = Id("P_LINES");
    ASSERT_NE(lines, 0);
    // The low two flag bits hold the kind of the style, and 3 is a hatch.
    EXPECT_EQ(BrushStyleGetFlags(table_, lines) & 3, 3u);
    const PatternValues v = ReadPattern(table_, lines);
    EXPECT_EQ(v.dy, 2.0);
    EXPECT_EQ(Id("P_CROSS"), 0);
    // rfind from position 0 can match at the start alone, so it works as a "starts with" test.
    for (const std::string& name : EntryNames(table_))
        EXPECT_NE(name.rfind("^$$$_", 0), 0u) << name; // no temporary is left
    const auto listed = ListTexts();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "P_LINES"), listed.end());
}

// Covers the three answers to a taken name: write into the existing style, number the new one, or
// drop the pattern.
TEST_F(ImportTest, ReplaceKeepsTheStyleAndUniqueNumbersUpToNine) {
    const LONG existing = BrushStyleNew(table_, "P_LINES", BRUSH_KIND_HATCH);
    // The old family has dy 7 and the file's has 2. After the replacement dy must be 2 and the
    // count still 1, so the old family is removed rather than joined by the new one. The id stays,
    // and with it every reference to the style.
    BrushStyleAddPattern(table_, existing, BrushPatternNew(0.5, 0, 0, 0, 7, 0, nullptr));
    Import("lines.pat", {"LINES"}, "P_", true, false);
    EXPECT_EQ(imported_, 1);
    EXPECT_EQ(Id("P_LINES"), existing);
    EXPECT_EQ(ReadPattern(table_, existing).dy, 2.0);
    EXPECT_EQ(PatternCount(table_, existing), 1);
    // Unique: _1, then _2.
    Import("lines.pat", {"LINES"}, "P_", false, true);
    EXPECT_EQ(imported_, 1);
    EXPECT_NE(Id("P_LINES_1"), 0);
    Import("lines.pat", {"LINES"}, "P_", false, true);
    EXPECT_NE(Id("P_LINES_2"), 0);
    // Neither option: the taken name drops the pattern.
    Import("lines.pat", {"LINES"}, "P_", false, false);
    EXPECT_EQ(imported_, 0);
    // The two imports above made _1 and _2, so this fills _3 to _9 and leaves no single digit
    // free. The import then drops the pattern instead of trying _10.
    for (int i = 3; i <= 9; ++i)
        BrushStyleNew(table_, ("P_LINES_" + std::to_string(i)).c_str(), BRUSH_KIND_HATCH);
    // Comparing the whole name list shows both that no style was added and that the unused
    // temporaries went away.
    const auto before = EntryNames(table_);
    Import("lines.pat", {"LINES"}, "P_", false, true);
    EXPECT_EQ(imported_, 0);
    EXPECT_EQ(EntryNames(table_), before);
    EXPECT_EQ(Id("P_LINES_10"), 0);
}

// The name of style 1 is read from the table, and a file is written with a pattern of that very
// name. With an empty prefix the import then aims straight at style 1.
TEST_F(ImportTest, StyleOneIsNeverReplacedAndReplaceDisablesUnique) {
    char solid[260] = {};
    TableEntryGetName(table_, 1, solid, sizeof solid);
    root_->File("solid.pat", std::string("*") + solid + ", over style one\n0,0,0,0,1\n");
    bool uniqueEnabledWithReplace = true;
    RunImport([&](CImportHPB& d) {
        gx::ClickDlgItem(d.m_hWnd, IDC_IM_REPLACE);
        uniqueEnabledWithReplace = IsWindowEnabled(GetDlgItem(d.m_hWnd, IDC_IM_UNIQUE)) != FALSE;
        gx::ClickDlgItem(d.m_hWnd, IDC_IM_REPLACE);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.m_hWnd, IDC_IM_UNIQUE)));
        gx::ClickDlgItem(d.m_hWnd, IDCANCEL);
    });
    EXPECT_FALSE(uniqueEnabledWithReplace);
    // A replacement by a hatch would show in the kind bits, so equal flags mean the style was left
    // alone.
    const DWORD flagsBefore = BrushStyleGetFlags(table_, 1);
    Import("solid.pat", {solid}, "", true, false);
    EXPECT_EQ(imported_, 0);
    EXPECT_EQ(BrushStyleGetFlags(table_, 1), flagsBefore);
    // With unique set as well, the numbered name is taken instead.
    RunImport([&](CImportHPB& d) {
        Pick(d, "solid.pat");
        d.m_list.SetCheck(0, 1);
        SetItemText(d.m_hWnd, IDC_IM_SUFFIX, "_");
        // Unique has to be clicked before replace, which disables it. Its check then still counts,
        // and the pattern lands under the name with "_1".
        gx::ClickDlgItem(d.m_hWnd, IDC_IM_UNIQUE);
        gx::ClickDlgItem(d.m_hWnd, IDC_IM_REPLACE);
        gx::ClickDlgItem(d.m_hWnd, IDOK);
        imported_ = d.m_imported;
    });
    EXPECT_EQ(imported_, 1);
    EXPECT_NE(Id(std::string(solid) + "_1"), 0);
    EXPECT_EQ(BrushStyleGetFlags(table_, 1), flagsBefore);
}

// Each way out that is not OK must restore the table, even with an entry checked. The starting
// count already includes the pane's own hidden entries, hence the comparison with hidden + 2 and
// not with 2.
TEST_F(ImportTest, CancelCloseAndOtherItemsLeaveNoTemporary) {
    const int hidden = HiddenEntries(table_);
    const auto names = EntryNames(table_);
    // WM_CLOSE is sent to the dialog itself and must end it with the same result as the Cancel
    // button.
    for (int how : {IDCANCEL, int(WM_CLOSE)}) {
        const INT_PTR result = RunImport([&](CImportHPB& d) {
            Pick(d, "lines.pat");
            EXPECT_EQ(HiddenEntries(table_), hidden + 2);
            d.m_list.SetCheck(0, 1);
            if (how == IDCANCEL)
                gx::ClickDlgItem(d.m_hWnd, IDCANCEL);
            else
                d.SendMessage(WM_CLOSE);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(EntryNames(table_), names) << how;
    }
    // A folder or a file of another type only discards what was read.
    RunImport([&](CImportHPB& d) {
        Pick(d, "lines.pat");
        EXPECT_EQ(d.m_list.GetCount(), 2);
        Pick(d, "folder");
        EXPECT_EQ(d.m_list.GetCount(), 0);
        EXPECT_EQ(HiddenEntries(table_), hidden);
        EXPECT_EQ(pane_->m_preview.m_style, 0);
        // A file without a type is listed, and picking it only discards too.
        Pick(d, "lines.pat");
        EXPECT_EQ(d.m_list.GetCount(), 2);
        Pick(d, "README");
        EXPECT_EQ(d.m_list.GetCount(), 0);
        EXPECT_EQ(HiddenEntries(table_), hidden);
        // A second point in the name does not hide the type.
        Pick(d, "roof.tile.pat");
        EXPECT_EQ(Listed(d), (std::vector<std::string>{"TILE"}));
        gx::ClickDlgItem(d.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(EntryNames(table_), names);
    // Picking a folder or a file of another type is no error, so no message appears, unlike for a
    // .pat file that yields no patterns.
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ImportTest, AFileWithoutPatternsIsNamedWithTheLineItCouldNotRead) {
    // Written before the dialog opens so that the tree lists it; the test deletes it while the
    // dialog is up.
    root_->File("gone.pat", "*GONE\n0,0,0,0,1\n");
    RunImport([&](CImportHPB& d) {
        Pick(d, "junk.pat");
        EXPECT_EQ(d.m_list.GetCount(), 0);
        // A file that went away after it was listed cannot be opened: named, without a line.
        std::filesystem::remove(root_->path + "/gone.pat");
        Pick(d, "gone.pat");
        EXPECT_EQ(d.m_list.GetCount(), 0);
        gx::ClickDlgItem(d.m_hWnd, IDCANCEL);
    });
    // Fatal on purpose, since the next lines index the boxes in the order of the two picks.
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(boxes_[0].find(root_->path + "/junk.pat"), std::string::npos) << boxes_[0];
    EXPECT_NE(boxes_[0].find("line 1"), std::string::npos) << boxes_[0];
    EXPECT_NE(LastBox().find(root_->path + "/gone.pat"), std::string::npos) << LastBox();
    EXPECT_EQ(LastBox().find("line "), std::string::npos) << LastBox();
}

TEST_F(ImportTest, ALoadedPatternLibraryIsBoundByItsOwnPath) {
    // This holds a reference of our own, so the library is already loaded when the dialog needs
    // it. GetModuleHandleA below adds none, which leaves one release for us at the end.
    HMODULE loaded = LoadLibraryA("patternlib.dll");
    ASSERT_TRUE(loaded) << gx::LastLoadErrorText();
    ASSERT_EQ(GetModuleHandleA("patternlib.dll"), loaded);
    Import("lines.pat", {"CROSS"}, "L_", false, false);
    EXPECT_EQ(imported_, 1);
    EXPECT_EQ(PatternCount(table_, Id("L_CROSS")), 2);
    // The dialog's own binding was given back: one more release frees ours.
    EXPECT_TRUE(FreeLibrary(loaded));
}

// A name holds at most 259 characters. The prefix alone has 300, so the first import becomes 259
// times p and nothing of "LINES" remains. The second finds that taken: 258 times p are kept and
// the digit 1 takes the last place, which leaves no room for the suffix either.
TEST_F(ImportTest, LongNamesAreCutToTheTableLimit) {
    const std::string prefix(300, 'p');
    Import("lines.pat", {"LINES"}, prefix.c_str(), false, true);
    const std::string cut = prefix.substr(0, 259);
    EXPECT_NE(Id(cut), 0);
    // Taken: the numbered name stays within the limit too.
    Import("lines.pat", {"LINES"}, prefix.c_str(), false, true);
    EXPECT_EQ(imported_, 1);
    EXPECT_NE(Id(prefix.substr(0, 258) + "1"), 0);
}

TEST_F(ImportTest, FreecadPatternsSnapshot) {
    if (!std::filesystem::exists(kFreecadPatterns)) {
        // A missing file is a failure on the build server but a skip on a developer's machine.
        if (std::getenv("CI")) FAIL() << kFreecadPatterns << " is missing";
        GTEST_SKIP() << kFreecadPatterns << " is missing";
    }
    std::filesystem::copy_file(kFreecadPatterns, root_->path + "/FCPAT.pat");
    SetWindowPos(pane_->m_hWnd, nullptr, 0, 0, 260, 720, SWP_NOZORDER | SWP_NOMOVE);
    RunImport([&](CImportHPB& d) {
        Pick(d, "FCPAT.pat");
        EXPECT_EQ(Listed(d), (std::vector<std::string>{"Diamond", "Diamond2", "Diamond4", "Diagonal4",
                                                       "Diagonal5", "Square", "Horizontal5", "Vertical5"}));
        // Index 0 is "Diamond" and index 5 "Square" in the order checked above. They are imported
        // by the OK at the end, after the pictures are taken.
        d.m_list.SetCheck(0, 1);
        d.m_list.SetCheck(5, 1);
        // The dialog beside the editor's preview, which shows "Diamond".
        gx::PumpMessages();
        HBITMAP dialog = gx::WindowSnapshot(d.m_hWnd);
        HBITMAP preview = gx::WindowSnapshot(pane_->m_preview.m_hWnd);
        // Crossed diagonals: inside the outline, dark pixels run on in both diagonal directions, and
        // hardly along a row.
        DIBSECTION ds{};
        ASSERT_TRUE(gx::FlushBitmap(preview, &ds));
        auto dark = [&](int x, int y) {
            // The rows are stored bottom up with 3 bytes a pixel: in a bitmap 100 high, y 10 is
            // stored row 89. bmWidthBytes is used for the step because rows are padded.
            const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                            size_t(ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + size_t(x) * 3;
            return p[0] < 128 && p[1] < 128 && p[2] < 128;
        };
        int down = 0, up = 0, along = 0, inked = 0;
        // A margin of 10 pixels keeps the outline out. The upper bound is 11 because each pixel
        // also looks at x + 1 and y + 1, which must stay inside that margin too.
        for (int y = 10; y < ds.dsBm.bmHeight - 11; ++y)
            for (int x = 10; x < ds.dsBm.bmWidth - 11; ++x) {
                if (!dark(x, y)) continue;
                ++inked;
                down += dark(x + 1, y + 1);
                up += dark(x + 1, y - 1);
                along += dark(x + 1, y);
            }
        // The minimum keeps the ratios below from being judged on a few stray pixels. With 300
        // dark pixels, more than 100 must continue in each diagonal direction and fewer than 75
        // along the row; horizontal lines would fail the last check.
        EXPECT_GT(inked, 200);
        EXPECT_GT(down, inked / 3);
        EXPECT_GT(up, inked / 3);
        EXPECT_LT(along, inked / 4);
        BITMAP a{}, b{};
        GetObjectA(dialog, sizeof a, &a);
        GetObjectA(preview, sizeof b, &b);
        HDC screen = GetDC(nullptr);
        HDC out = CreateCompatibleDC(screen);
        HDC in = CreateCompatibleDC(screen);
        // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would
        // give a monochrome result. The extra 8 pixels are the gap between the two pictures.
        HBITMAP both =
            CreateCompatibleBitmap(screen, a.bmWidth + b.bmWidth + 8, std::max(a.bmHeight, b.bmHeight));
        HGDIOBJ oldOut = SelectObject(out, both);
        RECT all{0, 0, a.bmWidth + b.bmWidth + 8, std::max(a.bmHeight, b.bmHeight)};
        FillRect(out, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        HGDIOBJ oldIn = SelectObject(in, dialog);
        BitBlt(out, 0, 0, a.bmWidth, a.bmHeight, in, 0, 0, SRCCOPY);
        SelectObject(in, preview);
        BitBlt(out, a.bmWidth + 8, 0, b.bmWidth, b.bmHeight, in, 0, 0, SRCCOPY);
        // The bitmaps must be out of the DCs before they are deleted, as GDI does not delete a
        // bitmap that is still selected.
        SelectObject(in, oldIn);
        SelectObject(out, oldOut);
        DeleteDC(in);
        DeleteDC(out);
        ReleaseDC(nullptr, screen);
        const std::filesystem::path dir =
            std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "brush_editor";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / "import.png").string();
        std::string error;
        EXPECT_TRUE(gx::SavePng(both, path, &error)) << error;
        DeleteObject(both);
        DeleteObject(dialog);
        DeleteObject(preview);
        if (std::filesystem::exists("/usr/bin/pngcheck"))
            EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + path).c_str()), 0);
        else if (std::getenv("CI"))
            ADD_FAILURE() << "pngcheck is missing";
        SetItemText(d.m_hWnd, IDC_IM_PREFIX, "P_");
        gx::ClickDlgItem(d.m_hWnd, IDOK);
    });
    // The checked ones became hatch styles with the file's line families.
    const LONG diamond = Id("P_Diamond");
    const LONG square = Id("P_Square");
    ASSERT_NE(diamond, 0);
    ASSERT_NE(square, 0);
    const auto listed = ListTexts();
    for (const char* name : {"P_Diamond", "P_Square"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
    EXPECT_EQ(BrushStyleGetFlags(table_, diamond) & 3, 3u);
    EXPECT_EQ(PatternCount(table_, diamond), 2);
    EXPECT_EQ(ReadPattern(table_, diamond, 1).dy, 1.0);
    EXPECT_EQ(PatternCount(table_, square), 2);
    EXPECT_EQ(ReadPattern(table_, square, 0).x, 1.0);
    // Again with unique names and the suffix "_".
    Import("FCPAT.pat", {"Diamond"}, "P_", false, true);
    EXPECT_NE(Id("P_Diamond_1"), 0);
    EXPECT_EQ(PatternCount(table_, Id("P_Diamond_1")), 2);
}

// Every pattern of a file imported through the dialog holds the line families ezdxf reads in the file:
// FreeCAD's file and ezdxf's own ISO table written as a file.
TEST_F(ImportTest, ImportedPatternsReadAsEzdxfReadsThem) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    const std::string iso = root_->path + "/iso.pat";
    ASSERT_EQ(patternpeer::WriteEzdxfIsoFile(iso), 172);
    const struct {
        const char* file;
        const char* prefix;
        // Serves twice: as the number the dialog must report as imported and as the number the
        // comparison must return.
        int patterns;
    } files[] = {{"iso.pat", "I_", 172}, {"FCPAT.pat", "F_", 8}};
    if (std::filesystem::exists(kFreecadPatterns))
        std::filesystem::copy_file(kFreecadPatterns, root_->path + "/FCPAT.pat");
    else
        translatortest::ReportMissing(kFreecadPatterns);
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        // Passes over the FreeCAD file where it is not installed; the ISO table is still checked.
        if (!std::filesystem::exists(root_->path + "/" + f.file)) continue;
        RunImport([&](CImportHPB& d) {
            Pick(d, f.file);
            gx::ClickDlgItem(d.m_hWnd, IDC_IM_SELECTALL);
            // Each file gets its own prefix, which keeps equal pattern names apart and tells the
            // comparison which styles belong to the file.
            SetItemText(d.m_hWnd, IDC_IM_PREFIX, f.prefix);
            gx::ClickDlgItem(d.m_hWnd, IDOK);
            imported_ = d.m_imported;
        });
        EXPECT_EQ(imported_, f.patterns);
        EXPECT_EQ(patternpeer::CompareWithEzdxf(table_, root_->path + "/" + f.file, f.prefix), f.patterns);
    }
}

} // namespace importtest
