// Pen and brush properties: defaults, name clean-up, the width test and deep copies.
#include "dbutil/linetype.h"
#include "hostfixture.h"
#include "model/propertygr.h"

#include <memory>
#include <vector>

namespace {

using PropertyGrTest = HostTest;

TEST_F(PropertyGrTest, DefaultPenAndBrush) {
    CBrushedPropertyGr props;
    EXPECT_EQ(props.GetColor(), HOST_COLOR_BYLAYER);
    // The default name is compared with what the line type module reports, not with a literal, so
    // the two must agree.
    EXPECT_STREQ(props.GetLineStyleName(), GetLineTypeContinuous().GetName());
    EXPECT_EQ(props.GetPenWidth(), 0.0);
    EXPECT_STREQ(props.GetLayerName(), "0");
    EXPECT_EQ(props.GetScaleSystem(), 2);
    EXPECT_EQ(props.IsVisible(), 1);
    EXPECT_EQ(props.GetFlag400(), 0);
    EXPECT_EQ(props.GetDashes(), nullptr);
    EXPECT_EQ(props.GetDashCount(), 0);
    EXPECT_EQ(props.GetPenScale(), 1.0);
    EXPECT_TRUE(props.GetMatrix().IsEmpty());
    EXPECT_EQ(props.GetSourceGraphic(), nullptr);
    EXPECT_FALSE(props.HasWidth());

    const CFillerGr& brush = props.GetBrush();
    EXPECT_STREQ(brush.GetName(), "");
    // The brush follows the pen colour until it is given one, and a missing background is a value
    // of its own, not black.
    EXPECT_EQ(brush.GetColor(), HOST_COLOR_PEN);
    EXPECT_EQ(brush.GetWinding(), 1);
    EXPECT_EQ(brush.GetBackgroundColor(), HOST_COLOR_NO_BACKGROUND);
    EXPECT_EQ(brush.GetScale(), 1.0);
    EXPECT_EQ(brush.GetAngle(), 0.0);
    EXPECT_EQ(brush.GetHatchCount(), 0);
    EXPECT_FALSE(brush.HasBitmap());
}

TEST_F(PropertyGrTest, ConstructorArgumentsAndNameMarkers) {
    // The marker stands in a literal of its own because a hex escape takes in every hex digit that
    // follows: written as one literal, the D and a of Dashed would become part of the escape.
    CPropertyGr pen(7,
                    "\x02"
                    "Dashed",
                    0.35,
                    "\x02"
                    "Walls",
                    0x103, 0, 11, 12, 1);
    EXPECT_EQ(pen.GetColor(), 7);
    EXPECT_STREQ(pen.GetLineStyleName(), "Dashed");
    EXPECT_STREQ(pen.GetLayerName(), "Walls");
    EXPECT_EQ(pen.GetPenWidth(), 0.35);
    // The argument 0x103 is cut to its low byte, 0x03.
    EXPECT_EQ(pen.GetScaleSystem(), 3); // the low byte
    EXPECT_EQ(pen.IsVisible(), 0);
    EXPECT_EQ(pen.GetFlag400(), 1);

    // A null name is stored as an empty string, so readers of the name get a valid pointer.
    pen.SetLineStyleName(nullptr);
    EXPECT_STREQ(pen.GetLineStyleName(), "");
    pen.SetLineStyleName("A\x02");
    EXPECT_STREQ(pen.GetLineStyleName(), "A\x02"); // only a leading marker goes
    // A name that consists only of the marker becomes empty.
    pen.SetLayerName("\x02");
    EXPECT_STREQ(pen.GetLayerName(), "");
}

TEST_F(PropertyGrTest, HasWidthNeedsTheFlagAndAWidthAboveTolerance) {
    struct Case {
        int valid;
        double width;
        bool expected;
    };
    // The width counts by its magnitude, so -0.5 passes, while 1e-8 falls below the tolerance. A
    // width of 0.5 without the valid flag does not count.
    const Case cases[] = {
        {1, 1e-8, false}, {1, 0.5, true}, {1, -0.5, true}, {0, 0.5, false}, {1, 0.0, false}};
    for (const Case& c : cases) {
        CPropertyGr pen;
        pen.SetPenWidth(c.width);
        pen.SetWidthValid(c.valid);
        EXPECT_EQ(pen.HasWidth() != 0, c.expected) << c.valid << " " << c.width;
    }
}

TEST_F(PropertyGrTest, DashesAreCopiedIn) {
    CPropertyGr pen;
    std::vector<double> values = {1.0, -0.5, 0.0, -0.5};
    pen.SetDashes(values.data(), 4, 2.5);
    // Changing the caller's array after the call must not reach the pen, whose first dash stays
    // 1.0.
    values[0] = 99.0;
    ASSERT_EQ(pen.GetDashCount(), 4);
    EXPECT_EQ(pen.GetDashes()[0], 1.0);
    EXPECT_EQ(pen.GetPenScale(), 2.5);
    // The source lies inside the array being replaced, so the new values must be copied before the
    // old array is freed or overwritten. From 1.0, -0.5, 0.0, -0.5, two values starting at index 1
    // give -0.5 and 0.0.
    pen.SetDashes(pen.GetDashes() + 1, 2, 1.0); // from its own array
    ASSERT_EQ(pen.GetDashCount(), 2);
    EXPECT_EQ(pen.GetDashes()[0], -0.5);
    EXPECT_EQ(pen.GetDashes()[1], 0.0);
    // A null array with count 0 removes the dashes, but the scale passed along is still taken.
    pen.SetDashes(nullptr, 0, 3.0);
    EXPECT_EQ(pen.GetDashes(), nullptr);
    EXPECT_EQ(pen.GetDashCount(), 0);
    EXPECT_EQ(pen.GetPenScale(), 3.0);
    pen.SetPenScale(4.0);
    EXPECT_EQ(pen.GetPenScale(), 4.0);
}

TEST_F(PropertyGrTest, CopiesAreDeepAndOutliveTheirSource) {
    // The properties only carry this pointer: the copies refer to the same graphic, and the test
    // disposes it once, at its end.
    GraphicStruct* source = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN);
    auto original =
        std::make_unique<CBrushedPropertyGr>(CPropertyGr(3, "Dashed", 0.25, "L1"), "Hatch", 0x00FF00, 0);
    const double dashes[] = {0.5, -0.25};
    original->SetDashes(dashes, 2, 1.5);
    original->GetMatrix().Set30(10.0);
    original->SetInfoString("info");
    original->SetHyperlink("http://example.invalid/a");
    original->SetWidthValid(1);
    original->SetSourceGraphic(source);
    original->GetBrush().SetBackgroundColor(0x123456);
    original->GetBrush().SetScale(2.0);
    original->GetBrush().SetAngle(0.5);
    CFillerGr::CHatchPattern line(0.25, 1.0, 2.0, 0.1, 0.2);
    line.AddDash(0.3);
    line.AddDash(-0.1);
    original->GetBrush().AddHatchPattern(line);

    CBrushedPropertyGr copied(*original);
    CBrushedPropertyGr assigned;
    assigned = *original;
    CBrushedPropertyGr& self = assigned;
    assigned = self; // self-assignment keeps everything
    // The original is destroyed before anything is compared, so a dash array, string or hatch line
    // still shared with it would be read after being freed.
    original.reset();

    for (const CBrushedPropertyGr* p : {&copied, &assigned}) {
        EXPECT_EQ(p->GetColor(), 3);
        EXPECT_STREQ(p->GetLineStyleName(), "Dashed");
        EXPECT_STREQ(p->GetLayerName(), "L1");
        ASSERT_EQ(p->GetDashCount(), 2);
        EXPECT_EQ(p->GetDashes()[1], -0.25);
        EXPECT_EQ(p->GetPenScale(), 1.5);
        EXPECT_EQ(p->GetMatrix().Get30(), 10.0);
        EXPECT_STREQ(p->GetInfoString(), "info");
        EXPECT_STREQ(p->GetHyperlink(), "http://example.invalid/a");
        EXPECT_EQ(p->GetSourceGraphic(), source);
        const CFillerGr& brush = p->GetBrush();
        EXPECT_STREQ(brush.GetName(), "Hatch");
        EXPECT_EQ(brush.GetColor(), 0x00FF00);
        EXPECT_EQ(brush.GetWinding(), 0);
        EXPECT_EQ(brush.GetBackgroundColor(), 0x123456);
        EXPECT_EQ(brush.GetScale(), 2.0);
        EXPECT_EQ(brush.GetAngle(), 0.5);
        ASSERT_EQ(brush.GetHatchCount(), 1);
        EXPECT_EQ(brush.GetHatchPattern(0).GetSpacing(), 0.2);
        ASSERT_EQ(brush.GetHatchPattern(0).GetDashCount(), 2);
        EXPECT_EQ(brush.GetHatchPattern(0).GetDashes()[0], 0.3);
    }
    // The two copies share nothing either.
    copied.GetMatrix().Set30(1.0);
    EXPECT_EQ(assigned.GetMatrix().Get30(), 10.0);
    // Equal values were checked above; different addresses show that each copy has its own dash
    // array, so destroying both frees nothing twice.
    EXPECT_NE(copied.GetDashes(), assigned.GetDashes());
    GraphicDispose(&source);
}

TEST_F(PropertyGrTest, HatchLines) {
    CFillerGr::CHatchPattern solid(0.0, 0.0, 0.0, 0.0, 1.0);
    // A line without dashes reports one dash of length 1.0 through GetDashCount and GetDashes,
    // while GetDashArray shows that nothing is stored. Code that must know whether dashes were
    // given has to ask the array.
    EXPECT_EQ(solid.GetDashCount(), 1);
    EXPECT_EQ(solid.GetDashes()[0], 1.0);
    EXPECT_TRUE(solid.GetDashArray().IsEmpty());

    CFillerGr brush("Cross");
    brush.AddHatchPattern(solid);
    EXPECT_EQ(brush.GetHatchCount(), 1);
    // With one line stored only index 0 is valid, and -1 and 1 lie just outside on either side.
    // Both must throw, not read beyond the array.
    for (int bad : {-1, 1}) {
        try {
            brush.GetHatchPattern(bad);
            ADD_FAILURE() << "index " << bad;
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException)));
            // MFC exceptions are thrown as pointers, so the handler that ends one must free it
            // through Delete.
            e->Delete();
        }
    }
}

TEST_F(PropertyGrTest, BrushBitmapIsCopiedIntoANewBitmap) {
    CFillerGr brush("Dots", RGB(255, 0, 16));
    // 16 x 2 pixels at 1 bit: two bytes per row.
    const BYTE bits[] = {0xAA, 0x55, 0x0F, 0xF0};
    ASSERT_TRUE(brush.GetBitmap().CreateBitmap(16, 2, 1, 1, bits));
    EXPECT_TRUE(brush.HasBitmap());
    EXPECT_TRUE(brush.IsMonochromeBitmap());

    CFillerGr copy;
    ASSERT_TRUE(copy.GetBitmap().CreateBitmap(8, 8, 1, 24, nullptr)); // replaced by the assignment
    copy = brush;
    ASSERT_NE(copy.GetBitmap().GetSafeHandle(), nullptr);
    // A GDI bitmap handle has one owner that deletes it. The copy therefore needs a new bitmap, or
    // both brushes would delete the same one.
    EXPECT_NE(copy.GetBitmap().GetSafeHandle(), brush.GetBitmap().GetSafeHandle());
    BITMAP bm{};
    ASSERT_EQ(copy.GetBitmap().GetObject(sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 16);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    BYTE read[4] = {};
    // Two rows of two bytes make four. The pixel values are compared as well because a new bitmap
    // of the right size could still have lost its contents.
    EXPECT_EQ(copy.GetBitmap().GetBitmapBits(sizeof(read), read), sizeof(read));
    EXPECT_EQ(std::vector<BYTE>(read, read + 4), std::vector<BYTE>(bits, bits + 4));

    // A bitmap file name makes it a file bitmap, never a monochrome one.
    copy.SetBitmapFileName("dots.bmp");
    EXPECT_FALSE(copy.IsMonochromeBitmap());
    // Assigning a brush without a bitmap drops the held one.
    copy = CFillerGr("Plain");
    EXPECT_EQ(copy.GetBitmap().GetSafeHandle(), nullptr);
    EXPECT_FALSE(copy.HasBitmap());
}

} // namespace
