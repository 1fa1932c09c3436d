// ODREAD's 3DSOLIDs: SAT text of bodies the kit builds (planes, cylinders, elliptical and pointed
// cones, spheres whole and cut, tori, a partial turn, a spline face with its loops in its parameters,
// placements) arrives as solid graphics of the entity's layer, colour and line type whose bodies have
// the volume, area and box of the shape; bodies the kit or the modeller refuses are traced and
// counted; the shared SAT samples wrapped in a DXF by ezdxf arrive with the faces and the box that
// ezdxf's reading gives them.
#include "odfixture.h"
#include "commandtest.h"

#include "gx_test_cost.h"
#include "sattest.h"
#include "shapemeasure.h"

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>

namespace odsolid_test {

using ACIS::Vec3;
using odtest::OdTranslatorTest;

constexpr double kPi = std::numbers::pi;

// Bodies through the kit's own operations, one body, lump and shell per container.
struct Kit {
    ACIS::Container c;
    ACIS::Shell* shell = sattest::MakeBody(c);

    ACIS::Vertex* V(const Vec3& p) { return c.Make<ACIS::Vertex>(c.Make<ACIS::Point>(p)); }
    ACIS::Edge* Line(ACIS::Vertex* a, ACIS::Vertex* b) { return sattest::LineEdge(c, a, b); }
    // The arc of the circle (centre, unit normal, major-axis vector) from angle a0 to a1, with the
    // vertices at its ends (one for a full turn).
    ACIS::Edge* Arc(const Vec3& centre, const Vec3& normal, const Vec3& major, double a0, double a1,
                    ACIS::Vertex* from = nullptr, ACIS::Vertex* to = nullptr, double ratio = 1) {
        auto* curve = c.Make<ACIS::Ellipse>(centre, normal, major, ratio, a0, a1);
        if (!from) from = V(curve->PointAt(a0));
        if (!to) to = std::fabs(a1 - a0 - 2 * kPi) < 1e-12 ? from : V(curve->PointAt(a1));
        return c.Make<ACIS::Edge>(curve, from, to, false);
    }
    // A face on the surface with loops of (edge, reversed) pairs.
    void Face(ACIS::Entity* surface, const std::vector<std::vector<std::pair<ACIS::Edge*, bool>>>& loops,
              bool reversed = false) {
        ACIS::Loop* first = nullptr;
        ACIS::Loop* last = nullptr;
        for (const auto& edges : loops) {
            ACIS::Coedge* head = nullptr;
            ACIS::Coedge* tail = nullptr;
            for (const auto& [edge, back] : edges) {
                auto* co = c.Make<ACIS::Coedge>(edge, back);
                if (tail)
                    co->InsertAfter(tail);
                else
                    head = co;
                tail = co;
            }
            auto* loop = c.Make<ACIS::Loop>(head);
            if (last)
                last->SetNext(loop);
            else
                first = loop;
            last = loop;
        }
        shell->AddFace(c, first, surface)->reversed = reversed;
    }
    std::string Sat() const { return sattest::Save(c, 700); }
};

// The box [0, a] x [0, b] x [0, h].
std::string Box(double a, double b, double h, const std::function<void(ACIS::Container&)>& place = {}) {
    Kit k;
    const Vec3 p[8] = {{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0}, {0, 0, h}, {a, 0, h}, {a, b, h}, {0, b, h}};
    ACIS::Vertex* v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = k.V(p[i]);
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    const Vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    std::map<std::pair<int, int>, ACIS::Edge*> edges;
    for (int f = 0; f < 6; ++f) {
        std::vector<std::pair<ACIS::Edge*, bool>> loop;
        for (int i = 0; i < 4; ++i) {
            const int from = quads[f][i], to = quads[f][(i + 1) % 4];
            const auto key = std::minmax(from, to);
            ACIS::Edge*& e = edges[key];
            if (!e) e = k.Line(v[key.first], v[key.second]);
            loop.emplace_back(e, from != key.first);
        }
        k.Face(k.c.Make<ACIS::Plane>(p[quads[f][0]], normals[f]), {loop});
    }
    if (place) place(k.c);
    return k.Sat();
}

// A cylinder of radius r (and minor radius ratio x r) from z = 0 to h about the z axis, or, with top
// 0, a cone up to its apex at h.
std::string Cylinder(double r, double h, double top, double ratio = 1) {
    Kit k;
    const Vec3 z(0, 0, 1), base(0, 0, 0), lid(0, 0, h);
    ACIS::Entity* side = ratio == 1 ? static_cast<ACIS::Entity*>(ACIS::Cone::FromCircles(k.c, lid, top, base, r))
                                    : k.c.Make<ACIS::Cone>(base, Vec3(r, 0, 0), lid, Vec3(top, 0, 0), ratio);
    ACIS::Edge* bottom = k.Arc(base, z, Vec3(r, 0, 0), 0, 2 * kPi, nullptr, nullptr, ratio);
    std::vector<std::vector<std::pair<ACIS::Edge*, bool>>> loops = {{{bottom, true}}};
    if (top > 0) {
        ACIS::Edge* upper = k.Arc(lid, z, Vec3(top, 0, 0), 0, 2 * kPi, nullptr, nullptr, ratio);
        loops.push_back({{upper, false}});
        k.Face(k.c.Make<ACIS::Plane>(lid, z), {{{upper, true}}});
    } else {
        // The apex: an edge without a curve.
        ACIS::Vertex* apex = k.V(lid);
        loops.push_back({{k.c.Make<ACIS::Edge>(nullptr, apex, apex, false), false}});
    }
    k.Face(side, loops);
    k.Face(k.c.Make<ACIS::Plane>(base, -z), {{{bottom, false}}});
    return k.Sat();
}

// Half a cylinder: the side over y >= 0 between two half circles, closed by the plane y = 0.
std::string HalfCylinder(double r, double h) {
    Kit k;
    const Vec3 z(0, 0, 1), lid(0, 0, h);
    ACIS::Vertex* a0 = k.V({r, 0, 0});
    ACIS::Vertex* b0 = k.V({-r, 0, 0});
    ACIS::Vertex* a1 = k.V({r, 0, h});
    ACIS::Vertex* b1 = k.V({-r, 0, h});
    ACIS::Edge* low = k.Arc({0, 0, 0}, z, {r, 0, 0}, 0, kPi, a0, b0);
    ACIS::Edge* high = k.Arc(lid, z, {r, 0, 0}, 0, kPi, a1, b1);
    ACIS::Edge* right = k.Line(a0, a1);
    ACIS::Edge* left = k.Line(b0, b1);
    ACIS::Edge* diameter0 = k.Line(b0, a0);
    ACIS::Edge* diameter1 = k.Line(b1, a1);
    k.Face(ACIS::Cone::FromCircles(k.c, lid, r, {0, 0, 0}, r),
           {{{low, false}, {left, false}, {high, true}, {right, true}}});
    k.Face(k.c.Make<ACIS::Plane>(Vec3(0, 0, 0), Vec3(0, -1, 0)),
           {{{diameter0, false}, {right, false}, {diameter1, true}, {left, true}}});
    k.Face(k.c.Make<ACIS::Plane>(Vec3(0, 0, 0), -z), {{{low, true}, {diameter0, true}}});
    k.Face(k.c.Make<ACIS::Plane>(lid, z), {{{high, false}, {diameter1, false}}});
    return k.Sat();
}

// The cap of the sphere of radius r above z = z0, closed by a disc.
std::string Dome(double r, double z0) {
    Kit k;
    const Vec3 z(0, 0, 1), centre(0, 0, z0);
    const double rim = std::sqrt(r * r - z0 * z0);
    ACIS::Edge* circle = k.Arc(centre, z, {0, rim, 0}, 0, 2 * kPi);
    k.Face(k.c.Make<ACIS::Sphere>(Vec3(), r), {{{circle, false}}});
    k.Face(k.c.Make<ACIS::Plane>(centre, -z), {{{circle, true}}});
    return k.Sat();
}

std::string Whole(ACIS::Entity* (*surface)(ACIS::Container&)) {
    Kit k;
    k.shell->AddFace(k.c, nullptr, surface(k.c));
    return k.Sat();
}

// A flat spline patch over [0, 4] x [0, 4] trimmed to [1, 3] x [1, 2] in its parameters.
std::string TrimmedPatch() {
    Kit k;
    ACIS::ABBSSurfCr builder(k.c);
    builder.SetType("nubs");
    builder.SetDegrees(1, 1);
    builder.SetForms("open", "open");
    builder.SetUKnotCount(2);
    builder.SetVKnotCount(2);
    for (size_t i = 0; i < 2; ++i) {
        builder.SetUKnot(i, 4.0 * static_cast<double>(i), 1);
        builder.SetVKnot(i, 4.0 * static_cast<double>(i), 1);
    }
    builder.SizeNet();
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 2; ++j)
            builder.SetControlPoint(i, j, 4.0 * static_cast<double>(i), 4.0 * static_cast<double>(j), 0, 1);
    const double corners[5][2] = {{1, 1}, {3, 1}, {3, 2}, {1, 2}, {1, 1}};
    ACIS::BS_2_3_Curve trim(5);
    for (size_t i = 0; i < 5; ++i) {
        trim.SetControlPoint(i, corners[i][0], corners[i][1], 0, 0);
        trim.SetParameterPoint(i, corners[i][0], corners[i][1]);
    }
    builder.AddTrimCurve(trim);
    builder.SetHasTrims(true);
    k.shell->AddFace(k.c, builder.Loops(), builder.Surface());
    return k.Sat();
}

using shapetest::Measure;
using shapetest::Measured;

class OdSolids : public OdTranslatorTest {
protected:
    void SetUp() override {
        OdTranslatorTest::SetUp();
        HostSet3DModelerAvailable(true);
    }
    // A 3DSOLID of the SAT text in model space.
    void AddSolid(const std::string& sat, TkHandle layer = {}, int16_t color = 256, TkHandle lineType = {}) {
        Start(TK_3DSOLID);
        if (!TkIsNullHandle(layer)) h_.layer = layer;
        if (!TkIsNullHandle(lineType)) h_.lineType = lineType;
        h_.color = color;
        b_.solid3d.data = TkNewDataBuffer(4096);
        TkDataWriter* w = TkOpenDataBuffer(b_.solid3d.data);
        std::istringstream lines(sat);
        for (std::string line; std::getline(lines, line);)
            TkWriteTextItem(w, line.c_str());
        TkCloseDataBuffer(w);
        Add();
    }
    std::vector<std::string> Trace() const {
        std::vector<std::string> out;
        for (const HostTraceLine& line : HostTraceLines())
            if (line.source == "ODREAD") out.push_back(line.text);
        return out;
    }
};

TEST_F(OdSolids, KitBodiesBecomeSolidsWithTheirShapesMeasures) {
    const double r = 2, h = 5;
    struct Case {
        const char* name;
        std::string sat;
        int faces;
        double volume, area;
        std::array<double, 6> box;
    };
    const double torusR = 5, torusr = 1;
    const std::vector<Case> cases = {
        {"box", Box(1, 2, 3), 6, 6, 22, {0, 0, 0, 1, 2, 3}},
        // Placed by its transform: turned a quarter about z, doubled, moved by (10, 0, 0).
        {"placed box", Box(1, 2, 3,
                           [](ACIS::Container& c) {
                               const double turn[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
                               c.AttachTransform(turn, Vec3(10, 0, 0), 2, true, false, false);
                           }),
         6, 48, 88, {6, 0, 0, 10, 2, 6}},
        {"cylinder", Cylinder(r, h, r), 3, kPi * r * r * h, 2 * kPi * r * h + 2 * kPi * r * r, {-r, -r, 0, r, r, h}},
        {"cone to its apex", Cylinder(r, h, 0), 2, kPi * r * r * h / 3, kPi * r * std::hypot(r, h) + kPi * r * r,
         {-r, -r, 0, r, r, h}},
        // Minor radius 1: an elliptic cylinder's side has no closed form; its volume and box have.
        {"elliptic cylinder", Cylinder(r, h, r, 0.5), 3, kPi * r * r * 0.5 * h, 0, {-r, -1, 0, r, 1, h}},
        {"half cylinder", HalfCylinder(r, h), 4, kPi * r * r * h / 2, kPi * r * h + kPi * r * r + 2 * r * h,
         {-r, 0, 0, r, r, h}},
        {"dome", Dome(3, 1), 2, kPi * 4 * (9 - 2) / 3, 2 * kPi * 3 * 2 + kPi * 8, {-std::sqrt(8.0), -std::sqrt(8.0), 1, std::sqrt(8.0), std::sqrt(8.0), 3}},
        {"sphere", Whole([](ACIS::Container& c) -> ACIS::Entity* { return c.Make<ACIS::Sphere>(Vec3(1, 2, 3), 3); }),
         1, 4 * kPi * 27 / 3, 4 * kPi * 9, {-2, -1, 0, 4, 5, 6}},
        {"torus", Whole([](ACIS::Container& c) -> ACIS::Entity* {
             return c.Make<ACIS::Torus>(Vec3(), Vec3(0, 0, 1), 5, 1);
         }),
         1, 2 * kPi * kPi * torusR * torusr * torusr, 4 * kPi * kPi * torusR * torusr, {-6, -6, -1, 6, 6, 1}},
        {"trimmed spline face", TrimmedPatch(), 1, 0, 2, {1, 1, 0, 3, 2, 0}},
    };
    // One layer, colour and line type for all.
    TkTableRecord lt{};
    TkLineTypeDefaults(db_, &lt);
    std::strcpy(lt.name, "DASHED");
    lt.lineType.dashCount = 2;
    lt.lineType.dashes[0] = 0.5;
    lt.lineType.dashes[1] = -0.25;
    ASSERT_TRUE(TkAddLineType(db_, &lt));
    TkTableRecord layer{};
    TkLayerDefaults(db_, &layer);
    std::strcpy(layer.name, "SOLIDS");
    ASSERT_TRUE(TkAddLayer(db_, &layer));
    for (const Case& c : cases)
        AddSolid(c.sat, layer.handle, 3, lt.handle);
    ASSERT_EQ(ODREAD("x", db_, d_, nullptr, 10), DWGTRANSLATOR_OK);
    for (const std::string& line : Trace())
        ADD_FAILURE() << line;
    const std::vector<GraphicStruct*> graphics = Model();
    ASSERT_EQ(graphics.size(), cases.size());
    const LONG solidClass = RegenMethodFromName(AppGetCurrentApp(), "KVW60ACISSOLID");
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        GraphicStruct* g = graphics[i];
        EXPECT_EQ(GraphicRecRegenID(g), solidClass) << c.name;
        EXPECT_EQ(GraphicGetLayer(g), LayerGetID(d_, "SOLIDS")) << c.name;
        EXPECT_EQ(GraphicGetPenColor(g), odtrans::HostColor(3)) << c.name;
        EXPECT_EQ(GraphicGetPenStyle(g), LineStyleGetID(LineStyleGetHandle(d_), "DASHED")) << c.name;
        const ModelerBody* body = GraphicGetAcisProperty(g);
        ASSERT_NE(body, nullptr) << c.name;
        const Measure m = Measured(body);
        EXPECT_EQ(m.faces, c.faces) << c.name;
        EXPECT_EQ(m.solid, c.volume > 0) << c.name;
        if (c.volume > 0) {
            EXPECT_NEAR(m.volume, c.volume, 1e-4 * c.volume) << c.name;
        }
        if (c.area > 0) {
            EXPECT_NEAR(m.area, c.area, 1e-4 * c.area) << c.name;
        }
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(m.box[k], c.box[static_cast<size_t>(k)], 1e-6 * (1 + std::fabs(c.box[static_cast<size_t>(k)])))
                << c.name << " box " << k;
    }
}

TEST_F(OdSolids, RefusedBodiesAreTracedAndCountedAndTheReadGoesOn) {
    Kit plane; // a face of a whole plane: no bounds
    plane.shell->AddFace(plane.c, nullptr, plane.c.Make<ACIS::Plane>(Vec3(), Vec3(0, 0, 1)));
    Kit empty; // a body without faces
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"700 0 1 0\n@3 abc\nnot a header\n", "refused: "},
        {plane.Sat(), "refused: a face of a whole plane-surface, which has no bounds"},
        {empty.Sat(), "refused: a body without faces"},
        {"", "refused: no SAT data"},
    };
    for (const auto& [sat, reason] : refused)
        AddSolid(sat);
    AddSolid(Box(1, 1, 1));
    Start(TK_LINE);
    b_.line.end[0] = 1;
    Add();
    ASSERT_EQ(ODREAD("x", db_, d_, nullptr, 10), DWGTRANSLATOR_OK);
    EXPECT_EQ(Model().size(), 2u); // the box and the line
    const std::vector<std::string> trace = Trace();
    ASSERT_EQ(trace.size(), refused.size() + 1);
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(trace[i].rfind("ODREAD: 3DSOLID ", 0), 0u) << trace[i];
        EXPECT_NE(trace[i].find(refused[i].second), std::string::npos) << trace[i];
    }
    EXPECT_EQ(trace.back(), "ODREAD: skipped 4 3DSOLID");
}

// Chains that come back on themselves: each lump, shell, face, loop and coedge is walked once, so a
// small text refuses its body at a cost that follows its size. The first case is a shell of 600
// whole spheres that is its own next shell.
TEST_F(OdSolids, ChainsThatComeBackAreRefusedAtTheCostOfTheirText) {
    Kit shell;
    for (int i = 0; i < 600; ++i)
        shell.shell->AddFace(shell.c, nullptr, shell.c.Make<ACIS::Sphere>(Vec3(i, 0, 0), 0.25));
    shell.shell->next = shell.shell;
    Kit face; // the last face of a chain of spheres names the first as its next
    for (int i = 0; i < 600; ++i)
        face.shell->AddFace(face.c, nullptr, face.c.Make<ACIS::Sphere>(Vec3(i, 0, 0), 0.25));
    ACIS::Face* last = face.shell->face;
    while (last->next)
        last = last->next;
    last->next = face.shell->face;
    // A disc whose loop is its own next loop, and one whose loop's second coedge is its own next.
    auto disc = [](const std::function<void(ACIS::Loop*)>& spoil) {
        Kit k;
        ACIS::Vertex* a = k.V({1, 0, 0});
        ACIS::Vertex* b = k.V({-1, 0, 0});
        const Vec3 z(0, 0, 1);
        k.Face(k.c.Make<ACIS::Plane>(Vec3(), z), {{{k.Arc({}, z, {1, 0, 0}, 0, kPi, a, b), false},
                                                   {k.Arc({}, z, {1, 0, 0}, kPi, 2 * kPi, b, a), false}}});
        spoil(k.shell->face->loop);
        return k.Sat();
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {shell.Sat(), "refused: a shell reached twice"},
        {face.Sat(), "refused: a face reached twice"},
        {disc([](ACIS::Loop* l) { l->next = l; }), "refused: a loop reached twice"},
        {disc([](ACIS::Loop* l) { l->coedge->next->next = l->coedge->next; }), "refused: a coedge reached twice"},
    };
    for (const auto& [sat, reason] : cases)
        AddSolid(sat);
    int read = 0;
    const gxtest::Cost cost = gxtest::CostOf([&] { read = ODREAD("x", db_, d_, nullptr, 10); });
    EXPECT_LT(cost.seconds, 2.0);
    EXPECT_LT(cost.megabytes, 200.0);
    // Every entity was refused: nothing of the drawing came in, and the read says so.
    ASSERT_EQ(read, DWGTRANSLATOR_ERR_NOTHING_READ);
    EXPECT_TRUE(Model().empty());
    const std::vector<std::string> trace = Trace();
    ASSERT_EQ(trace.size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NE(trace[i].find(cases[i].second), std::string::npos) << trace[i];
}

// ezdxf writes the samples into 3DSOLIDs of a DXF file (R2000, SAT text); ODREAD reads the DXF the
// toolkit loads. Where ezdxf reads a sample's SAT, its faces and the box of its vertices carried by the
// body's transform (whose scale ezdxf reads but does not apply) are what the body shows. The two it does
// not read are of ACIS versions above 700 (2000 and 2400), which the kit does not read either: they are
// refused with the kit's reason.
TEST_F(OdSolids, SatSamplesThroughEzdxfsDxfKeepTheirFacesAndBoxes) {
    const std::string dir = std::string(GX_SAMPLES_DIR) + "/sat/";
    REQUIRE_SAMPLE(dir);
    if (!sattest::HaveEzdxf()) GTEST_SKIP() << "ezdxf is missing";
    const std::vector<std::string> names = {"cube_written_by_ezdxf.sat", "Dice.sat", "flat_plate_abaqus_1x1.sat",
                                            "single_beam_sesam.sat"};
    const char* const script = R"PY(
import sys, ezdxf
from ezdxf.acis import api, sat
doc = ezdxf.new("R2000")
msp = doc.modelspace()
for path in sys.argv[2:]:
    text = open(path, encoding="latin-1").read()
    solid = msp.add_3dsolid()
    solid.sat = text.splitlines()
    try:
        body = api.load(text)[0]
    except Exception as e:
        print("unread", path)
        continue
    faces = [f for l in body.lumps() for s in l.shells() for f in s.faces()]
    points = set()
    for f in faces:
        for l in f.loops():
            for c in l.coedges():
                for v in (c.edge.start_vertex, c.edge.end_vertex):
                    points.add(tuple(v.point.location))
    m = body.transform.matrix if not body.transform.is_none else None
    scale = 1.0
    if m is not None:
        record = [e for e in sat.parse_sat(text).entities if e.name == "transform"][0]
        scale = float(record.data[12])
        points = set(tuple(m.transform(p)) for p in points)
        t = m.transform((0, 0, 0))
        points = set(tuple(t[i] + (p[i] - t[i]) * scale for i in range(3)) for p in points)
    lo = [min(p[i] for p in points) for i in range(3)]
    hi = [max(p[i] for p in points) for i in range(3)]
    print("read", path, len(faces), " ".join("%.9g" % v for v in lo + hi))
doc.saveas(sys.argv[1])
)PY";
    const std::string py = sattest::WriteScratch("wrap.py", script);
    const std::string dxf = (dir_ / "samples.dxf").string();
    std::string command = "/usr/bin/python3 '" + py + "' '" + dxf + "'";
    for (const std::string& n : names)
        command += " '" + dir + n + "'";
    std::string out;
    ASSERT_EQ(translatortest::RunCommand(command, out), 0) << out;
    TkDatabase* loaded = TkLoadFile(dxf.c_str(), 1, 0);
    ASSERT_NE(loaded, nullptr) << TkLastError();
    ASSERT_EQ(ODREAD("x", loaded, d_, nullptr, 10), DWGTRANSLATOR_OK);
    TkCloseDatabase(loaded);

    struct Expected {
        int faces;
        std::array<double, 6> box;
    };
    std::vector<Expected> expected;
    std::istringstream lines(out);
    for (std::string word, path; lines >> word >> path;) {
        if (word == "unread") continue;
        Expected e{};
        lines >> e.faces;
        for (double& v : e.box)
            lines >> v;
        expected.push_back(e);
    }
    ASSERT_EQ(expected.size(), 2u) << out;
    const std::vector<GraphicStruct*> graphics = Model();
    ASSERT_EQ(graphics.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ModelerBody* body = GraphicGetAcisProperty(graphics[i]);
        ASSERT_NE(body, nullptr);
        const Measure m = Measured(body);
        EXPECT_EQ(m.faces, expected[i].faces) << names[i];
        EXPECT_TRUE(m.solid) << names[i];
        const double size = std::hypot(expected[i].box[3] - expected[i].box[0], expected[i].box[4] - expected[i].box[1],
                                       expected[i].box[5] - expected[i].box[2]);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(m.box[k], expected[i].box[static_cast<size_t>(k)], 1e-3 * size) << names[i] << " box " << k;
    }
    // The cube's volume: one unit. The die: a 100 mm cube with edges and corners rounded at 5 mm and
    // 21 dimples (caps 5 mm deep of spheres of 20 mm), in inches.
    EXPECT_NEAR(Measured(GraphicGetAcisProperty(graphics[0])).volume, 1.0, 1e-3);
    const double a = 90, r = 5, cap = kPi * 25 * (3 * 20 - 5) / 3;
    const double die = a * a * a + 6 * a * a * r + 12 * a * kPi * r * r / 4 + 8 * kPi * r * r * r / 6 - 21 * cap;
    EXPECT_NEAR(Measured(GraphicGetAcisProperty(graphics[1])).volume, die / std::pow(25.4, 3), 1e-3 * die / std::pow(25.4, 3));
    const std::vector<std::string> trace = Trace();
    ASSERT_EQ(trace.size(), 3u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NE(trace[i].find("refused: an ACIS version this kit does not read"), std::string::npos) << trace[i];
    EXPECT_EQ(trace[2], "ODREAD: skipped 2 3DSOLID");
}

} // namespace odsolid_test
