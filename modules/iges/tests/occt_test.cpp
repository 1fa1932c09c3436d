// Open CASCADE reads what we write, and we read what it writes: the same entities, no fail message,
// the same bounding boxes and colours.
#include "igesfixtures.h"
#include "igesocct.h"
#include "igessample.h"

#include <fstream>

using namespace IgesLib;
using namespace igestest;

namespace {

// Every kind of curve, with matrices (one of them chained through a composite).
void BuildCurves(CIgesDB* db) {
    auto* arc = static_cast<CIgesCircularArc*>(db->AddEntity(100));
    arc->SetZT(2);
    arc->SetCenter({1, 1});
    arc->SetStart({3, 1});
    arc->SetEnd({1, 3});
    arc->SetMatrix(Rotation(45, 0, 0, 1));
    auto* conic = static_cast<CIgesConicArc*>(db->AddEntity(104));
    conic->SetA(1);
    conic->SetC(4);
    conic->SetF(-4);
    conic->SetStart({2, 0});
    conic->SetEnd({-2, 0});
    auto* points = static_cast<CIgesCopiousData*>(db->AddEntity(106));
    points->SetForm(12);
    for (int i = 0; i < 5; ++i)
        points->AddPoint(CIgesTriple(i, i * i, -i));
    auto* line = static_cast<CIgesLine*>(db->AddEntity(110));
    line->SetStart({-5, 0, 0});
    line->SetEnd({5, 6, 7});
    auto* spline = static_cast<CIgesParametricSplineCurve*>(db->AddEntity(112));
    spline->SetDimension(3);
    spline->SetDegree(3);
    spline->SetCurveType(3);
    spline->SetSegmentCount(2);
    spline->SetBreakpoint(0, 0);
    spline->SetBreakpoint(1, 1);
    spline->SetBreakpoint(2, 2);
    spline->SetCoefficientA(0, {0, 0, 10});
    spline->SetCoefficientB(0, {1, 0, 0});
    spline->SetCoefficientC(0, {0, 1, 0});
    spline->SetCoefficientA(1, {1, 1, 10});
    spline->SetCoefficientB(1, {1, 2, 0});
    spline->SetCoefficientD(1, {0, 0, 1});
    spline->SetEndPoint({2, 3, 11});
    auto* bspline = static_cast<CIgesRationalBSplineCurve*>(db->AddEntity(126));
    FillBSpline(bspline, -3);
    bspline->SetMatrix(Rotation(-20, 2, 0, 0));
    auto* comp = static_cast<CIgesCompositeCurve*>(db->AddEntity(102));
    auto* a = static_cast<CIgesLine*>(comp->AddCurve(110));
    a->SetStart({0, 0, 20});
    a->SetEnd({4, 0, 20});
    a->SetMatrix(Rotation(90, 0, 0, 0));
    auto* b = static_cast<CIgesLine*>(comp->AddCurve(110));
    b->SetStart({0, 4, 20});
    b->SetEnd({4, 4, 20});
    comp->SetMatrix(Rotation(10, 1, 1, 1));
    auto* point = static_cast<CIgesPoint*>(db->AddEntity(116));
    point->SetPoint({-7, -8, -9});
}

// Writes the database, reads the file back (for our census and our view of the geometry), and has
// Open CASCADE load it.
void CheckWritten(CIgesDB* built, const std::string& name, bool compareBox) {
    const std::string text = WriteText(built);
    const std::string path = ScratchPath(name + ".igs");
    std::ofstream(path, std::ios::binary) << text;
    DbHolder ours(ReadText(text));
    const OcctReport r = RunOcct(path);
    EXPECT_EQ(r.status, 0) << name;
    const auto fails = UnexpectedFails(r);
    EXPECT_TRUE(fails.empty()) << name << ": " << (fails.empty() ? "" : fails[0]);
    EXPECT_EQ(r.census, AsOcctCounts(CensusOf(ours.db))) << name;
    if (compareBox) ExpectSameBox(SampleDatabase(ours.db), Millimetres(ours.db), r, name);
}

TEST(IgesOpenCascade, LoadsEveryFileWeWrite) {
    GX_REQUIRE_OCCT();
    for (const Fixture& f : Fixtures()) {
        DbHolder db;
        f.build(db.db);
        const bool geometry = std::string(f.name) == "composite" || std::string(f.name) == "shared_attributes" ||
                              std::string(f.name) == "line_fonts";
        CheckWritten(db.db, f.name, geometry);
    }
    DbHolder curves;
    BuildCurves(curves.db);
    CheckWritten(curves.db, "curves", true);
}

TEST(IgesOpenCascade, ColoursComeBackAsWritten) {
    GX_REQUIRE_OCCT();
    const int colours[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FFFF, 0x336699, 0x010203, 0xFEFDFC, 0x7F8081};
    DbHolder db;
    for (size_t i = 0; i < std::size(colours); ++i) {
        auto* line = static_cast<CIgesLine*>(db->AddEntity(110));
        line->SetStart({0, double(i), 0});
        line->SetEnd({1, double(i), 0});
        line->SetColor(colours[i]);
    }
    const std::string path = ScratchPath("colours.igs");
    std::ofstream(path, std::ios::binary) << WriteText(db.db);
    OcctReport r = RunOcct(path, "--colors");
    ASSERT_EQ(r.status, 0);
    std::sort(r.colors.begin(), r.colors.end());
    std::vector<int> expected(std::begin(colours), std::end(colours));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(r.colors, expected);
}

// The samples and the files Open CASCADE wrote (tests/data/occt, with the DRAW scripts that made
// them) read with its census.
TEST(IgesOpenCascade, CensusOfFilesFromOtherPrograms) {
    GX_REQUIRE_OCCT();
    std::vector<std::string> paths;
    for (const char* name : {"sample_curves.igs", "single_rounded_cube.igs", "unit_sphere.igs", "RLF_12545.igs"})
        paths.push_back(std::string(GX_SAMPLES_DIR) + "/iges/" + name);
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GX_TEST_DATA_DIR) + "/occt"))
        if (entry.path().extension() == ".igs") paths.push_back(entry.path().string());
    for (const char* name : {"kinds_surfaces.igs", "kinds_solids.igs"})
        paths.push_back(std::string(GX_TEST_DATA_DIR) + "/" + name);
    for (const std::string& path : paths) {
        if (!std::filesystem::exists(path)) continue;
        DbHolder db;
        ASSERT_EQ(db->Read(path.c_str()), 0) << path;
        const OcctReport r = RunOcct(path);
        EXPECT_EQ(r.census, AsOcctCounts(CensusOf(db.db))) << path;
    }
}

// A matrix whose own matrix field names another: we compose the two as the published definition of
// the matrix entity says. Open CASCADE 7.6 loads the file without complaint but applies only the
// first matrix; its box is checked against that reading, so that a version that composes shows up.
TEST(IgesOpenCascade, ChainedMatrices) {
    GX_REQUIRE_OCCT();
    const std::string chained = std::string(GX_TEST_DATA_DIR) + "/chained_matrix.igs";
    DbHolder db;
    ASSERT_EQ(db->Read(chained.c_str()), 0);
    const OcctReport r = RunOcct(chained);
    EXPECT_TRUE(UnexpectedFails(r).empty());
    EXPECT_EQ(r.census, CensusOf(db.db));
    // Ours: the line (1,0,0)-(2,0,0) and the unit circle turned a quarter, raised 5 and moved 10.
    const Box ours = SampleDatabase(db.db);
    EXPECT_NEAR(ours.lo[0], 9, 1e-9);
    EXPECT_NEAR(ours.hi[0], 11, 1e-9);
    EXPECT_NEAR(ours.hi[1], 2, 1e-9);
    EXPECT_NEAR(ours.lo[2], 5, 1e-9);
    // Open CASCADE's: the same without the outer move.
    Box inner = ours;
    inner.lo[0] -= 10;
    inner.hi[0] -= 10;
    ExpectSameBox(inner, Millimetres(db.db), r, "chained matrices as Open CASCADE 7.6 reads them");
}

} // namespace

namespace {

// Open CASCADE's solids, read by us, written by us and given back to it: the same shape (faces,
// shells, solids, box, area and volume) as the file it wrote.
TEST(IgesOpenCascade, SolidsComeBackWhole) {
    GX_REQUIRE_OCCT();
    const std::string dir = std::string(GX_TEST_DATA_DIR) + "/occt/";
    for (const char* shape : {"box", "cylinder", "sphere_hole", "torus"}) {
        for (const char* mode : {"_faces", "_brep"}) {
            const std::string name = std::string(shape) + mode;
            const OcctReport original = RunOcct(dir + name + ".igs");
            DbHolder db;
            ASSERT_EQ(db->Read((dir + name + ".igs").c_str()), 0) << name;
            const std::string path = ScratchPath(name + "_ours.igs");
            std::ofstream(path, std::ios::binary) << WriteText(db.db);
            const OcctReport ours = RunOcct(path);
            EXPECT_TRUE(UnexpectedFails(ours).empty()) << name << ": " << ours.fails[0];
            EXPECT_EQ(ours.valid, 1) << name;
            EXPECT_EQ(ours.faces, original.faces) << name;
            EXPECT_EQ(ours.shells, original.shells) << name;
            EXPECT_EQ(ours.solids, original.solids) << name;
            ASSERT_TRUE(ours.hasBox && original.hasBox) << name;
            double diagonal = 0;
            for (int i = 0; i < 3; ++i)
                diagonal += (original.box[3 + i] - original.box[i]) * (original.box[3 + i] - original.box[i]);
            diagonal = std::sqrt(diagonal);
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(ours.box[i], original.box[i], 1e-9 * diagonal) << name << " box " << i;
            EXPECT_NEAR(ours.area, original.area, 1e-9 * original.area) << name;
            EXPECT_NEAR(ours.volume, original.volume, 1e-9 * std::max(1.0, original.volume)) << name;
        }
    }
}

// Kinds Open CASCADE's writer does not make, from files made by hand and from databases built
// through the public classes: they load with our census, and where it makes shapes of them they lie
// where ours do.
TEST(IgesOpenCascade, KindsItDoesNotWrite) {
    GX_REQUIRE_OCCT();
    for (const char* name : {"kinds_surfaces.igs", "kinds_solids.igs"}) {
        const std::string file = std::string(GX_TEST_DATA_DIR) + "/" + name;
        DbHolder db;
        ASSERT_EQ(db->Read(file.c_str()), 0) << name;
        const OcctReport r = RunOcct(file);
        EXPECT_TRUE(UnexpectedFails(r).empty()) << name;
        EXPECT_EQ(r.census, AsOcctCounts(CensusOf(db.db))) << name;
        // Written by us, it loads the same way.
        const std::string path = ScratchPath(std::string("ours_") + name);
        std::ofstream(path, std::ios::binary) << WriteText(db.db);
        const OcctReport back = RunOcct(path);
        EXPECT_TRUE(UnexpectedFails(back).empty()) << name;
        DbHolder again;
        ASSERT_EQ(again->Read(path.c_str()), 0);
        EXPECT_EQ(back.census, AsOcctCounts(CensusOf(again.db))) << name;
        if (std::string(name) == "kinds_surfaces.igs") {
            ExpectSameBox(SampleDatabase(db.db), Millimetres(db.db), r, name);
            ExpectSameBox(SampleDatabase(db.db), Millimetres(db.db), back, name);
        }
    }

    // Every primitive built through the public classes.
    DbHolder built;
    static_cast<CIgesBlock*>(built->AddEntity(150))->SetLengthX(4);
    static_cast<CIgesRightAngularWedge*>(built->AddEntity(152))->SetLengthX(3);
    auto* cylinder = static_cast<CIgesRightCircularCylinder*>(built->AddEntity(154));
    cylinder->SetHeight(2);
    cylinder->SetRadius(1);
    cylinder->SetAxis({0, 0, 1});
    built->AddEntity(156);
    built->AddEntity(158);
    built->AddEntity(160);
    auto* rev = static_cast<CIgesSolidOfRevolution*>(built->AddEntity(162));
    auto* profile = static_cast<CIgesLine*>(rev->SetCurve(110));
    profile->SetStart({1, 0, 0});
    profile->SetEnd({2, 0, 1});
    auto* ext = static_cast<CIgesSolidOfLinearExtrusion*>(built->AddEntity(164));
    auto* circle = static_cast<CIgesCircularArc*>(ext->SetCurve(100));
    circle->SetStart({1, 0});
    circle->SetEnd({1, 0});
    built->AddEntity(168);
    CheckWritten(built.db, "primitives", false);
}

// A parametric spline surface of known patches: the surface Open CASCADE makes of our file passes
// through the patch corners (the polynomials at the breakpoints).
TEST(IgesOpenCascade, ParametricSplineSurfacePassesThroughItsCorners) {
    GX_REQUIRE_OCCT();
    DbHolder db;
    auto* s = static_cast<CIgesParametricSplineSurface*>(db->AddEntity(114));
    const double tu[] = {0, 1, 3}, tv[] = {0, 2, 3, 5};
    s->SetBoundaryType(3);
    s->SetPatchType(1);
    s->SetUSegmentCount(2);
    s->SetVSegmentCount(3);
    for (int i = 0; i <= 2; ++i)
        s->SetUBreakpoint(i, tu[i]);
    for (int j = 0; j <= 3; ++j)
        s->SetVBreakpoint(j, tv[j]);
    // x = u, y = v, z = u^2 + u v + v^3 / 10, in each patch's own s = u - TU(i), t = v - TV(j).
    auto z = [](double u, double v) { return u * u + u * v + 0.1 * v * v * v; };
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double u = tu[i], v = tv[j];
            s->SetCoefficientA(i, j, {u, v, z(u, v)});
            s->SetCoefficientB(i, j, {1, 0, 2 * u + v});
            s->SetCoefficientC(i, j, {0, 0, 1});
            s->SetCoefficientE(i, j, {0, 1, u + 0.3 * v * v});
            s->SetCoefficientF(i, j, {0, 0, 1});
            s->SetCoefficientK(i, j, {0, 0, 0.3 * v});
            s->SetCoefficientP(i, j, {0, 0, 0.1});
        }
    }
    const std::string path = ScratchPath("spline_surface.igs");
    std::ofstream(path, std::ios::binary) << WriteText(db.db);
    std::string points;
    const double mm = Millimetres(db.db);
    for (double u : tu)
        for (double v : tv)
            points += " --point " + std::to_string(u * mm) + " " + std::to_string(v * mm) + " " +
                      std::to_string(z(u, v) * mm);
    const OcctReport r = RunOcct(points.substr(1) + " '" + path + "'");
    EXPECT_TRUE(UnexpectedFails(r).empty());
    EXPECT_EQ(r.faces, 1);
    ASSERT_EQ(r.distances.size(), 12u);
    for (double d : r.distances)
        EXPECT_LT(d, 1e-9 * 36.5 * mm);
}

} // namespace
