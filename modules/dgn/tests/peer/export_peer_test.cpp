// GDAL reads what DgnTranslator writes: drawings built in the host, 2D and 3D, listed by ogrinfo with
// their types, levels, colours, styles, weights, texts and coordinates; and STL files converted by
// gxhost.
#include "export/exportfixture.h"
#include "peer/ogrinfo.h"

#include "dbutil/linetype.h"

#include <cmath>
#include <cstdio>

namespace dgnexport {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::string Hex(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

void ExpectClean(const ogrinfo::Listing& listing) {
    EXPECT_EQ(listing.errors.find("ERROR"), std::string::npos) << listing.errors;
    EXPECT_EQ(listing.errors.find("Warning"), std::string::npos) << listing.errors;
}

// Numbers of a feature's geometry as points of `per` values.
void ExpectPoints(const ogrinfo::Feature& f, const std::vector<CVertex>& points, int per, double tolerance) {
    const std::vector<double> got = f.Numbers();
    ASSERT_EQ(got.size(), points.size() * per) << f.geometry;
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(got[i * per], points[i].GetX(), tolerance) << f.geometry;
        EXPECT_NEAR(got[i * per + 1], points[i].GetY(), tolerance) << f.geometry;
        if (per == 3) {
            EXPECT_NEAR(got[i * per + 2], points[i].GetZ(), tolerance) << f.geometry;
        }
    }
}

// The angle of a LABEL style (GDAL leaves out an angle of 0).
double TextAngle(const std::string& style) {
    const size_t at = style.find(",a:");
    return at == std::string::npos ? 0 : std::atof(style.c_str() + at + 3);
}

class GdalReadsExportTest : public ExportTest {
protected:
    // A drawing of every simple kind on three layers, in the given space.
    void Build(GraphicStruct* root) {
        Layer("A");
        Layer("B");
        const double z = root == Model() ? 1.5 : 0;
        Line(root, {CVertex(1.25, 2.5, z), CVertex(-4.0001, 5.75, z)}, Pen("A", RGB(255, 0, 0), GetLineTypeDashed().GetName(), 0.02));
        Line(root, {CVertex(0, 0, 0), CVertex(3, 1, z), CVertex(6, 0, 0)}, Pen("B", RGB(0, 160, 0), "CONTINUOUS"));
        CBrushedPropertyGr filled(CPropertyGr(RGB(0, 0, 255), "CONTINUOUS", 0.0, "0"), GetSolidBrushName(),
                                  RGB(255, 255, 0), 1);
        Line(root, {CVertex(10, 0, 0), CVertex(20, 0, 0), CVertex(20, 10, 0), CVertex(10, 10, 0)}, filled, 1);
        Circle(root, CVertex(30, 30, 0), 4, Pen("A", RGB(255, 0, 0)));
        ArcOf(root, CVertex(40, 30, 0), 5, 0, kPi / 2, Pen("B", RGB(0, 160, 0)));
        HostRegisterFont(app_, "Mapped", HostFontMetrics{0.8, 0.2, 0.6, 0, 0});
        SetIni("DGN_Export", "Mapped", "3");
        Text(root, CVertex(7.5, 8.25, 0), "Hello", 2.5, kPi / 6, 2049, "Mapped", Pen("B", RGB(0, 0, 255)));
        CGroup3D group(Pen("A", RGB(255, 0, 0)));
        group.SetInfoString("DOOR");
        GraphicStruct* g = group.CreateGraphic(app_, root, d_);
        Line(g, {CVertex(50, 50, 0), CVertex(55, 50, 0)}, Pen("A", RGB(255, 0, 0)));
        Line(g, {CVertex(50, 50, 0), CVertex(50, 55, 0)}, Pen("A", RGB(255, 0, 0)));
    }

    void Check(const std::string& path, int is3D) {
        ogrinfo::Listing listing = ogrinfo::Run(path);
        ExpectClean(listing);
        const int per = is3D ? 3 : 2;
        const double z = is3D ? 1.5 : 0;
        std::vector<int> types;
        for (const ogrinfo::Feature& f : listing.features)
            types.push_back(f.Int("Type"));
        // GDAL lists the group's cell by its two lines.
        ASSERT_EQ(types, (std::vector<int>{3, 4, 6, 15, 16, 17, 3, 3})) << listing.output;
        const auto& f = listing.features;
        const double tolerance = 1e-3;
        // Levels in layer-table order: "0" 1, A 2, B 3.
        EXPECT_EQ(f[0].Int("Level"), 2);
        EXPECT_EQ(f[1].Int("Level"), 3);
        EXPECT_EQ(f[2].Int("Level"), 1);
        EXPECT_EQ(f[0].Int("Style"), 2); // DASHED
        EXPECT_EQ(f[1].Int("Style"), 0);
        EXPECT_EQ(f[0].Int("Weight"), 2);
        EXPECT_NE(f[0].style.find("c:" + Hex(RGB(255, 0, 0))), std::string::npos) << f[0].style;
        EXPECT_NE(f[1].style.find("c:" + Hex(RGB(0, 160, 0))), std::string::npos) << f[1].style;
        EXPECT_NE(f[2].style.find("BRUSH(fc:" + Hex(RGB(255, 255, 0))), std::string::npos) << f[2].style;
        ExpectPoints(f[0], {CVertex(1.25, 2.5, z), CVertex(-4.0001, 5.75, z)}, per, tolerance);
        ExpectPoints(f[1], {CVertex(0, 0, 0), CVertex(3, 1, z), CVertex(6, 0, 0)}, per, tolerance);
        // The shape ends where it starts.
        ExpectPoints(f[2], {CVertex(10, 0, 0), CVertex(20, 0, 0), CVertex(20, 10, 0), CVertex(10, 10, 0), CVertex(10, 0, 0)},
                     per, tolerance);
        // The arc from (45, 30) to (40, 35).
        const std::vector<double> arc = f[4].Numbers();
        ASSERT_GE(arc.size(), 4u);
        EXPECT_NEAR(arc[0], 45, tolerance);
        EXPECT_NEAR(arc[1], 30, tolerance);
        EXPECT_NEAR(arc[arc.size() - per], 40, tolerance);
        EXPECT_NEAR(arc[arc.size() - per + 1], 35, tolerance);
        EXPECT_EQ(f[5].fields.at("Text"), "Hello");
        EXPECT_NE(f[5].style.find("LABEL("), std::string::npos) << f[5].style;
        // GDAL reads the angle of 2D texts only (our reader checks the 3D rotation).
        if (!is3D) {
            EXPECT_NEAR(TextAngle(f[5].style), 30, 1e-6) << f[5].style;
        }
        EXPECT_NE(f[5].style.find("f:ENGINEERING"), std::string::npos) << f[5].style; // font 3
        EXPECT_NE(f[5].style.find("s:1.500g"), std::string::npos) << f[5].style;     // the cap height
        // The origin is on the baseline, next to the insertion point.
        ExpectPoints(f[5], {CVertex(7.5, 8.25, 0)}, f[5].Numbers().size() == 3 ? 3 : 2, 0.01);
        ExpectPoints(f[6], {CVertex(50, 50, 0), CVertex(55, 50, 0)}, per, tolerance);
    }
};

TEST_F(GdalReadsExportTest, A3DDrawing) {
    REQUIRE_OGRINFO();
    Build(Model());
    const std::string path = File("model.dgn");
    ASSERT_EQ(Write(path), 0);
    Check(path, 1);
}

TEST_F(GdalReadsExportTest, A2DDrawing) {
    REQUIRE_OGRINFO();
    UsePaper();
    Build(Paper());
    const std::string path = File("paper.dgn");
    ASSERT_EQ(Write(path, Paper()), 0);
    Check(path, 0);
}

} // namespace
} // namespace dgnexport
