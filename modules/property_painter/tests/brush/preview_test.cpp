// The preview box: its outline, the scale a hatch style gets, Attach on a placeholder and on another
// drawing, and what it paints (pixel probes); and the census that counts the styles' uses.
#include "brushfixture.h"

#include <appapi.h>
#include <coredb/geometry.h>
#include <coredb/properties.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace brushpreviewtest {

using namespace brushtest;

// Tests a preview control in a real window, and a counter of style uses over a drawing.
// PreviewTest puts a 200 by 100 placeholder with id 201 in a holder window; Attach swaps the
// preview in under that same id, so a test can attach again with another style or table. Attach
// has to succeed before Pixel or Count, which let pending paints run, redraw the preview, take a
// picture of its window and read the bytes. The census test at the end uses none of this and runs
// on the base fixture alone.
INT_PTR CALLBACK HolderProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

class PreviewTest : public BrushEditorTest {
protected:
    void SetUp() override {
        BrushEditorTest::SetUp();
        holder_ = new CWnd;
        ASSERT_TRUE(holder_->CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
        // For a child window the menu argument carries the control id, here the 201 that the tests
        // pass to Attach. The 200 by 100 size is what the expected outline, scale rectangle and
        // pixel positions below rest on.
        placeholder_ = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 100, holder_->m_hWnd,
                                       HMENU(201), nullptr, nullptr);
    }
    // Undoes SetUp in reverse: the preview goes first, while its parent window and the fixture's
    // drawing, which holds its outline, still exist. DestroyWindow ends only the window, so the
    // CWnd object needs its own delete.
    void TearDown() override {
        preview_.reset();
        holder_->DestroyWindow();
        delete holder_;
        BrushEditorTest::TearDown();
    }
    // The holder paints its face over the whole client area when its turn comes: let it, then paint
    // the preview again.
    void Settle() {
        gx::PumpMessages();
        preview_->Redraw();
    }
    // Colour at (x, y) counted from the window's top left. There is no range check, so the point
    // must lie inside the picture.
    COLORREF Pixel(int x, int y) {
        Settle();
        HBITMAP shot = gx::WindowSnapshot(preview_->m_hWnd);
        DIBSECTION ds{};
        gx::FlushBitmap(shot, &ds);
        const auto* bits = static_cast<const BYTE*>(ds.dsBm.bmBits);
        // The rows are stored bottom up, so y = 0 in a picture 100 high is row 99. A pixel takes
        // three bytes in the order blue, green, red, hence p[2] first in RGB.
        const BYTE* p = bits + size_t(ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + size_t(x) * 3;
        const COLORREF c = RGB(p[2], p[1], p[0]);
        // The bits belong to the bitmap, so the colour is copied out before this.
        DeleteObject(shot);
        return c;
    }
    // Pixels of a colour test in the box's inside.
    template <class Test>
    int Count(Test test) {
        Settle();
        HBITMAP shot = gx::WindowSnapshot(preview_->m_hWnd);
        DIBSECTION ds{};
        gx::FlushBitmap(shot, &ds);
        int n = 0;
        // Three pixels are left out on each side so that the black frame is not counted: a 200 by
        // 100 box leaves 194 by 94.
        for (int y = 3; y < ds.dsBm.bmHeight - 3; ++y)
            for (int x = 3; x < ds.dsBm.bmWidth - 3; ++x) {
                const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                                size_t(ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + size_t(x) * 3;
                if (test(RGB(p[2], p[1], p[0]))) ++n;
            }
        DeleteObject(shot);
        return n;
    }

    CWnd* holder_ = nullptr;
    HWND placeholder_ = nullptr;
    std::unique_ptr<CEditBrushstylePreview> preview_ = std::make_unique<CEditBrushstylePreview>();
};

TEST_F(PreviewTest, AttachReplacesThePlaceholderAndBuildsTheOutline) {
    EXPECT_EQ(preview_->Attach(holder_, 999, table_, hatch_, 0), 0); // no such control
    EXPECT_EQ(preview_->m_created, 0);
    ASSERT_EQ(preview_->Attach(holder_, 201, table_, hatch_, 0), 1);
    EXPECT_FALSE(IsWindow(placeholder_));
    EXPECT_EQ(GetDlgItem(holder_->m_hWnd, 201), preview_->m_hWnd);
    EXPECT_EQ(Text(preview_->m_hWnd), "Preview");
    RECT r{};
    GetWindowRect(preview_->m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(preview_->m_created, 1);
    // Nine vertices, pen up on the excursions to (0, h) and (a, 0); the extents are the whole box.
    std::vector<std::pair<double, double>> points;
    std::vector<int> drawn;
    HostPosition cursor = 0;
    for (VertexStruct* v = GraphicVertexFirst(preview_->m_outline, &cursor); v;
         v = GraphicVertexNext(preview_->m_outline, &cursor)) {
        points.emplace_back(v->x, v->y);
        drawn.push_back(v->flags & VERTEX_FLAG_DRAWN);
    }
    // An assert, not an expect, because points[2] and points[6] are read below.
    ASSERT_EQ(points.size(), 9u);
    EXPECT_EQ(drawn, (std::vector<int>{1, 1, 0, 0, 1, 1, 0, 0, 1}));
    EXPECT_EQ(points[2], std::make_pair(0.0, 1.0));
    EXPECT_EQ(points[6], std::make_pair(2.0, 0.0)); // a = 200 / 100
    ExtentsStruct* e = GraphicGetExtents(preview_->m_outline, nullptr, nullptr, 1, 0, 0, 0);
    EXPECT_EQ(ExtentsGetX1(e), 0.0);
    EXPECT_EQ(ExtentsGetX2(e), 2.0);
    EXPECT_EQ(ExtentsGetY2(e), 1.0);
    EXPECT_EQ(GraphicGetDrawing(preview_->m_outline), drawing_);
}

TEST_F(PreviewTest, HatchStylesGetTheirPreviewScaleOthersOne) {
    ASSERT_EQ(preview_->Attach(holder_, 201, table_, hatch_, 0), 1);
    // The 200 by 100 box less two pixels on each side.
    RECT inner{2, 2, 198, 98};
    EXPECT_DOUBLE_EQ(preview_->m_scale, GetHatchPreviewScale(table_, hatch_, preview_->m_outline, &inner));
    // Without this the check above would also pass if both scales were simply 1.
    EXPECT_NE(preview_->m_scale, 1.0);
    // Attached after the hatch style, so a scale left over from it would show here.
    preview_->Attach(holder_, 201, table_, 1, 0);
    EXPECT_EQ(preview_->m_scale, 1.0);
    preview_->Attach(holder_, 201, table_, 0, 0); // style 0 still draws the outline
    EXPECT_EQ(preview_->m_scale, 1.0);
    // Count skips the box's frame, so the black pixels found come from what is drawn inside it.
    EXPECT_GT(Count([](COLORREF c) { return c == RGB(0, 0, 0); }), 0);
}

TEST_F(PreviewTest, PaintsTheStyleAndTheHighlightInRed) {
    ASSERT_EQ(preview_->Attach(holder_, 201, table_, 1, 0), 1);
    preview_->Redraw();
    EXPECT_EQ(Pixel(180, 15), RGB(0, 0, 0)); // solid fill, colour 0, inside the outline's top right
    EXPECT_EQ(Pixel(0, 0), RGB(0, 0, 0));    // the box's frame
    // The escape ends before the "s", which is no hex digit: the name is one byte of value 2
    // followed by "single".
    const LONG single = BrushStyleNew(table_, "\x02single", BRUSH_KIND_HATCH);
    BrushStyleAddPattern(table_, single, BrushPatternNew(0.0, 0, 0, 0, 0.1, 0, nullptr));
    preview_->Attach(holder_, 201, table_, hatch_, single);
    const int red = Count([](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60; });
    EXPECT_GT(red, 0);
    // With no style and no highlight the red must be gone. This test leaves blue out, so it is
    // wider than the one above and the zero is the stricter for it.
    preview_->ShowStyle(0, 0);
    EXPECT_EQ(Count([](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 60; }), 0);
}

TEST_F(PreviewTest, AnotherDrawingMovesTheOutlineWithoutANewWindow) {
    ASSERT_EQ(preview_->Attach(holder_, 201, table_, hatch_, 0), 1);
    const HWND window = preview_->m_hWnd;
    DrawingStruct* other = HostDrawingNew(app_);
    TableStruct* otherTable = BrushStyleGetHandle(other);
    EXPECT_EQ(preview_->Attach(holder_, 201, otherTable, 1, 0), 1);
    EXPECT_EQ(preview_->m_hWnd, window);
    EXPECT_EQ(GraphicGetDrawing(preview_->m_outline), other);
    // Takes the outline back to the fixture's drawing before the other one, which holds it until
    // then, is closed.
    preview_->Attach(holder_, 201, table_, 1, 0);
    HostDrawingClose(&other);
}

TEST_F(PreviewTest, FitToRadiusScalesHalfTheDiagonal) {
    ASSERT_EQ(preview_->Attach(holder_, 201, table_, 1, 0), 1);
    preview_->FitToRadius(10);
    ExtentsStruct* e = GraphicGetExtents(preview_->m_outline, nullptr, nullptr, 1, 0, 0, 0);
    const double w = ExtentsGetX2(e) - ExtentsGetX1(e), h = ExtentsGetY2(e) - ExtentsGetY1(e);
    // The 2 by 1 outline starts with half a diagonal of about 1.118, so a radius of 10 takes a
    // factor of about 8.94.
    EXPECT_NEAR(std::sqrt(w * w + h * h) / 2, 10.0, 1e-9);
}

TEST_F(BrushEditorTest, CensusCountsIdsOutsideTheTableApart) {
    AddFilledSquare(drawing_, hatch_);
    AddFilledSquare(drawing_, hatch_, 5);
    AddFilledSquare(drawing_, 7000, 10);
    AddFilledSquare(drawing_, -3, 15);
    // The eight slots past kStyleUseSlots are guards: the census is not told of them, and the loop
    // below expects their fill value untouched.
    std::vector<LONG> uses(kStyleUseSlots + 8, 0x5A5A5A5A);
    std::map<LONG, LONG> outside;
    StyleUseCensus census;
    census.uses = uses.data();
    census.outside = &outside;
    RunStyleUseCensus(drawing_, census);
    EXPECT_EQ(StyleUses(census, hatch_), 2);
    EXPECT_EQ(StyleUses(census, 7000), 1); // used, and nothing written past the table
    EXPECT_EQ(StyleUses(census, -3), 1);
    EXPECT_EQ(StyleUses(census, 7001), 0);
    for (size_t i = kStyleUseSlots; i < uses.size(); ++i)
        EXPECT_EQ(uses[i], 0x5A5A5A5A);
    // A style of such an id cannot be deleted while a graphic uses it.
    DrawingRecSetFlags(drawing_, DrawingRecFlags(drawing_) | 0x10);
    RunStyleUseCensus(drawing_, census);
    // No square here was filled with 9999 or 123, yet once flag 0x10 is set on the drawing both
    // must count as used.
    EXPECT_NE(StyleUses(census, 9999), 0);
    EXPECT_NE(StyleUses(census, 123), 0);
}

} // namespace brushpreviewtest
