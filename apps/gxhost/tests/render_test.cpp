// gxhost render as a user runs it: images of real drawings that independent decoders read as our
// pixels, every sample drawn with ink where each of its graphics lies and in shades where it has faces,
// failures told in words with an existing picture kept, the meter moving with the bands, blocks
// inserted in one another drawn at the cost of what the file stores, and the command line's mistakes
// told as usage errors.
#include "commands.h"
#include "commandtest.h"
#include "gxhostrun.h"
#include "test_util.h"

#include "coredb/blocks.h"
#include "coredb/surfaces.h"
#include "coredb/views.h"
#include "dbutil/dbapiadd.h"
#include "hostapp.h"
#include "hostloader.h"
#include "modeler3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace render_test {

namespace fs = std::filesystem;
using gxhost_test::Image;
using gxhost_test::ReadPng;
using gxhost_test::TempDir;

int Gxhost(std::vector<std::string> args, std::string& err) {
    args.insert(args.begin(), {"--modules", GX_MODULE_DIR});
    std::ostringstream out, errors;
    const int code = gxhost::Run(args, GX_MODULE_DIR, out, errors);
    err = errors.str();
    return code;
}

class RenderRuns : public gxhost_test::HostRunTest {};

TEST_F(RenderRuns, PeersReadTheImagesAsThePixelsWeWrote) {
    REQUIRE_TOOL("pngcheck");
    REQUIRE_TOOL("compare");
    const std::string samples = GX_SAMPLES_DIR;
    struct Case {
        std::string input;
        std::vector<std::string> options;
    } cases[] = {
        {std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl", {"--size", "400x300"}},
        {std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl", {"--view", "iso", "--shaded", "--size", "300x200"}},
        {samples + "/stl/Spider_binary.stl", {"--view", "iso", "--shaded", "--size", "320x240"}},
        {samples + "/iges/single_rounded_cube.igs", {"--view", "iso", "--shaded", "--size", "250x250"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        REQUIRE_SAMPLE(c.input);
        const std::string stem = work_.Path() + "/r" + std::to_string(index++);
        for (const char* extension : {".png", ".bmp"}) {
            std::vector<std::string> args = {"render"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            args.insert(args.end(), {c.input, stem + extension});
            std::string err;
            ASSERT_EQ(Gxhost(args, err), 0) << c.input << ": " << err;
        }
        std::string output;
        EXPECT_EQ(translatortest::RunCommand("pngcheck -v " + stem + ".png", output), 0) << output;
        EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;
        // The count of pixels that differ, on standard error; 0 for the same pixels.
        translatortest::RunCommand("compare -metric AE " + stem + ".png " + stem + ".bmp null:", output);
        EXPECT_EQ(output, "0") << c.input;
    }
}

// A command line and what its error message holds.
struct Case {
    std::vector<std::string> args;
    std::string message;
};

TEST_F(RenderRuns, MistakesOnTheCommandLineAreUsageErrors) {
    const std::string in = std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl";
    const std::string out = work_.Path() + "/p.png";
    const Case cases[] = {
        {{"render", "--size", "0x10", in, out}, "--size needs WxH"},
        {{"render", "--size", "100", in, out}, "--size needs WxH"},
        {{"render", "--size", "100x100000000", in, out}, "--size needs WxH"},
        {{"render", "--view", "up", in, out}, "--view needs top, front, right or iso"},
        {{"convert", "--shaded", in, out}, "belong to the render command"},
        {{"render", in}, "render needs IN and OUT"},
        {{"render", in, in}, "IN and OUT are the same file"},
        {{"render", in, work_.Path() + "/p.tif"}, "OUT must end in .png, .bmp, .jpg, .jpeg or .gif"},
        {{"render", in, work_.Path() + "/p"}, "OUT must end in .png, .bmp, .jpg, .jpeg or .gif"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Gxhost(c.args, err), 2) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // The usage of the command at hand, not the whole help.
        if (err.find("--size needs") == std::string::npos && err.find("--view needs") == std::string::npos &&
            err.find("same file") == std::string::npos && err.find("must end in") == std::string::npos) {
            EXPECT_LT(std::count(err.begin(), err.end(), '\n'), 12) << err;
            EXPECT_NE(err.find("  " + c.args[0] + " "), std::string::npos) << err;
        }
    }
    // The limits and formats the help names are those render keeps.
    std::string help;
    {
        std::ostringstream full;
        gxhost::PrintUsage(full);
        help = full.str();
    }
    EXPECT_NE(help.find("JPEG (.jpg, .jpeg) or GIF (.gif)"), std::string::npos);
    std::string err;
    EXPECT_EQ(Gxhost({"render", "--size", "0x1", in, out}, err), 2);
    EXPECT_NE(err.find("from 1 to 32767"), std::string::npos) << err;
    EXPECT_EQ(Gxhost({"render", "--size", "32768x1", in, out}, err), 1);
    EXPECT_NE(err.find("more than the 32767 pixels"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(work_.Path() + "/p.jpg"));
}

// Where a render puts a drawing's graphics: through the camera of the drawing's view variables, the
// root's extents fitted into the picture, each graphic's box in pixels.
class Projection {
public:
    Projection(DrawingStruct* d, unsigned width, unsigned height) : width_(width), height_(height) {
        CameraStruct* camera = CameraNewEx();
        CameraSetFromDrawing(camera, d);
        view_ = CameraGetMatrix(camera);
        CameraDispose(&camera);
        ExtentsStruct* e = ExtentsNewEx();
        valid_ = GraphicGetExactExtents(DrawingGetModelRoot(d), e, view_) != 0;
        double x1 = ExtentsGetX1(e), y1 = ExtentsGetY1(e), x2 = ExtentsGetX2(e), y2 = ExtentsGetY2(e);
        ExtentsDispose(&e);
        valid_ = valid_ && FitExtentsToPixels(x1, y1, x2, y2, width, height);
        scale_ = std::min(width / (x2 - x1), height / (y2 - y1));
        cx_ = x1 / 2 + x2 / 2;
        cy_ = y1 / 2 + y2 / 2;
    }
    ~Projection() { MatrixDispose(&view_); }
    Projection(const Projection&) = delete;
    Projection& operator=(const Projection&) = delete;

    bool Valid() const { return valid_; }
    // The pixel box of the graphic grown by `margin`: left, top, right, bottom (inclusive); false when
    // the graphic has no extents.
    bool Box(GraphicStruct* g, int margin, int box[4]) const {
        ExtentsStruct* e = ExtentsNewEx();
        const bool has = GraphicGetExactExtents(g, e, view_) != 0;
        const double x1 = ExtentsGetX1(e), y1 = ExtentsGetY1(e), x2 = ExtentsGetX2(e), y2 = ExtentsGetY2(e);
        ExtentsDispose(&e);
        if (!has) return false;
        auto column = [&](double x) { return static_cast<int>(std::floor(width_ / 2.0 + (x - cx_) * scale_ + 1e-6)); };
        auto row = [&](double y) { return static_cast<int>(std::floor(height_ / 2.0 - (y - cy_) * scale_ + 1e-6)); };
        box[0] = column(x1) - margin, box[2] = column(x2) + margin;
        box[1] = row(y2) - margin, box[3] = row(y1) + margin;
        return true;
    }

private:
    unsigned width_, height_;
    MatrixStruct* view_ = nullptr;
    bool valid_ = false;
    double scale_ = 1, cx_ = 0, cy_ = 0;
};

// Whether the faces of a graphic and those below it turn more than one way: a solid's body, a mesh of
// more than one cell, or surfaces whose facets' normals differ. `normal` holds the first one met.
bool FacesTurnDifferentWays(GraphicStruct* g, std::vector<double>& normal) {
    const int kind = GraphicRecKind(g);
    if (GraphicGetAcisProperty(g)) return true;
    if (kind == GRAPHIC_KIND_MESH && GraphicVertexCount(g) > 4) return true;
    HostPosition at = 0;
    if (kind == GRAPHIC_KIND_SURFACE)
        for (FacetStruct* f = SurfaceFacetFirst(g, &at); f; f = SurfaceFacetNext(g, &at)) {
            int idx[3];
            if (FacetGetIndexes(f, idx, 3) < 3) continue;
            double p[3][3];
            for (int k = 0; k < 3; ++k) {
                const VertexStruct* v = GraphicVertexAt(g, idx[k]);
                if (!v) return false;
                p[k][0] = VertexGetX(v), p[k][1] = VertexGetY(v), p[k][2] = VertexGetZ(v);
            }
            const double a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            const double len = std::hypot(n[0], n[1], n[2]);
            if (!(len > 0)) continue;
            if (normal.empty()) {
                normal = {n[0] / len, n[1] / len, n[2] / len};
            } else if (std::fabs(normal[0] * n[0] + normal[1] * n[1] + normal[2] * n[2]) / len < 0.999) {
                return true;
            }
        }
    at = 0;
    for (GraphicStruct* c = GraphicFirst(g, &at); c; c = GraphicNext(g, &at))
        if (FacesTurnDifferentWays(c, normal)) return true;
    return false;
}

TEST_F(RenderRuns, EverySampleIsDrawnWithInkWhereEachOfItsGraphicsLiesAndInShadesWhereItHasFaces) {
    if (!fs::is_directory(GX_SAMPLES_DIR)) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "no samples at " << GX_SAMPLES_DIR;
        GTEST_SKIP() << "no samples at " << GX_SAMPLES_DIR;
    }
    const TranslatorScan scan = ScanTranslators(GX_MODULE_DIR);
    // The pictures stay for a person to look at.
    const fs::path pictures = fs::path(GXHOST_TEST_OUTPUT_DIR) / "render";
    fs::create_directories(pictures);
    constexpr unsigned kWidth = 320, kHeight = 240;
    int drawn = 0;
    for (const fs::directory_entry& folder : fs::directory_iterator(GX_SAMPLES_DIR)) {
        if (!folder.is_directory()) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
            std::string input = entry.path().string();
            const std::string name = entry.path().filename().string();
            // A DXF file is read through the DGN import, which takes it when the DGN library refuses it.
            if (entry.path().extension() == ".dxf") {
                input = work_.Path() + "/" + name + ".dgn";
                fs::copy_file(entry.path(), input);
            }
            const HostTranslator* reader = nullptr;
            for (const auto& t : scan.translators)
                if (!reader && t->CanImport() && t->Check(input.c_str(), 0) == 0) reader = t.get();
            if (!reader) continue; // no translator reads it (a SAT body, a binary DWG, a licence ...)
            SCOPED_TRACE(name);
            for (const bool shaded : {false, true}) {
                const std::string output = (pictures / (name + (shaded ? ".iso-shaded.png" : ".png"))).string();
                fs::remove(output);
                std::vector<std::string> args = {"render", "--size", "320x240"};
                if (shaded) args.insert(args.end(), {"--view", "iso", "--shaded"});
                args.insert(args.end(), {input, output});
                std::string err;
                const int code = Gxhost(args, err);
                if (code != 0) {
                    // A sample that cannot be read or holds nothing to draw says so, and leaves no picture.
                    EXPECT_EQ(code, 1) << err;
                    EXPECT_FALSE(err.empty());
                    EXPECT_FALSE(fs::exists(output));
                    continue;
                }
                ++drawn;
                Image image;
                ASSERT_TRUE(ReadPng(output, image)) << output;
                ASSERT_EQ(image.width, kWidth);
                // The same drawing read here: where its graphics lie in the picture.
                DrawingStruct* d = HostDrawingNew(AppGetCurrentApp());
                ASSERT_GE(reader->Read(input.c_str(), 0, 0, d, AppGetCurrentApp(), nullptr, 0), 0);
                if (shaded) {
                    ASSERT_TRUE(gxhost::SetView(d, "iso"));
                }
                const Projection projection(d, kWidth, kHeight);
                if (!projection.Valid()) { // an empty space: the background alone
                    std::set<uint32_t> colours;
                    for (uint32_t y = 0; y < image.height; ++y)
                        for (uint32_t x = 0; x < image.width; ++x)
                            colours.insert(image.At(x, y));
                    EXPECT_EQ(colours.size(), 1u);
                    HostDrawingClose(&d);
                    continue;
                }
                const COLORREF ground = DrawingGetModelBackground(d);
                const uint32_t background =
                    uint32_t(GetRValue(ground)) << 16 | uint32_t(GetGValue(ground)) << 8 | GetBValue(ground);
                GraphicStruct* root = DrawingGetModelRoot(d);
                HostPosition at = 0;
                int graphic = 0;
                for (GraphicStruct* g = GraphicFirst(root, &at); g; g = GraphicNext(root, &at), ++graphic) {
                    const int kind = GraphicRecKind(g);
                    int box[4];
                    if (!(GraphicRecFlags(g) & GRAPHIC_FLAG_VISIBLE) || kind == GRAPHIC_KIND_EED ||
                        kind == GRAPHIC_KIND_HIDDEN || kind == GRAPHIC_KIND_INTERNAL ||
                        !LayerGetVisible(d, GraphicGetLayer(g)) || !projection.Box(g, 2, box))
                        continue;
                    const uint32_t x0 = uint32_t(std::clamp(box[0], 0, int(kWidth))),
                                   y0 = uint32_t(std::clamp(box[1], 0, int(kHeight))),
                                   x1 = uint32_t(std::clamp(box[2] + 1, 0, int(kWidth))),
                                   y1 = uint32_t(std::clamp(box[3] + 1, 0, int(kHeight)));
                    const int area = int((x1 - x0) * (y1 - y0));
                    EXPECT_GT(area - image.Count(x0, y0, x1, y1, background), 0)
                        << (shaded ? "shaded: " : "") << "no ink for graphic " << graphic << " (kind " << kind
                        << ") in pixels " << x0 << "," << y0 << " - " << x1 << "," << y1;
                }
                std::vector<double> normal;
                if (shaded && FacesTurnDifferentWays(root, normal)) {
                    std::set<uint32_t> colours;
                    for (uint32_t y = 0; y < image.height; ++y)
                        for (uint32_t x = 0; x < image.width; ++x)
                            colours.insert(image.At(x, y));
                    EXPECT_GT(colours.size(), 2u) << "a shaded view in two colours";
                }
                HostDrawingClose(&d);
            }
        }
    }
    EXPECT_GE(drawn, 40);
}

// The box of the pixels unlike the corner's (the background), and how many they are.
struct InkBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int64_t pixels = 0;
};
InkBox InkOf(const Image& image) {
    InkBox box;
    const uint32_t ground = image.At(0, 0) == image.At(image.width - 1, image.height - 1) ? image.At(0, 0) : 0xFFFFFF;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (image.At(x, y) != ground) {
                box.x0 = std::min(box.x0, int(x)), box.x1 = std::max(box.x1, int(x));
                box.y0 = std::min(box.y0, int(y)), box.y1 = std::max(box.y1, int(y));
                ++box.pixels;
            }
    return box;
}

TEST_F(RenderRuns, WhatIsDrawnIsFittedWithItsMarginsInTheSpaceWhereTheDrawingIsAndEdgesStayThin) {
    const std::string samples = GX_SAMPLES_DIR;
    const fs::path pictures = fs::path(GXHOST_TEST_OUTPUT_DIR) / "render-fit";
    fs::create_directories(pictures);
    // Splines fitted by their curves, not their control points; cross marks with their size; a drawing
    // whose graphics are all in paper space; tessellation edges of a file whose weights grade nothing.
    const struct {
        std::string input;
        std::vector<std::string> options;
        const char* picture;
        double mostInk; // share of the picture
        bool centred;   // false: the fit holds more than is drawn (a viewport's empty frame)
    } cases[] = {
        {samples + "/iges/sample_curves.igs", {"--view", "top"}, "curves_top.png", 0.05, true},
        {samples + "/obj/testpoints.obj", {}, "points.png", 0.05, true},
        {std::string(GX_SOURCE_DIR) + "/modules/iges/tests/data/golden/drawing.igs", {}, "paper_drawing.png", 0.2, false},
        {samples + "/iges/unit_sphere.igs", {}, "unit_sphere.png", 0.15, true},
    };
    constexpr int kWidth = 800, kHeight = 600;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        REQUIRE_SAMPLE(c.input);
        const std::string out = (pictures / c.picture).string();
        std::vector<std::string> args = {"render", "--size", "800x600"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {c.input, out});
        std::string err;
        ASSERT_EQ(Gxhost(args, err), 0) << err;
        Image image;
        ASSERT_TRUE(ReadPng(out, image));
        const InkBox ink = InkOf(image);
        ASSERT_GT(ink.pixels, 0) << "nothing drawn";
        EXPECT_LT(double(ink.pixels) / (kWidth * kHeight), c.mostInk);
        EXPECT_GE(std::min(ink.x0, ink.y0), 3);
        EXPECT_LE(std::max(ink.x1 - kWidth, ink.y1 - kHeight), -4);
        if (!c.centred) continue;
        // Centred both ways, and out to the 1 % margins along the axis that limits the fit (a margin of
        // (1 - 1 / 1.02) / 2 of the side, about 7.8 pixels across and 5.9 down).
        EXPECT_NEAR(ink.x0, kWidth - 1 - ink.x1, 3);
        EXPECT_NEAR(ink.y0, kHeight - 1 - ink.y1, 3);
        const bool across = std::fabs(ink.x0 - 7.8) <= 3, down = std::fabs(ink.y0 - 5.9) <= 3;
        EXPECT_TRUE(across || down) << ink.x0 << ", " << ink.y0 << " - " << ink.x1 << ", " << ink.y1;
    }
}

// A picture is fitted to what is drawn: a unit square beside a hidden square far off and a line on a
// layer that is off fills the picture, by `render` and by the PNG export alike.
TEST_F(RenderRuns, HiddenGraphicsAndLayersThatAreOffDoNotWidenTheFit) {
    const std::string script = work_.File("hidden.py"), drawing = work_.File("hidden.gxd");
    gxhost_test::WriteFile(script, gxhost_test::DrawingScript(gxhost_test::kShownBesideHidden));
    std::string output;
    ASSERT_EQ(
        translatortest::RunCommand(
            gxhost_test::GxhostCommand(home_.Path(), "script " + script + " " + drawing + " 2>&1"), output),
        0)
        << output;
    const fs::path pictures = fs::path(GXHOST_TEST_OUTPUT_DIR) / "render-fit";
    fs::create_directories(pictures);
    const std::string rendered = (pictures / "hidden_render.png").string(),
                      exported = (pictures / "hidden_export.png").string();
    const std::vector<std::string> roads[] = {
        {"render", "--size", "400x300", drawing, rendered},
        {"--option", "PNG_Export.Width=400", "--option", "PNG_Export.Height=300", "convert", drawing,
         exported},
    };
    for (const std::vector<std::string>& road : roads) {
        SCOPED_TRACE(road.back());
        std::string err;
        ASSERT_EQ(Gxhost(road, err), 0) << err;
        Image image;
        ASSERT_TRUE(ReadPng(road.back(), image));
        const InkBox ink = InkOf(image);
        ASSERT_GT(ink.pixels, 0) << "nothing drawn";
        // The square, fitted down the picture's height with its margins.
        EXPECT_GT(ink.y1 - ink.y0, int(image.height) * 9 / 10)
            << ink.x0 << ", " << ink.y0 << " - " << ink.x1 << ", " << ink.y1;
        EXPECT_NEAR(ink.x1 - ink.x0, ink.y1 - ink.y0, 3);
    }
}

// A block with slots seen from above a corner: each pixel of its left face shows that face, though a
// face behind it (which reaches from behind the block to in front of a slot's end) lies nearer by its
// middle. The picture stays in the test output.
TEST_F(RenderRuns, AShadedPartShowsItsNearestFaceAtEachPixel) {
    const std::string input = std::string(GX_SAMPLES_DIR) + "/iges/RLF_12545.igs";
    REQUIRE_SAMPLE(input);
    const fs::path pictures = fs::path(GXHOST_TEST_OUTPUT_DIR) / "render";
    fs::create_directories(pictures);
    const std::string output = (pictures / "RLF_12545.igs.iso-shaded-800x600.png").string();
    std::string err;
    ASSERT_EQ(Gxhost({"render", "--size", "800x600", "--view", "iso", "--shaded", input, output}, err), 0) << err;
    Image image;
    ASSERT_TRUE(ReadPng(output, image));
    // The left face spans x 30 to 400, from its top edge (30, 220) - (400, 430) down to its bottom edge
    // (30, 380) - (400, 590); its lower part is where the face behind showed through.
    const uint32_t face = image.At(100, 300);
    const uint32_t background = image.At(0, 0);
    EXPECT_NE(face, background);
    for (const auto& [x, y] : {std::pair{60u, 300u}, {200u, 440u}, {300u, 500u}, {350u, 540u}, {150u, 380u}})
        EXPECT_EQ(image.At(x, y), face) << x << ", " << y;
}

// Solids seen as a CAD user sees them: without --shaded a body is drawn as its edges (no side of its
// tessellation inside a face, no seam of a round face), with --shaded no pixel inside the body is left
// in the background's colour where faces meet. A cube with a round hole through it and a cylinder,
// written by Open CASCADE as B-rep solids; the pictures stay in the test output.
TEST_F(RenderRuns, SolidsShowTheirEdgesAndShadedFacesMeetWithoutGaps) {
    const fs::path pictures = fs::path(GXHOST_TEST_OUTPUT_DIR) / "render-solids";
    fs::create_directories(pictures);
    const std::string data = std::string(GX_SOURCE_DIR) + "/apps/gxhost/tests/data/";
    constexpr uint32_t kSide = 400;
    struct Solid {
        const char* name;
        // In the top view of the 400 x 400 picture: the body's edges are its outline (and the hole's),
        // and every pixel 3 or more pixels away from them lies inside a face or outside the body.
        bool (*nearEdge)(double x, double y);
    } solids[] = {
        // The cube spans (0, 0) - (40, 40) and the hole of radius 10 stands at (20, 20): 1 unit = 9.8
        // pixels, the cube from pixel 4 to 396.
        {"cube_hole",
         [](double x, double y) {
             const double u = (x - 4) / 9.8, v = (396 - y) / 9.8;
             const double r = std::hypot(u - 20, v - 20);
             return std::fabs(r - 10) < 0.4 || std::fabs(u) < 0.4 || std::fabs(u - 40) < 0.4 || std::fabs(v) < 0.4 ||
                    std::fabs(v - 40) < 0.4;
         }},
        // The cylinder of radius 15 about the origin fills the picture: 1 unit = 13.07 pixels.
        {"cylinder",
         [](double x, double y) {
             const double u = (x - 200) / 13.067, v = (200 - y) / 13.067;
             return std::fabs(std::hypot(u, v) - 15) < 0.4;
         }},
    };
    for (const Solid& solid : solids) {
        SCOPED_TRACE(solid.name);
        const std::string input = data + solid.name + ".igs";
        const std::string size = std::to_string(kSide) + "x" + std::to_string(kSide);
        std::string err;
        const std::string wire = (pictures / (std::string(solid.name) + "-top.png")).string();
        ASSERT_EQ(Gxhost({"render", "--size", size, "--view", "top", input, wire}, err), 0) << err;
        Image image;
        ASSERT_TRUE(ReadPng(wire, image));
        const uint32_t background = image.At(0, 0);
        int ink = 0, stray = 0;
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                if (image.At(x, y) == background) continue;
                ++ink;
                if (!solid.nearEdge(x + 0.5, y + 0.5) && ++stray <= 3) ADD_FAILURE() << "ink at " << x << ", " << y;
            }
        EXPECT_GT(ink, 600) << "the outline is drawn";
        EXPECT_EQ(stray, 0) << "nothing is drawn inside the faces";

        // Shaded from above a corner: every background pixel lies outside the body, so none has body
        // pixels on both sides of it, across or up and down, within three pixels.
        for (const char* view : {"iso", "front"}) {
            SCOPED_TRACE(view);
            const std::string shaded = (pictures / (std::string(solid.name) + "-" + view + "-shaded.png")).string();
            ASSERT_EQ(Gxhost({"render", "--size", size, "--view", view, "--shaded", input, shaded}, err), 0) << err;
            ASSERT_TRUE(ReadPng(shaded, image));
            auto body = [&](int64_t x, int64_t y) {
                return x >= 0 && y >= 0 && x < int64_t(kSide) && y < int64_t(kSide) &&
                       image.At(uint32_t(x), uint32_t(y)) != background;
            };
            int specks = 0, filled = 0;
            for (int64_t y = 0; y < int64_t(kSide); ++y)
                for (int64_t x = 0; x < int64_t(kSide); ++x) {
                    if (body(x, y)) {
                        ++filled;
                        continue;
                    }
                    auto both = [&](int dx, int dy) {
                        bool a = false, b = false;
                        for (int k = 1; k <= 3; ++k) {
                            a = a || body(x - k * dx, y - k * dy);
                            b = b || body(x + k * dx, y + k * dy);
                        }
                        return a && b;
                    };
                    if (both(1, 0) && both(0, 1) && ++specks <= 3) ADD_FAILURE() << "a speck at " << x << ", " << y;
                }
            EXPECT_GT(filled, int(kSide * kSide / 8));
            EXPECT_EQ(specks, 0);
        }
    }
}

TEST_F(RenderRuns, FailuresAreToldInWordsAndAnExistingPictureStays) {
    const std::string pyramid = std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl";
    // A drawing read through the DGN import's DXF reading, of blocks nested past what the walks follow
    // (each block inserting the one before).
    std::string chain = "0\nSECTION\n2\nBLOCKS\n";
    const int blocks = HOST_MAX_NESTING / 2;
    for (int i = 0; i < blocks; ++i) {
        chain += "0\nBLOCK\n8\n0\n2\nC" + std::to_string(i) + "\n70\n0\n10\n0\n20\n0\n30\n0\n";
        chain += i == 0 ? "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n0\n21\n1\n31\n0\n"
                        : "0\nINSERT\n8\n0\n2\nC" + std::to_string(i - 1) + "\n10\n1\n20\n0\n30\n0\n";
        chain += "0\nENDBLK\n8\n0\n";
    }
    chain += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nC" + std::to_string(blocks - 1) +
             "\n10\n1\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n";
    const std::string deep = work_.Path() + "/deep.dgn";
    gxhost_test::WriteFile(deep, chain);
    const std::string out = work_.Path() + "/kept.png";
    const std::string tooDeep = "nest deeper than " + std::to_string(HOST_MAX_NESTING) + " levels";
    const Case cases[] = {
        {{"render", "--size", "40000x100", pyramid, out}, "more than the 32767 pixels a picture can have"},
        {{"render", "--size", "100x32768", pyramid, out}, "more than the 32767 pixels a picture can have"},
        {{"render", deep, out}, tooDeep},
        {{"info", deep}, tooDeep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        gxhost_test::WriteFile(out, "an earlier picture");
        std::string err;
        EXPECT_EQ(Gxhost(c.args, err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(gxhost_test::ReadFile(out), "an earlier picture");
    }
}

TEST_F(RenderRuns, TheMeterMovesWithTheBands) {
    // 5000 x 4000 pixels: two bands of at most 16 million.
    const std::string pyramid = std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl";
    HostMeterRecordEvents(true);
    HostMeterClearEvents();
    std::string err;
    ASSERT_EQ(Gxhost({"render", "--size", "5000x4000", pyramid, work_.Path() + "/big.png"}, err), 0) << err;
    std::vector<unsigned> rendering;
    bool started = false, ended = false;
    for (const HostMeterEvent& e : HostMeterEvents()) {
        if (e.title.find("Rendering") == std::string::npos) continue;
        started = started || e.kind == HostMeterEvent::Start;
        ended = ended || e.kind == HostMeterEvent::Kill;
        if (e.kind == HostMeterEvent::Inc) rendering.push_back(e.value);
    }
    HostMeterRecordEvents(false);
    EXPECT_TRUE(started);
    EXPECT_TRUE(ended);
    // After each band: 2666 rows of 4000, then all.
    EXPECT_EQ(rendering, (std::vector<unsigned>{66, 100}));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// The CPU seconds and the peak memory (MB) of gxhost run on its own with the arguments, and its exit
// status (-1 when it could not run or ended by a signal). The peak is the new program's own (VmHWM,
// read from the exec on while it runs: what the forked copy of this process held does not count).
int Measure(const std::vector<std::string>& args, double& seconds, double& megabytes) {
    const std::string program = std::string(GX_BIN_DIR) + "/gxhost";
    std::vector<char*> argv{const_cast<char*>("gxhost"), const_cast<char*>("--modules"),
                            const_cast<char*>(GX_MODULE_DIR)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The pipe closes at the exec: until then the child is a copy of this process, as large.
    int exec[2];
    if (pipe2(exec, O_CLOEXEC) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(exec[1]);
    char ignored;
    while (child > 0 && read(exec[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    close(exec[0]);
    if (child < 0) return -1;
    const std::string status = "/proc/" + std::to_string(child) + "/status";
    megabytes = 0;
    int code = 0;
    rusage usage{};
    for (;;) {
        std::ifstream in(status);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmHWM:", 0) == 0) megabytes = std::max(megabytes, std::stod(line.substr(6)) / 1024);
        const pid_t done = wait4(child, &code, WNOHANG, &usage);
        if (done == child) break;
        if (done < 0) return -1;
        usleep(2000);
    }
    seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(code) ? WEXITSTATUS(code) : -1;
}

TEST_F(RenderRuns, BlocksInsertedTwiceInOneAnotherThirtyDeepCostWhatTheFileHolds) {
    // 2^30 lines when every insert is spelled out, in a file of a few kilobytes: measured and drawn,
    // and refused by the exports that would spell them out.
    const std::string file = std::string(GX_SOURCE_DIR) + "/modules/dgn/tests/data/blocks_doubled_30_deep.dgn";
    const double slower = kSanitized ? 5 : 1; // what the sanitizers cost
    const struct {
        std::vector<std::string> args;
        int code;
    } runs[] = {
        {{"info", file}, 0},
        {{"render", file, work_.Path() + "/doubled.png"}, 0},
        {{"convert", file, work_.Path() + "/doubled.stl"}, 1},
        {{"convert", file, work_.Path() + "/doubled.igs"}, 1},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.args[0] + " " + run.args.back());
        double seconds = 0, megabytes = 0;
        EXPECT_EQ(Measure(run.args, seconds, megabytes), run.code);
        EXPECT_LT(seconds, 2 * slower);
        EXPECT_LT(megabytes, 200);
    }
    // The exports' refusal in words.
    std::string err;
    EXPECT_EQ(Gxhost({"convert", file, work_.Path() + "/doubled.obj"}, err), 1);
    EXPECT_NE(err.find("the drawing cannot be exported: its inserts spell out"), std::string::npos) << err;
    EXPECT_EQ(err.find("Illegal Format"), std::string::npos) << err; // the reason alone
    EXPECT_FALSE(fs::exists(work_.Path() + "/doubled.obj"));
}

TEST_F(RenderRuns, AnEmptySpaceGivesTheBackgroundAndJpegAndGifAreWritten) {
    // An empty drawing (read through the DGN import's DXF reading): a picture of the background colour.
    const std::string empty = work_.Path() + "/empty.dgn";
    gxhost_test::WriteFile(empty, "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    for (const std::string& input : {empty}) {
        SCOPED_TRACE(input);
        const std::string out = work_.Path() + "/empty.png";
        std::string err;
        ASSERT_EQ(Gxhost({"render", "--size", "64x48", input, out}, err), 0) << err;
        Image image;
        ASSERT_TRUE(ReadPng(out, image));
        ASSERT_EQ(image.width, 64u);
        ASSERT_EQ(image.height, 48u);
        std::set<uint32_t> colours;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x)
                colours.insert(image.At(x, y));
        EXPECT_EQ(colours.size(), 1u);
    }
    // JPEG and GIF by the name, in any case, read by an independent reader as that format and size.
    REQUIRE_TOOL("identify");
    const std::string pyramid = std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl";
    const struct {
        const char* name;
        const char* expected;
    } kCases[] = {{"p.jpg", "JPEG 320 200"}, {"p.JPEG", "JPEG 320 200"}, {"p.gif", "GIF 320 200"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string out = work_.Path() + "/" + c.name;
        std::string err;
        ASSERT_EQ(Gxhost({"render", "--size", "320x200", pyramid, out}, err), 0) << err;
        std::string said;
        EXPECT_EQ(translatortest::RunCommand("identify -format '%m %w %h' '" + out + "'", said), 0) << said;
        EXPECT_EQ(said, c.expected);
    }
    std::string err;
    EXPECT_EQ(Gxhost({"render", pyramid, work_.Path() + "/p.tif"}, err), 2);
    EXPECT_NE(err.find("must end in .png, .bmp, .jpg, .jpeg or .gif"), std::string::npos) << err;
}

// The host's own drawing file is read as `info` and `convert` read it: the pyramid saved as ".gxd"
// draws the picture the STL file draws.
TEST_F(RenderRuns, TheHostsOwnDrawingFileIsDrawnAsItsSource) {
    const std::string pyramid = std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl";
    const std::string own = work_.Path() + "/pyramid.gxd";
    std::string err;
    ASSERT_EQ(Gxhost({"convert", pyramid, own}, err), 0) << err;
    Image pictures[2];
    const std::string inputs[2] = {pyramid, own};
    for (int i = 0; i < 2; ++i) {
        const std::string out = work_.Path() + "/pyramid" + std::to_string(i) + ".png";
        ASSERT_EQ(Gxhost({"render", "--size", "160x120", "--view", "iso", "--shaded", inputs[i], out}, err), 0)
            << inputs[i] << ": " << err;
        ASSERT_TRUE(ReadPng(out, pictures[i]));
    }
    ASSERT_EQ(pictures[1].width, pictures[0].width);
    ASSERT_EQ(pictures[1].height, pictures[0].height);
    size_t differ = 0, ink = 0;
    for (uint32_t y = 0; y < pictures[0].height; ++y)
        for (uint32_t x = 0; x < pictures[0].width; ++x) {
            differ += pictures[0].At(x, y) != pictures[1].At(x, y);
            ink += pictures[0].At(x, y) != pictures[0].At(0, 0);
        }
    EXPECT_GT(ink, 1000u);
    EXPECT_EQ(differ, 0u);
}

} // namespace render_test
