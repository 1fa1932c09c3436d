// The brush editor pane as a user meets it: the style list, the working copy and its commit, New,
// Delete, Rename, Add To Defaults, Reset, the scale and zoom, and the codes of the pick tools.
#include "brushfixture.h"

#include <coredb/edits.h>
#include <coredb/notify.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace brushpanetest {

using namespace brushtest;

// Works the pane through window messages and notification codes and reads the result back from the
// style table and the pane's members. Selecting an editable style sets m_current and makes a
// hidden copy, m_working; typing in the page changes that copy alone. A commit writes it back:
// after a question when another style is selected, silently on Update Style or a change of
// drawing. Hidden entries have names that begin with the byte 2 and are counted to show that no
// copy is left behind. Styles made after OpenPane reach the list through OnStyleTableChanged.
TEST_F(BrushEditorTest, OpensOnTheFirstStyleAndListsNoHiddenEntries) {
    BrushStyleNew(table_, "\x02hidden", BRUSH_KIND_HATCH);
    OpenPane();
    const auto listed = ListTexts();
    ASSERT_FALSE(listed.empty());
    for (const auto& name : listed)
        EXPECT_NE(name[0], '\x02');
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Bricks"), listed.end());
    EXPECT_EQ(Text(Item(IDC_BS_KIND)), "Hatch Patterns");
}

} // namespace brushpanetest

namespace brushpanetest {

using namespace brushtest;

TEST_F(BrushEditorTest, OnlySolidFillAndHiddenEntriesLeaveNothingEditable) {
    // Removes the fixture's hatch, so that Solid Fill is the one visible style left.
    BrushStyleDispose(table_, hatch_);
    BrushStyleNew(table_, "\x02\x02Brush_Style_9", BRUSH_KIND_HATCH);
    OpenPane();
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"Solid Fill"});
    EXPECT_EQ(pane_->m_current, 1);
    // Solid Fill has id 1 and cannot be edited, so it is current without having a working copy.
    EXPECT_EQ(pane_->m_working, 0);
    for (int id : {IDC_BS_DELETE, IDC_BS_DEFAULTS, IDC_BS_UPDATE, IDC_BS_RESET, IDC_BS_ZOOMIN, IDC_BS_ZOOMOUT, IDC_BS_SCALE})
        EXPECT_FALSE(Enabled(Item(id))) << id;
    EXPECT_EQ(HiddenEntries(table_), 1); // only the one the test made
    // The hatch page stays shown with no style: its controls are off.
    EXPECT_FALSE(Enabled(PageItem(IDC_HP_ANGLE)));
    EXPECT_FALSE(Enabled(PageItem(IDC_HP_ADDPATTERN)));
}

// The copy is a table entry of its own with equal data. Its hidden name keeps it out of the list
// while the page edits it.
TEST_F(BrushEditorTest, SelectingAStyleMakesOneHiddenWorkingCopyOfItsData) {
    OpenPane();
    SelectListed("Bricks");
    ASSERT_NE(pane_->m_working, 0);
    EXPECT_EQ(pane_->m_current, hatch_);
    EXPECT_TRUE(BrushStyleCheck(table_, hatch_, TableEntryGetData(table_, pane_->m_working)));
    char name[260] = {};
    TableEntryGetName(table_, pane_->m_working, name, sizeof name);
    // The literal is split because B is a hex digit: in one piece, the escape before it would take
    // the B in.
    EXPECT_EQ(std::string(name), "\x02\x02" "Brush_Style_1");
    // The working copy and the page's single-pattern style.
    EXPECT_EQ(HiddenEntries(table_), 2);
    EXPECT_TRUE(Enabled(Item(IDC_BS_DELETE)));
    EXPECT_FALSE(Enabled(Item(IDC_BS_UPDATE)));
    SelectListed("Solid Fill");
    EXPECT_EQ(pane_->m_working, 0);
    EXPECT_EQ(HiddenEntries(table_), 1); // the single-pattern style stays with the page
}

// One row for the New button: which style is selected, which page is shown, and what must come
// out.
struct NewCase {
    const char* selected; // null: no selection
    // Counted from 1: hatch, bitmap, gradient. The combo index is one less, and the kind bits of a
    // new style are 3, 0 and 1 in that order.
    int page;
    bool copies;          // the new style copies the selected one's data
};

TEST_F(BrushEditorTest, NewStartsFromDefaultsOrCopiesTheSelectedStyle) {
    const LONG bitmap = BrushStyleNew(table_, "Tiles", BRUSH_KIND_BITMAP);
    void* dib = DBAPINewEx(64);
    // The filling of 7s makes the bitmap data recognizable, so a real copy can be told from an
    // empty new bitmap.
    std::memset(dib, 7, 64);
    BrushStyleSetBitmapData(table_, bitmap, dib);
    // Data is copied when the selected style is of the kind the page shows, as with Bricks on page
    // 1 and Tiles on page 2. Solid Fill on page 1 is not copied, and without a selection there is
    // nothing to copy.
    const NewCase cases[] = {
        {"Bricks", 1, true}, {"Bricks", 3, false}, {"Bricks", 2, false}, {"Tiles", 2, true},
        {"Solid Fill", 1, false}, {nullptr, 1, false},
    };
    OpenPane();
    for (const NewCase& c : cases) {
        SCOPED_TRACE(std::string(c.selected ? c.selected : "none") + " page " + std::to_string(c.page));
        if (c.selected) {
            SelectListed(c.selected);
        } else {
            SendMessageA(Item(IDC_BS_LIST), CB_SETCURSEL, WPARAM(-1), 0);
            // CB_SETCURSEL sent by a program raises no CBN_SELCHANGE, so the pane would not
            // notice; its index is set by hand. The kind box below gets its WM_COMMAND by hand for
            // the same reason.
            pane_->m_listIndex = -1;
        }
        const LONG source = pane_->m_current;
        SendMessageA(Item(IDC_BS_KIND), CB_SETCURSEL, WPARAM(c.page - 1), 0);
        SendMessageA(pane_->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BS_KIND, CBN_SELCHANGE), LPARAM(Item(IDC_BS_KIND)));
        const int pickersBefore = HostBrushPickerUpdates(true);
        Click(Item(IDC_BS_NEW));
        const LONG made = pane_->m_current;
        ASSERT_NE(made, source);
        char name[260] = {};
        BrushStyleGetName(table_, made, name, sizeof name);
        EXPECT_EQ(std::string(name).rfind("Brush_Style_", 0), 0u) << name;
        EXPECT_EQ(Text(Item(IDC_BS_LIST)), name);
        const DWORD kind = BrushStyleGetFlags(table_, made) & 3;
        // Page 1 gives kind 3, page 2 kind 0 and page 3 kind 1.
        EXPECT_EQ(kind, DWORD(c.page == 1 ? 3 : c.page == 2 ? 0 : 1));
        if (c.copies) {
            EXPECT_TRUE(BrushStyleCheck(table_, made, TableEntryGetData(table_, source)));
            EXPECT_EQ(HostBrushPickerUpdates(true), pickersBefore);
        } else {
            // A style made from defaults updates the brush pickers once, whereas a copied one
            // leaves the counter as it was.
            EXPECT_EQ(HostBrushPickerUpdates(true), pickersBefore + 1);
            if (c.page == 1) {
                const PatternValues v = ReadPattern(table_, made);
                EXPECT_EQ(PatternCount(table_, made), 1);
                EXPECT_EQ(v.dy, 1.0);
                EXPECT_TRUE(v.dashes.empty());
            }
            void* block = nullptr;
            const int size = BrushStyleGetBitmap(table_, made, &block);
            if (c.page == 3) {
                // Called with null, the function just tells the size of a default gradient, and
                // the block of the new style must have that size. The assertion is fatal because
                // the next line reads the block.
                ASSERT_EQ(size, gdpInitDefaultGradientBrush(GRADIENT_TYPE_RADIAL, nullptr));
                EXPECT_EQ(static_cast<GradientBrushHeader*>(block)->type, GRADIENT_TYPE_RADIAL);
            } else {
                EXPECT_EQ(size, 0);
            }
        }
    }
}

// A style in use is refused with a plain message. For an unused one the user is asked first, and
// No leaves it in place.
TEST_F(BrushEditorTest, DeleteRefusesAUsedStyleAndClearsTheUndoListForAnUnusedOne) {
    const LONG spare = BrushStyleNew(table_, "Spare", BRUSH_KIND_HATCH);
    AddFilledSquare(drawing_, hatch_);
    OpenPane();
    SelectListed("Bricks");
    Click(Item(IDC_BS_DELETE));
    EXPECT_EQ(LastBox(), "Brush style \"Bricks\" is currently used\nand cannot be removed.");
    EXPECT_NE(BrushStyleGetFlags(table_, hatch_), 0u);

    SelectListed("Spare");
    const int hiddenBefore = HiddenEntries(table_);
    // The answers the fixture gives to the message boxes that follow, set anew before each click
    // that asks.
    answers_ = {IDNO};
    Click(Item(IDC_BS_DELETE));
    EXPECT_EQ(LastBox(), "Undo list will be empty !\nAre you sure you want to delete brush style \"Spare\" ?");
    EXPECT_EQ(BrushStyleGetID(table_, "Spare"), spare);
    answers_ = {IDYES};
    Click(Item(IDC_BS_DELETE));
    EXPECT_EQ(BrushStyleGetID(table_, "Spare"), 0);
    const auto listed = ListTexts();
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "Spare"), listed.end());
    EXPECT_EQ(HiddenEntries(table_), hiddenBefore); // the old working copy went, a new one came
    // After the deletion the pane must stand on the entry the list shows, not on the deleted id.
    EXPECT_EQ(pane_->m_current, LONG(SendMessageA(Item(IDC_BS_LIST), CB_GETITEMDATA,
                                                  SendMessageA(Item(IDC_BS_LIST), CB_GETCURSEL, 0, 0), 0)));
}

// Spare is used by no graphic, and still the delete is refused in each of these states.
TEST_F(BrushEditorTest, DrawingStatesWithoutAWalkCountEveryStyleAsUsed) {
    BrushStyleNew(table_, "Spare", BRUSH_KIND_HATCH);
    OpenPane();
    for (DWORD state : {0x08u, 0x10u, 0x20u}) {
        SCOPED_TRACE(state);
        // The mask 0x38 is the sum of the three bits, so each round clears the bit of the one
        // before and exactly one is set.
        DrawingRecSetFlags(drawing_, (DrawingRecFlags(drawing_) & ~0x38u) | state);
        SelectListed("Spare");
        Click(Item(IDC_BS_DELETE));
        EXPECT_EQ(LastBox(), "Brush style \"Spare\" is currently used\nand cannot be removed.");
        EXPECT_NE(BrushStyleGetID(table_, "Spare"), 0);
    }
}

TEST_F(BrushEditorTest, RenameRules) {
    BrushStyleNew(table_, "Stones", BRUSH_KIND_HATCH);
    OpenPane();
    SelectListed("Bricks");
    HWND list = Item(IDC_BS_LIST);
    // The key-up rule: Rename follows whether the text differs without regard to case.
    SetWindowTextA(list, "BRICKS");
    // The first child of the combo box is its edit field. It gets the focus because that is where
    // a user's typing would go.
    SetFocus(GetWindow(list, GW_CHILD));
    MSG keyUp{GetWindow(list, GW_CHILD), WM_KEYUP, 'S', 0, 0, {0, 0}};
    // The test runs no message loop here, so the key-up is handed to the pane directly.
    pane_->PreTranslateMessage(&keyUp);
    EXPECT_FALSE(Enabled(Item(IDC_BS_RENAME)));
    // "BRICKS" and "Bricks" count as the same name. Clicking the disabled button must neither
    // rename nor show a message.
    Click(Item(IDC_BS_RENAME));
    EXPECT_NE(BrushStyleGetID(table_, "Bricks"), 0);
    EXPECT_TRUE(boxes_.empty());

    SetWindowTextA(list, "Stones");
    pane_->PreTranslateMessage(&keyUp);
    EXPECT_TRUE(Enabled(Item(IDC_BS_RENAME)));
    Click(Item(IDC_BS_RENAME));
    EXPECT_EQ(LastBox(), "Brush style \"Stones\" is already exist.\nPlease use primary or unique name.");
    // A refused rename puts the old name back into the field.
    EXPECT_EQ(Text(list), "Bricks");

    SetWindowTextA(list, "Wall");
    const int pickers = HostBrushPickerUpdates(false);
    Click(Item(IDC_BS_RENAME));
    // The id stays the same under the new name, so graphics that refer to the style by id keep it.
    EXPECT_EQ(BrushStyleGetID(table_, "Wall"), hatch_);
    EXPECT_EQ(BrushStyleGetID(table_, "Bricks"), 0);
    EXPECT_EQ(std::string(pane_->m_currentName), "Wall");
    const auto listed = ListTexts();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Wall"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "Bricks"), listed.end());
    EXPECT_FALSE(Enabled(Item(IDC_BS_RENAME)));
    EXPECT_EQ(HostBrushPickerUpdates(false), pickers + 1);
    SetFocus(nullptr);
}

// The table notifications a commit sends, as a listener of the drawing sees them.
struct TableNotice {
    int code;
    int argc;
    // Type of the last argument, or VT_EMPTY for a notice without arguments.
    VARTYPE last;
};
// Global because the listener is a plain function; each test that uses it has to clear it first.
std::vector<TableNotice> g_notices;
int RecordNotice(int code, void*, int argc, DbNotifyRecord* record, int) {
    g_notices.push_back({code, argc, argc > 0 ? record->args[argc - 1]->vt : VARTYPE(VT_EMPTY)});
    return 0;
}

// No keeps the edit out of the style, but the drawing is still flagged as modified and gets a new
// modification tick.
TEST_F(BrushEditorTest, ChangedWorkingCopyAsksAndNoKeepsTheStyleButMarksTheDrawing) {
    OpenPane();
    SelectListed("Bricks");
    const PatternValues before = ReadPattern(table_, hatch_);
    Type(PageItem(IDC_HP_X), "3");
    EXPECT_TRUE(Enabled(Item(IDC_BS_UPDATE)));
    EXPECT_TRUE(Enabled(Item(IDC_BS_RESET)));
    // The flag is cleared and the tick set to an arbitrary value first, and the test clock is
    // moved on. What is found afterwards can then come from the answer to the question alone, not
    // from the typing before it.
    DrawingRecSetFlags(drawing_, DrawingRecFlags(drawing_) & ~DWORD(DRAWING_FLAG_MODIFIED));
    DrawingRecSetModTick(drawing_, 12345);
    gx::AdvanceClock(1000);
    answers_ = {IDNO};
    SelectListed("Solid Fill");
    EXPECT_EQ(LastBox(), "Brush style was modified.\nDo you want to save changes ?");
    EXPECT_EQ(ReadPattern(table_, hatch_).x, before.x);
    EXPECT_TRUE(DrawingRecFlags(drawing_) & DRAWING_FLAG_MODIFIED);
    EXPECT_EQ(DrawingRecModTick(drawing_), GetTickCount());
    EXPECT_FALSE(Enabled(Item(IDC_BS_UPDATE)));
}

// A commit with the view option on redraws the graphics that use the style and sends two notices
// for the table.
TEST_F(BrushEditorTest, YesWritesTheStyleRedrawsItsGraphicsAndNotifiesTheTable) {
    GraphicStruct* user = AddFilledSquare(drawing_, hatch_);
    AddFilledSquare(drawing_, 1, 10); // another style: not redrawn
    HostOpenViewWindow(drawing_, 320, 240);
    // The 2 is the number of codes that follow, 4 and 5. The same list is passed again when the
    // listener is removed.
    const int cookie = NotifyEngineAdviseDbNotify(table_, &RecordNotice, nullptr, 2, 4, 5);
    g_notices.clear();
    OpenPane();
    SelectListed("Bricks");
    Type(PageItem(IDC_HP_Y), "7");
    CheckDlgButton(pane_->m_hWnd, IDC_BS_UPDATEVIEWS, BST_CHECKED);
    // Cleared after the window is open and the style edited, so that earlier drawing is not
    // counted.
    HostClearGraphicDrawCalls();
    answers_ = {IDYES};
    SelectListed("Solid Fill");
    EXPECT_EQ(ReadPattern(table_, hatch_).y, 7.0);
    std::vector<GraphicStruct*> redrawn;
    // Just the calls with mode 3 are compared. The square filled with style 1 must not be among
    // them.
    for (const auto& call : HostGraphicDrawCalls())
        if (call.mode == 3) redrawn.push_back(call.graphic);
    EXPECT_EQ(redrawn, std::vector<GraphicStruct*>{user});
    ASSERT_EQ(g_notices.size(), 2u);
    EXPECT_EQ(g_notices[0].code, 4);
    EXPECT_EQ(g_notices[0].argc, 2);
    EXPECT_EQ(g_notices[1].code, 5);
    EXPECT_EQ(g_notices[1].argc, 4);
    NotifyEngineUnadviseDbNotify(table_, cookie, nullptr, 2, 4, 5);
    HostCloseViewWindows();
}

TEST_F(BrushEditorTest, UpdateStyleCommitsWithoutAskingAndKeepsTheWorkingCopy) {
    OpenPane();
    SelectListed("Bricks");
    const LONG working = pane_->m_working;
    Type(PageItem(IDC_HP_DX), "0.75");
    Click(Item(IDC_BS_UPDATE));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(ReadPattern(table_, hatch_).dx, 0.75);
    // The same copy stays in use, so editing can go on without selecting the style again.
    EXPECT_EQ(pane_->m_working, working);
    EXPECT_FALSE(Enabled(Item(IDC_BS_UPDATE)));
}

TEST_F(BrushEditorTest, ResetPrimaryStyleDropsTheEditsAndTheOldWorkingEntry) {
    OpenPane();
    SelectListed("Bricks");
    const LONG old = pane_->m_working;
    const int hidden = HiddenEntries(table_);
    Type(PageItem(IDC_HP_X), "9");
    Click(Item(IDC_BS_RESET));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_NE(pane_->m_working, 0);
    // The old entry is either gone or its id was given to the new copy; both are accepted.
    EXPECT_EQ(BrushStyleGetFlags(table_, old) == 0 || old == pane_->m_working, true);
    EXPECT_EQ(HiddenEntries(table_), hidden); // no forgotten working copy stays in the drawing
    // The page shows the value of the stored style again, not the 9 that was typed.
    EXPECT_EQ(Text(PageItem(IDC_HP_X)), "0");
    EXPECT_NE(ReadPattern(table_, hatch_).x, 9.0);
}

TEST_F(BrushEditorTest, AddToDefaultsRefusesLargeBitmapsAndWritesTheIni) {
    const LONG small = BrushStyleNew(table_, "Small", BRUSH_KIND_BITMAP);
    const LONG large = BrushStyleNew(table_, "Large", BRUSH_KIND_BITMAP);
    // The limit is 24576 bytes, which is 24 times 1024. A bitmap of exactly that size still gets
    // the question, one byte more is refused without it.
    for (auto [id, size] : {std::pair{small, 24576}, {large, 24577}}) {
        void* dib = DBAPINewEx(size_t(size));
        std::memset(dib, 1, size_t(size));
        BrushStyleSetBitmapData(table_, id, dib);
    }
    OpenPane();
    SelectListed("Large");
    Click(Item(IDC_BS_DEFAULTS));
    EXPECT_EQ(LastBox(), Str(IDS_BS_TOOLARGE));
    SelectListed("Small");
    answers_ = {IDNO};
    Click(Item(IDC_BS_DEFAULTS));
    EXPECT_EQ(LastBox(), "Are you sure you want to add brush style \"Small\" to defaults?");

    SelectListed("Bricks");
    answers_ = {IDYES};
    Click(Item(IDC_BS_DEFAULTS));
    char ini[MAX_PATH] = {};
    AppGetINIFileName(app_, ini, sizeof ini);
    char section[128] = {};
    DBAPILoadString(HOST_STRING_BRUSH_DEFAULTS_SECTION, section, sizeof section);
    // The file is read by a parser independent of the program's own code. optionxform keeps the
    // case of the keys, strict=False accepts repeated ones, and exit code 3 means that Bricks is
    // missing.
    const std::string script = "import configparser,sys\nc=configparser.RawConfigParser(strict=False)\n"
                               "c.optionxform=str\nc.read(sys.argv[1])\nsys.exit(0 if c.has_option(sys.argv[2],'Bricks') else 3)\n";
    const std::string scriptPath = (home_ / "check.py").string();
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before Python starts.
    std::ofstream(scriptPath) << script;
    if (std::filesystem::exists("/usr/bin/python3")) {
        EXPECT_EQ(std::system(("/usr/bin/python3 " + scriptPath + " '" + ini + "' '" + section + "'").c_str()), 0);
    } else if (std::getenv("CI")) {
        ADD_FAILURE() << "python3 is missing";
    }
    // A new drawing takes its styles from the defaults, so finding Bricks there shows that the
    // entry can be read back and not just that it was written.
    DrawingStruct* next = HostDrawingNew(app_);
    EXPECT_NE(BrushStyleGetID(BrushStyleGetHandle(next), "Bricks"), 0);
    HostDrawingClose(&next);
}

TEST_F(BrushEditorTest, ScaleFieldAndZoom) {
    OpenPane();
    SelectListed("Solid Fill"); // not a hatch: scale 1
    EXPECT_EQ(pane_->m_preview.m_scale, 1.0);
    EXPECT_EQ(Text(Item(IDC_BS_SCALE)), "1");
    // Solid Fill is not editable: zoom is off; take an editable style of another kind.
    BrushStyleNew(table_, "Tiles", BRUSH_KIND_BITMAP);
    // Tiles was added after the pane was opened. The pane has to be told before the style can be
    // selected in the list.
    pane_->OnStyleTableChanged(table_, 0);
    SelectListed("Tiles");
    EXPECT_EQ(pane_->m_preview.m_scale, 1.0);
    // What is typed, what the field shows afterwards, and whether a beep is heard.
    struct Row {
        const char* typed;
        const char* shown;
        bool beep;
    };
    // The rows build on each other: the 0.5 accepted by the first is what the refused ones fall
    // back to. 0 and -2 are numbers but no usable scale and are dropped in silence; "abc" is no
    // number and 1e999 is too large for a double, so both beep.
    const Row rows[] = {{"0.5", "0.5", false}, {"0", "0.5", false}, {"-2", "0.5", false},
                        {"abc", "0.5", true},  {"1e999", "0.5", true}, {"2", "2", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        gx::ClearBeepLog();
        Type(Item(IDC_BS_SCALE), r.typed);
        EXPECT_EQ(Text(Item(IDC_BS_SCALE)), r.shown);
        EXPECT_EQ(!gx::BeepLog().empty(), r.beep);
    }
    EXPECT_TRUE(boxes_.empty());
    Type(Item(IDC_BS_SCALE), "1");
    // One step multiplies by 4/3, and 1 becomes 1.33333 in six digits. Zooming out divides by the
    // same factor and gives 1 again.
    Click(Item(IDC_BS_ZOOMIN));
    EXPECT_EQ(Text(Item(IDC_BS_SCALE)), "1.33333");
    Click(Item(IDC_BS_ZOOMOUT));
    EXPECT_EQ(Text(Item(IDC_BS_SCALE)), "1");
    // Enter in the field applies it too.
    SetFocus(Item(IDC_BS_SCALE));
    SetWindowTextA(Item(IDC_BS_SCALE), "4");
    MSG enter{Item(IDC_BS_SCALE), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    // True means the pane has used up the key, so Enter does not go on to the dialog's default
    // handling.
    EXPECT_TRUE(pane_->PreTranslateMessage(&enter));
    EXPECT_EQ(pane_->m_preview.m_scale, 4.0);
    SetFocus(nullptr);
}

TEST_F(BrushEditorTest, NestedNumericCodeIsDroppedAndOtherTargetsOfCode29ChangeNothing) {
    OpenPane();
    SelectListed("Bricks");
    Click(PageItem(IDC_HP_PICKORIGIN));
    // A listener that sends a second point while the first is handled.
    struct Nester : CNotifyCallback {
        bool sent = false;
        void OnNotify(CNotifyManager*, DWORD code, WORD, VARIANT*) override {
            // Its own code comes back to this method too; without the sent flag it would call
            // itself without end.
            if (code != kNotifyPickPoint || sent) return;
            sent = true;
            SendCode(kNotifyPickPoint, {R8(50), R8(60)});
        }
        void OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) override {}
    } nester;
    // Advised after the pane: the pane handles the first point, then the nested one arrives while the
    // flag of the first is still set... so advise the nester first by re-advising the pane after it.
    manager_->Unadvise(pane_->m_cookie);
    const DWORD nesterCookie = manager_->Advise(&nester);
    // The listener goes back in with a new cookie, which has to be stored, since the old one is no
    // longer valid for removing it.
    pane_->m_cookie = manager_->Advise(pane_->m_listener);
    SendCode(kNotifyPickPoint, {R8(5), R8(6)});
    // The fields must end with the first point, 5 and 6, and not with the nested 50 and 60.
    EXPECT_EQ(Text(PageItem(IDC_HP_X)), "5");
    EXPECT_EQ(Text(PageItem(IDC_HP_Y)), "6");
    // The nester is a local object, so it has to be removed before it goes out of scope.
    manager_->Unadvise(nesterCookie);

    const std::string x = Text(PageItem(IDC_HP_X));
    // The code carries the name of another tool, so the page must leave its fields alone.
    // m_modified is still 1 from the point accepted above.
    SendCode(kNotifyGradientPath, {Bstr("#CMD_OTHER"), I4(3), I4(0), R8(1), R8(2)});
    EXPECT_EQ(Text(PageItem(IDC_HP_X)), x);
    EXPECT_EQ(pane_->m_modified, 1);
}

// The button asks for the tool to be stopped by sending a code with its name; the pane object
// still exists afterwards. The page has already given up its single-pattern style by then.
TEST_F(BrushEditorTest, CloseEndsTheBrushEditorTool) {
    OpenPane();
    SelectListed("Bricks");
    recorder_.codes.clear();
    Click(Item(IDC_BS_CLOSE));
    ASSERT_FALSE(recorder_.codes.empty());
    EXPECT_EQ(recorder_.codes.back().code, kNotifyStopTool);
    EXPECT_EQ(recorder_.codes.back().texts, std::vector<std::string>{"#CMD_BRUSHEDITOR"});
    EXPECT_EQ(pane_->m_hatch->m_single, 0);
}

TEST_F(BrushEditorTest, ToolTipsAreTheStringsOfTheControlIds) {
    OpenPane();
    NMTTDISPINFOA info{};
    info.hdr.code = TTN_NEEDTEXTA;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(Item(IDC_BS_NEW));
    // With this flag idFrom is a window handle and not a control id, so the pane has to find the
    // id itself.
    info.uFlags = TTF_IDISHWND;
    SendMessageA(pane_->m_hWnd, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, "Create the new brush style");
    NMTTDISPINFOA page{};
    page.hdr.code = TTN_NEEDTEXTA;
    page.hdr.idFrom = reinterpret_cast<UINT_PTR>(PageItem(IDC_HP_PICKDASHES));
    page.uFlags = TTF_IDISHWND;
    // The page answers for its own controls, so the request goes to its window and not to the
    // pane's.
    SendMessageA(pane_->m_hatch->m_hWnd, WM_NOTIFY, page.hdr.idFrom, reinterpret_cast<LPARAM>(&page));
    ASSERT_NE(page.lpszText, nullptr);
    EXPECT_STREQ(page.lpszText, "Start the simple tool to specify patterns dashes using current drawing view");
}

// A line is a tenth of the content height: with a height of 600, the children move up by 60
// pixels. m_vPos counts in lines, so dragging the thumb to 0 takes back the single step, and a
// line up from there moves nothing.
TEST_F(BrushEditorTest, ScrollingMovesTheChildrenAndStopsAtTheListsTop) {
    OpenPane();
    RECT before{};
    GetWindowRect(Item(IDC_BS_LIST), &before);
    SendMessageA(pane_->m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    RECT after{};
    GetWindowRect(Item(IDC_BS_LIST), &after);
    EXPECT_EQ(after.top - before.top, -(pane_->m_contentHeight / 10));
    EXPECT_EQ(pane_->m_vPos, 1);
    SendMessageA(pane_->m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0); // back: a line up
    GetWindowRect(Item(IDC_BS_LIST), &after);
    EXPECT_EQ(after.top, before.top);
    SendMessageA(pane_->m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0); // at 0: nothing
    GetWindowRect(Item(IDC_BS_LIST), &after);
    EXPECT_EQ(after.top, before.top);
}

// Switching drawings writes a pending edit without asking, then drops the hidden entries from the
// old table and lists the styles of the new one.
TEST_F(BrushEditorTest, AnotherDrawingCommitsQuietlyAndReloads) {
    OpenPane();
    SelectListed("Bricks");
    Type(PageItem(IDC_HP_X), "2");
    DrawingStruct* other = HostDrawingNew(app_);
    BrushStyleNew(BrushStyleGetHandle(other), "Marble", BRUSH_KIND_HATCH);
    pane_->SetDrawing(other, 1);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(ReadPattern(table_, hatch_).x, 2.0);
    EXPECT_EQ(HiddenEntries(table_), 0); // the page's single-pattern style left with the drawing
    const auto listed = ListTexts();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Marble"), listed.end());
    // The pane is closed before the second drawing, because it keeps hidden entries in that
    // drawing's table. Clearing the pointer tells the fixture that the pane is gone.
    pane_->PrepareClose();
    delete pane_;
    pane_ = nullptr;
    EXPECT_EQ(HiddenEntries(BrushStyleGetHandle(other)), 0);
    HostDrawingClose(&other);
}

} // namespace brushpanetest

namespace brushpanetest {

using namespace brushtest;

TEST_F(BrushEditorTest, DeleteOnYesEmptiesTheUndoList) {
    BrushStyleNew(table_, "Spare", BRUSH_KIND_HATCH);
    OpenPane();
    SelectListed("Spare");
    // Reads the call log anew each time it is called and picks out the undo clears of this
    // drawing, so the same lambda serves for No and for Yes.
    const auto clears = [&] {
        std::vector<int> modes;
        for (const HostDbCall& call : HostDbCalls())
            if (call.function == "UndoEngineClear" && call.drawing == drawing_) modes.push_back(call.mode);
        return modes;
    };
    HostClearDbCalls();
    answers_ = {IDNO};
    Click(Item(IDC_BS_DELETE));
    EXPECT_TRUE(clears().empty());
    answers_ = {IDYES};
    Click(Item(IDC_BS_DELETE));
    // Exactly one clear is expected for the confirmed delete; after No there was none.
    EXPECT_EQ(clears(), std::vector<int>{159});
    EXPECT_TRUE(HostGetUndoLists(drawing_).undo.empty());
}

TEST_F(BrushEditorTest, TableNoticeOfTheEditedStyleReloadsWithoutAsking) {
    OpenPane();
    SelectListed("Bricks");
    Type(PageItem(IDC_HP_X), "6");
    const LONG added = BrushStyleNew(table_, "Stones", BRUSH_KIND_HATCH);
    // A notice for a table other than the pane's own is ignored, and the pending edit stays.
    pane_->OnStyleTableChanged(BrushStyleGetHandle(nullptr), added); // another table: nothing
    EXPECT_EQ(pane_->m_current, hatch_);
    // The notice names the style being edited, so the pane loads it afresh. The typed 6 is lost
    // and must not be written over the change just announced. The reload also brings in Stones.
    pane_->OnStyleTableChanged(table_, hatch_);
    EXPECT_TRUE(boxes_.empty()); // the notified style itself is not committed
    EXPECT_NE(ReadPattern(table_, hatch_).x, 6.0);
    EXPECT_EQ(pane_->m_current, hatch_);
    const auto listed = ListTexts();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Stones"), listed.end());
}

// A reset of the editor ends a running pick and commits the edit with the usual question. No
// working copy remains afterwards.
TEST_F(BrushEditorTest, EditorResetStopsThePickAndCommits) {
    OpenPane();
    SelectListed("Bricks");
    Type(PageItem(IDC_HP_X), "8");
    Click(PageItem(IDC_HP_PICKORIGIN));
    // Cleared after the pick has started, so a stop code found later was sent by the reset.
    recorder_.codes.clear();
    answers_ = {IDYES};
    SendCode(kNotifyEditorReset, {});
    EXPECT_EQ(IsDlgButtonChecked(pane_->m_hatch->m_hWnd, IDC_HP_PICKORIGIN), BST_UNCHECKED);
    EXPECT_EQ(LastBox(), "Brush style was modified.\nDo you want to save changes ?");
    EXPECT_EQ(ReadPattern(table_, hatch_).x, 8.0);
    EXPECT_EQ(pane_->m_working, 0);
    bool stopped = false;
    // Looks through all the codes, because the stop need not be the last one sent.
    for (const auto& c : recorder_.codes)
        stopped |= c.code == kNotifyStopTool && c.texts == std::vector<std::string>{"#CMD_PICKPOINT"};
    EXPECT_TRUE(stopped);
}

} // namespace brushpanetest
