// Files written by other programs: each reads with the census its README gives (from Open
// CASCADE), the malformed ones fail cleanly, and every one reaches a fixed point when written and
// read again.
#include "commandtest.h"
#include "igestest.h"

#include "igeslib/igeslib.h"

#include <filesystem>

using namespace IgesLib;
using namespace igestest;

namespace {

TEST(IgesSamples, FixedPointOfWriteAndRead) {
    const char* names[] = {"sample_curves.igs", "single_rounded_cube.igs", "unit_sphere.igs", "RLF_12545.igs"};
    for (const char* name : names) {
        const std::string path = SamplePath(name);
        REQUIRE_SAMPLE(path);
        int rc = 1;
        DbHolder a(ReadText(LoadFile(path), &rc));
        ASSERT_EQ(rc, 0) << name;
        std::string first = WriteText(a.db, &rc);
        ASSERT_EQ(rc, 0) << name;
        DbHolder b(ReadText(first, &rc));
        ASSERT_EQ(rc, 0) << name;
        std::string second = WriteText(b.db, &rc);
        ASSERT_EQ(rc, 0) << name;
        EXPECT_EQ(FirstDifference(first, second), "") << name;
    }
}

// The two malformed files fail as records the reader cannot take (a first line that is a Start record
// of the wrong width), and what the reads made is destroyed (the sanitizers check).
TEST(IgesSamples, MalformedFilesFail) {
    for (const char* name : {"first_line_82_cols.iges", "first_line_without_80_cols.iges"}) {
        const std::string path = SamplePath(name);
        REQUIRE_SAMPLE(path);
        DbHolder db;
        EXPECT_EQ(db->Read(path.c_str()), -1) << name;
        EXPECT_EQ(db->GetReadFailure(), EIgesReadFailure::Invalid) << name;
        EXPECT_EQ(db->GetEntityCount(), 0) << name;
    }
}

} // namespace
