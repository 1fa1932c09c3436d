// FRAMEPLACERLib: IInsertTolerance's members resolve by name to their ids 1 to 18 and reach their
// slots 7 to 24; the host's events reach it with a Boolean by reference that the member may set.
#include "frameplacer_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace frameplacer_test {

TEST(FramePlacer, MembersResolveToIdsOneToEighteenAndReachTheirSlots) {
    ITypeInfo* info = gx::ole::TypeInfoFromFile(TYPELIB_FILE, IID_IInsertTolerance);
    ASSERT_NE(info, nullptr);
    IInsertToleranceRecorder tool(info);
    EXPECT_EQ(gx::ole::CheckEveryMember(&tool, tool), std::vector<std::string>{});
    const std::vector<std::u16string> names = {
        u"ClassID",          u"Description",        u"GetToolInfo",
        u"CopyBitmap",       u"GetPicture",         u"Run",
        u"UpdateToolStatus", u"Initialize",         u"Terminate",
        u"MouseDown",        u"BeforeExit",         u"RunTool",
        u"MouseUp",          u"MouseMove",          u"SelectionChange",
        u"PointSnapped",     u"DrawingBeforeClose", u"DrawingDeactivate"};
    std::vector<DISPID> ids;
    for (DISPID id = 1; id <= 18; ++id)
        ids.push_back(id);
    EXPECT_EQ(gx::ole::IdsOf(&tool, names), ids);

    // BeforeExit fired by name: the Cancel flag comes back as the member left it.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT app, flag;
    VariantInit(&app);
    app.vt = VT_DISPATCH;
    app.pdispVal = nullptr;
    VariantInit(&flag);
    flag.vt = VT_BYREF | VT_BOOL;
    flag.pboolVal = &cancel;
    gx::ole::DispatchResult r = gx::ole::DispatchCall(&tool, u"beforeexit", DISPATCH_METHOD, {app, flag});
    EXPECT_EQ(r.hr, S_OK);
    ASSERT_EQ(tool.calls.size(), 1u);
    EXPECT_EQ(tool.calls[0].slot, 17);
    EXPECT_EQ(cancel, 17); // the recorder fills its out values from the slot number
    info->Release();
}

TEST(FramePlacer, DumpCompilesBackToTheSameLibrary) {
    const auto dir =
        std::filesystem::path(testing::TempDir()) / ("gx_frameplacer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto [original, again] = gx::ole::DumpRoundTrip(GXIDL_PATH, TYPELIB_FILE, dir.string());
    EXPECT_NE(original, 0u);
    EXPECT_EQ(again, original);
    std::filesystem::remove_all(dir);
}

} // namespace frameplacer_test
