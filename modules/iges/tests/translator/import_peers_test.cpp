// Imports set beside other programs: the samples through the loaded module, and the extents of what
// the import made against the box of the curves Open CASCADE transfers from the same file.
#include "importfixture.h"
#include "commandtest.h"

#include "igesocct.h"

#include <hostloader.h>

namespace igestest {
namespace {

// Grows `box` by the geometry of a graphic and its children, each through the matrices on its way
// to world coordinates (`toWorld`, null: the identity), the blocks of inserts placed by them. Curves
// of the host's "KVW30CURVE" are sampled from their knots, weights and control points; arcs give
// their exact extents. Counts the graphics of geometry it met, each time it met one, in `shapes`.
void AddExtents(AppStruct* app, GraphicStruct* g, const MatrixStruct* parentToWorld, Box& box,
                int* shapes = nullptr) {
    MatrixStruct* toWorld = GraphicGetMatrix(g) ? MatrixMatrixMultiplyEx(parentToWorld, GraphicGetMatrix(g))
                                                : MatrixCopyEx(parentToWorld);
    auto add = [&](double x, double y, double z) {
        VertexStruct* v = VertexNewEx(x, y, z);
        VertexTransform(v, toWorld);
        box.Add({VertexGetX(v), VertexGetY(v), VertexGetZ(v)});
        VertexDispose(&v);
    };
    const LONG curve = RegenMethodFromName(app, "KVW30CURVE");
    if (shapes && (GraphicRecRegenID(g) == curve || GraphicVertexCount(g) > 0)) ++*shapes;
    if (GraphicRecKind(g) == GRAPHIC_KIND_INSERT) {
        MatrixStruct* placement = InsertGetMatrix(g);
        MatrixStruct* blockToWorld = MatrixMatrixMultiplyEx(toWorld, placement);
        if (GraphicStruct* block = InsertGetBlockGraphic(g)) AddExtents(app, block, blockToWorld, box, shapes);
        MatrixDispose(&blockToWorld);
        MatrixDispose(&placement);
    } else if (GraphicRecRegenID(g) == curve) {
        const LONG base = RegenMethodGetBaseID(app, curve, 0);
        VARIANT w, k;
        VariantInit(&w);
        VariantInit(&k);
        RegenMethodGetPropertyEx(app, curve, g, base + 11, 0, VT_VARIANT, &w);
        RegenMethodGetPropertyEx(app, curve, g, base + 12, 0, VT_VARIANT, &k);
        unsigned degree = 0;
        RegenMethodGetPropertyEx(app, curve, g, base + 6, 0, VT_UI4, &degree);
        auto values = [](const VARIANT& v) {
            std::vector<double> out(v.parray->rgsabound[0].cElements);
            for (LONG i = 0; i < static_cast<LONG>(out.size()); ++i)
                SafeArrayGetElement(v.parray, &i, &out[static_cast<size_t>(i)]);
            return out;
        };
        const std::vector<double> weights = values(w), knots = values(k);
        std::vector<std::array<double, 3>> poles;
        for (LONG i = 0; i < GraphicVertexCount(g); ++i) {
            VertexStruct* v = GraphicVertexAt(g, i);
            poles.push_back({VertexGetX(v), VertexGetY(v), VertexGetZ(v)});
        }
        const double t0 = knots[degree], t1 = knots[poles.size()];
        for (int i = 0; i <= kSamples; ++i) {
            const auto p = EvaluateHostCurve(poles, weights, knots, static_cast<int>(degree),
                                             t0 + (t1 - t0) * i / kSamples);
            add(p[0], p[1], p[2]);
        }
        VariantClear(&w);
        VariantClear(&k);
    } else if (GraphicRecKind(g) == GRAPHIC_KIND_ARC) {
        ExtentsStruct* e = ExtentsNewEx();
        // The arc's own outline through its own matrix; the corners of its box would overstate a
        // turned arc, so the arc is sampled instead.
        ArcRecord r;
        if (ArcGetCRRSERotF(g, nullptr, &r)) {
            const double sweep = r.closed ? 6.283185307179586 : r.end - r.start;
            for (int i = 0; i <= kSamples; ++i) {
                const double t = r.start + sweep * i / kSamples;
                const double x = r.r1 * std::cos(t), y = r.r2 * std::sin(t);
                add(r.cx + x * std::cos(r.rotation) - y * std::sin(r.rotation),
                    r.cy + x * std::sin(r.rotation) + y * std::cos(r.rotation), 0.0);
            }
        }
        ExtentsDispose(&e);
    } else {
        for (LONG i = 0; i < GraphicVertexCount(g); ++i) {
            VertexStruct* v = GraphicVertexAt(g, i);
            add(VertexGetX(v), VertexGetY(v), VertexGetZ(v));
        }
    }
    HostPosition pos = 0;
    for (GraphicStruct* c = GraphicFirst(g, &pos); c; c = GraphicNext(g, &pos))
        AddExtents(app, c, toWorld, box, shapes);
    MatrixDispose(&toWorld);
}

TEST_F(ImportTest, SamplesThroughTheLoadedModule) {
    HostTranslator::LoadResult loaded = HostTranslator::Load(ModulePath());
    ASSERT_TRUE(loaded.translator) << loaded.message;
    struct Sample {
        const char* name;
        int result;
    } samples[] = {{"sample_curves.igs", 1},      {"RLF_12545.igs", 1},
                   {"single_rounded_cube.igs", 1}, {"unit_sphere.igs", 1},
                   {"first_line_82_cols.iges", -32761}, {"first_line_without_80_cols.iges", -32761}};
    for (const Sample& s : samples) {
        const std::string path = SamplePath(s.name);
        REQUIRE_SAMPLE(path);
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        EXPECT_EQ(loaded.translator->Read(path.c_str(), 0, 0, d_, app_, nullptr, 0), s.result) << s.name;
        if (s.result < 0) {
            EXPECT_EQ(GraphicCount(Model()), 0) << s.name;
        }
    }
    // RLF_12545: an inch file whose groups hold trimmed surfaces, which wait for a modeller.
    HostDrawingClose(&d_);
    d_ = HostDrawingNew(app_);
    ASSERT_EQ(loaded.translator->Read(SamplePath("RLF_12545.igs").c_str(), 0, 0, d_, app_, nullptr, 0), 1);
    EXPECT_EQ(Variable(20531), "in");
    EXPECT_EQ(loaded.translator->Read(File("absent.igs").c_str(), 0, 0, d_, app_, nullptr, 0), -32765);
}

// Millimetres per unit of the drawing, as the import set it.
double DrawingMillimetres(DrawingStruct* d) {
    double mm = 25.4;
    UnitsGetLUnitValue(DrawingRecVarTable(d), 20531, &mm);
    return mm;
}

TEST_F(ImportTest, ExtentsAgreeWithOpenCascade) {
    GX_REQUIRE_OCCT();
    std::vector<std::pair<std::string, std::string>> files = {
        {"sample_curves", SamplePath("sample_curves.igs")},
        {"occt curves", std::string(GX_TEST_DATA_DIR) + "/occt/curves.igs"}};
    for (const Fixture& f : Fixtures()) {
        if (std::string(f.name) != "composite" && std::string(f.name) != "shared_attributes") continue;
        CIgesDB* db = CIgesDB::Create();
        f.build(db);
        const std::string path = File(std::string(f.name) + ".igs");
        ASSERT_EQ(db->Write(path.c_str()), 0);
        db->Destroy();
        files.push_back({f.name, path});
    }
    // A scaled matrix (124 with scale 2) on a spline. (Open CASCADE leaves the radius of a circle or
    // conic under such a matrix unscaled, so none is here.)
    {
        CIgesDB* db = CIgesDB::Create();
        CIgesMatrix m = Rotation(30, 1, 2, 3);
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            m.m[i] *= 2;
        auto* spline = static_cast<CIgesRationalBSplineCurve*>(db->AddEntity(126));
        FillBSpline(spline, 1);
        spline->SetMatrix(m);
        const std::string path = File("scaled.igs");
        ASSERT_EQ(db->Write(path.c_str()), 0);
        db->Destroy();
        files.push_back({"scaled", path});
    }
    for (const auto& [name, path] : files) {
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        ASSERT_EQ(Read(path), 1) << name;
        Box ours;
        AddExtents(app_, Model(), nullptr, ours);
        const OcctReport r = RunOcct(path);
        ASSERT_TRUE(r.hasBox) << name;
        const double scale = DrawingMillimetres(d_);
        const double tolerance = 1e-6 * std::max(1.0, ours.Diagonal() * scale) + 2e-7;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(r.box[i], ours.lo[i] * scale, tolerance) << name << " min " << i;
            EXPECT_NEAR(r.box[3 + i], ours.hi[i] * scale, tolerance) << name << " max " << i;
        }
    }
}

// Subfigure instances inside subfigure definitions: each copy placed by every instance around it, as
// Open CASCADE places it. A chain of two instances moved 10 and 1, and a fan of three levels whose
// definitions each hold two instances of the one below (eight copies of a line). (Open CASCADE 7.6
// leaves out an instance of a scale other than 1, so each has scale 1.)
TEST_F(ImportTest, NestedSubfiguresAgreeWithOpenCascade) {
    GX_REQUIRE_OCCT();
    FileBuilder chain;
    {
        const int line = chain.Add(110, "110,0.,0.,0.,1.,1.,0.;");
        const int inner = chain.Add(308, "308,0,5HINNER,1," + std::to_string(line) + ";");
        const int placed = chain.Add(408, "408," + std::to_string(inner) + ",1.,0.,0.,1.;");
        const int outer = chain.Add(308, "308,1,5HOUTER,1," + std::to_string(placed) + ";");
        chain.Add(408, "408," + std::to_string(outer) + ",10.,0.,0.,1.;");
    }
    FileBuilder fan;
    {
        int below = fan.Add(308, "308,0,2HD0,1," + std::to_string(fan.Add(110, "110,0.,0.,0.,1.,1.,0.;")) + ";");
        for (int level = 1; level <= 3; ++level) {
            const int left = fan.Add(408, "408," + std::to_string(below) + ",0.,0.,0.,1.;");
            const int right = fan.Add(408, "408," + std::to_string(below) + "," + std::to_string(2 * level) + ".,0.,0.,1.;");
            below = fan.Add(308, "308," + std::to_string(level) + ",2HD" + std::to_string(level) + ",2," +
                                     std::to_string(left) + "," + std::to_string(right) + ";");
        }
        fan.Add(408, "408," + std::to_string(below) + ",0.,3.,0.,1.;");
    }
    const struct {
        const char* name;
        const FileBuilder& file;
        double low[3], high[3];
        int copies;
    } cases[] = {{"chain", chain, {11, 0, 0}, {12, 1, 0}, 1}, {"fan", fan, {0, 3, 0}, {13, 4, 0}, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(std::string(c.name) + ".igs");
        std::ofstream(path, std::ios::binary) << c.file.Build();
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        ASSERT_EQ(Read(path), 1);
        Box ours;
        int copies = 0;
        AddExtents(app_, Model(), nullptr, ours, &copies);
        EXPECT_EQ(copies, c.copies);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(ours.lo[i], c.low[i], 1e-9) << i;
            EXPECT_NEAR(ours.hi[i], c.high[i], 1e-9) << i;
        }
        const OcctReport r = RunOcct(path);
        EXPECT_EQ(r.edges, c.copies);
        ASSERT_TRUE(r.hasBox);
        const double mm = DrawingMillimetres(d_);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(r.box[i], ours.lo[i] * mm, 1e-6) << "min " << i;
            EXPECT_NEAR(r.box[3 + i], ours.hi[i] * mm, 1e-6) << "max " << i;
        }
    }
}

} // namespace
} // namespace igestest
