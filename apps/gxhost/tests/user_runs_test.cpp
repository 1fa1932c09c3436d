// gxhost run as a user runs it, through the build's translators (and the test translator where a
// writer must misbehave on purpose): IN is never written over, an existing OUT survives a failed
// conversion and no file of the failed writer stays behind, file-system problems are told in the
// system's words before a translator runs, a module folder or an option that cannot serve is a usage
// error, info measures solids and splines, and the long names of IGS and MTX files find their
// translators. Each run is checked against every file of its folder, before and after.
#include "commands.h"
#include "test_util.h"

#include "hostapp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using gxhost_test::ReadFile;
using gxhost_test::TempDir;
using gxhost_test::WriteFile;

const std::string kSamples = GX_SAMPLES_DIR;

// What a folder holds, by path below it: a file's bytes, "->target" for a link, "/" for a folder.
using Listing = std::map<std::string, std::string>;

Listing List(const std::string& folder) {
    Listing listing;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        const std::string path = fs::relative(e.path(), folder).string();
        if (e.is_symlink())
            listing[path] = "->" + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            listing[path] = "/";
        else
            listing[path] = ReadFile(e.path().string());
    }
    return listing;
}

// Something made in the run's folder before the run.
struct Made {
    enum Kind { File, ReadOnlyFile, Sample, Folder, Link, HardLink } kind;
    std::string name;
    std::string what; // a file's bytes, a sample's path below the samples folder, a link's target
};
Made File(std::string name, std::string bytes) {
    return {Made::File, std::move(name), std::move(bytes)};
}
Made ReadOnlyFile(std::string name, std::string bytes) {
    return {Made::ReadOnlyFile, std::move(name), std::move(bytes)};
}
Made Sample(std::string name, std::string sample) {
    return {Made::Sample, std::move(name), std::move(sample)};
}
Made Folder(std::string name) {
    return {Made::Folder, std::move(name), {}};
}
Made Link(std::string name, std::string target) {
    return {Made::Link, std::move(name), std::move(target)};
}
Made HardLink(std::string name, std::string target) {
    return {Made::HardLink, std::move(name), std::move(target)};
}

const char* const kHugeObj = "v 0 0 0\nv 1e10 0 0\nv 0 1 0\nf 1 2 3\n"; // beyond what DGN design units hold
const char* const kArchObj = "v 0 0 0\nv 1 2 0\nv 2 0 0\ncstype bspline\ndeg 2\ncurv 0 1 1 2 3\n"
                             "parm u 0 0 0 1 1 1\nend\n"; // a quadratic arch topping at y = 1
const char* const kPoints = "1 0 0 0 10 0 0\n2 1 2 3\n";  // the test translator's format

// One run: made in a fresh folder, the arguments ("{w}" the folder, "{t}" the test translators; the
// build's translators unless --modules says otherwise), the exit status, text that stderr and stdout
// hold ("{w}" again; an empty message: nothing on stderr), and the files the run writes. Everything
// else in the folder stays as it was, and nothing else appears.
struct UserRun {
    const char* what;
    std::vector<Made> made;
    std::vector<std::string> args;
    int exit;
    std::string message;
    std::string output = "";
    std::vector<std::string> written = {};
};

std::string Expand(std::string text, const std::string& folder) {
    const std::pair<std::string, std::string> tokens[] = {{"{w}", folder}, {"{t}", gxhost_test::kModuleDir}};
    for (const auto& [token, value] : tokens)
        for (size_t at; (at = text.find(token)) != std::string::npos;)
            text.replace(at, token.size(), value);
    return text;
}

class UserRuns : public testing::Test {
protected:
    void SetUp() override {
        HostSetHomeDir(home_.Path());
        HostMeterSetQuiet(true);
    }

    void Check(const UserRun& r) {
        SCOPED_TRACE(r.what);
        TempDir work;
        const std::string& w = work.Path();
        for (const Made& m : r.made) {
            const std::string path = w + "/" + m.name;
            switch (m.kind) {
            case Made::File:
            case Made::ReadOnlyFile:
                WriteFile(path, m.what);
                if (m.kind == Made::ReadOnlyFile) fs::permissions(path, fs::perms::owner_read);
                break;
            case Made::Sample:
                fs::copy_file(kSamples + "/" + m.what, path);
                break;
            case Made::Folder:
                fs::create_directories(path);
                break;
            case Made::Link:
                fs::create_symlink(m.what, path);
                break;
            case Made::HardLink:
                fs::create_hard_link(w + "/" + m.what, path);
                break;
            }
        }
        const Listing before = List(w);
        std::vector<std::string> args;
        for (const std::string& a : r.args)
            args.push_back(Expand(a, w));
        if (std::none_of(args.begin(), args.end(),
                         [](const std::string& a) { return a.rfind("--modules", 0) == 0; }))
            args.insert(args.begin(), {"--modules", GX_MODULE_DIR});
        std::ostringstream out, err;
        EXPECT_EQ(gxhost::Run(args, emptyModules_.Path(), out, err), r.exit) << err.str();
        const std::string message = Expand(r.message, w);
        if (message.empty())
            EXPECT_EQ(err.str(), "");
        else
            EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
        EXPECT_NE(out.str().find(Expand(r.output, w)), std::string::npos) << out.str();

        Listing after = List(w);
        for (const std::string& name : r.written) {
            const auto it = after.find(name);
            ASSERT_NE(it, after.end()) << name << " not written";
            EXPECT_FALSE(it->second.empty()) << name;
            EXPECT_NE(before.count(name) != 0 ? before.at(name) : "", it->second) << name << " not written";
            after.erase(it);
        }
        Listing unchanged = before;
        for (const std::string& name : r.written)
            unchanged.erase(name);
        EXPECT_EQ(after, unchanged);
    }

    TempDir home_;
    TempDir emptyModules_;
};

TEST_F(UserRuns, InIsNeverWrittenOver) {
    const Made stl = Sample("s.stl", "stl/triangle.stl");
    const std::string same = "IN and OUT are the same file";
    const UserRun runs[] = {
        {"the same name", {stl}, {"convert", "{w}/s.stl", "{w}/s.stl"}, 2, same},
        {"through ..", {stl, Folder("sub")}, {"convert", "{w}/s.stl", "{w}/sub/../s.stl"}, 2, same},
        {"through a link to the folder",
         {stl, Link("here", ".")},
         {"convert", "{w}/s.stl", "{w}/here/s.stl"},
         2,
         same},
        {"OUT a link to IN", {stl, Link("o.stl", "s.stl")}, {"convert", "{w}/s.stl", "{w}/o.stl"}, 2, same},
        {"a hard link", {stl, HardLink("h.stl", "s.stl")}, {"convert", "{w}/s.stl", "{w}/h.stl"}, 2, same},
        {"backslashes", {stl}, {"convert", "{w}/s.stl", "{w}\\.\\s.stl"}, 2, same},
        {"OBJ", {Sample("l.obj", "obj/testline.obj")}, {"convert", "{w}/l.obj", "{w}/./l.obj"}, 2, same},
        {"IGES",
         {Sample("c.igs", "iges/sample_curves.igs")},
         {"convert", "{w}/c.igs", "{w}//c.igs"},
         2,
         same},
        {"a file that is not there", {}, {"convert", "{w}/n.stl", "{w}/./n.stl"}, 2, same},
    };
    for (const UserRun& r : runs)
        Check(r);
}

TEST_F(UserRuns, AFailedConversionLeavesOutAsItWas) {
    const Made line = Sample("line.obj", "obj/testline.obj"); // lines only: nothing for STL
    const Made stl = Sample("s.stl", "stl/triangle.stl");
    const std::string noSolids = "{w}/out.stl: No solid objects found (-32755)";
    const UserRun runs[] = {
        {"an STL file of the user",
         {line, File("out.stl", "keep\n")},
         {"convert", "{w}/line.obj", "{w}/out.stl"},
         1,
         noSolids},
        {"no STL file before", {line}, {"convert", "{w}/line.obj", "{w}/out.stl"}, 1, noSolids},
        {"an STL file behind a link",
         {line, Folder("keep"), File("keep/real.stl", "keep\n"), Link("out.stl", "keep/real.stl")},
         {"convert", "{w}/line.obj", "{w}/out.stl"},
         1,
         noSolids},
        {"a design file, where DGN export fails",
         {File("huge.obj", kHugeObj), File("h.dgn", "an old design\n")},
         {"convert", "{w}/huge.obj", "{w}/h.dgn"},
         1,
         "{w}/h.dgn: The drawing is too large for a DGN V7 design file: a coordinate reaches beyond "
         "2147483647 drawing units (-32754)"},
        {"a writer that fails after its sidecar",
         {File("in.xyz", kPoints), File("out.xyz", "old points\n")},
         {"--modules", "{t}", "--option", "XYZ_Export.Sidecar=1", "--option", "XYZ_Export.Fail=1", "convert",
          "{w}/in.xyz", "{w}/out.xyz"},
         1,
         "{w}/out.xyz: Write Error (-32766)"},
        {"a writer that fails after its sidecar, no OUT before",
         {File("in.xyz", kPoints), File("outline.xsd", "a file of another name\n")},
         {"--modules", "{t}", "--option", "XYZ_Export.Sidecar=1", "--option", "XYZ_Export.Fail=1", "convert",
          "{w}/in.xyz", "{w}/out.xyz"},
         1,
         "{w}/out.xyz: Write Error (-32766)"},
        // A conversion that succeeds replaces OUT (and leaves no old copy behind).
        {"success over an old file",
         {stl, File("out.dgn", "old\n")},
         {"convert", "{w}/s.stl", "{w}/out.dgn"},
         0,
         "",
         "-> {w}/out.dgn",
         {"out.dgn"}},
        {"success through a link",
         {stl, File("real.dgn", "old\n"), Link("out.dgn", "real.dgn")},
         {"convert", "{w}/s.stl", "{w}/out.dgn"},
         0,
         "",
         "",
         {"real.dgn"}},
        {"success with a sidecar",
         {File("in.xyz", kPoints), File("out.xyz", "old points\n")},
         {"--modules", "{t}", "--option", "XYZ_Export.Sidecar=1", "convert", "{w}/in.xyz", "{w}/out.xyz"},
         0,
         "",
         "",
         {"out.xyz", "out.xsd"}},
    };
    for (const UserRun& r : runs)
        Check(r);
}

TEST_F(UserRuns, FileProblemsAreToldInTheSystemsWords) {
    const Made stl = Sample("s.stl", "stl/triangle.stl");
    const UserRun runs[] = {
        {"no IN",
         {},
         {"convert", "{w}/no.stl", "{w}/o.dgn"},
         1,
         "gxhost: cannot read {w}/no.stl: No such file or directory\n"},
        {"IN a folder",
         {Folder("d.stl")},
         {"convert", "{w}/d.stl", "{w}/o.dgn"},
         1,
         "gxhost: cannot read {w}/d.stl: Is a directory\n"},
        {"info of no file",
         {},
         {"info", "{w}/no.igs"},
         1,
         "gxhost: cannot read {w}/no.igs: No such file or directory\n"},
        {"no folder for OUT",
         {stl},
         {"convert", "{w}/s.stl", "{w}/x/out.stl"},
         1,
         "gxhost: cannot write {w}/x/out.stl: No such file or directory\n"},
        {"OUT a folder",
         {stl, Folder("o.dgn")},
         {"convert", "{w}/s.stl", "{w}/o.dgn"},
         1,
         "gxhost: cannot write {w}/o.dgn: Is a directory\n"},
        {"OUT in a file",
         {stl},
         {"convert", "{w}/s.stl", "{w}/s.stl/o.dgn"},
         1,
         "gxhost: cannot write {w}/s.stl/o.dgn: Not a directory\n"},
        {"OUT a link to no folder",
         {stl, Link("o.dgn", "none/o.dgn")},
         {"convert", "{w}/s.stl", "{w}/o.dgn"},
         1,
         "gxhost: cannot write {w}/o.dgn: No such file or directory\n"},
    };
    for (const UserRun& r : runs)
        Check(r);
}

TEST_F(UserRuns, FoldersAndSettingsThatCannotServeAreUsageErrors) {
    const std::string notOption = "is not SECTION.KEY=VALUE";
    const UserRun runs[] = {
        {"no module folder",
         {},
         {"--modules", "{w}/none", "formats"},
         2,
         "gxhost: --modules {w}/none: No such file or directory\n"},
        {"an empty module folder",
         {Folder("empty")},
         {"--modules", "{w}/empty", "info", "{w}/a.stl"},
         2,
         "gxhost: --modules {w}/empty: no translator in this folder\n"},
        {"a file as module folder",
         {File("f", "")},
         {"--modules={w}/f", "formats"},
         2,
         "gxhost: --modules {w}/f: Not a directory\n"},
        {"no key", {}, {"--option", "Stl_Export=0", "formats"}, 2, notOption},
        {"no value", {}, {"--option", "Stl_Export.varBin", "formats"}, 2, notOption},
        {"blank section", {}, {"--option", " .varBin=0", "formats"}, 2, notOption},
        {"blank before the key", {}, {"--option", "Stl_Export. varBin=0", "formats"}, 2, notOption},
        {"a bracket in the section", {}, {"--option", "Stl]Export.varBin=0", "formats"}, 2, notOption},
        {"a comment for a key", {}, {"--option", "Stl_Export.;varBin=0", "formats"}, 2, notOption},
        {"two lines", {}, {"--option", "Stl_Export.varBin=0\n[Other]", "formats"}, 2, notOption},
    };
    for (const UserRun& r : runs)
        Check(r);
    EXPECT_TRUE(fs::is_empty(home_.Path())); // no INI file was made or left
}

TEST_F(UserRuns, InfoMeasuresSolidsAndSplinesAndLongExtensionsFindTheirTranslators) {
    const Made stl = Sample("s.stl", "stl/triangle.stl");
    const UserRun runs[] = {
        // Seven trimmed faces, each a body of the modeller.
        {"solids",
         {},
         {"info", kSamples + "/iges/single_rounded_cube.igs"},
         0,
         "",
         "extents: (-25, -25, -25) - (25, 25, 25)\n"},
        {"a spline (its control points reach y = 2)",
         {File("arch.obj", kArchObj)},
         {"info", "{w}/arch.obj"},
         0,
         "",
         "extents: (0, 0, 0) - (2, 1, 0)\n"},
        // A rational spline whose control points reach (-1.5, 7, 3.5), arcs and moved polylines.
        {"splines and arcs",
         {},
         {"info", kSamples + "/iges/sample_curves.igs"},
         0,
         "",
         "extents: (-4, -4, -1) - (8, 4, 1.80247)\n"},
        {"an .iges file",
         {Sample("c.iges", "iges/sample_curves.igs")},
         {"info", "{w}/c.iges"},
         0,
         "",
         "{w}/c.iges (KV14.IGES.5.3)\nmodel space: 13 graphics"},
        {"writing an .iges file",
         {stl},
         {"convert", "{w}/s.stl", "{w}/s.iges"},
         0,
         "",
         "-> {w}/s.iges (KV14.IGES.5.3)",
         {"s.iges"}},
        {"writing an .MTS file",
         {stl},
         {"convert", "{w}/s.stl", "{w}/s.MTS"},
         0,
         "",
         "-> {w}/s.MTS (ZEMOGX.MTS.4)",
         {"s.MTS"}},
        {"no translator of the long name's short one",
         {},
         {"--modules", "{t}", "info", "{w}/a.iges"},
         2,
         "gxhost: no translator claims '{w}/a.iges' (extension IGES); installed: XRO, XYZ"},
        {"the help says so", {}, {"--help"}, 0, "", "Files named .iges or .mts"},
    };
    for (const UserRun& r : runs)
        Check(r);
}

// What was written under a long name reads back under it.
TEST_F(UserRuns, FilesWrittenUnderLongNamesReadBack) {
    TempDir work;
    const std::string stl = std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl";
    for (const auto& [name, identifier] :
         {std::pair{"p.iges", "(KV14.IGES.5.3)"}, std::pair{"p.mts", "(ZEMOGX.MTS.4)"}}) {
        SCOPED_TRACE(name);
        std::ostringstream out, err;
        ASSERT_EQ(gxhost::Run({"--modules", GX_MODULE_DIR, "convert", stl, work.File(name)}, "", out, err), 0)
            << err.str();
        ASSERT_EQ(gxhost::Run({"--modules", GX_MODULE_DIR, "info", work.File(name)}, "", out, err), 0)
            << err.str();
        EXPECT_NE(out.str().find(work.File(name) + " " + identifier + "\nmodel space: "), std::string::npos)
            << out.str();
    }
}

// A conversion ended by a signal while its writer runs puts the old OUT back before the process ends.
TEST_F(UserRuns, AnInterruptedConversionPutsOutBack) {
    const std::string program = std::string(GX_BIN_DIR) + "/gxhost";
    TempDir work, home;
    WriteFile(work.File("in.xyz"), kPoints);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        WriteFile(work.File("out.xyz"), "old points\n");
        const Listing before = List(work.Path());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The options of the run stay in the INI file of a process that a signal ends.
            setenv("GX_HOME", home.Path().c_str(), 1);
            execl(program.c_str(), "gxhost", "--modules", gxhost_test::kModuleDir.c_str(), "--option",
                  "XYZ_Export.Wait=1", "convert", work.File("in.xyz").c_str(), work.File("out.xyz").c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // The writer has written OUT and waits.
        for (int tenths = 0; tenths < 300 && ReadFile(work.File("out.xyz")).rfind("# XYZ", 0) != 0; ++tenths)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(ReadFile(work.File("out.xyz")).rfind("# XYZ", 0), 0u);
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(List(work.Path()), before);
    }
}

// The reason the system gives for making the file at `path` (which must fail).
std::string MakeFileError(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(path.c_str());
        ADD_FAILURE() << path << " could be made";
        return "";
    }
    return std::strerror(errno);
}

// Without write permission. Under /proc no user, the superuser included, may make a file; the folder
// and file that only their permission bits protect are refused to other users (the superuser may write
// them).
TEST_F(UserRuns, FilesThatMayNotBeWrittenAreToldBeforeTheTranslatorRuns) {
    const Made stl = Sample("s.stl", "stl/triangle.stl");
    const std::string procFile = "/proc/gx-user-runs-" + std::to_string(getpid()) + ".dgn";
    const std::string procError = MakeFileError(procFile);
    std::vector<UserRun> runs = {
        {"a folder where no user may make a file",
         {stl},
         {"convert", "{w}/s.stl", procFile},
         1,
         "gxhost: cannot write " + procFile + ": " + procError + "\n"},
        {"a link to a name in such a folder",
         {stl, Link("o.dgn", procFile)},
         {"convert", "{w}/s.stl", "{w}/o.dgn"},
         1,
         "gxhost: cannot write {w}/o.dgn: " + procError + "\n"},
    };
    TempDir locked;
    WriteFile(locked.File("o.dgn"), "old\n");
    fs::permissions(locked.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    if (geteuid() != 0) {
        runs.push_back({"a folder that may not be written",
                        {stl},
                        {"convert", "{w}/s.stl", locked.File("new.dgn")},
                        1,
                        "gxhost: cannot write " + locked.File("new.dgn") + ": Permission denied\n"});
        runs.push_back({"a file that may not be written",
                        {stl, ReadOnlyFile("o.dgn", "old\n")},
                        {"convert", "{w}/s.stl", "{w}/o.dgn"},
                        1,
                        "gxhost: cannot write {w}/o.dgn: Permission denied\n"});
        runs.push_back({"a file in a folder that may not be written, where it cannot be set aside",
                        {stl, Link("o.dgn", locked.File("o.dgn"))},
                        {"convert", "{w}/s.stl", "{w}/o.dgn"},
                        1,
                        "gxhost: cannot write {w}/o.dgn: Permission denied\n"});
    }
    for (const UserRun& r : runs)
        Check(r);
    EXPECT_EQ(ReadFile(locked.File("o.dgn")), "old\n");
    fs::permissions(locked.Path(), fs::perms::owner_all);
}

} // namespace
