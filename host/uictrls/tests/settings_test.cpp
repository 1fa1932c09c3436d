// The settings store of the controls (ini strings, column and tree settings) and the registered
// messages.
#include <uictrls.h>
#include <uictrls/inistring.h>

#include <hostfixture.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The path is asked from the current application on each call, so it belongs to whichever
// application is current at that moment.
std::string UiHostIni() {
    char path[4096] = "";
    AppGetINIFileName(AppGetCurrentApp(), path, sizeof path);
    return path;
}

// Reads through the profile API directly, not through LoadIniString, so a mistake shared by the
// save and load helpers cannot hide itself. The default text "<missing>" tells an absent key from
// one stored with an empty value.
std::string UiReadRaw(const std::string& file, const char* section, const char* key) {
    char value[1024] = "";
    GetPrivateProfileStringA(section, key, "<missing>", value, sizeof value, file.c_str());
    return value;
}

} // namespace

class IniStrings : public HostTest {};

// A null file name and an empty one both lead to the host's settings file, while a real path is
// used as given.
TEST_F(IniStrings, DefaultStoreIsTheHostSettingsFile) {
    const std::string own = (home_ / "own.ini").string();
    struct Row {
        const char* file;
        std::string where;
    } rows[] = {{nullptr, UiHostIni()}, {"", UiHostIni()}, {own.c_str(), own}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        ASSERT_TRUE(SaveIniString("Model Explorer-Options", "m_fSplit", "0.250000", row.file));
        // A load with the same file argument would succeed even if both helpers picked the wrong
        // file. The raw read from row.where settles where the value landed.
        EXPECT_EQ(UiReadRaw(row.where, "Model Explorer-Options", "m_fSplit"), "0.250000");
        // Starts non-empty, so a load that reports success without writing cannot pass the
        // comparison.
        char buffer[256] = "x";
        EXPECT_TRUE(LoadIniString("Model Explorer-Options", "m_fSplit", buffer, 255, row.file));
        EXPECT_STREQ(buffer, "0.250000");
    }
}

// The size passed to LoadIniString counts the terminator: of the 600 stored characters, size 256
// returns 255, size 1 returns an empty string and size 1000 returns them all. A key stored empty
// is still found, unlike a missing one.
TEST_F(IniStrings, MissingKeysAndLongValues) {
    const std::string longValue(600, 'v');
    ASSERT_TRUE(SaveIniString("S", "long", longValue.c_str()));
    ASSERT_TRUE(SaveIniString("S", "empty", ""));
    struct Row {
        const char* key;
        int size;
        BOOL found;
        std::string text;
    } rows[] = {
        {"missing", 256, FALSE, ""},
        {"empty", 256, TRUE, ""},
        {"long", 256, TRUE, std::string(255, 'v')}, // cut and terminated
        {"long", 1, TRUE, ""},
        {"long", 1000, TRUE, longValue},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " " + std::to_string(row.size));
        // One character more than the largest size in the table, so buffer[row.size] is a valid
        // index even for 1000.
        std::string buffer(1001, '#');
        EXPECT_EQ(LoadIniString("S", row.key, buffer.data(), row.size), row.found);
        // The buffer is full of '#', so the missing key's empty text shows that a failed load
        // still writes a terminator.
        EXPECT_EQ(std::string(buffer.c_str()), row.text);
        EXPECT_EQ(buffer[static_cast<size_t>(row.size)], '#'); // nothing written past the buffer
    }
    EXPECT_TRUE(LoadIniString("S", "long", nullptr, 0)); // found, nothing copied
}

TEST_F(IniStrings, StringArraysServeAsFiles) {
    CStringArray lines;
    const CString file = StringArrayFileName(&lines);
    // The name made for the array goes where a file path would, and the same name must be given to
    // the load for it to find the value.
    ASSERT_TRUE(SaveIniString("Sec", "Key", "value", file));
    char buffer[16];
    EXPECT_TRUE(LoadIniString("Sec", "Key", buffer, sizeof buffer, file));
    EXPECT_STREQ(buffer, "value");
    // The host's file must not have received the key, which rules out a silent fall back to the
    // default store.
    EXPECT_EQ(UiReadRaw(UiHostIni(), "Sec", "Key"), "<missing>");
    // The array is a local, so its registration ends before it goes out of scope.
    RemoveStringArray(&lines);
}

// RegisterWindowMessage gives the same number for the same string, so equality here proves the
// exact text each message was registered under.
TEST(RegisteredMessages, AreRegisteredByName) {
    EXPECT_EQ(WM_DRAWTHUMBNAIL, RegisterWindowMessageA("WM_DRAWTHUMBNAIL"));
    EXPECT_EQ(WM_GET_EXT_PROPINFO, RegisterWindowMessageA("WM_GET_EXT_PROPINFO"));
    // Registered messages are numbered from 0xC000 to 0xFFFF, and a failed registration gives 0.
    EXPECT_GE(WM_DRAWTHUMBNAIL, 0xC000u);
    EXPECT_NE(WM_DRAWTHUMBNAIL, WM_GET_EXT_PROPINFO);
    EXPECT_NE(WM_DRAWTHUMBNAIL, WM_NOBJECT_NOTIFY);
}

class ControlsSettingsStore : public HostTest {};

TEST_F(ControlsSettingsStore, RoundTrip) {
    CControlsSettings saved;
    saved.Add("Name", 0, 120, 0, 0, 0);
    // The stored entry separates its fields with commas, so a name with a comma and outer spaces
    // shows that the name survives intact. The last number has its top bit set and must not be cut
    // or change sign.
    saved.Add(" Visible, Color ", 3, 64, 16, 1, 0xABCDEF01);
    saved.Add("Hidden", -1, 0, 0, 1, 0);
    ASSERT_TRUE(saved.Save("Model Explorer-Controls"));

    CControlsSettings loaded;
    // Load replaces the list: had it appended, the size would be 4 instead of 3.
    loaded.Add("stale", 1, 1, 1, 1, 1);
    ASSERT_TRUE(loaded.Load("Model Explorer-Controls"));
    // Stops the test on a mismatch, since the loop below indexes both lists by the saved size.
    ASSERT_EQ(loaded.GetSize(), saved.GetSize());
    for (int i = 0; i < saved.GetSize(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(loaded.GetAt(i).strName, saved.GetAt(i).strName);
        EXPECT_EQ(loaded.GetAt(i).nIndex, saved.GetAt(i).nIndex);
        EXPECT_EQ(loaded.GetAt(i).cx, saved.GetAt(i).cx);
        EXPECT_EQ(loaded.GetAt(i).cy, saved.GetAt(i).cy);
        EXPECT_EQ(loaded.GetAt(i).dwFlags, saved.GetAt(i).dwFlags);
        EXPECT_EQ(loaded.GetAt(i).dwData, saved.GetAt(i).dwData);
    }
    // A shorter list saved over a longer one reads back alone.
    CControlsSettings one;
    // One entry goes over the three saved above, in the same section. Neither the old entries in
    // the file nor those in the loaded list may show up again.
    one.Add("Only", 0, 10, 0, 0, 0);
    ASSERT_TRUE(one.Save("Model Explorer-Controls"));
    ASSERT_TRUE(loaded.Load("Model Explorer-Controls"));
    ASSERT_EQ(loaded.GetSize(), 1);
    EXPECT_STREQ(loaded.GetAt(0).strName, "Only");
}

TEST_F(ControlsSettingsStore, UserEditedEntriesAreClampedOrSkipped) {
    const std::string ini = UiHostIni();
    const char* section = "P-Controls";
    // The fields after the 300 characters are well formed, so only the length of the name can get
    // this entry rejected.
    const std::string longName = std::string(300, 'n') + ",00000000,00000010,00000000,00000000,0";
    struct Raw {
        const char* key;
        const char* value;
    } raws[] = {
        {"Count", "7"},
        {"Entry0", "Wide,00000000,7FFFFFFF,00000000,00000000,0"},  // clamped to the largest extent
        {"Entry1", "Negative,00000001,FFFFFF00,FFFFFFFF,00000001,0"}, // clamped to 0
        {"Entry2", "garbage"},
        {"Entry3", "Short,1,2"},
        {"Entry4", "Far,7FFFFFFF,00000010,00000000,00000000,0"}, // a position beyond any list
        {"Entry5", longName.c_str()}, // a name longer than any column's
        // Entry6 missing
    };
    for (const Raw& raw : raws)
        ASSERT_TRUE(WritePrivateProfileStringA(section, raw.key, raw.value, ini.c_str()));
    CControlsSettings loaded;
    ASSERT_TRUE(loaded.Load(section));
    // Of the seven counted entries, Wide, Negative and Far remain. The unparsable, short, overlong
    // and missing ones are skipped without ending the load, so Far, stored as Entry4, ends up at
    // index 2.
    ASSERT_EQ(loaded.GetSize(), 3);
    EXPECT_STREQ(loaded.GetAt(0).strName, "Wide");
    EXPECT_EQ(loaded.GetAt(0).cx, CControlsSettings::kMaxExtent);
    EXPECT_STREQ(loaded.GetAt(1).strName, "Negative");
    // Extents are read as signed 32-bit numbers: FFFFFF00 is -256 and FFFFFFFF is -1, and both
    // become 0.
    EXPECT_EQ(loaded.GetAt(1).cx, 0);
    EXPECT_EQ(loaded.GetAt(1).cy, 0);
    EXPECT_EQ(loaded.GetAt(1).dwFlags, 1u);
    // The position 7FFFFFFF is pulled back to the last valid one, and the entry is kept.
    EXPECT_EQ(loaded.GetAt(2).nIndex, CControlsSettings::kMaxEntries - 1);

    // No usable count: FALSE and the entries stay; a huge count reads what is there.
    for (const char* count : {"", "abc", "-3", "12x"}) {
        SCOPED_TRACE(count);
        // The whole text has to be a number, so "12x" is refused and not read as 12.
        ASSERT_TRUE(WritePrivateProfileStringA(section, "Count", count, ini.c_str()));
        EXPECT_FALSE(loaded.Load(section));
        EXPECT_EQ(loaded.GetSize(), 3);
    }
    // This count does not fit in 32 bits, yet it is accepted, and the result is the same three
    // entries as with a count of 7.
    ASSERT_TRUE(WritePrivateProfileStringA(section, "Count", "99999999999999", ini.c_str()));
    EXPECT_TRUE(loaded.Load(section));
    EXPECT_EQ(loaded.GetSize(), 3);
    // A section that does not exist has no count, so it fails like an unusable one.
    EXPECT_FALSE(loaded.Load("No such section"));
}
