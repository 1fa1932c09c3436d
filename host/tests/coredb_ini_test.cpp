/*
 * Exercises reading and writing settings in the host INI file, how the home folder that holds it
 * is chosen, and the defaults a new drawing draws from it. Tests put text in place either through
 * the profile calls or by WriteIni, then read it back through Get or look at the variables of a
 * fresh drawing. Because those defaults are read when the drawing is made, the file has to be
 * written before HostDrawingNew is called.
 */
#include "coredb_fixture.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>

namespace {

class IniTest : public HostTest {
protected:
    // Replaces the whole file. The stream is a temporary that closes at the end of its statement,
    // so the text is on disk before the next call reads it.
    void WriteIni(const std::string& text) {
        char path[512];
        AppGetINIFileName(app_, path, sizeof path);
        std::ofstream(path, std::ios::binary) << text;
    }
    // Returns the text up to the first null, which suits a single value but not a list of keys or
    // sections.
    std::string Get(const char* section, const char* key, const char* def, const char* file) {
        char buf[256];
        dbGetPrivateProfileString(section, key, def, buf, sizeof buf, file);
        return buf;
    }
};

TEST_F(IniTest, ReadsAndWritesTheHostIniFile) {
    std::string ini = IniPath();
    EXPECT_EQ(Get("Drawing_Defaults", "$TEXTFONT", "Times New Roman", ini.c_str()), "Times New Roman");
    EXPECT_TRUE(dbWritePrivateProfileString("Drawing_Defaults", "$TEXTFONT", "Arial", ini.c_str()));
    EXPECT_EQ(Get("drawing_defaults", "$textfont", "x", ini.c_str()), "Arial"); // keys are case-insensitive
    EXPECT_TRUE(dbWritePrivateProfileString("DGN_Export", "varV7", "0", ini.c_str()));
    EXPECT_EQ(dbGetPrivateProfileInt("DGN_Export", "varV7", 1, ini.c_str()), 0u);
    // The key is absent, so the default of -1 comes back, as an unsigned value; hence the cast.
    EXPECT_EQ(dbGetPrivateProfileInt("DGN_Export", "DefaultFontIndex", -1, ini.c_str()),
              static_cast<UINT>(-1));
    EXPECT_TRUE(std::filesystem::exists(ini));
}

TEST_F(IniTest, TheHomeFolderAppearsWithTheFirstSettingSaved) {
    const std::string home = home_ + "/later/home";
    HostSetHomeDir(home);
    DrawingStruct* drawing = HostDrawingNew(app_); // reads the drawing defaults
    char path[512];
    AppGetINIFileName(app_, path, sizeof path);
    EXPECT_EQ(Get("Drawing_Defaults", "$LUNAME", "in", nullptr), "in");
    // Must be checked before the write below: neither making a drawing nor reading a setting
    // creates the folder.
    EXPECT_FALSE(std::filesystem::exists(home_ + "/later"));
    // A module that writes the host INI file with the Win32 call gets the folder too.
    EXPECT_TRUE(WritePrivateProfileStringA("Palette", "Shown", "1", path));
    EXPECT_EQ(dbGetPrivateProfileInt("Palette", "Shown", 0, nullptr), 1u);
    HostDrawingClose(&drawing);
}

TEST_F(IniTest, HomeComesFromTheEnvironmentWhenNotSet) {
    HostSetHomeDir("");
    const char* saved = std::getenv("GX_HOME");
    // Copied because the setenv below may invalidate the pointer getenv returned.
    const std::string before = saved ? saved : "";
    setenv("GX_HOME", (home_ + "/env").c_str(), 1);
    EXPECT_EQ(HostGetHomeDir(), home_ + "/env");
    unsetenv("GX_HOME");
    // The suffix is 8 characters long; what comes before it depends on the machine and is not
    // checked.
    EXPECT_EQ(HostGetHomeDir().substr(HostGetHomeDir().size() - 8), "/.gxhost");
    if (saved) setenv("GX_HOME", before.c_str(), 1);
    HostSetHomeDir(home_);
}

TEST_F(IniTest, EmptySectionIsToldApartFromMissingOne) {
    WriteIni("[DGN_Export]\n[Other]\nk=v\n");
    std::string ini = IniPath();
    char keys[256];
    // Listing the keys of a section (null key): an empty section gives nothing, like a missing one,
    // while the section names show which exist.
    EXPECT_EQ(dbGetPrivateProfileString("DGN_Export", nullptr, "", keys, sizeof keys, ini.c_str()), 0u);
    EXPECT_EQ(dbGetPrivateProfileString("Missing", nullptr, "", keys, sizeof keys, ini.c_str()), 0u);
    DWORD n = dbGetPrivateProfileString("Other", nullptr, "", keys, sizeof keys, ini.c_str());
    // The count covers the null after each key but not the one ending the list, so the single key
    // "k" gives 2.
    EXPECT_EQ(std::string(keys, n), std::string("k", 1) + '\0');
    DWORD m = dbGetPrivateProfileString(nullptr, nullptr, "", keys, sizeof keys, ini.c_str());
    // 10 + 1 + 5 + 1 = 17; the length is given because the constructor would otherwise stop at the
    // first null.
    EXPECT_EQ(std::string(keys, m), std::string("DGN_Export\0Other\0", 17));
}

TEST_F(IniTest, NoFileNameMeansTheHostIniFile) {
    EXPECT_TRUE(dbWritePrivateProfileString("S", "k", "v", nullptr));
    EXPECT_EQ(Get("S", "k", "", IniPath().c_str()), "v");
    EXPECT_EQ(Get("S", "k", "", ""), "v");
}

TEST_F(IniTest, NewDrawingTakesItsDefaultsFromTheIni) {
    WriteIni("[Drawing_Defaults]\n$LUNAME=mm\n$TEXTFONT=Courier New\n");
    DrawingStruct* d = HostDrawingNew(app_);
    char buf[64];
    TableGetStringVar(DrawingRecVarTable(d), DRAWING_VAR_UNIT_NAME, buf, sizeof buf);
    EXPECT_STREQ(buf, "mm");
    TableGetStringVar(DrawingRecVarTable(d), DRAWING_VAR_TEXT_FONT, buf, sizeof buf);
    EXPECT_STREQ(buf, "Courier New");
    // The page box is US Letter in the drawing's unit.
    VertexStruct* hi = VertexNewEx();
    ASSERT_TRUE(TableGetVertexVar(DrawingRecVarTable(d), DRAWING_VAR_PAGE_MAX, hi));
    // 8.5 in x 25.4 = 215.9 mm, and 11 in x 25.4 = 279.4 mm.
    EXPECT_DOUBLE_EQ(VertexGetX(hi), 215.9);
    EXPECT_DOUBLE_EQ(VertexGetY(hi), 279.4);
    VertexDispose(&hi);
    HostDrawingClose(&d);
}

TEST_F(IniTest, NewDrawingDefaultsWithoutIni) {
    DrawingStruct* d = HostDrawingNew(app_);
    char buf[64];
    TableGetStringVar(DrawingRecVarTable(d), DRAWING_VAR_UNIT_NAME, buf, sizeof buf);
    EXPECT_STREQ(buf, "in");
    TableGetStringVar(DrawingRecVarTable(d), DRAWING_VAR_TEXT_FONT, buf, sizeof buf);
    char def[64];
    // Asked of the font code rather than spelled out, so the test holds whatever the default font
    // is.
    FontGetName(nullptr, FontGetDefaultId(), def, sizeof def);
    EXPECT_STREQ(buf, def);
    HostDrawingClose(&d);
}

} // namespace
