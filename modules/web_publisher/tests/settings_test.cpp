// The publish settings: defaults, load and save over the profile section, the recent folders and the
// format list from the host's filters with the viewer defaults.
#include "webpubfixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace settings_test {

class Settings : public webpubtest::PublisherDrawing {
protected:
    void SetUp() override {
        PublisherDrawing::SetUp();
        AddUsualFilters();
    }
    // Settings attached to the drawing and loaded.
    void Load(CIniSetting& s) const {
        ASSERT_TRUE(s.Attach(drawing_));
        ASSERT_TRUE(s.Load());
    }
    static std::string Exts(const CIniSetting& s, bool enabledOnly) {
        std::string out;
        for (INT_PTR i = 0; i < s.m_aFilters.GetSize(); ++i)
            if (!enabledOnly || s.m_aFilters[i].bEnabled) out += std::string(s.m_aFilters[i].strExt) + " ";
        return out;
    }
    // The keys of the section in file order.
    std::vector<std::string> KeysInFileOrder() const {
        std::ifstream in(profile_);
        std::vector<std::string> keys;
        std::string line;
        bool inSection = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[') {
                inSection = line.rfind("[PUBLISH TO WEB]", 0) == 0;
                continue;
            }
            const size_t eq = line.find('=');
            if (inSection && eq != std::string::npos) keys.push_back(line.substr(0, eq));
        }
        return keys;
    }
};

TEST_F(Settings, AttachNeedsADrawingWithAnApplication) {
    CIniSetting s;
    EXPECT_FALSE(s.Attach(nullptr));
    EXPECT_EQ(s.m_pApp, nullptr);
    ASSERT_TRUE(s.Attach(drawing_));
    EXPECT_NE(s.m_pApp, nullptr);
    EXPECT_EQ(std::string(s.m_strFile), profile_);
    EXPECT_EQ(std::string(s.m_strSection), "PUBLISH TO WEB");
    EXPECT_EQ(std::string(s.m_strAppPath), TextOf(app_object_, u"Path"));
}

// Booleans, sizes and colours over the section as a user's profile may hold it.
TEST_F(Settings, LoadsKeysWithTheirDefaults) {
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;
        BOOL view, all, full;
        int mainX, mainY, custX, custY, maxX, maxY;
        COLORREF text, back;
    };
    const Row rows[] = {
        {"no section", {}, 1, 1, 0, 700, 600, 700, 600, 16000, 16000, 0, 0xFFFFFF},
        {"seven is true", {{"ALLINONEPAGE", "7"}, {"VIEWINBROWSER", "0"}, {"SUMBNAILMODE", "-3"}},
         0, 1, 1, 700, 600, 700, 600, 16000, 16000, 0, 0xFFFFFF},
        {"sizes and colours",
         {{"MAINSIZEX", "320"}, {"MAINSIZEY", "2"}, {"CUSTSIZEX", "99999"}, {"CUSTSIZEY", "-5"}, {"MAXSIZEX", "800"},
          {"MAXSIZEY", "900"}, {"TEXTCOLOR", "255"}, {"BACKCOLOR", "65280"}},
         1, 1, 0, 320, 2, 99999, -5, 800, 900, 255, 65280},
        {"numbers that do not parse", {{"MAINSIZEX", "wide"}, {"ALLINONEPAGE", "yes"}},
         1, 1, 0, 700, 600, 700, 600, 16000, 16000, 0, 0xFFFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(profile_);
        for (const auto& [key, value] : row.keys)
            Put(key, value);
        CIniSetting s;
        Load(s);
        EXPECT_EQ(s.m_bViewInBrowser, row.view);
        EXPECT_EQ(s.m_bAllInOnePage, row.all);
        EXPECT_EQ(s.m_bFullSized, row.full);
        EXPECT_EQ(s.m_nMainX, row.mainX);
        EXPECT_EQ(s.m_nMainY, row.mainY);
        EXPECT_EQ(s.m_nCustX, row.custX);
        EXPECT_EQ(s.m_nCustY, row.custY);
        EXPECT_EQ(s.m_nMaxX, row.maxX);
        EXPECT_EQ(s.m_nMaxY, row.maxY);
        EXPECT_EQ(s.m_clrText, row.text);
        EXPECT_EQ(s.m_clrBack, row.back);
    }
}

// Profile access: -1 counts as no key, a bool is 1 for any non-zero number, an empty value gives the
// default, and a value of any length is read whole.
TEST_F(Settings, ProfileAccess) {
    CProfile p;
    ASSERT_TRUE(p.Init(profile_.c_str(), "PUBLISH TO WEB"));
    Put("MINUS", "-1");
    Put("SEVEN", "7");
    Put("EMPTY", "");
    const std::string folder = "/srv/" + std::string(600, 'f') + "/pages";
    Put("LONG", folder.c_str());
    EXPECT_FALSE(p.HasKey("MINUS"));
    EXPECT_FALSE(p.HasKey("ABSENT"));
    EXPECT_TRUE(p.HasKey("SEVEN"));
    EXPECT_EQ(p.GetBool("SEVEN", 0), 1);
    EXPECT_EQ(p.GetBool("MINUS", 0), 1);
    EXPECT_EQ(p.GetBool("ABSENT", 0), 0);
    EXPECT_EQ(p.GetInt("SEVEN", 0), 7);
    EXPECT_EQ(std::string(p.GetString("EMPTY", "fallback")), "fallback");
    EXPECT_EQ(std::string(p.GetString("ABSENT")), "");
    EXPECT_EQ(std::string(p.GetString("LONG")), folder);
    for (const size_t length : {size_t(258), size_t(259), size_t(260), size_t(519), size_t(520)}) {
        const std::string exact(length, 'x');
        Put("EXACT", exact.c_str());
        EXPECT_EQ(std::string(p.GetString("EXACT")), exact) << length;
    }
    p.WriteBool("FLAG", 9);
    p.WriteInt("NUMBER", -42);
    EXPECT_EQ(Read("FLAG"), "1");
    EXPECT_EQ(Read("NUMBER"), "-42");
}

TEST_F(Settings, ExtractExtension) {
    const std::pair<const char*, const char*> rows[] = {
        {"Drawing Web Format (*.DWF)|*.DWF|", "DWF"},
        {"Pictures (*.jpg)", "jpg"},
        {"no pattern at all", ""},
        {"(*.PNG", "PNG"},
        {"*.)", ""},
        {"a*.b*.c)", "b*.c"},
        {"", ""},
    };
    for (const auto& [text, ext] : rows)
        EXPECT_EQ(std::string(ExtractExtension(text)), ext) << text;
}

// The host's export formats, without temporary files and repeats, with the viewer defaults when the
// profile enables none.
TEST_F(Settings, FormatsAndTheirDefaults) {
    {
        CIniSetting s;
        Load(s);
        EXPECT_EQ(Exts(s, false), "JPG GIF PNG DWF WRL MTX BMP ");
        EXPECT_EQ(Exts(s, true), "JPG GIF PNG DWF WRL MTX ");
        const KVFiltrRecord& dwf = s.m_aFilters[s.FindFormat("DWF")];
        EXPECT_EQ(std::string(dwf.strClassId), "B2BE75F3-9197-11CF-ABF4-08000996E931");
        EXPECT_EQ(std::string(dwf.strFileParam), "Filename");
        EXPECT_FALSE(dwf.strCodeBase.IsEmpty());
        EXPECT_FALSE(dwf.strPluginsPage.IsEmpty());
        EXPECT_TRUE(dwf.strParamString.IsEmpty());
        const KVFiltrRecord& wrl = s.m_aFilters[s.FindFormat("WRL")];
        EXPECT_EQ(std::string(wrl.strClassId), "90A7533D-88FE-11D0-9DBE-0000C0411FC3");
        EXPECT_EQ(std::string(wrl.strFileParam), "World");
        EXPECT_TRUE(wrl.strCodeBase.IsEmpty());
        const KVFiltrRecord& mtx = s.m_aFilters[s.FindFormat("MTX")];
        EXPECT_EQ(std::string(mtx.strClassId), "03F998B2-0E00-11D3-A498-00104B6EB52E");
        EXPECT_EQ(std::string(mtx.strFileParam), "Source");
        EXPECT_EQ(std::string(mtx.strPluginsPage), std::string(wrl.strPluginsPage));
        EXPECT_NE(std::string(mtx.strParamString).find("SceneComponent.mtc"), std::string::npos);
        EXPECT_TRUE(s.m_aFilters[s.FindFormat("JPG")].strClassId.IsEmpty());
        EXPECT_EQ(s.FindFormat("jpg"), -1);
        EXPECT_EQ(s.FindFormat("BMP"), 6);
    }
    // One enabled format: no defaults. A key of -1 is no key: its viewer keys are not read.
    Put("PNG", "1");
    Put("DWF", "-1");
    Put("DWF_SRV", "kept");
    Put("BMP", "0");
    Put("BMP_SRV", "{viewer}");
    {
        CIniSetting s;
        Load(s);
        EXPECT_EQ(Exts(s, true), "PNG ");
        EXPECT_TRUE(s.m_aFilters[s.FindFormat("DWF")].strClassId.IsEmpty());
        EXPECT_EQ(std::string(s.m_aFilters[s.FindFormat("BMP")].strClassId), "{viewer}");
    }
    // No format enabled, a viewer string kept: the defaults fill only their own fields.
    Put("PNG", "0");
    Put("WRL", "0");
    Put("WRL_CODEBASE", "here/vrml.cab");
    Put("WRL_SRV", "mine");
    {
        CIniSetting s;
        Load(s);
        const KVFiltrRecord& wrl = s.m_aFilters[s.FindFormat("WRL")];
        EXPECT_EQ(wrl.bEnabled, 1);
        EXPECT_EQ(std::string(wrl.strCodeBase), "here/vrml.cab");
        EXPECT_EQ(std::string(wrl.strClassId), "90A7533D-88FE-11D0-9DBE-0000C0411FC3");
    }
}

// A host without the viewer formats: only the raster defaults.
TEST_F(Settings, DefaultsOnlyForOfferedFormats) {
    // The drawing held keeps its Application: let go of it first, so that a new one starts.
    if (drawing_) drawing_->Release();
    drawing_ = nullptr;
    HostResetApplication();
    ReleaseApplication();
    CreateApplication();
    IDispatch* drawing = Obj(Obj(app_object_, u"Drawings"), u"Add");
    ASSERT_EQ(drawing->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&drawing_)), S_OK);
    AddFilter("GX.GIF", "GIF");
    AddFilter("GX.DWG", "DWG");
    CIniSetting s;
    Load(s);
    EXPECT_EQ(Exts(s, true), "GIF ");
}

// Save: every key in its order, the folders that are set, and only formats that are enabled or hold
// a viewer string, without empty viewer keys; what it saved loads back the same.
TEST_F(Settings, SaveWritesInOrderAndLoadsBack) {
    Put("Path3", "/earlier/three");
    Put("Path4", "/earlier/four");
    CIniSetting s;
    Load(s);
    s.m_bAllInOnePage = 7;
    s.m_nMainX = 640;
    s.m_clrText = 0x123456;
    s.m_strPath[0] = "/pages/first";
    s.m_strPath[1] = "/pages/second";
    s.m_strPath[2] = "";
    s.m_strPath[3] = "/pages/fourth";
    s.m_aFilters[s.FindFormat("GIF")].bEnabled = 0;
    ASSERT_TRUE(s.Save());
    const std::vector<std::string> expected = {
        "Path3", "Path4", "VIEWINBROWSER", "ALLINONEPAGE", "SUMBNAILMODE", "MAINSIZEX", "MAINSIZEY", "CUSTSIZEX",
        "CUSTSIZEY", "MAXSIZEX", "MAXSIZEY", "TEXTCOLOR", "BACKCOLOR", "Path1", "Path2", "JPG", "PNG", "DWF",
        "DWF_SRV", "DWF_FILEPARAM", "DWF_CODEBASE", "DWF_PLUGPAGE", "WRL", "WRL_SRV", "WRL_FILEPARAM",
        "WRL_PLUGPAGE", "MTX", "MTX_SRV", "MTX_FILEPARAM", "MTX_CODEBASE", "MTX_PLUGPAGE", "MTX_PARAMSTRING"};
    EXPECT_EQ(KeysInFileOrder(), expected);
    EXPECT_EQ(Read("ALLINONEPAGE"), "1");
    EXPECT_EQ(Read("TEXTCOLOR"), std::to_string(0x123456));
    EXPECT_EQ(Read("BACKCOLOR"), "16777215");
    EXPECT_EQ(Read("Path3"), "/earlier/three");
    EXPECT_EQ(Read("DWF"), "1");
    EXPECT_EQ(Read("GIF"), "<none>");
    EXPECT_EQ(Read("DWF_PARAMSTRING"), "<none>");

    CIniSetting again;
    Load(again);
    EXPECT_EQ(again.m_bAllInOnePage, 1);
    EXPECT_EQ(again.m_nMainX, 640);
    EXPECT_EQ(again.m_clrText, COLORREF(0x123456));
    EXPECT_EQ(std::string(again.m_strPath[0]), "/pages/first");
    EXPECT_EQ(std::string(again.m_strPath[2]), "/earlier/three");
    EXPECT_EQ(std::string(again.m_strPath[3]), "/pages/fourth");
    EXPECT_EQ(Exts(again, true), "JPG PNG DWF WRL MTX ");
    EXPECT_EQ(std::string(again.m_aFilters[again.FindFormat("MTX")].strParamString),
              std::string(s.m_aFilters[s.FindFormat("MTX")].strParamString));
}

// An empty first folder writes no Path1 and leaves the one before.
TEST_F(Settings, EmptyFirstFolderKeepsPathOne) {
    Put("Path1", "/before");
    CIniSetting s;
    Load(s);
    s.m_strPath[0] = "";
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(Read("Path1"), "/before");
}

} // namespace settings_test
