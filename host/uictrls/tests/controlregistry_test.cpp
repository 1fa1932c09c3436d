// The control registry's toolbar buttons: the face, frames and image for each state, the answer, and
// the recording test control with its refusal.
#include <uictrls/controlregistry.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <gxwin.h>

namespace controlregistry_test {

// Checks pixel by pixel how the control registry paints toolbar buttons, and how its recording
// mode notes and refuses calls. The fixture sets up a 30 x 30 bitmap and a list with one image;
// Draw blackens the bitmap and sends one button through CustomDraw, and Pixel reads the outcome.
// The tests share one registry, so the fixture resets its refusal setting before and after each
// test and stops the recording at the end.
constexpr COLORREF kImage = RGB(0, 0, 255);

class ControlRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        BITMAPINFO info{};
        // A positive height makes the bitmap bottom-up, which Pixel allows for.
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 30, 30, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        canvas_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc_ = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        // The former bitmap is kept for TearDown, because a bitmap cannot be deleted while it is
        // selected into a context.
        old_ = SelectObject(dc_, canvas_);
        // One 16 x 15 image in blue.
        images_ = ImageList_Create(16, 15, ILC_COLOR24 | ILC_MASK, 1, 1);
        HDC memory = CreateCompatibleDC(dc_);
        HBITMAP picture = CreateCompatibleBitmap(dc_, 16, 15);
        HGDIOBJ was = SelectObject(memory, picture);
        HBRUSH blue = CreateSolidBrush(kImage);
        const RECT all{0, 0, 16, 15};
        FillRect(memory, &all, blue);
        DeleteObject(blue);
        // The picture has to leave the memory context before the image list can read it.
        SelectObject(memory, was);
        DeleteDC(memory);
        // Light grey is the transparent colour; the picture is blue throughout, so no pixel of it
        // is masked out.
        ImageList_AddMasked(images_, picture, RGB(192, 192, 192));
        DeleteObject(picture);
        UILControlRegistry.SetRefuseFrom(-1);
    }
    void TearDown() override {
        UILControlRegistry.SetRecording(FALSE);
        UILControlRegistry.SetRefuseFrom(-1);
        ImageList_Destroy(images_);
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(canvas_);
    }
    int Draw(UINT state) {
        // The black ground shows which pixels the registry left unpainted.
        const HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        const RECT all{0, 0, 30, 30};
        FillRect(dc_, &all, black);
        DeleteObject(black);
        UILImageRecord image;
        image.hImageList = gx::HandleValue(images_);
        image.nImage = 0;
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.itemID = 7;
        item.itemState = state;
        item.hDC = dc_;
        // Right and bottom are exclusive, so the button covers x from 2 to 24 and y from 2 to 23.
        item.rcItem = RECT{2, 2, 25, 24};
        return UILControlRegistry.CustomDraw(nullptr, &image, &item);
    }
    COLORREF Pixel(int x, int y) {
        DIBSECTION section{};
        gx::FlushBitmap(canvas_, &section);
        // Rows are stored from the bottom up with three bytes a pixel in the order blue, green,
        // red. Pixel (2, 2) is thus at byte 6 of stored row 27. The row length is read from the
        // bitmap because rows are padded to four bytes: 90 bytes become 92.
        const auto* p = static_cast<const BYTE*>(section.dsBm.bmBits) + (29 - y) * section.dsBm.bmWidthBytes + 3 * x;
        return RGB(p[2], p[1], p[0]);
    }
    HBITMAP canvas_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
    HIMAGELIST images_ = nullptr;
};

TEST_F(ControlRegistry, PaintsTheButtonForEachState) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   shadow = GetSysColor(COLOR_BTNSHADOW);
    struct Case {
        UINT state;
        COLORREF topLeft, bottomRight, image;
        int shift; // the image sits one pixel down and right when pressed or checked
    };
    // Pressed and checked swap the two frame colours of the hot button. Disabled has no frame and
    // shows the image in the shadow colour.
    for (const Case& c : {Case{0, face, face, kImage, 0}, Case{UIL_STATE_HOT, light, shadow, kImage, 0},
                          Case{UIL_STATE_PRESSED, shadow, light, kImage, 1},
                          Case{UIL_STATE_CHECKED, shadow, light, kImage, 1},
                          Case{UIL_STATE_DISABLED, face, face, shadow, 0}}) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(Draw(c.state), 1);
        EXPECT_EQ(Pixel(0, 0), RGB(0, 0, 0)); // outside the button
        EXPECT_EQ(Pixel(2, 2), c.topLeft);
        EXPECT_EQ(Pixel(24, 23), c.bottomRight);
        if (c.state == UIL_STATE_CHECKED) {
            // A checked button at rest is dithered in the face and highlight colours.
            EXPECT_TRUE(Pixel(4, 4) == face || Pixel(4, 4) == light);
            // A plain fill in either colour would pass the check above, so the neighbouring pixel
            // has to differ.
            EXPECT_NE(Pixel(4, 4), Pixel(5, 4));
        } else {
            EXPECT_EQ(Pixel(4, 4), face);
        }
        // The image's top-left pixel: centred at (5, 5) in the 23 x 22 button at (2, 2).
        EXPECT_EQ(Pixel(5 + c.shift, 5 + c.shift), c.image);
        // The pixel left of the image proves that it starts no earlier. For a checked button this
        // is (5, 6), which falls on a face pixel of the dither.
        EXPECT_EQ(Pixel(4 + c.shift, 5 + c.shift), face);
    }
}

TEST_F(ControlRegistry, RecordsTheCallsAndRefusesFromTheGivenOneOn) {
    UILControlRegistry.SetRecording(TRUE);
    // Calls count from 0: calls 0 and 1 paint, while the third and fourth are refused.
    UILControlRegistry.SetRefuseFrom(2);
    EXPECT_EQ(Draw(0), 1);
    EXPECT_EQ(Draw(UIL_STATE_HOT), 1);
    EXPECT_EQ(Draw(0), 0);
    EXPECT_EQ(Pixel(4, 4), RGB(0, 0, 0)); // a refused button is not painted
    EXPECT_EQ(Draw(0), 0);
    const auto& records = UILControlRegistry.GetRecords();
    // Refused calls are recorded as well, with 0 as their answer.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].item.itemState, static_cast<UINT>(UIL_STATE_HOT));
    EXPECT_EQ(records[1].item.itemID, 7u);
    EXPECT_EQ(records[1].image.hImageList, gx::HandleValue(images_));
    EXPECT_EQ(records[1].nAnswer, 1);
    EXPECT_EQ(records[2].nAnswer, 0);
    // Another kind of item, or missing records, is not a button to paint.
    UILControlRegistry.SetRefuseFrom(-1);
    UILImageRecord image;
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    EXPECT_EQ(UILControlRegistry.CustomDraw(nullptr, &image, &item), 0);
    EXPECT_EQ(UILControlRegistry.CustomDraw(nullptr, nullptr, &item), 0);
    UILControlRegistry.SetRecording(FALSE);
    // Turning the recording off also drops the records gathered so far.
    EXPECT_TRUE(UILControlRegistry.GetRecords().empty());
}

} // namespace controlregistry_test
