// GXLINKSLib: every member resolves by name (any case) to its id and reaches its slot with the arguments
// sent; the ids are the slot rule's, with Item 0 and _NewEnum -4; TieSet's Flag and Flags puts share their
// gets' ids.
#include "gxlinks_recorder.h"
#include "gxidtable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace gxlinks_test {

using gx::ole::IdRow;
using gx::ole::InterfaceCase;

template <class R>
std::vector<std::string> Check(ITypeInfo* info, const std::vector<std::u16string>& names,
                               std::vector<DISPID>& ids) {
    std::vector<std::string> faults = gx::ole::CheckRecorder<R>(info, names, ids);
    // The general check does not follow ZEMOGX's imported interfaces and passes numbers for them;
    // TieSets.Add, whose graphics are ZEMOGX objects, is called apart below.
    if constexpr (std::is_same_v<R, TieSetsRecorder>)
        std::erase_if(faults, [](const std::string& f) { return f.starts_with("Add: Invoke"); });
    return faults;
}

TEST(GXLINKSLib, EveryMemberResolvesToItsIdAndReachesItsSlot) {
    const std::vector<InterfaceCase> cases = {
        {"TieMethods",
         &IID_TieMethods,
         &Check<TieMethodsRecorder>,
         {{u"Application", 0x60020000},
          {u"Count", 0x60020001},
          {u"Item", 0},
          {u"Parent", 0x60020003},
          {u"_NewEnum", -4},
          {u"Add", 0x60020005},
          {u"_FindIndex", 0x60020006},
          {u"_ObjectFromID", 0x60020007}}},
        {"TieMethod",
         &IID_TieMethod,
         &Check<TieMethodRecorder>,
         {{u"Application", 0x60020000},
          {u"Description", 0x60020001},
          {u"Index", 0x60020002},
          {u"Name", 0x60020003},
          {u"Parent", 0x60020004},
          {u"Kinds", 0x60020005},
          {u"Type", 0x60020006},
          {u"_TableEntryID", 0x60020007},
          {u"Delete", 0x60020008}}},
        {"TieSets",
         &IID_TieSets,
         &Check<TieSetsRecorder>,
         {{u"Application", 0x60020000},
          {u"Count", 0x60020001},
          {u"TieSet", 0x60020002},
          {u"Item", 0},
          {u"Parent", 0x60020004},
          {u"Drawing", 0x60020005},
          {u"_NewEnum", -4},
          {u"Add", 0x60020007}}},
        {"TieSet",
         &IID_TieSet,
         &Check<TieSetRecorder>,
         {{u"Application", 0x60020000},
          {u"Drawing", 0x60020001},
          {u"Parent", 0x60020002},
          {u"Subject", 0x60020003},
          {u"Subordinate", 0x60020004},
          {u"Flag", 0x60020005},
          {u"Flags", 0x60020007},
          {u"Count", 0x60020009},
          {u"Item", 0},
          {u"AddTie", 0x6002000B},
          {u"Delete", 0x6002000C}}},
        {"Tie",
         &IID_Tie,
         &Check<TieRecorder>,
         {{u"Application", 0x60020000},
          {u"Drawing", 0x60020001},
          {u"Parent", 0x60020002},
          {u"Name", 0x60020003},
          {u"Priority", 0x60020004},
          {u"Data", 0x60020006}}},
    };
    gx::ole::ExpectInterfaceIds(TYPELIB_FILE, cases);
}

TEST(GXLINKSLib, TieSetsAddTakesGraphicsAsObjects) {
    ITypeInfo* info = gx::ole::TypeInfoFromFile(TYPELIB_FILE, IID_TieSets);
    ASSERT_NE(info, nullptr);
    TieSetsRecorder sets(info);
    VARIANT name, graphic, flag;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(u"tie");
    VariantInit(&graphic);
    graphic.vt = VT_DISPATCH;
    graphic.pdispVal = nullptr; // no graphic object here; a null one passes as it is
    VariantInit(&flag);
    flag.vt = VT_I4;
    flag.lVal = 4;
    gx::ole::DispatchResult r =
        gx::ole::DispatchCall(&sets, u"Add", DISPATCH_METHOD, {name, graphic, graphic, flag, flag});
    EXPECT_EQ(r.hr, S_OK);
    ASSERT_EQ(sets.calls.size(), 1u);
    EXPECT_EQ(sets.calls[0].slot, 14);
    VariantClear(&name);
    info->Release();
}

// The dump names ZEMOGX by its library id; compiled again beside it, it gives the same library.
TEST(GXLINKSLib, DumpCompilesBackToTheSameLibrary) {
    const auto dir = std::filesystem::path(testing::TempDir()) / ("gx_gxlinks_" + std::to_string(::getpid()));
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

} // namespace gxlinks_test
