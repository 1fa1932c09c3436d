// PaletteBuilder: IKorvanTool's members resolve by name to the automatic ids of the dual interface,
// 0x60020000 to 0x60020008 in slot order, and reach their slots.
#include "palettebuilder_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace palettebuilder_test {

// The order of the names is the slot order, so position gives the id: Run, at index 5, must
// resolve to 0x60020005. Moving a member in the interface shifts the ids after it and fails here.
TEST(PaletteBuilder, MembersResolveToTheAutomaticIdsAndReachTheirSlots) {
    ITypeInfo* info = gx::ole::TypeInfoFromFile(TYPELIB_FILE, IID_IKorvanTool);
    ASSERT_NE(info, nullptr);
    IKorvanToolRecorder tool(info);
    EXPECT_EQ(gx::ole::CheckEveryMember(&tool, tool), std::vector<std::string>{});
    const std::vector<std::u16string> names = {u"ClassID",          u"Description", u"GetToolInfo",
                                               u"CopyBitmap",       u"GetPicture",  u"Run",
                                               u"UpdateToolStatus", u"Initialize",  u"Terminate"};
    std::vector<DISPID> ids;
    for (DISPID id = 0x60020000; id <= 0x60020008; ++id)
        ids.push_back(id);
    EXPECT_EQ(gx::ole::IdsOf(&tool, names), ids);
    info->Release();
}

TEST(PaletteBuilder, DumpCompilesBackToTheSameLibrary) {
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files.
    const auto dir =
        std::filesystem::path(testing::TempDir()) / ("gx_palettebuilder_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto [original, again] = gx::ole::DumpRoundTrip(GXIDL_PATH, TYPELIB_FILE, dir.string());
    // Two results of zero would also be equal, so the first must be nonzero before the comparison
    // means anything.
    EXPECT_NE(original, 0u);
    EXPECT_EQ(again, original);
    std::filesystem::remove_all(dir);
}

} // namespace palettebuilder_test
