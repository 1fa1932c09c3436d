// TieServerLib: every member resolves by name to its id and reaches its slot; the ids are the
// contract's (the base 0x60020000-9, the derived dual's own 0x60030000-2).
#include "tieserver_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace tieserver_test {

// The result is compared with an empty list, not just tested for emptiness, so a failure prints
// the strings CheckEveryMember returned.
TEST(TieServerLib, MembersResolveToTheContractsIdsAndReachTheirSlots) {
    ITypeInfo* info = gx::ole::TypeInfoFromFile(TYPELIB_FILE, IID_IKorvanSmartTieServerEx);
    ASSERT_NE(info, nullptr);
    IKorvanSmartTieServerExRecorder server(info);
    EXPECT_EQ(gx::ole::CheckEveryMember(&server, server), std::vector<std::string>{});
    const std::vector<std::u16string> names = {
        u"Description", u"GetTypesInfo",   u"Initialize",    u"UpdateTie", u"AddTie",
        u"DeleteTie",   u"GetIDs",         u"SetIDs",        u"CopyTie",   u"TieCanNODEED",
        u"UpdateTieEx", u"GetVerticesIDs", u"SetVerticesIDs"};
    // Each id belongs to the name at the same position. Description is 0x60020000 and TieCanNODEED
    // 0x60020009; UpdateTieEx, the first of the derived interface's own members, starts again at
    // 0x60030000.
    const std::vector<DISPID> ids = {0x60020000, 0x60020001, 0x60020002, 0x60020003, 0x60020004,
                                     0x60020005, 0x60020006, 0x60020007, 0x60020008, 0x60020009,
                                     0x60030000, 0x60030001, 0x60030002};
    EXPECT_EQ(gx::ole::IdsOf(&server, names), ids);
    // Parameters bind by their contract names.
    LPOLESTR pair[2] = {const_cast<LPOLESTR>(u"DeleteTie"), const_cast<LPOLESTR>(u"pIDsipGr")};
    // GetIDsOfNames takes the member name first and its parameter names after it. got[0] receives
    // the member's id and got[1] the parameter's zero-based position, so 3 means the fourth
    // parameter of DeleteTie.
    DISPID got[2];
    EXPECT_EQ(server.GetIDsOfNames(IID_NULL, pair, 2, 0, got), S_OK);
    EXPECT_EQ(got[1], 3);
    info->Release();
}

TEST(TieServerLib, DumpCompilesBackToTheSameLibrary) {
    // The process id in the directory name keeps test runs at the same time from overwriting each
    // other's files.
    const auto dir =
        std::filesystem::path(testing::TempDir()) / ("gx_tieserver_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto [original, again] = gx::ole::DumpRoundTrip(GXIDL_PATH, TYPELIB_FILE, dir.string());
    // Zero is ruled out first, because two zero fingerprints would compare equal and let the test
    // pass.
    EXPECT_NE(original, 0u);
    EXPECT_EQ(again, original);
    std::filesystem::remove_all(dir);
}

} // namespace tieserver_test
