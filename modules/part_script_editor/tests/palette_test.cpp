// The script editor inside its palette window: typing coloured, undo and redo past formatting, the
// value menu with the host's pickers, Go To, Find, paste and drop, and the window as a user sees it.
#include "hostfixture.h"
#include "gotodlg.h"
#include "partscripteditordlg.h"
#include "resource.h"

#include <coredb/drawings.h>
#include <coredb/materials.h>
#include <coredb/styles.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostframe.h>
#include <oleidl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gx::BeepLog;
using gx::ClearBeepLog;
using gx::ClearMenuLog;
using gx::MenuLog;
using gx::SetMenuResponder;

// The fixture opens a real palette dialog in a visible host window and drives its edit control
// with keys, mouse messages and clipboard or drop data, then checks the text, character formats,
// selection and logs that result. Menus and pickers are answered from values set beforehand, so a
// test must set its answers before the click that uses them. Those answers, the logs and the
// registered script operations live outside the fixture, so they are reset around the tests.
// Positions are rich edit positions, where a line break counts as one character although the text
// read back holds "\r\n". The last test instead reads the colours from a picture of the window.
class PaletteTest : public HostTest {
protected:
    // The base fixture goes first because the dialog is created on top of the host state it
    // prepares. The menu and beep logs are emptied here so that tests can check exact entry
    // counts.
    void SetUp() override {
        HostTest::SetUp();
        HostResetPickers();
        ClearMenuLog();
        ClearBeepLog();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "PsmPaletteHost";
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "PsmPaletteHost", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                nullptr, nullptr, nullptr);
        palette_ = new PartScriptEditorDlg;
        ASSERT_TRUE(palette_->Create(IDD_PARTSCRIPTEDITOR, CWnd::FromHandle(host_)));
        ::MoveWindow(palette_->m_hWnd, 0, 0, 600, 420, TRUE);
        ::ShowWindow(palette_->m_hWnd, SW_SHOW);
        // The edit's window exists only once Create has succeeded, so its handle is taken after
        // that and kept for the tests that send messages directly.
        edit_ = palette_->m_edit.m_hWnd;
        ASSERT_TRUE(edit_);
        ::MoveWindow(edit_, 10, 50, 570, 300, TRUE);
    }
    // The menu responder is removed first, since it would otherwise stay installed after the test.
    // The palette's window is destroyed before its C++ object is deleted and before its parent
    // goes. Clearing the script operations drops names such as "Bolt", which would change how a
    // later test's script is coloured.
    void TearDown() override {
        SetMenuResponder(nullptr);
        palette_->DestroyWindow();
        delete palette_;
        DestroyWindow(host_);
        HostClearScriptOperations();
        HostResetPickers();
        HostTest::TearDown();
    }

    std::string Text() {
        CString text;
        palette_->m_edit.GetWindowText(text);
        return static_cast<LPCSTR>(text);
    }
    // Typed keys go to the focused window, so focus is set on each call. Pumping the messages lets
    // the edit handle the keys before the caller looks at the text.
    void Type(const char* text) {
        ::SetFocus(edit_);
        gx::TypeText(text);
        gx::PumpMessages();
    }
    void Press(int key, unsigned modifiers) {
        ::SetFocus(edit_);
        gx::PressKey(key, modifiers);
        gx::PumpMessages();
    }
    void CaretAt(LONG p) { palette_->m_edit.SetSel(p, p); }
    // Reads the format by selecting the single character from p to p + 1, then puts the earlier
    // selection back, so a check between two steps does not move the caret.
    CHARFORMATA FormatAt(LONG p) {
        CHARRANGE keep;
        palette_->m_edit.GetSel(keep);
        palette_->m_edit.SetSel(p, p + 1);
        CHARFORMATA f{};
        // The rich edit control uses cbSize to tell which version of the structure it was given,
        // so it must be set before the call.
        f.cbSize = sizeof f;
        palette_->m_edit.GetSelectionCharFormat(f);
        palette_->m_edit.SetSel(keep);
        return f;
    }
    // A right click on the character at p; the menu answers `choices` in turn.
    std::string RightClickAt(LONG p, std::vector<UINT> choices) {
        ClearMenuLog();
        // The responder stays installed after this function returns, so it holds its own copy of
        // the choices and shares the counter by pointer. Copies of the lambda then advance the
        // same counter. When the choices run out it answers 0, which closes the menu without a
        // command.
        auto next = std::make_shared<size_t>(0);
        SetMenuResponder([choices, next](HMENU, UINT, POINT) -> UINT {
            return *next < choices.size() ? choices[(*next)++] : 0;
        });
        // The position is the top left of the character in client coordinates; two pixels further
        // down puts the click inside its line.
        const CPoint at = palette_->m_edit.GetCharPos(p);
        ::SendMessageA(edit_, WM_RBUTTONDOWN, 0, MAKELPARAM(at.x, at.y + 2));
        gx::PumpMessages();
        // Gives the rows of the first menu only. A second menu, such as the material list, is read
        // from MenuLog()[1].
        return MenuLog().empty() ? std::string() : MenuLog()[0].items;
    }

    HWND host_ = nullptr;
    HWND edit_ = nullptr;
    PartScriptEditorDlg* palette_ = nullptr;
};

TEST_F(PaletteTest, TypedCharacterIsOneUndoStepWithItsColours) {
    Type("// note");
    EXPECT_EQ(Text(), "// note");
    // A COLORREF is laid out as 0x00BBGGRR, so 0x00C000 is green, 0x0000FF is red and 0xFF0000 is
    // blue.
    EXPECT_EQ(FormatAt(0).crTextColor, 0x00C000u);
    EXPECT_EQ(FormatAt(6).crTextColor, 0x00C000u);
    Press('Z', gx::kCtrl);
    // One Ctrl+Z takes away the last "e" together with the recolouring that followed it. If the
    // formatting were a step of its own, the text would still read "// note" here.
    EXPECT_EQ(Text(), "// not");
    EXPECT_EQ(FormatAt(5).crTextColor, 0x00C000u);
    Press('Y', gx::kCtrl);
    EXPECT_EQ(Text(), "// note");
    EXPECT_EQ(FormatAt(6).crTextColor, 0x00C000u);
    // Ctrl+Y and Ctrl+Z as characters are swallowed.
    ::SendMessageA(edit_, WM_CHAR, 26, 0);
    ::SendMessageA(edit_, WM_CHAR, 25, 0);
    EXPECT_EQ(Text(), "// note");
}

TEST_F(PaletteTest, UndoWithOnlyFormattingStepsUndoesThemAll) {
    palette_->m_edit.SetText("Bolt(1);");
    EXPECT_FALSE(palette_->m_edit.CanUndo());
    EXPECT_FALSE(palette_->m_edit.GetModify());
    EXPECT_EQ(FormatAt(0).crTextColor, 0x0000FFu); // an unknown operation
    HostRegisterScriptOperation("Bolt");
    // The text does not change here, so the recolouring leaves an undo step made of formatting
    // alone. That is the case the following Ctrl+Z has to deal with.
    palette_->m_edit.RecolourRequest();
    EXPECT_EQ(FormatAt(0).crTextColor, 0xC00000u);
    EXPECT_TRUE(palette_->m_edit.CanUndo());
    EXPECT_FALSE(palette_->m_edit.GetModify()); // formats keep the modified flag
    Press('Z', gx::kCtrl);
    EXPECT_EQ(Text(), "Bolt(1);");
    EXPECT_FALSE(palette_->m_edit.CanUndo());
    // The undo brings back the old red although "Bolt" is still registered, so the colours are
    // restored and not worked out afresh.
    EXPECT_EQ(FormatAt(0).crTextColor, 0x0000FFu);
    EXPECT_EQ(palette_->m_edit.m_bBusy, 0);
}

TEST_F(PaletteTest, PasteArrivesPlainAndUndoesInOneStep) {
    palette_->m_edit.SetText("a = 1;\r\n");
    // Position 7 is the start of the second line: "a = 1;" takes 0 to 5 and the line break takes 6
    // alone.
    CaretAt(7);
    const char pasted[] = "Line(a);";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // CF_TEXT data ends with a null, which sizeof includes. Once SetClipboardData succeeds the
    // clipboard owns the block, so the test must not free it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof pasted);
    std::memcpy(GlobalLock(block), pasted, sizeof pasted);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    Press('V', gx::kCtrl);
    EXPECT_EQ(Text(), "a = 1;\r\nLine(a);");
    CHARFORMATA f = FormatAt(7);
    EXPECT_EQ(f.crTextColor, 0xFF0000u);
    EXPECT_EQ(f.dwEffects & (CFE_BOLD | CFE_ITALIC), 0u);
    EXPECT_EQ(FormatAt(0).crTextColor, 0x000000u); // a is read now
    Press('Z', gx::kCtrl);
    EXPECT_EQ(Text(), "a = 1;\r\n");
    // With the pasted line gone nothing reads "a" any more, so it turns grey again. A paste and
    // its undo therefore affect colours outside the pasted range too.
    EXPECT_EQ(FormatAt(0).crTextColor, 0x808080u);
}

TEST_F(PaletteTest, ValueMenuRows) {
    struct Row {
        const char* what;
        const char* script;
        bool drawing;
        const char* items;
    } rows[] = {
        {"no operation before the caret", "a = 1;", false,
         "2102 Find Text...\n2103 Go To ...\n-\n2100 Insert Color value... (disabled)\n"
         "2101 Insert Material Name value... (disabled)\n2104 Insert Brush Name Value...\n"},
        {"another operation", "Line(1, ", false,
         "2102 Find Text...\n2103 Go To ...\n-\n2100 Insert Color value... (grayed)\n"
         "2101 Insert Material Name value... (grayed)\n2104 Insert Brush Name Value...\n"},
        {"a material", "SetProperties(g, \"Material\" = ", false,
         "2102 Find Text...\n2103 Go To ...\n-\n2100 Insert Color value... (grayed)\n"
         "2101 Insert Material Name value...\n2104 Insert Brush Name Value... (grayed)\n"},
        {"a brush style", "SetProperties(g, \"BrushStyle\" = ", false,
         "2102 Find Text...\n2103 Go To ...\n-\n2100 Insert Color value... (grayed)\n"
         "2101 Insert Material Name value... (grayed)\n2104 Insert Brush Name Value...\n"},
        {"a colour without a drawing", "SetProperties(g, \"Color\" = ", false,
         "2102 Find Text...\n2103 Go To ...\n-\n2100 Insert Color value... (grayed)\n"
         "2101 Insert Material Name value... (grayed)\n2104 Insert Brush Name Value... (grayed)\n"},
        {"a colour with a drawing", "SetProperties(g, \"Color\" = ", true,
         "2102 Find Text...\n2103 Go To ...\n-\n2100 Insert Color value...\n"
         "2101 Insert Material Name value... (grayed)\n2104 Insert Brush Name Value... (grayed)\n"},
    };
    // What is enabled depends on the text before the caret. Outside any operation the colour and
    // material rows are disabled, inside another operation they are grayed, and both cases keep
    // the brush row. Inside SetProperties the property name before "=" enables its own row, and
    // the colour row also needs an active drawing.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DrawingStruct* drawing = row.drawing ? HostDrawingNew(app_) : nullptr;
        AppRecSetActiveDrawing(app_, drawing);
        palette_->m_edit.SetText(row.script);
        // The scripts hold no line break, so the string length is also the position of the caret
        // at the end.
        const LONG end = static_cast<LONG>(std::strlen(row.script));
        CaretAt(end);
        EXPECT_EQ(RightClickAt(end, {0}), row.items);
        EXPECT_EQ(Text(), row.script); // a closed menu inserts nothing
        // The drawing is detached from the application before it is closed, so the application is
        // not left pointing at a closed drawing.
        AppRecSetActiveDrawing(app_, nullptr);
        if (drawing)
            HostDrawingClose(&drawing);
    }
}

TEST_F(PaletteTest, ValueMenuInsertsThePickedValues) {
    // A material replaces the value up to the next comma.
    std::istringstream materials("<Material>; Wood, Oak, 1; <EndMaterial>; <Material>; Metal, Steel, 2; <EndMaterial>;");
    ASSERT_EQ(dbReadMaterial(&materials), 2);
    palette_->m_edit.SetText("SetProperties(g, \"Material\" = \"Wood\\Oak\", 1);");
    // Position 35 is the backslash inside "Wood\Oak", so the click lands within the old value. The
    // first answer picks the material command and the second picks row 2 of the list that follows.
    RightClickAt(35, {ID_PPM_INSERT_MATERIAL, 2});
    // The replaced range runs from the "=" to just before the comma, and the new text starts with
    // a space of its own. The space already before the "=" stays, which gives two spaces.
    EXPECT_EQ(Text(), "SetProperties(g, \"Material\"  = \"Metal\\Steel\", 1);");
    ASSERT_EQ(MenuLog().size(), 2u);
    EXPECT_EQ(MenuLog()[1].items, "1 Wood\\Oak\n2 Metal\\Steel\n");

    // A colour: the current value read as hexadecimal, the choice written as 0x%x.
    DrawingStruct* drawing = HostDrawingNew(app_);
    AppRecSetActiveDrawing(app_, drawing);
    palette_->m_edit.SetText("SetProperties(g, \"Color\" = ff)");
    HostSetPickAnswer(HOST_MSG_PICKCOLOR, 0x80FF);
    RightClickAt(28, {ID_PPM_INSERT_COLOR});
    // With no comma after the value the replacement stops at the closing bracket, which is kept.
    EXPECT_EQ(Text(), "SetProperties(g, \"Color\"  = 0x80ff)");
    auto requests = HostTakePickRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].current, 0xFF);
    // Cancelled: nothing inserted.
    HostSetPickAnswer(HOST_MSG_PICKCOLOR, -1);
    palette_->m_edit.SetText("SetProperties(g, \"Color\" = ff)");
    RightClickAt(28, {ID_PPM_INSERT_COLOR});
    EXPECT_EQ(Text(), "SetProperties(g, \"Color\" = ff)");

    // A brush style by its id; an id naming no style inserts nothing.
    TableStruct* styles = BrushStyleGetHandle(drawing);
    // The style is made in the active drawing's own table, and the picker answers with its id. The
    // script receives the name in quotes, not the number.
    const LONG hatch = BrushStyleNew(styles, "Hatch1", BRUSH_KIND_WINHATCH);
    ASSERT_GT(hatch, 0);
    palette_->m_edit.SetText("SetProperties(g, \"BrushStyle\" = x)");
    HostSetPickAnswer(HOST_MSG_PICKBRUSH, hatch);
    RightClickAt(32, {ID_PPM_INSERT_BRUSH});
    EXPECT_EQ(Text(), "SetProperties(g, \"BrushStyle\"  = \"Hatch1\")");
    HostSetPickAnswer(HOST_MSG_PICKBRUSH, 987654);
    palette_->m_edit.SetText("SetProperties(g, \"BrushStyle\" = x)");
    RightClickAt(32, {ID_PPM_INSERT_BRUSH});
    EXPECT_EQ(Text(), "SetProperties(g, \"BrushStyle\" = x)");
    AppRecSetActiveDrawing(app_, nullptr);
    HostDrawingClose(&drawing);
}

TEST_F(PaletteTest, LongMaterialNameIsCutToTheMenuBuffer) {
    const std::string longName(3000, 'm');
    std::istringstream materials("<Material>; L, " + longName + ", 1; <EndMaterial>;");
    ASSERT_EQ(dbReadMaterial(&materials), 1);
    palette_->m_edit.SetText("SetProperties(g, \"Material\" = ");
    RightClickAt(30, {ID_PPM_INSERT_MATERIAL, 1});
    // The class and name joined by a backslash are cut to 1023 characters, here "L\" and 1021 of
    // the 3000 letters. The closing quote is added after the cut, so the inserted string is still
    // complete.
    const std::string expected = "SetProperties(g, \"Material\"  = \"" + ("L\\" + longName).substr(0, 1023) + "\"";
    EXPECT_EQ(Text(), expected);
}

TEST_F(PaletteTest, GoToLinesAndClasses) {
    palette_->m_edit.SetText("a = 1;\r\nb = a;\r\nLine(b);");
    CaretAt(0);
    Press('G', gx::kCtrl);
    CGoToDlg* dialog = palette_->m_edit.m_pGoToDlg;
    ASSERT_NE(dialog, nullptr);
    HWND list = ::GetDlgItem(dialog->m_hWnd, IDC_GOTO_KIND);
    ASSERT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 11);
    char item[64] = "";
    ::SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "Line");
    ::SendMessageA(list, LB_GETTEXT, 4, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "Undefined Indentifier");
    // Going back makes sense only for a class of item, so the button is off while "Line" is chosen
    // and comes on below once a class is selected.
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog->m_hWnd, IDC_GOTO_PREVIOUS)));
    // Line 3 selects the line; line 9 is beyond the end: a beep.
    ::SetWindowTextA(::GetDlgItem(dialog->m_hWnd, IDC_GOTO_LINE), "3");
    ::SendMessageA(dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    CHARRANGE selection;
    palette_->m_edit.GetSel(selection);
    // Lines start at 0, 7 and 14, as each of the first two has six characters and a break. The
    // third, "Line(b);", has eight characters, so its selection runs from 14 to 22 and leaves no
    // break to include.
    EXPECT_EQ(selection.cpMin, 14);
    EXPECT_EQ(selection.cpMax, 22);
    ::SetWindowTextA(::GetDlgItem(dialog->m_hWnd, IDC_GOTO_LINE), "9");
    ::SendMessageA(dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(BeepLog().size(), 1u);
    // From inside "a" of line 1 the next identifier is "b" of line 2, then "a" after it; back to "b".
    palette_->m_edit.m_crSaved = CHARRANGE{0, 0};
    ::SendMessageA(list, LB_SETCURSEL, 6, 0);
    ::SendMessageA(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_GOTO_KIND, LBN_SELCHANGE), LPARAM(list));
    // Setting a list box selection from code sends no LBN_SELCHANGE, so the test sends it by hand;
    // the dialog learns of the new class from that message.
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog->m_hWnd, IDC_GOTO_PREVIOUS)));
    ::SendMessageA(dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    palette_->m_edit.GetSel(selection);
    // The search starts after the saved selection, so the "a" at 0 is passed over. The "b" at 7
    // comes next and then the "a" at 11.
    EXPECT_EQ(selection.cpMin, 7);
    EXPECT_EQ(selection.cpMax, 8);
    ::SendMessageA(dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    palette_->m_edit.GetSel(selection);
    EXPECT_EQ(selection.cpMin, 11);
    EXPECT_EQ(selection.cpMax, 12);
    ::SendMessageA(dialog->m_hWnd, WM_COMMAND, IDC_GOTO_PREVIOUS, 0);
    palette_->m_edit.GetSel(selection);
    EXPECT_EQ(selection.cpMin, 7);
    EXPECT_EQ(selection.cpMax, 8);
    ::SendMessageA(dialog->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(palette_->m_edit.m_pGoToDlg, nullptr);
    // Hiding the palette closes an open Go To dialog.
    Press('G', gx::kCtrl);
    ASSERT_NE(palette_->m_edit.m_pGoToDlg, nullptr);
    ::ShowWindow(palette_->m_hWnd, SW_HIDE);
    EXPECT_EQ(palette_->m_edit.m_pGoToDlg, nullptr);
}

TEST_F(PaletteTest, FindSearchesFromTheSavedSelection) {
    palette_->m_edit.SetText("Line(1);\r\nLine(2);");
    CaretAt(0);
    Press('F', gx::kCtrl);
    ASSERT_NE(palette_->m_edit.m_pFindDlg, nullptr);
    HWND find = palette_->m_edit.m_pFindDlg->m_hWnd;
    ASSERT_TRUE(gx::FindDialogSetText(find, "Line"));
    ASSERT_TRUE(gx::FindDialogFindNext(find));
    CHARRANGE selection;
    palette_->m_edit.GetSel(selection);
    // The first search starts at the caret and may match right there, at 0. The next one goes on
    // past that match to the second line, which starts at 9 after eight characters and one break.
    EXPECT_EQ(selection.cpMin, 0);
    ASSERT_TRUE(gx::FindDialogFindNext(find));
    palette_->m_edit.GetSel(selection);
    EXPECT_EQ(selection.cpMin, 9);
    ASSERT_TRUE(gx::FindDialogFindNext(find));
    // The third search does not wrap round to the first match; it beeps once.
    EXPECT_EQ(BeepLog().size(), 1u); // nothing after the last one
    ASSERT_TRUE(gx::FindDialogClose(find));
    // Closing the dialog is finished through the message queue, so messages are pumped before the
    // pointer is checked.
    gx::PumpMessages();
    EXPECT_EQ(palette_->m_edit.m_pFindDlg, nullptr);
}

TEST_F(PaletteTest, DroppedTextIsInsertedAtTheDropPoint) {
    palette_->m_edit.SetText("a = 1;\r\n");
    palette_->m_edit.SetModify(FALSE);
    // Position 7 is the empty line after the break. Its client coordinates are turned into screen
    // coordinates below, as the drop is given a screen point.
    const CPoint at = palette_->m_edit.GetCharPos(7);
    POINT screen{at.x + 1, at.y + 2};
    ::ClientToScreen(edit_, &screen);
    const char text[] = "Line(a);";
    IDataObject* data = gx::MakeDataObject(CF_TEXT, text, sizeof text);
    // The drop is made on the palette's window, not on the edit, and the point decides where in
    // the script the text lands.
    EXPECT_EQ(gx::DropData(palette_->m_hWnd, data, screen, 0), DROPEFFECT_COPY);
    data->Release();
    EXPECT_EQ(Text(), "a = 1;\r\nLine(a);");
    EXPECT_EQ(FormatAt(7).crTextColor, 0xFF0000u);
    Press('Z', gx::kCtrl);
    EXPECT_EQ(Text(), "a = 1;\r\n");
    // Data that is not text is refused.
    const char bytes[] = "x";
    IDataObject* other = gx::MakeDataObject(CF_BITMAP, bytes, sizeof bytes);
    EXPECT_EQ(gx::DropData(palette_->m_hWnd, other, screen, 0), DROPEFFECT_NONE);
    other->Release();
    EXPECT_EQ(Text(), "a = 1;\r\n");
}

} // namespace

namespace {

// The pixels of a window snapshot, read as COLORREFs.
struct Pixels {
    int width = 0, height = 0;
    // Pixels are stored row by row in the order they have in memory, so the one at x, y is at y *
    // width + x.
    std::vector<COLORREF> colours;
    // Looks for an exact match, so pixels blended by font smoothing do not count and one pure
    // pixel is enough.
    bool Has(COLORREF colour) const { return std::find(colours.begin(), colours.end(), colour) != colours.end(); }
};

Pixels ReadSnapshot(HBITMAP bitmap) {
    Pixels pixels;
    DIBSECTION section{};
    // A bitmap that cannot be read gives an empty result, in which no colour is found, so the
    // caller's checks fail instead of passing by chance.
    if (!gx::FlushBitmap(bitmap, &section))
        return pixels;
    pixels.width = section.dsBm.bmWidth;
    pixels.height = section.dsBm.bmHeight;
    const auto* bits = static_cast<const BYTE*>(section.dsBm.bmBits);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            // Expects 24 bits a pixel, stored as blue, green, red. Rows are stepped by
            // bmWidthBytes because they are padded to four bytes: 5 pixels need 15 bytes but take
            // 16.
            const BYTE* p = bits + y * section.dsBm.bmWidthBytes + x * 3;
            pixels.colours.push_back(RGB(p[2], p[1], p[0]));
        }
    return pixels;
}

TEST_F(PaletteTest, TypedScriptIsColouredOnScreen) {
    // Registered before any typing, so that "Bolt" is coloured as an external operation and not as
    // an unknown one. Each of the six lines typed below brings in one of the colours probed later.
    HostRegisterScriptOperation("Bolt");
    for (const char* line : {"// a parametric part", "Line(0, 0, 10, 10);", "Bolt(1);", "t = \"text\";",
                             "SetProperties(t, \"Color\" = missing);", "x = 1 2 3;"}) {
        Type(line);
        Press(VK_RETURN, gx::kNoModifier); // the palette's edit takes Enter as a new line
    }
    // The comment has 20 characters and the break reads back as two, which makes 22.
    EXPECT_EQ(Text().substr(0, 22), "// a parametric part\r\n");
    EXPECT_TRUE(::IsWindowVisible(edit_));
    ::InvalidateRect(edit_, nullptr, TRUE);
    ::UpdateWindow(edit_);
    HBITMAP shot = gx::WindowSnapshot(edit_);
    ASSERT_TRUE(shot);
    const Pixels pixels = ReadSnapshot(shot);
    struct Probe {
        const char* what;
        COLORREF colour;
    } probes[] = {
        {"comment green", 0x00C000}, {"operation blue", 0xFF0000},   {"external operation dark blue", 0xC00000},
        {"string dark red", 0x000080}, {"read before set magenta", 0xFF00FF}, {"syntax error red", 0x0000FF},
    };
    for (const Probe& probe : probes)
        EXPECT_TRUE(pixels.Has(probe.colour)) << probe.what;
    const std::filesystem::path folder =
        std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "part_script_editor";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "colouring.png").string();
    std::string error;
    ASSERT_TRUE(gx::SavePng(shot, path, &error)) << error;
    // The bitmap belongs to the test and is freed as soon as it is saved, ahead of the early
    // return below.
    DeleteObject(shot);
    // pngcheck reads the picture (skipped when it is missing, except under CI).
    if (!std::filesystem::exists("/usr/bin/pngcheck")) {
        if (std::getenv("CI"))
            ADD_FAILURE() << "pngcheck is missing";
        return;
    }
    EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + path).c_str()), 0) << path;
}

} // namespace
