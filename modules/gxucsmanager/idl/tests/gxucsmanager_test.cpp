// GXUCSMANAGERLib: every member resolves by name (any case) to its id and reaches its slot with the arguments
// sent; NamedUCSs' Item 0, _NewEnum -4 and Add 1, the others by the slot rule.
#include "gxucsmanager_recorder.h"
#include "gxidtable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace gxucsmanager_test {

using gx::ole::IdRow;
using gx::ole::InterfaceCase;

TEST(GXUCSMANAGERLib, EveryMemberResolvesToItsIdAndReachesItsSlot) {
    const std::vector<InterfaceCase> cases = {
        {"NamedUCSs",
         &IID_NamedUCSs,
         &gx::ole::CheckRecorder<NamedUCSsRecorder>,
         {{u"Count", 0x60020000},
          {u"Item", 0},
          {u"Parent", 0x60020002},
          {u"_NewEnum", -4},
          {u"Add", 1},
          {u"Drawing", 0x60020005}}},
        {"NamedUCS",
         &IID_NamedUCS,
         &gx::ole::CheckRecorder<NamedUCSRecorder>,
         {{u"Index", 0x60020000},
          {u"Name", 0x60020001},
          {u"Parent", 0x60020003},
          {u"_TableEntryID", 0x60020004},
          {u"Matrix", 0x60020005},
          {u"Drawing", 0x60020007},
          {u"Delete", 0x60020008},
          {u"Activate", 0x60020009}}},
    };
    gx::ole::ExpectInterfaceIds(TYPELIB_FILE, cases);
}

// The dump names ZEMOGX by its library id; compiled again beside it, it gives the same library.
TEST(GXUCSMANAGERLib, DumpCompilesBackToTheSameLibrary) {
    const auto dir =
        std::filesystem::path(testing::TempDir()) / ("gx_gxucsmanager_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    gx::ole::tlb::Library original, again;
    ASSERT_TRUE(gx::ole::tlb::Read(slurp(TYPELIB_FILE), original));
    std::ofstream(dir / "dump.idl", std::ios::binary) << gx::ole::tlb::DumpIdl(original);
    const std::string cmd = std::string(GXIDL_PATH) + " " + (dir / "dump.idl").string() + " " + dir.string() +
                            " dump --import 6A481400-E531-11CF-A115-00A024158DAF=" + ZEMOGX_FILE;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(gx::ole::tlb::Read(slurp((dir / "dump.gxtlb").string()), again));
    EXPECT_NE(original.fingerprint, 0u);
    EXPECT_EQ(again.fingerprint, original.fingerprint);
    std::filesystem::remove_all(dir);
}

} // namespace gxucsmanager_test
