// The ACIS converter's conversions: the SAT version option, the frame in direct and block mode,
// cones, spheres, ellipsoids, tori, bodies between two contours and re-saved ACIS data. Each body is
// read back from the entity's text through the kit (cones and tori checked for consistency); ezdxf
// reads the saved DXF's 3DSOLIDs.
#include "convert/acischeck.h"
#include "convert/acisfixture.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace acissolids_test {

using convertfixture::ConvertTest;
using SDA::Vector;

using acisfixture::All;
using acisfixture::FacesOf;
using acisfixture::Restored;
using acisfixture::SolidText;

SDA::Transform Placement(const Vector& x, const Vector& y, const Vector& t) {
    return SDA::Transform(SDA::Matrix::FromColumns(x, y, x.Cross(y)), t);
}

class AcisSolidTest : public ConvertTest {
protected:
    // A fresh database and record for the next case of a table.
    void Reset() {
        TearDown();
        SetUp();
    }
    SDA::SDAConverter* Acis(bool direct) {
        SDA::SDAConverter* c = Make(2);
        EXPECT_EQ(c->SetOption(5, direct ? 1 : 0, 0), 0);
        return c;
    }
    // The only 3DSOLID of model space (direct mode) or of the only insert's block.
    convertfixture::Entity Solid(bool direct) {
        std::vector<convertfixture::Entity> list = direct ? Model() : OnlyBlockMembers();
        EXPECT_EQ(Kinds(list), std::vector<int16_t>{TK_3DSOLID});
        return list.empty() ? convertfixture::Entity{} : list[0];
    }
};

TEST_F(AcisSolidTest, SatVersionOptionIsKeptAndWritten) {
    SDA::SDAConverter* c = Acis(true);
    int v = 0;
    EXPECT_EQ(c->GetOption(6, &v), 0);
    EXPECT_EQ(v, 400);
    struct Case {
        int value, result, kept;
    };
    for (const Case& k :
         {Case{700, 0, 700}, Case{701, 9, 700}, Case{-1, 9, 700}, Case{0, 0, 0}, Case{700, 0, 700}}) {
        EXPECT_EQ(c->SetOption(6, k.value, 0), k.result) << k.value;
        EXPECT_EQ(c->GetOption(6, &v), 0);
        EXPECT_EQ(v, k.kept) << k.value;
    }
    const SDA::Transform t = Placement({1, 0, 0}, {0, 1, 0}, {0, 0, 0});
    const Vector radii(2, 2, 2);
    ASSERT_EQ(c->ConvertEllipsoid(&t, &radii, &info), 0);
    const auto items = acisfixture::Items(Solid(true).body.solid3d.data);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].substr(0, 4), "700 ");
    // Other options still reach the base.
    EXPECT_EQ(c->SetOption(7, 1, 0), 8);
}

TEST_F(AcisSolidTest, SpheresDirectAndInBlocks) {
    const SDA::Transform t = Placement({0, 1, 0}, {-1, 0, 0}, {5, 6, 7});
    struct Case {
        Vector radii;
        bool direct;
        int result;
        double radius; // of the sphere written (0: the exact ellipsoid)
        Vector scale;  // of the insert (block mode)
    };
    const Case cases[] = {
        {{2, 2, 2}, true, 0, 2, {}},
        {{2, 2, 2}, false, 0, 2, {1, 1, 1}},
        {{1, 2, 3}, false, 0, 1, {1, 2, 3}},
        // Radii a little apart are no sphere of the first radius: one threshold decides the sphere
        // and its scale.
        {{5, 5.000001, 5}, false, 0, 1, {5, 5.000001, 5}},
        {{5, 5 + 5e-8, 5}, false, 0, 5, {1, 1, 1}},
        // Without a block only the body's transform places it: the exact ellipsoid.
        {{1, 2, 3}, true, 0, 0, {}},
        {{5, 5.000001, 5}, true, 0, 0, {}},
        {{1, 0, 3}, true, 22, 0, {}},
    };
    for (const Case& k : cases) {
        Reset();
        SDA::SDAConverter* c = Acis(k.direct);
        ASSERT_EQ(c->ConvertEllipsoid(&t, &k.radii, &info), k.result) << k.radii.y;
        if (k.result) {
            EXPECT_TRUE(Model().empty());
            continue;
        }

        const auto container = Restored(SolidText(Solid(k.direct)));
        EXPECT_EQ(FacesOf(*container).size(), 1u);
        EXPECT_EQ(FacesOf(*container)[0]->loop, nullptr);
        const auto spheres = All<ACIS::Sphere>(*container);
        if (k.radius > 0) {
            ASSERT_EQ(spheres.size(), 1u);
            EXPECT_DOUBLE_EQ(spheres[0]->radius, k.radius);
            EXPECT_EQ(spheres[0]->centre.Length(), 0);
        } else {
            // Every point of the spline surface lies on the ellipsoid.
            EXPECT_TRUE(spheres.empty());
            const auto splines = All<ACIS::Spline>(*container);
            ASSERT_EQ(splines.size(), 1u);
            const ACIS::SplineSurfaceData d = splines[0]->Data();
            for (int i = 0; i <= 12; ++i)
                for (int j = 0; j <= 12; ++j) {
                    const double u = d.knotsU.front() + (d.knotsU.back() - d.knotsU.front()) * i / 12;
                    const double v = d.knotsV.front() + (d.knotsV.back() - d.knotsV.front()) * j / 12;
                    const ACIS::Vec3 p = sattest::SurfacePoint(d, u, v);
                    EXPECT_NEAR(std::hypot(p.x / k.radii.x, p.y / k.radii.y, p.z / k.radii.z), 1, 1e-12);
                }
        }
        const auto transforms = All<ACIS::Transform>(*container);
        if (k.direct) {
            ASSERT_EQ(transforms.size(), 1u);
            // Row i is the placement's column i.
            EXPECT_DOUBLE_EQ(transforms[0]->matrix[0][1], 1);
            EXPECT_DOUBLE_EQ(transforms[0]->matrix[1][0], -1);
            EXPECT_DOUBLE_EQ(transforms[0]->translation.z, 7);
        } else {
            EXPECT_TRUE(transforms.empty());
            const auto model = Model();
            EXPECT_DOUBLE_EQ(model[0].body.insert.scale[0], k.scale.x);
            EXPECT_DOUBLE_EQ(model[0].body.insert.scale[1], k.scale.y);
            EXPECT_DOUBLE_EQ(model[0].body.insert.scale[2], k.scale.z);
        }
    }
}

TEST_F(AcisSolidTest, ConesCylindersAndPointCones) {
    struct Case {
        double topRadius;
        size_t faces, planes;
    };
    for (const Case& k : {Case{1, 3, 2}, Case{0.5, 3, 2}, Case{0, 2, 1}}) {
        Reset();
        SDA::SDAConverter* c = Acis(true);
        const SDA::Transform base = Placement({1, 0, 0}, {0, 1, 0}, {1, 2, 3});
        const SDA::Transform top = Placement({1, 0, 0}, {0, 1, 0}, {1, 2, 7});
        const SDA::Ellipse a(base, 1, 1), b(top, k.topRadius, k.topRadius);
        ASSERT_EQ(c->ConvertCone(&a, &b, &info), 0) << k.topRadius;
        const auto container = Restored(SolidText(Solid(true)));
        EXPECT_EQ(acischeck::Checker().Check(*container, true), "");
        const auto faces = FacesOf(*container);
        ASSERT_EQ(faces.size(), k.faces);
        const auto planes = All<ACIS::Plane>(*container);
        ASSERT_EQ(planes.size(), k.planes);
        EXPECT_EQ(All<ACIS::Cone>(*container).size(), 1u);
        // Built at A's centre: the axis runs from the top (z = 4) to the base (z = 0); each cap
        // faces away from the solid (down at the base, up at the top).
        for (const ACIS::Plane* p : planes) {
            if (p->root.z == 0)
                EXPECT_NEAR(p->normal.z, -1, 1e-12);
            else
                EXPECT_NEAR(p->normal.z, 1, 1e-12);
        }
        const ACIS::Face* lateral = nullptr;
        for (const ACIS::Face* f : faces)
            if (dynamic_cast<const ACIS::Cone*>(f->surface)) lateral = f;
        ASSERT_TRUE(lateral);
        ASSERT_TRUE(lateral->loop && lateral->loop->next);
        EXPECT_EQ(lateral->loop->next->next, nullptr);
        // The first loop is end B's: at a point cone an edge without curve.
        EXPECT_EQ(lateral->loop->coedge->edge->curve == nullptr, k.topRadius == 0);
        EXPECT_NE(lateral->loop->next->coedge->edge->curve, nullptr);
    }
}

TEST_F(AcisSolidTest, TorusIsDirectWithoutTransform) {
    SDA::SDAConverter* c = Acis(false);
    ASSERT_EQ(c->SetOption(6, 700, 0), 0);
    const SDA::Transform t = Placement({1, 0, 0}, {0, 0, 1}, {3, 4, 5});
    ASSERT_EQ(c->ConvertTorus(&t, 5, 1, &info), 0);
    const auto entity = Solid(true);
    const std::string text = SolidText(entity);
    EXPECT_EQ(text.substr(0, 4), "700 ");
    const auto container = Restored(text);
    EXPECT_EQ(acischeck::Checker().Check(*container, true), "");
    EXPECT_TRUE(All<ACIS::Transform>(*container).empty());
    const auto tori = All<ACIS::Torus>(*container);
    ASSERT_EQ(tori.size(), 1u);
    EXPECT_DOUBLE_EQ(tori[0]->centre.x, 3);
    EXPECT_NEAR(tori[0]->normal.y, -1, 1e-12);
    EXPECT_DOUBLE_EQ(tori[0]->majorRadius, 5);
    EXPECT_DOUBLE_EQ(tori[0]->minorRadius, 1);
    EXPECT_EQ(c->ConvertTorus(&t, 0, 1, &info), 3);

}

TEST_F(AcisSolidTest, RefusedAddLeavesNothing) {
    const SDA::Transform t = Placement({1, 0, 0}, {0, 1, 0}, {0, 0, 0});
    const Vector radii(1, 1, 1);
    SDA::SDAConverter* c = Acis(true);
    TkFailNthAdd(1);
    EXPECT_EQ(c->ConvertEllipsoid(&t, &radii, &info), 10);
    TkFailNthAdd(0);
    EXPECT_TRUE(Model().empty());
    // A cone without any radius builds nothing.
    const SDA::Ellipse a(t, 0, 0), b(Placement({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), 0, 0);
    EXPECT_EQ(c->ConvertCone(&a, &b, &info), 3);
    EXPECT_TRUE(Model().empty());
}

// A failure of the kit inside a conversion is the conversion's answer 12, not an exception, and
// nothing stays in the database: here the plane of a side face without area.
TEST_F(AcisSolidTest, KitFailuresAnswer12) {
    for (bool direct : {true, false}) {
        Reset();
        SDA::SDAConverter* c = Acis(direct);
        SDA::Segment a(Vector(0, 0, 0), Vector(1, 0, 0)), b(Vector(2, 0, 0), Vector(3, 0, 0));
        SDA::Contour first, second;
        first.AddCurve(&a);
        second.AddCurve(&b);
        EXPECT_EQ(c->ConvertRuled(&first, &second, &info), SDA::kUnsupportedInput);
        EXPECT_TRUE(Model().empty());
    }
}

TEST_F(AcisSolidTest, RuledPrismKeepsPlacementOutside) {
    SDA::SDAConverter* c = Acis(true);
    const SDA::Transform place = Placement({0, 1, 0}, {-1, 0, 0}, {10, 0, 0});
    // B: the square one unit up, under a placement one unit further along the normal.
    std::vector<std::unique_ptr<SDA::Segment>> curves;
    auto a = std::make_unique<SDA::Contour>(), b = std::make_unique<SDA::Contour>();
    for (double z : {0.0, 1.0}) {
        const Vector p[] = {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
        for (int i = 0; i < 4; ++i) {
            curves.push_back(std::make_unique<SDA::Segment>(p[i], p[(i + 1) % 4]));
            (z == 0 ? a : b)->AddCurve(curves.back().get());
        }
    }
    a->Placement() = place;
    b->Placement() = place;
    b->t = Vector(10, 0, 1);
    ASSERT_EQ(c->ConvertRuled(a.get(), b.get(), &info), 0);
    EXPECT_TRUE(a->Placement().IsIdentity());
    EXPECT_TRUE(SDA::Transform(b->GetMatrix(), {}).IsIdentity());
    EXPECT_NEAR(b->t.z, 1, 1e-12);
    const auto container = Restored(SolidText(Solid(true)));
    EXPECT_EQ(FacesOf(*container).size(), 6u);
    EXPECT_EQ(All<ACIS::Transform>(*container).size(), 1u);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(AcisSolidTest, BRepWrites400DirectlyWithColour) {
    const std::string dice = ReadFile(std::string(GX_SAMPLES_DIR) + "/sat/Dice.sat");
    ASSERT_FALSE(dice.empty());
    SDA::SDAConverter* c = Acis(false);
    ASSERT_EQ(c->SetOption(6, 700, 0), 0);
    info.hook = &hook;
    ASSERT_EQ(c->ConvertBRep(dice.data(), dice.size(), &info), 0);
    const std::string text = SolidText(Solid(true));
    EXPECT_EQ(text.substr(0, 4), "400 ");
    const auto container = Restored(text);
    EXPECT_EQ(FacesOf(*container).size(), 47u);
    for (const auto* colour : All<ACIS::Adesk_attached_color>(*container))
        EXPECT_EQ(colour->color, 3u);
    EXPECT_GE(All<ACIS::Adesk_attached_color>(*container).size(), 47u);

    // Reads stop at the size given: a cut text fails and adds nothing; no data is refused.
    Reset();
    SDA::SDAConverter* d = Acis(true);
    for (size_t cut : {size_t{0}, size_t{10}, dice.size() / 2, dice.size() - 40}) {
        // The bytes past the cut stay readable here but must not be read.
        EXPECT_EQ(d->ConvertBRep(dice.data(), cut, &info), 23) << cut;
    }
    EXPECT_EQ(d->ConvertBRep(nullptr, 10, &info), 12);
    EXPECT_TRUE(Model().empty());
}

TEST_F(AcisSolidTest, EzdxfLoadsTheSolids) {
    if (!acisfixture::HaveEzdxf()) GTEST_SKIP();
    SDA::SDAConverter* c = Acis(true);
    const SDA::Transform t = Placement({1, 0, 0}, {0, 1, 0}, {0, 0, 0});
    const Vector radii(2, 2, 2);
    ASSERT_EQ(c->ConvertEllipsoid(&t, &radii, &info), 0);
    const SDA::Ellipse a(t, 1, 2), b(Placement({1, 0, 0}, {0, 1, 0}, {0, 0, 3}), 0.5, 1);
    ASSERT_EQ(c->ConvertCone(&a, &b, &info), 0);
    ASSERT_EQ(c->ConvertTorus(&t, 4, 1, &info), 0);
    const std::string dice = ReadFile(std::string(GX_SAMPLES_DIR) + "/sat/Dice.sat");
    ASSERT_EQ(c->ConvertBRep(dice.data(), dice.size(), &info), 0);
    ASSERT_EQ(c->SetOption(6, 700, 0), 0);
    ASSERT_EQ(c->ConvertEllipsoid(&t, &radii, &info), 0);
    const Vector ellipsoid(1, 2, 3);
    ASSERT_EQ(c->ConvertEllipsoid(&t, &ellipsoid, &info), 0);
    const std::string path = Save("acis_solids");
    EXPECT_EQ(acisfixture::EzdxfSolidFaces(path), "audit 0\nfaces 1\nfaces 3\nfaces 1\nfaces 47\nfaces 1\nfaces 1\n");
}

} // namespace acissolids_test
