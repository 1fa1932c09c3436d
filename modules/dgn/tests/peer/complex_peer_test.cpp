// GDAL reads our complex elements: a 2D file with a cell, a B-spline curve, a dimension, a
// multi-line and a raster, and a 3D file with a solid and a cone, each followed by a line.
#include "dgntest.h"
#include "peer/ogrinfo.h"

#include "v7/dgnloader.h"
#include "v7/isffbasic.h"
#include "v7/isffcell.h"
#include "v7/isffcurve.h"
#include "v7/isffdim.h"
#include "v7/isffraster.h"

#include <filesystem>
#include <unistd.h>

namespace complex_peer_test {

using namespace dgntest;

// Stored units per drawing unit. It equals the factor the loader reads from the 2D seed, so
// coordinates scale alike when written and read back: 4 is stored as 40000. The checks below use 1
// / kUor, one stored unit, as their rounding tolerance.
constexpr double kUor = 10000;

// The process id in the name keeps test runs that share the temporary folder from overwriting each
// other's file.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()) + ".dgn"))
        .string();
}

// The records our seed keeps.
void WriteSeed(CIsffOutStream& out, int is3D) {
    // These records have to come first in the file, because the loader refuses a design that does
    // not start with its header. The caller appends its elements and then the end word, which
    // WriteAll leaves out. The function has to return void for ASSERT_EQ to compile in it.
    CIsffStream seed;
    // OpenSeed takes a 2D flag, the opposite of is3D.
    ASSERT_EQ(seed.OpenSeed(!is3D), 1);
    CDgnLoader loader;
    loader.Load(seed);
    loader.WriteAll(out);
}

// Closes a complex header whose length ends at `position`.
void End(CIsffOutStream& out, long position) {
    // The last component has to be finished before the position is read, or the length would not
    // cover all of it.
    out.FinishElement();
    CIsffCellEnd end;
    // The length counts 16-bit words from the end of the length field to the end of the last
    // component. A 92-byte cell whose field ends at byte 38, with three lines of 52 bytes, gives
    // (92 - 38 + 156) / 2 = 105. The cast limits a complex element to 65535 words.
    end.SetLength(static_cast<unsigned short>((out.GetPosition() - position) / 2), position);
    end.Write(out);
}

// A component carries the complex bit, which marks it as part of the header before it; a line on
// its own leaves the bit at 0. The third symbology value is the colour, which ogrinfo lists as
// ColorIndex 3.
CIsffLine Line(double x0, double y0, double x1, double y1, int level, bool component) {
    CIsffLine line;
    line.SetLevel(level);
    line.SetComplex(component ? 1 : 0);
    line.SetStartPoint(CVertex(x0, y0, 0));
    line.SetEndPoint(CVertex(x1, y1, 0));
    line.SetSymbology(1, 2, 3);
    return line;
}

void ExpectNoErrors(const ogrinfo::Listing& listing) {
    // GDAL can complain on its error output and still list features, so the text is searched as
    // well as the feature count checked.
    EXPECT_EQ(listing.errors.find("ERROR"), std::string::npos) << listing.errors;
    EXPECT_EQ(listing.errors.find("Warning"), std::string::npos) << listing.errors;
}

TEST(GdalReadsOurElements, CellsCurvesDimensionsMultiLinesAndRastersIn2D) {
    REQUIRE_OGRINFO();
    const std::string path = TempPath("dgn_peer_complex2d");
    {
        // The inner block destroys the output stream before ogrinfo and our loader open the file.
        CIsffOutStream out(path.c_str());
        out.SetUorFactor(kUor);
        WriteSeed(out, 0);

        CIsffCellInst cell;
        cell.SetName("CELL");
        cell.SetRangeHigh(CVertex(3, 3, 0));
        cell.Write(out);
        for (int i = 0; i < 3; ++i)
            Line(i, 0, i, 3, 4, true).Write(out);
        End(out, cell.GetLengthPosition());

        CIsffBSplineCurve curve;
        curve.SetLevel(5);
        curve.SetOrder(3);
        curve.SetRational(1);
        curve.SetPoleCount(4);
        // An open curve of order 3 with 4 poles has 4 - 3 = 1 interior knot.
        curve.SetKnotCount(1);
        curve.SetWeightCount(4);
        for (int i = 0; i < 4; ++i) {
            curve.SetPole(i, CVertex(10 + i, (i % 2) * 2, 0));
            curve.SetWeight(i, 1.0);
        }
        curve.SetKnot(0, 0.5);
        curve.SetSymbology(0, 1, 6);
        curve.SyncComponents();
        // Poles, knots and weights are records of their own, each with its own level. GDAL lists
        // the pole record, so its level is the one checked below.
        curve.m_poles.SetLevel(5);
        curve.m_knots.SetLevel(5);
        curve.m_weights.SetLevel(5);
        curve.Write(out);

        CIsffDimension dim(kUor);
        dim.AddPoint(CVertex(0, 5, 0), 1, FALSE, 0);
        dim.AddPoint(CVertex(4, 5, 0), 1, FALSE, 0);
        dim.SetText(1, "4.00");
        dim.Write(out);

        CIsffMultiLine ml;
        ml.SetUorFactor(kUor);
        ml.SetLineCount(2);
        ml.SetLineOffset(1, 0.5);
        ml.SetPointCount(2);
        ml.SetPoint(0, CVertex(0, 8, 0), 0, 0, 0);
        ml.SetPoint(1, CVertex(5, 8, 0), 0, 0, 0);
        ml.Write(out);

        CIsffRasterHeader raster;
        raster.GetFlags().SetFormat(2);
        raster.GetFlags().SetBit2(1);
        raster.SetWidth(2);
        raster.SetHeight(2);
        raster.SetPixelSize(0.5);
        raster.SetOrigin(CVertex(20, 2, 0));
        // Two pixels of 0.5 span one unit each way. The origin (20, 2) is the upper left corner,
        // so the range runs down to y = 1 and right to x = 21.
        raster.SetRange(CVertex(20, 1, 0), CVertex(21, 2, 0));
        raster.Write(out);
        CIsffRasterData row;
        row.GetFlags().SetFormat(2);
        row.GetFlags().SetBit2(1);
        row.SetPixelCount(2);
        for (int r = 0; r < 2; ++r) {
            row.SetRow(r);
            row.GetData()[0] = static_cast<unsigned char>(r + 1);
            row.Write(out);
        }
        out.FinishElement();
        CIsffRasterEnd end;
        // The raster's length is also counted in words from its length field, but is passed as 32
        // bits, so End does not serve here.
        end.SetLength(static_cast<int32_t>((out.GetPosition() - raster.GetLengthPosition()) / 2),
                      raster.GetLengthPosition());
        end.Write(out);

        // This line shows that a reader leaves the raster at the right place: a wrong length would
        // swallow or misplace it.
        Line(30, 0, 31, 1, 7, false).Write(out);
        out.WriteTermination();
        out.Flush();
    }
    ogrinfo::Listing listing = ogrinfo::Run(path);
    ExpectNoErrors(listing);
    // Three cell lines, the curve's poles and the closing line. The dimension, the multi-line and
    // the raster give no feature here.
    ASSERT_EQ(listing.features.size(), 5u) << listing.output;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(listing.features[i].Int("Type"), 3);
        EXPECT_EQ(listing.features[i].Int("Level"), 4);
        EXPECT_EQ(listing.features[i].Int("ColorIndex"), 3);
        std::vector<double> p = listing.features[i].Numbers();
        ASSERT_EQ(p.size(), 4u);
        EXPECT_NEAR(p[0], i, 1 / kUor);
        EXPECT_NEAR(p[3], 3, 1 / kUor);
    }
    const ogrinfo::Feature& poles = listing.features[3];
    EXPECT_EQ(poles.Int("Type"), 21);
    EXPECT_EQ(poles.Int("Level"), 5);
    EXPECT_EQ(poles.Int("ColorIndex"), 6);
    const ogrinfo::Feature& last = listing.features[4];
    EXPECT_EQ(last.Int("Type"), 3);
    EXPECT_EQ(last.Int("Level"), 7);
    std::vector<double> p = last.Numbers();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_NEAR(p[2], 31, 1 / kUor);

    // Our reader checks what GDAL does not show.
    CIsffStream in;
    ASSERT_TRUE(in.Open(path.c_str()));
    CDgnLoader loader;
    loader.Load(in);
    std::string tree = DumpElementTree(loader.GetElements(), false);
    EXPECT_NE(tree.find("type=27 level=5 complex=0 props=0x0000 color=6"), std::string::npos) << tree;
    EXPECT_NE(tree.find("poles=4 knots=1 weights=4"), std::string::npos) << tree;
    // The dump shows stored units: the point (4, 5) appears as (40000,50000,0).
    EXPECT_NE(tree.find("kind=0 points=2 blocks=0 (0,50000,0) \"\" (40000,50000,0) \"4.00\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("lines=2 points=2 breaks=0 (0,80000,0) (50000,80000,0)"), std::string::npos) << tree;
    EXPECT_NE(tree.find("format=2 size=2x2 pixel=0.5"), std::string::npos) << tree;
    EXPECT_NE(tree.find("row=1 pixels=2 bytes=2"), std::string::npos) << tree;
    std::remove(path.c_str());
}

TEST(GdalReadsOurElements, SolidsAndConesIn3D) {
    REQUIRE_OGRINFO();
    const std::string path = TempPath("dgn_peer_complex3d");
    {
        CIsffOutStream out(path.c_str());
        // The dimension is set before the first record, since 3D records hold a z for their points
        // and the seed has to be written in the same form.
        out.Set3D(1);
        out.SetUorFactor(kUor);
        WriteSeed(out, 1);

        CIsffSurface3D solid(19);
        solid.SetLevel(8);
        // Two shapes, the bottom and top faces, and the four upright edges below; the count has to
        // match what is written before End.
        solid.SetElementCount(6);
        solid.SetRange(CVertex(0, 0, 0), CVertex(1, 1, 1));
        solid.Write(out);
        for (double z : {0.0, 1.0}) {
            CIsffShape shape(6, 5);
            shape.SetLevel(8);
            shape.SetComplex(1);
            const double square[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
            for (int i = 0; i < 5; ++i)
                shape.SetVertex(i, CVertex(square[i][0], square[i][1], z));
            shape.Write(out);
        }
        for (int i = 0; i < 4; ++i) {
            CIsffLine edge;
            edge.SetLevel(8);
            edge.SetComplex(1);
            // The bits of i pick the corner: 0 to 3 give (0,0), (1,0), (0,1) and (1,1), each
            // joined from z = 0 to z = 1.
            edge.SetStartPoint(CVertex(i & 1, i >> 1, 0));
            edge.SetEndPoint(CVertex(i & 1, i >> 1, 1));
            edge.Write(out);
        }
        End(out, solid.GetLengthPosition());

        CIsffCone3D cone;
        cone.SetCenter1(CVertex(5, 5, 0));
        cone.SetCenter2(CVertex(5, 5, 4));
        cone.SetRadius1(2);
        cone.SetRadius2(1);
        cone.Write(out);

        CIsffLine line;
        line.SetLevel(9);
        line.SetStartPoint(CVertex(0, 0, 0));
        line.SetEndPoint(CVertex(2, 3, 4));
        line.Write(out);
        out.WriteTermination();
        out.Flush();
    }
    ogrinfo::Listing listing = ogrinfo::Run(path);
    ExpectNoErrors(listing);
    // GDAL lists the solid and the line but not the cone, which our own loader checks below.
    ASSERT_EQ(listing.features.size(), 2u) << listing.output;
    const ogrinfo::Feature& solid = listing.features[0];
    EXPECT_EQ(solid.Int("Type"), 19);
    EXPECT_EQ(solid.Int("Level"), 8);
    EXPECT_EQ(solid.geometry.rfind("MULTILINESTRING", 0), 0u) << solid.geometry;
    EXPECT_EQ(solid.Numbers().size(), 4u * 6) << solid.geometry; // the four lines
    const ogrinfo::Feature& line = listing.features[1];
    EXPECT_EQ(line.Int("Type"), 3);
    EXPECT_EQ(line.Int("Level"), 9);
    std::vector<double> p = line.Numbers();
    ASSERT_EQ(p.size(), 6u);
    EXPECT_NEAR(p[5], 4, 1 / kUor);

    CIsffStream in;
    ASSERT_TRUE(in.Open(path.c_str()));
    CDgnLoader loader;
    loader.Load(in);
    auto& elements = loader.GetElements();
    auto solidNode = loader.FindElement(19, 0, FALSE, elements.begin());
    ASSERT_NE(solidNode, elements.end());
    ASSERT_NE(solidNode->GetChildren(), nullptr);
    // All six components count here, including the two faces that are absent from GDAL's geometry.
    EXPECT_EQ(solidNode->GetChildren()->size(), 6u);
    auto coneNode = loader.FindElement(23, 0, FALSE, elements.begin());
    ASSERT_NE(coneNode, elements.end());
    EXPECT_EQ(static_cast<CIsffCone3D*>(coneNode->GetElement())->m_radius1, 2);
    std::remove(path.c_str());
}

} // namespace complex_peer_test
