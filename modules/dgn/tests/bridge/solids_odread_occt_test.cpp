// Each solid kind the bridge writes as a 3DSOLID (solid mode 1) saved as DXF, loaded by the toolkit and
// read by the host's DWG translator into the host's 3D modeller: the body has the faces, volume, area
// and box of Open CASCADE's own shape built from the same DGN values.
#include "solidfixture.h"

#include "commandtest.h"
#include "dwgtranslator.h"
#include "shapemeasure.h"

#include <coredb.h>
#include <hostapp.h>
#include <modeler3d.h>
#include <tracelib.h>

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace bridge_solids_odread_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;
using Dgn8::Point3D;

constexpr double kPi = std::numbers::pi;

using shapetest::Measure;
using shapetest::Measured;

TopoDS_Face Polygon(const std::vector<gp_Pnt>& corners) {
    BRepBuilderAPI_MakePolygon polygon;
    for (const gp_Pnt& p : corners)
        polygon.Add(p);
    polygon.Close();
    return BRepBuilderAPI_MakeFace(polygon.Wire(), Standard_True);
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BridgeSolidsThroughOdread : public Bridge {
protected:
    void SetUp() override {
        Bridge::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("gx-solidodread-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        HostSetHomeDir(dir_.string());
        HostResetApplication();
        HostSet3DModelerAvailable(true);
        HostTraceClear();
        d_ = HostDrawingNew(AppGetCurrentApp());
    }
    void TearDown() override {
        if (d_) HostDrawingClose(&d_);
        HostResetApplication();
        HostSetHomeDir("");
        std::filesystem::remove_all(dir_);
        Bridge::TearDown();
    }
    // Model 0 of the design converted in solid mode 1, saved as DXF, loaded and read by ODREAD: the
    // bodies of model space in order.
    std::vector<const ModelerBody*> Bodies(DesignBuilder& b) {
        RecordingTuner caller;
        caller.answers["GetSolidMode"] = 1;
        auto converted = Convert(b, &caller);
        EXPECT_EQ(converted->code, 0u);
        for (const auto& [code, id] : caller.errors)
            ADD_FAILURE() << "element " << id << " gave " << code;
        const std::string path = (dir_ / "solids.dxf").string();
        EXPECT_TRUE(converted->db && TkSaveFile(converted->db, path.c_str(), 0, 7, 1, 12, 1, 1)) << TkLastError();
        TkAcceptAllVersions(1);
        TkDatabase* loaded = TkLoadFile(path.c_str(), 1, 0);
        EXPECT_NE(loaded, nullptr) << TkLastError();
        if (!loaded) return {};
        EXPECT_EQ(ODREAD("x", loaded, d_, nullptr, 10), DWGTRANSLATOR_OK);
        TkCloseDatabase(loaded);
        for (const HostTraceLine& line : HostTraceLines())
            if (line.source == "ODREAD") ADD_FAILURE() << line.text;
        std::vector<const ModelerBody*> bodies;
        HostPosition pos = 0;
        GraphicStruct* root = DrawingGetModelRoot(d_);
        for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos))
            bodies.push_back(GraphicGetAcisProperty(g));
        return bodies;
    }
    std::filesystem::path dir_;
    DrawingStruct* d_ = nullptr;
};

TEST_F(BridgeSolidsThroughOdread, EachKindHasTheMeasuresOfOpenCascadesShape) {
    struct Kind {
        const char* name;
        TopoDS_Shape shape;
        TopoDS_Shape hole; // a face cut out of the shape's only face
    };
    std::vector<Kind> kinds;
    DesignBuilder b;

    // A cylinder of radius 2 from (10, 0, 0) up 5.
    Dgn8::ConeValues cylinder;
    cylinder.firstCenter = {10, 0, 0};
    cylinder.secondCenter = {10, 0, 5};
    cylinder.firstRadius = cylinder.secondRadius = 2;
    b.Cone(cylinder).Id(100);
    kinds.push_back({"cylinder", BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(10, 0, 0), gp::DZ()), 2, 5).Shape(), {}});

    // A cone from radius 2 to 1 up 4. (The bridge hands the converter circles only; the host's DWG
    // translator's own tests read elliptical cones.)
    Dgn8::ConeValues cone;
    cone.firstCenter = {0, 10, 0};
    cone.secondCenter = {0, 10, 4};
    cone.firstRadius = 2;
    cone.secondRadius = 1;
    b.Cone(cone).Id(101);
    kinds.push_back({"cone", BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(0, 10, 0), gp::DZ()), 2, 1, 4).Shape(), {}});

    // A solid of projection of the square of side 2 about the z axis, up 4.
    b.Begin3DObject(19, 0, 1).Vertices(6, solidtest::Square(0)).Vertices(6, solidtest::Square(4));
    for (size_t i = 0; i < 4; ++i) {
        const Point3D p = solidtest::Square(0)[i];
        b.Line(p, {p.x, p.y, 4}).Class(4);
    }
    b.End().Id(102);
    kinds.push_back({"projection", BRepPrimAPI_MakePrism(Polygon({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}),
                                                         gp_Vec(0, 0, 4))
                                       .Shape(),
                     {}});

    // A solid of revolution: a square standing on its corner in the plane y = 0, its centre 4 from the
    // z axis, turned a full turn about it (its sides sweep cones; a partial turn or a side across the
    // axis gives the converter's open sheets, not a solid).
    const std::vector<Point3D> profile = {{3, 0, 1}, {4, 0, 0}, {5, 0, 1}, {4, 0, 2}, {3, 0, 1}};
    b.Begin3DObject(19, 1, 1).Vertices(6, profile).Vertices(6, profile);
    b.Arc({0, 0, 0}, 3, 3, 0, 2 * kPi).Class(4).RuleValue(1);
    b.End().Id(103);
    kinds.push_back({"revolution",
                     BRepPrimAPI_MakeRevol(Polygon({{3, 0, 1}, {4, 0, 0}, {5, 0, 1}, {4, 0, 2}}),
                                           gp_Ax1(gp_Pnt(0, 0, 0), gp::DZ()), 2 * kPi)
                         .Shape(),
                     {}});

    // A B-spline face of order 3 by 3, bulging up, with a square of its parameters off its top cut
    // out (a DGN boundary is a hole unless the display flags say otherwise).
    Dgn8::BSplineSurfaceData surface;
    surface.orderU = surface.orderV = 3;
    surface.poleCountU = surface.poleCountV = 3;
    TColgp_Array2OfPnt poles(1, 3, 1, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const gp_Pnt p(20 + 2.0 * i, 2.0 * j, i == 1 && j == 1 ? 2.0 : 0.0);
            surface.poles.push_back({p.X(), p.Y(), p.Z()});
            poles.SetValue(i + 1, j + 1, p);
        }
    surface.boundaries = {{{0.6, 0.6}, {0.9, 0.6}, {0.9, 0.9}, {0.6, 0.9}, {0.6, 0.6}}};
    b.BSplineSurface(surface).Id(104);
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0);
    knots.SetValue(2, 1);
    TColStd_Array1OfInteger mults(1, 2);
    mults.SetValue(1, 3);
    mults.SetValue(2, 3);
    Handle(Geom_BSplineSurface) patch = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 2, 2);
    kinds.push_back({"trimmed B-spline face", BRepBuilderAPI_MakeFace(patch, 1e-7).Shape(),
                     BRepBuilderAPI_MakeFace(patch, 0.6, 0.9, 0.6, 0.9, 1e-7).Shape()});

    // A solid cell: the unit cube of another writer's SAT text, centred on the origin.
    const std::string cubePath = std::string(GX_SAMPLES_DIR) + "/sat/cube_written_by_ezdxf.sat";
    if (translatortest::HaveSample(cubePath)) {
        const std::string cube = Slurp(cubePath);
        const std::vector<uint8_t> bytes(cube.begin(), cube.end());
        b.BeginSmartData(2, bytes).Line({0, 0, 0}, {1, 0, 0}).End().Id(105);
        kinds.push_back({"B-rep cell", BRepPrimAPI_MakeBox(gp_Pnt(-0.5, -0.5, -0.5), 1, 1, 1).Shape(), {}});
    }

    const std::vector<const ModelerBody*> bodies = Bodies(b);
    ASSERT_EQ(bodies.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].name);
        ASSERT_NE(bodies[i], nullptr);
        const Measure got = Measured(bodies[i]);
        Measure want = Measured(kinds[i].shape);
        if (!kinds[i].hole.IsNull()) want.area -= Measured(kinds[i].hole).area;
        EXPECT_EQ(got.faces, want.faces);
        EXPECT_EQ(got.solid, want.solid);
        if (want.solid) {
            EXPECT_NEAR(got.volume, want.volume, 1e-3 * want.volume);
        }
        EXPECT_NEAR(got.area, want.area, 1e-3 * want.area);
        const double size = std::hypot(want.box[3] - want.box[0], want.box[4] - want.box[1], want.box[5] - want.box[2]);
        for (size_t k = 0; k < 6; ++k)
            EXPECT_NEAR(got.box[k], want.box[k], 1e-3 * size) << "box " << k;
    }
}

} // namespace bridge_solids_odread_test
