// The cell grid driven as a user drives it, in a dialog with an edit before it and a button after it:
// keys, clicks, border drags, scrolling, the focus, control colours, the popup menu with its parent's
// menu, hiding and restoring columns, and find, each pumped after every event.
#include "ui/cellmanager.h"

#include "uitest.h"

#include <gtest/gtest.h>
#include <gxwin.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace cellinput_test {

// What the dialog was told: "n<code>" for the grid's notifications, "cmd<id>" for commands without a
// control, "1125:<id>,<lParam>" for a modified field.
std::vector<std::string> g_notes;

constexpr UINT kGrid = 1093, kButton = 1094, kEdit = 1095;

class CGridDialog : public CDialog {
public:
    HMENU parentMenu = nullptr; // answered to "GETPOPUPMENU" when set
    HBRUSH colour = nullptr;    // answered to control-colour requests

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == kGrid && lParam)
            g_notes.push_back("n" + std::to_string(HIWORD(wParam)));
        else if (!lParam)
            g_notes.push_back("cmd" + std::to_string(LOWORD(wParam)));
        return CDialog::OnCommand(wParam, lParam);
    }
    LRESULT OnModified(WPARAM wParam, LPARAM lParam) {
        g_notes.push_back("1125:" + std::to_string(wParam) + "," + std::to_string(lParam));
        return 0;
    }
    LRESULT OnGetPopupMenu(WPARAM, LPARAM lParam) {
        if (parentMenu) {
            auto* reply = reinterpret_cast<PopupMenuReply*>(lParam);
            reply->menu = parentMenu;
            reply->caption = "Dialog";
        }
        return 1;
    }
    HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return colour; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CGridDialog, CDialog)
ON_MESSAGE(WM_FRM_MODIFIED, &CGridDialog::OnModified)
ON_REGISTERED_MESSAGE(WM_GETPOPUPMENU, &CGridDialog::OnGetPopupMenu)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// A grid whose owner refuses moves onto one row, may redirect moves to a column, and deletes and
// inserts rows when asked to.
class CTestGrid : public CCellManager {
public:
    using CCellManager::CCellManager;
    using CCellManager::ColumnLeft;

    int refuseRow = -1;
    std::vector<int> refuseColumns;
    int redirectColumn = -1;
    BOOL deletes = TRUE, inserts = TRUE;

    BOOL OnCellChanging(CCellChange& change) override {
        if (change.to.row == refuseRow ||
            std::find(refuseColumns.begin(), refuseColumns.end(), change.to.column) != refuseColumns.end())
            return FALSE;
        if (redirectColumn >= 0) change.to.column = redirectColumn;
        return TRUE;
    }
    BOOL OnDeleteRows() override { return deletes; }
    BOOL OnInsertRow() override { return inserts; }
};

// Keys held in the thread's keyboard state while the object lives.
class Held {
public:
    explicit Held(unsigned modifiers) {
        GetKeyboardState(m_saved);
        BYTE keys[256];
        GetKeyboardState(keys);
        if (modifiers & gx::kCtrl) keys[VK_CONTROL] = 0x80;
        if (modifiers & gx::kShift) keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
    }
    ~Held() { SetKeyboardState(m_saved); }

private:
    BYTE m_saved[256];
};

class CellGridInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        gx::PumpMessages();
        g_notes.clear();
        gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        gx::ClearMessageBoxLog();
        gx::SetMenuResponder([this](HMENU menu, UINT, POINT) {
            menus_.push_back(gx::DescribeMenu(menu));
            return menuAnswer_;
        });
        uitest::CreateTestDialog(dialog_, "IDD_UI_GRIDEDIT");
        if (HasFatalFailure()) return;
    }
    void TearDown() override {
        ::SetFocus(nullptr);
        ReleaseCapture();
        grid_.reset();
        dialog_.DestroyWindow();
        CWnd::DeleteTempMap();
        gx::PumpMessages();
        gx::SetMessageBoxResponder(nullptr);
        gx::SetMenuResponder(nullptr);
        gx::ClearMenuLog();
    }

    // Rows of a text, an integer within 1 .. 100, a real, a date and a time under a title row.
    void Fill(int rows) {
        auto* titles = new CRecordD;
        for (const char* title : {"Name", "Count", "Scale", "Date", "Time"}) {
            auto* text = new CStringD;
            text->Set(title);
            titles->Add(text);
        }
        source_.Add(titles);
        for (int r = 1; r <= rows; ++r) {
            auto* record = new CRecordD;
            auto* name = new CStringD;
            name->Set(CString("n") + std::to_string(r).c_str());
            record->Add(name);
            auto* count = new CIntD(r);
            count->SetBounds(1, 100);
            record->Add(count);
            record->Add(new CFloatD(r * 1.5));
            auto* date = new CDateD;
            date->Set(CDateI(r, 1, 2020));
            record->Add(date);
            auto* time = new CTimeD;
            time->Set(CTimeI(r % 24, 0, 0));
            record->Add(time);
            source_.Add(record);
        }
    }
    CTestGrid& Make(int rows = 12, int rowSelection = 0, int columnSelection = 0, int style = 7, int fixedColumns = 0,
                    int deletable = 1) {
        Fill(rows);
        grid_ = std::make_unique<CTestGrid>(1, rowSelection, columnSelection, style, 1, deletable);
        const int widths[5] = {8, 5, 8, 10, 8};
        EXPECT_EQ(grid_->Init(&dialog_, kGrid, &source_, rows + 1, 5, widths), 1);
        grid_->SetFixedRows(1);
        if (fixedColumns) {
            grid_->SetFixedColumns(fixedColumns);
            grid_->m_currentColumn = fixedColumns;
        }
        gx::PumpMessages();
        g_notes.clear();
        return *grid_;
    }
    HWND Item(UINT id) { return ::GetDlgItem(dialog_.GetSafeHwnd(), static_cast<int>(id)); }
    // The focus comes into the grid from the edit before it, as Tab brings it.
    void Enter() {
        ::SetFocus(Item(kEdit));
        Press(VK_TAB);
    }
    static void Press(int key, unsigned modifiers = gx::kNoModifier) {
        gx::PressKey(key, modifiers);
        gx::PumpMessages();
    }
    // A key the grid itself takes (its own focus, no editor in the way), with modifiers held.
    void GridKey(int key, unsigned modifiers = gx::kNoModifier) {
        {
            Held held(modifiers);
            grid_->SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key), 1);
        }
        gx::PumpMessages();
    }
    std::pair<int, int> Cell() const { return {grid_->m_currentRow, grid_->m_currentColumn}; }
    HWND Editor() const {
        return grid_->m_pActiveEditor ? grid_->m_pActiveEditor->GetWindow()->GetSafeHwnd() : nullptr;
    }
    // A screen point inside a shown cell (dx, dy from its top-left corner; -1: its middle).
    POINT CellPoint(int row, int column, int dx = -1, int dy = -1) {
        RECT line{};
        grid_->GetItemRect(grid_->RowLine(row), &line);
        const int width = grid_->GetColumn(column)->m_pixels;
        POINT p{grid_->ColumnLeft(column) + (dx < 0 ? width / 2 : dx),
                line.top + (dy < 0 ? (line.bottom - line.top) / 2 : dy)};
        grid_->ClientToScreen(&p);
        return p;
    }
    void Click(POINT p, unsigned keys = 0) {
        gx::MouseDown(gx::MouseButton::Left, p, keys);
        gx::MouseUp(gx::MouseButton::Left, p, keys);
        gx::PumpMessages();
    }
    // The menu a right click at the point shows, as DescribeMenu gives it.
    std::string MenuAt(POINT p) {
        menus_.clear();
        gx::MouseDown(gx::MouseButton::Right, p);
        gx::MouseUp(gx::MouseButton::Right, p);
        gx::PumpMessages();
        return menus_.empty() ? "(no menu)" : menus_.back();
    }
    std::vector<BYTE> Snapshot() {
        HBITMAP shot = gx::WindowSnapshot(grid_->GetSafeHwnd());
        DIBSECTION ds{};
        gx::FlushBitmap(shot, &ds);
        const auto* bits = static_cast<const BYTE*>(ds.dsBm.bmBits);
        std::vector<BYTE> rows(bits, bits + static_cast<size_t>(ds.dsBm.bmWidthBytes) * ds.dsBm.bmHeight);
        DeleteObject(shot);
        return rows;
    }

    CGridDialog dialog_;
    CRecordDArray source_;
    std::unique_ptr<CTestGrid> grid_;
    UINT menuAnswer_ = 0;
    std::vector<std::string> menus_;
};

using Cells = std::pair<int, int>;

TEST_F(CellGridInputTest, KeysMoveTheCurrentCellAndTheFocus) {
    CTestGrid& grid = Make(12);
    Enter();
    ASSERT_EQ(::GetFocus(), Editor());
    EXPECT_EQ(Cell(), Cells(1, 0));
    const int rows = grid.GetVisibleRowCount(), columns = grid.GetVisibleColumnCount();
    ASSERT_GT(rows, 2);
    ASSERT_GT(columns, 1);
    ASSERT_LT(columns, 5);
    struct Step {
        int key;
        unsigned modifiers;
        bool grid; // the grid's own key handler, else typed into the open editor
        Cells cell;
    } steps[] = {
        {VK_TAB, gx::kNoModifier, false, {1, 1}},
        {VK_TAB, gx::kShift, false, {1, 0}},
        {VK_DOWN, gx::kNoModifier, false, {2, 0}},
        {VK_UP, gx::kNoModifier, false, {1, 0}},
        {VK_UP, gx::kNoModifier, false, {1, 0}}, // on the first scrolling row
        {VK_NEXT, gx::kNoModifier, false, {rows, 0}},
        {VK_PRIOR, gx::kNoModifier, false, {1, 0}},
        {VK_NEXT, gx::kCtrl, false, {12, 0}},
        {VK_PRIOR, gx::kCtrl, false, {1, 0}},
        {VK_END, gx::kCtrl, false, {1, 4}},
        {VK_HOME, gx::kCtrl, false, {1, 0}},
        {VK_RIGHT, gx::kCtrl, false, {1, columns - 1}},
        {VK_LEFT, gx::kCtrl, false, {1, 0}},
        {VK_DOWN, gx::kNoModifier, false, {2, 0}},
        {VK_LEFT, gx::kNoModifier, true, {1, 4}}, // wraps to the row above
        {VK_RIGHT, gx::kNoModifier, true, {2, 0}}, // and back
        {VK_END, gx::kNoModifier, true, {2, 4}},
        {VK_HOME, gx::kNoModifier, true, {2, 0}},
        {VK_RIGHT, gx::kCtrl, true, {2, columns - 1}},
    };
    for (const Step& s : steps) {
        if (s.grid)
            GridKey(s.key, s.modifiers);
        else
            Press(s.key, s.modifiers);
        EXPECT_EQ(Cell(), s.cell) << "key " << s.key << " modifiers " << s.modifiers;
        EXPECT_EQ(::GetFocus(), Editor()) << "key " << s.key;
        EXPECT_GE(grid.m_topRow, 1);
        EXPECT_LE(grid.m_topRow, grid.m_currentRow);
    }
    // Home also scrolls back to the first scrolling column.
    EXPECT_EQ(grid.m_leftColumn, 0);

    // Shift+Tab on the first cell leaves the grid backwards; Tab on the last forwards; Enter stays.
    Press(VK_PRIOR, gx::kCtrl);
    Press(VK_HOME, gx::kCtrl);
    Press(VK_TAB, gx::kShift);
    EXPECT_EQ(::GetFocus(), Item(kEdit));
    EXPECT_EQ(Cell(), Cells(1, 0));
    Enter();
    Press(VK_NEXT, gx::kCtrl);
    Press(VK_END, gx::kCtrl);
    EXPECT_EQ(Cell(), Cells(12, 4));
    Press(VK_RETURN);
    EXPECT_EQ(Cell(), Cells(12, 4));
    EXPECT_EQ(::GetFocus(), Editor());
    Press(VK_TAB);
    EXPECT_EQ(Cell(), Cells(12, 4));
    EXPECT_EQ(::GetFocus(), Item(kButton));

    // Space without row selection commits and opens the editor again on the same cell.
    Enter();
    g_notes.clear();
    GridKey(VK_SPACE);
    EXPECT_EQ(Cell(), Cells(12, 4));
    EXPECT_EQ(::GetFocus(), Editor());
    EXPECT_EQ(g_notes, (std::vector<std::string>{"n109", "n4", "n108", "n107"}));
    // Escape goes to the dialog as Cancel.
    g_notes.clear();
    Press(VK_ESCAPE);
    EXPECT_EQ(g_notes.back(), "cmd2");
}

TEST_F(CellGridInputTest, MovesNotifyTheDialogInOrder) {
    Make(6);
    Enter();
    g_notes.clear();
    Press(VK_DOWN); // the row changes: the editor opened is told
    EXPECT_EQ(g_notes, (std::vector<std::string>{"n109", "n4", "n106", "n108", "n107"}));
    g_notes.clear();
    Press(VK_TAB); // the same row, another column: not
    EXPECT_EQ(g_notes, (std::vector<std::string>{"n109", "n4", "n106", "n108"}));
    // An editor hands its keys over (1137) and tells the grid of changes (1125), which the grid relays
    // with its own id.
    g_notes.clear();
    gx::TypeText("7");
    gx::PumpMessages();
    EXPECT_EQ(g_notes, (std::vector<std::string>{"1125:1093,0"}));
    EXPECT_EQ(grid_->SendMessage(WM_FRM_GRIDKEY, VK_DOWN), 1);
    EXPECT_EQ(Cell(), Cells(3, 1));
    EXPECT_EQ(grid_->SendMessage(WM_FRM_GRIDKEY, 'A'), 0);
    EXPECT_EQ(grid_->GetCell(2, 1)->CompareTo(CIntD(7)), 0); // committed on the way
    EXPECT_EQ(grid_->SendMessage(WM_GRID_BEGINEDIT), 1);
}

TEST_F(CellGridInputTest, OwnerRefusesAndRedirectsMoves) {
    CTestGrid& grid = Make(6);
    Enter();
    grid.refuseRow = 2;
    g_notes.clear();
    Press(VK_DOWN);
    EXPECT_EQ(Cell(), Cells(1, 0));
    EXPECT_EQ(::GetFocus(), Editor());
    EXPECT_EQ(std::count(g_notes.begin(), g_notes.end(), "n106"), 0);
    grid.refuseRow = -1;
    grid.redirectColumn = 3;
    Press(VK_TAB);
    EXPECT_EQ(Cell(), Cells(1, 3));

    // The editable cells on both sides refused: the move past an uneditable cell ends there, without
    // an editor (it used to go back and forth between them until the stack ran out).
    grid.redirectColumn = -1;
    grid.CommitEdit();
    for (int c = 1; c < 4; ++c)
        grid.SetColumnReadOnly(c, TRUE);
    grid.refuseColumns = {0, 4};
    grid.GotoCell(1, 2, -1, -1);
    EXPECT_EQ(Cell(), Cells(1, 2));
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(CellGridInputTest, MovesSkipHiddenAndValuelessCells) {
    CTestGrid& grid = Make(6);
    grid.SetColumnPixels(2, 0); // hidden
    auto* shortRecord = source_.GetAt(3);
    shortRecord->RemoveRange(1, 4); // row 3 keeps only its text
    Enter();
    Press(VK_TAB);
    EXPECT_EQ(Cell(), Cells(1, 1));
    Press(VK_TAB);
    EXPECT_EQ(Cell(), Cells(1, 3)); // past the hidden column
    Press(VK_TAB, gx::kShift);
    EXPECT_EQ(Cell(), Cells(1, 1));
    grid.GotoCell(3, 0, -1, -1);
    Press(VK_TAB);
    EXPECT_EQ(Cell(), Cells(4, 0)); // row 3's other cells have no value
    Press(VK_TAB, gx::kShift);
    EXPECT_EQ(Cell(), Cells(3, 0));

    // A table without editable cells passes the focus on.
    for (int c = 0; c < 5; ++c)
        grid.SetColumnReadOnly(c, TRUE);
    grid.CommitEdit();
    Enter();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(::GetFocus(), Item(kButton));
}

TEST_F(CellGridInputTest, AnInvalidEntryBlocksEveryMoveUntilCorrected) {
    CTestGrid& grid = Make(12);
    Enter();
    Press(VK_TAB);
    ASSERT_EQ(Cell(), Cells(1, 1));
    gx::TypeText("500"); // beyond the integer's bounds
    gx::PumpMessages();
    const int width = grid.GetColumn(0)->m_pixels;
    const size_t boxes = gx::MessageBoxLog().size();
    Press(VK_TAB);                         // a key
    Click(CellPoint(3, 0));                // a click
    gx::ScrollBarInput(grid, SB_VERT, SB_LINEDOWN, 0); // scrolling
    gx::PumpMessages();
    POINT border = CellPoint(0, 0, width - 1); // a border drag
    gx::MouseDown(gx::MouseButton::Left, border);
    gx::MouseMove(POINT{border.x + 20, border.y}, MK_LBUTTON);
    gx::MouseUp(gx::MouseButton::Left, POINT{border.x + 20, border.y});
    gx::PumpMessages();
    menuAnswer_ = IDS_GRID_HIDE_COLUMNS; // a menu command
    MenuAt(CellPoint(2, 2));
    EXPECT_EQ(Cell(), Cells(1, 1));
    EXPECT_EQ(grid.m_topRow, 1);
    EXPECT_EQ(grid.GetColumn(0)->m_pixels, width);
    EXPECT_NE(grid.GetColumn(1)->m_pixels, 0);
    EXPECT_EQ(::GetFocus(), Editor());
    EXPECT_EQ(gx::MessageBoxLog().size(), boxes + 5); // each attempt reported the value
    EXPECT_EQ(GetCapture(), nullptr);
    // Corrected, the key goes through and the value is stored.
    SendMessageA(Editor(), EM_SETSEL, 0, -1);
    gx::TypeText("50");
    Press(VK_TAB);
    EXPECT_EQ(Cell(), Cells(1, 2));
    EXPECT_EQ(grid.GetCell(1, 1)->CompareTo(CIntD(50)), 0);
}

TEST_F(CellGridInputTest, ClicksAndKeysSelectRowsAndColumns) {
    CTestGrid& grid = Make(8, 1, 1, 7 | GRID_ROW_EXTENDED | GRID_COL_EXTENDED, 1);
    Enter();
    g_notes.clear();
    struct Step {
        int row, column; // the title clicked: row 0 a column title, column 0 a row title
        unsigned keys;
        std::vector<int> rows, columns; // selected afterwards
        const char* note;
    } steps[] = {
        {2, 0, 0, {2}, {}, "n100"},
        {4, 0, 0, {4}, {}, "n100"},           // a click alone selects the row alone
        {2, 0, MK_CONTROL, {2, 4}, {}, "n100"}, // Ctrl adds
        {6, 0, MK_SHIFT, {2, 3, 4, 5, 6}, {}, "n100"}, // Shift: from the anchor
        {4, 0, MK_CONTROL, {2, 3, 5, 6}, {}, "n104"},  // Ctrl removes
        {0, 2, 0, {2, 3, 5, 6}, {2}, "n101"},
        {0, 3, MK_CONTROL, {2, 3, 5, 6}, {2, 3}, "n101"},
        {0, 2, MK_CONTROL, {2, 3, 5, 6}, {3}, "n105"},
    };
    for (const Step& s : steps) {
        g_notes.clear();
        Click(CellPoint(s.row, s.column), s.keys);
        std::vector<int> rows, columns;
        for (int r = 1; r < grid.GetRowCount(); ++r)
            if (grid.GetRow(r)->m_selected) rows.push_back(r);
        for (int c = 1; c < grid.GetColumnCount(); ++c)
            if (grid.GetColumn(c)->m_selected) columns.push_back(c);
        EXPECT_EQ(rows, s.rows) << s.row << "," << s.column;
        EXPECT_EQ(columns, s.columns) << s.row << "," << s.column;
        EXPECT_EQ(g_notes.back(), s.note) << s.row << "," << s.column;
    }
    // With rows selected no editor is open and the grid has the focus: Ctrl+Space and Shift+Space
    // toggle the current row and column.
    EXPECT_EQ(Editor(), nullptr);
    ASSERT_EQ(::GetFocus(), grid.GetSafeHwnd());
    grid.GotoCell(3, 4, -1, -1);
    g_notes.clear();
    Press(VK_SPACE, gx::kCtrl);
    EXPECT_FALSE(grid.GetRow(3)->m_selected);
    Press(VK_SPACE, gx::kShift);
    EXPECT_TRUE(grid.GetColumn(4)->m_selected);
    EXPECT_EQ(g_notes, (std::vector<std::string>{"n104", "n4", "n101", "n4"})); // each key ends in a move
    // Delete removes the selected rows through the owner.
    g_notes.clear();
    Press(VK_DELETE);
    EXPECT_EQ(g_notes, (std::vector<std::string>{"n102"}));
    // The corner selects everything, then nothing.
    Click(CellPoint(0, 0));
    EXPECT_EQ(grid.m_selectedRows, 8);
    EXPECT_EQ(grid.m_selectedColumns, 4);
    Click(CellPoint(0, 0));
    EXPECT_EQ(grid.m_selectedRows, 0);
    EXPECT_EQ(grid.m_selectedColumns, 0);
    EXPECT_EQ(::GetFocus(), Editor()); // the editor is back
    // Insert, from the editor, adds a row through the owner.
    g_notes.clear();
    Press(VK_INSERT);
    EXPECT_NE(std::find(g_notes.begin(), g_notes.end(), "n103"), g_notes.end());
}

TEST_F(CellGridInputTest, SingleSelectionKeepsOneColumn) {
    CTestGrid& grid = Make(6, 0, 1, 7 | GRID_COL_SINGLE);
    Enter();
    g_notes.clear();
    Click(CellPoint(0, 2));
    Click(CellPoint(0, 3), MK_CONTROL);
    EXPECT_FALSE(grid.GetColumn(2)->m_selected);
    EXPECT_TRUE(grid.GetColumn(3)->m_selected);
    EXPECT_EQ(grid.m_selectedColumns, 1);
    EXPECT_EQ(Editor(), nullptr); // no editing while columns are selected
    Click(CellPoint(0, 3)); // deselected: the editor comes back
    EXPECT_EQ(grid.m_selectedColumns, 0);
    EXPECT_NE(Editor(), nullptr);
    std::vector<std::string> selections;
    for (const std::string& note : g_notes)
        if (note == "n101" || note == "n105") selections.push_back(note);
    EXPECT_EQ(selections, (std::vector<std::string>{"n101", "n101", "n105"}));
}

TEST_F(CellGridInputTest, BorderDragsResizeColumnsAndRowsWithATrackingLine) {
    CTestGrid& grid = Make(6, 0, 0, 7, 1);
    gx::PumpMessages();
    const std::vector<BYTE> before = Snapshot();
    const int width = grid.GetColumn(1)->m_pixels;
    POINT border = CellPoint(0, 1, width - 1);
    gx::MouseDown(gx::MouseButton::Left, border);
    gx::PumpMessages();
    EXPECT_EQ(GetCapture(), grid.GetSafeHwnd());
    EXPECT_EQ(grid.m_resizedColumn, 1);
    EXPECT_NE(Snapshot(), before); // the tracking line
    gx::MouseMove(POINT{border.x + 15, border.y}, MK_LBUTTON);
    gx::MouseUp(gx::MouseButton::Left, POINT{border.x + 15, border.y});
    gx::PumpMessages();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(grid.m_resizedColumn, -1);
    EXPECT_EQ(grid.GetColumn(1)->m_pixels, width + 14); // from its left edge to the pointer
    // Narrower than the widest character: refused.
    border = CellPoint(0, 1, grid.GetColumn(1)->m_pixels - 1);
    gx::MouseDown(gx::MouseButton::Left, border);
    gx::MouseMove(POINT{border.x - grid.GetColumn(1)->m_pixels + 3, border.y}, MK_LBUTTON);
    gx::MouseUp(gx::MouseButton::Left, POINT{border.x - grid.GetColumn(1)->m_pixels + 3, border.y});
    gx::PumpMessages();
    EXPECT_EQ(grid.GetColumn(1)->m_pixels, width + 14);

    // Rows: lower than the default height is refused, higher is taken.
    const int h = grid.m_rowHeight;
    POINT rowBorder = CellPoint(2, 0, 3, h - 1);
    gx::MouseDown(gx::MouseButton::Left, rowBorder);
    EXPECT_TRUE(gx::PumpMessages() >= 1);
    EXPECT_EQ(grid.m_resizedRow, 2);
    gx::MouseUp(gx::MouseButton::Left, POINT{rowBorder.x, rowBorder.y - 5});
    gx::PumpMessages();
    EXPECT_EQ(grid.GetRowHeight(2), h);
    rowBorder = CellPoint(2, 0, 3, h - 1);
    gx::MouseDown(gx::MouseButton::Left, rowBorder);
    gx::MouseUp(gx::MouseButton::Left, POINT{rowBorder.x, rowBorder.y + 6});
    gx::PumpMessages();
    EXPECT_EQ(grid.GetRowHeight(2), h + 5);
    // With no drag running, the line is gone: the window shows what the grid paints.
    gx::PumpMessages();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CellGridInputTest, ScrollRequestsMoveTheTopRowAndTheEditorFollows) {
    CTestGrid& grid = Make(30);
    Enter();
    const int visible = grid.GetVisibleRowCount();
    const int largest = grid.GetMaxTopRow();
    auto scroll = [&](int code, int position = 0) {
        gx::ScrollBarInput(grid, SB_VERT, code, position);
        gx::PumpMessages();
        return grid.m_topRow;
    };
    EXPECT_EQ(scroll(SB_LINEDOWN), 2);
    EXPECT_EQ(scroll(SB_LINEUP), 1);
    EXPECT_EQ(scroll(SB_LINEUP), 1);
    EXPECT_EQ(scroll(SB_PAGEDOWN), 1 + visible);
    EXPECT_EQ(scroll(SB_BOTTOM), largest);
    EXPECT_EQ(scroll(SB_TOP), 1);
    int minimum = 0, maximum = 0;
    GetScrollRange(grid.GetSafeHwnd(), SB_VERT, &minimum, &maximum);
    EXPECT_EQ(scroll(SB_THUMBTRACK, maximum), 1); // not until the thumb is released
    EXPECT_EQ(scroll(SB_THUMBPOSITION, maximum), largest);
    scroll(SB_TOP);

    // The current row stays shown: the editor opens again at the cell's new place.
    grid.GotoCell(4, 0, -1, -1);
    RECT before{}, after{};
    ::GetWindowRect(Editor(), &before);
    EXPECT_EQ(scroll(SB_LINEDOWN), 2);
    ASSERT_NE(Editor(), nullptr);
    ::GetWindowRect(Editor(), &after);
    EXPECT_EQ(after.top, before.top - grid.m_rowHeight);
    // Scrolled past: no editor until the cell shows again.
    scroll(SB_BOTTOM);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Cell(), Cells(4, 0));

    // A bar without a range moves nothing on a thumb request.
    SetScrollRange(grid.GetSafeHwnd(), SB_VERT, 0, 0, FALSE);
    EXPECT_EQ(scroll(SB_THUMBPOSITION, 0), largest);

    // Columns likewise.
    gx::ScrollBarInput(grid, SB_HORZ, SB_LINERIGHT, 0);
    gx::PumpMessages();
    EXPECT_EQ(grid.m_leftColumn, 1);
}

TEST_F(CellGridInputTest, ControlColoursOfTheEditors) {
    CTestGrid& grid = Make(4);
    dialog_.colour = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | CBS_DROPDOWN, 0, 0, 50, 20, grid.GetSafeHwnd(), nullptr,
                                 nullptr, nullptr);
    HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD, 0, 0, 50, 20, grid.GetSafeHwnd(), nullptr, nullptr, nullptr);
    HDC dc = GetDC(grid.GetSafeHwnd());
    // A combo box's drop-down list: the grid's light grey.
    const auto brush = reinterpret_cast<HBRUSH>(
        grid.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(combo)));
    EXPECT_EQ(brush, static_cast<HBRUSH>(grid.m_listBrush));
    EXPECT_NE(brush, nullptr);
    // Everything else: the dialog's answer.
    EXPECT_EQ(grid.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(list)),
              reinterpret_cast<LRESULT>(dialog_.colour));
    EXPECT_EQ(grid.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(combo)),
              reinterpret_cast<LRESULT>(dialog_.colour));
    ReleaseDC(grid.GetSafeHwnd(), dc);
}

TEST_F(CellGridInputTest, PopupMenuSectionsAndTheParentMenu) {
    CTestGrid& grid = Make(6, 1, 1, 7, 1);
    const std::string columnSection = "30020 &Hide columns\n30022 &Restore columns\n-\n30021 &Find row ... \n-\n"
                                      "30023 &Select all columns\n";
    const std::string rowSection = "30017 &Delete rows\n-\n30019 &Find column ...\n-\n30024 &Select all rows\n";
    EXPECT_EQ(MenuAt(CellPoint(0, 0)), "");                 // the corner has no commands
    EXPECT_EQ(MenuAt(CellPoint(0, 2)), columnSection);      // a column title
    EXPECT_EQ(MenuAt(CellPoint(3, 0)), rowSection);         // a row title
    EXPECT_EQ(MenuAt(CellPoint(3, 2)), columnSection + "-\n-\n" + rowSection); // a data cell
    EXPECT_EQ(grid.m_menuRow, 3);
    EXPECT_EQ(grid.m_menuColumn, 2);
    // With an anchor the command deselects; with rows selected a data cell shows only their section.
    grid.SelectRow(2, TRUE);
    EXPECT_EQ(MenuAt(CellPoint(3, 2)), "30017 &Delete rows\n-\n30019 &Find column ...\n-\n30026 &Deselect all rows\n");
    grid.SelectAllRows(FALSE);

    // The parent's menu after two separators, under its caption; its commands go to the parent.
    CMenu parent;
    parent.CreatePopupMenu();
    parent.AppendMenu(MF_STRING, 900, "&Parent");
    dialog_.parentMenu = parent;
    EXPECT_EQ(MenuAt(CellPoint(0, 0)), "-\n-\n>Dialog\n  900 &Parent\n");
    g_notes.clear();
    menuAnswer_ = 900;
    MenuAt(CellPoint(0, 0));
    EXPECT_EQ(g_notes, (std::vector<std::string>{"cmd900"}));
    menuAnswer_ = 0;
    // The grid's menu keeps the parent's until the next one; clearing it leaves the parent's alone.
    MenuAt(CellPoint(3, 2));
    EXPECT_TRUE(IsMenu(parent));
    EXPECT_EQ(parent.GetMenuItemCount(), 1u);
    dialog_.parentMenu = nullptr;

    // A grid answers "GETPOPUPMENU" with its menu for its first scrolling cell.
    PopupMenuReply reply;
    EXPECT_EQ(grid.SendMessage(WM_GETPOPUPMENU, 0, reinterpret_cast<LPARAM>(&reply)), 1);
    EXPECT_EQ(reply.menu, grid.m_popupMenu.m_hMenu);
    EXPECT_STREQ(reply.caption, "CellManager");
    EXPECT_EQ(gx::DescribeMenu(reply.menu), columnSection + "-\n-\n" + rowSection);
}

TEST_F(CellGridInputTest, GrayedMenuItemsAndUniqueAppends) {
    Make(4, 0, 0, 7, 0, 0); // no selection, rows not deletable
    EXPECT_EQ(MenuAt(CellPoint(2, 1)),
              "30020 &Hide columns\n30022 &Restore columns\n-\n30021 &Find row ... \n-\n"
              "30023 &Select all columns (grayed)\n-\n-\n30017 &Delete rows (grayed)\n-\n30019 &Find column ...\n-\n"
              "30024 &Select all rows (grayed)\n");
    CPopupMenu menu(nullptr);
    ASSERT_TRUE(menu.CreatePopupMenu());
    CMenu sub;
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 7, "seven");
    EXPECT_TRUE(menu.AppendUnique(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "sub"));
    EXPECT_FALSE(menu.AppendUnique(MF_STRING, 7, "again")); // found in the submenu
    EXPECT_TRUE(menu.AppendUnique(MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(menu.AppendUnique(MF_SEPARATOR, 0, nullptr));
    EXPECT_EQ(menu.GetMenuItemCount(), 3u);
    HMENU inner = ::GetSubMenu(menu, 0);
    EXPECT_EQ(CPopupMenu::FindMenuItem(&menu, 7)->m_hMenu, inner);
    EXPECT_EQ(CPopupMenu::FindMenuItem(&menu, 8), nullptr);
    EXPECT_TRUE(menu.Clear());
    EXPECT_TRUE(IsMenu(inner)); // another window's
    DestroyMenu(inner);
}

TEST_F(CellGridInputTest, HideColumnsMovesToAnEditableCellAndRestoreGivesWidthsBack) {
    CTestGrid& grid = Make(4);
    Enter();
    Press(VK_TAB);
    Press(VK_TAB);
    ASSERT_EQ(Cell(), Cells(1, 2));
    grid.SetColumnPixels(1, 0); // hidden before
    grid.SendMessage(WM_COMMAND, IDS_GRID_HIDE_COLUMNS, 0);
    EXPECT_EQ(grid.GetColumn(2)->m_pixels, 0);
    EXPECT_EQ(Cell(), Cells(1, 0)); // the nearest editable cell to its left
    grid.SendMessage(WM_COMMAND, IDS_GRID_HIDE_COLUMNS, 0);
    EXPECT_EQ(Cell(), Cells(1, 3)); // the first column gone: to its right
    EXPECT_NE(Editor(), nullptr);
    // Restore: each column's width from its characters, also after a drag.
    grid.SetColumnPixels(3, 300);
    grid.SendMessage(WM_COMMAND, IDS_GRID_RESTORE_COLUMNS, 0);
    const TEXTMETRICA& tm = grid.m_metrics;
    const int widths[5] = {8, 5, 8, 10, 8};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid.GetColumn(c)->m_pixels, widths[c] * tm.tmAveCharWidth + 1 + tm.tmMaxCharWidth) << c;
    EXPECT_EQ(Cell(), Cells(1, 3));
    // With selected columns: they go, and the move starts left of the anchor.
    grid.GotoCell(1, 4, -1, -1);
    grid.CommitEdit();
    grid.SelectColumn(3, TRUE);
    grid.SelectColumn(2, TRUE);
    grid.SendMessage(WM_COMMAND, IDS_GRID_HIDE_COLUMNS, 0);
    EXPECT_EQ(grid.GetColumn(2)->m_pixels, 0);
    EXPECT_EQ(grid.GetColumn(3)->m_pixels, 0);
    EXPECT_EQ(grid.m_selectedColumns, 0);
    EXPECT_EQ(Cell(), Cells(1, 1));
}

TEST_F(CellGridInputTest, FindRowsThroughTheFindDialog) {
    CTestGrid& grid = Make(12);
    auto setText = [&](int row, const char* text) {
        static_cast<CStringD*>(source_.GetAt(row)->GetAt(0))->Set(text);
    };
    setText(3, "Abc");
    setText(7, "xAbcx");
    setText(10, "ABC");
    Enter();
    grid.SendMessage(WM_COMMAND, IDS_GRID_FIND_ROW, 0);
    ASSERT_NE(grid.m_pFindRow, nullptr);
    const HWND dialog = grid.m_pFindRow->GetSafeHwnd();
    char caption[32] = "";
    ::GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Find row");
    grid.SendMessage(WM_COMMAND, IDS_GRID_FIND_ROW, 0); // open already: nothing
    EXPECT_NE(MenuAt(CellPoint(2, 1)).find("30021 &Find row ...  (grayed)"), std::string::npos);
    struct Step {
        const char* text;
        bool matchCase, down;
        int row;
    } steps[] = {
        {"abc", false, true, 3},  // a text differing in case is found without match case
        {"abc", false, true, 10}, // a cell that merely contains it is not
        {"abc", false, true, 3},  // past the last match: on from the row above the start, upwards
        {"ABC", true, true, 10},
        {"Abc", true, true, 3},
        {"abc", true, true, 3}, // with match case nothing: the cell stays
        {"ABC", false, false, 10},
    };
    for (const Step& s : steps) {
        gx::FindDialogSetText(dialog, s.text);
        gx::FindDialogSetOptions(dialog, s.matchCase, s.down);
        gx::FindDialogFindNext(dialog);
        gx::PumpMessages();
        EXPECT_EQ(grid.m_currentRow, s.row) << s.text;
    }
    // A downward search from the last row goes on upwards; the start row is never reported.
    grid.GotoCell(12, 0, -1, -1);
    setText(12, "ABC");
    gx::FindDialogSetText(dialog, "abc");
    gx::FindDialogSetOptions(dialog, false, true);
    gx::FindDialogFindNext(dialog);
    gx::PumpMessages();
    EXPECT_EQ(grid.m_currentRow, 10);
    EXPECT_EQ(grid.FindRow(0, "abc", 12, TRUE, FALSE), 10);
    EXPECT_EQ(grid.FindRow(5, "abc", 1, TRUE, FALSE), -1); // no such column
    EXPECT_EQ(grid.FindColumn(1, "n1", 4, FALSE, FALSE), 0);
    EXPECT_EQ(grid.FindColumn(99, "n1", 4, FALSE, FALSE), -1);
    gx::FindDialogClose(dialog);
    EXPECT_EQ(grid.m_pFindRow, nullptr);
    EXPECT_FALSE(IsWindow(dialog));
}

} // namespace cellinput_test
