// The drawing spaces over model and paper drawings, the page record's defaults, the first folder
// from "$PUBLISHTOHTML", and the object model's members the publisher calls, pinned.
#include "webpubfixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace spaces_test {

class Spaces : public webpubtest::PublisherDrawing {};

// The model space is 0; the paper spaces walk in host order; switching goes through paper space mode.
TEST_F(Spaces, WalkNamesAndSwitches) {
    const LONG first = DrawingGetFirstPrintSpace(host_);
    ASSERT_NE(first, 0);
    DrawingSetPrintSpaceName(host_, first, "Sheet 1");
    const LONG second = AddPaperSpace("Sheet 2");
    CDrawingWorkSpaces spaces(drawing_);
    EXPECT_EQ(spaces.Handle(), host_);
    std::vector<std::string> names;
    for (LONG id = spaces.GetFirstSpace(); id; id = spaces.GetNextSpace(id))
        names.push_back(std::string(spaces.GetSpaceName(id)));
    EXPECT_EQ(names, (std::vector<std::string>{"Sheet 1", "Sheet 2"}));
    EXPECT_EQ(spaces.GetSpaceId("Sheet 2"), second);
    EXPECT_EQ(spaces.GetSpaceId("Model space"), 0);
    EXPECT_EQ(std::string(spaces.GetSpaceName(9999)), "");

    // A drawing in model space answers 0; a paper space is switched to through paper space mode.
    DrawingSetSpaceMode(host_, 1, 0, 0);
    EXPECT_EQ(spaces.GetActiveSpace(), 0);
    spaces.SetActiveSpace(second);
    EXPECT_EQ(DrawingGetSpaceMode(host_), 0);
    EXPECT_EQ(spaces.GetActiveSpace(), second);
    EXPECT_EQ(DrawingGetActivePaperSpace(host_), second);
    spaces.SetActiveSpace(first);
    EXPECT_EQ(spaces.GetActiveSpace(), first);
    spaces.SetActiveSpace(0);
    EXPECT_NE(DrawingGetSpaceMode(host_), 0);
    EXPECT_EQ(spaces.GetActiveSpace(), 0);

    CDrawingWorkSpaces none(nullptr);
    EXPECT_EQ(none.GetFirstSpace(), 0);
    EXPECT_EQ(none.GetActiveSpace(), 0);
}

TEST_F(Spaces, PageRecordDefaults) {
    const WebPageRecord r;
    EXPECT_EQ(r.bIncludeText, 1);
    EXPECT_EQ(r.nTextPosition, 3);
    EXPECT_EQ(r.nWidth, 700);
    EXPECT_EQ(r.nHeight, 600);
    EXPECT_TRUE(r.IsRaster());
}

// "$PUBLISHTOHTML": empty gives an empty first folder without reading Path1; a value starting with
// ".." is made full against the current directory; a folder of any length is saved whole in Path1.
TEST_F(Spaces, FirstFolderFromTheApplicationProperty) {
    Put("Path1", "/from/profile");
    {
        CIniSetting s;
        ASSERT_TRUE(s.Attach(drawing_));
        ASSERT_TRUE(s.Load());
        EXPECT_EQ(std::string(s.m_strPath[0]), "");
    }
    const std::filesystem::path work = home_ / "Work";
    std::filesystem::create_directories(work);
    char before[4096] = {};
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(work.c_str()), 0);
    SetPublishFolderProperty("../Web");
    {
        CIniSetting s;
        ASSERT_TRUE(s.Attach(drawing_));
        ASSERT_TRUE(s.Load());
        EXPECT_EQ(std::string(s.m_strPath[0]), (home_ / "Web").string());
    }
    ASSERT_EQ(chdir(before), 0);
    const std::string longFolder = "/srv/" + std::string(700, 'w') + "/site";
    {
        CIniSetting s;
        ASSERT_TRUE(s.Attach(drawing_));
        ASSERT_TRUE(s.Load());
        s.m_strPath[0] = longFolder.c_str();
        ASSERT_TRUE(s.Save());
    }
    EXPECT_EQ(Read("Path1"), longFolder);
    // The property as the object model keeps it (cut by its own storage).
    EXPECT_EQ(PublishFolderProperty().substr(0, 200), longFolder.substr(0, 200));
}

// The members the publisher calls, as a script meets them: the Drawing's Application and _Handle,
// the Application's ProfileName, Path, Properties with "$PUBLISHTOHTML", Filters with Count, Item by
// index and FilterString, and Help by context id.
TEST_F(Spaces, MembersThePublisherCalls) {
    IDispatch* app = Obj(reinterpret_cast<IDispatch*>(drawing_), u"Application");
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(TextOf(app, u"ProfileName").empty());
    EXPECT_EQ(TextOf(app, u"ProfileName"), profile_);
    EXPECT_FALSE(TextOf(app, u"Path").empty());
    EXPECT_NE(Long(reinterpret_cast<IDispatch*>(drawing_), u"_Handle"), 0);
    // The property exists, empty at first, and keeps a text put into it.
    EXPECT_EQ(PublishFolderProperty(), "");
    SetPublishFolderProperty("/pages");
    EXPECT_EQ(PublishFolderProperty(), "/pages");
    // Filters: Count and Item by a VT_I4 index give the filter strings in table order.
    AddFilter("GX.SLW", "SLW");
    AddFilter("GX.ODD", "ODD", "Odd files without a pattern");
    IDispatch* filters = Obj(app, u"Filters");
    ASSERT_EQ(Long(filters, u"Count"), 2);
    EXPECT_EQ(TextOf(Obj(filters, u"Item", {moduletest::VarI4(0)}), u"FilterString"), "Pictures (*.SLW)|*.SLW|");
    EXPECT_EQ(TextOf(Obj(filters, u"Item", {moduletest::VarI4(1)}), u"FilterString"), "Odd files without a pattern");
    // Help with no file and a VT_I4 context reaches the host.
    HostClearSlotCalls();
    VARIANT missing = moduletest::VarMissing(), context = moduletest::VarI4(20001);
    EXPECT_EQ(app_object_->Help(&missing, &context), S_OK);
    bool helped = false;
    for (const HostSlotCall& call : HostSlotCalls())
        if (call.slot == 52 && !call.args.empty() && call.args[0] == 20001) helped = true;
    EXPECT_TRUE(helped);
}

} // namespace spaces_test
