// The converters on a toolkit database: factory, options, input checks, the wireframe blocks of each
// solid, the tessellated cone, and what a refusal of the database leaves behind (nothing).
#include "convert/convertfixture.h"

#include "convert/bsplinesurface.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace converter_test {

using convertfixture::ConvertTest;
using convertfixture::Entity;
using convertfixture::Point;
using SDA::Vector;

double Length3(const double* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Checks each coordinate on its own, so a failure names the axis that is off.
void ExpectAt(const double* p, const Vector& v, double tol = 1e-9) {
    EXPECT_NEAR(p[0], v.x, tol);
    EXPECT_NEAR(p[1], v.y, tol);
    EXPECT_NEAR(p[2], v.z, tol);
}

// An unturned frame, so the normal is +Z and the first radius lies along X.
SDA::Ellipse Circle(const Vector& centre, double radius) {
    return SDA::Ellipse(SDA::Transform(), centre, radius, radius);
}

TEST_F(ConvertTest, FactoryMakesWireframeAndTessellationKinds) {
    // A pointer that isn't null, so that the null check after the call proves the factory wrote to
    // it even while failing.
    SDA::SDAConverter* out = reinterpret_cast<SDA::SDAConverter*>(1);
    EXPECT_EQ(SDA::CreateConverter(4, db, &out), 1000);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<SDA::SDAConverter*>(1);
    EXPECT_EQ(SDA::CreateConverter(1, nullptr, &out), 2);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(SDA::CreateConverter(1, db, nullptr), 2);
    EXPECT_EQ(Make(2)->GetKind(), 2);
    EXPECT_EQ(Make(1)->GetKind(), 1);
    EXPECT_EQ(Make(3)->GetKind(), 3);
    // Both answer with the code the factory gives for an unknown kind.
    EXPECT_EQ(converter->ConvertReserved(0, 0), 1000);
    EXPECT_EQ(converter->ConvertBRep("x", 1, &info), 1000);
}

TEST_F(ConvertTest, Options) {
    SDA::SDAConverter* c = Make(1);
    // Two words because option 3 writes two; -1 differs from the values expected below.
    int value[2] = {-1, -1};
    EXPECT_EQ(c->GetOption(1, value), 0);
    EXPECT_EQ(value[0], 1); // stored negated: reads 1 by default
    struct Case {
        int id, value, result;
    };
    // The first four are refused: option 1 with 2, option 2 with 257, just past the accepted 256,
    // and the ids 7 and 6. The last three are accepted, and the loop below reads them back.
    for (const Case& k : {Case{1, 2, 9}, Case{2, 257, 3}, Case{7, 0, 8}, Case{6, 400, 8}, Case{1, 0, 0},
                          Case{2, 256, 0}, Case{5, 1, 0}})
        EXPECT_EQ(c->SetOption(k.id, k.value, 0), k.result) << k.id << " " << k.value;
    for (const Case& k : {Case{1, 0, 0}, Case{2, 256, 0}, Case{5, 1, 0}}) {
        EXPECT_EQ(c->GetOption(k.id, value), 0);
        EXPECT_EQ(value[0], k.value) << k.id;
    }
    EXPECT_EQ(c->GetOption(9, value), 8);
    // Option 3: a handle as two words.
    EXPECT_EQ(c->SetOption(3, 0x12, static_cast<int>(0x89ABCDEFu)), 0);
    EXPECT_EQ(c->GetOption(3, value), 0);
    // The high word comes first, so the two spell the handle 0x1289ABCDEF. The low word is above
    // the largest int and reads as negative, hence the cast to unsigned.
    EXPECT_EQ(value[0], 0x12);
    EXPECT_EQ(static_cast<uint32_t>(value[1]), 0x89ABCDEFu);
    // The tessellating kind answers option 3 as it would an unknown id.
    EXPECT_EQ(Make(3)->SetOption(3, 1, 1), 8);
}

// Each call has one defect in otherwise good input, so each code can be tied to one check. The end
// of the test looks at the database and the hook for traces of all these calls together.
TEST_F(ConvertTest, InputChecksRefuseBeforeAnythingIsWritten) {
    SDA::SDAConverter* c = Make(1);
    const SDA::Ellipse base = Circle({0, 0, 0}, 2), top = Circle({0, 0, 5}, 1);
    SDA::Ellipse tilted = Circle({1, 0, 5}, 1); // axis about 11 degrees off the normal
    const Vector unit(1, 1, 1);
    SDA::Transform identity, scaled;
    // The sum of two identity matrices doubles each length, which makes a placement that isn't a
    // pure rotation.
    scaled.SetMatrix(SDA::Matrix() + SDA::Matrix());
    SDA::Ellipse turned = Circle({0, 0, 5}, 1);
    // The third column is the image of Z, so the normal becomes -Y, at right angles to the base's,
    // while the centre stays on the axis.
    turned.SetMatrix(SDA::Matrix::FromColumns({1, 0, 0}, {0, 0, 1}, {0, -1, 0}));
    SDA::Ellipse oval = Circle({0, 0, 5}, 1);
    // Radii 1 and 2 against the base's 2 and 2: the ratios differ, which is refused with 3.
    oval.r2 = 2;

    // Copies, so the fixture's record stays usable for the other calls.
    SDA::ConversionInfo noOwner = info, noList = info, scaledRecord = info;
    noOwner.owner = TkHandle{};
    noList.entities = nullptr;
    scaledRecord.placement.SetMatrix(scaled.GetMatrix());
    EXPECT_EQ(c->ConvertCone(&base, &tilted, &info), 6);
    EXPECT_EQ(c->ConvertCone(&base, &turned, &info), 6);
    // The same ellipse at both ends leaves a cone without height.
    EXPECT_EQ(c->ConvertCone(&base, &base, &info), 11);
    EXPECT_EQ(c->ConvertCone(&base, &oval, &info), 3);
    EXPECT_EQ(c->ConvertCone(&base, &top, &noOwner), 2);
    EXPECT_EQ(c->ConvertCone(&base, &top, &noList), 2);
    EXPECT_EQ(c->ConvertEllipsoid(&identity, &unit, &scaledRecord), 21);
    EXPECT_EQ(c->ConvertEllipsoid(&identity, &unit, &noOwner), 2);
    // NaN fails every ordered comparison, so a check written as "refuse if r <= 0" would let it
    // pass; the test keeps the check in a form that catches it.
    const Vector flat(1, 1, 0), nan(1, std::nan(""), 1);
    EXPECT_EQ(c->ConvertEllipsoid(&identity, &flat, &info), 22);
    EXPECT_EQ(c->ConvertEllipsoid(&identity, &nan, &info), 22);
    // A major radius of 0 gives 3, while a doubled placement gives 21 although its radii are good.
    EXPECT_EQ(c->ConvertTorus(&identity, 0, 1, &info), 3);
    EXPECT_EQ(c->ConvertTorus(&scaled, 5, 1, &info), 21);
    SDA::Contour empty;
    EXPECT_EQ(c->ConvertRevolution(&empty, 0, 1, &info), 3);
    SDA::Segment s({1, 0, 0}, {1, 0, 1});
    SDA::Contour profile;
    profile.AddCurve(&s);
    // Refused ranges: empty, running backwards, longer than a full turn (7.0 against 6.283), and
    // not a number.
    for (auto [a, b] : {std::pair{1.0, 1.0}, {1.0, 0.5}, {0.0, 7.0}, {0.0, std::nan("")}})
        EXPECT_EQ(c->ConvertRevolution(&profile, a, b, &info), 3) << a << " " << b;
    // One contour used as both profiles has its own code, unlike the differing curve counts below,
    // 1 against 2.
    EXPECT_EQ(c->ConvertRuled(&profile, &profile, &info), 20);
    SDA::Contour two;
    two.AddCurve(&s);
    two.AddCurve(&s);
    EXPECT_EQ(c->ConvertRuled(&profile, &two, &info), 3);
    EXPECT_TRUE(Model().empty());
    EXPECT_EQ(TkBlockRecordCount(db), 2); // the two spaces only
    EXPECT_TRUE(hook.kinds.empty());

    // MakeLine with identical points makes nothing.
    auto* base_ = dynamic_cast<SDA::BaseConverter*>(c);
    TkEntityHeader header{};
    TkEntityBody body{};
    // An added entity would take a handle and move the seed, so an equal seed afterwards shows
    // that nothing was added.
    const TkHandle seed = TkHandleSeed(db);
    // Points 1e-7 apart count as identical, so the check has a tolerance and isn't an exact
    // comparison.
    EXPECT_EQ(base_->MakeLine({1, 2, 3}, {1, 2, 3 + 1e-7}, &header, &body), 3);
    EXPECT_EQ(base_->MakeLine({1, 2, 3}, {1, 2, 4}, nullptr, &body), 2);
    EXPECT_EQ(TkHandleSeed(db), seed);
}

// The name spells whole bytes, two hex digits each, so 0x12A becomes 012A and 0x10000FF becomes
// 010000FF. Zero bytes inside the number stay; only those in front of it are dropped.
TEST_F(ConvertTest, BlockNamesSpellTheHandleWithoutLeadingZeroBytes) {
    auto* c = dynamic_cast<SDA::BaseConverter*>(Make(1));
    struct Case {
        uint64_t seed;
        const char* name;
    };
    for (const Case& k :
         {Case{0x12A, "blkhdr_012A"}, Case{0x1000, "blkhdr_1000"}, Case{0x10000FF, "blkhdr_010000FF"}}) {
        // The seed decides the handle of the next object, which is the block record, and thereby
        // the name. The seeds rise from case to case, so none falls back onto handles given to an
        // earlier case.
        TkSetHandleSeed(db, TkMakeHandle(k.seed));
        SDA::BlockInfo block;
        ASSERT_EQ(c->BeginBlock(&block), 0);
        EXPECT_EQ(TkHandleValue(block.handle), k.seed);
        TkBlockRecord record{};
        ASSERT_TRUE(TkGetBlockRecord(db, block.handle, &record));
        EXPECT_STREQ(record.name, k.name);
        // Before EndBlock the list holds the BLOCK entity alone, and it must carry the same name
        // as the record.
        const std::vector<Entity> members = List(block.entities);
        ASSERT_EQ(members.size(), 1u);
        EXPECT_STREQ(members[0].body.block.name, k.name);
        EXPECT_EQ(c->EndBlock(&block), 0);
    }
}

TEST_F(ConvertTest, SphereIsSixEllipsesInOneBlockPlacedByOneUnitInsert) {
    SDA::SDAConverter* c = Make(1);
    SDA::Transform placement;
    // The translation must turn up in the INSERT alone; the members below stay centred on the
    // origin.
    placement.t = {10, 20, 30};
    const Vector radii(1, 1, 1);
    ASSERT_EQ(c->ConvertEllipsoid(&placement, &radii, &info), 0);
    const std::vector<Entity> model = Model();
    ASSERT_EQ(model.size(), 1u);
    TkBlockRecord record{};
    const std::vector<Entity> block = BlockOf(model[0], &record);
    // A search from the end that may only match at position 0, which makes it a test for the
    // prefix.
    EXPECT_EQ(std::string(record.name).rfind("blkhdr_", 0), 0u);
    EXPECT_EQ(Kinds(block), (std::vector<int16_t>{TK_BLOCK, TK_ELLIPSE, TK_ELLIPSE, TK_ELLIPSE, TK_ELLIPSE,
                                                  TK_ELLIPSE, TK_ELLIPSE, TK_ENDBLK}));
    // Skips the BLOCK in front and the ENDBLK behind.
    for (size_t i = 1; i + 1 < block.size(); ++i) {
        EXPECT_NEAR(Length3(block[i].body.ellipse.majorAxis), 1, 1e-12);
        EXPECT_NEAR(block[i].body.ellipse.ratio, 1, 1e-12);
        ExpectAt(block[i].body.ellipse.center, {});
        EXPECT_EQ(block[i].header.layer, hook.layer); // the hook's properties
    }
    const TkInsertBody& insert = model[0].body.insert;
    ExpectAt(insert.scale, {1, 1, 1});
    ExpectAt(insert.insertion, {10, 20, 30});
    EXPECT_EQ(insert.rotation, 0);
    // The hook sees BLOCK, each ELLIPSE as it is made and as it is appended, and ENDBLK; not the INSERT.
    EXPECT_EQ(hook.kinds.size(), 1u + 12u + 1u);
    EXPECT_EQ(std::count(hook.kinds.begin(), hook.kinds.end(), TK_INSERT), 0);
    Save("sphere");
}

TEST_F(ConvertTest, EllipsoidReplacesTheOptionHandleOnlyWhenItIsSet) {
    SDA::SDAConverter* c = Make(1);
    SDA::Transform placement;
    const Vector radii(3, 2, 1);
    int words[2];
    ASSERT_EQ(c->ConvertEllipsoid(&placement, &radii, &info), 0);
    c->GetOption(3, words);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 0);
    // Any handle other than zero will do: it marks the option as set, and the next conversion
    // replaces it.
    c->SetOption(3, 0, 1);
    ASSERT_EQ(c->ConvertEllipsoid(&placement, &radii, &info), 0);
    c->GetOption(3, words);
    // The low word is enough here, as the handles of a small test database fit into 32 bits.
    const TkHandle last = TkMakeHandle(static_cast<uint32_t>(words[1]));
    const std::vector<Entity> block = BlockOf(Model().back());
    // BLOCK, six ellipses and ENDBLK, so the last ellipse has index 6.
    ASSERT_EQ(block.size(), 8u);
    EXPECT_EQ(block[6].header.handle, last); // the last ELLIPSE
}

TEST_F(ConvertTest, ConeIsTwoEllipsesAndFourLinesJoiningQuarterPoints) {
    SDA::SDAConverter* c = Make(1);
    // The base's centre becomes the origin of the block and goes into the INSERT, so the top at
    // height 8 lies at 5 inside the block.
    const SDA::Ellipse base = Circle({1, 2, 3}, 2), top = Circle({1, 2, 8}, 1);
    ASSERT_EQ(c->ConvertCone(&base, &top, &info), 0);
    const std::vector<Entity> members = OnlyBlockMembers();
    ASSERT_EQ(Kinds(members),
              (std::vector<int16_t>{TK_ELLIPSE, TK_ELLIPSE, TK_LINE, TK_LINE, TK_LINE, TK_LINE}));
    ExpectAt(members[0].body.ellipse.center, {});
    ExpectAt(members[1].body.ellipse.center, {0, 0, 5});
    const Vector quarter[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    // The lines follow the two ellipses, hence the offset of 2. Each runs from the base, radius 2,
    // to the point of the top, radius 1, at the same quarter of the turn.
    for (int i = 0; i < 4; ++i) {
        ExpectAt(members[2 + i].body.line.start, quarter[i] * 2);
        ExpectAt(members[2 + i].body.line.end, quarter[i] + Vector(0, 0, 5));
    }
    ExpectAt(Model()[0].body.insert.insertion, {1, 2, 3});
    Save("cone");
}

TEST_F(ConvertTest, TorusIsFourParallelsAndFourMeridians) {
    SDA::SDAConverter* c = Make(1);
    SDA::Transform placement;
    ASSERT_EQ(c->ConvertTorus(&placement, 5, 1, &info), 0);
    const std::vector<Entity> members = OnlyBlockMembers();
    ASSERT_EQ(members.size(), 8u);
    // Going around the tube in quarter turns from its top, the radius is 5 + sin and the height
    // cos: (5, 1), (6, 0), (5, -1), (4, 0).
    const double parallels[4] = {5, 6, 5, 4};
    const double heights[4] = {1, 0, -1, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(Length3(members[k].body.ellipse.majorAxis), parallels[k], 1e-12);
        EXPECT_NEAR(members[k].body.ellipse.center[2], heights[k], 1e-12);
    }
    // The meridians have the tube's radius 1, and their centres lie on the circle of radius 5.
    for (int k = 4; k < 8; ++k) {
        const TkEllipseBody& e = members[k].body.ellipse;
        EXPECT_NEAR(Length3(e.majorAxis), 1, 1e-12);
        EXPECT_NEAR(std::hypot(e.center[0], e.center[1]), 5, 1e-12);
        // In the plane through the axis and the centre: the normal is horizontal and at right angles
        // to the centre.
        const double* n = members[k].header.extrusion;
        EXPECT_NEAR(n[2], 0, 1e-12);
        EXPECT_NEAR(n[0] * e.center[0] + n[1] * e.center[1], 0, 1e-12);
    }
    // R = r: the inner parallel has no radius and is left out.
    ASSERT_EQ(c->ConvertTorus(&placement, 1, 1, &info), 0);
    // BLOCK and ENDBLK, three parallels and four meridians. The missing one would have the radius
    // 1 - 1 = 0, and an ellipse without a major axis can't be drawn.
    EXPECT_EQ(BlockOf(Model().back()).size(), 2u + 7u);
    Save("torus");
}

// Four segments of a square of side 2 around the origin at height z.
struct Square {
    std::vector<SDA::Segment> sides;
    SDA::Contour contour;
    explicit Square(double z) {
        const Vector p[4] = {{-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}};
        for (int i = 0; i < 4; ++i)
            sides.emplace_back(p[i], p[(i + 1) % 4]);
        // A second loop, because appending to sides may move the segments; their addresses are
        // taken only once the vector is full.
        for (SDA::Segment& s : sides)
            contour.AddCurve(&s);
    }
};

TEST_F(ConvertTest, SquarePrismIsEightEdgesAndFourRulings) {
    SDA::SDAConverter* c = Make(1);
    Square bottom(0), top(3);
    ASSERT_EQ(c->ConvertRuled(&bottom.contour, &top.contour, &info), 0);
    const std::vector<Entity> members = OnlyBlockMembers();
    ASSERT_EQ(Count(members, TK_LINE), 12);
    ASSERT_EQ(members.size(), 12u);
    // Indices 0 to 7 are the sides of both squares. The rulings follow, each from the bottom
    // profile at height 0 to the top one at 3.
    for (int i = 8; i < 12; ++i) {
        EXPECT_EQ(members[i].body.line.start[2], 0);
        EXPECT_EQ(members[i].body.line.end[2], 3);
    }
    Save("prism");
}

TEST_F(ConvertTest, CylinderByProjectionDrawsItsCircles) {
    SDA::SDAConverter* c = Make(1);
    SDA::Ellipse bottom = Circle({0, 0, 0}, 2), top = Circle({0, 0, 4}, 2);
    SDA::Contour c1, c2;
    c1.AddCurve(&bottom);
    c2.AddCurve(&top);
    ASSERT_EQ(c->ConvertRuled(&c1, &c2, &info), 0);
    const std::vector<Entity> members = OnlyBlockMembers();
    // Each contour holds a single closed curve, so one ruling joins them, where the square gets
    // one for each of its four corners.
    ASSERT_EQ(Kinds(members), (std::vector<int16_t>{TK_ELLIPSE, TK_ELLIPSE, TK_LINE}));
    EXPECT_NEAR(members[1].body.ellipse.center[2], 4, 1e-12);
    Save("cylinder");
}

TEST_F(ConvertTest, RevolutionDrawsArcsAndTheProfileAtBothAngles) {
    SDA::SDAConverter* c = Make(1);
    // An L of two segments: (1, 0, 0) - (3, 0, 0) - (3, 0, 2), placed away from the origin.
    SDA::Segment s1({1, 0, 0}, {3, 0, 0}), s2({3, 0, 0}, {3, 0, 2});
    SDA::Contour profile;
    profile.AddCurve(&s1);
    profile.AddCurve(&s2);
    // Ends up as the insertion point, so the members below are in the profile's own coordinates.
    profile.t = {5, 0, 0};
    ASSERT_EQ(c->ConvertRevolution(&profile, 0, SDA::kPi / 2, &info), 0);
    // The conversion takes the placement off the caller's contour and leaves the identity there. A
    // caller that needs it afterwards must keep a copy.
    EXPECT_TRUE(profile.IsIdentity());
    EXPECT_EQ(profile.t.x, 0);
    // The curves got their own placements back exactly.
    EXPECT_TRUE(s1.IsIdentity());
    // Compared with exactly 0: turning a curve by 90 degrees and back again could leave a rounding
    // residue here, while restoring a saved placement leaves none.
    EXPECT_EQ(s1.m[0][1], 0);
    const std::vector<Entity> members = OnlyBlockMembers();
    // Three arcs, one for each distinct vertex of the L, then its two segments at the start angle
    // and the two at the end angle.
    ASSERT_EQ(Kinds(members),
              (std::vector<int16_t>{TK_ELLIPSE, TK_ELLIPSE, TK_ELLIPSE, TK_LINE, TK_LINE, TK_LINE, TK_LINE}));
    // The distances of the three vertices from the axis; the second and third differ only in
    // height.
    const double radii[3] = {1, 3, 3};
    for (int i = 0; i < 3; ++i) {
        const TkEllipseBody& arc = members[i].body.ellipse;
        EXPECT_NEAR(Length3(arc.majorAxis), radii[i], 1e-12);
        EXPECT_NEAR(arc.startParam, 0, 1e-12);
        EXPECT_NEAR(arc.endParam, SDA::kPi / 2, 1e-12);
    }
    EXPECT_NEAR(members[2].body.ellipse.center[2], 2, 1e-12);
    ExpectAt(members[3].body.line.start, {1, 0, 0});
    ExpectAt(members[4].body.line.end, {3, 0, 2});
    ExpectAt(members[5].body.line.start, {0, 1, 0}); // turned by 90 degrees
    ExpectAt(members[6].body.line.end, {0, 3, 2});
    ExpectAt(Model()[0].body.insert.insertion, {5, 0, 0});
    Save("revolution");
}

TEST_F(ConvertTest, TessellatedConeIsATenByTenMesh) {
    SDA::SDAConverter* c = Make(3);
    // The vertices are written less this translation, so with the base centred at (1, 1, 0) they
    // lie around the origin.
    info.placement.t = {1, 1, 0};
    const SDA::Ellipse base = Circle({1, 1, 0}, 2), top = Circle({1, 1, 3}, 1);
    ASSERT_EQ(c->ConvertCone(&base, &top, &info), 0);
    const std::vector<Entity> model = Model();
    // One POLYLINE, 10 x 10 vertices and the SEQEND.
    ASSERT_EQ(model.size(), 102u);
    EXPECT_EQ(Count(model, TK_POLYLINE), 1);
    EXPECT_EQ(Count(model, TK_VERTEX), 100);
    EXPECT_EQ(model.back().header.kind, TK_SEQEND);
    const TkPolylineBody& mesh = model[0].body.polyline;
    // In DXF, 16 marks a polygon mesh and 1 closes it in the M direction, around the cone. The
    // mask lets other bits pass.
    EXPECT_EQ(mesh.flags & (16 | 1), 16 | 1);
    EXPECT_EQ(mesh.meshM, 10);
    EXPECT_EQ(mesh.meshN, 10);
    // Row i lies at i * 36 degrees and its ten vertices run from the base to the top. After the
    // POLYLINE at index 0, row 3 takes the indices 31 to 40.
    for (int i = 0; i < 10; ++i) {
        const double a = 2 * SDA::kPi * i / 10;
        const TkVertexBody& first = model[1 + 10 * i].body.vertex;
        const TkVertexBody& last = model[1 + 10 * i + 9].body.vertex;
        // 64 is the DXF flag of a polygon mesh vertex.
        EXPECT_EQ(first.flags & 64, 64);
        ExpectAt(first.position, {2 * std::cos(a), 2 * std::sin(a), 0}); // less the record's translation
        ExpectAt(last.position, {std::cos(a), std::sin(a), 3});
    }
    Save("tessellated_cone");

    // Normals that differ are refused; other solids answer 1000 after their check.
    const SDA::Ellipse turned(SDA::Transform(SDA::Matrix::FromColumns({1, 0, 0}, {0, 0, 1}, {0, -1, 0}), {}),
                              Vector(1, 1, 3), 1, 1);
    EXPECT_EQ(c->ConvertCone(&base, &turned, &info), 6);
    SDA::Transform identity;
    // The bad radius gives 3 rather than 1000, so the input is checked before the kind answers
    // that it can't draw a torus.
    EXPECT_EQ(c->ConvertTorus(&identity, 0, 1, &info), 3);
    EXPECT_EQ(c->ConvertTorus(&identity, 5, 1, &info), 1000);
    // The refused calls above added nothing to the mesh already there.
    EXPECT_EQ(Model().size(), 102u);
}

// A refusal of the database in mid-sequence leaves nothing of that conversion.
TEST_F(ConvertTest, ARefusalRemovesWhatTheConversionAppended) {
    SDA::SDAConverter* tess = Make(3);
    const SDA::Ellipse base = Circle({0, 0, 0}, 2), top = Circle({0, 0, 3}, 1);
    // The mesh takes 102 adds: the POLYLINE is 1, the vertices are 2 to 101 and the SEQEND is 102.
    // The cases cover both ends, a vertex in the middle and the last vertex.
    for (long n : {1L, 2L, 50L, 101L, 102L}) {
        TkFailNthAdd(n);
        EXPECT_EQ(tess->ConvertCone(&base, &top, &info), 10) << n;
        EXPECT_TRUE(Model().empty()) << n;
    }
    // Switches the refusals off again before the wireframe part.
    TkFailNthAdd(0);

    SDA::SDAConverter* wire = Make(1);
    SDA::Transform placement;
    const Vector radii(1, 2, 3);
    // Adds: block record 1, BLOCK 2, six ELLIPSE 3..8, ENDBLK 9, INSERT 10.
    for (long n : {1L, 2L, 9L, 10L}) {
        TkFailNthAdd(n);
        EXPECT_EQ(wire->ConvertEllipsoid(&placement, &radii, &info), 10) << n;
        EXPECT_TRUE(Model().empty()) << n;
        // The block record has to go as well as its entities, so the count is back to the two
        // spaces.
        EXPECT_EQ(TkBlockRecordCount(db), 2) << n;
    }
    // A refused member is left out; the block is whole.
    TkFailNthAdd(5);
    EXPECT_EQ(wire->ConvertEllipsoid(&placement, &radii, &info), 0);
    EXPECT_EQ(OnlyBlockMembers().size(), 5u);
    Save("after_refusals");
}

// A stand-in surface that draws one line into the record it is given.
class LineSurface : public SDA::BSplineSurface {
public:
    // Returned by Validate; a value other than 0 must stop the conversion before a block is made.
    int validate = 0;
    // Returned by Convert after the line has been drawn, so a failure still leaves an entity
    // behind.
    int convert = 0;
    bool toss = false; // fails as the ACIS kit does, by a throw
    // A copy, as the converter's own record may be gone by the time the test looks at it.
    SDA::ConversionInfo seen{};

    // The members from here to Evaluate only satisfy the interface: setters succeed without
    // storing anything, and the counts agree with the empty arrays.
    int ResizeUKnots(unsigned) override { return 0; }
    int ResizeVKnots(unsigned) override { return 0; }
    int ResizePoles(unsigned, unsigned) override { return 0; }
    int ResizeLoops(unsigned) override { return 0; }
    int ResizeLoop(unsigned, unsigned) override { return 0; }
    int SetRational(bool) override { return 0; }
    int SetUClosed(bool) override { return 0; }
    int SetVClosed(bool) override { return 0; }
    int MakeUniformUKnots() override { return 0; }
    int MakeUniformVKnots() override { return 0; }
    int SetUOrder(unsigned) override { return 0; }
    int SetVOrder(unsigned) override { return 0; }
    int SetVRuleCount(unsigned) override { return 0; }
    int SetURuleCount(unsigned) override { return 0; }
    int SetRectangleLoop(bool) override { return 0; }
    int PrepareKnots() override { return 0; }
    int Validate() override { return validate; }
    unsigned GetUKnotCount() const override { return 0; }
    unsigned GetVKnotCount() const override { return 0; }
    unsigned GetUPoleCount() const override { return 0; }
    unsigned GetVPoleCount() const override { return 0; }
    unsigned GetLoopCount() const override { return 0; }
    unsigned GetLoopPointCount(unsigned) const override { return 0; }
    bool IsRational() const override { return false; }
    bool GetUClosed() const override { return false; }
    bool GetVClosed() const override { return false; }
    bool GetRectangleLoop() const override { return false; }
    unsigned GetUOrder() const override { return 4; }
    unsigned GetVOrder() const override { return 4; }
    unsigned GetVRuleCount() const override { return 5; }
    unsigned GetURuleCount() const override { return 5; }
    const SDA::t2DArr<Vector>& Poles() const override { return poles; }
    SDA::t2DArr<Vector>& Poles() override { return poles; }
    const SDA::t2DArr<double>& Weights() const override { return weights; }
    SDA::t2DArr<double>& Weights() override { return weights; }
    // U and V share one empty array, which will do as long as no test fills in knots.
    const SDA::tArr<double>& UKnots() const override { return knots; }
    SDA::tArr<double>& UKnots() override { return knots; }
    const SDA::tArr<double>& VKnots() const override { return knots; }
    SDA::tArr<double>& VKnots() override { return knots; }
    // Agrees with the loop count of 0.
    const SDA::TrimLoop* GetLoop(unsigned) const override { return nullptr; }
    SDA::TrimLoop* GetLoop(unsigned) override { return nullptr; }
    int Evaluate(double, double, Vector*) override { return 0; }
    Vector& GetPoleCentroid(Vector& out) const override { return out = {}; }
    int Convert(SDA::ConversionInfo* record) override {
        // Taken before the throw, so the record can be checked after a tossed call too.
        seen = *record;
        // Comes before the line is added, so a tossed call draws nothing, unlike one that returns
        // an error.
        if (toss) throw std::runtime_error("kit failure");
        TkEntityHeader header{};
        header.kind = TK_LINE;
        TkEntityBody body{};
        // The kind is set before the defaults are asked for, and the end point after them, so that
        // they can't overwrite it.
        TkEntityDefaults(record->database, &header, &body);
        body.line.end[0] = 1;
        TkAddEntity(record->database, record->entities, &header, &body);
        return convert;
    }

private:
    SDA::t2DArr<Vector> poles;
    SDA::t2DArr<double> weights;
    SDA::tArr<double> knots;
};

TEST_F(ConvertTest, SurfaceDrawsIntoItsBlockThroughARecordOfItsOwn) {
    SDA::SDAConverter* c = Make(1);
    LineSurface surface;
    SDA::Transform placement;
    placement.t = {0, 0, 7};
    surface.validate = 16;
    // The code from Validate comes back unchanged, and the block count below shows that no block
    // was begun.
    EXPECT_EQ(c->ConvertBSplineSurface(&surface, &placement, &info), 16);
    EXPECT_EQ(TkBlockRecordCount(db), 2);
    surface.validate = 0;
    ASSERT_EQ(c->ConvertBSplineSurface(&surface, &placement, &info), 0);
    EXPECT_EQ(Kinds(OnlyBlockMembers()), std::vector<int16_t>{TK_LINE});
    // The surface gets a new record linked to the caller's, with the converter's block as owner,
    // so it draws into the block and not into model space.
    EXPECT_EQ(surface.seen.parent, &info);
    EXPECT_EQ(surface.seen.hook, &hook);
    EXPECT_EQ(surface.seen.placement.t.z, 7);
    EXPECT_EQ(surface.seen.owner, Model()[0].body.insert.block);
    // A failed surface conversion leaves its closed block without an INSERT.
    surface.convert = 23;
    EXPECT_EQ(c->ConvertBSplineSurface(&surface, &placement, &info), 23);
    EXPECT_EQ(Model().size(), 1u);
    // The two spaces, the block of the successful call and the one left by the failed call.
    EXPECT_EQ(TkBlockRecordCount(db), 4);
    Save("surface");
}

TEST_F(ConvertTest, AcisSurfaceRecordInBothModes) {
    SDA::SDAConverter* c = Make(2);
    LineSurface surface;
    SDA::Transform placement;
    placement.t = {0, 0, 7};
    // A hook apart from the fixture's, so the two modes can be told apart by the hook the surface
    // is given.
    convertfixture::RecordingHook caller;
    // Held as a pointer to the base type so that it compares directly with the hook in the record.
    SDA::HeaderConverter* callerHook = &caller;
    info.hook = callerHook;
    // A throw is expected as result 12 and must not leave the converter, whatever convert holds.
    struct Case {
        bool direct;
        int convert;
        bool toss;
        int result;
        size_t model; // entities of model space after the call
    };
    // The model counts add up over the calls. Direct mode draws the line straight into model
    // space, even when it then fails with 23, so the count goes 1, 2; a throw adds nothing. Block
    // mode adds an INSERT on success, giving 3, and its failures leave the count there.
    const Case cases[] = {
        {true, 0, false, 0, 1},  {true, 23, false, 23, 2},  {true, 0, true, 12, 2},
        {false, 0, false, 0, 3}, {false, 23, false, 23, 3}, {false, 0, true, 12, 3},
    };
    for (const Case& k : cases) {
        // Option 5 picks the mode: 1 hands the surface the caller's list and hook, 0 a block's
        // list and the fixture's hook.
        ASSERT_EQ(c->SetOption(5, k.direct, 0), 0);
        surface.convert = k.convert;
        surface.toss = k.toss;
        EXPECT_EQ(c->ConvertBSplineSurface(&surface, &placement, &info), k.result);
        EXPECT_EQ(Model().size(), k.model);
        EXPECT_EQ(surface.seen.parent, &info);
        EXPECT_EQ(surface.seen.direct, k.direct ? 1 : 0);
        EXPECT_EQ(surface.seen.placement.t.z, 7);
        EXPECT_EQ(surface.seen.database, db);
        // The parent, placement and database are the same in both modes; the list and the hook are
        // what differ.
        if (k.direct) {
            EXPECT_EQ(surface.seen.entities, modelList);
            EXPECT_EQ(surface.seen.hook, callerHook);
        } else {
            EXPECT_NE(surface.seen.entities, modelList);
            EXPECT_EQ(surface.seen.hook, &hook);
        }
    }
    // Block mode made an INSERT only on success: the line of the first direct call, the line the
    // failed direct call still drew, and one INSERT.
    EXPECT_EQ(Count(Model(), TK_INSERT), 1);
}

} // namespace converter_test
