// The host's string of the drawing database and the graphic calls of edits: explode, hot-point
// extents, regen locks, parents, drawing one graphic, the viewports of a drawing, and closing a
// polyline through the application library.
#include "coredb_fixture.h"

#include <coredb/dbstring.h>

#include <cstring>

TEST(CoredbString, AssignCompareAdoptAndDetach) {
    CDbString empty;
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty == "");
    EXPECT_TRUE(empty == nullptr);

    CDbString a("layer");
    CDbString b = a;
    EXPECT_TRUE(a == b);
    EXPECT_NE(a.c_str(), b.c_str()); // a copy of its own
    b = u"lay\u00e9r";               // wide text in the ANSI page
    EXPECT_EQ(b.GetLength(), 5);
    EXPECT_EQ(static_cast<unsigned char>(b.c_str()[3]), 0xE9);
    EXPECT_FALSE(a == b);
    b = static_cast<const WCHAR*>(nullptr);
    EXPECT_TRUE(b.IsEmpty());

    // Host text is taken over, not copied; a block without a terminator is copied with one.
    char* block = static_cast<char*>(DBAPINewEx(4));
    std::memcpy(block, "abc", 4);
    a.Adopt(block);
    EXPECT_EQ(a.c_str(), block);
    char* open = static_cast<char*>(DBAPINewEx(3));
    std::memcpy(open, "xyz", 3);
    b.Adopt(open);
    EXPECT_TRUE(b == "xyz");

    CDbString moved = std::move(a);
    EXPECT_EQ(moved.c_str(), block);
    EXPECT_TRUE(a.IsEmpty());
    a = a.c_str(); // assigning its own (empty) text
    moved = moved.c_str();
    EXPECT_TRUE(moved == "abc");
    char* taken = moved.Detach();
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_STREQ(taken, "abc");
    DBAPIDisposeEx(taken);
}
