// The facets of surfaces: written straight from the surface's records, they are the bytes the
// exploded walk's outlines give, each with the range of its own corners; a surface whose facets the
// walk would cut goes through the walk.
#include "exportfixture.h"

#include "filterentry.h"
#include "model/surfacegr.h"

#include <array>
#include <cmath>
#include <functional>

namespace dgnexport {
namespace {

// The writer with every surface declined, so that the walk sends each facet's outline.
class OutlineExport : public CDgnExport {
public:
    using CDgnExport::CDgnExport;
    // Returning 0 says the surface was not written here, so the base class goes on to send its
    // facets as outlines; the rest of the export stays as it is in CDgnExport.
    int ExportSurface(CSurface&) override { return 0; }
};

class FacetsTest : public ExportTest {
protected:
    // Exports the drawing that d_ holds at the time of the call, so it follows the swap the test
    // makes for each case. The result is ExportDrawing's, 0 on success.
    int WriteThroughOutlines(const std::string& path, GraphicStruct* root) {
        return FilterRunGuarded([&] {
            OutlineExport exporter(app_, root, d_, CHMatrix(), 1, path.c_str());
            return exporter.ExportDrawing();
        });
    }
    // A sheet of n triangles in a row, in one surface.
    GraphicStruct* Sheet(int n, GraphicStruct* parent, LONG colour = 0x0000FF) {
        std::vector<std::array<double, 3>> points;
        std::vector<std::vector<int>> facets;
        // The loop adds 2n + 2 points, the even ones along y = 0 and the odd ones along y = 1.5.
        // Facets reach no further than index n + 1, so each corner exists. The heights repeat with
        // periods 7 and 5, which gives neighbouring triangles different z ranges.
        for (int i = 0; i <= n; ++i) {
            points.push_back({i * 0.75, 0, (i % 7) * 0.125});
            points.push_back({i * 0.75, 1.5, (i % 5) * 0.25});
        }
        // Odd triangles swap their last two corners to keep one winding along the strip: i = 0
        // gives 0, 1, 2 and i = 1 gives 1, 3, 2, both clockwise seen from above.
        for (int i = 0; i < n; ++i)
            facets.push_back(i % 2 ? std::vector<int>{i, i + 2, i + 1} : std::vector<int>{i, i + 1, i + 2});
        return AddSurface(points, facets, colour, parent);
    }
};

TEST_F(FacetsTest, SurfacesWriteTheBytesOfTheirOutlines) {
    // Valid corner indices are 0 to 4; the case with a corner past the vertices uses 5.
    const std::vector<std::array<double, 3>> square = {{0, 0, 0}, {4, 0, 0}, {4, 3, 1}, {0, 3, 1}, {2, 5, 2}};
    const struct Case {
        const char* name;
        bool paper;
        std::function<void(GraphicStruct*)> draw;
        int shapes;       // shapes written
        // True where at least one facet does not leave as a whole shape. With {0, 1, 2} and {0,
        // -3, 3} the first is the one shape counted and the second gives only pieces.
        bool outlinesCut; // the walk sends pieces of an outline (lines or line strings)
    } cases[] = {
        {"triangles, a quadrilateral, facets of two corners and of none", false,
         [&](GraphicStruct* root) {
             // Five facets give four shapes: the two triangles, the quadrilateral and the facet of
             // two corners. The empty facet writes nothing.
             AddSurface(square, {{0, 1, 2}, {0, 1, 2, 3}, {3, 4}, {}, {2, 4, 3}}, RGB(200, 30, 10), root);
         },
         4, false},
        {"a surface under a matrix, on a layer", false,
         [&](GraphicStruct* root) {
             GraphicStruct* s = AddSurface(square, {{0, 1, 2}, {2, 3, 0}}, RGB(0, 128, 0), root);
             CHMatrix m(CHVertex(30, -4, 2.5), CHVertex(0, 0, 1), CHVertex(2, 2, 2), 0.7);
             GraphicSetMatrix(s, m.GetHandle());
             GraphicSetLayer(s, Layer("Facets"));
         },
         2, false},
        {"surfaces in a group's cell, split past its length", false,
         [&](GraphicStruct* root) {
             CGroup3D group(Pen());
             group.SetInfoString("PART");
             GraphicStruct* g = group.CreateGraphic(app_, root, d_);
             // Both sheets hang under the group, so their 1500 + 20 shapes are found only by
             // descending into the cells read back.
             Sheet(1500, g);
             Sheet(20, g, RGB(10, 10, 240));
         },
         1520, false},
        {"a 2D file", true, [&](GraphicStruct* root) { Sheet(40, root); }, 40, false},
        {"an edge not drawn", false,
         [&](GraphicStruct* root) { AddSurface(square, {{0, 1, 2}, {0, -3, 3}}, 0xFF0000, root); },
         1, true},
        {"a facet of one corner", false,
         [&](GraphicStruct* root) { AddSurface(square, {{0, 1, 2}, {4}}, 0xFF0000, root); }, 1,
         true},
        {"a corner past the vertices", false,
         [&](GraphicStruct* root) { AddSurface(square, {{0, 1, 2}, {0, 1, 5, 3}}, 0xFF0000, root); },
         2, false},
        {"more corners than a polyline takes", false,
         [&](GraphicStruct* root) {
             std::vector<std::array<double, 3>> ring;
             std::vector<int> all;
             // The last corner lies at 119 * 0.05 = 5.95 radians, short of a full turn, so the
             // ring does not overlap itself. Its facet goes out in pieces, which leaves the
             // triangle as the only shape.
             for (int i = 0; i < 120; ++i) {
                 ring.push_back({std::cos(i * 0.05), std::sin(i * 0.05), 0});
                 all.push_back(i);
             }
             AddSurface(ring, {{0, 1, 2}, all}, 0xFF0000, root);
         },
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingStruct* own = HostDrawingNew(app_);
        // From here d_ is the case's new drawing and own keeps the fixture's. Model(), Paper() and
        // the exports then see nothing drawn by earlier cases.
        std::swap(own, d_);
        InitLineTypeNames(d_);
        if (c.paper) UsePaper();
        GraphicStruct* root = c.paper ? Paper() : Model();
        c.draw(root);
        const std::string direct = File("direct.dgn"), outlines = File("outlines.dgn");
        ASSERT_EQ(Write(direct, root), 0);
        // Both files come from the same root, so a difference in bytes can only come from the way
        // the surfaces were written.
        ASSERT_EQ(WriteThroughOutlines(outlines, root), 0);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files whole.
        EXPECT_TRUE(translatortest::ReadFile(direct) == translatortest::ReadFile(outlines));

        // Reading one file back is enough, since the bytes of the other were just compared with
        // it.
        ReadBack r = Read(direct);
        // One unit of resolution in master units: a factor of 1000 gives 0.001, and the ranges
        // below may then differ by 0.002.
        const double resolution = 1 / r.in->GetUorFactor();
        int shapes = 0, pieces = 0;
        // A std::function, because the lambda has to call itself by name for the children of a
        // node.
        std::function<void(const CIsffNodeList&)> count = [&](const CIsffNodeList& nodes) {
            for (const CIsffNode& node : nodes) {
                const int type = node.GetElement()->GetType();
                // In the V7 format type 6 is a shape, 3 a line and 4 a line string.
                if (type == 6) {
                    ++shapes;
                    EXPECT_EQ(node.GetElement()->GetDispHeader()->GetClass(), 4);
                }
                if (type == 3 || type == 4) ++pieces;
                // Each facet and each piece of an outline has the range of its own corners, not its
                // surface's.
                if (const auto* shape = dynamic_cast<const CIsffShape*>(node.GetElement())) {
                    // The first vertex seeds both corners, so the loop starts at 1; each axis is
                    // then widened on its own.
                    CVertex low = shape->GetVertex(0), high = low;
                    for (int i = 1; i < shape->GetVertexCount(); ++i) {
                        const CVertex v = shape->GetVertex(i);
                        low = CVertex(std::min(low.GetX(), v.GetX()), std::min(low.GetY(), v.GetY()),
                                      std::min(low.GetZ(), v.GetZ()));
                        high = CVertex(std::max(high.GetX(), v.GetX()), std::max(high.GetY(), v.GetY()),
                                       std::max(high.GetZ(), v.GetZ()));
                    }
                    const CVertex a = shape->GetRangeLow(), b = shape->GetRangeHigh();
                    EXPECT_NEAR((a - low).Length(), 0, 2 * resolution) << "type " << type;
                    EXPECT_NEAR((b - high).Length(), 0, 2 * resolution) << "type " << type;
                }
                if (node.GetChildren()) count(*node.GetChildren());
            }
        };
        count(r.loader->GetElements());
        EXPECT_EQ(shapes, c.shapes);
        // Only the presence of pieces is checked, not how many an outline was cut into.
        EXPECT_EQ(pieces > 0, c.outlinesCut);
        // Swapping back first puts the fixture's drawing in d_ again, so the close below ends the
        // case's drawing and not the fixture's.
        std::swap(own, d_);
        HostDrawingClose(&own);
    }
}

} // namespace
} // namespace dgnexport
