// The cell grid: its rows, columns and line items, metrics, hit testing, visibility, selection, thumbs
// and reset, and its lines painted into pixels (kept as PNG files beside the test output).
#include "ui/cellmanager.h"

#include "uitest.h"

#include <gtest/gtest.h>
#include <gxwin.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace cellgrid_test {


// A field that refuses to commit, as an editor holding an invalid value does.
class CRefusingField : public CFrm {
public:
    BOOL Commit() override { return FALSE; }
    CWnd* GetWindow() override { return nullptr; }
};

// 24-bit pixels that the grid's list box prints itself into.
class Pixels {
public:
    Pixels(int width, int height) : m_width(width), m_height(height) {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        m_bitmap =
            CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~Pixels() {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    HDC dc() const { return m_dc; }
    size_t stride() const { return (static_cast<size_t>(m_width) * 3 + 3) & ~size_t{3}; }
    COLORREF At(int x, int y) const {
        GdiFlush();
        const BYTE* p =
            m_bits + static_cast<size_t>(m_height - 1 - y) * stride() + static_cast<size_t>(x) * 3;
        return RGB(p[2], p[1], p[0]);
    }
    std::vector<BYTE> Bytes() const {
        GdiFlush();
        return std::vector<BYTE>(m_bits, m_bits + stride() * static_cast<size_t>(m_height));
    }
    // Whether any pixel of [left, right) x [top, bottom) has the colour.
    bool Has(RECT r, COLORREF color) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (At(x, y) == color) return true;
        return false;
    }
    // Kept beside the test output for people to look at; the probes are the check.
    void Save(const std::string& name) const { SavePicture(m_bitmap, name); }
    HBITMAP bitmap() const { return m_bitmap; }

    // The pictures' folder: test-output/cellgrid in the build folder.
    static void SavePicture(HBITMAP bitmap, const std::string& name) {
        const std::filesystem::path dir = std::filesystem::path(DGN_TEST_OUTPUT_DIR) / "cellgrid";
        std::error_code ignored;
        std::filesystem::create_directories(dir, ignored);
        std::string error;
        EXPECT_TRUE(gx::SavePng(bitmap, (dir / (name + ".png")).string(), &error)) << error;
    }

private:
    int m_width, m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    BYTE* m_bits = nullptr;
};

class CellGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        gx::PumpMessages();
        uitest::CreateTestDialog(dialog_, "IDD_UI_GRID");
        if (HasFatalFailure()) return;
        // The button holds the focus, so the grid draws no focus rectangle unless a test gives it the focus.
        ::SetFocus(::GetDlgItem(dialog_.GetSafeHwnd(), 1094));
    }
    void TearDown() override {
        ::SetFocus(nullptr);
        grid_.reset();
        dialog_.DestroyWindow();
        CWnd::DeleteTempMap();
        gx::PumpMessages();
    }
    // A table of `rows` records of an integer and a real; row 0 holds null values (the titles are the
    // grid's own fixed row).
    void Fill(int rows) {
        for (int r = 0; r < rows; ++r) {
            auto* record = new CRecordD;
            record->Add(new CIntD(r));
            record->Add(new CFloatD(r * 0.5));
            source_.Add(record);
        }
    }
    // The DGN grids' grid: style 7, editable, one title row.
    CCellManager& Make(int rows, int style = 7, int rowSelection = 0, int columnSelection = 0) {
        Fill(rows);
        grid_ = std::make_unique<CCellManager>(1, rowSelection, columnSelection, style, 1, 0);
        const int widths[2] = {9, 14};
        EXPECT_EQ(grid_->Init(&dialog_, 1093, &source_, rows, 2, widths), 1);
        grid_->SetFixedRows(1);
        return *grid_;
    }
    // Sizes the list box so that its client area is width x height: its border and the bars it then
    // shows lie around it. (The dialog sits at the screen's origin: screen and dialog coordinates agree.)
    void Resize(int width, int height) {
        for (int pass = 0; pass < 2; ++pass) {
            RECT r{}, client{};
            grid_->GetWindowRect(&r);
            grid_->GetClientRect(&client);
            const int dx = r.right - r.left - client.right, dy = r.bottom - r.top - client.bottom;
            grid_->MoveWindow(r.left, r.top, width + dx, height + dy, FALSE);
        }
    }
    std::unique_ptr<Pixels> Print() {
        RECT client{};
        grid_->GetClientRect(&client);
        auto pixels = std::make_unique<Pixels>(client.right, client.bottom);
        grid_->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(pixels->dc()), PRF_CLIENT);
        return pixels;
    }
    // The bytes of a 24-bit bitmap's rows.
    static std::vector<BYTE> RowsOf(HBITMAP bitmap) {
        DIBSECTION ds{};
        if (!gx::FlushBitmap(bitmap, &ds)) return {};
        const auto* bits = static_cast<const BYTE*>(ds.dsBm.bmBits);
        return std::vector<BYTE>(bits, bits + static_cast<size_t>(ds.dsBm.bmWidthBytes) * ds.dsBm.bmHeight);
    }
    // The grid's window as the dialog last painted it.
    std::vector<BYTE> Painted(const char* picture = nullptr) {
        gx::PumpMessages();
        HBITMAP shot = gx::WindowSnapshot(grid_->GetSafeHwnd());
        if (picture) Pixels::SavePicture(shot, picture);
        std::vector<BYTE> rows = RowsOf(shot);
        DeleteObject(shot);
        return rows;
    }

    CDialog dialog_;
    CRecordDArray source_;
    std::unique_ptr<CCellManager> grid_;
};

// ---- model and geometry -------------------------------------------------------------------------

TEST_F(CellGridTest, DialogUnitsMapAsTheTemplatePlacesControls) {
    RECT placed{};
    ::GetWindowRect(::GetDlgItem(dialog_.GetSafeHwnd(), 1093), &placed);
    RECT mapped{7, 7, 127, 87};
    ASSERT_TRUE(MapDialogRect(dialog_.GetSafeHwnd(), &mapped));
    EXPECT_EQ(mapped.left, placed.left);
    EXPECT_EQ(mapped.top, placed.top);
    EXPECT_EQ(mapped.right, placed.right);
    EXPECT_EQ(mapped.bottom, placed.bottom);
    EXPECT_EQ(mapped.right, 190);
    EXPECT_EQ(mapped.bottom, 141);
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(6, 13));
    EXPECT_FALSE(MapDialogRect(::GetDlgItem(dialog_.GetSafeHwnd(), 1093), &mapped));
}

TEST_F(CellGridTest, LineItemsStayAtFortyUntilFewerRowsRemain) {
    CCellManager& grid = Make(100);
    EXPECT_EQ(grid.GetCount(), 40);
    struct Case {
        int rowsLeft, lines;
    } cases[] = {{60, 40}, {40, 40}, {39, 39}, {10, 10}};
    for (const Case& c : cases) {
        while (grid.GetRowCount() > c.rowsLeft)
            grid.DeleteRow(grid.GetRowCount() - 1);
        EXPECT_EQ(grid.GetCount(), c.lines) << c.rowsLeft;
    }
    EXPECT_TRUE(grid.SetRowCount(100));
    EXPECT_EQ(grid.GetCount(), 40);
    EXPECT_EQ(grid.LineRow(0), 0);
    EXPECT_EQ(grid.LineRow(5), grid.m_topRow + 4);
}

TEST_F(CellGridTest, SetRowCountKeepsCurrentAndTopRowsInside) {
    CCellManager& grid = Make(10);
    // The emptying cases: a current row of 0 or -1 stays; the top row goes back to the fixed rows only
    // when it was above 0.
    struct Case {
        int current, top, fixed, wantCurrent, wantTop;
    } cases[] = {{0, 0, 0, 0, 0}, {-1, 0, 0, -1, 0}, {-1, 3, 1, -1, 1}, {0, 2, 2, 0, 2}};
    for (const Case& c : cases) {
        grid.SetRowCount(10);
        grid.m_fixedRows = c.fixed;
        grid.m_currentRow = c.current;
        grid.m_topRow = c.top;
        grid.SetRowCount(0);
        EXPECT_EQ(grid.m_currentRow, c.wantCurrent) << c.current << "/" << c.top;
        EXPECT_EQ(grid.m_topRow, c.wantTop) << c.current << "/" << c.top;
    }
    // A current row equal to the new count would be one past the last row: it goes back to the first
    // scrolling row, and the cell stays reachable.
    grid.SetRowCount(10);
    grid.m_fixedRows = 1;
    grid.m_currentRow = 5;
    grid.m_topRow = 5;
    grid.SetRowCount(5);
    EXPECT_EQ(grid.m_currentRow, 1);
    EXPECT_EQ(grid.m_topRow, 1);
    EXPECT_NE(grid.GetCell(grid.m_currentRow, 0), nullptr);
}

TEST_F(CellGridTest, RowsAndColumnsOutsideTheArraysRaise) {
    CCellManager& grid = Make(3);
    for (auto call : {+[](CCellManager& g) { g.GetRow(3); }, +[](CCellManager& g) { g.GetRow(-1); },
                      +[](CCellManager& g) { g.GetColumn(2); }}) {
        try {
            call(grid);
            ADD_FAILURE() << "no exception";
        } catch (CInvalidArgException* e) {
            e->Delete();
        }
    }
    EXPECT_EQ(grid.GetRow(2)->m_data, 2);
    EXPECT_EQ(grid.GetColumn(1)->m_field, 1);
}

TEST_F(CellGridTest, ColumnWidthsAndRowHeightsFollowTheFont) {
    CCellManager& grid = Make(5);
    // The dialog's font gives the DGN grids their 19-pixel rows.
    EXPECT_EQ(grid.m_rowHeight, 19);
    EXPECT_EQ(grid.GetRowHeight(1), 19);
    const TEXTMETRICA& tm = grid.m_metrics;
    grid.SetColumnChars(0, 0);
    EXPECT_EQ(grid.GetColumn(0)->m_pixels, 0);
    EXPECT_FALSE(grid.IsCellEditable(1, 0)); // hidden
    grid.SetColumnChars(0, 1);
    EXPECT_EQ(grid.GetColumn(0)->m_pixels, tm.tmAveCharWidth + 1 + tm.tmMaxCharWidth);
    EXPECT_EQ(grid.GetColumn(1)->m_pixels, 14 * tm.tmAveCharWidth + 1 + tm.tmMaxCharWidth);

    struct Case {
        int cellHeight, rowHeight;
    } cases[] = {{16, 24}, {15, 21}};
    for (const Case& c : cases) {
        LOGFONTA lf{};
        lf.lfHeight = c.cellHeight;
        lstrcpyA(lf.lfFaceName, "MS Sans Serif");
        CFont font;
        ASSERT_TRUE(font.Attach(CreateFontIndirectA(&lf)));
        grid.SetGridFont(&font, TRUE);
        ASSERT_EQ(grid.m_metrics.tmHeight, c.cellHeight);
        ASSERT_EQ(grid.m_metrics.tmExternalLeading, 0);
        EXPECT_EQ(grid.m_rowHeight, c.rowHeight);
        EXPECT_EQ(grid.GetItemHeight(0), c.rowHeight);
        grid.SetGridFont(CFont::FromHandle(reinterpret_cast<HFONT>(dialog_.SendMessage(WM_GETFONT))), FALSE);
    }
}

TEST_F(CellGridTest, CursorsComeFromTheResourcesWithTheirHotSpots) {
    CCellManager& grid = Make(2);
    struct Case {
        UINT id;
        LONG x, y;
    } cases[] = {{101, 16, 7}, {102, 7, 16}, {103, 12, 8}, {104, 8, 11},
                 {105, 3, 8},  {106, 31, 0}, {107, 0, 0}};
    for (const Case& c : cases) {
        POINT hot{};
        SIZE size{};
        ASSERT_TRUE(gx::CursorShape(grid.CursorOf(c.id), &hot, &size)) << c.id;
        EXPECT_EQ(hot.x, c.x) << c.id;
        EXPECT_EQ(hot.y, c.y) << c.id;
        EXPECT_EQ(size.cx, 32);
        EXPECT_EQ(size.cy, 32);
    }
    HCURSOR first = grid.CursorOf(101);
    grid.Reset(FALSE); // keeps the cursors
    EXPECT_EQ(grid.CursorOf(101), first);
    EXPECT_TRUE(grid.Reset(TRUE));
    EXPECT_EQ(grid.CursorOf(101), nullptr);
    EXPECT_FALSE(gx::CursorShape(first, nullptr, nullptr));
}

TEST_F(CellGridTest, HitTestAnswersRowsColumnsAndCursors) {
    CCellManager& grid = Make(5, 7, 1, 1);
    grid.SetFixedColumns(1);
    const int h = grid.m_rowHeight;
    const int w0 = grid.GetColumn(0)->m_pixels, w1 = grid.GetColumn(1)->m_pixels;
    int row = 0, column = 0;
    grid.HitTest(w0 + w1 + 50, 5 * h + 3, row, column, FALSE);
    EXPECT_EQ(row, 5);    // below the last row: the row count
    EXPECT_EQ(column, 1); // right of the last column: the last column
    struct Case {
        int x, y, row, column;
        UINT cursor;
    } cases[] = {
        {2, 2, 0, 0, IDC_GRID_CORNER},          {2, 2 * h + 3, 2, 0, IDC_GRID_ROW},
        {2, 3 * h - 1, 2, 0, IDC_GRID_HEIGHT},  {w0 + 3, 3, 0, 1, IDC_GRID_COLUMN},
        {w0 + w1 - 1, 3, 0, 1, IDC_GRID_WIDTH}, {w0 + 5, h + 5, 1, 1, IDC_GRID_STANDARD},
    };
    for (const Case& c : cases) {
        grid.HitTest(c.x, c.y, row, column, TRUE);
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(GetCursor(), grid.CursorOf(c.cursor)) << c.x << "," << c.y;
    }
    // Over the cell being edited: the text beam.
    CRefusingField editor;
    grid.m_pActiveEditor = &editor;
    grid.m_currentRow = 1;
    grid.m_currentColumn = 1;
    grid.HitTest(w0 + 5, h + 5, row, column, TRUE);
    EXPECT_EQ(GetCursor(), grid.CursorOf(IDC_GRID_EDIT));
    grid.m_pActiveEditor = nullptr;
    // Without selection the titles show the standard arrow.
    grid.m_rowSelection = grid.m_columnSelection = 0;
    grid.HitTest(2, 2, row, column, TRUE);
    EXPECT_EQ(GetCursor(), grid.CursorOf(IDC_GRID_STANDARD));
    grid.HitTest(2, 2 * h + 3, row, column, TRUE);
    EXPECT_EQ(GetCursor(), grid.CursorOf(IDC_GRID_STANDARD));
}

TEST_F(CellGridTest, VisibleRowsTopRowAndEnsureVisible) {
    CCellManager& grid = Make(10);
    const int h = grid.m_rowHeight;
    Resize(200, 5 * h); // the title row and four rows
    EXPECT_EQ(grid.GetVisibleRowCount(), 4);
    EXPECT_EQ(grid.GetMaxTopRow(), 6);
    Resize(200, 5 * h + h / 2); // a fifth row shows in part: not counted
    EXPECT_EQ(grid.GetVisibleRowCount(), 4);
    Resize(200, 5 * h);
    grid.EnsureVisible(9, 1);
    EXPECT_EQ(grid.m_topRow, 6);
    grid.EnsureVisible(3, 1);
    EXPECT_EQ(grid.m_topRow, 3);
    grid.EnsureVisible(0, 1); // a title row: the top row goes back to the first scrolling row
    EXPECT_EQ(grid.m_topRow, 1);
}

TEST_F(CellGridTest, FitWindowGrowsToWholeRowsAndColumns) {
    CCellManager& grid = Make(3);
    const int h = grid.m_rowHeight;
    RECT r{};
    // Init fitted the list box: three rows end before its bottom, so default rows fill it up.
    grid.GetClientRect(&r);
    EXPECT_EQ(r.bottom % h, 0);
    const int width = grid.GetColumn(0)->m_pixels + grid.GetColumn(1)->m_pixels;
    Resize(width - 10, 2 * h + 5);
    grid.FitWindow(TRUE, FALSE);
    grid.GetClientRect(&r);
    EXPECT_EQ(r.right, width);
    grid.FitWindow(FALSE, TRUE);
    grid.GetClientRect(&r);
    EXPECT_EQ(r.bottom, 3 * h);
    // Wider than the columns: the width would shrink, so it stays.
    Resize(width + 40, 3 * h);
    grid.FitWindow(TRUE, FALSE);
    grid.GetClientRect(&r);
    EXPECT_EQ(r.right, width + 40);
    // Growing past the parent's client area is refused.
    RECT parent{}, window{};
    dialog_.GetClientRect(&parent);
    grid.GetWindowRect(&window);
    grid.SetColumnPixels(1, parent.right * 2);
    Resize(width - 10, 3 * h);
    grid.FitWindow(TRUE, FALSE);
    grid.GetClientRect(&r);
    EXPECT_EQ(r.right, width - 10);
}

TEST_F(CellGridTest, SelectRowsAndColumns) {
    CCellManager& grid = Make(6, 7, 1, 1);
    // Multiple selection.
    grid.SelectRow(2, TRUE);
    grid.SelectRow(4, TRUE);
    EXPECT_EQ(grid.m_selectedRows, 2);
    EXPECT_EQ(grid.m_rowAnchor, 4);
    grid.SelectRow(4, FALSE);
    EXPECT_EQ(grid.m_selectedRows, 1);
    EXPECT_EQ(grid.m_rowAnchor, -1);
    grid.SelectRow(-1, TRUE);
    EXPECT_EQ(grid.m_selectedRows, 5);
    EXPECT_EQ(grid.m_rowAnchor, 5);
    EXPECT_FALSE(grid.GetRow(0)->m_selected); // the title row is never selected
    grid.SelectAllRows(FALSE);
    EXPECT_EQ(grid.m_selectedRows, 0);
    grid.SelectRowRange(4, 2, TRUE);
    EXPECT_EQ(grid.m_selectedRows, 3);
    EXPECT_EQ(grid.m_rowAnchor, 2);
    // Single selection: the others go.
    grid.m_style |= GRID_ROW_SINGLE;
    grid.SelectRow(5, TRUE);
    EXPECT_EQ(grid.m_selectedRows, 1);
    EXPECT_EQ(grid.m_rowAnchor, 5);
    for (int r = 1; r < 5; ++r)
        EXPECT_FALSE(grid.GetRow(r)->m_selected) << r;
    grid.SelectRow(-1, TRUE);
    EXPECT_EQ(grid.m_rowAnchor, 1);
    EXPECT_FALSE(grid.GetRow(5)->m_selected);
    grid.SelectRow(-1, FALSE);
    EXPECT_EQ(grid.m_selectedRows, 0);

    grid.SelectColumn(-1, TRUE);
    EXPECT_EQ(grid.m_selectedColumns, 2);
    grid.SelectColumn(0, FALSE);
    EXPECT_EQ(grid.m_selectedColumns, 1);
    EXPECT_EQ(grid.m_columnAnchor, 1);
    grid.m_style |= GRID_COL_SINGLE;
    grid.SelectColumn(0, TRUE);
    EXPECT_EQ(grid.m_selectedColumns, 1);
    EXPECT_FALSE(grid.GetColumn(1)->m_selected);
}

TEST_F(CellGridTest, ResetRefusedByTheEditorThenForced) {
    CCellManager& grid = Make(4);
    CRefusingField editor;
    grid.m_pActiveEditor = &editor;
    EXPECT_FALSE(grid.Reset(FALSE));
    EXPECT_EQ(grid.GetRowCount(), 4);
    EXPECT_EQ(grid.m_initialised, 1);
    EXPECT_FALSE(grid.Commit());
    EXPECT_EQ(grid.m_modified, 1);
    grid.m_pActiveEditor = nullptr;
    EXPECT_TRUE(grid.Reset(FALSE));
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.m_initialised, 0);
    EXPECT_EQ(grid.m_suspended, 1);
    EXPECT_EQ(grid.m_currentRow, -1);
    EXPECT_EQ(grid.m_topRow, 1);
    EXPECT_TRUE(grid.Reset(TRUE)); // not initialised: nothing more to empty
    for (HCURSOR cursor : grid.m_cursors)
        EXPECT_EQ(cursor, nullptr);
    CString caption;
    grid.GetCaption(caption);
    EXPECT_STREQ(caption, "CellManager");
}

TEST_F(CellGridTest, ThumbsFollowTheTopRow) {
    CCellManager& grid = Make(10);
    const int h = grid.m_rowHeight;
    Resize(200, 5 * h);
    const HWND list = grid.GetSafeHwnd();
    SetScrollRange(list, SB_VERT, 0, 60, FALSE);
    struct Case {
        int top, position;
    } cases[] = {{1, 0}, {6, 60}, {3, 24}};
    for (const Case& c : cases) {
        grid.m_topRow = c.top;
        grid.UpdateVertScroll();
        EXPECT_EQ(GetScrollPos(list, SB_VERT), c.position) << c.top;
    }
    // Every row shown: nothing to scroll, the thumb stays at the minimum.
    grid.m_topRow = 1;
    Resize(200, 12 * h); // the list sets its own range as it changes size
    SetScrollRange(list, SB_VERT, 5, 60, FALSE);
    grid.UpdateVertScroll();
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 5);
    SetScrollRange(list, SB_HORZ, 0, 30, FALSE);
    grid.UpdateHorzScroll();
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), 0);
}

// ---- pixels -------------------------------------------------------------------------------------

TEST_F(CellGridTest, DgnStylePaintsGreyCellsAndDarkTitles) {
    CCellManager& grid = Make(33);
    const int h = grid.m_rowHeight;
    const int w0 = grid.GetColumn(0)->m_pixels, w1 = grid.GetColumn(1)->m_pixels;
    auto px = Print();
    px->Save("dgn_style");
    // Title row: dark grey, white text ink somewhere, a white top edge and a dark-grey bottom edge.
    EXPECT_EQ(px->At(2, h / 2), RGB(128, 128, 128));
    EXPECT_TRUE(px->Has(RECT{1, 1, w0 - 1, h - 1}, RGB(255, 255, 255)));
    // Data cells: light grey; the integer of row 2 in black ink; edges light above, dark below.
    EXPECT_EQ(px->At(w0 - 6, h + 2 * h / 2 + h / 2), RGB(192, 192, 192));
    EXPECT_TRUE(px->Has(RECT{1, 2 * h + 1, w0 - 4, 3 * h - 2}, RGB(0, 0, 0)));
    EXPECT_EQ(px->At(w0 + 5, 2 * h), RGB(255, 255, 255));
    EXPECT_EQ(px->At(w0 + 5, 2 * h - 1), RGB(128, 128, 128));
    // Column lines in the light edge colour at each column's right edge.
    EXPECT_EQ(px->At(w0, 2 * h + h / 2), RGB(255, 255, 255));
    // No selection inversion: no pixel of an inverted grey (0x3F3F3F) in a data row.
    EXPECT_FALSE(px->Has(RECT{1, h + 1, w0 + w1, 2 * h - 1}, RGB(63, 63, 63)));
}

TEST_F(CellGridTest, StandardColoursDrawLinesSevenAndInvertSelectedRows) {
    CCellManager& grid = Make(6, GRID_VERT_LINES | GRID_HORZ_LINES, 1);
    const int h = grid.m_rowHeight;
    const int w0 = grid.GetColumn(0)->m_pixels, w1 = grid.GetColumn(1)->m_pixels;
    grid.SelectRow(3, TRUE);
    auto px = Print();
    px->Save("standard_colours");
    EXPECT_EQ(px->At(w0, h + h / 2), RGB(7, 0, 0));           // column line
    EXPECT_EQ(px->At(w0 / 2, 2 * h - 1), RGB(7, 0, 0));       // row line
    EXPECT_EQ(px->At(2, h / 2), RGB(192, 192, 192));          // the title row
    EXPECT_EQ(px->At(w0 - 6, 2 * h + 3), RGB(255, 255, 255)); // a data cell
    // The selected row's boxes are inverted: white turns black inside (column left + 1, top + 1) ..
    // (right, bottom - 2).
    EXPECT_EQ(px->At(w0 - 6, 3 * h + 3), RGB(0, 0, 0));
    EXPECT_EQ(px->At(w0 + w1 - 3, 3 * h + 3), RGB(0, 0, 0));
    EXPECT_EQ(px->At(w0 - 6, 4 * h - 2), RGB(255, 255, 255)); // the box stops two above the bottom
}

TEST_F(CellGridTest, FocusRectangleOnlyWithFocusAndNoEditor) {
    CCellManager& grid = Make(4, GRID_VERT_LINES);
    const int h = grid.m_rowHeight;
    const int w0 = grid.GetColumn(0)->m_pixels;
    const std::vector<BYTE> unfocused = Print()->Bytes();
    grid.m_editable = 0; // the focus opens no editor
    grid.SetFocus();
    auto focused = Print();
    focused->Save("focus");
    EXPECT_NE(focused->Bytes(), unfocused);
    // The dotted frame's top-left pixel on the current cell (row 1, column 0) is inverted.
    EXPECT_EQ(focused->At(0, h), RGB(0, 0, 0));
    CRefusingField editor;
    grid.m_pActiveEditor = &editor;
    EXPECT_EQ(Print()->Bytes(), unfocused);
    grid.m_pActiveEditor = nullptr;
    (void)w0;
}

TEST_F(CellGridTest, SuspendedGridAndLinesPastTheEndPaintNothing) {
    CCellManager& grid = Make(3);
    RECT client{};
    grid.GetClientRect(&client);
    grid.m_suspended = 1;
    auto px = Print();
    px->Save("suspended");
    // Only the list box's own white background.
    EXPECT_FALSE(px->Has(RECT{0, 0, client.right, client.bottom}, RGB(192, 192, 192)));
    EXPECT_FALSE(px->Has(RECT{0, 0, client.right, client.bottom}, RGB(128, 128, 128)));
    grid.m_suspended = 0;
    // A line item whose row is past the last row draws nothing.
    DRAWITEMSTRUCT dis{ODT_LISTBOX,
                       1093,
                       7,
                       ODA_DRAWENTIRE,
                       0,
                       grid.GetSafeHwnd(),
                       px->dc(),
                       RECT{0, 0, client.right, grid.m_rowHeight},
                       0};
    grid.DrawItem(&dis);
    EXPECT_FALSE(px->Has(RECT{0, 0, client.right, grid.m_rowHeight}, RGB(128, 128, 128)));
}

TEST_F(CellGridTest, DialogPaintsTheGridInItsWindowAsItPrints) {
    CCellManager& grid = Make(33, 7);
    // The dialog paints itself and the grid once the queue is idle: the grid's window holds what the
    // grid prints.
    const std::vector<BYTE> painted = Painted("dialog_grid");
    ASSERT_FALSE(painted.empty());
    HBITMAP whole = gx::WindowSnapshot(dialog_.GetSafeHwnd());
    Pixels::SavePicture(whole, "dialog");
    DeleteObject(whole);
    EXPECT_EQ(painted, RowsOf(Print()->bitmap()));
    // The list box shows its border and its vertical bar: the client area lies inside them.
    RECT window{}, client{};
    grid.GetWindowRect(&window);
    grid.GetClientRect(&client);
    EXPECT_EQ(client.right, window.right - window.left - 2 - 16);
    EXPECT_EQ(client.bottom, window.bottom - window.top - 2);

    // Suspended, the grid keeps what it showed; lifted, it paints what changed.
    grid.SendMessage(WM_SETREDRAW, FALSE);
    grid.m_style = GRID_VERT_LINES | GRID_HORZ_LINES;
    grid.CWnd::Invalidate(FALSE); // the field part's Invalidate does nothing
    EXPECT_EQ(Painted(), painted);
    grid.SendMessage(WM_SETREDRAW, TRUE);
    const std::vector<BYTE> standard = Painted("dialog_standard_colours");
    EXPECT_NE(standard, painted);
    EXPECT_EQ(standard, RowsOf(Print()->bitmap()));
}

} // namespace cellgrid_test
