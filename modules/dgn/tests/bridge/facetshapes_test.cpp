// Facets the DGN writer wrote as filled shapes of the facet class: the bridge writes each of three or
// four corners as one 3DFACE, and the host's DWG translator makes of them and of the shapes that still
// take the outline and fill road (a corner repeated, more corners) the facets of one surface.
#include "bridgefixture.h"

#include "dwgtranslator.h"

#include <coredb.h>
#include <hostapp.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace bridge_facetshapes_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;
using Dgn8::Point3D;

using Corners = std::vector<std::array<double, 3>>;

// The DGN writer's class of a surface's facets.
constexpr int kFacetClass = 4;

struct Case {
    const char* name;
    Corners corners;       // as written, the first again at the end
    int elementClass;      // of the shape
    int32_t fill;          // the fill's colour (the element's is 3)
    std::vector<int> kinds; // the entities the bridge writes
    bool facet;            // read back as a facet of the surface
};

std::vector<int> OutlineRoad(size_t points) {
    std::vector<int> kinds = {TK_POLYLINE};
    kinds.insert(kinds.end(), points, TK_VERTEX);
    kinds.insert(kinds.end(), {TK_SEQEND, TK_HATCH});
    return kinds;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"a triangle", {{0, 0, 1}, {4, 0, 1}, {4, 4, 2}, {0, 0, 1}}, kFacetClass, 3, {TK_3DFACE}, true},
        {"a quadrilateral", {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}, {0, 0, 1}}, kFacetClass, 3, {TK_3DFACE}, true},
        {"an upright sliver", {{9, 9, 0}, {9, 9, 5}, {9.000001, 9, 2}, {9, 9, 0}}, kFacetClass, 3, {TK_3DFACE}, true},
        {"two corners on one point", {{0, 0, 1}, {0, 0, 1}, {3, 1, 1}, {0, 0, 1}}, kFacetClass, 3, OutlineRoad(4), true},
        {"the last corner on the first", {{0, 0, 1}, {3, 1, 1}, {0, 0, 1}, {0, 0, 1}}, kFacetClass, 3, OutlineRoad(4), true},
        {"a pentagon", {{0, 0, 1}, {2, 0, 1}, {3, 1, 1}, {2, 2, 1}, {0, 2, 1}, {0, 0, 1}}, kFacetClass, 3,
         OutlineRoad(6), true},
        {"filled in another colour", {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 0, 1}}, kFacetClass, 5, OutlineRoad(4), false},
        {"of another class", {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 0, 1}}, 0, 3, OutlineRoad(4), false},
    };
    return cases;
}

void AddShape(DesignBuilder& b, const Case& c) {
    std::vector<Point3D> points;
    for (const auto& p : c.corners)
        points.push_back({p[0], p[1], p[2]});
    b.Vertices(6, points).Class(c.elementClass).Color(3).Level(2).Fill(c.fill);
}

class BridgeFacetShapes : public Bridge {
protected:
    void SetUp() override {
        Bridge::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("gx-facetshapes-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        HostSetHomeDir(dir_.string());
        HostResetApplication();
        d_ = HostDrawingNew(AppGetCurrentApp());
    }
    void TearDown() override {
        if (d_) HostDrawingClose(&d_);
        HostResetApplication();
        HostSetHomeDir("");
        std::filesystem::remove_all(dir_);
        Bridge::TearDown();
    }
    std::filesystem::path dir_;
    DrawingStruct* d_ = nullptr;
};

TEST_F(BridgeFacetShapes, AFacetOfThreeOrFourCornersIsOneFace) {
    // The look (layer, colour) of each face, and of each outline the other shapes keep.
    std::vector<TkEntityHeader> faces, outlines;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        DesignBuilder b;
        b.TableLevel(2, "Mesh");
        AddShape(b, c);
        auto converted = Convert(b);
        ASSERT_EQ(converted->code, 0u);
        const std::vector<Entity> entities = ModelEntities(converted->db);
        std::vector<int> kinds;
        for (const Entity& e : entities)
            kinds.push_back(e.header.kind);
        EXPECT_EQ(kinds, c.kinds);
        ASSERT_FALSE(entities.empty());
        EXPECT_EQ(RecordName(converted->db, entities[0].header.layer), "Mesh");
        if (kinds != std::vector<int>{TK_3DFACE}) {
            outlines.push_back(entities[0].header);
            continue;
        }
        faces.push_back(entities[0].header);
        // The face's corners, a triangle's third repeated, every edge drawn.
        const TkFaceBody& face = entities[0].body->face;
        for (size_t k = 0; k < 4; ++k)
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(face.corners[k][i], c.corners[std::min(k, c.corners.size() - 2)][i]) << k;
        EXPECT_EQ(face.flags, 0);
    }
    ASSERT_FALSE(outlines.empty());
    for (const TkEntityHeader& face : faces) {
        EXPECT_EQ(face.color, outlines[0].color);
        EXPECT_EQ(face.trueColor, outlines[0].trueColor);
        EXPECT_EQ(face.lineWeight, outlines[0].lineWeight);
    }
}

// Facets of both roads in a row make one surface, each with its corners as written (less the point
// that closes the shape); the shapes that are not facets stay filled outlines.
TEST_F(BridgeFacetShapes, FacetsOfBothRoadsMakeOneSurface) {
    DesignBuilder b;
    b.TableLevel(2, "Mesh");
    for (const Case& c : Cases())
        AddShape(b, c);
    auto converted = Convert(b);
    ASSERT_EQ(converted->code, 0u);
    ASSERT_EQ(ODREAD("x", converted->db, d_, nullptr, 10), DWGTRANSLATOR_OK);

    std::vector<GraphicStruct*> model;
    HostPosition pos = 0;
    GraphicStruct* root = DrawingGetModelRoot(d_);
    for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos))
        model.push_back(g);
    size_t others = 0;
    for (const Case& c : Cases())
        others += c.facet ? 0 : 1;
    ASSERT_EQ(model.size(), 1 + others);
    GraphicStruct* surface = model[0];
    ASSERT_EQ(GraphicRecKind(surface), GRAPHIC_KIND_SURFACE);
    std::vector<Corners> facets;
    HostPosition at = 0;
    for (FacetStruct* f = SurfaceFacetFirst(surface, &at); f; f = SurfaceFacetNext(surface, &at)) {
        facets.emplace_back();
        for (int k = 0; FacetGetIndexVertex(f, k) != 2147483647; ++k) {
            const VertexStruct* v = GraphicVertexAt(surface, FacetGetIndexVertex(f, k));
            facets.back().push_back({VertexGetX(v), VertexGetY(v), VertexGetZ(v)});
        }
    }
    std::vector<Corners> expected;
    for (const Case& c : Cases())
        if (c.facet) expected.emplace_back(c.corners.begin(), c.corners.end() - 1);
    EXPECT_EQ(facets, expected);
    for (size_t i = 1; i < model.size(); ++i)
        EXPECT_EQ(GraphicRecKind(model[i]), GRAPHIC_KIND_CUSTOM) << i;
}

} // namespace bridge_facetshapes_test
