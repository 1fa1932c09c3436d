/*
 * Checks the application level of the core database: the settings file name, the linear units, the
 * application's tables and variables, memory blocks, host strings and the numbers that stand for
 * pointers. The fixture supplies app_, and tests that need a drawing make one and close it
 * themselves. Several tests change state of the whole host, such as the unit list or a requested
 * failure. HostResetApplication replaces the application, so a pointer taken before it must be
 * fetched again.
 */
#include "coredb_fixture.h"

#include <cstring>

namespace {

using AppTest = HostTest;

TEST_F(AppTest, IniFileNameIsUnderHomeAndTruncatesSafely) {
    char buf[512];
    int n = AppGetINIFileName(app_, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), IniPath());
    // The answer is the number of characters without the terminator.
    EXPECT_EQ(n, static_cast<int>(IniPath().size()));

    char small[8];
    std::memset(small, 'x', sizeof small);
    // A size of 5 leaves room for 4 characters and the terminator, which fills small[0] to
    // small[4]. The buffer was filled with 'x' so that a write to small[5] would show.
    EXPECT_EQ(AppGetINIFileName(app_, small, 5), 4);
    EXPECT_EQ(std::string(small), IniPath().substr(0, 4));
    EXPECT_EQ(small[5], 'x'); // nothing written past the given size
    EXPECT_EQ(AppGetINIFileName(app_, small, 0), 0);
}

TEST_F(AppTest, DefaultLinearUnitsAreExactNamesInMillimetres) {
    TableStruct* units = AppGetLUnits(app_);
    ASSERT_NE(units, nullptr);
    EXPECT_GT(TableCount(units), 0);

    double in = 0, ft = 0, mm = 0;
    // Starts with all bits set, so the cleared lowest bit for "mm" can only come from the call.
    WORD flags = 0xFFFF;
    ASSERT_TRUE(AppGetLUnitValue(app_, "mm", 0, &mm, &flags));
    EXPECT_EQ(mm, 1.0);
    EXPECT_EQ(flags & 1, 0);
    ASSERT_TRUE(AppGetLUnitValue(app_, "in", 0, &in, &flags));
    EXPECT_EQ(flags & 1, 1);
    ASSERT_TRUE(AppGetLUnitValue(app_, "ft", 0, &ft, nullptr));
    EXPECT_EQ(ft, 304.8);
    // Sizes are in millimetres, so a foot of 304.8 over an inch of 25.4 is 12.
    EXPECT_DOUBLE_EQ(ft / in, 12.0);
    EXPECT_FALSE(AppGetLUnitValue(app_, "MM", 0, &mm, &flags)); // case-sensitive
    EXPECT_FALSE(AppGetLUnitValue(app_, nullptr, 0, &mm, &flags));

    // Every walked name is a unit AppGetLUnitValue knows.
    char name[16];
    // TableEntryNext is given the table and not e, so the place in the walk is kept outside this
    // loop. The lookups by name in the body must not disturb it.
    for (TableEntry e = TableEntryFirst(units); e; e = TableEntryNext(units)) {
        TableEntryGetName(units, e, name, sizeof name);
        EXPECT_TRUE(AppGetLUnitValue(app_, name, 0, nullptr, nullptr)) << name;
    }
}

TEST_F(AppTest, LinearUnitsCanBeReplacedOrRemoved) {
    // The new list replaces the default units and does not add to them, so "mm" is gone
    // afterwards. Equal names are both kept and counted, but a lookup stops at the first.
    HostSetLinearUnits(app_, {{"pt", 0.3527777778, 1}, {"pt", 0.5, 0}});
    TableStruct* units = AppGetLUnits(app_);
    EXPECT_EQ(TableCount(units), 2);
    EXPECT_FALSE(AppGetLUnitValue(app_, "mm", 0, nullptr, nullptr));
    double size = 0;
    ASSERT_TRUE(AppGetLUnitValue(app_, "pt", 0, &size, nullptr));
    EXPECT_NEAR(size, 0.3527777778, 1e-12); // the first of two equal names

    // With false there is no unit table at all, which differs from an empty one: both ways of
    // getting the table return null and lookups fail.
    HostSetLinearUnits(app_, {}, false);
    EXPECT_EQ(AppGetLUnits(app_), nullptr);
    EXPECT_FALSE(AppGetLUnitValue(app_, "pt", 0, nullptr, nullptr));
    EXPECT_EQ(AppGetTableEx(app_, APP_TABLE_LUNITS), nullptr);
}

TEST_F(AppTest, ApplicationTablesById) {
    EXPECT_EQ(AppGetTableEx(app_, APP_TABLE_LUNITS), AppGetLUnits(app_));
    EXPECT_EQ(AppGetTableEx(app_, APP_TABLE_FONTS), FontGetHandle(app_));
    EXPECT_NE(AppGetTableEx(app_, APP_TABLE_REGENMETHODS), nullptr);
    EXPECT_EQ(AppGetTableEx(app_, 999), nullptr);
    EXPECT_EQ(AppGetTableEx(nullptr, APP_TABLE_FONTS), nullptr);
}

TEST_F(AppTest, TheApplicationsVariablesOutliveItsDrawings) {
    TableStruct* vars = AppGetTableEx(app_, APP_TABLE_VARIABLES);
    ASSERT_NE(vars, nullptr);
    // Starts at -1 so that the 0 read next is known to have been written by the call.
    int flag = -1;
    EXPECT_TRUE(TableGetIntVar(vars, APP_VAR_IGES_READ_FLAG, &flag));
    EXPECT_EQ(flag, 0);
    DrawingStruct* d = HostDrawingNew(app_);
    EXPECT_NE(DrawingRecVarTable(d), vars);
    // The drawing has a variable table of its own, and the application's flag is not found in it.
    // That separation is why closing the drawing below leaves the flag at 1.
    EXPECT_FALSE(TableGetIntVar(DrawingRecVarTable(d), APP_VAR_IGES_READ_FLAG, &flag));
    EXPECT_TRUE(TableSetIntVar(vars, APP_VAR_IGES_READ_FLAG, 1));
    HostDrawingClose(&d);
    EXPECT_TRUE(TableGetIntVar(AppGetTableEx(app_, APP_TABLE_VARIABLES), APP_VAR_IGES_READ_FLAG, &flag));
    EXPECT_EQ(flag, 1);
    // A fresh application starts from the default again.
    HostResetApplication();
    // The reset made a new application, so the fixture's pointer is renewed before it is used
    // again.
    app_ = AppGetCurrentApp();
    EXPECT_TRUE(TableGetIntVar(AppGetTableEx(app_, APP_TABLE_VARIABLES), APP_VAR_IGES_READ_FLAG, &flag));
    EXPECT_EQ(flag, 0);
}

TEST_F(AppTest, ResetGivesAFreshApplication) {
    // Removes the units first, so that finding them after the reset proves the state is new and
    // not carried over.
    HostSetLinearUnits(app_, {}, false);
    HostResetApplication();
    AppStruct* fresh = AppGetCurrentApp();
    EXPECT_NE(AppGetLUnits(fresh), nullptr);
    EXPECT_EQ(AppGetCurrentApp(), fresh);
}

TEST_F(AppTest, MemoryBlocksAreZeroedAndSized) {
    auto* block = static_cast<unsigned char*>(DBAPINewEx(100));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(DBAPIGetSize(block), 100u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], 0);
    // The block must suit an object of any ordinary type, so its address is a multiple of the
    // strictest standard alignment.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
    block[99] = 1;
    DBAPIDisposeEx(block);
    // A request for 0 bytes still yields a real block of size 0, which has to be disposed of like
    // any other. Null therefore means failure.
    void* empty = DBAPINewEx(0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(DBAPIGetSize(empty), 0u);
    DBAPIDisposeEx(empty);
    DBAPIDisposeEx(nullptr);
    // No allocation of this size can succeed. The call must return null and leave a nonzero code
    // for DBAPIResult(0) to report.
    EXPECT_EQ(DBAPINewEx(SIZE_MAX), nullptr);
    EXPECT_NE(DBAPIResult(0), 0);
}

TEST_F(AppTest, TheControlMakesDBAPIResultOfOneAnswerOne) {
    void* ok = DBAPINewEx(4); // a success: no failure to tell of
    EXPECT_EQ(DBAPIResult(1), 0);
    HostSetDBAPIResultOne(true);
    EXPECT_EQ(DBAPIResult(1), 1);
    EXPECT_EQ(DBAPIResult(0), 0); // the last call's result is untouched
    EXPECT_EQ(DBAPIResult(2), 0);
    HostSetDBAPIResultOne(false);
    EXPECT_EQ(DBAPIResult(1), 0);
    HostSetDBAPIResultOne(true);
    HostResetApplication(); // a clean host turns it off
    EXPECT_EQ(DBAPIResult(1), 0);
    DBAPIDisposeEx(ok);
}

TEST_F(AppTest, FailuresOnRequestFallDueOnceAfterTheSkippedCalls) {
    // The number is how many calls to let through first: with 1, the first call succeeds, the
    // second returns null and the third succeeds again.
    HostFailCall("DBAPINewEx", 1);
    void* first = DBAPINewEx(8); // skipped
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(DBAPINewEx(8), nullptr);
    void* again = DBAPINewEx(8); // once only
    EXPECT_NE(again, nullptr);
    DBAPIDisposeEx(first);
    DBAPIDisposeEx(again);

    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    // This request is withdrawn before a copy is made, so the first copy succeeds; the request
    // after it is left standing and makes the second copy fail.
    HostFailCall("GraphicCopyEx");
    HostFailCall(""); // cleared
    GraphicStruct* copy = GraphicCopyEx(g, nullptr, nullptr, 15);
    EXPECT_NE(copy, nullptr);
    HostFailCall("GraphicCopyEx");
    EXPECT_EQ(GraphicCopyEx(g, nullptr, nullptr, 15), nullptr);
    GraphicDispose(&copy);
    GraphicDispose(&g);
}

TEST_F(AppTest, HostStrings) {
    struct Case {
        int id;
        bool known;
    } cases[] = {{HOST_STRING_BYBLOCK_LINESTYLE, true},
                 {HOST_STRING_EXTENTS_VIEW, true},
                 {HOST_STRING_OUTLINE_LINESTYLE, true},
                 {12345, false}};
    for (const Case& c : cases) {
        // The buffer starts with text in it, so the length check shows that an unknown id leaves
        // an empty string and not the old contents.
        char buf[260] = "junk";
        int n = DBAPILoadString(c.id, buf, sizeof buf);
        EXPECT_EQ(n > 0, c.known) << c.id;
        EXPECT_EQ(static_cast<int>(std::strlen(buf)), n);
    }
    char tiny[3];
    // Three bytes hold two characters and the terminator, and the answer counts what was written,
    // not the full length of the string.
    EXPECT_EQ(DBAPILoadString(HOST_STRING_EXTENTS_VIEW, tiny, sizeof tiny), 2);
    EXPECT_EQ(std::strlen(tiny), 2u);
}

TEST_F(AppTest, OutlineStyleStringNamesAVisibleStyleOfNewDrawings) {
    DrawingStruct* d = HostDrawingNew(app_);
    char name[260];
    DBAPILoadString(HOST_STRING_OUTLINE_LINESTYLE, name, sizeof name);
    LONG id = LineStyleGetID(LineStyleGetHandle(d), name);
    EXPECT_NE(id, 0);
    // It is not enough that the name is found: an outline drawn in the invisible style would not
    // show.
    EXPECT_NE(id, LineStyleInvisible(LineStyleGetHandle(d)));
    // The extents view exists in a new drawing.
    DBAPILoadString(HOST_STRING_EXTENTS_VIEW, name, sizeof name);
    TableStruct* views = DrawingGetTableEx(d, DRAWING_TABLE_VIEWS);
    TableEntry view = TableEntryGetIDFirst(views, nullptr, name);
    ASSERT_NE(view, 0);
    EXPECT_NE(TableEntryGetData(views, view), nullptr);
    HostDrawingClose(&d);
    EXPECT_EQ(d, nullptr);
}

TEST_F(AppTest, HandleTableRoundTripAndRelease) {
    DrawingStruct* d = HostDrawingNew(app_);
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    // A pointer may be wider than 32 bits, so the host hands out a number for it and looks the
    // pointer up again from that number. Null and 0 stand for each other.
    INT32 hg = HostHandleToI4(g);
    INT32 hd = HostHandleToI4(d);
    EXPECT_NE(hg, 0);
    EXPECT_NE(hg, hd);
    EXPECT_EQ(HostHandleToI4(g), hg); // stable
    EXPECT_EQ(I4ToHostHandle(hg), g);
    EXPECT_EQ(I4ToHostHandle(hd), d);
    EXPECT_EQ(HostHandleToI4(nullptr), 0);
    EXPECT_EQ(I4ToHostHandle(0), nullptr);

    GraphicDispose(&g);
    EXPECT_EQ(I4ToHostHandle(hg), nullptr); // a disposed record drops its handle
    // The new record may land at the address just freed. Its number must differ all the same, or
    // an old number would quietly lead to another graphic.
    GraphicStruct* g2 = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    INT32 h2 = HostHandleToI4(g2);
    EXPECT_NE(h2, hg); // numbers are never issued twice
    GraphicDispose(&g2);

    // A graphic disposed with its drawing drops its handle too.
    GraphicStruct* child = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    // Once added, the graphic belongs to the drawing, so the test does not dispose of it; closing
    // the drawing does, and both numbers must then lead to null.
    ASSERT_TRUE(GraphicAdd(DrawingGetModelRoot(d), child));
    INT32 hc = HostHandleToI4(child);
    HostDrawingClose(&d);
    EXPECT_EQ(I4ToHostHandle(hc), nullptr);
    EXPECT_EQ(I4ToHostHandle(hd), nullptr);
}

} // namespace
