// The object model's members as the region tool calls them, in a drawing of GxAutomation.so: a
// graphic the collection cannot make, the matrices of the drawing and of a graphic, graphic sets, the
// undo record's refusals, the drawing's tile mode and the closing vertex of an island's outline.
#include "resultgraphic.h"

#include "moduletest.h"

#include <atlbase.h>
#include <coredb/geometry.h>

#include <gtest/gtest.h>

namespace {


using moduletest::ErrorText;

class ObjectModel : public ClientAppTest {
protected:
    void SetUp() override {
        ClientAppTest::SetUp();
        IDispatch* drawing = Obj(Obj(app_object_, u"Drawings"), u"Add");
        ASSERT_NE(drawing, nullptr);
        ASSERT_EQ(drawing->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&drawing_)), S_OK);
        ASSERT_EQ(drawing_->get_Graphics(&graphics_), S_OK);
    }
    void TearDown() override {
        graphics_.Release();
        drawing_.Release();
        ClientAppTest::TearDown();
    }

    static CComVariant Polyline() {
        CComVariant type;
        type.vt = VT_I2;
        type.iVal = 11;
        return type;
    }

    // A polyline of the drawing through the given points.
    CComPtr<IGraphic> Draw(std::initializer_list<std::pair<double, double>> points) {
        CComPtr<IGraphic> g;
        CComVariant type = Polyline();
        VARIANT m = moduletest::VarMissing();
        EXPECT_EQ(graphics_->Add(&type, &m, &m, &m, &m, &m, &g), S_OK);
        if (!g) return g;
        CComPtr<Vertices> vertices;
        EXPECT_EQ(g->get_Vertices(&vertices), S_OK);
        for (const auto& [px, py] : points) {
            CComVariant x(px), y(py), z(LONG(0));
            CComPtr<IVertex> v;
            EXPECT_EQ(vertices->Add(&x, &y, &z, &m, &m, &m, &m, &m, &m, &m, &m, &v), S_OK);
        }
        return g;
    }

    static LONG Handle(IGraphic* g) {
        LONG h = 0;
        return g && SUCCEEDED(g->get__Handle(&h)) ? h : 0;
    }
    static bool VertexAt(IGraphic* g, LONG index, double& x, double& y) {
        CComPtr<Vertices> vertices;
        CComPtr<IVertex> v;
        CComVariant i(index);
        return SUCCEEDED(g->get_Vertices(&vertices)) && SUCCEEDED(vertices->get_Item(&i, &v)) &&
               SUCCEEDED(v->get_X(&x)) && SUCCEEDED(v->get_Y(&y));
    }

    CComPtr<IDrawing> drawing_;
    CComPtr<Graphics> graphics_;
};

// Graphics.Add: type 11, given or omitted, is a polyline at the end of the collection; a graphic the
// host cannot make (a regeneration method nobody registered) is reported as unexpected and leaves
// nothing behind.
TEST_F(ObjectModel, GraphicsAddMakesAPolylineOrReportsUnexpected) {
    VARIANT m = moduletest::VarMissing();
    for (const bool omitted : {false, true}) {
        CComVariant type = Polyline();
        CComPtr<IGraphic> g;
        ASSERT_EQ(graphics_->Add(omitted ? &m : &type, &m, &m, &m, &m, &m, &g), S_OK);
        CComBSTR kind;
        ASSERT_EQ(g->get_Type(&kind), S_OK);
        EXPECT_EQ(gx::BstrToAnsi(kind), "GRAPHIC");
        LONG count = 0, index = -1;
        graphics_->get_Count(&count);
        ASSERT_EQ(g->get_Index(&index), S_OK);
        EXPECT_EQ(index, count - 1);
    }
    LONG before = 0, after = 0;
    graphics_->get_Count(&before);
    CComVariant type = Polyline(), unknownMethod(LONG(987654));
    CComPtr<IGraphic> none;
    EXPECT_TRUE(FAILED(graphics_->Add(&type, &unknownMethod, &m, &m, &m, &m, &none)));
    EXPECT_EQ(ErrorText(), "Unexpected internal condition encountered.");
    EXPECT_EQ(none, nullptr);
    graphics_->get_Count(&after);
    EXPECT_EQ(after, before);
}

// The drawing's UCS and a graphic's UCS are new matrices: changing one changes neither the drawing
// nor the graphic. IsEqual answers -1 for equal matrices, 0 otherwise, and fails for an object that is
// no matrix; _Handle is the host's matrix. Transform moves the graphic by a matrix; a graphic that is
// gone has no UCS.
TEST_F(ObjectModel, MatricesOfTheDrawingAndOfAGraphic) {
    CComPtr<IGraphic> g = Draw({{1, 2}, {3, 2}});
    ASSERT_NE(g, nullptr);
    CComPtr<IMatrix> drawingUcs, graphicUcs, again;
    ASSERT_EQ(drawing_->get_UCS(&drawingUcs), S_OK);
    ASSERT_EQ(g->get_UCS(&graphicUcs), S_OK);
    ZEMO_BOOL equal = 0;
    ASSERT_EQ(drawingUcs->IsEqual(graphicUcs, &equal), S_OK);
    EXPECT_EQ(equal, -1) << "both the identity";

    VARIANT m = moduletest::VarMissing();
    ASSERT_EQ(graphicUcs->Translate(5, 0, 0, &m), S_OK);
    LONG handle = 0;
    ASSERT_EQ(graphicUcs->get__Handle(&handle), S_OK);
    const auto* host = static_cast<const MatrixStruct*>(I4ToHostHandle(handle));
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(MatrixGetElement(host, 0, 3) == 5 || MatrixGetElement(host, 3, 0) == 5) << "the translation";
    ASSERT_EQ(drawingUcs->IsEqual(graphicUcs, &equal), S_OK);
    EXPECT_EQ(equal, 0);
    ASSERT_EQ(g->get_UCS(&again), S_OK);
    ASSERT_EQ(drawingUcs->IsEqual(again, &equal), S_OK);
    EXPECT_EQ(equal, -1) << "the graphic's own matrix stays";
    EXPECT_TRUE(FAILED(drawingUcs->IsEqual(drawing_, &equal)));

    ASSERT_EQ(g->Transform(graphicUcs), S_OK);
    double x = 0, y = 0;
    ASSERT_TRUE(VertexAt(g, 0, x, y));
    EXPECT_DOUBLE_EQ(x, 6);
    EXPECT_DOUBLE_EQ(y, 2);

    ASSERT_EQ(g->put_Deleted(VARIANT_TRUE), S_OK);
    CComPtr<IMatrix> gone;
    EXPECT_TRUE(FAILED(g->get_UCS(&gone)));
    EXPECT_EQ(gone, nullptr);
}

// A graphic set of a name holds new graphics and references to graphics of the drawing, in order;
// Clear without its argument empties it and deletes none of them.
TEST_F(ObjectModel, GraphicSetsHoldAndClearReferences) {
    CComPtr<IGraphic> drawn = Draw({{0, 0}, {1, 1}});
    ASSERT_NE(drawn, nullptr);
    CComPtr<GraphicSets> sets;
    ASSERT_EQ(drawing_->get_GraphicSets(&sets), S_OK);
    CComVariant name(u"Picked");
    VARIANT m = moduletest::VarMissing();
    CComPtr<GraphicSet> set;
    ASSERT_EQ(sets->Add(&name, &m, &set), S_OK);
    CComBSTR setName;
    ASSERT_EQ(set->get_Name(&setName), S_OK);
    EXPECT_EQ(gx::BstrToAnsi(setName), "Picked");

    CComVariant type = Polyline();
    CComPtr<IGraphic> made;
    ASSERT_EQ(set->Add(&type, &m, &m, &m, &m, &m, &made), S_OK);
    ASSERT_EQ(set->AddGraphic(drawn, &m, &m), S_OK);
    LONG count = 0;
    ASSERT_EQ(set->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);
    const LONG expected[] = {Handle(made), Handle(drawn)};
    for (LONG i = 0; i < 2; ++i) {
        CComVariant index(i);
        CComPtr<IGraphic> item;
        ASSERT_EQ(set->get_Item(&index, &item), S_OK);
        EXPECT_EQ(Handle(item), expected[i]) << i;
    }

    ASSERT_EQ(set->Clear(&m), S_OK);
    ASSERT_EQ(set->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    // The drawing's graphic stays in the drawing; the set's own graphic (in no drawing) lives on with
    // its object.
    ZEMO_BOOL deleted = VARIANT_TRUE;
    EXPECT_EQ(drawn->get_Deleted(&deleted), S_OK);
    EXPECT_EQ(deleted, VARIANT_FALSE);
    CComBSTR kind;
    EXPECT_EQ(made->get_Type(&kind), S_OK);
    EXPECT_EQ(gx::BstrToAnsi(kind), "GRAPHIC");
}

// An undo record names graphics of its own drawing while it is open: a graphic of another drawing, or
// any graphic once the record is closed, is refused, and so is a second Close.
TEST_F(ObjectModel, UndoRecordRefusesOtherDrawingsAndClosedRecords) {
    CComPtr<IGraphic> own = Draw({{0, 0}, {1, 0}});
    ASSERT_NE(own, nullptr);
    IDispatch* other = Obj(Obj(app_object_, u"Drawings"), u"Add");
    ASSERT_NE(other, nullptr);
    CComPtr<IDrawing> otherDrawing;
    ASSERT_EQ(other->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&otherDrawing)), S_OK);
    CComPtr<Graphics> otherGraphics;
    ASSERT_EQ(otherDrawing->get_Graphics(&otherGraphics), S_OK);
    CComVariant type = Polyline();
    VARIANT m = moduletest::VarMissing();
    CComPtr<IGraphic> foreign;
    ASSERT_EQ(otherGraphics->Add(&type, &m, &m, &m, &m, &m, &foreign), S_OK);

    CComBSTR menuText(u"Pinned");
    CComPtr<UndoRecord> record;
    ASSERT_EQ(drawing_->AddUndoRecord(menuText, &record), S_OK);
    EXPECT_TRUE(FAILED(record->AddGraphic(foreign)));
    EXPECT_TRUE(FAILED(record->DeleteGraphic(foreign)));
    EXPECT_EQ(record->AddGraphic(own), S_OK);
    EXPECT_EQ(record->Close(), S_OK);
    EXPECT_TRUE(FAILED(record->AddGraphic(own)));
    EXPECT_TRUE(FAILED(record->DeleteGraphic(own)));
    EXPECT_TRUE(FAILED(record->Close()));
    ZEMO_BOOL deleted = VARIANT_TRUE;
    EXPECT_EQ(own->get_Deleted(&deleted), S_OK);
    EXPECT_EQ(deleted, VARIANT_FALSE);
}

// The drawing's "TileMode" property reads as an integer, 1 for a new drawing's model space.
TEST_F(ObjectModel, DrawingTileModeIsAnInteger) {
    CComPtr<Properties> properties;
    ASSERT_EQ(drawing_->get_Properties(&properties), S_OK);
    CComVariant name(u"TileMode");
    CComPtr<Property> tileMode;
    ASSERT_EQ(properties->get_Item(&name, &tileMode), S_OK);
    CComVariant value;
    ASSERT_EQ(tileMode->get_Value(0, &value), S_OK);
    ASSERT_EQ(value.ChangeType(VT_I4), S_OK);
    EXPECT_EQ(value.lVal, 1);
}

// Vertices.AddClose with every argument omitted repeats the first vertex at the end, pen down.
TEST_F(ObjectModel, AddCloseRepeatsTheFirstVertex) {
    CComPtr<IGraphic> g = Draw({{0, 0}, {4, 0}, {4, 3}});
    ASSERT_NE(g, nullptr);
    CComPtr<Vertices> vertices;
    ASSERT_EQ(g->get_Vertices(&vertices), S_OK);
    VARIANT m = moduletest::VarMissing();
    CComPtr<IVertex> closing;
    ASSERT_EQ(vertices->AddClose(&m, &m, &m, &m, &m, &m, &closing), S_OK);
    LONG count = 0;
    ASSERT_EQ(vertices->get_Count(&count), S_OK);
    EXPECT_EQ(count, 4);
    double x = -1, y = -1;
    ASSERT_TRUE(VertexAt(g, 3, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ZEMO_BOOL down = VARIANT_FALSE;
    ASSERT_EQ(closing->get_PenDown(&down), S_OK);
    EXPECT_NE(down, VARIANT_FALSE);
}

} // namespace
