// What coredb gives a registration scan: tables of TableNewEx, the kinds of server files and the
// answers without servers of other tool chains.
#include "coredb_fixture.h"

#include <coredb.h>

namespace {

TEST_F(HostTest, RegistrationTablesHoldBlocksUntilDisposed) {
    EXPECT_EQ(TableNewEx(nullptr, 32, 2, app_, 1, 2, 1), nullptr);
    EXPECT_EQ(TableNewEx("", 32, 2, app_, 1, 2, 1), nullptr);
    TableStruct* table = TableNewEx("_Servers_", 32, 2, app_, 1, 2, 1);
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(TableGetNameEx(table), "_Servers_");
    EXPECT_EQ(TableGetOwner(table), app_);
    EXPECT_EQ(TableCount(table), 0);
    void* first = DBAPINewEx(24);
    const TableEntry a = TableEntryNew(table, "Alpha", first, 0);
    ASSERT_NE(a, 0);
    EXPECT_EQ(TableEntryNew(table, "Alpha", nullptr, 0), 0) << "a name is taken once";
    const TableEntry b = TableEntryNew(table, "Beta", DBAPINewEx(8), 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(TableCount(table), 2);
    EXPECT_EQ(TableEntryGetData(table, a), first);
    EXPECT_EQ(TableEntryFirst(table), a);
    EXPECT_EQ(TableEntryNext(table), b);
    // The caller frees a block and detaches it; the other goes with the table.
    DBAPIDisposeEx(first);
    EXPECT_EQ(TableEntrySetData(table, a, nullptr), 1);

    // A second table of the same name is a table of its own.
    TableStruct* second = TableNewEx("_Servers_", 32, 2, app_, 1, 2, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, table);
    EXPECT_EQ(TableCount(second), 0);

    TableDispose(&table);
    EXPECT_EQ(table, nullptr);
    TableDispose(&table); // nothing left: nothing done
    TableDispose(nullptr);
    TableDispose(&second);
    EXPECT_EQ(second, nullptr);

    // A table of the application is not one of these.
    TableStruct* units = AppGetLUnits(app_);
    TableStruct* kept = units;
    TableDispose(&kept);
    EXPECT_EQ(kept, units);
    EXPECT_EQ(TableGetNameEx(units), nullptr);
}

TEST(ExtServers, FileKindsAndOtherToolChains) {
    const SRVFILEDESC* kinds = GetSrvDesc();
    ASSERT_NE(kinds, nullptr);
    ASSERT_STREQ(kinds[0].pattern, ".so");
    EXPECT_EQ(kinds[0].kind, 1);
    ASSERT_STREQ(kinds[1].pattern, ".gxtlb");
    EXPECT_EQ(kinds[1].kind, 2);
    EXPECT_EQ(kinds[2].pattern, nullptr);
    EXPECT_STREQ(szVbp, "vbp");

    LONG count = 5;
    SAFEARRAY* list = reinterpret_cast<SAFEARRAY*>(1);
    EXPECT_FALSE(GetDelphiServerInfo("/tmp/x.so", &count, &list));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
}

} // namespace
