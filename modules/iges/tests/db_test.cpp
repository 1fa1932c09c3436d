// The database: its defaults, its table and view operations, and ownership: every entity it made
// is destroyed exactly once, whatever holds it (the sanitizer build checks leaks and double frees).
#include "igestest.h"

#include "curvesimpl.h"
#include "dbimpl.h"
#include "factory.h"

#include "igeslib/igeslib.h"

#include <afx.h>

#include <cstring>
#include <ctime>

using namespace IgesLib;
using namespace igestest;

namespace {

struct Db {
    CIgesDB* db = CIgesDB::Create();
    ~Db() {
        if (db) db->Destroy();
    }
    CIgesDBImpl* impl() const { return CIgesDBImpl::Of(db); }
    CIgesEntityImpl* Add(int type) { return CIgesEntityImpl::Of(db->AddEntity(type)); }
};

TEST(IgesDatabase, CreateSetsTheGlobalDefaults) {
    std::time_t before = std::time(nullptr);
    Db d;
    const SGlobalSection& g = *d.db->GetGlobal();
    EXPECT_STREQ(g.szParameterDelimiter, ",");
    EXPECT_STREQ(g.szRecordDelimiter, ";");
    EXPECT_STREQ(g.szSendingProduct, "");
    EXPECT_EQ(g.nIntegerBits, 32);
    EXPECT_EQ(g.nSingleMaxPower, 38);
    EXPECT_EQ(g.nSingleDigits, 6);
    EXPECT_EQ(g.nDoubleMaxPower, 308);
    EXPECT_EQ(g.nDoubleDigits, 15);
    EXPECT_EQ(g.dModelScale, 1.0);
    EXPECT_EQ(g.nUnitsFlag, 1);
    EXPECT_STREQ(g.szUnitsName, "INCH");
    EXPECT_EQ(g.nLineWeightGradations, 1);
    EXPECT_EQ(g.dMaxLineWeight, 0.0);
    EXPECT_STREQ(g.szAuthor, "NULL");
    EXPECT_STREQ(g.szOrganization, "NULL");
    EXPECT_EQ(g.nVersion, 11);
    EXPECT_EQ(g.nDraftingStandard, 0);
    EXPECT_STREQ(g.szApplicationProtocol, "NULL");
    // Local time as "%Y%m%d.%H%M%S", the same text in both dates.
    ASSERT_EQ(std::strlen(g.szFileDate), 15u);
    EXPECT_EQ(g.szFileDate[8], '.');
    EXPECT_STREQ(g.szModelDate, g.szFileDate);
    std::tm local{};
    localtime_r(&before, &local);
    char year[8];
    std::strftime(year, sizeof year, "%Y", &local);
    EXPECT_EQ(std::string(g.szFileDate, 4), year);

    // The record is copied whole.
    Db other;
    *other.db->GetGlobal() = g;
    EXPECT_EQ(std::memcmp(other.db->GetGlobal(), &g, sizeof g), 0);
    EXPECT_EQ(d.db->GetEntityCount(), 0);
}

TEST(IgesDatabase, TableOperations) {
    Db d;
    CIgesEntity* line = d.db->AddEntity(110);
    CIgesEntity* arc = d.db->AddEntity(100);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetType(), 110);
    EXPECT_EQ(d.db->AddEntity(999), nullptr);
    EXPECT_EQ(d.db->AddEntity(124), nullptr); // no public object: the passes' own
    EXPECT_EQ(d.db->GetEntityCount(), 2);
    EXPECT_EQ(d.db->GetEntity(1), arc);
    EXPECT_EQ(d.db->GetEntity(2), nullptr);
    EXPECT_TRUE(FailsInvalid([&] { d.db->GetEntity(-1); }));
    EXPECT_TRUE(FailsInvalid([&] { d.db->RemoveEntityAt(-1); }));
    d.db->RemoveEntityAt(5);
    EXPECT_EQ(d.db->GetEntityCount(), 2);

    d.db->DetachEntity(line);
    EXPECT_EQ(d.db->GetEntityCount(), 1);
    d.db->AttachEntity(line);
    EXPECT_EQ(d.db->GetEntity(1), line);
    d.db->RemoveEntity(arc);
    EXPECT_EQ(d.db->GetEntity(0), line);
    d.db->RemoveEntityAt(0);
    EXPECT_EQ(d.db->GetEntityCount(), 0);
}

TEST(IgesDatabase, ViewRegistration) {
    Db d;
    CIgesEntity* a = d.db->AddEntity(110);
    CIgesEntity* b = d.db->AddEntity(100);
    EXPECT_EQ(d.db->RegisterView(a), 1);
    EXPECT_EQ(d.db->RegisterView(b), 2);
    EXPECT_EQ(d.db->FindView(2), b);
    d.db->UnregisterView(a);
    EXPECT_EQ(d.db->FindView(1), nullptr);
    CIgesEntity* c = d.db->AddEntity(116);
    EXPECT_EQ(d.db->RegisterView(c), 1);
    EXPECT_EQ(d.db->RegisterView(b), 2);
    EXPECT_EQ(d.db->RegisterView(nullptr), 0);
    // An entity that goes leaves no key behind.
    d.db->RemoveEntity(c);
    EXPECT_EQ(d.db->FindView(1), nullptr);
}

// Shared children, counts read anew, removals, appends, cycles and a public object deleted by its
// user: each entity is destroyed once (the sanitizers check), and none leaks.
TEST(IgesDatabase, OwnershipUnderEveryPath) {
    Db d;
    CIgesEntityImpl* line = d.Add(110);
    CIgesEntityImpl* a = d.Add(102);
    CIgesEntityImpl* b = d.Add(102);
    Directory dir;
    dir.Put(1, line);
    dir.Put(3, a);
    dir.Put(5, b);
    Feed(a, "102,2,1,1", dir.Resolve());
    Feed(b, "102,1,1", dir.Resolve());
    EXPECT_EQ(line->m_nRefCount, 3);

    // A new count releases the members it held; the line stays, its table slot owns it.
    Feed(a, "102,0", dir.Resolve());
    EXPECT_EQ(line->m_nRefCount, 1);

    // A child that only a composite holds goes with it.
    CIgesEntity* member = static_cast<CIgesCompositeCurve*>(b->GetEntity())->AddCurve(100);
    ASSERT_NE(member, nullptr);
    d.db->RemoveEntity(b->GetEntity()); // frees b and its arc; the line is still in the table
    EXPECT_EQ(line->m_nRefCount, 0);
    EXPECT_EQ(d.db->GetEntityCount(), 2);

    // A cycle: a holds b2 and b2 holds a.
    CIgesEntityImpl* b2 = d.Add(102);
    dir.Put(7, b2);
    Feed(a, "102,1,7", dir.Resolve());
    Feed(b2, "102,2,3,1", dir.Resolve());
    // Removing the table entries leaves the cycle to the database, which destroys it once.
    d.db->DetachEntity(a->GetEntity());
    d.db->DetachEntity(b2->GetEntity());

    // A self-reference.
    CIgesEntityImpl* self = d.Add(102);
    dir.Put(9, self);
    Feed(self, "102,1,9", dir.Resolve());

    // A public object deleted by its user: the implementation stays and is destroyed with the rest.
    CIgesEntity* pub = d.db->AddEntity(116);
    delete pub;
    EXPECT_EQ(d.db->GetEntity(d.db->GetEntityCount() - 1), nullptr);
}

TEST(IgesDatabase, AppendEntitiesMovesEverythingTheSourceMade) {
    Db dest;
    dest.db->AddEntity(110);
    Db src;
    auto* comp = static_cast<CIgesCompositeCurve*>(src.db->AddEntity(102));
    comp->AddCurve(110);
    comp->AddCurve(100);
    src.db->AddEntity(116);
    dest.db->AppendEntities(src.db);
    EXPECT_EQ(src.db->GetEntityCount(), 2);
    EXPECT_EQ(src.db->GetEntity(0), nullptr);
    src.db->Destroy();
    src.db = nullptr;
    ASSERT_EQ(dest.db->GetEntityCount(), 3);
    auto* moved = static_cast<CIgesCompositeCurve*>(dest.db->GetEntity(1));
    EXPECT_EQ(moved, comp);
    EXPECT_EQ(moved->GetCurve(1)->GetType(), 100);
}

// An entity attached to a second database (as the importer does for its temporary file) is not
// destroyed by that database.
TEST(IgesDatabase, AttachedEntitiesStayWithTheirDatabase) {
    Db main;
    auto* comp = static_cast<CIgesCompositeCurve*>(main.db->AddEntity(102));
    comp->AddCurve(110);
    {
        Db temp;
        temp.db->AttachEntity(comp);
        EXPECT_EQ(main.db->GetEntity(0), comp);
        EXPECT_EQ(temp.db->GetEntity(0), comp);
    }
    EXPECT_EQ(comp->GetCurve(0)->GetType(), 110);
}

} // namespace
