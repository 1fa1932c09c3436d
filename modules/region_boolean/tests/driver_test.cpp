// The boolean driver end to end in a drawing of GxAutomation.so: two figures drawn as graphics, the
// operation's results read back through the object model as regions (loops split where the pen
// rises) and islands, their undo step undone and redone, and the refusal and failure endings.
#include "driver.h"
#include "localtext.h"
#include "regionfigures.h"
#include "resultgraphic.h"

#include "moduletest.h"

#include <hostapp.h>

#include <atlbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cmath>
#include <vector>

namespace {

using namespace regionbool;
using regionfigures::Loop;

Contour Rect(double x0, double y0, double x1, double y1) { return Loop({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

struct DrawnFigure {
    Contour outer;
    std::vector<Contour> holes;
};

// A result graphic as areas: its loops' (the outer one first, then the holes, largest first).
struct Made {
    std::vector<double> areas;
    std::string type;
    LONG brushColor = 0, penColor = 0;
    std::string layer;
};

class BooleanInDrawing : public ClientAppTest {
protected:
    void SetUp() override {
        ClientAppTest::SetUp();
        HostClearLanguageTexts();
        gx::ClearMessageBoxLog();
        IDispatch* drawing = Obj(Obj(app_object_, u"Drawings"), u"Add");
        ASSERT_NE(drawing, nullptr);
        ASSERT_EQ(drawing->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&drawing_)), S_OK);
        ASSERT_EQ(drawing_->get_Graphics(&graphics_), S_OK);
        // The figures lie on a layer of their own.
        CComPtr<Layers> layers;
        ASSERT_EQ(drawing_->get_Layers(&layers), S_OK);
        VARIANT m = moduletest::VarMissing();
        CComBSTR name(u"Figures");
        ASSERT_EQ(layers->Add(name, &m, &m, &m, &m, &m, &m, &m, &m, &layer_), S_OK);
    }
    void TearDown() override {
        layer_.Release();
        graphics_.Release();
        drawing_.Release();
        ClientAppTest::TearDown();
    }

    // A closed polyline of the contour's distinct points, with a pen and a brush.
    CComPtr<IGraphic> Draw(const Contour& c, LONG penColor, LONG brushColor) {
        CComPtr<IGraphic> g;
        CComVariant type;
        type.vt = VT_I2;
        type.iVal = 11;
        VARIANT m = moduletest::VarMissing();
        EXPECT_EQ(graphics_->Add(&type, &m, &m, &m, &m, &m, &g), S_OK);
        CComVariant onLayer(static_cast<IDispatch*>(layer_.p));
        EXPECT_EQ(g->put_Layer(&onLayer), S_OK);
        CComPtr<Vertices> vertices;
        EXPECT_EQ(g->get_Vertices(&vertices), S_OK);
        for (int32_t i = 0; i + 1 < c.PointCount; ++i) {
            CComVariant x(c.X[size_t(i)]), y(c.Y[size_t(i)]), z(0.0);
            CComPtr<IVertex> v;
            EXPECT_EQ(vertices->Add(&x, &y, &z, &m, &m, &m, &m, &m, &m, &m, &m, &v), S_OK);
        }
        EXPECT_EQ(g->put_Closed(VARIANT_TRUE), S_OK);
        EXPECT_EQ(SetGraphicProperty(g, u"PenColor", CComVariant(penColor)), S_OK);
        EXPECT_EQ(SetGraphicProperty(g, u"BrushStyle", CComVariant(LONG(1))), S_OK); // the host's brush styles are numbered
        EXPECT_EQ(SetGraphicProperty(g, u"BrushColor", CComVariant(brushColor)), S_OK);
        return g;
    }

    // What makes a run fail once its geometry is done.
    enum class Fault {
        None,
        PenStyle,      // a pen style no graphic can take: the first result's styling fails
        SecondInGroup, // the second graphic lies in a group: the undo record refuses to delete it
    };

    // Runs the operation as the tool does once both figures are captured: the first graphic
    // highlighted (pen and brush 0xFF00FF) after its colours were saved.
    bool Operate(int32_t mode, const DrawnFigure& a, const DrawnFigure& b, Fault fault = Fault::None) {
        first_ = Draw(a.outer, 0x0000FF, 0x00FF00);
        second_ = Draw(b.outer, 0x00FFFF, 0x808080);
        if (fault == Fault::SecondInGroup) {
            CComPtr<IGraphic> group = Draw(Rect(30, 30, 31, 31), 0, 0), removed;
            CComPtr<Graphics> children;
            EXPECT_EQ(group->get_Graphics(&children), S_OK);
            CComVariant which(static_cast<IDispatch*>(second_.p));
            EXPECT_EQ(graphics_->Remove(&which, &removed), S_OK);
            VARIANT m = moduletest::VarMissing();
            EXPECT_EQ(children->AddGraphic(second_, &m, &m), S_OK);
        }
        state_ = std::make_unique<PlaneFigureState>();
        toolState_ = std::make_unique<ToolState>();
        PlaneFigureState& figure_ = *state_;
        ToolState& tool_ = *toolState_;
        figure_.ToolMode = mode;
        figure_.FirstOuter = a.outer;
        figure_.FirstHoles = a.holes;
        figure_.FirstHoleCount = int32_t(a.holes.size());
        figure_.SecondOuter = b.outer;
        figure_.SecondHoles = b.holes;
        figure_.SecondHoleCount = int32_t(b.holes.size());
        figure_.FirstGraphic = first_;
        figure_.SecondGraphic = second_;
        figure_.SavedPenColor = 0x0000FF;
        figure_.SavedBrushColor = 0x00FF00;
        CComPtr<Property> penStyle;
        EXPECT_EQ(PropertyOf(first_, u"PenStyle", penStyle), S_OK);
        figure_.SavedPenStyle = CComVariant(static_cast<IDispatch*>(penStyle.p));
        if (fault == Fault::PenStyle) figure_.SavedPenStyle = CComVariant(static_cast<IDispatch*>(drawing_.p));
        if (highlighted_) {
            SetGraphicProperty(first_, u"PenColor", CComVariant(LONG(0xFF00FF)));
            SetGraphicProperty(first_, u"BrushColor", CComVariant(LONG(0xFF00FF)));
        }
        tool_.ActiveDrawing = drawing_;
        tool_.DrawingGraphics = graphics_;
        tool_.Epsilon = 1e-7;
        return RunBoolean(figure_, tool_);
    }

    static LONG LongProperty(IGraphic* g, const char16_t* name) {
        CComPtr<Property> p;
        CComVariant v;
        if (FAILED(PropertyOf(g, name, p)) || FAILED(p->get_Value(0, &v)) || FAILED(v.ChangeType(VT_I4))) return -1;
        return v.lVal;
    }
    // Out of normal use: the object model answers Deleted, or no longer reaches the graphic.
    static bool Deleted(IGraphic* g) {
        ZEMO_BOOL deleted = VARIANT_FALSE;
        return FAILED(g->get_Deleted(&deleted)) || deleted != VARIANT_FALSE;
    }
    std::string LayerName(IGraphic* g) {
        CComPtr<Layer> layer;
        if (FAILED(g->get_Layer(&layer))) return "<none>";
        return TextOf(layer, u"Name");
    }

    // The graphics the operation recorded, read back.
    std::vector<Made> Results() {
        std::vector<Made> out;
        for (const int32_t id : state_->CreatedIds) {
            CComPtr<IGraphic> g;
            if (graphics_->GraphicFromID(id, &g) != S_OK) {
                ADD_FAILURE() << "no graphic " << id;
                continue;
            }
            Made made;
            CComBSTR type;
            g->get_Type(&type);
            made.type = gx::BstrToAnsi(type);
            made.brushColor = LongProperty(g, u"BrushColor");
            made.penColor = LongProperty(g, u"PenColor");
            made.layer = LayerName(g);
            CComPtr<Vertices> vertices;
            g->get_Vertices(&vertices);
            LONG n = 0;
            vertices->get_Count(&n);
            std::vector<regionfigures::Pt> loop;
            const auto close = [&] {
                if (loop.size() > 2) made.areas.push_back(std::fabs(regionfigures::SignedArea(Loop(loop))));
                loop.clear();
            };
            for (LONG i = 0; i < n; ++i) {
                CComVariant index(i);
                CComPtr<IVertex> v;
                vertices->get_Item(&index, &v);
                double x = 0, y = 0;
                ZEMO_BOOL down = VARIANT_TRUE;
                v->get_X(&x);
                v->get_Y(&y);
                v->get_PenDown(&down);
                if (down == VARIANT_FALSE) close();
                loop.push_back({x, y});
            }
            close();
            if (made.areas.size() > 1) std::sort(made.areas.begin() + 1, made.areas.end(), std::greater<>());
            out.push_back(made);
        }
        return out;
    }

    // The title of the step the next undo takes back.
    std::string StepTitle() {
        LONG handle = 0;
        EXPECT_EQ(drawing_->get__Handle(&handle), S_OK);
        char title[64] = {};
        UndoEngineGetStepTitle(static_cast<DrawingStruct*>(I4ToHostHandle(handle)), 0, 0, title, sizeof title);
        return title;
    }

    VARIANT_BOOL Undo(const char16_t* member) {
        VARIANT times = moduletest::VarI4(1);
        ZEMO_BOOL done = VARIANT_FALSE;
        EXPECT_EQ(member == std::u16string_view(u"Undo") ? drawing_->Undo(&times, &done) : drawing_->Redo(&times, &done),
                  S_OK);
        return done;
    }

    // The first graphic is still highlighted when the operation runs (the tool puts its colours back
    // before).
    bool highlighted_ = true;
    CComPtr<IDrawing> drawing_;
    CComPtr<Graphics> graphics_;
    CComPtr<Layer> layer_;
    CComPtr<IGraphic> first_, second_;
    std::unique_ptr<PlaneFigureState> state_;
    std::unique_ptr<ToolState> toolState_;
};

// Two square rings side by side, overlapping along 3 units: their union is one region with the two
// holes left where neither covers.
const DrawnFigure kLeftRing{Rect(0, 0, 10, 10), {Rect(2, 2, 8, 8)}};
const DrawnFigure kRightRing{Rect(7, 0, 17, 10), {Rect(9, 2, 15, 8)}};
// A long ring across the left one's frame: their intersection falls into two pieces.
const DrawnFigure kBarRing{Rect(-2, 3, 12, 7), {Rect(3, 4, 7, 6)}};

TEST_F(BooleanInDrawing, AddMakesOneRegionWithTwoHolesAndUndoesIt) {
    ASSERT_TRUE(Operate(0, kLeftRing, kRightRing));
    const std::vector<Made> made = Results();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].areas, (std::vector<double>{170, 30, 30}));
    EXPECT_EQ(made[0].penColor, 0x0000FF) << "the colour before the highlight";
    EXPECT_EQ(made[0].brushColor, 0x00FF00);
    EXPECT_EQ(made[0].layer, "Figures");
    EXPECT_TRUE(Deleted(first_));
    EXPECT_TRUE(Deleted(second_));
}

TEST_F(BooleanInDrawing, IntersectMakesTwoPiecesAndDeletesTheSources) {
    ASSERT_TRUE(Operate(2, kLeftRing, kBarRing));
    const std::vector<Made> made = Results();
    ASSERT_EQ(made.size(), 2u);
    for (const Made& m : made) {
        EXPECT_EQ(m.areas, (std::vector<double>{8}));
        EXPECT_EQ(m.layer, "Figures");
    }
    EXPECT_TRUE(Deleted(first_));
    EXPECT_TRUE(Deleted(second_));
}

TEST_F(BooleanInDrawing, SubtractLeavesAnIslandWithTheCurrentBrush) {
    // The second figure's hole lies inside the first: an island polyline with the first graphic's
    // brush colour as it is now (highlighted), not the saved one.
    const DrawnFigure square{Rect(0, 0, 10, 10), {}};
    const DrawnFigure holed{Rect(5, -5, 15, 15), {Rect(6, 2, 9, 8)}};
    ASSERT_TRUE(Operate(1, square, holed));
    const std::vector<Made> made = Results();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].areas, (std::vector<double>{50}));
    EXPECT_EQ(made[0].brushColor, 0x00FF00);
    EXPECT_EQ(made[1].areas, (std::vector<double>{18}));
    EXPECT_EQ(made[1].brushColor, 0xFF00FF);
    EXPECT_EQ(made[1].layer, "Figures");
}

// Each operation is one undo step under its name: undo takes every result away and brings both sources
// back in place, redo the other way round, as often as asked.
TEST_F(BooleanInDrawing, EachOperationIsOneUndoStep) {
    struct Row {
        int32_t mode;
        DrawnFigure first, second;
        const char* step;
        size_t results;
    };
    const DrawnFigure square{Rect(0, 0, 10, 10), {}};
    const DrawnFigure holed{Rect(5, -5, 15, 15), {Rect(6, 2, 9, 8)}};
    const Row rows[] = {
        {0, kLeftRing, kRightRing, "Boolean2DAdd", 1},
        {1, square, holed, "Boolean2DSubtract", 2}, // a region and an island
        {2, kLeftRing, kBarRing, "Boolean2DIntersect", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        ASSERT_TRUE(Operate(row.mode, row.first, row.second));
        ASSERT_EQ(state_->CreatedIds.size(), row.results);
        EXPECT_EQ(StepTitle(), row.step);
        std::vector<CComPtr<IGraphic>> results(row.results);
        for (size_t i = 0; i < row.results; ++i)
            ASSERT_EQ(graphics_->GraphicFromID(state_->CreatedIds[i], &results[i]), S_OK);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            EXPECT_TRUE(Deleted(first_));
            EXPECT_TRUE(Deleted(second_));
            EXPECT_NE(Undo(u"Undo"), VARIANT_FALSE);
            EXPECT_FALSE(Deleted(first_));
            EXPECT_FALSE(Deleted(second_));
            for (const CComPtr<IGraphic>& r : results)
                EXPECT_TRUE(Deleted(r));
            EXPECT_NE(StepTitle(), row.step) << "the sources come back with the results' step";
            EXPECT_NE(Undo(u"Redo"), VARIANT_FALSE);
            for (const CComPtr<IGraphic>& r : results)
                EXPECT_FALSE(Deleted(r));
        }
    }
}

TEST_F(BooleanInDrawing, RefusalAndFailureLeaveTheDrawingAsItWas) {
    LONG before = 0;
    graphics_->get_Count(&before);
    // Apart: refused with text 119, the first graphic's colours back.
    EXPECT_FALSE(Operate(0, kLeftRing, DrawnFigure{Rect(20, 0, 25, 5), {}}));
    ASSERT_EQ(gx::MessageBoxLog().size(), 1u);
    EXPECT_EQ(gx::MessageBoxLog()[0].wideText, LoadLocalText(119));
    EXPECT_EQ(gx::MessageBoxLog()[0].wideCaption, LoadLocalText(118));
    EXPECT_EQ(LongProperty(first_, u"PenColor"), 0x0000FF);
    EXPECT_EQ(LongProperty(first_, u"BrushColor"), 0x00FF00);
    EXPECT_TRUE(state_->CreatedIds.empty());
    // A failure after the first result was made: that result goes again, nothing is recorded, the
    // sources stay, and the user is told.
    gx::ClearMessageBoxLog();
    EXPECT_FALSE(Operate(2, kLeftRing, kBarRing, Fault::PenStyle));
    ASSERT_EQ(gx::MessageBoxLog().size(), 1u);
    EXPECT_EQ(gx::MessageBoxLog()[0].wideText, u"The drawing did not take the result graphics. The operation is discarded.");
    EXPECT_EQ(gx::MessageBoxLog()[0].wideCaption, LoadLocalText(118));
    EXPECT_FALSE(Deleted(first_));
    EXPECT_FALSE(Deleted(second_));
    EXPECT_TRUE(state_->CreatedIds.empty());
    LONG after = 0;
    graphics_->get_Count(&after);
    // Four sources drawn, and the discarded containers of the two attempts' first region.
    VARIANT_BOOL undone = Undo(u"Undo");
    (void)undone;
    EXPECT_FALSE(Deleted(first_)) << "no undo step of the failed run";
    EXPECT_GE(after, before + 4);
    // A failure inside the undo record, after the first source was deleted there: the first source
    // is back, and neither an open record nor a step of the run to undo is left, for each operation.
    for (const int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(Operate(mode, kLeftRing, kRightRing, Fault::SecondInGroup));
        EXPECT_FALSE(Deleted(first_));
        EXPECT_FALSE(Deleted(second_));
        EXPECT_TRUE(state_->CreatedIds.empty());
        LONG handle = 0;
        ASSERT_EQ(drawing_->get__Handle(&handle), S_OK);
        DrawingStruct* host = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
        EXPECT_EQ(UndoEngineGetCurrentRecord(host), nullptr);
        EXPECT_EQ(StepTitle().rfind("Boolean2D", 0), std::string::npos);
    }
}

// The record that could not be filled is taken back and stays gone: also when nothing of the drawing
// differs after it (the tool puts the first graphic's colours back before it runs the operation), Redo
// finds no step of the run to bring the deletion of a source back.
TEST_F(BooleanInDrawing, AFailedRecordIsNotLeftToRedo) {
    highlighted_ = false;
    LONG handle = 0;
    ASSERT_EQ(drawing_->get__Handle(&handle), S_OK);
    DrawingStruct* host = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
    for (const int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(Operate(mode, kLeftRing, kRightRing, Fault::SecondInGroup));
        for (const std::string& step : HostGetUndoLists(host).redo)
            EXPECT_EQ(step.rfind("Boolean2D", 0), std::string::npos) << step;
        EXPECT_EQ(Undo(u"Redo"), VARIANT_FALSE);
        EXPECT_FALSE(Deleted(first_));
        EXPECT_FALSE(Deleted(second_));
    }
}

// The object model's members as the tool relies on them.
TEST_F(BooleanInDrawing, HatchFromEveryClosedChildBesideItsContainer) {
    // A container with two closed children, neither selected: AddHatch makes one region of both
    // outlines beside the container (so that discarding the container keeps it), and leaves the
    // children unselected.
    const Contour outer = Rect(0, 0, 4, 4), hole = Rect(1, 1, 2, 2);
    CComPtr<IGraphic> container = Draw(Rect(10, 10, 11, 11), 0, 0);
    CComPtr<Graphics> children;
    ASSERT_EQ(container->get_Graphics(&children), S_OK);
    CComVariant type;
    type.vt = VT_I2;
    type.iVal = 11;
    VARIANT m = moduletest::VarMissing();
    for (const Contour* c : {&outer, &hole}) {
        CComPtr<IGraphic> child;
        ASSERT_EQ(children->Add(&type, &m, &m, &m, &m, &m, &child), S_OK);
        CComPtr<Vertices> vertices;
        ASSERT_EQ(child->get_Vertices(&vertices), S_OK);
        for (int32_t i = 0; i < c->PointCount; ++i) {
            CComVariant x(c->X[size_t(i)]), y(c->Y[size_t(i)]), z(LONG(0));
            CComPtr<IVertex> v;
            ASSERT_EQ(vertices->Add(&x, &y, &z, &m, &m, &m, &m, &m, &m, &m, &m, &v), S_OK);
            // An omitted PenDown takes the default vertex flags: pen down.
            ZEMO_BOOL down = VARIANT_FALSE;
            ASSERT_EQ(v->get_PenDown(&down), S_OK);
            EXPECT_NE(down, VARIANT_FALSE);
        }
        ASSERT_EQ(child->put_Closed(VARIANT_TRUE), S_OK);
    }
    LONG before = 0;
    graphics_->get_Count(&before);
    CComPtr<IGraphic> region;
    ASSERT_EQ(children->AddHatch(&region), S_OK);
    LONG inContainer = 0, inDrawing = 0;
    children->get_Count(&inContainer);
    graphics_->get_Count(&inDrawing);
    EXPECT_EQ(inContainer, 2);
    EXPECT_EQ(inDrawing, before + 1);
    ASSERT_EQ(container->put_Deleted(VARIANT_TRUE), S_OK);
    EXPECT_FALSE(Deleted(region));
    LONG regionVertices = 0;
    CComPtr<Vertices> vertices;
    ASSERT_EQ(region->get_Vertices(&vertices), S_OK);
    vertices->get_Count(&regionVertices);
    EXPECT_EQ(regionVertices, outer.PointCount + hole.PointCount + 2);
}

} // namespace
