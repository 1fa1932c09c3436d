// Spheres, lofts, spins and cones: defaults, reading a host sphere, copies and the profile graphics
// that lofts and spins share with their copies.
#include "hostfixture.h"
#include "model/solidgr.h"

#include <memory>

namespace {

// HostTest supplies app_, which the sphere test needs to look up the regen method and set its
// properties.
class SolidTest : public HostTest {};

TEST_F(SolidTest, DefaultSphereHasTheHostsSegmentValues) {
    // A null graphic means there is nothing to read from, so the values below come from the
    // defaults alone.
    std::unique_ptr<CCommonGr> made(CSphere(CPropertyGr(), nullptr).CreateDefault());
    auto* sphere = dynamic_cast<CSphere*>(made.get());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->GetKind(), GRAPHIC_KIND_CUSTOM);
    EXPECT_EQ(sphere->GetFirstValue(), 14);
    EXPECT_EQ(sphere->GetSecondValue(), 14);
    EXPECT_EQ(sphere->GetThirdValue(), 0);
    EXPECT_EQ(sphere->GetRadius(), 0.0);
    EXPECT_EQ(sphere->GetProperties()->GetColor(), HOST_COLOR_BYLAYER);
    // The sphere is its own property object: GetProperties returns its CPropertyGr base, not a
    // separate pen. That is why later tests can call GetColor and GetLayerName on the sphere
    // directly.
    EXPECT_EQ(static_cast<CPropertyGr*>(sphere), sphere->GetProperties());
}

TEST_F(SolidTest, SphereReadsCentreRadiusAndValuesFromItsGraphic) {
    const LONG id = RegenMethodFromName(app_, "KVW40SPHERE");
    ASSERT_NE(id, 0);
    // Property IDs are offsets from this base, so they have to be computed from the looked-up
    // method and cannot be constants.
    const LONG base = RegenMethodGetBaseID(app_, id, 0);
    CHGraphic graphic(GRAPHIC_KIND_CUSTOM, -1);
    GraphicStruct* g = graphic.GetGraphic();
    // The order of the vertices matters: the first is the centre, and the distance to the second
    // is the radius, here 7 - 3 = 4 along z.
    CHVertex centre(1, 2, 3), rim(1, 2, 7);
    GraphicVertexAdd(g, centre.GetHandle());
    GraphicVertexAdd(g, rim.GetHandle());
    GraphicSetRegenMethod(g, id);
    ULONG first = 24, second = 12;
    USHORT third = 1;
    // The offsets do not follow the order of the getters: base + 2 feeds GetFirstValue and base +
    // 1 feeds GetSecondValue. The distinct values 24 and 12 expose a swap. The variant type has to
    // fit the variable passed: VT_UI4 for ULONG, VT_UI2 for USHORT.
    ASSERT_TRUE(RegenMethodSetProperty(app_, id, g, base + 2, VT_UI4, &first, 0));
    ASSERT_TRUE(RegenMethodSetProperty(app_, id, g, base + 1, VT_UI4, &second, 0));
    ASSERT_TRUE(RegenMethodSetProperty(app_, id, g, base + 3, VT_UI2, &third, 0));

    CSphere sphere(CPropertyGr(7, "", 0, "Balls"), g);
    EXPECT_EQ(sphere.GetX(), 1.0);
    EXPECT_EQ(sphere.GetZ(), 3.0);
    EXPECT_DOUBLE_EQ(sphere.GetRadius(), 4.0);
    EXPECT_EQ(sphere.GetFirstValue(), 24);
    EXPECT_EQ(sphere.GetSecondValue(), 12);
    EXPECT_EQ(sphere.GetThirdValue(), 1);
    EXPECT_EQ(sphere.GetLayerName(), "Balls");

    std::unique_ptr<CCommonGr> copy(sphere.Clone());
    auto* c = dynamic_cast<CSphere*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetY(), 2.0);
    EXPECT_DOUBLE_EQ(c->GetRadius(), 4.0);
    EXPECT_EQ(c->GetFirstValue(), 24);
    EXPECT_EQ(c->GetColor(), 7);
}

TEST_F(SolidTest, LoftCopiesShareTheProfileHolder) {
    auto loft = std::make_unique<CLoft3D>(CBrushedPropertyGr());
    // Keeps the raw pointer so that the holder count can still be asked for once the loft and its
    // copy are gone.
    GraphicStruct* profiles = loft->GetGraphic().GetGraphic();
    ASSERT_NE(profiles, nullptr);
    EXPECT_EQ(GraphicRecKind(profiles), GRAPHIC_KIND_CUSTOM);
    CHGraphic profile(GRAPHIC_KIND_PLAIN, -1);
    ASSERT_TRUE(GraphicAdd(profiles, profile.GetGraphic()));
    loft->SetSolid(1);

    std::unique_ptr<CCommonGr> copy(loft->Clone());
    auto* c = dynamic_cast<CLoft3D*>(copy.get());
    ASSERT_NE(c, nullptr);
    // The same pointer, not an equal graphic: a profile added through either loft is seen by both.
    EXPECT_EQ(c->GetGraphic().GetGraphic(), profiles);
    EXPECT_EQ(c->IsSolid(), 1);

    // The copy outlives the source: the shared holder graphic stays until its last holder goes,
    // and then goes with it since it was never added to a parent.
    loft.reset();
    EXPECT_EQ(CHGraphic::HolderCount(profiles), 1);
    EXPECT_EQ(GraphicCount(profiles, 0, GRAPHIC_CHILD_NORMAL), 1);
    copy.reset();
    EXPECT_EQ(CHGraphic::HolderCount(profiles), 0);
}

TEST_F(SolidTest, SpinAndConeCopiesKeepTheirGeometry) {
    CBrushedPropertyGr red;
    red.SetColor(RGB(255, 0, 0));
    CSpin3D spin{red};
    EXPECT_EQ(GraphicRecKind(spin.GetProfileGraphic().GetGraphic()), GRAPHIC_KIND_CUSTOM);
    spin.SetAxisStart(CVertex(0, 0, 0));
    spin.SetAxisEnd(CVertex(0, 0, 5));
    spin.SetSolid(1);
    spin.SetAngle(270.0);
    std::unique_ptr<CCommonGr> spinCopy(spin.Clone());
    auto* s = dynamic_cast<CSpin3D*>(spinCopy.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetAxisEnd().GetZ(), 5.0);
    EXPECT_EQ(s->GetAngle(), 270.0);
    EXPECT_EQ(s->IsSolid(), 1);
    // The axis, angle and solid flag are values of the copy, but the profile graphic is the very
    // one the source holds, as with lofts.
    EXPECT_EQ(s->GetProfileGraphic().GetGraphic(), spin.GetProfileGraphic().GetGraphic());
    EXPECT_EQ(s->GetProperties()->GetColor(), RGB(255, 0, 0));

    CBrushedPropertyGr blue;
    blue.SetColor(RGB(0, 0, 255));
    CCone3D cone(blue);
    EXPECT_EQ(cone.GetBaseRadius(), 0.0);
    // The arguments run base centre, base radius, top centre, top radius; the two radii differ so
    // that a copy that mixed them up would fail below.
    cone.SetGeometry(CVertex(0, 0, 0), 2.0, CVertex(0, 0, 3), 0.5);
    std::unique_ptr<CCommonGr> coneCopy(cone.Clone());
    auto* k = dynamic_cast<CCone3D*>(coneCopy.get());
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->GetBaseRadius(), 2.0);
    EXPECT_EQ(k->GetTopCentre().GetZ(), 3.0);
    EXPECT_EQ(k->GetTopRadius(), 0.5);
    EXPECT_EQ(k->GetProperties()->GetColor(), RGB(0, 0, 255));
    EXPECT_EQ(k->GetKind(), GRAPHIC_KIND_CUSTOM);
    // Assigning an object of another class is refused.
    EXPECT_THROW(
        try { k->Assign(spin); } catch (CException* e) {
            // MFC throws exceptions by pointer, so the handler has to free the object with Delete.
            // It then throws a standard exception by value, the type EXPECT_THROW looks for; if
            // Assign accepted the spin, nothing would be thrown and the check would fail.
            e->Delete();
            throw std::runtime_error("refused");
        },
        std::runtime_error);
}

} // namespace
