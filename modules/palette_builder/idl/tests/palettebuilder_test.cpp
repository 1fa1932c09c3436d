// PaletteBuilder: IKorvanTool's members resolve by name to the automatic ids of the dual interface,
// 0x60020000 to 0x60020008 in slot order, and reach their slots.
#include "palettebuilder_recorder.h"

#include <gtest/gtest.h>

namespace palettebuilder_test {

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

} // namespace palettebuilder_test
