// Small drawings written whole and read back as element dumps, compared with the dumps kept in
// tests/data (GX_UPDATE_GOLDEN=1 rewrites them after a deliberate change).
#include "exportfixture.h"

#include <cstdlib>

namespace dgnexport {
namespace {

// A failed ASSERT_TRUE leaves only this function, so the calling test goes on to its next drawing.
void ExpectGolden(const std::string& dump, const char* name) {
    const std::string path = std::string(GX_TEST_DATA_DIR) + "/" + name;
    // Only the first character counts. In this mode the dump replaces the kept file and nothing is
    // compared, so the check passes whatever the dump holds.
    if (const char* update = std::getenv("GX_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(path, std::ios::binary) << dump;
        return;
    }
    // Read in binary as it was written, so line ends are compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(dump, expected.str()) << name;
}

class GoldenTest : public ExportTest {
protected:
    // Both kept dumps come from this one drawing, so a change here alters the 3D and the 2D file
    // alike.
    void Draw(GraphicStruct* root) {
        Layer("Walls");
        Line(root, {CVertex(0, 0, 0), CVertex(12.5, 0, 0)}, Pen("Walls", RGB(255, 0, 0)));
        const CBrushedPropertyGr filled(CPropertyGr(RGB(0, 0, 255), "CONTINUOUS", 0.0, "0"), GetSolidBrushName(),
                                        RGB(0, 255, 0), 1);
        Line(root, {CVertex(1, 1, 0), CVertex(4, 1, 0), CVertex(4, 3, 0)}, filled, 1);
        Circle(root, CVertex(8, 8, 0), 2.5, Pen("Walls", RGB(255, 0, 0)));
        Text(root, CVertex(2, 6, 0), "Golden", 1.5);
        CGroup3D group(Pen());
        group.SetInfoString("PART");
        GraphicStruct* g = group.CreateGraphic(app_, root, d_);
        Line(g, {CVertex(10, 1, 0), CVertex(11, 2, 0), CVertex(12, 1, 0)});
    }
};

TEST_F(GoldenTest, SmallDrawings) {
    Draw(Model());
    ExpectGolden(WriteRead("model.dgn").Dump(), "export_small_3d.txt");
    DrawingStruct* paper = HostDrawingNew(app_);
    // After the swap paper holds the first drawing, which is the one closed at the end; the new
    // one stays in d_.
    std::swap(paper, d_);
    InitLineTypeNames(d_);
    UsePaper();
    Draw(Paper());
    ExpectGolden(WriteRead("paper.dgn", Paper()).Dump(), "export_small_2d.txt");
    HostDrawingClose(&paper);
}

} // namespace
} // namespace dgnexport
