// The tool's texts: from the language library, else from the module's own tables in five languages,
// else empty; and the refusals' boxes in the user's language.
#include "driver.h"
#include "localtext.h"

#include "hostfixture.h"

#include <gxwin.h>
#include <langpack.h>
#include <windows.h>

#include <gtest/gtest.h>

namespace {

using regionbool::LoadLocalText;

class LocalText : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        HostClearLanguageTexts();
        regionbool::ReleaseLanguageLibrary();
        gx::ClearMessageBoxLog();
    }
    void TearDown() override {
        HostClearLanguageTexts();
        regionbool::ReleaseLanguageLibrary();
        SetThreadUILanguage(0);
        HostTest::TearDown();
    }
};

TEST_F(LocalText, OwnTablesInFiveLanguages) {
    struct Case {
        LANGID language;
        std::u16string caption, first;
    } cases[] = {
        {0x0407, u"2D Boolesche Operationen", u"Erstes Grafikobjekt w\u00E4hlen"},
        {0x0409, u"2D Boolean Operations", u"Select First graphic"},
        {0x040C, u"Op\u00E9rations bool\u00E9ennes 2D", u"S\u00E9lectionnez le premier graphique"},
        {0x0410, u"Operazioni booleane 2D", u"Selezionare il primo oggetto grafico"},
        {0x0411, u"2D \u30D6\u30FC\u30EB\u6F14\u7B97", u"\u6700\u521D\u306E\u56F3\u5F62\u3092\u9078\u629E\u3057\u3066\u304F\u3060\u3055\u3044"},
        // A language the module has no table for: English.
        {0x0413, u"2D Boolean Operations", u"Select First graphic"},
    };
    for (const Case& c : cases) {
        SetThreadUILanguage(c.language);
        EXPECT_EQ(LoadLocalText(118), c.caption) << std::hex << c.language;
        EXPECT_EQ(LoadLocalText(106), c.first) << std::hex << c.language;
        // Every id of the table has a text in every language.
        for (int32_t id = 101; id <= 138; ++id)
            EXPECT_FALSE(LoadLocalText(id).empty()) << id << " in " << std::hex << c.language;
    }
    SetThreadUILanguage(0x0409);
    // The English texts as written, a space after each full stop.
    EXPECT_EQ(LoadLocalText(117), u"Selected objects are on different WorkPlanes. The operation will be canceled.");
    EXPECT_EQ(LoadLocalText(119), u"Contours of selected objects don't intersect. The operation is discarded.");
    EXPECT_EQ(LoadLocalText(120), u"Boolean2DAdd");
    EXPECT_EQ(LoadLocalText(121), u"Boolean2DIntersect");
    EXPECT_EQ(LoadLocalText(122), u"Boolean2DSubtract");
}

TEST_F(LocalText, LanguageLibraryFirstThenOwnTableThenEmpty) {
    HostSetLanguageText("RegionBoolean.dll", 0x0409, 118, u"From the library");
    HostSetLanguageText("RegionBoolean.dll", 0x0409, 106, u"");                // an empty text
    HostSetLanguageText("RegionBoolean.dll", 0x0409, 500, u"Library only");
    HostSetLanguageText("region_boolean_tests", 0x0409, 138, u"Not this module"); // the name is fixed
    EXPECT_EQ(LoadLocalText(118), u"From the library");
    EXPECT_EQ(LoadLocalText(106), u"Select First graphic");
    EXPECT_EQ(LoadLocalText(500), u"Library only");
    EXPECT_EQ(LoadLocalText(138), u"Select second graphic");
    EXPECT_EQ(LoadLocalText(999), u"");
    // Without the library, or without its export: the own table. The library found is kept: it
    // answers on until it is let go and looked up again, and so is its absence.
    for (const HostLanguageLibrary state : {HostLanguageLibrary::Absent, HostLanguageLibrary::TextExportMissing}) {
        EXPECT_EQ(LoadLocalText(118), u"From the library");
        HostSetLanguageLibrary(state);
        EXPECT_EQ(LoadLocalText(118), u"From the library");
        regionbool::ReleaseLanguageLibrary();
        EXPECT_EQ(LoadLocalText(118), u"2D Boolean Operations");
        EXPECT_EQ(LoadLocalText(500), u"");
        HostSetLanguageLibrary(HostLanguageLibrary::Present);
        EXPECT_EQ(LoadLocalText(118), u"2D Boolean Operations");
        regionbool::ReleaseLanguageLibrary();
    }
    EXPECT_EQ(LoadLocalText(118), u"From the library");
}

TEST_F(LocalText, RefusalBoxInTheUsersLanguage) {
    // Different work planes: a beep and the box, its texts from the tables of the UI language.
    struct Case {
        LANGID language;
        std::u16string caption;
    } cases[] = {
        {0x0407, u"2D Boolesche Operationen"},
        {0x0411, u"2D \u30D6\u30FC\u30EB\u6F14\u7B97"},
    };
    for (const Case& c : cases) {
        SetThreadUILanguage(c.language);
        gx::ClearMessageBoxLog();
        gx::ClearBeepLog();
        regionbool::PlaneFigureState figure;
        regionbool::ToolState tool;
        figure.ToolMode = 0;
        figure.PlanesDiffer = true;
        EXPECT_FALSE(regionbool::RunBoolean(figure, tool));
        const std::vector<gx::MessageBoxRecord> log = gx::MessageBoxLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].wideCaption, c.caption);
        EXPECT_EQ(log[0].wideText, LoadLocalText(117));
        EXPECT_EQ(log[0].type, UINT(MB_OK));
        EXPECT_EQ(gx::BeepLog().size(), 1u);
    }
}

} // namespace
