// The palette's settings: defaults on a fresh INI file, the read rules of counts, states, mode and
// theme, values that fill the read buffer, the settings object, and what python's configparser reads.
#include "palettesettings.h"

#include <coredb.h>
#include <hostfixture.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace tpsettings {

// A load or save given no settings object uses this same file, so the tests can seed it, delete it
// or read it back directly. The path comes from app_, so it is valid only once the fixture has set
// up the application.
std::string Ini(AppStruct* app) {
    char path[4096] = "";
    AppGetINIFileName(app, path, sizeof path);
    return path;
}

// Opening the stream truncates the file, so nothing of an earlier case remains. Binary mode keeps
// "\r" and "\n" exactly as given, and the temporary stream closes at the end of the statement, so
// the text is on disk before the next load.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// With the default "" a missing key and an empty value look the same. Pass another default, such
// as "none", to prove that a key is absent.
std::string Value(const std::string& ini, const char* section, const char* key, const char* def = "") {
    char buffer[4096];
    dbGetPrivateProfileString(section, key, def, buffer, sizeof buffer, ini.c_str());
    return buffer;
}

// A settings object over a map, answering a value longer than any buffer for the key "long".
class MapSettings final : public IHostSettings {
public:
    HRESULT _slot0() override { return E_NOTIMPL; }
    HRESULT _slot1() override { return E_NOTIMPL; }
    // Entries are keyed "section/key", for example "TP_Template-0/Name", and the tests fill and
    // inspect the map in the same form. The pointers become std::string, so none of them may be
    // null.
    HRESULT WriteString(const char* section, const char* key, const char* value) override {
        values[std::string(section) + "/" + key] = value;
        return S_OK;
    }
    HRESULT _slot3() override { return E_NOTIMPL; }
    HRESULT _slot4() override { return E_NOTIMPL; }
    // The pointer returned refers to last and holds only until the next ReadString, so a caller
    // has to copy the text before it reads another key. A missing key gives back def, which must
    // not be null.
    const char* ReadString(const char* section, const char* key, const char* def) override {
        ++reads;
        const auto found = values.find(std::string(section) + "/" + key);
        last = found == values.end() ? def : found->second;
        return last.c_str();
    }
    std::map<std::string, std::string> values;
    std::string last;
    // Counts hits and misses alike, which lets a test measure how many questions a load asks.
    int reads = 0;
};

// Adds nothing of its own: app_ and home_, used by the tests below, come from HostTest.
class SettingsTest : public HostTest {};

TEST_F(SettingsTest, FreshIniGivesTheDefaultsAndSavesThem) {
    CPaletteSettings s;
    s.LoadPaletteSettings(nullptr);
    ASSERT_EQ(s.m_templates.size(), 4u);
    EXPECT_EQ(std::string(s.m_current), "Sketch");
    EXPECT_EQ(s.m_mode, 0);
    EXPECT_EQ(s.m_theme, 2);
    const CPanelTemplate& sketch = s.m_templates[0];
    ASSERT_EQ(sketch.m_panels.size(), 10u);
    // Only bit 0 of a state is taken as open here, so a state of 3 would count as open too.
    std::string open;
    for (size_t j = 0; j < sketch.m_panels.size(); ++j)
        if (sketch.m_states[j] & 1) open += std::string(sketch.m_panels[j]) + ";";
    EXPECT_EQ(open, "Snap Modes;Line;Circle/Ellipse;Constraints;");
    EXPECT_EQ(std::string(s.m_templates[2].m_panels[2]), "Boolean & Facet");
    EXPECT_EQ(std::string(s.m_templates[3].m_name), "3D Scene");

    s.SavePaletteSettings(nullptr);
    const std::string ini = Ini(app_);
    EXPECT_EQ(Value(ini, "ToolPal_Templates", "TemplatesCount"), "4");
    EXPECT_EQ(Value(ini, "ToolPal_Templates", "Current"), "Sketch");
    // "Thene" is the spelling of the key in the file. Under any other spelling a stored theme
    // would not be found again.
    EXPECT_EQ(Value(ini, "ToolPal_Templates", "Thene"), "2");
    EXPECT_EQ(Value(ini, "TP_Template-1", "Name"), "Modify");
    // Positions count from 0, so the eighth of the ten panels has the key "7" for its name and
    // "State7" for its state.
    EXPECT_EQ(Value(ini, "TP_Template-0", "7"), "Constraints");
    EXPECT_EQ(Value(ini, "TP_Template-0", "State7"), "1");
}

// Each case: the INI text and the templates read, "name: panel=state ..." per template, then the current
// name, mode and theme.
TEST_F(SettingsTest, ReadRules) {
    struct Case {
        const char* what;
        const char* ini;
        const char* expected;
    };
    // In the second case -7 counts as no state, and the fallback opens position 0 only. That
    // position is the skipped empty name, so Arc at position 1 gets 0, while Point keeps its whole
    // value 3. Mode 3 and theme 13 go back to the defaults 0 and 2 and are not clamped to the
    // nearest limit. In the huge case the panels at 5 and 70000 close up into two neighbours, Line
    // stays 0 because the section does have a state key, and "012" is not taken as position 12.
    const Case cases[] = {
        {"no state keys: the first panel opens",
         "[ToolPal_Templates]\nTemplatesCount=1\n[TP_Template-0]\nName=A\nCount=2\n0=Line\n1=Arc\n",
         "A: Line=1 Arc=0 | A 0 2"},
        {"a negative state opens position 0 only; empty panel names are skipped",
         "[ToolPal_Templates]\nTemplatesCount=1\nCurrent=A\nMode=2\nThene=6\n[TP_Template-0]\nName=A\nCount=3\n0=\n"
         "1=Arc\nState1=-7\n2=Point\nState2=3\n",
         "A: Arc=0 Point=3 | A 2 6"},
        {"a template without panels is dropped; an empty current takes the first",
         "[ToolPal_Templates]\nTemplatesCount=2\n[TP_Template-0]\nName=Empty\nCount=0\n0=Line\n[TP_Template-1]\n"
         "Name=B\nCount=1\n0=Line\n",
         "B: Line=1 | B 0 2"},
        {"mode and theme outside their ranges",
         "[ToolPal_Templates]\nTemplatesCount=1\nMode=3\nThene=13\n[TP_Template-0]\nName=A\nCount=1\n0=Line\n",
         "A: Line=1 | A 0 2"},
        {"a negative count reads as 0: the defaults come back",
         "[ToolPal_Templates]\nTemplatesCount=-4\n[TP_Template-0]\nName=A\nCount=1\n0=Line\n", "defaults | Sketch 0 2"},
        {"huge counts visit what the file has",
         "[ToolPal_Templates]\nTemplatesCount=2147483647\n[TP_Template-1000000]\nName=Far\nCount=99999999999\n"
         "5=Line\n70000=Arc\nState70000=1\n012=Not a position\n",
         "Far: Line=0 Arc=1 | Far 0 2"},
        {"positions beyond the counts are not read",
         "[ToolPal_Templates]\nTemplatesCount=1\n[TP_Template-0]\nName=A\nCount=1\n0=Line\n1=Arc\n[TP_Template-1]\n"
         "Name=B\nCount=1\n0=Point\n",
         "A: Line=1 | A 0 2"},
        {"a name that is current but names no template stays",
         "[ToolPal_Templates]\nTemplatesCount=1\nCurrent=Gone\n[TP_Template-0]\nName=A\nCount=1\n0=Line\n",
         "A: Line=1 | Gone 0 2"},
    };
    for (const Case& c : cases) {
        WriteFile(Ini(app_), c.ini);
        // A new object for each case, so a value that a load left alone could not pass for one it
        // had read.
        CPaletteSettings s;
        s.LoadPaletteSettings(nullptr);
        std::string got;
        // The built-in set is known by its four templates with "Sketch" first. No case writes four
        // templates itself, so the short word cannot hide a set read from the file.
        if (s.m_templates.size() == 4 && std::string(s.m_templates[0].m_name) == "Sketch") {
            got = "defaults";
        } else {
            for (const CPanelTemplate& t : s.m_templates) {
                got += std::string(t.m_name) + ":";
                for (size_t j = 0; j < t.m_panels.size(); ++j)
                    got += " " + std::string(t.m_panels[j]) + "=" + std::to_string(t.m_states[j]);
            }
        }
        got += " | " + std::string(s.m_current) + " " + std::to_string(s.m_mode) + " " + std::to_string(s.m_theme);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// The file has no TemplatesCount, so the load falls back to the four defaults and the save writes
// sections 0 to 3. Section 7 must come through untouched, which means a save updates the file and
// does not rebuild it.
TEST_F(SettingsTest, SaveLeavesSectionsBeyondTheCount) {
    WriteFile(Ini(app_), "[TP_Template-7]\nName=Old\nCount=1\n0=Line\n");
    CPaletteSettings s;
    s.LoadPaletteSettings(nullptr);
    s.SavePaletteSettings(nullptr);
    EXPECT_EQ(Value(Ini(app_), "TP_Template-7", "Name"), "Old");
    EXPECT_EQ(Value(Ini(app_), "ToolPal_Templates", "TemplatesCount"), "4");
}

// Windows profile functions drop blanks around a value and one pair of enclosing quotes. A plain
// write would therefore change these names on the way back, and the save has to store them in a
// form that the load restores whole.
TEST_F(SettingsTest, NamesWithBlanksAndQuotesSurviveARoundTrip) {
    CPaletteSettings s;
    CPanelTemplate t;
    t.m_name = " padded ";
    t.AddPanel("\"quoted\"", 1);
    t.AddPanel("'x'", 0);
    s.m_templates.push_back(t);
    s.m_current = " padded ";
    s.SavePaletteSettings(nullptr);
    CPaletteSettings back;
    back.LoadPaletteSettings(nullptr);
    ASSERT_EQ(back.m_templates.size(), 1u);
    EXPECT_EQ(std::string(back.m_templates[0].m_name), " padded ");
    EXPECT_EQ(std::string(back.m_templates[0].m_panels[0]), "\"quoted\"");
    EXPECT_EQ(std::string(back.m_templates[0].m_panels[1]), "'x'");
    EXPECT_EQ(std::string(back.m_current), " padded ");
}

// No value of the file can hold a line end: a name holding one is refused before anything is written,
// and a file that cannot be written is told; either way the file keeps the settings it had.
TEST_F(SettingsTest, SavesThatCannotBeReadBackFailAndWriteNothing) {
    struct Case {
        const char* name;
        const char* panel;
        const char* current;
        const char* why;
    };
    // One line end in each place a name can come from: "\r" in a template name, "\n" in a panel,
    // both in the current name. A bad current name is reported with the same words as a bad
    // template name.
    const Case cases[] = {
        {"A\rB", "Line", "A", "the template name \"A\rB\" holds a line end"},
        {"A", "Li\nne", "A", "the panel \"Li\nne\" holds a line end"},
        {"A", "Line", "A\r\n", "the template name \"A\r\n\" holds a line end"},
    };
    // A valid file to start from, compared byte for byte after each refused save, so even a
    // partial write would show.
    const std::string before = "[ToolPal_Templates]\nTemplatesCount=1\n[TP_Template-0]\nName=Old\nCount=1\n0=Line\n";
    for (const Case& c : cases) {
        WriteFile(Ini(app_), before);
        CPaletteSettings s;
        CPanelTemplate t;
        t.m_name = c.name;
        t.AddPanel(c.panel, 1);
        s.m_templates.push_back(t);
        s.m_current = c.current;
        std::string why;
        EXPECT_FALSE(s.SavePaletteSettings(nullptr, &why)) << c.why;
        EXPECT_EQ(why, c.why);
        std::ifstream in(Ini(app_), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before) << c.why;
    }
    // A settings file that cannot be written (a folder stands in its place).
    std::filesystem::remove(Ini(app_));
    CPaletteSettings s;
    // Loaded while the path is free, so the settings are the defaults, which hold no line end. The
    // folder made next is then the only reason left for the save to fail.
    s.LoadPaletteSettings(nullptr);
    std::filesystem::create_directory(Ini(app_));
    std::string why;
    EXPECT_FALSE(s.SavePaletteSettings(nullptr, &why));
    EXPECT_EQ(why, "the settings file " + Ini(app_) + " cannot be written");
    std::filesystem::remove(Ini(app_));
}

// A value that fills the read buffer is cut and terminated, through the INI file and the object.
TEST_F(SettingsTest, ValuesThatFillTheBufferAreTerminated) {
    const std::string longName(3000, 'x');
    WriteFile(Ini(app_), "[ToolPal_Templates]\nTemplatesCount=1\n[TP_Template-0]\nName=A\nCount=1\n0=" + longName + "\n");
    CPaletteSettings fromIni;
    fromIni.LoadPaletteSettings(nullptr);
    ASSERT_EQ(fromIni.m_templates.size(), 1u);
    // The last place of the buffer belongs to the terminator, so the longest text that can come
    // back is one shorter than the buffer.
    EXPECT_EQ(fromIni.m_templates[0].m_panels[0].GetLength(), kSettingBufferSize - 1);

    // ReadString takes no buffer size and may return text of any length, so on this path the cut
    // depends on how the palette copies the value.
    MapSettings object;
    object.values["ToolPal_Templates/TemplatesCount"] = "1";
    object.values["TP_Template-0/Name"] = std::string(1024, 'n');
    object.values["TP_Template-0/Count"] = "1";
    object.values["TP_Template-0/0"] = longName;
    CPaletteSettings fromObject;
    fromObject.LoadPaletteSettings(&object);
    ASSERT_EQ(fromObject.m_templates.size(), 1u);
    EXPECT_EQ(fromObject.m_templates[0].m_name.GetLength(), kSettingBufferSize - 1);
    EXPECT_EQ(std::string(fromObject.m_templates[0].m_panels[0]), longName.substr(0, kSettingBufferSize - 1));
}

TEST_F(SettingsTest, TheObjectIsReadAndWrittenInsteadOfTheIni) {
    MapSettings object;
    object.values["ToolPal_Templates/TemplatesCount"] = "1";
    object.values["ToolPal_Templates/Mode"] = "1";
    object.values["TP_Template-0/Name"] = "Obj";
    object.values["TP_Template-0/Count"] = "2";
    // The count is 2 but position 0 has no entry, so Arc becomes the first panel in memory. Its
    // state is still 0, because the default opens file position 0 and not the first panel found.
    object.values["TP_Template-0/1"] = "Arc";
    CPaletteSettings s;
    s.LoadPaletteSettings(&object);
    ASSERT_EQ(s.m_templates.size(), 1u);
    EXPECT_EQ(std::string(s.m_current), "Obj");
    EXPECT_EQ(s.m_mode, 1);
    EXPECT_EQ(s.m_templates[0].m_states[0], 0); // position 1
    s.m_theme = 9;
    s.SavePaletteSettings(&object);
    EXPECT_EQ(object.values["ToolPal_Templates/Thene"], "9");
    // Saving numbers the panels anew: Arc was read from position 1 and is written at position 0.
    EXPECT_EQ(object.values["TP_Template-0/State0"], "0");
    // The default "none" comes back only if the key is missing, which shows that saving to the
    // object left the INI file alone.
    EXPECT_EQ(Value(Ini(app_), "ToolPal_Templates", "Thene", "none"), "none");

    // A huge count through the object asks a bounded number of positions.
    object.values["ToolPal_Templates/TemplatesCount"] = "2000000000";
    object.reads = 0;
    s.LoadPaletteSettings(&object);
    // With N for kSettingsObjectPositions the limit is N * (2N + 8): at most N templates, each
    // with a name and a state read for N positions, and a few reads to spare. Without such a cap
    // this count would ask for two billion templates.
    EXPECT_LT(object.reads, 2 * kSettingsObjectPositions * (kSettingsObjectPositions + 4));
}

// python3's configparser reads the saved file: the palette section and each template section.
TEST_F(SettingsTest, ConfigParserReadsTheSavedIni) {
    // Without python3 the test fails under CI, where it must not drop out unnoticed, and is
    // skipped elsewhere.
    if (std::system("python3 -c 'import configparser' >/dev/null 2>&1") != 0) {
        if (std::getenv("CI")) FAIL() << "python3 is needed under CI";
        GTEST_SKIP() << "python3 is not installed";
    }
    CPaletteSettings s;
    s.LoadPaletteSettings(nullptr);
    s.SavePaletteSettings(nullptr);
    const std::string script = (home_ / "read.py").string();
    // optionxform = str makes keys match in their exact case, and interpolation=None leaves a "%"
    // in a value as it is. The parser is strict by default, so a section or key written twice
    // raises an error, and the exit status checked below is then not 0.
    WriteFile(script,
              "import configparser, sys\n"
              "c = configparser.ConfigParser(interpolation=None)\n"
              "c.optionxform = str\n"
              "c.read(sys.argv[1])\n"
              "p = c['ToolPal_Templates']\n"
              "print(p['TemplatesCount'], p['Current'], p['Mode'], p['Thene'])\n"
              "for i in range(int(p['TemplatesCount'])):\n"
              "    t = c['TP_Template-%d' % i]\n"
              "    n = int(t['Count'])\n"
              "    print(t['Name'], n, ','.join(t[str(j)] + '=' + t['State%d' % j] for j in range(n)))\n");
    const std::string out = (home_ / "read.txt").string();
    ASSERT_EQ(std::system(("python3 " + script + " " + Ini(app_) + " > " + out).c_str()), 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // The first line is count, current name, mode and theme; each other line is a template's name,
    // panel count and panel=state pairs. This pins the whole default set, so a change to a default
    // template has to be made here too.
    EXPECT_EQ(text.str(),
              "4 Sketch 0 2\n"
              "Sketch 10 Snap Modes=1,Line=1,Circle/Ellipse=1,Arc=0,Curve=0,Double Line=0,Multiline=0,Constraints=1,"
              "Dimension=0,Point=0\n"
              "Modify 5 Modify=1,Align=1,Distribute=1,Double Line Modify=0,Transform=0\n"
              "3D Model 5 Workplane=1,3D Object=1,Boolean & Facet=1,3D Modify=0,Solid/Surface=0\n"
              "3D Scene 5 Render=1,Standard Views=1,Walk Through=0,Camera=0,Lights=0\n");
}

} // namespace tpsettings

namespace tpsettings {

// Puts everything a load yields into one text, so two settings compare with a single check and a
// failure prints both in full. The brackets make blanks at the ends of a name visible, and states
// appear as whole numbers, not just open or closed.
std::string Describe(const CPaletteSettings& s) {
    std::string out = "current [" + std::string(s.m_current) + "] mode " + std::to_string(s.m_mode) + " theme " +
                      std::to_string(s.m_theme) + "\n";
    for (const CPanelTemplate& t : s.m_templates) {
        out += "[" + std::string(t.m_name) + "]";
        for (size_t j = 0; j < t.m_panels.size(); ++j)
            out += " [" + std::string(t.m_panels[j]) + "]=" + std::to_string(t.m_states[j]);
        out += "\n";
    }
    return out;
}

// Inputs the fuzz target found: each loads, saves into a fresh file and reads back the same.
TEST_F(SettingsTest, FoundInputsReadBackAsSaved) {
    // Each .ini file in the data folder is a case, so a newly found input needs only to be added
    // there.
    for (const auto& entry : std::filesystem::directory_iterator(TOOLS_PALETTE_TEST_DATA)) {
        if (entry.path().extension() != ".ini") continue;
        // From the second input on, the file saved in the round before is still in place, and the
        // copy would fail without overwrite_existing.
        std::filesystem::copy_file(entry.path(), Ini(app_), std::filesystem::copy_options::overwrite_existing);
        CPaletteSettings first;
        first.LoadPaletteSettings(nullptr);
        for (const CPanelTemplate& t : first.m_templates)
            for (const CString& p : t.m_panels) {
                // A load skips empty panel names. One that got through would vanish on the second
                // load and move the panels after it.
                EXPECT_FALSE(p.IsEmpty()) << entry.path();
            }
        // A save keeps sections it does not write, so leftovers of the input could stand in for
        // something the save missed. With the file gone, the second load sees only what was saved.
        std::filesystem::remove(Ini(app_));
        first.SavePaletteSettings(nullptr);
        CPaletteSettings second;
        second.LoadPaletteSettings(nullptr);
        // A refused save would show here as well: the second load would find no file and return
        // the defaults, which differ from any other input.
        EXPECT_EQ(Describe(first), Describe(second)) << entry.path();
    }
}

} // namespace tpsettings
