// Picking a figure in a view of a drawing of GxAutomation.so: empty picks and hits too far away, the
// nearest of two graphics, the second pick of the first graphic, graphics on different planes, the
// enlargement of an addition's second figure, which leaves the graphic alone, and the aperture.
#include "capturefixture.h"
#include "regionfigures.h"


#include <algorithm>
#include <cmath>
#include <functional>

namespace pickfigure_test {

using namespace capturetest;

class Pick : public CaptureDrawing {
protected:
    void SetUp() override {
        CaptureDrawing::SetUp();
        view_ = OpenView();
        ASSERT_NE(view_, nullptr);
        tool_->ActiveView = view_;
        figure_->ToolMode = 0;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(view_->ScreenToView(0, 0, &x0, &y0), S_OK);
        ASSERT_EQ(view_->ScreenToView(1, 0, &x1, &y1), S_OK);
        pixel_ = std::fabs(x1 - x0);
        ASSERT_GT(pixel_, 0);
    }
    void TearDown() override {
        view_.Release();
        CaptureDrawing::TearDown();
    }
    bool PickAt(double x, double y, int32_t pick) {
        tool_->ClickX = x;
        tool_->ClickY = y;
        tool_->ActiveView = view_;
        return regionbool::PickFigure(*figure_, *tool_, pick);
    }
    static LONG Id(IGraphic* g) {
        LONG id = 0;
        if (g) g->get_ID(&id);
        return id;
    }
    static LONG LongOf(IGraphic* g, const char16_t* name) {
        CComVariant v;
        if (FAILED(regionbool::GraphicPropertyValue(g, name, v)) || FAILED(v.ChangeType(VT_I4))) return -999;
        return v.lVal;
    }
    static std::vector<std::pair<double, double>> VerticesOf(IGraphic* g) {
        std::vector<std::pair<double, double>> out;
        CComPtr<Vertices> vertices;
        g->get_Vertices(&vertices);
        LONG n = 0;
        vertices->get_Count(&n);
        for (LONG i = 0; i < n; ++i) {
            CComVariant at(i);
            CComPtr<IVertex> v;
            vertices->get_Item(&at, &v);
            double x = 0, y = 0;
            v->get_X(&x);
            v->get_Y(&y);
            out.push_back({x, y});
        }
        return out;
    }
    static std::vector<std::pair<double, double>> PointsOf(const Contour& c) {
        std::vector<std::pair<double, double>> out;
        for (int32_t i = 0; i < c.PointCount; ++i)
            out.push_back({c.X[size_t(i)], c.Y[size_t(i)]});
        return out;
    }
    void SetAperture(LONG pixels) {
        CComPtr<Properties> properties;
        ASSERT_EQ(app_object_->get_Properties(&properties), S_OK);
        CComVariant name(u"Aperture"), value(pixels);
        CComPtr<Property> aperture;
        ASSERT_EQ(properties->get_Item(&name, &aperture), S_OK);
        ASSERT_EQ(aperture->put_Value(0, &value), S_OK);
    }

    // The graphic's bounding box in the drawing: min x, min y, max x, max y.
    static std::vector<double> Box(IGraphic* g) {
        VARIANT m = moduletest::VarMissing();
        CComPtr<BoundingBox> box;
        CComPtr<IVertex> lo, hi;
        std::vector<double> out(4, 0.0);
        EXPECT_EQ(g->CalcBoundingBox(&m, &box), S_OK);
        if (!box || FAILED(box->get_Min(&lo)) || FAILED(box->get_Max(&hi))) return out;
        lo->get_X(&out[0]);
        lo->get_Y(&out[1]);
        hi->get_X(&out[2]);
        hi->get_Y(&out[3]);
        return out;
    }

    CComPtr<View> view_;
    double pixel_ = 0; // view units a pixel
};

// A click beside every graphic, and a click whose hits all have their closest vertex farther than 1.1
// times the pick radius (a square lying 5 above the plane, right under the click in the view): "Select
// an object for Boolean operation.", and nothing is picked.
TEST_F(Pick, EmptyPickAndFarHitsAreRefused) {
    CComPtr<IGraphic> lifted = Draw(Rect(2, 2, 8, 8));
    CComPtr<IMatrix> applied;
    ASSERT_EQ(lifted->MoveRelative(0, 0, 5, &applied), S_OK);
    for (const auto& [x, y] : {std::pair{15.0, 1.0}, std::pair{8.0, 8.0}}) {
        SCOPED_TRACE(x);
        tool_->PickRejected = false;
        EXPECT_FALSE(PickAt(x, y, 0));
        EXPECT_EQ(Shown(), std::vector<std::u16string>{Text(123)});
        EXPECT_TRUE(tool_->PickRejected);
        EXPECT_EQ(figure_->FirstGraphic, nullptr);
    }
    EXPECT_NE(LongOf(lifted, u"PenColor"), 16711935) << "not marked";
}

// Two graphics under the aperture: the one whose closest vertex is nearer the click; the first figure
// is captured, its colours saved and it is marked light magenta; the second is selected.
TEST_F(Pick, NearestOfTwoIsTakenCapturedAndMarked) {
    CComPtr<IGraphic> a = Draw(Rect(2, 2, 5, 5)), b = Draw(Rect(5.1, 2, 8, 5));
    regionbool::SetGraphicProperty(b, u"PenColor", CComVariant(LONG(255)));
    regionbool::SetGraphicProperty(b, u"BrushColor", CComVariant(LONG(65280)));
    ASSERT_TRUE(PickAt(5.07, 5, 0));
    EXPECT_EQ(Id(figure_->FirstGraphic), Id(b));
    EXPECT_EQ(tool_->FirstPickId, Id(b));
    EXPECT_EQ(figure_->SavedPenColor, 255);
    EXPECT_EQ(figure_->SavedBrushColor, 65280);
    EXPECT_EQ(LongOf(b, u"PenColor"), 16711935);
    EXPECT_EQ(LongOf(b, u"BrushColor"), 16711935);
    EXPECT_EQ(figure_->FirstOuter.PointCount, 5);
    EXPECT_EQ(figure_->FirstHoleCount, 0);

    figure_->ToolMode = 1;
    ASSERT_TRUE(PickAt(4.97, 5, 1));
    EXPECT_EQ(Id(figure_->SecondGraphic), Id(a));
    ZEMO_BOOL selected = VARIANT_FALSE;
    EXPECT_EQ(a->get_Selected(&selected), S_OK);
    EXPECT_NE(selected, VARIANT_FALSE);
    EXPECT_FALSE(figure_->PlanesDiffer);
    EXPECT_TRUE(Shown().empty());
}

// The second pick of the first graphic: alone under the cursor it is refused ("This object is already
// selected.") and the first stays; with another graphic in the pick, entry 1 is taken whatever its
// distance.
TEST_F(Pick, SecondPickOfTheFirstGraphic) {
    CComPtr<IGraphic> a = Draw(Rect(2, 2, 5, 5));
    ASSERT_TRUE(PickAt(5, 5, 0));
    figure_->ToolMode = 1;
    EXPECT_FALSE(PickAt(5, 5, 1));
    EXPECT_EQ(Shown(), std::vector<std::u16string>{Text(124)});
    EXPECT_TRUE(tool_->PickRejected);
    EXPECT_EQ(Id(figure_->FirstGraphic), Id(a));
    EXPECT_EQ(figure_->SecondGraphic, nullptr);

    // A square whose edge passes by the corner, its own corners far from it.
    CComPtr<IGraphic> b = Draw(Rect(5.1, 0, 9, 9));
    ASSERT_TRUE(PickAt(5, 5, 1));
    EXPECT_EQ(Id(figure_->SecondGraphic), Id(b));
    EXPECT_NEAR(std::fabs(regionfigures::SignedArea(figure_->SecondOuter)), 3.9 * 9, 1e-9);
}

// A second figure on another work plane (here 5 above the first one's) is accepted, with
// PlanesDiffer set.
TEST_F(Pick, DifferentPlanesAreMarked) {
    CComPtr<IGraphic> a = Draw(Rect(2, 2, 5, 5)), b = Draw(Rect(6, 2, 9, 5));
    CComPtr<IMatrix> plane;
    ASSERT_EQ(drawing_->get_UCS(&plane), S_OK);
    VARIANT m = moduletest::VarMissing();
    ASSERT_EQ(plane->Translate(0, 0, 5, &m), S_OK);
    ASSERT_EQ(b->put_UCS(plane), S_OK);
    ASSERT_TRUE(PickAt(5, 5, 0));
    figure_->ToolMode = 2;
    ASSERT_TRUE(PickAt(9, 5, 1));
    EXPECT_EQ(Id(figure_->SecondGraphic), Id(b));
    EXPECT_TRUE(figure_->PlanesDiffer);
}

// An addition's second figure that does not cross the first one grows by 100·Epsilon across its
// smallest extent, about the point the object model's Scale would take; the graphic itself keeps its
// vertices. One that crosses the first figure or lies inside it keeps its vertices exact, and so do
// Subtract and Intersect, a figure of another kind and one on "$CONSTRUCTION".
TEST_F(Pick, EnlargementOfAnAdditionsSecondFigure) {
    CComPtr<IGraphic> a = Draw(Rect(2, 2, 5, 5));
    const std::vector<Vtx> corners = Rect(6, 2, 9, 4);
    ASSERT_TRUE(PickAt(5, 5, 0));
    struct Row {
        const char* name;
        int32_t mode;
        std::function<CComPtr<IGraphic>()> make;
        bool enlarged;
        double clickX, clickY;
    };
    const std::vector<Row> rows = {
        {"add", 0, [&] { return Draw(corners); }, true, 9, 4},
        {"add, a circle: about its centre", 0, [&] { return Ellipse(7.5, 3, 1, 1, 0); }, true, 8.5, 3},
        {"add, crossing the first figure", 0, [&] { return Draw(Rect(4, 3, 9, 4)); }, false, 9, 4},
        {"add, inside the first figure", 0, [&] { return Draw(Rect(3, 3, 4, 4)); }, false, 4, 4},
        {"subtract", 1, [&] { return Draw(corners); }, false, 9, 4},
        {"intersect", 2, [&] { return Draw(corners); }, false, 9, 4},
        {"add, another kind", 0,
         [&] {
             GraphicStruct* g = HostAddKindGraphic(host_, "KVW50Polyline", Outline(corners), true);
             HostAddOutlineChild(g, Outline(corners), nullptr);
             return Wrap(g);
         },
         false, 9, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CComPtr<IGraphic> b = row.make();
        const auto before = VerticesOf(b);
        const std::vector<double> boxBefore = Box(b);
        figure_->ToolMode = row.mode;
        ASSERT_TRUE(PickAt(row.clickX, row.clickY, 1));
        ASSERT_EQ(Id(figure_->SecondGraphic), Id(b));
        EXPECT_EQ(VerticesOf(b), before) << "the graphic stays as drawn";
        EXPECT_EQ(Box(b), boxBefore);
        // The captured contour's box against the box of a copy that the object model's Scale
        // enlarged (or the graphic's own).
        std::vector<double> expected = Box(b);
        if (row.enlarged) {
            CComPtr<IGraphic> copy;
            ASSERT_EQ(b->Duplicate(&copy), S_OK);
            const double f = 100 * 1e-7 / 2 + 1;
            VARIANT m = moduletest::VarMissing();
            CComPtr<IMatrix> applied;
            ASSERT_EQ(copy->Scale(f, f, f, &m, &m, &m, &applied), S_OK);
            expected = Box(copy);
            CComVariant which(static_cast<IDispatch*>(copy.p));
            CComPtr<IGraphic> removed;
            graphics_->Remove(&which, &removed);
        }
        const Contour& c = figure_->SecondOuter;
        ASSERT_GT(c.PointCount, 0);
        std::vector<double> got = {c.X[0], c.Y[0], c.X[0], c.Y[0]};
        for (int32_t i = 0; i < c.PointCount; ++i) {
            got[0] = std::min(got[0], c.X[size_t(i)]);
            got[1] = std::min(got[1], c.Y[size_t(i)]);
            got[2] = std::max(got[2], c.X[size_t(i)]);
            got[3] = std::max(got[3], c.Y[size_t(i)]);
        }
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], expected[k], 1e-12) << k;
        EXPECT_EQ(got != Box(b), row.enlarged);
        CComVariant which(static_cast<IDispatch*>(b.p));
        CComPtr<IGraphic> removed;
        graphics_->Remove(&which, &removed);
    }
}

// A second figure on "$CONSTRUCTION" is refused by the capture and is not scaled either.
TEST_F(Pick, ConstructionLayerSecondFigureStaysAsDrawn) {
    Draw(Rect(2, 2, 5, 5));
    ASSERT_TRUE(PickAt(5, 5, 0));
    CComPtr<IGraphic> b = Draw(Rect(6, 2, 9, 4));
    CComPtr<Layers> layers;
    drawing_->get_Layers(&layers);
    VARIANT m = moduletest::VarMissing();
    CComBSTR name(u"$CONSTRUCTION");
    CComPtr<Layer> layer;
    ASSERT_EQ(layers->Add(name, &m, &m, &m, &m, &m, &m, &m, &m, &layer), S_OK);
    CComVariant on(static_cast<IDispatch*>(layer.p));
    ASSERT_EQ(b->put_Layer(&on), S_OK);
    const auto before = VerticesOf(b);
    EXPECT_FALSE(PickAt(9, 4, 1));
    EXPECT_EQ(Shown(), std::vector<std::u16string>{Text(127)});
    EXPECT_EQ(VerticesOf(b), before);
}

// An "Aperture" below 3 pixels picks with 3: a click 2.5 pixels from a corner finds it, one 3.5
// pixels away (beyond 1.1 times 3) does not.
TEST_F(Pick, ApertureIsAtLeastThreePixels) {
    CComPtr<IGraphic> a = Draw(Rect(2, 2, 5, 5));
    SetAperture(1);
    EXPECT_FALSE(PickAt(5 + 3.5 * pixel_, 5, 0));
    EXPECT_EQ(Shown(), std::vector<std::u16string>{Text(123)});
    EXPECT_TRUE(PickAt(5 + 2.5 * pixel_, 5, 0));
    EXPECT_TRUE(Shown().empty());
}

} // namespace pickfigure_test
