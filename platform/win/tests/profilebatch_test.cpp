// Many keys of a private-profile file written at once give the file that writing them one by one
// gives.
#include "gxwin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps CRLF and LF apart in the comparison. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ProfileBatch, MatchesWritingOneByOne) {
    // mkdtemp overwrites the X's in place, so the template has to be a writable string; afterwards
    // it holds the name of the new folder.
    std::string tmpl = (fs::temp_directory_path() / "gxinibatch.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    using W = gx::ProfileWrite;
    const struct {
        const char* name;
        std::string text;
        std::vector<W> writes;
    } cases[] = {
        {"a missing file", "", {{"ET_Aliases", "l", "Draw|Line"}, {"ET_Command_Aliases", "Draw|Line", "l"},
                                {"ET_Aliases", "line", "Draw|Line"}, {"ET_Command_Aliases", "Draw|Line", "l,line"}}},
        {"edits among comments and repeated sections",
         "; settings\r\n[ET_Aliases]\r\nl=Draw|Line\r\nZ = View|Redraw\r\n\r\n[Other]\r\nk=1\r\n[et_aliases]\r\nz=again\r\nq=x",
         {{"ET_Aliases", "l", "Draw|Polyline"},  // in place
          {"ET_Aliases", "z", "", true},         // from both occurrences
          {"ET_Aliases", "new", "Edit|Undo"},    // after the first occurrence's last key
          {"Other", "k", "1"},                   // unchanged
          {"ET_Aliases", "new", "Edit|Redo"},    // written again: last value, same place
          {"ET_Aliases", "z", "back"},           // removed, then added again
          {"Fresh", "a", "1"},                   // a new section
          {"Other", "k2", "2"},
          {"Fresh", "b", "2"},
          {"ET_Aliases", "bad=key", "x"},        // refused
          {"ET_Aliases", "gone", "", true}}},    // absent
        {"nothing to change", "[A]\nk=v\n", {{"A", "k", "v"}, {"A", "absent", "", true}}},
    };
    for (const auto& c : cases) {
        const std::string one = dir + "/one.ini", batch = dir + "/batch.ini";
        // Files left by the previous case would otherwise be edited further. Removing an absent
        // file is no error.
        fs::remove(one);
        fs::remove(batch);
        // An empty text creates neither file, so the first case starts with both missing.
        if (!c.text.empty()) {
            std::ofstream(one, std::ios::binary) << c.text;
            std::ofstream(batch, std::ios::binary) << c.text;
        }
        // A null value is how the one-key call deletes, hence the mapping from remove. Results are
        // not checked here, since the list includes a refused key.
        for (const W& w : c.writes)
            WritePrivateProfileStringA(w.section.c_str(), w.key.c_str(), w.remove ? nullptr : w.value.c_str(), one.c_str());
        EXPECT_TRUE(gx::WritePrivateProfileStrings(batch.c_str(), c.writes)) << c.name;
        // Whole contents are compared, so comments, line ends and key order count as well as
        // values.
        EXPECT_EQ(ReadAll(batch), ReadAll(one)) << c.name;
    }
    fs::remove_all(dir);
}

} // namespace
