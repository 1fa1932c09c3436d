// Area: _PlaneFigure's members resolve by name to the slot ids (nClick's get and put 0x60020000 at
// slots 7 and 8, then one id per slot up to MouseUp 0x60020016) and reach their slots; the event members
// take VARIANTs by reference that they may set.
#include "area_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace area_test {

TEST(Area, MembersResolveToTheSlotIdsAndReachTheirSlots) {
    ITypeInfo* info = gx::ole::TypeInfoFromFile(TYPELIB_FILE, IID__PlaneFigure);
    ASSERT_NE(info, nullptr);
    _PlaneFigureRecorder figure(info);
    EXPECT_EQ(gx::ole::CheckEveryMember(&figure, figure), std::vector<std::string>{});
    const std::vector<std::u16string> names = {u"nClick",
                                               u"GetPicture",
                                               u"GetLMPicture",
                                               u"Description",
                                               u"Initialize",
                                               u"UpdateToolStatus",
                                               u"Run",
                                               u"GetToolInfo",
                                               u"RunTool",
                                               u"BeforeExit",
                                               u"DrawingNew",
                                               u"DrawingOpen",
                                               u"DrawingActivate",
                                               u"DrawingDeactivate",
                                               u"DrawingBeforeClose",
                                               u"DrawingBeforeSave",
                                               u"MouseDown",
                                               u"Cancel",
                                               u"UpdateUndo",
                                               u"DoLMCommand",
                                               u"BeforeDoubleClick",
                                               u"MouseUp"};
    std::vector<DISPID> ids = {0x60020000};
    for (DISPID id = 0x60020002; id <= 0x60020016; ++id)
        ids.push_back(id);
    EXPECT_EQ(gx::ole::IdsOf(&figure, names), ids);

    // An event with arguments by reference: the member writes into the caller's VARIANTs.
    VARIANT allows;
    VariantInit(&allows);
    allows.vt = VT_BOOL;
    allows.boolVal = VARIANT_FALSE;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &allows;
    gx::ole::DispatchResult r = gx::ole::DispatchCall(&figure, u"UpdateUndo", DISPATCH_METHOD, {ref});
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(allows.vt, VT_I4);
    EXPECT_EQ(allows.lVal, 26);   // slot 26
    EXPECT_EQ(r.value.vt, VT_I4); // the VARIANT result
    info->Release();
}

TEST(Area, DumpCompilesBackToTheSameLibrary) {
    const auto dir = std::filesystem::path(testing::TempDir()) / ("gx_area_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto [original, again] = gx::ole::DumpRoundTrip(GXIDL_PATH, TYPELIB_FILE, dir.string());
    EXPECT_NE(original, 0u);
    EXPECT_EQ(again, original);
    std::filesystem::remove_all(dir);
}

} // namespace area_test
