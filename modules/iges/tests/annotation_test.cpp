// Annotation entities: their parameter layouts read and written back through the parameter walk,
// the forms that change them, their accessors, counts that must fit in the data, and ownership.
#include "igesfixtures.h"

#include "annotationimpl.h"
#include "factory.h"

#include "igeslib/igeslib.h"

#include <cmath>

using namespace IgesLib;
using namespace igestest;

namespace {

constexpr double kPi = 3.141592653589793;

// Each case: a sequence read into a new entity of the type (pointers resolved from a small
// directory) and the sequence it writes back.
TEST(IgesAnnotation, LayoutsReadAndWrittenBack) {
    struct Case {
        int type, form;
        const char* read;
        const char* written;
        INT_PTR ownCount;
    } cases[] = {
        // An empty slant is a right angle (written as π/2); rotation 0.5 radians is kept in degrees
        // and written back as 0.5; NC is the text's length.
        {212, 0, "212,1,10,2.,1.,1,0,0.5,0,0,1.,2.,3.,4Habcd", "212,1,4,2.,1.,1,1.5707963267949,0.5,0,0,1.,2.,3.,4Habcd",
         14},
        {212, 0, "212,0", "212,0", 2},
        {214, 1, "214,2,1.,0.5,3.,0.,0.,10.,0.,10.,5.", "214,2,1.,0.5,3.,0.,0.,10.,0.,10.,5.", 11},
        {214, 1, "214,0,1.,1.,0.,2.,3.", "214,0,1.,1.,0.,2.,3.", 7},
        {202, 0, "202,1,3,5,1.,2.,4.,7,7", "202,1,3,5,1.,2.,4.,7,7", 9},
        {204, 0, "204,1,9,9,7,7,3,5", "204,1,9,9,7,7,3,5", 8},
        {206, 0, "206,1,7,7,1.5,2.5", "206,1,7,7,1.5,2.5", 6},
        {210, 0, "210,1,2,7,7", "210,1,2,7,7", 5},
        {216, 0, "216,1,7,7,3,5", "216,1,7,7,3,5", 6},
        // Form 0: a second pointer to a leader is the leader; to a witness line the witness line.
        {218, 0, "218,1,7", "218,1,7", 3},
        {218, 0, "218,1,3", "218,1,3", 3},
        {218, 1, "218,1,3,7", "218,1,3,7", 4},
        {220, 0, "220,1,7,9", "220,1,7,9", 4},
        {222, 0, "222,1,7,1.,2.", "222,1,7,1.,2.", 5},
        {222, 1, "222,1,7,1.,2.,7", "222,1,7,1.,2.,7", 6},
        {228, 0, "228,1,2,9,3,1,7", "228,1,2,9,3,1,7", 7},
        {230, 0, "230,9,1,1.,2.,3.,0.25,0.5,1,9", "230,9,1,1.,2.,3.,0.25,0.5,1,9", 10},
    };
    for (const Case& c : cases) {
        DbHolder db;
        Directory dir;
        Owned note(CreateEntityImpl(212));
        Owned witness(CreateEntityImpl(106));
        witness->SetForm(40);
        Owned witness2(CreateEntityImpl(106));
        Owned leader(CreateEntityImpl(214));
        Owned arc(CreateEntityImpl(100));
        dir.Put(1, note.get());
        dir.Put(3, witness.get());
        dir.Put(5, witness2.get());
        dir.Put(7, leader.get());
        dir.Put(9, arc.get());
        Owned e(CreateEntityImpl(c.type));
        ASSERT_NE(e.get(), nullptr) << c.type;
        e->SetForm(c.form);
        const std::vector<Value> values = Parse(c.read);
        EXPECT_EQ(Feed(e.get(), values, dir.Resolve()), values.size()) << c.read;
        EXPECT_EQ(Walk(e.get()), c.written) << c.read;
        EXPECT_EQ(OwnCount(e.get()), c.ownCount) << c.read;
    }
}

TEST(IgesAnnotation, NoteStringsInDegrees) {
    Owned e(CreateEntityImpl(212));
    Feed(e.get(), "212,1,3,1.,2.,1001,1.,0.5,1,0,1.,2.,3.,3Hx%u");
    auto* note = Pub<CIgesGeneralNote>(e.get());
    ASSERT_EQ(note->GetStringCount(), 1);
    CIgesString s;
    note->GetString(0, s);
    EXPECT_STREQ(s.GetText(), "x%u");
    EXPECT_NEAR(s.dRotationAngle, 0.5 * 180 / kPi, 1e-12);
    EXPECT_NEAR(s.dSlantAngle, 180 / kPi, 1e-12);
    EXPECT_EQ(s.nFontCode, 1001);
    EXPECT_EQ(s.nMirror, 1);
    EXPECT_TRUE(FailsInvalid([&] { note->GetString(1, s); }));
    EXPECT_TRUE(FailsInvalid([&] { note->GetString(-1, s); }));
    // AddString keeps its own copy of the text.
    CIgesString t;
    t.SetText("abc");
    note->AddString(t);
    t.SetText("changed");
    note->GetString(1, s);
    EXPECT_STREQ(s.GetText(), "abc");
}

TEST(IgesAnnotation, CountsMustFitAndValuesMustBeOfTheirKind) {
    struct Case {
        int type;
        const char* read;
        size_t taken; // values taken before the walk stops
    } cases[] = {
        {212, "212,2,3,1.,2.,1,0.,0.,0,0,1.,2.,3.,3Habc", 1},   // NS 2 needs 24 values after it
        {212, "212,178956971", 1},                              // 12 NS overflows 32 bits: still refused
        {214, "214,3,1.,1.,0.,0.,0.,1.,1.", 1},                 // N 3 needs 11 values
        {210, "210,0,5,7", 2},                                   // NL 5
        {228, "228,0,2,7,7", 2},                                 // NG 2 leaves no room for NL
        {230, "230,0,0,0.,0.,0.,0.,0.,4,1", 8},                  // N 4
        {212, "212,1,3,1.,2.,5Hfont,0.,0.,0,0,1.,2.,3.,3Habc", 5}, // a string in the font code
        {214, "214,0,1.,2Hxy,0.,0.,0.", 3},                      // a string in a real field
        {214, "214,1.5,1.,1.,0.,0.,0.,1.,1.", 1},                // a fractional one is not
    };
    for (const Case& c : cases) {
        Owned e(CreateEntityImpl(c.type));
        size_t taken = 0;
        const bool failed = FailsInvalid([&] { taken = Feed(e.get(), c.read); });
        if (!failed) {
            EXPECT_EQ(taken, c.taken) << c.read;
        }
    }
    // The accepted integral real: a leader of one segment.
    Owned leader(CreateEntityImpl(214));
    EXPECT_EQ(Feed(leader.get(), "214,1.,1.,1.,0.,0.,0.,1.,1."), 9u);
    EXPECT_EQ(Pub<CIgesLeaderArrow>(leader.get())->GetSegmentCount(), 1);
}

TEST(IgesAnnotation, AccessorsAndNewEntities) {
    DbHolder db;
    auto* area = static_cast<CIgesSectionedArea*>(db->AddEntity(230));
    CIgesEntityImpl* areaImpl = CIgesEntityImpl::Of(area);
    EXPECT_EQ(Walk(areaImpl), "230,0,0,0.,0.,0.,0.,0.785398163397448,0");
    EXPECT_EQ(area->SetBoundary(110), nullptr);
    EXPECT_NE(area->SetBoundary(106), nullptr);
    EXPECT_NE(area->AddIsland(100), nullptr);
    EXPECT_EQ(area->AddIsland(308), nullptr);
    EXPECT_EQ(area->GetIslandCount(), 1);
    CIgesEntityImpl* child = nullptr;
    ASSERT_TRUE(areaImpl->GetChild(1, child));
    EXPECT_EQ(child->m_nSubordinate, 2);
    area->RemoveIsland(5);
    area->RemoveIsland(0);
    EXPECT_EQ(area->GetIslandCount(), 0);

    auto* linear = static_cast<CIgesLinearDimension*>(db->AddEntity(216));
    CIgesCopiousData* w0 = linear->CreateWitnessLine(0);
    ASSERT_NE(w0, nullptr);
    EXPECT_EQ(w0->GetForm(), 40);
    EXPECT_EQ(linear->CreateWitnessLine(2), nullptr);
    EXPECT_EQ(linear->GetWitnessLine(0), w0);
    EXPECT_EQ(linear->GetWitnessLine(1), nullptr);
    CIgesGeneralNote* note = linear->CreateNote();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(linear->GetNote(), note);
    EXPECT_EQ(note->GetType(), 212);

    auto* point = static_cast<CIgesPointDimension*>(db->AddEntity(220));
    EXPECT_EQ(point->SetGeometry(106)->GetForm(), 63);
    EXPECT_EQ(point->SetGeometry(110), nullptr);
    EXPECT_EQ(point->GetGeometry(), nullptr);

    auto* leader = static_cast<CIgesLeaderArrow*>(db->AddEntity(214));
    EXPECT_EQ(leader->GetForm(), 1);
    leader->AddSegmentPoint({1, 2});
    EXPECT_EQ(leader->GetSegmentPoint(0).y, 2);
    EXPECT_EQ(leader->GetSegmentPoint(3).x, 0);

    auto* symbol = static_cast<CIgesGeneralSymbol*>(db->AddEntity(228));
    EXPECT_NE(symbol->AddGeometry(110), nullptr);
    EXPECT_EQ(symbol->AddGeometry(9999), nullptr);
    EXPECT_NE(symbol->AddLeader(), nullptr);
    EXPECT_EQ(symbol->GetGeometryCount(), 1);
    EXPECT_EQ(symbol->GetLeader(1), nullptr);

    // A dimension that goes takes its parts along (the sanitizers check each is freed once).
    auto* angular = static_cast<CIgesAngularDimension*>(db->AddEntity(202));
    angular->CreateNote();
    angular->CreateLeader(0)->AddSegmentPoint({1, 1});
    angular->CreateLeader(1);
    angular->CreateWitnessLine(1);
    angular->SetLeaderRadius(3);
    db->RemoveEntity(angular);
}

TEST(IgesAnnotation, EveryKindThroughAFile) {
    DbHolder built;
    BuildAnnotation(built.db);
    int rc = -1;
    const std::string first = WriteText(built.db, &rc);
    ASSERT_EQ(rc, 0);
    DbHolder read(ReadText(first, &rc));
    ASSERT_EQ(rc, 0);
    const std::string second = WriteText(read.db, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(FirstDifference(first, second), "");
    EXPECT_EQ(read->GetEntityCount(), built->GetEntityCount());
    // The sectioned area's parts are written as logically dependent.
    const std::string census = Census(read.db);
    EXPECT_NE(census.find("230:0 x1"), std::string::npos) << census;
    EXPECT_NE(census.find("212:0 x"), std::string::npos) << census;
}

} // namespace

namespace {

// Pointers read from a file are held whatever they resolve to; the typed getters answer only an
// entity of their type (a note that is a line is no note), so that no caller treats one kind as
// another.
TEST(IgesAnnotation, TypedGettersAnswerOnlyTheirType) {
    Directory dir;
    Owned line(CreateEntityImpl(110));
    Owned arc(CreateEntityImpl(100));
    dir.Put(1, line.get());
    dir.Put(3, arc.get());
    Owned linear(CreateEntityImpl(216));
    Feed(linear.get(), "216,1,1,3,1,3", dir.Resolve());
    EXPECT_EQ(Walk(linear.get()), "216,1,1,3,1,3"); // held and written back
    auto* d = Pub<CIgesLinearDimension>(linear.get());
    EXPECT_EQ(d->GetNote(), nullptr);
    EXPECT_EQ(d->GetLeader(0), nullptr);
    EXPECT_EQ(d->GetWitnessLine(1), nullptr);
    Owned label(CreateEntityImpl(210));
    Feed(label.get(), "210,1,1,3", dir.Resolve());
    EXPECT_EQ(Pub<CIgesGeneralLabel>(label.get())->GetLeader(0), nullptr);
    Owned drawing(CreateEntityImpl(404));
    Owned view(CreateEntityImpl(410));
    Feed(view.get(), "410,1,1.,1,0,0,0,0,0", dir.Resolve());
    EXPECT_EQ(Pub<CIgesView>(view.get())->GetPlane(0), nullptr);
}

} // namespace
