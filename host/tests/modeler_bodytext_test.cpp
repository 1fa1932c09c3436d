// Bodies as text: the kernel's shapes come back from their text with the same faces and area and
// write the same text again, and text that is damaged, or whose structure asks for more than its size
// justifies, is refused with the reason before the kernel reads it.
#include "modeler_fixture.h"

#include <gx_test_cost.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_Builder.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Elips.hxx>
#include <gp_Hypr.hxx>
#include <gp_Parab.hxx>

#include <functional>
#include <string>

namespace {

using BodyTextTest = ModelerFixture;

int Faces(const TopoDS_Shape& shape) {
    int n = 0;
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next())
        ++n;
    return n;
}

// Edges of conics and Bezier curves, faces on Bezier, offset and trimmed surfaces, a prism and a
// revolution, and a box placed three times (moved, turned, and both).
TopoDS_Shape Assortment() {
    BRep_Builder b;
    TopoDS_Compound c;
    b.MakeCompound(c);
    const gp_Ax2 axes(gp_Pnt(1, 2, 3), gp_Dir(0, 0, 1));
    b.Add(c, BRepBuilderAPI_MakeEdge(gp_Elips(axes, 3, 1)).Edge());
    b.Add(c, BRepBuilderAPI_MakeEdge(gp_Hypr(axes, 3, 1), -1, 1).Edge());
    b.Add(c, BRepBuilderAPI_MakeEdge(gp_Parab(axes, 2), -1, 1).Edge());
    TColgp_Array1OfPnt poles(1, 4);
    poles(1) = gp_Pnt(0, 0, 0);
    poles(2) = gp_Pnt(1, 1, 0);
    poles(3) = gp_Pnt(2, 1, 0);
    poles(4) = gp_Pnt(3, 0, 1);
    Handle(Geom_BezierCurve) bezier = new Geom_BezierCurve(poles);
    b.Add(c, BRepBuilderAPI_MakeEdge(bezier).Edge());
    TColgp_Array2OfPnt net(1, 2, 1, 3);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j)
            net(i, j) = gp_Pnt(i, j, i * j * 0.1);
    Handle(Geom_BezierSurface) patch = new Geom_BezierSurface(net);
    b.Add(c, BRepBuilderAPI_MakeFace(patch, 1e-7).Face());
    b.Add(c, BRepBuilderAPI_MakeFace(new Geom_OffsetSurface(patch, 0.2), 1e-7).Face());
    b.Add(c, BRepBuilderAPI_MakeFace(new Geom_RectangularTrimmedSurface(new Geom_Plane(gp_Pln()), -1.0, 1.0, -2.0, 2.0),
                                     1e-7)
                 .Face());
    b.Add(c, BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeEdge(bezier).Edge(), gp_Vec(0, 0, 2)).Shape());
    b.Add(c, BRepPrimAPI_MakeRevol(BRepBuilderAPI_MakeEdge(bezier).Edge(), gp_Ax1(gp_Pnt(), gp_Dir(1, 0, 0)), 1.0).Shape());
    gp_Trsf move, turn;
    move.SetTranslation(gp_Vec(5, 0, 0));
    turn.SetRotation(gp_Ax1(gp_Pnt(), gp_Dir(0, 0, 1)), 0.3);
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(1, 1, 1).Shape();
    b.Add(c, box.Moved(TopLoc_Location(move)));
    b.Add(c, box.Moved(TopLoc_Location(turn)));
    b.Add(c, box.Moved(TopLoc_Location(move) * TopLoc_Location(turn)));
    return c;
}

TEST_F(BodyTextTest, ShapesComeBackAndWriteTheSameTextAgain) {
    const struct {
        const char* name;
        TopoDS_Shape shape;
    } cases[] = {
        {"box", BRepPrimAPI_MakeBox(1, 2, 3).Shape()},
        {"cylinder", BRepPrimAPI_MakeCylinder(1, 2).Shape()},
        {"sphere", BRepPrimAPI_MakeSphere(1.5).Shape()},
        {"torus", BRepPrimAPI_MakeTorus(3, 1).Shape()},
        {"assortment", Assortment()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelerBody body;
        body.shape = c.shape;
        std::string text, why;
        ASSERT_TRUE(hostmodeler::WriteBodyText(&body, text, &why)) << why;
        hostmodeler::BodyPtr back(hostmodeler::ReadBodyText(text, &why));
        ASSERT_NE(back, nullptr) << why;
        EXPECT_EQ(Faces(back->shape), Faces(c.shape));
        EXPECT_NEAR(KernelArea(back.get()), ShapeArea(c.shape), 1e-9 * (1 + ShapeArea(c.shape)));
        std::string again;
        ASSERT_TRUE(hostmodeler::WriteBodyText(back.get(), again, &why)) << why;
        EXPECT_TRUE(again == text);
    }
}

// A text with `from` replaced by `to` (the first time it occurs).
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Shapes each holding `copies` uses of the one before, `levels` deep, over one vertex.
std::string Shared(int copies, int levels) {
    std::string text = "\nCASCADE Topology V3, (c) Open Cascade\nLocations 0\nCurve2ds 0\nCurves 0\nPolygon3D 0\n"
                       "PolygonOnTriangulations 0\nSurfaces 0\nTriangulations 0\n\nTShapes " +
                       std::to_string(levels + 1) + "\nVe\n1e-07\n0 0 0\n0 0\n\n0101101\n*\n";
    for (int level = 1; level <= levels; ++level) {
        text += "Co\n\n1100000\n";
        for (int i = 0; i < copies; ++i)
            text += "+" + std::to_string(levels + 1 - (level - 1)) + " 0 ";
        text += "*\n";
    }
    return text + "\n+1 0 \n";
}

// A text of the given tables and `shapes`, its root the last shape; the tables hold `name count\n`
// before their items.
std::string Body(const std::string& locations, const std::string& curves2d, const std::string& surfaces,
                 const std::string& shapes, int count) {
    return "\nCASCADE Topology V3, (c) Open Cascade\nLocations " + locations + "Curve2ds " + curves2d +
           "Curves 0\nPolygon3D 0\nPolygonOnTriangulations 0\nSurfaces " + surfaces + "Triangulations 0\n\nTShapes " +
           std::to_string(count) + "\n" + shapes + "\n+1 0 \n";
}

// `n` locations (as the kernel writes them: a count, then one per line) and a compound using a vertex
// with the last of them.
std::string Located(const std::vector<std::string>& locations) {
    std::string table = std::to_string(locations.size()) + "\n";
    for (const std::string& l : locations)
        table += l + "\n";
    return Body(table, "0\n", "0\n",
                "Ve\n1e-07\n0 0 0\n0 0\n\n0101101\n*\nCo\n\n1100000\n+2 " + std::to_string(locations.size()) + " *\n", 2);
}

const char* const kMove = "1\n              1               0               0               5 \n"
                          "              0               1               0               0 \n"
                          "              0               0               1               0 ";
const char* const kTurn = "1\n              0              -1               0               0 \n"
                          "              1               0               0               0 \n"
                          "              0               0               1               0 ";

// A product of `n` factors alternating between the first two locations, the last of power `last`.
std::string Product(int n, int last = 1) {
    std::string p = "2 ";
    for (int i = 0; i < n; ++i)
        p += " " + std::to_string(1 + i % 2) + " " + std::to_string(i + 1 == n ? last : 1);
    return p + " 0";
}

// An edge on a line in the plane of each of `surfaces` planes, each its own representation.
std::string EdgeOnPlanes(int surfaces) {
    std::string planes = std::to_string(surfaces) + "\n", edge = "Ed\n 1e-07 1 1 0\n";
    for (int i = 1; i <= surfaces; ++i) {
        planes += "1 0 0 " + std::to_string(i) + " 0 0 1 1 0 -0 -0 1 0 \n";
        edge += "2 1 " + std::to_string(i) + " 0 0 1\n";
    }
    return Body("0\n", "1\n1 0 0 1 0 \n", planes, edge + "0\n\n0101000\n*\n", 1);
}

// What the kernel would spend minutes on (or loop on for ever) from a few kilobytes is refused at once.
TEST_F(BodyTextTest, TextThatWouldKeepTheKernelLongIsRefusedAtOnce) {
    std::vector<std::string> many(2, kMove);
    many[1] = kTurn;
    for (int i = 0; i < 8; ++i)
        many.push_back(Product(200, 2 + i));
    std::string reason;
    for (const std::string& fine : {Located({kMove, kTurn, Product(2)}), Located({kMove, kTurn, Product(3, -2), Product(2)}),
                                    EdgeOnPlanes(3)}) {
        hostmodeler::BodyPtr body(hostmodeler::ReadBodyText(fine, &reason));
        EXPECT_NE(body, nullptr) << reason << "\n" << fine;
    }
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        // The kernel read "0 1" as a point on curve 101101 (from the flags after it), then failed on
        // "*" and read on for ever.
        {"a vertex on a curve", Replaced(Located({kMove}), "0 0 0\n0 0\n", "0 0 0\n0 1\n"), "points on curves"},
        {"a product of no factors", Located({kMove, "2  0"}), "merges"},
        {"a factor of power 0", Located({kMove, kTurn, "2  1 1 2 0  0"}), "merges"},
        {"neighbouring factors alike", Located({kMove, kTurn, "2  1 1 1 -1 2 1  0"}), "merges"},
        {"a product that is its one factor", Located({kMove, "2  1 1  0"}), "merges"},
        {"a product given twice", Located({kMove, kTurn, Product(2), Product(2)}), "given twice"},
        {"a product of a factor that is a product", Located({kMove, kTurn, Product(2), "2  3 1 0"}), "not elementary"},
        // A power of the first, then the first again: the kernel would merge them into no location.
        {"a product of a factor that is a power", Located({kMove, "2  1 2 0", "2  2 1 1 -2 0"}), "not elementary"},
        {"a location scaled too far", Located({"1\n 2 0 0 0\n 0 2 0 0\n 0 0 2 0", "2  1 1024 0"}), "scales too far"},
        {"a product of 257 factors", Located({kMove, kTurn, Product(257)}), "too many factors"},
        // The kernel multiplies each factor into the chain of the ones before.
        {"products longer than their text", Located(many), "more factors than the text justifies"},
        {"a product of 100,000 factors", Located({kMove, kTurn, Product(100000)}), "too many factors"},
        // The kernel walks an edge's representations for each one it adds.
        {"an edge on 3,000 planes", EdgeOnPlanes(3000), "more representations than the text justifies"},
        {"a face line too long", Replaced(Located({kMove}), "Co\n", "Fa\n0  1e-07 0 0" + std::string(300, ' ') + "\n\n"),
         "face line too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hostmodeler::BodyPtr body;
        const gxtest::Cost cost = gxtest::CostOf([&] { body.reset(hostmodeler::ReadBodyText(c.text, &reason)); });
        EXPECT_EQ(body, nullptr);
        EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
        EXPECT_LT(cost.seconds, 1.0);
    }
}

TEST_F(BodyTextTest, TextThatAsksTooMuchOrIsDamagedIsRefused) {
    ModelerBody box;
    box.shape = BRepPrimAPI_MakeBox(1, 2, 3).Shape();
    std::string good, why;
    ASSERT_TRUE(hostmodeler::WriteBodyText(&box, good, &why)) << why;
    ModelerBody rod;
    rod.shape = BRepPrimAPI_MakeCylinder(1, 2).Shape();
    std::string round;
    ASSERT_TRUE(hostmodeler::WriteBodyText(&rod, round, &why)) << why;
    hostmodeler::BodyPtr fine(hostmodeler::ReadBodyText(Shared(2, 3), &why));
    EXPECT_NE(fine, nullptr) << why; // a little sharing is what shapes do

    std::string nested = "2 0 0 1 0 -0 1 1\n";
    for (int i = 0; i < 17; ++i)
        nested = "8 0 1\n" + nested;
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        {"another version", Replaced(good, "V3", "V1"), "no BRep text of version 3"},
        {"a count beyond the text", Replaced(good, "Curves 12", "Curves 99999999"), "count larger than the text"},
        {"a direction of no length", Replaced(good, "Surfaces 6\n1 0 0 0 1 0", "Surfaces 6\n1 0 0 0 0 0"),
         "direction of no length"},
        {"a word too long", Replaced(good, "1e-07", std::string(80, '1')), "word too long"},
        {"a reference to a shape not read yet", Replaced(good, "-34 0 +33 0", "-34 0 +35 0"), "not read yet"},
        {"a shape holding a shape it cannot hold", Replaced(Shared(1, 1), "Co\n", "Ve\n1e-07\n0 0 0\n0 0\n"),
         "cannot hold"},
        {"a face without its surface", Replaced(good, "0  1e-07 1 0", "0  1e-07 0 0"), "without a surface"},
        {"a circle of negative radius", Replaced(round, "Curves 3\n2 0 0 2 0 0 1 1 0 -0 -0 1 0 1", "Curves 3\n2 0 0 2 0 0 1 1 0 -0 -0 1 0 -1"),
         "negative radius"},
        {"a trim outside its curve", Replaced(good, "Curve2ds 24\n", "Curve2ds 25\n8 0 2\n6 0 1 0 0 1 1 \n"),
         "trim outside"},
        {"curves nested too deep", Replaced(good, "Curve2ds 24\n", "Curve2ds 25\n" + nested), "nested too deep"},
        {"knots that do not match the poles", Replaced(good, "Curves 12\n", "Curves 13\n7 0 0  1 2 2  0 0 0  1 1 1 \n 0 1 1 1\n"),
         "do not match the poles"},
        {"knots that do not increase", Replaced(good, "Curves 12\n", "Curves 13\n7 0 0  1 2 2  0 0 0  1 1 1 \n 1 2 0 2\n"),
         "do not increase"},
        {"shapes shared beyond the text", Shared(4, 30), "shared more often"},
        {"shapes nested too deep", Shared(1, 300), "nested too deep"},
        {"a text cut short", good.substr(0, good.size() / 2), ""},
        {"more after the body", good + " +1 0", "more follows"},
    };
    for (const auto& c : cases) {
        std::string reason;
        hostmodeler::BodyPtr body(hostmodeler::ReadBodyText(c.text, &reason));
        EXPECT_EQ(body, nullptr) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
        EXPECT_NE(reason.find(c.why), std::string::npos) << c.name << ": " << reason;
    }
}

} // namespace
