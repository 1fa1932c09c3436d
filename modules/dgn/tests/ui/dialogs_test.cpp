// The DGN options dialogs run headless through DGNSETUP: what they show for what the INI file holds,
// what OK writes (and that Cancel writes nothing, after Set Defaults too), the focus tracking, help,
// and that the import's and the export's loaders read back what the dialogs wrote.
#include "dialogfixture.h"

#include "dgnfontmap.h"
#include "import/dgnimportsettings.h"

#include <cstring>
#include <string>
#include <vector>

namespace dgndialogs {
namespace {

using translatortest::LoadModule;
using translatortest::ReadFile;

// The line-width multipliers of weights 0-31.
constexpr int kWidthSteps[32] = {1,  2,  5,  7,  8,  9,  10, 11, 12, 14, 15, 16, 18, 19, 20, 21,
                                 22, 23, 25, 26, 27, 28, 30, 31, 32, 34, 35, 36, 37, 39, 40, 41};

// A width as the grid shows and stores it: "%3.5f", an all-zero fraction cut to one zero.
std::string Fixed5(double value) {
    // The minimum width of 3 has no effect, since five decimals already need more room.
    char text[32];
    std::snprintf(text, sizeof text, "%3.5f", value);
    std::string out = text;
    // The suffix includes the point, so only whole numbers are cut: "1.00000" loses four zeros and
    // gives "1.0", while "0.90000" stays as it is.
    if (out.ends_with(".00000")) out.resize(out.size() - 4);
    return out;
}

std::string TrimRight(std::string text) {
    // Needed for expectations compared with Section, whose values come back without the blank that
    // ends the stored width list.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The stored default widths for a unit step: each "%3.5f" and a blank.
std::string DefaultWidthsText(double step) {
    std::string text;
    // With a step of 0.1 this begins "0.10000 0.20000 0.50000 " from the multiples 1, 2 and 5; the
    // multiple 10 gives "1.0".
    for (int multiple : kWidthSteps)
        text += Fixed5(step * multiple) + " ";
    return text;
}

// The section's line in the INI file's text as written, "" when there is none.
std::string FileLine(const std::string& file, const std::string& key) {
    const std::string text = ReadFile(file);
    // The leading newline keeps a longer key with the same ending from matching, so the key cannot
    // stand on the file's first line. Sections are not looked at: the first match in the file
    // counts.
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    // Starts after the newline that was matched, otherwise the line would end before it began.
    // Either line-end character closes it, and a last line without one runs to the end of the
    // text.
    const size_t end = text.find_first_of("\r\n", at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The import's default font table written by Set Defaults, in table order, then "DefaultFont".
std::string DefaultImportFontKeys() {
    int count = 0;
    // The names come from the table in use, so this expectation proves that every entry is written
    // in order, not that the entries are right. Single cells are checked by name in the tests.
    const DgnDefaultFont* table = GetDefaultFontTable(&count);
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "Font_" + std::to_string(table[i].number) + "=" + table[i].name + "|";
    return out + "DefaultFont=Times New Roman";
}

// ---- import -------------------------------------------------------------------------------------

TEST_F(DialogTest, ImportWithoutASectionShowsTheDefaultsAndCancelWritesNothing) {
    const int answer = RunSetup(1, [&](HWND d) {
        auto* widths = Control<CCellManager>(d, 1093);
        ASSERT_TRUE(widths);
        // One title row and 32 weights, so weight n stands in row n + 1. The font grid has the
        // same shift, with 256 numbers and 257 rows.
        ASSERT_EQ(widths->GetRowCount(), 33);
        EXPECT_EQ(Cell(widths, 0, 0), "Index");
        EXPECT_EQ(Cell(widths, 0, 1), "Width (in)");
        for (int weight = 0; weight < 32; ++weight) {
            EXPECT_EQ(Cell(widths, weight + 1, 0), std::to_string(weight));
            // Without a drawing unit the step is 0.004 inches. Weight 2 has the multiple 5 and so
            // shows "0.02000".
            EXPECT_EQ(Cell(widths, weight + 1, 1), Fixed5(0.004 * kWidthSteps[weight])) << weight;
        }
        EXPECT_EQ(Text(d, 1099), "1.0");
        EXPECT_EQ(Selected(d, 1096), "1");
        EXPECT_EQ(SendDlgItemMessageA(d, 1096, CB_GETCOUNT, 0, 0), 8);
        auto* fonts = Control<CCellManager>(d, 1097);
        ASSERT_TRUE(fonts);
        ASSERT_EQ(fonts->GetRowCount(), 257);
        EXPECT_EQ(Cell(fonts, 0, 1), "Font");
        for (int n = 0; n < 256; ++n) {
            EXPECT_EQ(Cell(fonts, n + 1, 0), std::to_string(n));
            EXPECT_EQ(Cell(fonts, n + 1, 1), "") << n;
        }
        // The host's fonts without its placeholder, sorted; the default text font selected.
        EXPECT_EQ(SendDlgItemMessageA(d, 1101, CB_GETCOUNT, 0, 0), 5);
        EXPECT_EQ(Selected(d, 1101), "Times New Roman");
        // Painting makes the current column's editor (a drop-down list, filled) and leaves the focus.
        auto* grid = dynamic_cast<CFontsGridBase*>(fonts);
        ASSERT_TRUE(grid);
        grid->SetCurrentColumn(1, FALSE);
        auto* list = dynamic_cast<CCBFrm*>(grid->m_columnEditors.Editor(1));
        ASSERT_TRUE(list);
        // The editor object exists before its window does; the window is expected only after the
        // paint below.
        EXPECT_FALSE(list->GetSafeHwnd());
        // Puts the focus on another control first, so that an editor taking it while being created
        // would be noticed.
        SetFocus(GetDlgItem(d, 1099));
        const HWND focus = GetFocus();
        grid->CWnd::Invalidate(TRUE);
        // Paints at once instead of waiting for the message loop, so the editor's window can be
        // checked on the next lines.
        grid->UpdateWindow();
        EXPECT_EQ(GetFocus(), focus);
        ASSERT_TRUE(list->GetSafeHwnd());
        EXPECT_EQ(list->GetCount(), 5);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(Section("DGN_Import"), "");
}

TEST_F(DialogTest, ImportShowsStoredValuesOverTheDefaults) {
    // Millimetres in any case; fewer than 32 widths; 0 and below show the step, a word n x step.
    SetIni("Drawing_Defaults", "$LUNAME", "MM");
    SetIni("DGN_Import", "LineWidths", "0.3 0 -2 abc 0.25");
    SetIni("DGN_Import", "Font_3", "romans.shx");
    SetIni("DGN_Import", "DefaultFont", "Cour");
    RunSetup(1, [&](HWND d) {
        auto* widths = Control<CCellManager>(d, 1093);
        EXPECT_EQ(Cell(widths, 0, 1), "Width (MM)"); // the unit's name as read
        // The step is 0.1 here. The word at index 3 shows 3 x 0.1, not the default multiple 7. The
        // weights after the fifth stored value fall back to the default multiples 9 and 10, giving
        // "0.90000" and "1.0".
        const char* shown[] = {"0.30000", "0.10000", "0.10000", "0.30000", "0.25000", "0.90000", "1.0"};
        for (int weight = 0; weight < 7; ++weight)
            EXPECT_EQ(Cell(widths, weight + 1, 1), shown[weight]) << weight;
        // Row 4 holds font number 3, because the title takes row 0.
        EXPECT_EQ(Cell(Control<CCellManager>(d, 1097), 4, 1), "romans.shx");
        EXPECT_EQ(Selected(d, 1101), "Courier New"); // found by the start of its name
        gx::ClickDlgItem(d, IDCANCEL);
    });

    struct Case {
        const char* view;
        const char* shownView;
        const char* scale;
        const char* shownScale;
    };
    // Views are stored from 0 and shown from 1, so 7 shows "8", while 8 and -1 are out of range
    // and show "1". A scale that is a word, zero or negative shows "1.0", and so does one with a
    // decimal comma.
    for (const Case& c : {Case{"7", "8", "abc", "1.0"}, Case{"8", "1", "0", "1.0"}, Case{"-1", "1", "-1", "1.0"},
                          Case{"2", "3", "2.5", "2.50000"}, Case{"0", "1", "1,5", "1.0"}}) {
        SetIni("DGN_Import", "ViewNumber", c.view);
        SetIni("DGN_Import", "WidthScale", c.scale);
        RunSetup(1, [&](HWND d) {
            EXPECT_EQ(Selected(d, 1096), c.shownView) << c.view;
            EXPECT_EQ(Text(d, 1099), c.shownScale) << c.scale;
            gx::ClickDlgItem(d, IDCANCEL);
        });
    }
}

TEST_F(DialogTest, ImportOkWritesTheKeysInOrderAndNoFontKeyUnlessEdited) {
    SetIni("Drawing_Defaults", "$LUNAME", "mm");
    SetIni("DGN_Import", "ViewNumber", "8"); // out of range: shows "1", written back as 0
    SetIni("DGN_Import", "Font_3", "romans.shx");
    SetIni("DGN_Import", "Font_4", "gdt.shx");
    EXPECT_EQ(RunSetup(1, [&](HWND d) { gx::ClickDlgItem(d, IDOK); }), 1);
    // Keys that were already there keep their places, and only the new ones are appended. The two
    // font keys survive although the host does not know these fonts, because their cells were not
    // edited.
    EXPECT_EQ(Section("DGN_Import"),
              "ViewNumber=0|Font_3=romans.shx|Font_4=gdt.shx|LineWidths=" + TrimRight(DefaultWidthsText(0.1)) +
                  "|WidthScale=1.0|DefaultFont=Times New Roman");
    // The stored list keeps its trailing blank.
    EXPECT_EQ(FileLine(Ini(), "LineWidths"), "LineWidths=" + DefaultWidthsText(0.1));
    // The key with its equals sign takes 11 characters and three widths with their blanks take 8
    // each, 35 in all.
    EXPECT_EQ(FileLine(Ini(), "LineWidths").substr(0, 35), "LineWidths=0.10000 0.20000 0.50000 ");

    // Clearing one font cell removes that key alone (the editor lists the host's fonts only).
    for (const char* name : {"romans.shx", "gdt.shx"})
        HostRegisterFont(app_, name, HostFontMetrics{0.9, 0.2, 0.7, 0, 0});
    EXPECT_EQ(RunSetup(1, [&](HWND d) {
                  // Row 4 is font number 3. An empty text makes EditCell press Delete over the
                  // selected cell text.
                  EditCell(Control<CCellManager>(d, 1097), 4, 1, "");
                  gx::ClickDlgItem(d, IDOK);
              }),
              1);
    EXPECT_EQ(Value("DGN_Import", "Font_3"), "(absent)");
    EXPECT_EQ(Value("DGN_Import", "Font_4"), "gdt.shx");
}

TEST_F(DialogTest, ImportSetDefaultsThenCancelPutsTheSectionBackAndOkKeepsTheDefaults) {
    SetIni("DGN_Import", "ViewNumber", "5");
    SetIni("DGN_Import", "Font_9", "Arial");
    SetIni("DGN_Import", "WidthScale", "3");
    // Taken as one string, so the comparison after Cancel covers the order of the keys as well as
    // their values.
    const std::string before = Section("DGN_Import");
    EXPECT_EQ(RunSetup(1, [&](HWND d) {
                  EXPECT_EQ(Selected(d, 1096), "6");
                  // Set Defaults changes the INI file at once, while the dialog is still open.
                  // Cancel therefore has to restore the section, not merely skip writing.
                  gx::ClickDlgItem(d, 1098);
                  // Every control shows its default; the section holds the default font table.
                  EXPECT_EQ(Selected(d, 1096), "1");
                  EXPECT_EQ(Text(d, 1099), "1.0");
                  // Row 10 is font 9, whose stored "Arial" must be gone. Row 128 is font 127,
                  // which the default table fills.
                  EXPECT_EQ(Cell(Control<CCellManager>(d, 1097), 10, 1), "");
                  EXPECT_EQ(Cell(Control<CCellManager>(d, 1097), 128, 1), "romans.shx");
                  // The old view and scale keys have left the section too. Their defaults are so
                  // far only shown in the controls and reach the file with OK.
                  EXPECT_EQ(Section("DGN_Import"), DefaultImportFontKeys());
                  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1098)));
                  EXPECT_EQ(GetFocus(), GetDlgItem(d, 1098));
                  gx::ClickDlgItem(d, IDCANCEL);
              }),
              0);
    EXPECT_EQ(Section("DGN_Import"), before);

    EXPECT_EQ(RunSetup(1, [&](HWND d) {
                  gx::ClickDlgItem(d, 1098);
                  gx::ClickDlgItem(d, IDOK);
              }),
              1);
    // The default fonts come first because Set Defaults already wrote them. OK appends the other
    // three keys and leaves DefaultFont in its place.
    EXPECT_EQ(Section("DGN_Import"), DefaultImportFontKeys() + "|LineWidths=" + TrimRight(DefaultWidthsText(0.004)) +
                                         "|ViewNumber=0|WidthScale=1.0");
}

TEST_F(DialogTest, ATinyWidthIsWrittenSoThatItReadsBack) {
    EXPECT_EQ(RunSetup(1, [&](HWND d) {
                  auto* widths = Control<CCellManager>(d, 1093);
                  // Five decimals would store this as zero, which shows as the default step when
                  // read again. It is written with an exponent instead.
                  EditCell(widths, 1, 1, "0.000001");
                  EditCell(widths, 2, 1, "0.25");
                  gx::ClickDlgItem(d, IDOK);
              }),
              1);
    const std::string line = FileLine(Ini(), "LineWidths");
    EXPECT_EQ(line.substr(0, 28), "LineWidths=1e-06 0.25000 0.0");
    CDgnLineWidths table;
    // Skips the 11 characters of "LineWidths=" so that the parser gets the bare list, as the
    // import does.
    ParseLineWidths(line.substr(11).c_str(), table);
    EXPECT_DOUBLE_EQ(table.GetWidth(0), 1e-6);
    EXPECT_DOUBLE_EQ(table.GetWidth(1), 0.25);
    // Rounded to five decimals this would be 0.00000, so the exponent form is used, whereas
    // 0.000005 still rounds up to a value that can be shown.
    EXPECT_EQ(FormatLineWidth(CFloatD(0.000004)), "4e-06");
    EXPECT_EQ(FormatLineWidth(CFloatD(0.000005)), "0.00001"); // five decimals hold it
    EXPECT_EQ(FormatLineWidth(CFloatD(2.0)), "2.0");
}

TEST_F(DialogTest, AWidthScaleBelowItsBoundKeepsTheFocusUntilCorrected) {
    RunSetup(1, [&](HWND d) {
        // The dialog is itself the tracker: it holds the field that counts as current and decides
        // whether the focus may leave it.
        auto* tracker = dynamic_cast<CDlgTemplate*>(CWnd::FromHandlePermanent(d));
        ASSERT_TRUE(tracker);
        auto* scale = Control<CFrm>(d, 1099);
        auto* view = Control<CFrm>(d, 1096);
        ASSERT_TRUE(scale && view);
        const HWND scaleWindow = GetDlgItem(d, 1099);
        SetFocus(scaleWindow);
        gx::PumpMessages();
        EXPECT_EQ(tracker->m_pCurrentField, scale);
        SendMessageA(scaleWindow, EM_SETSEL, 0, -1);
        SendMessageA(scaleWindow, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("0"));
        // Tries to leave with "0" in the field. The value fails its bound, so a message appears,
        // the focus returns and the current field does not change.
        SetFocus(GetDlgItem(d, 1096));
        gx::PumpMessages();
        EXPECT_EQ(tracker->m_pCurrentField, scale);
        EXPECT_EQ(GetFocus(), scaleWindow);
        EXPECT_FALSE(boxes_.empty()); // the bound's message
        SendMessageA(scaleWindow, EM_SETSEL, 0, -1);
        // With a valid value the same move succeeds, which shows that the refusal came from the
        // value and not from the tracker being stuck.
        SendMessageA(scaleWindow, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("2"));
        SetFocus(GetDlgItem(d, 1096));
        gx::PumpMessages();
        EXPECT_EQ(tracker->m_pCurrentField, view);
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(Value("DGN_Import", "WidthScale"), "2.0");
}

// SetCurrentField's three cases on plain fields.
TEST_F(DialogTest, SetCurrentFieldCommitsTheFieldThatHadTheFocus) {
    CDlgTemplate tracker;
    CEditFloat first;
    CEditFloat second;
    first.SetLowerBound(1.0);
    // The answer is 1 when the current field changes and 0 when the same field is given again.
    EXPECT_EQ(tracker.SetCurrentField(&first), 1);
    EXPECT_EQ(tracker.SetCurrentField(&first), 0);
    EXPECT_EQ(tracker.m_pCurrentField, &first);
    EXPECT_EQ(tracker.SetCurrentField(&second), 1);
    // A null field is accepted and leaves the tracker without a current field.
    EXPECT_EQ(tracker.SetCurrentField(nullptr), 1);
    EXPECT_EQ(tracker.m_pCurrentField, nullptr);
}

TEST_F(DialogTest, HelpAndF1GoUpToTheHostWithEachDialogsContext) {
    HelpFrame frame;
    frame.answer = 1;
    std::vector<LRESULT> f1;
    for (int import : {1, 0})
        RunSetup(import, [&](HWND d) {
            // Each run asks for help twice, by button and by F1. The contexts therefore arrive in
            // pairs, the import's before the export's.
            gx::ClickDlgItem(d, 9);
            f1.push_back(gx::PressF1(d));
            gx::ClickDlgItem(d, IDCANCEL);
        });
    EXPECT_EQ(frame.contexts, (std::vector<LPARAM>{149664, 149664, 149872, 149872}));
    EXPECT_EQ(f1, (std::vector<LRESULT>{1, 1}));

    // No window answers: OnHelp gives 0, F1 is handled all the same.
    frame.answer = 0;
    RunSetup(1, [&](HWND d) {
        auto* dialog = dynamic_cast<CFilterDialog*>(CWnd::FromHandlePermanent(d));
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->OnHelp(), 0);
        EXPECT_EQ(gx::PressF1(d), 1);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(DialogTest, SetupAnswersZeroWhenTheLanguageModuleLacksTheTemplate) {
    // Set before the module is loaded and asked for a dialog, so both directions look for their
    // template in a language module that does not have it.
    HostSetLanguageModule("DgnTranslator", FILTERCORE_TEST_LANG);
    const auto t = LoadModule("DgnTranslator.so");
    ASSERT_TRUE(t);
    // A dialog that opened after all would fail here, and the empty dialog log below confirms that
    // none was started.
    gx::SetDialogResponder([](HWND, const std::string&) { ADD_FAILURE() << "no dialog expected"; });
    EXPECT_EQ(t->Setup(app_, 1), 0);
    EXPECT_EQ(t->Setup(app_, 0), 0);
    EXPECT_TRUE(gx::DialogLog().empty());
}

// ---- export -------------------------------------------------------------------------------------

TEST_F(DialogTest, ExportWithoutASectionShowsTheDefaults) {
    const int answer = RunSetup(0, [&](HWND d) {
        EXPECT_EQ(IsDlgButtonChecked(d, 1002), 1u);
        EXPECT_EQ(IsDlgButtonChecked(d, 1001), 0u);
        EXPECT_EQ(IsDlgButtonChecked(d, 1094), 1u);
        EXPECT_EQ(IsDlgButtonChecked(d, 1095), 0u);
        // The second pair of buttons is hidden but keeps its checks, and OK stores them as State2D
        // and State3D.
        EXPECT_EQ(GetWindowLongA(GetDlgItem(d, 1094), GWL_STYLE) & WS_VISIBLE, 0);
        auto* grid = Control<CCellManager>(d, 1102);
        ASSERT_TRUE(grid);
        EXPECT_EQ(Cell(grid, 0, 0), "Font");
        EXPECT_EQ(Cell(grid, 0, 1), "Index");
        std::vector<std::string> names;
        for (int row = 1; row < grid->GetRowCount(); ++row) {
            names.push_back(Cell(grid, row, 0));
            EXPECT_EQ(Cell(grid, row, 1), "");
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Arial", "Courier New", "Gdt", "Times New Roman", "Txt"}));
        // The numbers run from 0 to 255, so the stored 300 in the next test has no entry and shows
        // "0".
        EXPECT_EQ(SendDlgItemMessageA(d, 1103, CB_GETCOUNT, 0, 0), 256);
        EXPECT_EQ(Selected(d, 1103), "0");
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(Section("DGN_Export"), "");
}

TEST_F(DialogTest, ExportOkWritesTheButtonsThenTheEditedFontsThenTheDefaultNumber) {
    SetIni("DGN_Export", "DefaultFontIndex", "300");
    EXPECT_EQ(RunSetup(0, [&](HWND d) {
                  EXPECT_EQ(Selected(d, 1103), "0");
                  gx::ClickDlgItem(d, IDOK);
              }),
              1);
    // DefaultFontIndex stands first only because the key existed before. OK replaced its 300 with
    // the 0 that was shown.
    EXPECT_EQ(Section("DGN_Export"), "DefaultFontIndex=0|varV7=1|varV8=0|State2D=1|State3D=0");

    // v8 clears v7 only; the hidden pair is a group of its own. Clearing a number removes its key.
    SetIni("DGN_Export", "Arial", "3");
    SetIni("DGN_Export", "Txt", "7");
    SetIni("DGN_Export", "DefaultFontIndex", "12");
    EXPECT_EQ(RunSetup(0, [&](HWND d) {
                  auto* grid = Control<CCellManager>(d, 1102);
                  // Rows follow the sorted font names: Arial is row 1, Courier New row 2 and Txt
                  // row 5.
                  EXPECT_EQ(Cell(grid, 1, 1), "3");
                  EXPECT_EQ(Cell(grid, 5, 1), "7");
                  EXPECT_EQ(Selected(d, 1103), "12");
                  gx::ClickDlgItem(d, 1001);
                  EXPECT_EQ(IsDlgButtonChecked(d, 1002), 0u);
                  EXPECT_EQ(IsDlgButtonChecked(d, 1094), 1u);
                  EditCell(grid, 1, 1, "");
                  EditCell(grid, 2, 1, "42");
                  gx::ClickDlgItem(d, IDOK);
              }),
              1);
    EXPECT_EQ(Section("DGN_Export"),
              "DefaultFontIndex=12|varV7=0|varV8=1|State2D=1|State3D=0|Txt=7|Courier New=42");
}

TEST_F(DialogTest, ExportSetDefaultsShowsTheTableAndCancelPutsTheSectionBack) {
    // The grid has rows only for fonts the host knows, so these three must be registered before
    // their default numbers can be seen.
    for (const char* name : {"romans.shx", "gdt.shx", "monotxt.shx"})
        HostRegisterFont(app_, name, HostFontMetrics{0.9, 0.2, 0.7, 0, 0});
    SetIni("DGN_Export", "varV7", "0");
    SetIni("DGN_Export", "varV8", "1");
    SetIni("DGN_Export", "Arial", "3");
    const std::string before = Section("DGN_Export");
    // Looks rows up by name because the added fonts shift the row numbers. The special answer
    // tells a missing row from a font without a number.
    auto numberOf = [](CCellManager* grid, const char* name) {
        for (int row = 1; row < grid->GetRowCount(); ++row)
            if (Cell(grid, row, 0) == name) return Cell(grid, row, 1);
        return std::string("(no row)");
    };
    EXPECT_EQ(RunSetup(0, [&](HWND d) {
                  auto* grid = Control<CCellManager>(d, 1102);
                  EXPECT_EQ(numberOf(grid, "Arial"), "3");
                  gx::ClickDlgItem(d, 1098);
                  EXPECT_EQ(numberOf(grid, "romans.shx"), "127");
                  EXPECT_EQ(numberOf(grid, "gdt.shx"), "101");
                  EXPECT_EQ(numberOf(grid, "monotxt.shx"), "50");
                  // Arial is not in the default table, so its stored 3 is cleared instead of kept.
                  EXPECT_EQ(numberOf(grid, "Arial"), "");
                  EXPECT_EQ(IsDlgButtonChecked(d, 1002), 1u);
                  EXPECT_EQ(IsDlgButtonChecked(d, 1001), 0u);
                  EXPECT_EQ(Selected(d, 1103), "0");
                  gx::ClickDlgItem(d, IDCANCEL);
              }),
              0);
    EXPECT_EQ(Section("DGN_Export"), before);

    EXPECT_EQ(RunSetup(0, [&](HWND d) {
                  gx::ClickDlgItem(d, 1098);
                  gx::ClickDlgItem(d, IDOK);
              }),
              1);
    // After OK the table's numbers are in the file, Arial's key is gone and the two version keys
    // have changed places from what was stored.
    EXPECT_EQ(Value("DGN_Export", "romans.shx"), "127");
    EXPECT_EQ(Value("DGN_Export", "gdt.shx"), "101");
    EXPECT_EQ(Value("DGN_Export", "monotxt.shx"), "50");
    EXPECT_EQ(Value("DGN_Export", "Arial"), "(absent)");
    EXPECT_EQ(Value("DGN_Export", "varV7"), "1");
    EXPECT_EQ(Value("DGN_Export", "varV8"), "0");
    CFontNumberMap map;
    LoadExportFontIndices(map);
    EXPECT_EQ(map.Find("romans.shx"), 127);
}

// Through the module as the host loads it: its default table is its own, so the code-page rule stays
// out of this process's table.
TEST_F(DialogTest, ExportSetDefaultsUnderCodePage932NamesTheFirstFontInShiftJis) {
    const auto t = LoadModule("DgnTranslator.so");
    ASSERT_TRUE(t);
    gx::SetAnsiCodePage(932);
    // RunSetup would call the DGNSETUP linked into this process, so the responder is set by hand
    // and the loaded module's Setup is called instead.
    gx::SetDialogResponder([](HWND d, const std::string&) {
        gx::ClickDlgItem(d, 1098);
        gx::ClickDlgItem(d, IDOK);
    });
    const int answer = t->Setup(app_, 0);
    // Put back before the checks, so the changed code page covers only the dialog run.
    gx::SetAnsiCodePage(0);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(Value("DGN_Export", "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"), "0");
    EXPECT_EQ(Value("DGN_Export", "monotxt.shx"), "50");
}

// The row order of repeated passes over neighbouring rows, swapping out-of-order pairs.
std::vector<const CRecordD*> PassOrder(std::vector<std::pair<CString, const CRecordD*>> rows) {
    // Repeats until a pass makes no swap. Equal names are never swapped and so keep their order:
    // "B", "a", "b" becomes "a", "B", "b". The rows are a copy, so the caller's list stays as it
    // was.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 1; i < rows.size(); ++i)
            if (rows[i - 1].first.CompareNoCase(rows[i].first) > 0) {
                std::swap(rows[i - 1], rows[i]);
                swapped = true;
            }
    }
    std::vector<const CRecordD*> order;
    for (const auto& row : rows)
        order.push_back(row.second);
    return order;
}

TEST_F(DialogTest, FontRowsSortLikeNeighbourPassesKeepingCaseTwinsInOrder) {
    const char* alphabet[] = {"Arial", "arial", "ARIAL", "b", "B", "txt", "Txt.shx", "", "a", "romans.shx"};
    // A fixed seed builds the same 40 tables in every run, so a failing table number can be
    // reproduced.
    unsigned seed = 7;
    for (int table = 0; table < 40; ++table) {
        CRecordDArray rows;
        rows.Add(new CRecordD); // the title row stays first
        std::vector<std::pair<CString, const CRecordD*>> named;
        // Sizes go from 1 to 9 and start again: table 8 has nine rows, table 9 has one.
        const int count = table % 9 + 1;
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Takes the higher bits because the low bits of such a generator repeat quickly. The
            // 10 must match the length of the alphabet.
            const char* name = alphabet[(seed >> 16) % 10];
            auto* row = new CRecordD;
            row->Add(NewTextCell(name));
            rows.Add(row);
            // Keeps the row's address beside its name, so rows with equal or case-twin names can
            // still be told apart in the comparison.
            named.emplace_back(name, row);
        }
        const CRecordD* title = rows.GetAt(0);
        const std::vector<const CRecordD*> expected = PassOrder(named);
        SortFontRows(rows, 1);
        EXPECT_EQ(rows.GetAt(0), title);
        std::vector<const CRecordD*> after;
        for (int i = 1; i < rows.GetSize(); ++i)
            after.push_back(rows.GetAt(i));
        EXPECT_EQ(after, expected) << "table " << table;
    }
}

// ---- read back ----------------------------------------------------------------------------------

TEST_F(DialogTest, WhatTheDialogsWriteTheImportAndExportRead) {
    SetIni("Drawing_Defaults", "$LUNAME", "mm");
    EXPECT_EQ(RunSetup(1, [&](HWND d) {
                  // Row 3 is weight 2, and row 6 in the font grid is font number 5; both are read
                  // back under those numbers below.
                  EditCell(Control<CCellManager>(d, 1093), 3, 1, "0.75");
                  EditCell(Control<CCellManager>(d, 1097), 6, 1, "Arial");
                  const HWND scale = GetDlgItem(d, 1099);
                  SetFocus(scale);
                  SendMessageA(scale, EM_SETSEL, 0, -1);
                  SendMessageA(scale, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("2.5"));
                  // Setting the selection by message sends no notification, so OK has to take the
                  // choice from the control itself. Index 3 shows "4" and is stored as 3.
                  SendDlgItemMessageA(d, 1096, CB_SETCURSEL, 3, 0);
                  SendDlgItemMessageA(d, 1101, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>("Courier New"));
                  gx::ClickDlgItem(d, IDOK);
              }),
              1);
    DgnImportSettings settings;
    // The font name passed here is a fallback that the stored "Courier New" must override.
    LoadDgnImportSettings(Ini().c_str(), "Times New Roman", settings);
    // A weight nobody edited also comes back as its default, because OK writes the whole list.
    EXPECT_DOUBLE_EQ(settings.lineWidths.GetWidth(0), 0.1);
    EXPECT_DOUBLE_EQ(settings.lineWidths.GetWidth(2), 0.75);
    EXPECT_DOUBLE_EQ(settings.widthScale, 2.5);
    EXPECT_EQ(settings.viewNumber, 3);
    EXPECT_EQ(LookupMappedString(settings.fonts, 5), "Arial");
    EXPECT_EQ(settings.defaultFont, "Courier New");

    EXPECT_EQ(RunSetup(0, [&](HWND d) {
                  gx::ClickDlgItem(d, 1001);
                  EditCell(Control<CCellManager>(d, 1102), 5, 1, "9");
                  gx::ClickDlgItem(d, IDOK);
              }),
              1);
    CFontNumberMap numbers;
    LoadExportFontIndices(numbers);
    EXPECT_EQ(numbers.Find("Txt"), 9);
    // A font that was never given a number is not in the map, and the lookup answers -1.
    EXPECT_EQ(numbers.Find("Arial"), -1);
    EXPECT_EQ(IniKey("DGN_Export", "varV7"), "0"); // DGNWRITE writes V8
}

} // namespace
} // namespace dgndialogs
