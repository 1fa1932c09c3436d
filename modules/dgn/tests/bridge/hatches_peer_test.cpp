// Hatches and images of a converted model, saved as DXF and read by the peers: ezdxf reads each
// HATCH's paths and pattern lines, each IMAGE's definition and the image dictionary, and audits with
// nothing to report; dxflib gets the hatches with their loops and edges and the images linked to
// their files; pngcheck accepts the PNG files written and Pillow decodes the PNG and BMP files to the
// palette colours of the raster's pixels. A missing peer skips locally and fails under CI=true.
#include "peerfixture.h"
#include "commandtest.h"

#if DGN_HAVE_DXFLIB
#include "dxflibcounter.h"
#endif

#include <fstream>
#include <numbers>
#include <sstream>

namespace bridge_hatches_peer_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;
using Dgn8::HatchValues;
using Dgn8::IDPHatch;
using Dgn8::Point3D;
using Dgn8::RasterValues;

// One line is printed for each modelspace entity, in file order. Cutting four characters off
// EDGE_TYPE turns LineEdge into Line, adding 0.0 turns a negative zero into 0, and only the last
// part of an image's path is printed because the folder differs between runs. Audit findings are
// printed too, so a failed comparison shows their text.
const char* const kScript = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
f = lambda v: "%.6g" % (v + 0.0)
for e in doc.modelspace():
    t = e.dxftype()
    if t == "HATCH":
        edges = [" ".join(g.EDGE_TYPE[:-4] for g in p.edges) for p in e.paths]
        lines = len(e.pattern.lines) if e.pattern else 0
        print(t, e.dxf.pattern_name, e.dxf.solid_fill, len(e.paths), edges, lines)
    elif t == "IMAGE":
        d = e.image_def
        print(t, [f(v) for v in list(e.dxf.image_size)[:2]], d.dxf.filename.split("/")[-1], [f(v) for v in list(d.dxf.image_size)[:2]])
    else:
        print(t)
images = doc.rootdict["ACAD_IMAGE_DICT"]
print("ACAD_IMAGE_DICT", sorted(images.keys()))
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
for x in a.errors + a.fixes: print("finding", x.message)
)PY";

// Converting to RGB makes palette files print colours rather than indices, row by row from the
// top.
const char* const kPillow = R"PY(
import sys
from PIL import Image
for name in sys.argv[1:]:
    im = Image.open(name)
    rgb = im.convert("RGB")
    print(name.split("/")[-1], im.format, im.size[0], im.size[1], " ".join("%d,%d,%d" % p for p in rgb.getdata()))
)PY";

// Each test builds the same drawing anew through Saved and gives it to another reader, so a change
// to the drawing touches the expected values of all three tests.
class BridgeHatchPeers : public BridgePeer {
protected:
    void SetUp() override {
        BridgePeer::SetUp();
        // Both settings go together: the tuner answers the folder question with dir_, where the
        // tests later look for the image files.
        tuner_.answers["GetImageFolder"] = 1;
        tuner_.text = dir_.string();
    }
    // The colour of palette index i: table entry i - 1, which is (i - 1, 256 - i, 7).
    static std::string Color(int index) {
        // Adding 255 modulo 256 steps back by one without going negative: index 200 gives entry
        // 199, so 199,56,7, and index 0 wraps to entry 255, so 255,0,7.
        const int entry = (index + 255) % 256;
        return std::to_string(entry) + "," + std::to_string(255 - entry) + ",7";
    }
    // The order of the elements fixes the order of the expected lines, the hatch indices and the
    // image numbers. An element put in the middle shifts all that follow.
    std::string Saved() {
        DesignBuilder b;
        // Every entry has its own red and green, so an index that is off by one shows up as a
        // wrong colour.
        for (int i = 0; i < 256; ++i) b.TableColor(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7);
        b.Flat();
        b.BeginSharedCellDefinition("TILE").LineString({{0, 0, 0}, {1, 0, 0}}).End().Range({{0, 0, 0}, {3, 2, 0}});
        const std::vector<Point3D> square = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}, {0, 0, 0}};
        HatchValues cross;
        // Two spacings with the second angle at 90 degrees give the two pattern lines expected of
        // _USER. The shape is also filled, so it yields an outline, a solid hatch and a pattern
        // hatch.
        cross.flags = IDPHatch::kSpacing1 | IDPHatch::kSpacing2 | IDPHatch::kAngle2;
        cross.spacing1 = 0.5;
        cross.spacing2 = 0.5;
        cross.angle2 = std::numbers::pi / 2;
        b.Vertices(6, square).Fill(3).Hatch(cross);
        HatchValues tile;
        tile.flags = IDPHatch::kCellPattern;
        tile.hasCellName = true;
        // The name must match the shared cell defined above; its single segment becomes the one
        // line of the pattern TILE.
        tile.cellName = "TILE";
        b.Vertices(6, square).Hatch(tile);
        b.Arc({10, 0, 0}, 2, 1, 0, std::numbers::pi).Fill(1);
        Dgn8::BSplineCurveData spline;
        spline.order = 3;
        // The five poles of this closed curve of order 3 come out as seven control points of
        // degree 2, hence 7 + 3 = 10 knots.
        spline.poles = {{20, 0, 0}, {22, 0, 0}, {23, 2, 0}, {21, 3, 0}, {19, 2, 0}};
        spline.closed = true;
        b.BSplineCurve(spline).Fill(2);
        // The square and the triangle inside it become two paths of one hatch, with four and three
        // edges.
        b.BeginCell("HOLES").Vertices(6, square).Shape({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 1, 0}}).End().Fill(4);
        RasterValues bytes;
        bytes.width = 3;
        bytes.height = 2;
        bytes.format = 2;
        bytes.pixels = {1, 2, 3, 4, 5, 6};
        b.RasterHeader(bytes);
        RasterValues runs;
        runs.width = 10;
        runs.height = 2;
        runs.format = 9;
        // The runs of each row add up to the width: 3 + 7, then 10 + 0. Set pixels read back black
        // and clear ones white.
        runs.runs = {3, 0, 7, 0, 10, 0, 0, 0}; // 16-bit counts: set 3, clear 7; set 10, clear 0
        b.RasterHeader(runs);
        RasterValues clear;
        clear.width = 2;
        clear.height = 2;
        clear.format = 4;
        clear.pixels = {0, 7, 8, 0};
        clear.transparent = true;
        clear.transparentColor = 0;
        b.RasterHeader(clear);
        RasterValues one;
        one.width = one.height = 1;
        one.format = 4;
        one.pixels = {200};
        b.RasterHeader(one);
        return Save(b.Build(), "hatches.dxf", &tuner_);
    }
    // Passed by address to Save, and new for each test, since GoogleTest constructs the fixture
    // afresh.
    RecordingTuner tuner_;
};

TEST_F(BridgeHatchPeers, EzdxfReadsThePathsPatternsImagesAndDictionary) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    EXPECT_EQ(
        PythonOutput(kScript, Saved()),
        "LWPOLYLINE\n"
        "HATCH _U 1 1 ['Line Line Line Line'] 0\n"
        "HATCH _USER 0 1 ['Line Line Line Line'] 2\n"
        "LWPOLYLINE\n"
        "HATCH TILE 0 1 ['Line Line Line Line'] 1\n"
        "ELLIPSE\n"
        "HATCH _U 1 1 ['Ellipse'] 0\n"
        "SPLINE\n"
        "HATCH _U 1 1 ['Spline'] 0\n"
        "INSERT\n"
        "HATCH _U 1 2 ['Line Line Line Line', 'Line Line Line'] 0\n"
        "IMAGE ['3', '2'] EmbeddedImage000.bmp ['3', '2']\n"
        "IMAGE ['10', '2'] EmbeddedImage001.bmp ['10', '2']\n"
        "IMAGE ['2', '2'] EmbeddedImage002.png ['2', '2']\n"
        "IMAGE ['1', '1'] EmbeddedImage003.png ['1', '1']\n"
        "ACAD_IMAGE_DICT ['EmbeddedImage000', 'EmbeddedImage001', 'EmbeddedImage002', 'EmbeddedImage003']\n"
        "audit 0 0\n");
}

TEST_F(BridgeHatchPeers, DxflibGetsTheHatchesAndTheImagesFiles) {
#if DGN_HAVE_DXFLIB
    const std::string file = Saved();
    dxftest::DxflibCounter counter;
    DL_Dxf dxf;
    ASSERT_TRUE(dxf.in(file, &counter));
    // The filled and hatched square gives two; the tile, the arc, the spline and the cell give one
    // each. That puts the arc at index 3 and the spline at 4.
    ASSERT_EQ(counter.hatches.size(), 6u);
    EXPECT_EQ(counter.hatches[0], "hatch 1 1 1 0 _U loop 4 edge 1 0 0 4 0 edge 1 4 0 4 3 edge 1 4 3 0 3 edge 1 0 3 0 0");
    // Centre 10,0, major axis 2,0, ratio 1/2 and angles from 0 to pi: the half ellipse stays a
    // single edge, with no line closing it.
    EXPECT_EQ(counter.hatches[3], "hatch 1 1 1 0 _U loop 1 edge 3 10 0 2 0 0.5 0 3.14159");
    EXPECT_EQ(counter.hatches[4], "hatch 1 1 1 0 _U loop 1 edge 4 2 10 7");
    ASSERT_EQ(counter.images.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const std::string name = "EmbeddedImage00" + std::to_string(i) + (i < 2 ? ".bmp" : ".png");
        EXPECT_NE(counter.images[i].find(" " + (dir_ / name).string()), std::string::npos) << counter.images[i];
    }
#else
    SKIP_MISSING_PEER("dxflib");
#endif
}

TEST_F(BridgeHatchPeers, PngcheckAndPillowReadTheImageFiles) {
    REQUIRE_TOOL("pngcheck");
    REQUIRE_PYTHON_MODULE("PIL");
    std::string out;
    // Called for the image files it leaves in dir_; the DXF path is not needed here.
    Saved();
    for (const char* png : {"EmbeddedImage002.png", "EmbeddedImage003.png"}) {
        EXPECT_EQ(translatortest::RunCommand("pngcheck -v '" + (dir_ / png).string() + "'", out), 0) << out;
        EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
    }
    const std::string script = (dir_ / "pillow.py").string();
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python runs it.
    std::ofstream(script) << kPillow;
    std::string files;
    for (int i = 0; i < 4; ++i)
        files += " '" + (dir_ / ("EmbeddedImage00" + std::to_string(i) + (i < 2 ? ".bmp" : ".png"))).string() + "'";
    ASSERT_EQ(translatortest::RunCommand("/usr/bin/python3 '" + script + "'" + files, out), 0) << out;
    const std::string black = "0,0,0", white = "255,255,255";
    std::string runs;
    // Every pixel here is followed by a space, while the last pixel of the second row is not,
    // matching the script's join.
    for (int x = 0; x < 10; ++x) runs += (x < 3 ? black : white) + " ";
    for (int x = 0; x < 10; ++x) runs += black + (x < 9 ? " " : "");
    EXPECT_EQ(out, "EmbeddedImage000.bmp BMP 3 2 " + Color(1) + " " + Color(2) + " " + Color(3) + " " + Color(4) +
                       " " + Color(5) + " " + Color(6) + "\n" + "EmbeddedImage001.bmp BMP 10 2 " + runs + "\n" +
                       "EmbeddedImage002.png PNG 2 2 " + Color(0) + " " + Color(7) + " " + Color(8) + " " + Color(0) +
                       "\n" + "EmbeddedImage003.png PNG 1 1 " + Color(200) + "\n");
    // The transparency: palette entry 0 is clear.
    ASSERT_EQ(translatortest::RunCommand("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" +
                                             (dir_ / "EmbeddedImage002.png").string() +
                                             "').convert('RGBA'); print([p[3] for p in im.getdata()])\"",
                                         out),
              0)
        << out;
    // Pixels 0, 7, 8, 0 with index 0 transparent. The RGB output compared above drops alpha, so it
    // needs this separate check.
    EXPECT_EQ(out, "[0, 255, 255, 0]\n");
}

} // namespace bridge_hatches_peer_test
