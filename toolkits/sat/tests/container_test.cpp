// The kit's container: entities built through its operations and freed with it, the colour
// attribute and the transform of the first body.
#include "sattest.h"

namespace container_test {

using sattest::Save;

TEST(SatContainer, FreesItsEntities) {
    const long before = ACIS::LiveEntityCount();
    {
        // The inner braces end the container's life before the final count, so that count also
        // covers the entities added by the restore.
        ACIS::Container c;
        sattest::MakeTriangleFace(c);
        EXPECT_EQ(ACIS::LiveEntityCount(), before + 21); // body, lump, shell; three points and vertices; per
                                                         // edge curve, edge, coedge; loop, plane, face
        sattest::Restore(c, Save(c, 700));
        // Restore adds to what the container already holds: 21 entities from the builder and 21
        // from the text make 42.
        EXPECT_EQ(ACIS::LiveEntityCount(), before + 42);
    }
    EXPECT_EQ(ACIS::LiveEntityCount(), before);
}

TEST(SatContainer, LinksRingsLoopsAndFaces) {
    ACIS::Container c;
    ACIS::Face* face = sattest::MakeTriangleFace(c);
    ACIS::Coedge* first = face->loop->coedge;
    int n = 0;
    // The n == 0 test lets the walk enter on first itself; coming back to first then ends it.
    for (ACIS::Coedge* e = first; n == 0 || e != first; e = e->next, ++n) {
        EXPECT_EQ(e->next->previous, e);
        EXPECT_EQ(e->loop, face->loop);
        EXPECT_EQ(e->edge->coedge, e);
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(face->loop->face, face);
    // A second face comes first in the shell.
    ACIS::Face* second = face->shell->AddFace(c, nullptr, nullptr);
    EXPECT_EQ(face->shell->face, second);
    EXPECT_EQ(second->next, face);
}

TEST(SatContainer, ColourReplacesAndTransformReplaces) {
    ACIS::Container c;
    sattest::MakeTriangleFace(c);
    c.SetColor(5);
    c.SetColor(0xC2FF0000u);
    EXPECT_EQ(c.Count("color-adesk-attrib"), 4u); // three edges and the face
    for (const auto& e : c.Entities())
        if (auto* a = dynamic_cast<ACIS::Adesk_attached_color*>(e.get())) {
            EXPECT_EQ(a->color, 0xC2FF0000u);
            EXPECT_EQ(a->owner->attrib, a);
        }
    const std::string text = Save(c, 700);
    EXPECT_NE(text.find("color-adesk-attrib $-1 -1 $-1 $-1 $"), std::string::npos) << text;
    // 0xC2FF0000 is too large for a signed 32-bit integer, and the record must show the unsigned
    // value, not -1023475712.
    EXPECT_NE(text.find(" 3271491584 #"), std::string::npos);
    // Without the attribute flag neither the records nor pointers to them are written.
    const std::string bare = Save(c, 700, false, false);
    EXPECT_EQ(bare.find("attrib"), std::string::npos);
    // Both searches stop at the same place if the first edge record has a null attribute pointer;
    // a pointer left to a dropped colour would pull them apart.
    EXPECT_EQ(bare.find("edge $-1 -1"), bare.find("edge $"));

    const double m[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    c.AttachTransform(m, {1, 2, 3}, 1, true, false, false);
    c.AttachTransform(m, {4, 5, 6}, 2, true, false, false);
    EXPECT_EQ(c.Count("transform"), 1u);
    const std::string placed = Save(c, 400);
    // The nine matrix numbers go row by row, then come the second call's translation and scale,
    // and the three flags become words.
    EXPECT_NE(placed.find("transform $-1 0 1 0 -1 0 0 0 0 1 4 5 6 2 rotate no_reflect no_shear #"),
              std::string::npos)
        << placed;

    ACIS::Container empty;
    // The transform hangs on the first body, so a container without one has nowhere to put it.
    EXPECT_THROW(empty.AttachTransform(m, {}, 1, false, false, false), ACIS::Exception);
}

TEST(SatContainer, GeometryIsCheckedAndNormalised) {
    ACIS::Container c;
    auto* plane = c.Make<ACIS::Plane>(ACIS::Vec3(1, 2, 3), ACIS::Vec3(0, 0, 5));
    EXPECT_DOUBLE_EQ(plane->normal.z, 1);
    EXPECT_NEAR(plane->uDirection.Dot(plane->normal), 0, 1e-15);
    EXPECT_THROW(c.Make<ACIS::Plane>(ACIS::Vec3(), ACIS::Vec3()), ACIS::Exception);
    EXPECT_THROW(c.Make<ACIS::Straight>(ACIS::Vec3(), ACIS::Vec3()), ACIS::Exception);
    // A cone through two circles: the radius grows along the normal for a positive sine.
    auto* cone = c.Make<ACIS::Cone>(ACIS::Vec3(0, 0, 0), ACIS::Vec3(1, 0, 0), ACIS::Vec3(0, 0, 1),
                                    ACIS::Vec3(2, 0, 0), 1.0);
    // The radius goes from 1 to 2 over a height of 1, a slope of 45 degrees, which makes sine and
    // cosine equal.
    EXPECT_NEAR(cone->sine, 1 / std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(cone->cosine, 1 / std::sqrt(2.0), 1e-15);
    EXPECT_DOUBLE_EQ(cone->normal.z, 1);
    cone->Reverse();
    // Sine and cosine change sign together with the normal, so their quotient, the slope, stays.
    EXPECT_LT(cone->sine, 0);
    EXPECT_LT(cone->cosine, 0);
    EXPECT_DOUBLE_EQ(cone->normal.z, -1);
    auto* cylinder = ACIS::Cone::FromCircles(c, ACIS::Vec3(0, 0, 4), 2, ACIS::Vec3(0, 0, 0), 2);
    EXPECT_DOUBLE_EQ(cylinder->sine, 0);
    // The centre is the second circle's, at z 0, not the first's at z 4.
    EXPECT_DOUBLE_EQ(cylinder->centre.z, 0);
    // Two circles with the same centre leave no direction for the axis.
    EXPECT_THROW(
        c.Make<ACIS::Cone>(ACIS::Vec3(), ACIS::Vec3(1, 0, 0), ACIS::Vec3(), ACIS::Vec3(1, 0, 0), 1.0),
        ACIS::Exception);
    // Curve queries.
    auto* ellipse =
        c.Make<ACIS::Ellipse>(ACIS::Vec3(), ACIS::Vec3(0, 0, 1), ACIS::Vec3(2, 0, 0), 0.5, 0, 2 * M_PI);
    EXPECT_NEAR(ellipse->ParameterAt({0, 1, 0}), M_PI / 2, 1e-15);
    EXPECT_TRUE(ellipse->IsPeriodic());
    EXPECT_DOUBLE_EQ(ellipse->Period(), 2 * M_PI);
    auto* line = c.Make<ACIS::Straight>(ACIS::Vec3(1, 0, 0), ACIS::Vec3(0, 3, 0));
    // The direction (0, 3, 0) counts as a unit vector, so the parameter is a length: (7, 2, 0)
    // projects to 2, not 2/3.
    EXPECT_DOUBLE_EQ(line->ParameterAt({7, 2, 0}), 2);
    EXPECT_FALSE(line->IsPeriodic());
    EXPECT_THROW(line->SetRange(1, 0), ACIS::Exception);
}

} // namespace container_test
