// IGESREAD of curves, points, structure and drawings: databases built by the tests, written by the
// library and imported into the host stand-in.
#include "importfixture.h"
#include "commandtest.h"

#include "filtererror.h"
#include "igesocct.h"

#include <coredb/blocks.h>

#include <set>

namespace igestest {
namespace import_test {

constexpr double kPi = 3.141592653589793;

CIgesLine* AddLine(CIgesDB* db, CIgesTriple a, CIgesTriple b) {
    auto* line = static_cast<CIgesLine*>(db->AddEntity(110));
    line->SetStart(a);
    line->SetEnd(b);
    return line;
}

void NameEntity(CIgesEntity* e, const char* name) {
    auto* p = static_cast<CIgesProperty*>(e->AddProperty(406));
    p->SetForm(15);
    p->SetString(0, name, static_cast<int>(std::strlen(name)));
}

// Every units flag of the Global section, and flag 3 with each name the format gives it, is read as
// its unit with the coordinates as they are: the drawing is as large as Open CASCADE (which measures
// in millimetres) finds it. A flag 3 of a name the format does not give, or a flag past the table, is
// inches, the format's default.
TEST_F(ImportTest, UnitsOfTheGlobalSection) {
    struct Case {
        int flag;
        const char* name;
        const char* unit;
        int kind;
    } cases[] = {{1, "INCH", "in", 1}, {2, "MM", "mm", 2},  {4, "FT", "ft", 1},   {5, "MI", "mi", 1},
                 {6, "M", "m", 2},     {7, "KM", "km", 2},  {8, "MIL", "mil", 1}, {9, "UM", "u", 2},
                 {10, "CM", "cm", 2},  {11, "UIN", "uin", 1},
                 {3, "INCH", "in", 1}, {3, "IN", "in", 1},  {3, "mm", "mm", 2},   {3, "FT", "ft", 1},
                 {3, "MI", "mi", 1},   {3, "M", "m", 2},    {3, " Km ", "km", 2}, {3, "MIL", "mil", 1},
                 {3, "UM", "u", 2},    {3, "CM", "cm", 2},  {3, "UIN", "uin", 1},
                 {3, "FURLONG", "in", 1}, {12, "MM", "in", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flag) + " " + c.name);
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        ASSERT_EQ(Import([&](CIgesDB* db) {
                      db->GetGlobal()->nUnitsFlag = c.flag;
                      std::strcpy(db->GetGlobal()->szUnitsName, c.name);
                      AddLine(db, {0, 0, 0}, {1000, 0, 0});
                  }),
                  1);
        EXPECT_EQ(Variable(20531), c.unit);
        EXPECT_EQ(IntVariable(20530), c.kind);
        ExtentsStruct* e = ExtentsNewEx();
        GraphicGetExactExtents(Model(), e);
        EXPECT_NEAR(ExtentsGetX2(e), 1000, 1e-9);
        ExtentsDispose(&e);
        double millimetres = 0;
        ASSERT_TRUE(AppGetLUnitValue(app_, c.unit, 0, &millimetres, nullptr));
        // Open CASCADE knows the flags of the table, and flag 3 by the name where it reads it (not
        // padded, nor one the format does not give: it takes millimetres for those).
        const std::string name = c.name;
        if (c.flag > 11 || name == " Km " || name == "FURLONG" || !HaveOcctChecker()) continue;
        const OcctReport r = RunOcct(File("in.igs"));
        ASSERT_TRUE(r.hasBox);
        EXPECT_NEAR(r.box[3], 1000 * millimetres, 1e-9 * 1000 * millimetres);
    }
}

TEST_F(ImportTest, LayersComeFromViews) {
    ASSERT_EQ(Import([](CIgesDB* db) {
                  auto* zero = static_cast<CIgesView*>(db->AddEntity(410)); // DE 1
                  NameEntity(zero, "0");
                  auto* top = static_cast<CIgesView*>(db->AddEntity(410)); // DE 5 (its property is DE 3)
                  NameEntity(top, "Top");
                  auto* plain = static_cast<CIgesView*>(db->AddEntity(410)); // DE 9
                  auto* notView = static_cast<CIgesAssociativityInstance*>(db->AddEntity(402)); // DE 11
                  notView->SetForm(4);
                  CIgesEntity* keys[] = {zero, top, plain, notView, notView};
                  for (CIgesEntity* view : keys)
                      AddLine(db, {0, 0, 0}, {1, 1, 0})->SetView(db->RegisterView(view));
              }),
              1);
    std::vector<std::string> layers;
    for (GraphicStruct* g : Children(Model()))
        layers.push_back(LayerName(g));
    // A line of no view lies on the drawing's current layer, as every graphic of a drawing has a layer.
    EXPECT_EQ(layers, (std::vector<std::string>{"0", "Top", "IGSLayer_9", "0", "0"}));
    EXPECT_EQ(TraceCount("BAD IGES FILE!"), 2);
    EXPECT_NE(LayerGetID(d_, "Top"), 0);
}

TEST_F(ImportTest, PenColourWidthAndStyle) {
    DrawingSetModelBackground(d_, 0x00FFFF);
    ASSERT_EQ(Import([](CIgesDB* db) {
                  db->GetGlobal()->nLineWeightGradations = 10;
                  db->GetGlobal()->dMaxLineWeight = 2.0;
                  auto* a = AddLine(db, {0, 0, 0}, {1, 0, 0});
                  a->SetColor(0x00FFFF); // the background: complemented
                  a->SetLineWeight(3);
                  a->SetLineFont(0);
                  auto* b = AddLine(db, {0, 0, 0}, {1, 0, 0});
                  b->SetColor(0x336699);
                  b->SetLineFont(2);
                  CIgesLineFontDefinition* f = db->AddLineFont(20);
                  f->SetSegment(0, 2, true);
                  f->SetSegment(1, 1, true);
                  f->SetSegment(2, 0.5, false);
                  f->SetSegment(3, 1, true);
                  CIgesLineFontDefinition* g = db->AddLineFont(21);
                  g->SetSegment(0, 1, false);
                  g->SetSegment(1, 2, true);
                  AddLine(db, {0, 0, 0}, {1, 0, 0})->SetLineFont(20);
                  AddLine(db, {0, 0, 0}, {1, 0, 0})->SetLineFont(21);
              }),
              1);
    const auto lines = Children(Model());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(GraphicGetPenColor(lines[0]), 0xFF0000);
    EXPECT_DOUBLE_EQ(GraphicGetPenWidth(lines[0]), 0.6);
    EXPECT_EQ(StyleName(lines[0]), "Solid");
    EXPECT_EQ(GraphicGetPenColor(lines[1]), 0x336699);
    EXPECT_EQ(StyleName(lines[1]), "Dashed");
    EXPECT_EQ(GraphicGetScaleSystem(lines[1]), 0);
    // The line fonts came before the lines (they are written first): their styles exist.
    const std::string dump = HostDumpDrawing(d_);
    EXPECT_EQ(StyleName(lines[2]).rfind("IGES_", 0), 0u) << dump;
    EXPECT_NE(dump.find("items 3 3 -0.5 1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("items 3 0 -1 2"), std::string::npos) << dump;
}

TEST_F(ImportTest, WeightsThatGradeNothingLeaveTheWidthUnset) {
    // No gradations, one weight class (a hairline whatever the maximum says), the default weight 0;
    // against them a graded weight.
    struct Case {
        int gradations;
        double maximum;
        int weight;
        double width;
    };
    const Case cases[] = {{0, 2.0, 5, 0.0}, {1, 1.0, 1, 0.0}, {1, 40.0, 1, 0.0}, {10, 2.0, 0, 0.0}, {10, 2.0, 4, 0.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gradations << " " << c.maximum << " " << c.weight);
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        ASSERT_EQ(Import([&c](CIgesDB* db) {
                      db->GetGlobal()->nLineWeightGradations = c.gradations;
                      db->GetGlobal()->dMaxLineWeight = c.maximum;
                      AddLine(db, {0, 0, 0}, {1, 0, 0})->SetLineWeight(c.weight);
                  }),
                  1);
        EXPECT_DOUBLE_EQ(GraphicGetPenWidth(Children(Model()).at(0)), c.width);
    }
}

TEST_F(ImportTest, MatricesAreTransposedIntoRowVectors) {
    // A scaled, rotated and shifted arc: x' = 2 R x + T.
    ASSERT_EQ(Import([](CIgesDB* db) {
                  auto* arc = static_cast<CIgesCircularArc*>(db->AddEntity(100));
                  arc->SetCenter({1, 0});
                  arc->SetStart({2, 0});
                  arc->SetEnd({2, 0});
                  arc->SetZT(5);
                  CIgesMatrix m = Rotation(90, 10, 20, 30);
                  for (double& v : m.m)
                      if (&v != &m.m[3] && &v != &m.m[7] && &v != &m.m[11]) v *= 2;
                  arc->SetMatrix(m);
              }),
              1);
    GraphicStruct* arc = Children(Model()).at(0);
    const MatrixStruct* m = GraphicGetMatrix(arc);
    ASSERT_NE(m, nullptr);
    // Row 0 is the image of x: (0, 2, 0); row 1 of y: (-2, 0, 0); the z shift of 5 becomes 10.
    const double expected[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 10, 20, 40, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(MatrixGetElement(m, i / 4, i % 4), expected[i], 1e-12) << i;
    ExtentsStruct* e = ExtentsNewEx();
    GraphicGetExactExtents(Model(), e);
    // The circle of radius 1 about (1, 0): x in [0, 2], y in [-1, 1]; (x, y) goes to (-2y, 2x) + T.
    EXPECT_NEAR(ExtentsGetX1(e), 8, 1e-9);
    EXPECT_NEAR(ExtentsGetX2(e), 12, 1e-9);
    EXPECT_NEAR(ExtentsGetY1(e), 20, 1e-9);
    EXPECT_NEAR(ExtentsGetY2(e), 24, 1e-9);
    ExtentsDispose(&e);
}

// An arc and an elliptical arc under every kind of matrix: none, a turn in the plane, mirrors in x, y
// and z, a mirror with a turn, the plane turned over (half a turn about x, about x = y), stood upright
// and turned about an oblique axis. Each is the image of its points in definition space, from start to
// end counterclockwise there: the box of that image, and Open CASCADE's box where the matrix keeps the
// plane's sense (under a mirror it reads the other part of the circle: the turn about the mirrored z
// axis runs the other way).
TEST_F(ImportTest, ArcsUnderEveryKindOfMatrixAreTheImagesOfTheirPoints) {
    const double c = std::sqrt(0.5);
    const struct {
        const char* what;
        double r[9];
    } matrices[] = {
        {"none", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"turn", {0, -1, 0, 1, 0, 0, 0, 0, 1}},
        {"mirror in x", {-1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"mirror in y", {1, 0, 0, 0, -1, 0, 0, 0, 1}},
        {"mirror in z", {1, 0, 0, 0, 1, 0, 0, 0, -1}},
        {"mirror and turn", {0, 1, 0, 1, 0, 0, 0, 0, 1}},
        {"turned over about x", {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {"turned over about x = y", {0, 1, 0, 1, 0, 0, 0, 0, -1}},
        {"upright", {1, 0, 0, 0, 0, -1, 0, 1, 0}},
        {"oblique", {c, 0, c, 0.5, c, -0.5, -0.5, c, 0.5}},
    };
    for (const auto& m : matrices) {
        const double* r = m.r;
        const double det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
                           r[2] * (r[3] * r[7] - r[4] * r[6]);
        for (const int type : {100, 104}) {
            SCOPED_TRACE(std::string(m.what) + (type == 100 ? " arc" : " ellipse"));
            // Radius 2 about (1, 0) from 20 to 110 degrees; radii 2 and 1 about the origin from 20 to
            // 200 degrees; both at z = 3, moved by (10, 20, 30).
            const double cx = type == 100 ? 1 : 0, a = 2, b = type == 100 ? 2 : 1, from = kPi / 9,
                         to = type == 100 ? 11 * kPi / 18 : 10 * kPi / 9;
            HostDrawingClose(&d_);
            d_ = HostDrawingNew(app_);
            ASSERT_EQ(Import([&](CIgesDB* db) {
                          CIgesMatrix matrix;
                          for (int i = 0; i < 3; ++i)
                              for (int j = 0; j < 3; ++j)
                                  matrix.m[4 * i + j] = r[3 * i + j];
                          matrix.m[3] = 10;
                          matrix.m[7] = 20;
                          matrix.m[11] = 30;
                          if (type == 100) {
                              auto* arc = static_cast<CIgesCircularArc*>(db->AddEntity(100));
                              arc->SetCenter({cx, 0});
                              arc->SetStart({cx + a * std::cos(from), b * std::sin(from)});
                              arc->SetEnd({cx + a * std::cos(to), b * std::sin(to)});
                              arc->SetZT(3);
                              arc->SetMatrix(matrix);
                          } else {
                              auto* e = static_cast<CIgesConicArc*>(db->AddEntity(104));
                              e->SetA(1 / (a * a));
                              e->SetC(1 / (b * b));
                              e->SetF(-1);
                              e->SetStart({a * std::cos(from), b * std::sin(from)});
                              e->SetEnd({a * std::cos(to), b * std::sin(to)});
                              e->SetZT(3);
                              e->SetMatrix(matrix);
                          }
                      }),
                      1);
            // The image of the points, finely sampled.
            double expected[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
            const int steps = 100000;
            for (int i = 0; i <= steps; ++i) {
                const double t = from + (to - from) * i / steps, p[3] = {cx + a * std::cos(t), b * std::sin(t), 3};
                for (int k = 0; k < 3; ++k) {
                    const double w = r[3 * k] * p[0] + r[3 * k + 1] * p[1] + r[3 * k + 2] * p[2] + 10.0 * (k + 1);
                    expected[k] = std::min(expected[k], w);
                    expected[k + 3] = std::max(expected[k + 3], w);
                }
            }
            ExtentsStruct* e = ExtentsNewEx();
            GraphicGetExactExtents(Model(), e);
            const double ours[6] = {ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e),
                                    ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)};
            ExtentsDispose(&e);
            for (int k = 0; k < 6; ++k)
                EXPECT_NEAR(ours[k], expected[k], 1e-8) << k;
            if (det < 0 || !HaveOcctChecker()) continue;
            const OcctReport peer = RunOcct(File("in.igs"));
            ASSERT_TRUE(peer.hasBox);
            // Open CASCADE measures in millimetres, the file's inches.
            for (int k = 0; k < 6; ++k)
                EXPECT_NEAR(ours[k] * 25.4, peer.box[k], 1e-6) << k;
        }
    }
}

// An arc that starts at its circle's leftmost point reads as one arc from -π whichever side of the
// centre the last digit of its start point falls, so that a copy of a copy is the copy.
TEST_F(ImportTest, AnArcFromTheLeftmostPointStartsAtMinusPiWhereverItsLastDigitFalls) {
    std::vector<std::array<double, 2>> read;
    for (const double dy : {0.0, -1e-15, 1e-15}) {
        SCOPED_TRACE(dy);
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        ASSERT_EQ(Import([&](CIgesDB* db) {
                      auto* arc = static_cast<CIgesCircularArc*>(db->AddEntity(100));
                      arc->SetCenter({0.25, -0.875});
                      arc->SetStart({0.125, -0.875 + dy});
                      arc->SetEnd({0.25, -1.0});
                  }),
                  1);
        ArcRecord r{};
        ASSERT_TRUE(ArcGetCRRSERotF(Children(Model()).at(0), nullptr, &r));
        read.push_back({r.start, r.end});
    }
    EXPECT_EQ(read[0][0], -kPi);
    EXPECT_NEAR(read[0][1], -kPi / 2, 1e-12);
    for (const auto& r : read) {
        EXPECT_NEAR(r[0], read[0][0], 1e-14);
        EXPECT_NEAR(r[1], read[0][1], 1e-12);
    }
}

TEST_F(ImportTest, Conics) {
    ASSERT_EQ(Import([](CIgesDB* db) {
                  auto conic = [&](double A, double C, double F, CIgesPair s, CIgesPair e, double E = 0,
                                   double D = 0) {
                      auto* c = static_cast<CIgesConicArc*>(db->AddEntity(104));
                      c->SetA(A);
                      c->SetC(C);
                      c->SetF(F);
                      c->SetD(D);
                      c->SetE(E);
                      c->SetStart(s);
                      c->SetEnd(e);
                  };
                  conic(1, 4, -4, {2, 0}, {0, 1});          // ellipse, radii 2 and 1: 0 to π/2
                  conic(1, 4, -4, {-2, 0}, {0, 1});         // π to π/2: starts at -π
                  conic(1, -1, -1, {1, -1}, {1, 1});        // hyperbola: 17 vertices
                  conic(1, 0, -4, {1, 0}, {2, 0});          // A·C = 0 with F: incorrect
                  conic(1, 4, 4, {1, 0}, {0, 1});           // imaginary ellipse: incorrect
                  conic(1, 0, 0, {-1, 0}, {2, 0}, -1);      // parabola y = x²
                  conic(1, 4, -4e-10, {2e-5, 0}, {0, 1e-5}); // a small part's: radii 2e-5 and 1e-5
              }),
              1);
    const auto made = Children(Model());
    ASSERT_EQ(made.size(), 5u);
    ArcRecord r;
    ASSERT_TRUE(ArcGetCRRSERotF(made[0], nullptr, &r));
    EXPECT_DOUBLE_EQ(r.r1, 2);
    EXPECT_DOUBLE_EQ(r.r2, 1);
    EXPECT_NEAR(r.start, 0, 1e-12);
    EXPECT_NEAR(r.end, kPi / 2, 1e-12);
    ASSERT_TRUE(ArcGetCRRSERotF(made[1], nullptr, &r));
    EXPECT_NEAR(r.end - r.start, 3 * kPi / 2, 1e-12);
    const auto hyperbola = Vertices(made[2]);
    ASSERT_EQ(hyperbola.size(), 17u);
    for (const auto& v : hyperbola)
        EXPECT_NEAR(v[0] * v[0] - v[1] * v[1], 1, 1e-9);
    EXPECT_NEAR(hyperbola.front()[1], -1, 1e-12);
    EXPECT_NEAR(hyperbola.back()[1], 1, 1e-12);
    const auto parabola = Vertices(made[3]);
    ASSERT_EQ(parabola.size(), 17u);
    EXPECT_NEAR(parabola.back()[1], 4, 1e-12);
    ASSERT_TRUE(ArcGetCRRSERotF(made[4], nullptr, &r));
    EXPECT_NEAR(r.r1, 2e-5, 1e-17);
    EXPECT_NEAR(r.r2, 1e-5, 1e-17);
    EXPECT_EQ(TraceCount("Conic arc is incorrect."), 2);
}

TEST_F(ImportTest, CopiousDataSplinesAndLines) {
    ASSERT_EQ(Import([](CIgesDB* db) {
                  auto* dashes = static_cast<CIgesCopiousData*>(db->AddEntity(106));
                  dashes->SetForm(21);
                  for (int i = 0; i < 4; ++i)
                      dashes->AddPoint(CIgesPair(i, i % 2));
                  dashes->SetZT(2);
                  auto* closed = static_cast<CIgesCopiousData*>(db->AddEntity(106));
                  closed->SetForm(63);
                  for (int i = 0; i < 3; ++i)
                      closed->AddPoint(CIgesPair(i, i * i));
                  auto* space = static_cast<CIgesCopiousData*>(db->AddEntity(106));
                  space->SetForm(12);
                  space->AddPoint(CIgesTriple(1, 2, 3));
                  space->AddPoint(CIgesTriple(4, 5, 6));
                  auto* spline = static_cast<CIgesParametricSplineCurve*>(db->AddEntity(112));
                  spline->SetSegmentCount(2);
                  spline->SetBreakpoint(0, 0);
                  spline->SetBreakpoint(1, 1);
                  spline->SetBreakpoint(2, 3);
                  spline->SetCoefficientA(0, {0, 0, 0});
                  spline->SetCoefficientB(0, {1, 0, 0});
                  spline->SetCoefficientA(1, {1, 0, 0});
                  spline->SetCoefficientB(1, {0, 1, 0});
                  spline->SetCoefficientC(1, {0, 0, 1});
                  auto* unbounded = AddLine(db, {0, 0, 0}, {1, 0, 0});
                  unbounded->SetForm(2);
              }),
              1);
    const auto made = Children(Model());
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(PenUps(made[0]), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(Vertices(made[0])[3][2], 2);
    EXPECT_EQ(GraphicRecClosed(made[1]) & GRAPHIC_CLOSED, GRAPHIC_CLOSED);
    EXPECT_EQ(GraphicRecClosed(made[0]) & GRAPHIC_CLOSED, 0);
    EXPECT_EQ(Vertices(made[2])[1], (std::array<double, 3>{4, 5, 6}));
    const auto spline = Vertices(made[3]);
    ASSERT_EQ(spline.size(), 33u);
    EXPECT_EQ(spline[16], (std::array<double, 3>{1, 0, 0}));
    EXPECT_EQ(spline[32], (std::array<double, 3>{1, 2, 4})); // u = 2 on the second segment
    EXPECT_EQ(GraphicRecFlags(made[4]) & GRAPHIC_FLAG_NOT_EXPORTED, static_cast<DWORD>(GRAPHIC_FLAG_NOT_EXPORTED));
    EXPECT_EQ(GraphicRecFlags(made[3]) & GRAPHIC_FLAG_NOT_EXPORTED, 0u);
}

TEST_F(ImportTest, PointsWithAndWithoutSymbols) {
    ASSERT_EQ(Import([](CIgesDB* db) {
                  auto* symbol = static_cast<CIgesSubfigureDefinition*>(db->AddEntity(308));
                  symbol->SetName("CROSS");
                  auto* bar = static_cast<CIgesLine*>(symbol->AddMember(110));
                  bar->SetEnd({1, 0, 0});
                  auto* empty = static_cast<CIgesSubfigureDefinition*>(db->AddEntity(308));
                  empty->SetName("EMPTY");
                  auto* a = static_cast<CIgesPoint*>(db->AddEntity(116));
                  a->SetPoint({5, 6, 7});
                  a->SetSymbol(symbol);
                  auto* b = static_cast<CIgesPoint*>(db->AddEntity(116));
                  b->SetPoint({1, 2, 3});
                  b->SetSymbol(empty);
              }),
              1);
    std::vector<GraphicStruct*> inserts, points;
    for (GraphicStruct* g : Children(Model()))
        (GraphicRecKind(g) == GRAPHIC_KIND_INSERT ? inserts : points).push_back(g);
    ASSERT_EQ(inserts.size(), 1u);
    ASSERT_EQ(points.size(), 1u);
    MatrixStruct* m = InsertGetMatrix(inserts[0]);
    EXPECT_EQ(MatrixGetElement(m, 3, 0), 5);
    EXPECT_EQ(MatrixGetElement(m, 3, 2), 7);
    MatrixDispose(&m);
    EXPECT_EQ(GraphicRecRegenID(points[0]), RegenMethodFromName(app_, "KVW30POINT"));
    EXPECT_EQ(Property(points[0], 2), 2.5);
    EXPECT_EQ(Vertices(points[0])[0], (std::array<double, 3>{1, 2, 3}));
}

TEST_F(ImportTest, RationalCurvesKeepTheirWeights) {
    // A quarter circle of radius 3: weights 1, √2/2, 1.
    ASSERT_EQ(Import([](CIgesDB* db) {
                  auto* c = static_cast<CIgesRationalBSplineCurve*>(db->AddEntity(126));
                  c->SetUpperIndex(2);
                  c->SetDegree(2);
                  const double knots[] = {0, 0, 0, 1, 1, 1};
                  for (int i = 0; i < 6; ++i)
                      c->SetKnot(i, knots[i]);
                  const CIgesTriple poles[] = {{3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
                  for (int i = 0; i < 3; ++i) {
                      c->SetControlPoint(i, poles[i]);
                      c->SetWeight(i, i == 1 ? std::sqrt(0.5) : 1.0);
                  }
                  c->SetEndParameter(1);
                  c->SetPolynomial(false);
                  auto* p = static_cast<CIgesRationalBSplineCurve*>(db->AddEntity(126));
                  FillBSpline(p, 0);
                  p->SetUpperIndex(3);
                  p->SetDegree(3);
                  p->SetPolynomial(true);
              }),
              1);
    const auto made = Children(Model());
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(Property(made[0], 7), 1); // rational
    EXPECT_EQ(Property(made[1], 7), 0);
    EXPECT_EQ(Property(made[1], 9), 4);
    EXPECT_EQ(Property(made[1], 10), 8);
    const auto weights = ArrayProperty(made[0], 11), knots = ArrayProperty(made[0], 12);
    ASSERT_EQ(weights.size(), 3u);
    ASSERT_EQ(knots.size(), 6u);
    for (double t = 0; t <= 1.0; t += 0.125) {
        const auto p = EvaluateHostCurve(Vertices(made[0]), weights, knots, static_cast<int>(Property(made[0], 6)), t);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 3, 1e-12) << t;
    }
}

TEST_F(ImportTest, SubfiguresBlocksAndGroups) {
    const std::string longName(30, 'L');
    ASSERT_EQ(Import([&](CIgesDB* db) {
                  for (const char* name : {"PART", "PART", longName.c_str(), longName.c_str()}) {
                      auto* def = static_cast<CIgesSubfigureDefinition*>(db->AddEntity(308));
                      def->SetName(name);
                      static_cast<CIgesLine*>(def->AddMember(110))->SetEnd({1, 1, 0});
                      auto* instance = static_cast<CIgesSingularSubfigureInstance*>(db->AddEntity(408));
                      instance->SetDefinition(def);
                      instance->SetTranslation({10, 0, 0});
                      instance->SetScale(2);
                  }
                  auto* group = static_cast<CIgesAssociativityInstance*>(db->AddEntity(402));
                  group->SetForm(7);
                  for (int i = 0; i < 3; ++i)
                      group->AddEntity(AddLine(db, {0, double(i), 0}, {1, double(i), 0}));
                  auto* layer = static_cast<CIgesAssociativityInstance*>(db->AddEntity(402));
                  layer->SetForm(3);
              }),
              1);
    TableStruct* blocks = BlocksFromDrawing(d_);
    const std::string cut(24, 'L'), stem(20, 'L');
    for (const std::string& name : {std::string("PART"), std::string("PART_001"), cut, stem + "_001"})
        EXPECT_NE(BlocksFindBlock(blocks, name.c_str()), 0) << name;
    std::vector<std::string> inserted;
    int groups = 0;
    for (GraphicStruct* g : Children(Model())) {
        if (GraphicRecKind(g) == GRAPHIC_KIND_INSERT) {
            char block[64] = "";
            TableEntryGetName(blocks, InsertGetBlockID(g), block, sizeof block);
            inserted.push_back(block);
            // Translated by (10, 0, 0), then scaled by 2 about that point.
            MatrixStruct* m = InsertGetMatrix(g);
            EXPECT_EQ(MatrixGetElement(m, 0, 0), 2);
            EXPECT_EQ(MatrixGetElement(m, 3, 0), 10);
            MatrixDispose(&m);
        } else if (GraphicRecKind(g) == GRAPHIC_KIND_GROUP) {
            ++groups;
            EXPECT_EQ(GraphicCount(g), 3);
            EXPECT_EQ(GraphicGetMatrix(g), nullptr);
        }
    }
    // Each definition has a block of its own, even where two share a name.
    EXPECT_EQ(inserted, (std::vector<std::string>{"PART", "PART_001", cut, stem + "_001"}));
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(TraceCount(""), 1); // the 402 of form 3
}

TEST_F(ImportTest, DrawingsBecomePrintSpacesWithViewports) {
    auto build = [](CIgesDB* db) {
        auto* drawing = static_cast<CIgesDrawing*>(db->AddEntity(404)); // no size: 11 x 8.5
        NameEntity(drawing, "Sheet");
        CIgesView* plain = drawing->AddView(); // no planes: the drawing's size at its origin
        plain->SetScale(1);
        drawing->SetViewOrigin(0, {1, 2});
        CIgesView* framed = drawing->AddView();
        framed->SetScale(0.25);
        const double planes[4][4] = {{1, 0, 0, -100}, {0, 1, 0, 50}, {1, 0, 0, 100}, {0, 1, 0, -50}};
        for (int i = 0; i < 4; ++i) {
            CIgesPlane* p = framed->CreatePlane(i);
            p->SetA(planes[i][0]);
            p->SetB(planes[i][1]);
            p->SetC(planes[i][2]);
            p->SetD(planes[i][3]);
        }
        NameEntity(framed, "Front");
        auto* note = static_cast<CIgesLine*>(drawing->AddAnnotation(110));
        note->SetEnd({11, 0, 0});
    };
    for (int i = 0; i < 3; ++i)
        NamedViewNew(d_, ("Old" + std::to_string(i)).c_str());
    NamedViewNew(d_, "View_4");
    ASSERT_EQ(Import(build), 1);
    EXPECT_EQ(GraphicCount(Model()), 0);
    char name[64] = "";
    DrawingGetPrintSpaceName(d_, 1, name, sizeof name);
    EXPECT_STREQ(name, "Sheet");
    EXPECT_EQ(DrawingGetActivePaperSpace(d_), 1);
    EXPECT_EQ(PageMax(), std::make_pair(11.0, 8.5));
    const auto page = Children(DrawingGetPrintSpaceGraphic(d_, 1));
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(GraphicRecKind(page[0]), GRAPHIC_KIND_CUSTOM);
    // The plain view: the drawing's size at its origin.
    ASSERT_EQ(GraphicRecKind(page[1]), GRAPHIC_KIND_VIEWPORT);
    const auto corners = Vertices(page[1]);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0][0], 1);
    EXPECT_EQ(corners[0][1], 2);
    EXPECT_EQ(corners[2][0], 12);
    EXPECT_EQ(corners[2][1], 10.5);
    EXPECT_EQ(StyleName(page[1]), "$INVISIBLE");
    EXPECT_NE(TableEntryGetIDFirst(ViewGetHandle(d_), nullptr, "View_5"), 0); // 3 + 1 taken
    // The framed view: 200 x 100 at a quarter; the host fits the extents, so no fixed scale.
    const auto framed = Vertices(page[2]);
    EXPECT_NEAR(framed[2][0] - framed[0][0], 50, 1e-9);
    EXPECT_NEAR(framed[2][1] - framed[0][1], 25, 1e-9);
    EXPECT_EQ(ViewportGraphicGetVisibleLayer(page[2], "Front"), 1);
    EXPECT_EQ(ViewportGraphicGetVisibleLayer(page[2], "0"), 1);

    // A second import: a new print space.
    ASSERT_EQ(Import(build, "again.igs"), 1);
    DrawingGetPrintSpaceName(d_, 2, name, sizeof name);
    EXPECT_STREQ(name, "Sheet");
    EXPECT_EQ(DrawingGetActivePaperSpace(d_), 1);

    // The same file read again into a new drawing, the module still loaded: its sheet is the drawing's
    // first, active print space, not a second one beside an empty first.
    HostDrawingClose(&d_);
    d_ = HostDrawingNew(app_);
    ASSERT_EQ(Read(File("again.igs")), 1);
    DrawingGetPrintSpaceName(d_, 1, name, sizeof name);
    EXPECT_STREQ(name, "Sheet");
    EXPECT_EQ(DrawingGetActivePaperSpace(d_), 1);
    EXPECT_EQ(Children(DrawingGetPrintSpaceGraphic(d_, 1)).size(), 3u);
}

// A drawing's size or a view that holds a number that is not finite is left out (the page keeps its
// default size), and so is a view placed at one; its annotations still come in.
TEST_F(ImportTest, DrawingPartsHoldingNumbersThatAreNotFiniteAreLeftOut) {
    FileBuilder f;
    const int plane = f.Add(108, "108,0.,1.,0.,1.0E400,0,0.,0.,0.,0.;");
    const int framed = f.Add(410, "410,1,1.," + std::to_string(plane) + ",0,0,0,0,0;");
    const int plain = f.Add(410, "410,2,1.,0,0,0,0,0,0;");
    const int note = f.Add(110, "110,0.,0.,0.,11.,0.,0.;");
    const int size = f.Add(406, "406,2,1.0E400,5.;", 16);
    f.Add(404, "404,2," + std::to_string(framed) + ",0.,0.," + std::to_string(plain) + ",1.0E400,0.,1," +
                   std::to_string(note) + ",0,1," + std::to_string(size) + ";");
    translatortest::WriteFile(File("drawing.igs"), f.Build());
    ASSERT_EQ(Read(File("drawing.igs")), 1);
    EXPECT_EQ(PageMax(), std::make_pair(11.0, 8.5));
    const auto page = Children(DrawingGetPrintSpaceGraphic(d_, 1));
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(GraphicRecKind(page[0]), GRAPHIC_KIND_CUSTOM);
    EXPECT_EQ(TraceCount("Object type 406 holds a number that is not finite: skipped."), 1);
    EXPECT_EQ(TraceCount("Object type 410 refers to a number that is not finite: skipped."), 1);
    EXPECT_EQ(TraceCount("A view of a drawing is placed at a number that is not finite: skipped."), 1);
    EXPECT_EQ(TraceCount("3 objects holding numbers that are not finite were skipped."), 1);
}

TEST_F(ImportTest, FailuresAndCancel) {
    EXPECT_EQ(Read(File("missing.igs")), FILTER_ERR_NOT_OPEN);
    for (const char* name : {"first_line_82_cols.iges", "first_line_without_80_cols.iges"}) {
        EXPECT_EQ(Read(std::string(GX_SAMPLES_DIR) + "/iges/" + name), FILTER_ERR_VALUE) << name;
        EXPECT_EQ(GraphicCount(Model()), 0) << name;
    }
    HostMeterCancelAt(3);
    EXPECT_EQ(Import([](CIgesDB* db) {
                  for (int i = 0; i < 10; ++i)
                      AddLine(db, {0, 0, 0}, {double(i), 0, 0});
              }),
              FILTER_ERR_CANCELLED);
    EXPECT_EQ(GraphicCount(Model()), 3);
}

// Files that are cut short or are no IGES file at all fail before anything reaches the drawing: every
// shared sample cut at 99% ends early (and so does the fuzz targets' truncated.igs, cut inside its
// Parameter section), random bytes and text are of no IGES format.
TEST_F(ImportTest, TruncatedAndForeignFilesImportNothing) {
    struct Case {
        std::string what;
        std::string bytes;
        int result;
    };
    std::vector<Case> cases;
    for (const char* name : {"sample_curves.igs", "single_rounded_cube.igs", "unit_sphere.igs", "RLF_12545.igs"}) {
        const std::string path = SamplePath(name);
        REQUIRE_SAMPLE(path);
        const std::string whole = translatortest::ReadFile(path);
        cases.push_back({name, whole.substr(0, whole.size() * 99 / 100), FILTER_ERR_EOF});
    }
    std::string noise(3000, '\0');
    unsigned state = 12345;
    for (char& c : noise)
        c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    cases.push_back({"truncated.igs", LoadFile(std::string(GX_TEST_DATA_DIR) + "/truncated.igs"), FILTER_ERR_EOF});
    cases.push_back({"random bytes", noise, FILTER_ERR_FORMAT});
    cases.push_back({"an OBJ file", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", FILTER_ERR_FORMAT});
    for (const Case& c : cases) {
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        translatortest::WriteFile(File("refused.igs"), c.bytes);
        EXPECT_EQ(Read(File("refused.igs")), c.result) << c.what;
        EXPECT_EQ(GraphicCount(Model()), 0) << c.what;
        EXPECT_EQ(Variable(DRAWING_VAR_UNIT_NAME), "in") << c.what;
    }
}

// The blocks and inserts below a graphic, each block's content counted once.
struct BlockCensus {
    std::set<GraphicStruct*> blocks;
    int inserts = 0;
    int graphics = 0;
};

void CountBelow(GraphicStruct* parent, BlockCensus& census) {
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(parent, &pos); g; g = GraphicNext(parent, &pos)) {
        ++census.graphics;
        if (GraphicRecKind(g) == GRAPHIC_KIND_INSERT) {
            ++census.inserts;
            GraphicStruct* block = InsertGetBlockGraphic(g);
            if (block && census.blocks.insert(block).second) CountBelow(block, census);
        }
        CountBelow(g, census);
    }
}

// An entity that more than one other references is converted once, into a block inserted wherever it
// is referenced: 22 levels of composite curves each holding the one below twice (6 KB) make 22 blocks
// of two inserts each, not four million lines. The small file of 8 levels is the fuzz targets'.
TEST_F(ImportTest, SharedReferencesBecomeOneBlockEach) {
    struct Case {
        const char* what;
        std::string text;
        int levels;
    } cases[] = {{"22 levels", SharedFile(22), 22},
                 {"shared_references.igs", LoadFile(std::string(GX_TEST_DATA_DIR) + "/shared_references.igs"), 8}};
    for (const Case& c : cases) {
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        translatortest::WriteFile(File("shared.igs"), c.text);
        ASSERT_EQ(Read(File("shared.igs")), 1) << c.what;
        const auto model = Children(Model());
        ASSERT_EQ(model.size(), 1u) << c.what;
        BlockCensus census;
        CountBelow(Model(), census);
        EXPECT_EQ(census.blocks.size(), static_cast<size_t>(c.levels)) << c.what;
        EXPECT_EQ(census.inserts, 2 * c.levels) << c.what;
        EXPECT_EQ(census.graphics, 3 * c.levels + 1) << c.what;
    }

    // A line held by a composite curve and by two groups: one block, three inserts.
    FileBuilder f;
    const int line = f.Add(110, "110,0.,0.,0.,1.,2.,3.;");
    f.Add(102, "102,1," + std::to_string(line) + ";");
    f.Add(402, "402,1," + std::to_string(line) + ";", 1);
    f.Add(402, "402,1," + std::to_string(line) + ";", 1);
    HostDrawingClose(&d_);
    d_ = HostDrawingNew(app_);
    translatortest::WriteFile(File("groups.igs"), f.Build());
    ASSERT_EQ(Read(File("groups.igs")), 1);
    ASSERT_EQ(Children(Model()).size(), 3u);
    BlockCensus census;
    CountBelow(Model(), census);
    ASSERT_EQ(census.blocks.size(), 1u);
    EXPECT_EQ(census.inserts, 3);
    const auto content = Children(*census.blocks.begin());
    ASSERT_EQ(content.size(), 1u);
    EXPECT_EQ(Vertices(content[0]), (std::vector<std::array<double, 3>>{{0, 0, 0}, {1, 2, 3}}));
}

// Files are read as deep as a drawing nests its graphics (HOST_MAX_NESTING levels, the top-level
// ones at the first, each reference one further down): a chain of subfigures and their instances, or
// of composite curves, reaching the bound comes in whole, as does the fuzz targets' small deep file;
// one level more is refused before anything is imported, and so is a chain of 50000 (12 MB), in one
// linear pass.
TEST_F(ImportTest, FilesNestedToTheDrawingsBoundAreRead) {
    struct Case {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"subfigures to the bound", NestedFile(HOST_MAX_NESTING - 2, true), 1},
        {"composite curves to the bound", NestedFile(HOST_MAX_NESTING - 1, false), 1},
        {"deep_references.igs", LoadFile(std::string(GX_TEST_DATA_DIR) + "/deep_references.igs"), 1},
        {"subfigures past the bound", NestedFile(HOST_MAX_NESTING, true), FILTER_ERR_FORMAT},
        {"composite curves past the bound", NestedFile(HOST_MAX_NESTING, false), FILTER_ERR_FORMAT},
        {"50000 subfigures", NestedFile(50000, true), FILTER_ERR_FORMAT},
    };
    for (const Case& c : cases) {
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        translatortest::WriteFile(File("deep.igs"), c.text);
        EXPECT_EQ(Read(File("deep.igs")), c.result) << c.what;
        EXPECT_EQ(GraphicCount(Model()), c.result == 1 ? 1 : 0) << c.what;
        if (c.result != 1) continue;
        // The line at the bottom, within the host's walks.
        const HostInsertMeasure m = HostMeasureInserts(Model());
        EXPECT_LE(m.depth, HOST_MAX_NESTING) << c.what;
        EXPECT_GE(m.depth, c.what == std::string("deep_references.igs") ? 2 : HOST_MAX_NESTING - 1) << c.what;
    }
}

// A subfigure definition that holds others directly (no instance between them) places each where it
// holds it, as Open CASCADE does: an instance of the outer one shows the line of the innermost. One
// that holds itself is cut there.
TEST_F(ImportTest, DefinitionsHeldDirectlyStandWhereTheyAreHeld) {
    FileBuilder f;
    const int line = f.Add(110, "110,0.,0.,0.,4.,3.,0.;");
    f.Last().status = "00010000";
    const int inner = f.Add(308, "308,0,5HINNER,1," + std::to_string(line) + ";");
    f.Last().status = "00010200";
    const int outer = f.Add(308, "308,0,5HOUTER,1," + std::to_string(inner) + ";");
    f.Last().status = "00010200";
    f.Add(408, "408," + std::to_string(outer) + ",10.,0.,0.,1.;");
    translatortest::WriteFile(File("held.igs"), f.Build());
    ASSERT_EQ(Read(File("held.igs")), 1);
    TableStruct* blocks = BlocksFromDrawing(d_);
    const auto model = Children(Model());
    ASSERT_EQ(model.size(), 1u);
    ASSERT_EQ(GraphicRecKind(model[0]), GRAPHIC_KIND_INSERT);
    const auto held = Children(InsertGetBlockGraphic(model[0]));
    ASSERT_EQ(held.size(), 1u);
    ASSERT_EQ(GraphicRecKind(held[0]), GRAPHIC_KIND_INSERT);
    EXPECT_EQ(InsertGetBlockID(held[0]), BlocksFindBlock(blocks, "INNER"));
    const auto lines = Children(InsertGetBlockGraphic(held[0]));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Vertices(lines[0]), (std::vector<std::array<double, 3>>{{0, 0, 0}, {4, 3, 0}}));
    if (HaveOcctChecker()) {
        const OcctReport r = RunOcct(File("held.igs"));
        EXPECT_EQ(r.edges, 1);
        ASSERT_TRUE(r.hasBox);
        EXPECT_NEAR(r.box[3], 14, 1e-6); // millimetres, moved by the instance
    }

    // A definition that holds itself, under an instance: its other member only.
    FileBuilder self;
    self.Add(110, "110,0.,0.,0.,1.,0.,0.;");
    self.Last().status = "00010000";
    self.Add(308, "308,0,4HSELF,2,1,3;");
    self.Last().status = "00010200";
    self.Add(408, "408,3,0.,0.,0.,1.;");
    HostDrawingClose(&d_);
    d_ = HostDrawingNew(app_);
    translatortest::WriteFile(File("self.igs"), self.Build());
    ASSERT_EQ(Read(File("self.igs")), 1);
    const auto top = Children(Model());
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(Children(InsertGetBlockGraphic(top[0])).size(), 1u);
}

// A sectioned area's boundaries are its hatch's outlines: converted in full where they are used, so
// that two areas over one boundary are both hatched. Boundaries that repeat their parts past a few
// conversions per entity of the file leave the area out (traced); the rest of the file comes in.
TEST_F(ImportTest, HatchOutlinesAreConvertedInFullWithinABudget) {
    FileBuilder f;
    const int square = f.Add(106, "106,1,5,0.,0.,0.,4.,0.,4.,4.,0.,4.,0.,0.;", 63);
    f.Add(230, "230," + std::to_string(square) + ",1,0.,0.,0.,1.,0.,0;");
    f.Add(230, "230," + std::to_string(square) + ",1,0.,0.,0.,2.,0.,0;");
    translatortest::WriteFile(File("areas.igs"), f.Build());
    ASSERT_EQ(Read(File("areas.igs")), 1);
    const auto hatches = Children(Model());
    ASSERT_EQ(hatches.size(), 2u);
    for (GraphicStruct* h : hatches)
        EXPECT_EQ(Vertices(h).size(), 5u);

    HostDrawingClose(&d_);
    d_ = HostDrawingNew(app_);
    ASSERT_EQ(Read(std::string(GX_TEST_DATA_DIR) + "/shared_outline.igs"), 1);
    EXPECT_EQ(GraphicCount(Model()), 0);
    EXPECT_EQ(TraceCount("A sectioned area whose boundaries repeat their parts too often: skipped."), 1);
}

TEST_F(ImportTest, CyclesEndWithoutRecursion) {
    // A subfigure whose composite curve holds an instance of the subfigure itself, under a
    // top-level instance; and two composite curves that hold each other, in a subfigure.
    FileBuilder selfRef;
    selfRef.Add(308, "308,0,4HLOOP,1,3;");
    selfRef.Last().status = "00010200";
    selfRef.Add(102, "102,1,5;");
    selfRef.Last().status = "00010000";
    selfRef.Add(408, "408,1,0.,0.,0.,1.;");
    selfRef.Last().status = "00010000";
    selfRef.Add(408, "408,1,0.,0.,0.,1.;");
    FileBuilder mutual;
    mutual.Add(102, "102,1,3;");
    mutual.Add(102, "102,2,1,5;");
    mutual.Add(110, "110,0.,0.,0.,1.,1.,0.;");
    mutual.Add(308, "308,0,4HPAIR,1,1;");
    mutual.Add(408, "408,7,0.,0.,0.,1.;");
    for (const FileBuilder* b : {&selfRef, &mutual}) {
        std::ofstream(File("cycle.igs"), std::ios::binary) << b->Build();
        const int result = Read(File("cycle.igs"));
        EXPECT_TRUE(result == 1 || result == FILTER_ERR_VALUE) << result;
    }
}

} // namespace import_test
} // namespace igestest
