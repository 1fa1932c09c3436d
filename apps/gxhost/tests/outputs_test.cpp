// Every file gxhost writes for the user, over every kind of place it may be written to: the new bytes
// where a link leads, the old file's mode and other names kept; or a refusal in words with the old
// file byte for byte. And every output name a command is given is checked before its work starts.
#include "commandtest.h"
#include "gxhostrun.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace outputs_test {

namespace fs = std::filesystem;
using gxhost_test::ReadFile;
using gxhost_test::TempDir;
using gxhost_test::WriteFile;

const std::string kPyramid = GX_SOURCE_DIR "/modules/stl/tests/data/pyramid.stl";
const std::string kBoard = GX_SOURCE_DIR "/modules/hierarchy_chart/tests/data/board.csv";
const std::string kNexus = GX_SOURCE_DIR "/modules/custom_entities/tests/data/nexus.dxf";

// A writer: gxhost's arguments ("{out}" the file it writes, "{dir}" that file's folder, "{in}" a copy
// of the pyramid drawing) and the name of the file it writes.
struct Writer {
    const char* what;
    std::string args;
    std::string file;
};

std::string Expand(std::string text, const std::string& out, const std::string& in) {
    const std::pair<std::string, std::string> tokens[] = {
        {"{out}", "'" + out + "'"}, {"{dir}", "'" + fs::path(out).parent_path().string() + "'"}, {"{in}", in}};
    for (const auto& [token, value] : tokens)
        for (size_t at; (at = text.find(token)) != std::string::npos;)
            text.replace(at, token.size(), value);
    return text;
}

struct Stat {
    unsigned mode = 0;
    ino_t inode = 0;
    nlink_t links = 0;
};
Stat StatOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {unsigned(st.st_mode & 07777), st.st_ino, st.st_nlink};
}

const std::vector<Writer>& Writers() {
    static const std::vector<Writer> writers = {
        {"a translator's export", "convert {in} {out}", "o.igs"},
        {"the host's own file", "convert {in} {out}", "o.gxd"},
        {"a picture filter", "convert {in} {out}", "o.jpg"},
        {"render", "render {in} {out} --size 40x30", "o.png"},
        {"dwgobj copy", "dwgobj copy " + kNexus + " {out}", "o.dxf"},
        {"chart CSV", "chart --csv " + kBoard + " --save-csv {out} --no-draw", "o.csv"},
        {"publish's page", "publish --folder {dir} --space 'Model space:PNG' --no-browser {in}",
         "pyramid_Model space.htm"},
        {"tool --save", "tool Draw\\|Line --point 0,0 --point 1,1 --key Escape --save {out}", "o.dgn"},
        {"tool --snapshot", "tool Draw\\|Line --point 0,0 --snapshot {out} --point 1,1 --key Escape", "o.png"},
        {"palette --save-as", "palette ModelExplorer --open {in} --save-as {out}", "o.gxd"},
    };
    return writers;
}

// Each writer is a test of its own, so that the shards of the test program share them.
class WriterOutputs : public testing::TestWithParam<size_t> {};

TEST_P(WriterOutputs, OverEveryKindOfTarget) {
    const Writer& writer = Writers()[GetParam()];
    // The place the writer's file is in, made before the run; the name given to the writer.
    struct Place {
        const char* what;
        std::string (*make)(const TempDir&, const std::string& file);
        std::string refusal; // empty: the new file is written
        std::string reads;   // where its bytes are read back ("" none)
        unsigned mode;
    };
    const Place places[] = {
        {"a plain file",
         [](const TempDir& w, const std::string& file) {
             WriteFile(w.File(file), "old");
             return w.File(file);
         },
         "", "", 0644},
        {"a symbolic link",
         [](const TempDir& w, const std::string& file) {
             fs::create_directories(w.File("real"));
             WriteFile(w.File("real/" + file), "old");
             fs::create_directories(w.File("links"));
             fs::create_symlink(w.File("real/" + file), w.File("links/" + file));
             return w.File("links/" + file);
         },
         "", "real", 0644},
        {"a private file",
         [](const TempDir& w, const std::string& file) {
             WriteFile(w.File(file), "old");
             fs::permissions(w.File(file), fs::perms::owner_read | fs::perms::owner_write);
             return w.File(file);
         },
         "", "", 0600},
        {"a file without write bits",
         [](const TempDir& w, const std::string& file) {
             WriteFile(w.File(file), "old");
             fs::permissions(w.File(file), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return w.File(file);
         },
         "Permission denied", "", 0444},
        {"a file of two names",
         [](const TempDir& w, const std::string& file) {
             WriteFile(w.File(file), "old");
             fs::create_directories(w.File("other"));
             fs::create_hard_link(w.File(file), w.File("other/" + file));
             return w.File(file);
         },
         "", "other", 0644},
        {"a missing folder",
         [](const TempDir& w, const std::string& file) { return w.File("none/deeper/" + file); },
         "does not exist", "", 0},
        {"a folder without write bits",
         [](const TempDir& w, const std::string& file) {
             fs::create_directories(w.File("locked"));
             WriteFile(w.File("locked/" + file), "old");
             fs::permissions(w.File("locked"), fs::perms::owner_read | fs::perms::owner_exec);
             return w.File("locked/" + file);
         },
         "Permission denied", "", 0644},
    };
    {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(writer.what) + ", " + place.what);
            TempDir home, work;
            fs::copy_file(kPyramid, work.File("pyramid.stl"));
            const std::string out = place.make(work, writer.file);
            const std::string reads = place.reads.empty() ? out : work.File(place.reads + "/" + writer.file);
            const std::string before = fs::exists(reads) ? ReadFile(reads) : "";
            const Stat was = StatOf(out);
            std::string output;
            const int exit = translatortest::RunCommand(
                gxhost_test::GxhostCommand(home.Path(), Expand(writer.args, out, work.File("pyramid.stl"))), output);
            if (place.refusal.empty()) {
                EXPECT_EQ(exit, 0) << output;
                const std::string now = ReadFile(reads);
                EXPECT_FALSE(now.empty());
                EXPECT_NE(now, before);
                EXPECT_EQ(ReadFile(out), now);
                EXPECT_EQ(StatOf(reads).mode, place.mode);
                if (place.what == std::string("a symbolic link")) {
                    EXPECT_TRUE(fs::is_symlink(out));
                }
                if (was.links > 1) {
                    EXPECT_EQ(StatOf(out).inode, was.inode); // both names are one file still
                }
            } else {
                EXPECT_NE(exit, 0) << output;
                EXPECT_NE(output.find(place.refusal), std::string::npos) << output;
                if (fs::exists(reads)) {
                    EXPECT_EQ(ReadFile(reads), before);
                }
            }
            std::error_code ec;
            fs::permissions(work.File("locked"), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, WriterOutputs, testing::Range<size_t>(0, Writers().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name;
                             for (const char* c = Writers()[info.param].what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// Names a command cannot write are told before its work starts, and two outputs of one run never take
// one name.
TEST(Outputs, EveryOutputNameIsCheckedBeforeTheWork) {
    // The runs start in `work`, which is also their home.
    TempDir work;
    fs::copy_file(kPyramid, work.File("pyramid.stl"));
    fs::create_directories(work.File("a"));
    fs::create_directories(work.File("b"));
    fs::copy_file(kPyramid, work.File("a/house.stl"));
    fs::copy_file(kPyramid, work.File("b/house.stl"));
    struct Row {
        std::string args;
        int exit;
        std::string message;
    };
    const Row rows[] = {
        {"tool Draw\\|Line --point 0,0 --point 1,1 --snapshot /nonexistent/s.png --save out.gxd", 1,
         "cannot write /nonexistent/s.png: its folder /nonexistent does not exist"},
        {"tool Draw\\|Line --point 0,0 --snapshot s.gif", 2, "must end in .png"},
        {"tool Draw\\|Line --point 0,0 --snapshot same.png --point 1,1 --snapshot ./same.png", 2, "name one file"},
        {"palette ModelExplorer --save-as /nonexistent/dir/x.gxd", 1,
         "cannot write /nonexistent/dir/x.gxd: its folder /nonexistent/dir does not exist"},
        {"palette ModelExplorer --save-as x.unknown", 2, "x.unknown"},
        {"chart --csv " + kBoard + " --save-csv ok.csv --render /nonexistent/x.png", 1,
         "cannot write /nonexistent/x.png"},
        {"chart --csv " + kBoard + " --save-csv same.dgn --save same.dgn", 2, "name one file"},
        {"publish --folder site --no-browser a/house.stl b/house.stl", 2, "one title"},
        {"publish --folder /nonexistent/site --no-browser pyramid.stl", 1, "cannot publish into /nonexistent/site"},
        {"dwgobj copy " + kNexus + " /nonexistent/x.dxf", 1, "cannot write /nonexistent/x.dxf"},
        {"setup DGN import --snapshot /nonexistent/d.png", 1, "cannot write /nonexistent/d.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        std::string output;
        EXPECT_EQ(translatortest::RunCommand(gxhost_test::GxhostCommand(work.Path(), row.args), output), row.exit)
            << output;
        EXPECT_NE(output.find(row.message), std::string::npos) << output;
        // Nothing was written: no page, no CSV, no picture, no drawing.
        for (const char* name : {"out.gxd", "ok.csv", "same.dgn", "same.png", "site", "x.unknown"})
            EXPECT_FALSE(fs::exists(work.File(name))) << name;
    }
}

} // namespace outputs_test
