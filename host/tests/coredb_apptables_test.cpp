// The application tables of the automation model: block entries (named colours, filters) made, renamed,
// replaced and removed with their wrappers told; the header variables of the variable table; filter
// strings and storage files; the descriptions and types of regen methods.
#include "coredb_fixture.h"
#include "coredb_sink.h"

#include "hostcom.h"

#include <objbase.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace apptables_test {

// Collects the names in table order, which the tests rely on when they compare positions. The walk
// ends at entry 0, so 0 can never be a valid id.
std::vector<std::string> Names(TableStruct* t) {
    std::vector<std::string> out;
    char buf[128];
    HostPosition pos = 0;
    for (TableEntry e = TableEntryFirst(t, &pos); e; e = TableEntryNext(t, &pos)) {
        TableEntryGetName(t, e, buf, sizeof buf);
        out.push_back(buf);
    }
    return out;
}

// Allocated with DBAPINewEx because a table that accepts the block frees it when the entry is
// deleted. After a refusal the block is still the caller's.
LONG* ColorBlock(LONG color) {
    auto* block = static_cast<LONG*>(DBAPINewEx(sizeof(LONG)));
    *block = color;
    return block;
}

using AppTables = HostTest;

TEST_F(AppTables, BlockEntriesAreMadeRenamedReplacedAndRemoved) {
    TableStruct* colors = AppGetTableEx(app_, APP_TABLE_NAMEDCOLORS);
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(AppGetTableEx(app_, APP_TABLE_NAMEDCOLORS), colors);
    EXPECT_EQ(Names(colors), (std::vector<std::string>{"Black", "White", "Red", "Green", "Blue"}));
    EXPECT_EQ(TableGetOwner(colors), app_);
    const TableEntry red = TableEntryGetIDFirst(colors, nullptr, "Red");
    EXPECT_EQ(*static_cast<LONG*>(TableEntryGetData(colors, red)), 0x0000FF);

    // Baseline for the leak check further down. Three blocks are added, ochre, spare and umber:
    // the first is freed by hand, the other two with their entries, and the count must return to
    // this value.
    const size_t blocks = HostBlockCount();
    LONG* ochre = ColorBlock(0x2277CC);
    const TableEntry id = TableEntryNew(colors, "Ochre", ochre, 0);
    ASSERT_NE(id, 0);
    // The same pointer comes back, so the table holds the caller's block itself and not a copy.
    EXPECT_EQ(TableEntryGetData(colors, id), ochre);
    // Refused: a name in use (exactly), no name, a table of records.
    LONG* spare = ColorBlock(1);
    EXPECT_EQ(TableEntryNew(colors, "Ochre", spare, 0), 0);
    EXPECT_EQ(TableEntryNew(colors, "", spare, 0), 0);
    EXPECT_EQ(TableEntryNew(colors, nullptr, spare, 0), 0);
    EXPECT_EQ(TableEntryNew(AppGetTableEx(app_, APP_TABLE_REGENMETHODS), "X", spare, 0), 0);
    // Names differ by case, so "ochre" is free although "Ochre" is taken. After four refusals the
    // spare block finally passes to the table here.
    EXPECT_NE(TableEntryNew(colors, "ochre", spare, 0), 0);

    // Renames keep the id, or give a new one where the table does so; a name in use is refused.
    EXPECT_EQ(TableEntrySetName(colors, id, "Umber"), id);
    EXPECT_EQ(TableEntryGetIDFirst(colors, nullptr, "Umber"), id);
    // A null buffer of size 0 asks for the length alone: "Umber" has 5 characters.
    EXPECT_EQ(TableEntryGetName(colors, id, nullptr, 0), 5);
    EXPECT_EQ(TableEntryGetName(colors, 9999, nullptr, 0), 0);
    EXPECT_EQ(TableEntryGetIDFirst(colors, nullptr, "Ochre"), 0);
    EXPECT_EQ(TableEntrySetName(colors, id, "Red"), 0);
    EXPECT_EQ(TableEntrySetName(colors, id, ""), 0);
    // An entry's own name does not count as one in use, so renaming it to itself succeeds and
    // keeps the id.
    EXPECT_EQ(TableEntrySetName(colors, id, "Umber"), id);
    HostTableSetRenameGivesNewId(colors, true);
    // In this mode the old id dies with the rename, so later calls must use moved. The data block
    // and the place in the walk go over to the new id.
    const TableEntry moved = TableEntrySetName(colors, id, "Sienna");
    EXPECT_NE(moved, id);
    EXPECT_FALSE(IsTableEntryExists(colors, id));
    EXPECT_TRUE(IsTableEntryExists(colors, moved));
    EXPECT_EQ(TableEntryGetData(colors, moved), ochre);
    EXPECT_EQ(Names(colors)[5], "Sienna"); // in its place
    EXPECT_EQ(TableEntrySetName(AppGetTableEx(app_, APP_TABLE_VARIABLES), APP_VAR_IGES_READ_FLAG, "$X"), 0);

    // Data is replaced, the old block staying the caller's; a record of the host only detaches.
    LONG* umber = ColorBlock(0x336699);
    EXPECT_TRUE(TableEntrySetData(colors, moved, umber));
    EXPECT_EQ(TableEntryGetData(colors, moved), umber);
    // Replacing the data did not free the old block, so the test has to, or the block count at the
    // end would be one too high.
    DBAPIDisposeEx(ochre);
    TableStruct* methods = AppGetTableEx(app_, APP_TABLE_REGENMETHODS);
    const LONG curve = RegenMethodFromName(app_, "KVW30CURVE");
    void* record = TableEntryGetData(methods, curve);
    // Null detaches the host's record. Only that same record may be put back; a foreign block is
    // refused and leaves the entry as it was.
    EXPECT_TRUE(TableEntrySetData(methods, curve, nullptr));
    EXPECT_TRUE(TableEntrySetData(methods, curve, record));
    EXPECT_FALSE(TableEntrySetData(methods, curve, umber));
    EXPECT_EQ(TableEntryGetData(methods, curve), record);

    // Removal tells the wrapper first and frees the block.
    RecordingSink sink;
    TableEntrySetWrapper(colors, moved, &sink);
    EXPECT_EQ(TableEntryGetWrapper(colors, moved), &sink);
    EXPECT_TRUE(TableEntryDelete(colors, moved, 1));
    EXPECT_EQ(sink.objects, std::vector<void*>{nullptr});
    EXPECT_FALSE(TableEntryDelete(colors, moved, 1));
    EXPECT_FALSE(TableEntryDelete(methods, curve, 1));
    EXPECT_EQ(TableEntryGetWrapper(colors, moved), nullptr);
    // Deletes the entry that took the spare block, the last one still missing from the balance.
    TableEntryDelete(colors, TableEntryGetIDFirst(colors, nullptr, "ochre"), 1);
    EXPECT_EQ(HostBlockCount(), blocks);

    // Disposing of the table tells every wrapper.
    RecordingSink black, white;
    TableEntrySetWrapper(colors, TableEntryGetIDFirst(colors, nullptr, "Black"), &black);
    TableEntrySetWrapper(colors, TableEntryGetIDFirst(colors, nullptr, "White"), &white);
    // Takes the tables down with the application, so colors is not used after this. Each of the
    // two wrappers must have heard exactly once.
    HostResetApplication();
    EXPECT_EQ(black.objects.size(), 1u);
    EXPECT_EQ(white.objects.size(), 1u);
}

TEST_F(AppTables, WalksEndWithTheCursorAtMinusOne) {
    TableStruct* colors = AppGetTableEx(app_, APP_TABLE_NAMEDCOLORS);
    HostPosition pos = 0;
    TableEntry e = TableEntryFirst(colors, &pos);
    // First gave entry 1 and three steps lead to entry 4 of the five colours, with the cursor
    // still short of the end.
    for (int i = 1; i < 4; ++i) {
        EXPECT_NE(pos, -1);
        e = TableEntryNext(colors, &pos);
    }
    EXPECT_NE(e, 0);
    EXPECT_NE(pos, -1);
    // The last entry and the cursor value -1 arrive in the same call. A loop must therefore stop
    // on entry 0; one that stops on the cursor would skip the last entry.
    EXPECT_NE(TableEntryNext(colors, &pos), 0); // the last entry
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(TableEntryNext(colors, &pos), 0);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(TableEntryFirst(colors, &pos), TableEntryGetIDFirst(colors, nullptr, "Black"));
}

TEST_F(AppTables, HeaderVariablesAreNamedDescribedAndValuedFromTheProfile) {
    // The temporary stream closes at the end of this statement, so the profile is complete on disk
    // before the variable table is asked for.
    std::ofstream(IniPath()) << "[Drawing_Defaults]\n$TEXTSIZE=2.5\n$CLAYER=Walls\n$OSMODE=x\n$EXTMAX=10, 20 ,30\n";
    TableStruct* vars = AppGetTableEx(app_, APP_TABLE_VARIABLES);
    const std::vector<std::string> names = Names(vars);
    EXPECT_EQ(LONG(names.size()), TableCount(vars));
    // $OSMODE holds text that is no number and reads as 0, and the blanks in $EXTMAX disappear.
    // Variables the profile does not mention, such as $PAPERSIZE, show their built-in values.
    const struct {
        const char* name;
        WORD type;
        const char* text;
    } cases[] = {
        {"$TEXTSIZE", VT_R8, "2.5"},       {"$CLAYER", VT_BSTR, "Walls"},
        {"$OSMODE", VT_I4, "0"},           {"$SNAPMODE", VT_I4, "0"},
        {"$CELTYPE", VT_BSTR, "Solid"},    {"$EXTMAX", VT_R8 | VT_VECTOR, "10,20,30"},
        {"$IGESREADFLAG", VT_I4, "0"},     {"$PAPERSIZE", VT_BSTR, "Letter"},
        {"$TILEMODE", VT_I4, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TableEntry id = TableEntryGetIDFirst(vars, nullptr, c.name);
        ASSERT_NE(id, 0);
        HostPropertyInfo info;
        DWORD flags = 0;
        ASSERT_TRUE(TableGetPropertyInfo(vars, id, &info, 0, &flags));
        EXPECT_EQ(info.type, c.type);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(flags, 1u);
        // The text in the property info is allocated for the caller, who must free it with the COM
        // task allocator.
        CoTaskMemFree(info.text);
        char text[64];
        EXPECT_TRUE(TableGetStringVar(vars, id, text, sizeof text));
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(TableEntryGetIDFirst(vars, nullptr, "$textsize"), 0);
    EXPECT_EQ(TableEntryGetIDFirst(vars, nullptr, "$IGESREADFLAG"), APP_VAR_IGES_READ_FLAG);

    // Text and typed values read as each other.
    const TableEntry size = TableEntryGetIDFirst(vars, nullptr, "$TEXTSIZE");
    double d = 0;
    ASSERT_TRUE(TableGetNumericVar(vars, size, &d));
    EXPECT_EQ(d, 2.5);
    // Blanks around a number are ignored when the text is read as a value, so this gives 0.125.
    TableSetStringVar(vars, size, " 0.125 ");
    EXPECT_TRUE(TableGetNumericVar(vars, size, &d));
    EXPECT_EQ(d, 0.125);
    int i = 0;
    TableSetStringVar(vars, APP_VAR_IGES_READ_FLAG, "1");
    EXPECT_TRUE(TableGetIntVar(vars, APP_VAR_IGES_READ_FLAG, &i));
    EXPECT_EQ(i, 1);
    const TableEntry extmax = TableEntryGetIDFirst(vars, nullptr, "$EXTMAX");
    VertexStruct* v = VertexNewEx();
    // A vertex needs three components, so reading two fails; the same variable reads well once it
    // holds three.
    TableSetStringVar(vars, extmax, "1,2");
    EXPECT_FALSE(TableGetVertexVar(vars, extmax, v));
    TableSetStringVar(vars, extmax, "1,2.5,-3");
    EXPECT_TRUE(TableGetVertexVar(vars, extmax, v));
    EXPECT_EQ(VertexGetY(v), 2.5);
    VertexDispose(&v);

    // Naming: refused for a name or a variable named already.
    EXPECT_FALSE(HostNameVariable(vars, 30000, "$TEXTSIZE"));
    // This id already bears $TEXTSIZE, so a second name is refused even though $OTHER is free.
    EXPECT_FALSE(HostNameVariable(vars, size, "$OTHER"));
    EXPECT_FALSE(HostNameVariable(vars, 30000, ""));
    // The refusals above left id 30000 unnamed, so it can still take a name. It joins the end of
    // the walk and is included in the table's count.
    EXPECT_TRUE(HostNameVariable(vars, 30000, "$NEW"));
    EXPECT_EQ(Names(vars).back(), "$NEW");
    EXPECT_EQ(LONG(Names(vars).size()), TableCount(vars));
}

TEST_F(AppTables, FilterStringsAndStorageFiles) {
    HostSetPlugInDir(home_); // a folder without translators
    TableStruct* filters = AppGetTableEx(app_, APP_TABLE_FILTERS);
    ASSERT_NE(filters, nullptr);
    EXPECT_EQ(TableCount(filters), 0);
    // Allocated like the colour blocks, since the filter table takes over the record it is given.
    auto* record = static_cast<HostFilterRecord*>(DBAPINewEx(sizeof(HostFilterRecord)));
    record->flags = FILTER_FLAG_READ;
    std::strcpy(record->extension, "dwg9long");
    std::strcpy(record->description, "Plans");
    const TableEntry id = TableEntryNew(filters, "GX.PLANS", record, 0);
    ASSERT_NE(id, 0);
    // Built as the description with the pattern in brackets, a bar, the pattern again and a
    // closing bar. An extension longer than three letters is kept whole.
    EXPECT_STREQ(FilterGetFilterString(app_, id), "Plans (*.dwg9long)|*.dwg9long|");
    EXPECT_EQ(FilterGetFilterString(app_, id + 1), nullptr);
    EXPECT_FALSE(AppIsStorageFile(app_, "*.dwg9long"));
    HostSetStorageFileExtension("DWG9LONG", true);
    EXPECT_TRUE(AppIsStorageFile(app_, "*.dwg9long"));
    // The argument has to be a pattern with its leading "*.", so the bare extension does not match
    // even while it is registered. Case makes no difference.
    EXPECT_FALSE(AppIsStorageFile(app_, "dwg9long"));
    HostSetStorageFileExtension("dwg9long", false);
    EXPECT_FALSE(AppIsStorageFile(app_, "*.DWG9LONG"));
    HostSetPlugInDir("");
}

TEST_F(AppTables, RegenMethodDescriptionsAndTypes) {
    HostRegenClass cls;
    cls.name = "TestScripted";
    cls.description = "A scripted method";
    cls.type = 2;
    const LONG id = HostRegisterRegenClass(cls);
    // Filled beforehand so that the later check for an empty string can tell a buffer that was
    // cleared from one left alone.
    char text[256] = "junk";
    EXPECT_EQ(RegenMethodDescription(app_, id, text, sizeof text), 17);
    EXPECT_STREQ(text, "A scripted method");
    EXPECT_EQ(RegenMethodGetType(app_, id), 2);
    // A method without a description gives length 0 and still clears the buffer, which held the
    // previous text.
    EXPECT_EQ(RegenMethodDescription(app_, RegenMethodFromName(app_, "Internal"), text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(RegenMethodGetType(app_, RegenMethodFromName(app_, "KVW30CURVE")), 0);
    // An unknown id gives 0xFFFF, because 0 is a valid type, as the line before shows.
    EXPECT_EQ(RegenMethodGetType(app_, 99999), 0xFFFF);
    EXPECT_EQ(RegenMethodDescription(app_, 99999, text, sizeof text), 0);
    char none[64];
    EXPECT_EQ(DBAPILoadString(HOST_STRING_NO_ENTRY, none, sizeof none), 6);
}

} // namespace apptables_test
