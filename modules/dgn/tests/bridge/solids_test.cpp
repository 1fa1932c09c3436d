// Cones, B-spline surfaces, 3D surfaces and solids through a recording solid converter: the converter
// the solid mode makes, with its options and entity hook; the result codes; the inputs each element
// gives (ellipses, surface records, the two profiles of a projection, the sections of a revolution,
// B-rep bytes) in the top block's coordinates; and the elements the converter cannot take, which
// the walk draws by their components.
#include "solidfixture.h"
#include "commandtest.h"

#include "bridge/br2errors.h"
#include "bridge/br2main.h"
#include "bridge/br2solid.h"
#include "v7feed/v7feed.h"

#include <cmath>
#include <filesystem>
#include <numbers>

namespace bridge_solids_test {

using namespace bridgetest;
using namespace solidtest;
using Dgn8::DesignBuilder;
using Dgn8::Matrix3D;
using Dgn8::Point3D;
using Dgn8::Vector3D;

constexpr double kPi = std::numbers::pi;

// Changes a design point to the converter's vector type with its coordinates untouched, so that a
// point built for the design can be compared with one the recorder took down.
SDA::Vector V(const Point3D& p) {
    return {p.x, p.y, p.z};
}

// `inverse(R) (p - o)`: a world point in a block placed by R and o.
SDA::Vector InBlock(const Matrix3D& r, const Point3D& o, const Point3D& p) {
    // The offset goes first and the turn second, since the origin o is given in world coordinates.
    // A singular r fails the expectation here instead of showing up later as a wrong coordinate.
    // With no turn and o = (0, 0, 2), the point (1, 1, 4) becomes (1, 1, 2).
    Matrix3D inverse;
    EXPECT_TRUE(r.GetInverse(inverse));
    const Vector3D v = inverse * (p - o);
    return {v.x, v.y, v.z};
}

// The three axes are expected, not asserted, so one failure still reports the other two. The
// tolerance is absolute, which leaves room for the rounding of a turn and its inverse at the small
// coordinates these tests use.
void ExpectNear(const SDA::Vector& got, const SDA::Vector& want, const char* what = "") {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
    EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

// Compares element by element in the same row and column order, so a transposed rotation fails.
// The message gives the row and then the column that differs.
void ExpectNear(const SDA::Matrix& got, const Matrix3D& want) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-9) << r << " " << c;
}

// The entities of one kind in every block of the database.
int CountKind(TkDatabase* db, int kind) {
    // Block definitions are walked, not their INSERTs, so a line in a block counts once however
    // often the block is inserted. Both cursors belong to the database: the records are rewound
    // once, and each record's entity list again before it is read, or the count would depend on
    // who read it last.
    int count = 0;
    TkRewindBlockRecords(db);
    TkBlockRecord record;
    while (TkNextBlockRecord(db, &record)) {
        TkRewindEntities(db, record.entities);
        TkEntityHeader header;
        TkEntityBody body;
        while (TkNextEntity(db, record.entities, &header, &body))
            count += header.kind == kind;
    }
    return count;
}

// The name must match exactly, with the element's id in it, as in "C(41)". A name that no record
// has gives a zeroed handle, so a comparison with a real owner fails instead of matching by
// chance.
TkHandle BlockHandle(TkDatabase* db, const std::string& name) {
    TkRewindBlockRecords(db);
    TkBlockRecord record;
    while (TkNextBlockRecord(db, &record))
        if (name == record.name) return record.handle;
    return TkHandle{};
}

TkHandle ModelSpace(TkDatabase* db) {
    TkHandle model{};
    TkSpaceBlockHandle(db, &model, 1);
    return model;
}

// A projection solid of two squares of side 2 (z = 0 and z = 4) and their four rules (class 4).
DesignBuilder& Prism(DesignBuilder& b, int type, int kind, uint32_t n = 1) {
    // n is the length of one profile in components. With n = 1 the square at z = 0 is the first
    // profile and the square at z = 4 the second; tests pass another n to make the object unusable
    // while its geometry stays the same.
    b.Begin3DObject(type, kind, n);
    b.Vertices(6, Square(0)).Vertices(6, Square(4));
    // The rules rise from the four corners. Class 4 keeps them out of the profiles, and they are
    // the only components that come out as LINE entities when the object is drawn piece by piece,
    // so a count of 4 shows that this happened.
    for (int i = 0; i < 4; ++i) {
        const Point3D p = Square(0)[static_cast<size_t>(i)];
        b.Line(p, {p.x, p.y, 4}).Class(4);
    }
    // The object is closed before the builder is returned, so an Id or Withhold chained to the
    // call applies to the whole object and not to its last rule.
    return b.End();
}

// Fixture for conversions whose solid operations are recorded instead of carried out. The recorder
// is shared state: its calls, and the tuner's errors, pile up over several runs in one test until
// the test clears them. A reference into Calls() must therefore be used up before the next clear
// or run.
class BridgeSolids : public Bridge {
protected:
    // Converts model 0 with the caller's tuner answering solid mode `mode`.
    std::unique_ptr<Converted> Run(DesignBuilder& b, int mode) {
        // The answer stays in the tuner after the run, so a test that builds its own BR2Tuner on
        // caller_ later gets the same mode. The model's code must be 0 even when an element is
        // refused, because refusals reach the tuner's errors and do not fail the model.
        caller_.answers["GetSolidMode"] = mode;
        auto converted = Convert(b, &caller_);
        EXPECT_EQ(converted->code, 0u);
        return converted;
    }
    const std::vector<Call>& Calls() const { return TheRecorder().calls; }

    RecordingConverters recording_;
    RecordingTuner caller_;
};

using BridgeSolidCodes = BridgeSolids;

TEST_F(BridgeSolidCodes, ConverterResultsBecomeBridgeCodes) {
    // Negative, huge and unlisted results such as -1, 0x7FFFFFFF and 22 end at 1359. The tests
    // below lean on this mapping: a cone refused with kSameCentre is reported as 13 and a surface
    // refused with kKnotCount as 1359.
    const std::pair<int, uint32_t> table[] = {
        {0, 0},   {1, 8},   {2, 87},    {3, 13},     {4, 1413},          {5, 13},      {6, 13},    {7, 13},
        {8, 50},  {9, 13},  {10, 1066}, {11, 13},    {12, 13},           {13, 1359},   {14, 50},   {15, 1359},
        {20, 13}, {21, 13}, {22, 1359}, {1000, 120}, {0x7FFFFFFF, 1359}, {1359, 1359}, {-1, 1359},
    };
    for (const auto& [result, code] : table)
        EXPECT_EQ(MapConverterResult(result).Code(), code) << result;
}

// Solid mode 0 makes the wireframe converter, 1 the ACIS one, any other none; the wrapper is the
// converter's entity hook, sets options 5 (answer = 1) and 6 (the answer) and destroys it once.
TEST_F(BridgeSolidCodes, TheSolidModeChoosesTheConverterAndItsOptions) {
    struct Case {
        std::map<std::string, int> answers;
        std::vector<int> kinds;
        std::vector<std::pair<int, int>> options;
    };
    // An answer of 2 for option 5 is passed on as 0, since only 1 switches it on, while 700 for
    // option 6 goes through unchanged. The row without answers gets kind 2, the same as mode 1, so
    // that is the mode when the caller says nothing.
    const Case cases[] = {
        {{{"GetSolidMode", 0}}, {1}, {{5, 1}, {6, 400}}},
        {{{"GetSolidMode", 1}, {"GetConverterOption5", 2}, {"GetConverterOption6", 700}},
         {2},
         {{5, 0}, {6, 700}}},
        {{}, {2}, {{5, 1}, {6, 400}}}, // the bridge's own answers
        {{{"GetSolidMode", 2}}, {}, {}},
        {{{"GetSolidMode", -1}}, {}, {}},
    };
    DesignBuilder b;
    b.Line({0, 0, 0}, {1, 0, 0});
    const std::shared_ptr<Dgn8::Design> design = b.Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds.size());
        // The whole recorder is replaced before the converter is built, because the kinds, options
        // and hooks are noted during construction and would otherwise add to those of the previous
        // case.
        TheRecorder() = Recorder{};
        RecordingTuner caller;
        caller.answers = c.answers;
        BR2Tuner tuner(&caller);
        {
            // The inner scope ends the converter's life before the last check. The live count must
            // fall to 0 on ReleaseDatabase and still be 0 after the destructor has run, which
            // shows that the solid converter is not destroyed a second time.
            BR2Main converter(design->Model(0), &tuner);
            EXPECT_EQ(TheRecorder().kindsMade, c.kinds);
            EXPECT_EQ(TheRecorder().options, c.options);
            EXPECT_EQ(TheRecorder().live, c.kinds.empty() ? 0 : 1);
            EXPECT_EQ(converter.Wrapper().SolidConverter() != nullptr, !c.kinds.empty());
            if (!c.kinds.empty()) {
                // The wrapper is cast to its base before the comparison because the recorder keeps
                // base pointers. The list must hold exactly one entry, so the hook is set once and
                // not again for each option.
                EXPECT_EQ(TheRecorder().hooks, std::vector<SDA::HeaderConverter*>{
                                                   static_cast<SDA::HeaderConverter*>(&converter.Wrapper())});
            }
            converter.Wrapper().ReleaseDatabase();
            EXPECT_EQ(TheRecorder().live, 0);
        }
        EXPECT_EQ(TheRecorder().live, 0);
    }
    // A converter that cannot be made leaves none.
    TheRecorder() = Recorder{};
    // The factory notes the kind asked for and then fails with this result. The main converter
    // must still be constructed, with a null solid converter, so a failure here does not stop the
    // rest of the model.
    TheRecorder().factory = 1000;
    BR2Tuner tuner;
    BR2Main converter(design->Model(0), &tuner);
    EXPECT_EQ(TheRecorder().kindsMade, std::vector<int>{2});
    EXPECT_EQ(converter.Wrapper().SolidConverter(), nullptr);
}

// Without a converter cones and B-spline surfaces report 13; surfaces, solids and solid cells are
// drawn by their components.
TEST_F(BridgeSolidCodes, WithoutAConverterEachKindGivesThirteen) {
    DesignBuilder b;
    b.Cone({}).Id(10);
    Dgn8::BSplineSurfaceData surface;
    surface.poleCountU = surface.poleCountV = 4;
    surface.poles.assign(16, Point3D{});
    b.BSplineSurface(surface).Id(11);
    Prism(b, 19, 0).Id(12);
    const uint8_t data[] = {1, 2, 3};
    b.BeginSmartData(2, data).Line({0, 0, 9}, {1, 0, 9}).End().Id(13);
    auto converted = Run(b, 2);
    EXPECT_TRUE(Calls().empty());
    // The errors come in the order of the elements. The solid 12 and the smart cell 13 are missing
    // from the list because they have components to fall back on, which a cone or a B-spline
    // surface does not.
    EXPECT_EQ(caller_.errors, (std::vector<std::pair<int, uint64_t>>{{13, 10}, {13, 11}}));
    EXPECT_EQ(CountKind(converted->db, TK_LINE), 5); // four rules and the cell's line

    // Each operation on its own, with and without an element.
    TheRecorder() = Recorder{};
    std::shared_ptr<Dgn8::Design> design = DesignBuilder().Cone({}).Build();
    // caller_ still answers solid mode 2 from the run above, so this converter has no solid
    // converter either and the operations can be called directly.
    BR2Tuner tuner(&caller_);
    BR2Main main(design->Model(0), &tuner);
    Dgn8::IDPElementList* raw = nullptr;
    ASSERT_EQ(design->Model(0)->GetElementList(0, &raw), 0u);
    Dgn8::Ref<Dgn8::IDPElementList> list(raw);
    list->GoFirst(0);
    Dgn8::IDPElement* cone = nullptr;
    ASSERT_EQ(list->GetCurrent(&cone), 0u);
    Dgn8::Ref<Dgn8::IDPElement> held(cone);
    BR2Solid& solids = main.Solids();
    // One cone serves all four operations, as none of them gets as far as converting it. The null
    // element gives a code of its own even without a converter, so the argument is checked before
    // the converter is looked for.
    for (auto convert : {&BR2Solid::ConvertCone, &BR2Solid::ConvertBSplineSurface, &BR2Solid::ConvertSurface,
                         &BR2Solid::ConvertSolid}) {
        EXPECT_EQ((solids.*convert)(nullptr), br2::kInvalidParameter);
        EXPECT_EQ((solids.*convert)(cone), br2::kInvalidData);
    }
}

TEST_F(BridgeSolidCodes, TheWrapperIsTheConvertersEntityHook) {
    DesignBuilder b;
    b.TableLevel(3, "Walls").Line({0, 0, 0}, {1, 0, 0}).Level(3).Color(5).Flags(0x80);
    b.Line({0, 0, 0}, {1, 0, 0}).Color(Dgn8::IDPDisplayHeader::kColorByLevel);
    const std::shared_ptr<Dgn8::Design> design = b.Build();
    BR2Tuner tuner;
    BR2Main main(design->Model(0), &tuner);
    BR2ADWrapper& wrapper = main.Wrapper();
    SDA::HeaderConverter& hook = wrapper;
    TkEntityHeader header{};
    // 77 is a marker: a GetColor that returns false must leave the caller's value as it was.
    // Before an element is set the hook has nothing to apply, so ApplyProperties answers 3 instead
    // of 0.
    uint32_t color = 77;
    EXPECT_EQ(hook.ApplyProperties(wrapper.Database(), &header), 3);
    EXPECT_FALSE(hook.GetColor(&color));
    EXPECT_EQ(color, 77u);

    Dgn8::IDPElementList* raw = nullptr;
    ASSERT_EQ(design->Model(0)->GetElementList(0, &raw), 0u);
    Dgn8::Ref<Dgn8::IDPElementList> list(raw);
    list->GoFirst(0);
    Dgn8::IDPElement* first = nullptr;
    ASSERT_EQ(list->GetCurrent(&first), 0u);
    Dgn8::Ref<Dgn8::IDPElement> held(first);
    wrapper.SetElement(first);
    // The header is zeroed again so that the handle, layer, colour and visibility checked next can
    // only come from this call. The element's flag 0x80 must arrive as invisible = 1.
    header = TkEntityHeader{};
    header.kind = TK_LINE;
    EXPECT_EQ(hook.ApplyProperties(wrapper.Database(), &header), 0);
    EXPECT_FALSE(TkIsNullHandle(header.handle));
    EXPECT_EQ(RecordName(wrapper.Database(), header.layer), "Walls");
    EXPECT_EQ(header.color, wrapper.TranslateColor(5));
    EXPECT_EQ(header.invisible, 1);
    EXPECT_TRUE(hook.GetColor(&color));
    EXPECT_EQ(color, static_cast<uint32_t>(wrapper.TranslateColor(5)));
    // Each SetElement is paired with a ReleaseElement before the list moves on, so the hook does
    // not keep answering for the previous element.
    wrapper.ReleaseElement();

    list->GoNext(0);
    Dgn8::IDPElement* second = nullptr;
    ASSERT_EQ(list->GetCurrent(&second), 0u);
    Dgn8::Ref<Dgn8::IDPElement> heldSecond(second);
    wrapper.SetElement(second);
    color = 77;
    EXPECT_FALSE(hook.GetColor(&color)); // by level: no colour of its own
    wrapper.ReleaseElement();
}

// ---- cones ----------------------------------------------------------------------------------------

TEST_F(BridgeSolids, ConesGiveTwoCirclesInTheTopBlock) {
    // The cell is both turned and moved, so that a missing inverse or a wrong order of the two
    // shows up. The first centre (1, 2, 3) becomes (-9, 2, 3) after the offset and is then turned
    // back by 0.5 about Z, which leaves its height at 3.
    const Matrix3D cell = AboutAxis({0, 0, 1}, 0.5);
    const Point3D origin{10, 0, 0};
    Dgn8::ConeValues cone;
    cone.firstCenter = {1, 2, 3};
    cone.secondCenter = {1, 2, 7};
    cone.firstRadius = 2;
    cone.secondRadius = 0.5;
    cone.orientation = AboutAxis({1, 0, 0}, 0.3);
    DesignBuilder b;
    b.BeginCell("C", cell, origin).Cone(cone).Id(40).End().Id(41);
    auto converted = Run(b, 1);
    ASSERT_EQ(Calls().size(), 1u);
    const Call& call = Calls()[0];
    EXPECT_EQ(call.operation, "cone");
    ASSERT_EQ(call.ellipses.size(), 2u);
    Matrix3D inverse;
    ASSERT_TRUE(cell.GetInverse(inverse));
    // The first ellipse belongs to the first centre with radius 2, the second to the second centre
    // with radius 0.5. The orientation is a direction and takes only the inverse turn, not the
    // offset. The radii are compared exactly because a turn does not scale them.
    for (int i = 0; i < 2; ++i) {
        const CurveRecord& e = call.ellipses[static_cast<size_t>(i)];
        ExpectNear(e.points[0], InBlock(cell, origin, i ? cone.secondCenter : cone.firstCenter), "centre");
        ExpectNear(e.matrix, inverse * cone.orientation);
        EXPECT_EQ(e.r1, i ? 0.5 : 2);
        EXPECT_EQ(e.r2, e.r1);
    }
    // The record names the cell's block, placed in the world as the cell is.
    EXPECT_EQ(TkHandleValue(call.info.owner), TkHandleValue(BlockHandle(converted->db, "C(41)")));
    EXPECT_NE(call.info.entities, nullptr);
    EXPECT_NE(call.info.database, nullptr);
    EXPECT_NE(call.info.hook, nullptr);
    // The placement is the way back from the block to the world, a turn by the cell's matrix and
    // then a shift by its origin, which undoes what InBlock does to the centres.
    ExpectNear(call.info.placement.GetMatrix(), cell);
    ExpectNear(call.info.placement.t, V(origin));

    // A converter's refusal goes to the tuner as a bridge code.
    TheRecorder().calls.clear();
    // The answer holds for every later call until it is changed. The refused call is still
    // recorded, so one call together with one error shows that the converter was asked and said
    // no.
    TheRecorder().answer = SDA::kSameCentre;
    DesignBuilder again;
    again.Cone(cone).Id(42);
    caller_.errors.clear();
    Run(again, 0);
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_EQ(caller_.errors, (std::vector<std::pair<int, uint64_t>>{{13, 42}}));
}

TEST_F(BridgeSolids, AConeWithoutItsCentresOrOrientationDrawsNothing) {
    // Exactly one of the three parts is absent in each round: the first centre at 0, the second at
    // 1, the orientation at 2. Unlike a refusal by the converter, this leaves no error with the
    // tuner, and the converter is not called at all.
    for (int missing = 0; missing < 3; ++missing) {
        Dgn8::ConeValues cone;
        cone.hasFirstCenter = missing != 0;
        cone.hasSecondCenter = missing != 1;
        cone.hasOrientation = missing != 2;
        DesignBuilder b;
        b.Cone(cone);
        Run(b, 0);
        EXPECT_TRUE(Calls().empty()) << missing;
        EXPECT_TRUE(caller_.errors.empty()) << missing;
    }
}

// ---- B-spline surfaces ----------------------------------------------------------------------------

// 6 x 4 poles, pole (i, j) = (i, j, i * j / 10).
Dgn8::BSplineSurfaceData Surface() {
    // The poles are stored with V running fastest, so pole (i, j) sits at index i * 4 + j. Pole
    // (2, 3) is number 11, with the point (2, 3, 0.6) and the weight 3.3. The weights differ from
    // pole to pole so that a swapped order is noticed.
    Dgn8::BSplineSurfaceData s;
    s.orderU = 4;
    s.orderV = 3;
    s.poleCountU = 6;
    s.poleCountV = 4;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j) {
            s.poles.push_back({double(i), double(j), i * j / 10.0});
            s.weights.push_back(1 + i + j / 10.0);
        }
    return s;
}

TEST_F(BridgeSolids, ASurfacesRecordCarriesItsPolesKnotsWeightsAndLoops) {
    Dgn8::BSplineSurfaceData s = Surface();
    s.rational = true;
    // The element gives only interior knots, one for each pole beyond the order: 6 - 4 = 2 in U
    // and 4 - 3 = 1 in V. The record needs poles plus order, 10 and 7, so the ends are filled with
    // as many zeros and ones as the order.
    s.knotsU = {0.25, 0.75};
    s.knotsV = {0.5};
    // The first loop repeats its first point and the second does not. Both must arrive with the
    // number of points given, 4 and 3, so the bridge neither closes a loop nor drops a repeated
    // point.
    s.boundaries = {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {{0.2, 0.2}, {0.4, 0.2}, {0.3, 0.4}}};
    DesignBuilder b;
    b.BSplineSurface(s).Id(70);
    auto converted = Run(b, 0);
    ASSERT_EQ(Calls().size(), 1u);
    const Call& call = Calls()[0];
    EXPECT_EQ(call.operation, "surface");
    EXPECT_TRUE(call.placement.IsIdentity());
    EXPECT_EQ(TkHandleValue(call.info.owner), TkHandleValue(ModelSpace(converted->db)));
    const SurfaceRecord& r = call.surface;
    EXPECT_FALSE(r.closedU);
    EXPECT_FALSE(r.closedV);
    EXPECT_TRUE(r.rational);
    EXPECT_FALSE(r.rectangle);
    EXPECT_EQ(r.orderU, 4u);
    EXPECT_EQ(r.orderV, 3u);
    ASSERT_EQ(r.polesU, 6u);
    ASSERT_EQ(r.polesV, 4u);
    // The interior knots given, completed.
    EXPECT_EQ(r.knotsU, (std::vector<double>{0, 0, 0, 0, 0.25, 0.75, 1, 1, 1, 1}));
    EXPECT_EQ(r.knotsV, (std::vector<double>{0, 0, 0, 0.5, 1, 1, 1}));
    for (size_t k = 0; k < 24; ++k) {
        ExpectNear(r.poles[k], V(s.poles[k]));
        EXPECT_EQ(r.weights[k], s.weights[k]);
    }
    ASSERT_EQ(r.loops.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(r.loops[i].size(), s.boundaries[i].size());
        for (size_t j = 0; j < r.loops[i].size(); ++j) {
            EXPECT_EQ(r.loops[i][j].u, s.boundaries[i][j].x);
            EXPECT_EQ(r.loops[i][j].v, s.boundaries[i][j].y);
        }
    }
}

// A closed direction of order above 2 passes one pole more than it stores, its wrap; order 2 does not.
TEST_F(BridgeSolids, ClosedDirectionsPassTheirWrapAboveOrderTwo) {
    struct Case {
        bool closedU;
        int orderU;
        unsigned polesU;
    };
    for (const Case c : {Case{true, 4, 7}, Case{true, 2, 6}, Case{false, 4, 6}}) {
        SCOPED_TRACE(c.orderU);
        TheRecorder().calls.clear();
        Dgn8::BSplineSurfaceData s = Surface();
        s.closedU = c.closedU;
        s.orderU = c.orderU;
        DesignBuilder b;
        b.BSplineSurface(s);
        Run(b, 0);
        ASSERT_EQ(Calls().size(), 1u);
        const SurfaceRecord& r = Calls()[0].surface;
        ASSERT_EQ(r.polesU, c.polesU);
        // Row 6 of a wrapped surface is row 0 again: pole (6, 2) is at index 26 of the record and
        // must equal stored pole 2. The stride stays 4 because V is open in every case.
        for (unsigned i = 0; i < r.polesU; ++i)
            for (unsigned j = 0; j < 4; ++j)
                ExpectNear(r.poles[i * 4 + j], V(s.poles[(i % 6) * 4 + j]));
    }
}

TEST_F(BridgeSolids, TheDisplayFlagsSetTheRectangleLoop) {
    struct Case {
        bool has;
        uint32_t flags;
        bool rectangle;
    };
    // Bit 15 or bit 23 alone sets the rectangle; bit 16 alone, or all the bits below 15 together,
    // does not. A surface without display flags counts as having none set.
    for (const Case c : {Case{false, 0, false}, Case{true, 0x8000, true}, Case{true, 0x10000, false},
                         Case{true, 0x800000, true}, Case{true, 0x7FFF, false}}) {
        TheRecorder().calls.clear();
        Dgn8::BSplineSurfaceData s = Surface();
        s.hasDisplayFlags = c.has;
        s.displayFlags = c.flags;
        DesignBuilder b;
        b.BSplineSurface(s);
        Run(b, 0);
        ASSERT_EQ(Calls().size(), 1u);
        EXPECT_EQ(Calls()[0].surface.rectangle, c.rectangle) << std::hex << c.flags;
    }
}

// What cannot be read or converted is reported: a grid smaller than the pole counts, a failing knot
// read, the converter's own refusal, a converter kind without a surface record.
TEST_F(BridgeSolids, ASurfaceThatCannotBeConvertedIsReported) {
    // Closed in U with order 4, the surface asks for 6 + 1 = 7 rows, one more than the grid holds.
    // The error must not stop the walk, since the next surface is expected to report its own.
    Dgn8::BSplineSurfaceData small = Surface();
    small.closedU = true;
    small.gridRows = 6; // the count is 7
    Dgn8::BSplineSurfaceData knots = Surface();
    knots.knotsV = {0.5};
    DesignBuilder b;
    b.BSplineSurface(small).Id(1);
    // The failing knot read reports its own code, 1413, to the tuner unchanged. The surface has an
    // interior knot in V, so there is a knot to read.
    b.BSplineSurface(knots).Id(2).Fail(Dgn8::Failing::Knot, 1413);
    Run(b, 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(caller_.errors, (std::vector<std::pair<int, uint64_t>>{{13, 1}, {1413, 2}}));

    caller_.errors.clear();
    TheRecorder().answer = SDA::kKnotCount;
    DesignBuilder refused;
    refused.BSplineSurface(Surface()).Id(3);
    Run(refused, 0);
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_EQ(caller_.errors, (std::vector<std::pair<int, uint64_t>>{{1359, 3}}));

    caller_.errors.clear();
    TheRecorder().calls.clear();
    // The answer kKnotCount is still in force, yet the error is kNoInterface and no call is
    // recorded. The converter's kind is therefore checked before the surface is handed over.
    TheRecorder().reportKind = SDA::kTesselation;
    DesignBuilder tessellated;
    tessellated.BSplineSurface(Surface()).Id(4);
    Run(tessellated, 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(caller_.errors,
              (std::vector<std::pair<int, uint64_t>>{{static_cast<int>(br2::kNoInterface), 4}}));
}

// ---- projections ----------------------------------------------------------------------------------

// Kinds 0, 5 and 7 loft the profiles from positions 0 and S; in solid mode 0 into a block of the
// element's own, placed at its range's centre.
TEST_F(BridgeSolids, ProjectionsLoftTheirTwoProfiles) {
    for (int mode : {0, 1})
        for (int type : {18, 19})
            for (int kind : {0, 5, 7}) {
                SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(type) + " " + std::to_string(kind));
                TheRecorder().calls.clear();
                DesignBuilder b;
                Prism(b, type, kind).Id(50);
                auto converted = Run(b, mode);
                ASSERT_EQ(Calls().size(), 1u);
                const Call& call = Calls()[0];
                EXPECT_EQ(call.operation, "ruled");
                const std::string block = (type == 18 ? "Surface(50)" : "Solid(50)");
                // The squares are centred on the Z axis and lie at z = 0 and z = 4, so the centre
                // of the range is (0, 0, 2). In mode 0 their corners reach the converter at z = -2
                // and z = 2; in mode 1 they keep their world coordinates.
                const Point3D origin = mode == 0 ? Point3D{0, 0, 2} : Point3D{};
                EXPECT_EQ(
                    TkHandleValue(call.info.owner),
                    TkHandleValue(mode == 0 ? BlockHandle(converted->db, block) : ModelSpace(converted->db)));
                ExpectNear(call.info.placement.t, V(origin));
                ASSERT_EQ(call.contours.size(), 2u);
                for (int c = 0; c < 2; ++c) {
                    // The shift to the block's origin is already in the curve points, and the
                    // call's own placement undoes it. The contours must therefore have no
                    // placement of their own, or the shift would be applied twice.
                    const ContourRecord& contour = call.contours[static_cast<size_t>(c)];
                    EXPECT_TRUE(contour.placement.IsIdentity());
                    ASSERT_EQ(contour.curves.size(), 4u);
                    const std::vector<Point3D> square = Square(4.0 * c);
                    for (size_t i = 0; i < 4; ++i) {
                        EXPECT_EQ(contour.curves[i].kind, "segment");
                        EXPECT_EQ(contour.curves[i].hole, 0);
                        // Square gives its first corner again at the end, so i + 1 reaches the
                        // closing segment without wrapping round.
                        ExpectNear(contour.curves[i].points[0], InBlock({}, origin, square[i]));
                        ExpectNear(contour.curves[i].points[1], InBlock({}, origin, square[i + 1]));
                    }
                }
            }
}

// Complex profiles count with their components; every curve kind of a profile; holes by their bit,
// a complex hole's components with it.
TEST_F(BridgeSolids, ProfilesTakeEachCurveKindWithItsHoleFlag) {
    DesignBuilder b;
    // The length 4 is the complex shape, its line and its arc, and the square: 1 + 2 + 1. The
    // profile at z = 3 starts after these four.
    b.Begin3DObject(19, 0, 4);
    for (double z : {0.0, 3.0}) {
        b.BeginComplexShape().Line({0, 0, z}, {2, 0, z}).Arc({2, 1, z}, 1, 1, -kPi / 2, kPi).End();
        b.Vertices(6, Square(z, 0.5)).Hole();
    }
    b.End();
    b.Begin3DObject(19, 0, 4);
    Dgn8::BSplineCurveData spline;
    spline.order = 3;
    spline.poles = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
    spline.knots = {0.5};
    Dgn8::BSplineCurveData through = spline;
    // A curve with interpolation set adds nothing to the contour: the expected list has three
    // curves although four elements are built for each profile.
    through.interpolation = 1;
    for (double z : {0.0, 3.0}) {
        b.Curve({{0, 0, z}, {1, 1, z}, {2, 0, z}, {3, 1, z}, {4, 0, z}, {5, 1, z}});
        b.BSplineCurve(spline).Hole();
        b.BSplineCurve(through);
        // The hole bit is set on the chain and not on the ellipse inside it. The ellipse must
        // still arrive with hole 1, so a component takes the bit from the complex element that
        // holds it.
        b.BeginComplexChain()
            .Ellipse({0, 0, z}, 2, 1, 0)
            .Orientation(QuaternionAboutAxis({0, 0, 1}, 0.25))
            .End()
            .Hole();
    }
    b.End();
    // Mode 1 converts in model space, so the points, centres and orientations recorded can be
    // compared with the values built, without a shift.
    Run(b, 1);
    ASSERT_EQ(Calls().size(), 2u);
    auto kinds = [](const ContourRecord& c) {
        std::vector<std::pair<std::string, int>> out;
        for (const CurveRecord& curve : c.curves)
            out.emplace_back(curve.kind, curve.hole);
        return out;
    };
    for (const ContourRecord& c : Calls()[0].contours) {
        EXPECT_EQ(
            kinds(c),
            (std::vector<std::pair<std::string, int>>{
                {"segment", 0}, {"arc", 0}, {"segment", 1}, {"segment", 1}, {"segment", 1}, {"segment", 1}}));
        const CurveRecord& arc = c.curves[1];
        EXPECT_EQ(arc.r1, 1);
        EXPECT_EQ(arc.start, -kPi / 2);
        EXPECT_EQ(arc.sweep, kPi);
    }
    ExpectNear(Calls()[0].contours[1].curves[1].points[0], {2, 1, 3});
    for (const ContourRecord& c : Calls()[1].contours) {
        EXPECT_EQ(kinds(c),
                  (std::vector<std::pair<std::string, int>>{{"stream", 0}, {"bspline", 1}, {"ellipse", 1}}));
        EXPECT_EQ(c.curves[0].points.size(), 6u);
        const CurveRecord& s = c.curves[1];
        EXPECT_EQ(s.order, 3u);
        EXPECT_EQ(s.points.size(), 4u);
        EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 0, 0.5, 1, 1, 1}));
        ExpectNear(c.curves[2].matrix, AboutAxis({0, 0, 1}, 0.25));
        EXPECT_EQ(c.curves[2].r1, 2);
        EXPECT_EQ(c.curves[2].r2, 1);
    }
}

// A surface or solid the converter cannot take is drawn by its components (four rule LINEs here),
// and not reported: another kind, no profile, profiles past the components, or no 3D facet.
TEST_F(BridgeSolids, WhatTheConverterCannotTakeIsDrawnByItsComponents) {
    struct Case {
        const char* what;
        int kind;
        uint32_t n;
        bool withhold;
    };
    // With n = 4 two profiles would need eight components while the prism has six. With n = 0
    // there is no profile to loft.
    const Case cases[] = {{"kind 2", 2, 1, false},       {"kind 3", 3, 1, false}, {"kind 4", 4, 1, false},
                          {"kind 6", 6, 1, false},       {"kind 9", 9, 1, false}, {"no profile", 0, 0, false},
                          {"past the end", 0, 4, false}, {"no facet", 0, 1, true}};
    for (int mode : {0, 1})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in mode " + std::to_string(mode));
            TheRecorder().calls.clear();
            DesignBuilder b;
            Prism(b, 19, c.kind, c.n);
            if (c.withhold) b.Withhold(Dgn8::IDP3DObject::m_iid);
            auto converted = Run(b, mode);
            EXPECT_TRUE(Calls().empty());
            EXPECT_TRUE(caller_.errors.empty());
            EXPECT_EQ(CountKind(converted->db, TK_LINE), 4);
        }
    // A failure of the converter likewise.
    TheRecorder().answer = SDA::kSameContours;
    // The converter is called here and fails, unlike in the cases above, where it is not reached.
    // The outcome is the same: the four rules are drawn and nothing is reported, since the
    // components stand in for the body.
    DesignBuilder b;
    Prism(b, 18, 0);
    auto converted = Run(b, 0);
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_TRUE(caller_.errors.empty());
    EXPECT_EQ(CountKind(converted->db, TK_LINE), 4);
}

// ---- revolutions ----------------------------------------------------------------------------------

// A rule arc of class 4 about the Z axis of its orientation.
DesignBuilder& Rule(DesignBuilder& b, const Point3D& centre, double start, double sweep,
                    const Dgn8::Quaternion& q, double value = 1) {
    // The centre and orientation become the placement of the section, the start and sweep its two
    // angles, and the value decides between rules of one section. The radius 3 is the same for
    // each rule and is not compared by the tests.
    return b.Arc(centre, 3, 3, start, sweep).Orientation(q).Class(4).RuleValue(value);
}

TEST_F(BridgeSolids, ARevolutionTurnsItsProfileAboutItsRuleArc) {
    const Dgn8::Quaternion q = QuaternionAboutAxis({1, 0, 0}, 0.5);
    const Point3D centre{5, 0, 0};
    const Matrix3D m = AboutAxis({1, 0, 0}, 0.5);
    const Point3D a{8, 0, 0}, c{8, 1, 2};
    DesignBuilder b;
    // The first line is the profile at the start of the turn and the second the one at its end.
    // One rule makes one section, and only the first line is handed over, as the turn produces the
    // rest.
    b.Begin3DObject(18, 8, 1).Line(a, c).Line({5, 3, 0}, {6, 3, 2});
    Rule(b, centre, 0.25, kPi / 2, q).End();
    b.Begin3DObject(19, 1, 1).Line(a, c).Line({5, 3, 0}, {6, 3, 2});
    Rule(b, centre, 0.25, -kPi / 2, q).End();
    auto converted = Run(b, 1);
    ASSERT_EQ(Calls().size(), 2u);
    for (const Call& call : Calls()) {
        EXPECT_EQ(call.operation, "revolution");
        ASSERT_EQ(call.contours.size(), 1u);
        const ContourRecord& contour = call.contours[0];
        ExpectNear(contour.placement.GetMatrix(), m);
        ExpectNear(contour.placement.t, V(centre));
        ASSERT_EQ(contour.curves.size(), 1u);
        // The profile is given in the frame of the rule arc, not in the world. The point a = (8,
        // 0, 0) less the centre (5, 0, 0) is (3, 0, 0), and as it lies on the axis of the turn
        // about X it stays there.
        ExpectNear(contour.curves[0].points[0], InBlock(m, centre, a));
        ExpectNear(contour.curves[0].points[1], InBlock(m, centre, c));
    }
    // The angles in increasing order, whatever the sweep's sign.
    EXPECT_DOUBLE_EQ(Calls()[0].angle1, 0.25);
    EXPECT_DOUBLE_EQ(Calls()[0].angle2, 0.25 + kPi / 2);
    EXPECT_DOUBLE_EQ(Calls()[1].angle1, 0.25 - kPi / 2);
    EXPECT_DOUBLE_EQ(Calls()[1].angle2, 0.25);
}

// Two sections of two rules each: each section's profile, placed by its rule of the largest value (the
// later one on a tie).
TEST_F(BridgeSolids, EachSectionTakesItsProfileAndItsBestRule) {
    const Dgn8::Quaternion identity;
    DesignBuilder b;
    // Three profiles bound two sections, and the four rules are shared out two to each in order,
    // wherever they stand between the profiles. Section 0 has values 1 and 2 and takes the second
    // rule: z = 1, angles 0.3 to 0.7. Section 1 has 3 twice and takes the later: z = 3, angles 0.7
    // to 1.5. Profile 2 only ends the last section and is not passed.
    b.Begin3DObject(18, 1, 1);
    b.Line({3, 0, 0}, {3, 0, 1});              // profile 0
    b.Line({0, 3, 0}, {0, 3, 1});              // profile 1
    Rule(b, {0, 0, 0}, 0.1, 0.2, identity, 1); // section 0
    Rule(b, {0, 0, 1}, 0.3, 0.4, identity, 2);
    b.Line({-3, 0, 0}, {-3, 0, 1});            // profile 2
    Rule(b, {0, 0, 2}, 0.5, 0.6, identity, 3); // section 1
    Rule(b, {0, 0, 3}, 0.7, 0.8, identity, 3);
    b.End();
    Run(b, 1);
    ASSERT_EQ(Calls().size(), 2u);
    const double angles[2][2] = {{0.3, 0.7}, {0.7, 1.5}};
    const double z[2] = {1, 3};
    const Point3D starts[2] = {{3, 0, 0}, {0, 3, 0}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Call& call = Calls()[i];
        EXPECT_DOUBLE_EQ(call.angle1, angles[i][0]);
        EXPECT_DOUBLE_EQ(call.angle2, angles[i][1]);
        ExpectNear(call.contours[0].placement.t, {0, 0, z[i]});
        ASSERT_EQ(call.contours[0].curves.size(), 1u);
        ExpectNear(call.contours[0].curves[0].points[0], InBlock({}, {0, 0, z[i]}, starts[i]));
    }
}

// What a revolution cannot be made of is drawn by its components: a solid of kind 2, a class-4 rule
// that is no arc, no profile and no rule (where the section count would divide by zero), profiles
// past the components.
// A converter's failure stops the sections.
TEST_F(BridgeSolids, RevolutionsWithoutSectionsAreDrawnByTheirComponents) {
    const Dgn8::Quaternion identity;
    struct Case {
        const char* what;
        int kind;
        uint32_t n;
        bool lineRule;
        bool rule;
    };
    // In the last case two profiles of two components each need four, but the object has two lines
    // and one arc. The class-4 line in the second case spoils the object although a proper rule
    // arc follows it.
    const Case cases[] = {{"kind 2", 2, 1, false, true},
                          {"a line among the rules", 1, 1, true, true},
                          {"no profile and no rule", 1, 0, false, false},
                          {"profiles past the components", 8, 2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TheRecorder().calls.clear();
        DesignBuilder b;
        b.Begin3DObject(19, c.kind, c.n).Line({3, 0, 0}, {3, 0, 1}).Line({0, 3, 0}, {0, 3, 1});
        if (c.lineRule) b.Line({0, 0, 0}, {1, 0, 0}).Class(4);
        if (c.rule) Rule(b, {0, 0, 0}, 0, kPi / 2, identity);
        b.End();
        auto converted = Run(b, 0);
        EXPECT_TRUE(Calls().empty());
        EXPECT_TRUE(caller_.errors.empty());
        // The arc is not a LINE, so two lines are left, or three when the class-4 line is among
        // the components.
        EXPECT_EQ(CountKind(converted->db, TK_LINE), c.lineRule ? 3 : 2);
    }
    TheRecorder().calls.clear();
    TheRecorder().answer = SDA::kInvalidData;
    DesignBuilder b;
    // Three profiles and two rules would make two sections. The first is refused, and a single
    // recorded call shows that the second was not tried.
    b.Begin3DObject(18, 1, 1).Line({3, 0, 0}, {3, 0, 1}).Line({0, 3, 0}, {0, 3, 1});
    Rule(b, {0, 0, 0}, 0, 0.5, identity).Line({-3, 0, 0}, {-3, 0, 1});
    Rule(b, {0, 0, 0}, 0.5, 0.5, identity).End();
    Run(b, 1);
    EXPECT_EQ(Calls().size(), 1u);
}

// dgnlib_e4.dgn through the DGN library's V7 reader: two solids of projection between squares.
TEST_F(BridgeSolids, TheSampleSolidsGiveTheirSquares) {
    const std::string sample = std::string(GX_SAMPLES_DIR) + "/dgn/dgnlib_e4.dgn";
    REQUIRE_SAMPLE(sample);
    std::shared_ptr<Dgn8::Design> design;
    ASSERT_EQ(Dgn8::ReadV7Design(sample, design), 0u);
    caller_.answers["GetSolidMode"] = 1;
    TkDatabase* db = nullptr;
    ASSERT_EQ(BR2ConvertModel(design->Model(0), &db, &caller_), 0u);
    // The database is freed before the checks, which read only the recorder's contours and must
    // not look up handles in it.
    BR2FreeDatabase(&db);
    ASSERT_EQ(Calls().size(), 2u);
    for (size_t solid = 0; solid < 2; ++solid)
        for (size_t c = 0; c < 2; ++c) {
            SCOPED_TRACE(std::to_string(solid) + " " + std::to_string(c));
            const ContourRecord& contour = Calls()[solid].contours[c];
            ASSERT_EQ(contour.curves.size(), 4u);
            // The two profiles lie at x = 0 and x = 0.1 and differ slightly in their upper y, so a
            // swapped pair is noticed. The second solid stands 0.1 above the first. Mode 1 keeps
            // these as world coordinates.
            const double x = c == 0 ? 0 : 0.1, y = c == 0 ? 0.05 : 0.0499875,
                         z = 394.55 + 0.1 * double(solid);
            const SDA::Vector corners[] = {{x, y, z}, {x, -0.05, z}, {x, -0.05, z + 0.1}, {x, y, z + 0.1}};
            // Only four corners are listed, so the last segment finds its end by wrapping round to
            // corner 0.
            for (size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(contour.curves[i].kind, "segment");
                EXPECT_EQ(contour.curves[i].hole, 0);
                ExpectNear(contour.curves[i].points[0], corners[i]);
                ExpectNear(contour.curves[i].points[1], corners[(i + 1) % 4]);
            }
        }
}

// ---- solid cells ----------------------------------------------------------------------------------

TEST_F(BridgeSolids, SolidCellsHandTheirBytesToTheBRepOperation) {
    // The zero in the middle makes sure that the bytes are passed by their length and not cut off
    // at the first zero.
    const uint8_t data[] = {'A', 'C', 'I', 'S', 0, 7};
    DesignBuilder b;
    b.BeginSmartData(2, data).Line({0, 0, 0}, {1, 0, 0}).End();
    auto converted = Run(b, 1);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].operation, "brep");
    EXPECT_EQ(Calls()[0].bytes, std::vector<uint8_t>(std::begin(data), std::end(data)));
    EXPECT_EQ(TkHandleValue(Calls()[0].info.owner), TkHandleValue(ModelSpace(converted->db)));
    // Once the body is taken, the line inside the cell must not be drawn too, or the solid would
    // appear twice.
    EXPECT_EQ(CountKind(converted->db, TK_LINE), 0);

    // A refused body: the cell's components instead.
    TheRecorder().answer = SDA::kUnsupportedInput;
    DesignBuilder refused;
    refused.BeginSmartData(2, data).Line({0, 0, 0}, {1, 0, 0}).End();
    auto again = Run(refused, 1);
    // The calls were not cleared, so 2 is the accepted body and the refused one. The refusal is
    // made good by the cell's line and is therefore not reported.
    EXPECT_EQ(Calls().size(), 2u);
    EXPECT_EQ(CountKind(again->db, TK_LINE), 1);
    EXPECT_TRUE(caller_.errors.empty());
}

} // namespace bridge_solids_test
