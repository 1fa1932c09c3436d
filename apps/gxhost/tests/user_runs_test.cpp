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
#include <gxpng.h>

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

// A drawing of the DWG toolkit (R12 DXF, read through the DGN import's fallback) far from the origin,
// with twelve blocks of a point each.
std::string FarDrawingWithBlocks() {
    std::string dxf = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
                      "  0\nSECTION\n  2\nBLOCKS\n";
    for (int i = 0; i < 12; ++i) {
        const std::string name = (i < 10 ? "B0" : "B") + std::to_string(i);
        dxf += "  0\nBLOCK\n  8\n0\n  2\n" + name + "\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n" + name +
               "\n  0\nPOINT\n  8\n0\n 10\n1.0\n 20\n1.0\n 30\n0.0\n  0\nENDBLK\n  8\n0\n";
    }
    return dxf + "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n2549380.0\n 20\n1000000.25\n"
                 " 30\n0.0\n 11\n2549383.5\n 21\n1000010.0\n 31\n0.0\n  0\nENDSEC\n  0\nEOF\n";
}

// Drawings of the DWG toolkit (R12 DXF, read through the DGN import's fallback): a line on layer 0 and
// two on a layer that is off; a line and a text.
const char* const kLayerOffDxf =
    "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  2\nOFF\n 70\n0\n 62\n-3\n"
    "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n0\n"
    "  0\nLINE\n  8\nOFF\n 10\n0\n 20\n1\n 30\n0\n 11\n1\n 21\n2\n 31\n0\n"
    "  0\nLINE\n  8\nOFF\n 10\n0\n 20\n2\n 30\n0\n 11\n1\n 21\n3\n 31\n0\n  0\nENDSEC\n  0\nEOF\n";
const char* const kTextDxf =
    "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n0\n"
    "  0\nTEXT\n  8\n0\n 10\n1\n 20\n1\n 30\n0\n 40\n0.5\n  1\nTitle\n  0\nENDSEC\n  0\nEOF\n";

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
        // The DWG object framework's copies and drawings as well.
        {"dwgobj copy", {Sample("d.dxf", "dwg/b16_n.dxf")}, {"dwgobj", "copy", "{w}/d.dxf", "{w}/./d.dxf"}, 2,
         "gxhost: dwgobj: " + same},
        {"dwgobj copy through a link",
         {Sample("d.dxf", "dwg/b16_n.dxf"), Link("o.dxf", "d.dxf")},
         {"dwgobj", "copy", "{w}/d.dxf", "{w}/o.dxf"},
         2,
         "gxhost: dwgobj: " + same},
        {"dwgobj draw", {Sample("d.dxf", "dwg/b16_n.dxf")}, {"dwgobj", "draw", "{w}/d.dxf", "{w}/d.dxf"}, 2,
         "gxhost: dwgobj: " + same},
        {"dwgobj tohost", {Sample("d.dxf", "dwg/b16_n.dxf")}, {"dwgobj", "tohost", "{w}/d.dxf", "{w}//d.dxf"}, 2,
         "gxhost: dwgobj: " + same},
        {"dwgobj fromhost", {stl}, {"dwgobj", "fromhost", "{w}/s.stl", "{w}/s.stl"}, 2, "gxhost: dwgobj: " + same},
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
         "gxhost: cannot write {w}/x/out.stl: its folder {w}/x does not exist\n"},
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
         "gxhost: cannot write {w}/o.dgn: its folder {w}/none does not exist\n"},
        // A file anyone may write (the name of the running program) where no one may write a new one beside it.
        {"OUT a link to a file in a folder that may not be written",
         {stl, Link("o.dgn", "/proc/self/comm")},
         {"convert", "{w}/s.stl", "{w}/o.dgn"},
         1,
         "gxhost: cannot write {w}/o.dgn: its folder /proc/self cannot be written: "},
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
        // 47 trimmed B-spline faces, whose poles reach past them: the box of the faces themselves.
        {"trimmed B-spline faces",
         {},
         {"info", kSamples + "/iges/RLF_12545.igs"},
         0,
         "",
         "extents: (-0.2455988, -0.2461276, 0.0003937) - (0.2465272, 0.2459984, 0.1854331)\n"},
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
        // Coordinates to a millionth of the drawing's size, and the first ten names of a long list.
        {"far from the origin, with many blocks",
         {File("far.dgn", FarDrawingWithBlocks())},
         {"info", "{w}/far.dgn"},
         0,
         "",
         "blocks: 12 (B00, B01, B02, B03, B04, B05, B06, B07, B08, B09 and 2 more)\n"
         "extents: (2549380, 1000000.25, 0) - (2549383.5, 1000010, 0)\n"},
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

// The folder beside OUT where the writer's new OUT grows, and what the writer wrote there ("" while
// there is none).
std::pair<std::string, std::string> NewOut(const std::string& folder, const std::string& name) {
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.is_directory() && e.path().filename().string().rfind(name + ".gxhost-new-", 0) == 0)
            return {e.path().string(), ReadFile((e.path() / name).string())};
    return {};
}

// A conversion ended while its writer runs leaves OUT as it was, whatever ends it: an interrupt or a
// termination removes the new OUT before the process ends; a process killed outright leaves it in its
// folder beside OUT, for the user to find.
TEST_F(UserRuns, AConversionEndedWhileItWritesLeavesOutAsItWas) {
    const std::string program = std::string(GX_BIN_DIR) + "/gxhost";
    TempDir work, home;
    WriteFile(work.File("in.xyz"), kPoints);
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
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
        // The writer has written the new OUT beside the old one and waits.
        for (int tenths = 0; tenths < 300 && NewOut(work.Path(), "out.xyz").second.rfind("# XYZ", 0) != 0; ++tenths)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto [staging, written] = NewOut(work.Path(), "out.xyz");
        EXPECT_EQ(written.rfind("# XYZ", 0), 0u);
        EXPECT_EQ(ReadFile(work.File("out.xyz")), "old points\n");
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        Listing expected = before;
        if (signal == SIGKILL) {
            const std::string folder = fs::path(staging).filename().string();
            expected[folder] = "/";
            expected[folder + "/out.xyz"] = written;
        }
        EXPECT_EQ(List(work.Path()), expected);
        fs::remove_all(staging);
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

// Without write permission. Under /proc no user, the superuser included, may make a file; a folder or
// file without write bits is read-only for every user, the superuser too.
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
    {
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
        runs.push_back({"a file in a folder that may not be written, where it cannot be replaced",
                        {stl, Link("o.dgn", locked.File("o.dgn"))},
                        {"convert", "{w}/s.stl", "{w}/o.dgn"},
                        1,
                        "gxhost: cannot write {w}/o.dgn: its folder " + locked.Path() +
                            " cannot be written: Permission denied\n"});
    }
    for (const UserRun& r : runs)
        Check(r);
    EXPECT_EQ(ReadFile(locked.File("o.dgn")), "old\n");
    fs::permissions(locked.Path(), fs::perms::owner_all);
}

namespace settings_runs {

// The home's settings before a run: none, a file of these bytes, or a folder under the name.
struct Settings {
    enum Kind { None, File, Folder } kind;
    std::string bytes;
};

struct SettingsRun {
    const char* what;
    Settings before;
    std::vector<std::string> args; // "{s}": the samples folder, "{w}": a fresh folder
    int exit;
    std::string message;       // in stderr; empty: nothing on stderr
    bool written = false;      // the run saves settings: the file changes
};

} // namespace settings_runs

// Commands that only read leave the home's settings as they were, whatever the translators write
// for the run (a DGN import keeps its font table in the settings); setup saves them with OK, and says
// so when they cannot be saved.
TEST_F(UserRuns, OnlySetupWritesTheSettings) {
    using settings_runs::Settings;
    const std::string noise("\x93\x00\xff[DGN_Import\n\x01=\x02", 17);
    const std::string ini = home_.File("gxhost.ini");
    const settings_runs::SettingsRun runs[] = {
        {"info of a design, no settings", {Settings::None, ""}, {"info", "{s}/dgn/smalltest.dgn"}, 0, ""},
        {"info of a design, settings of random bytes",
         {Settings::File, noise},
         {"info", "{s}/dgn/smalltest.dgn"},
         0,
         ""},
        {"render of a design",
         {Settings::File, "[DGN_Import]\r\nDefaultFont=Arial\r\n"},
         {"render", "--size", "40x30", "{s}/dgn/smalltest.dgn", "{w}/s.png"},
         0,
         ""},
        {"convert with an option", {Settings::None, ""},
         {"--option", "DGN_Import.ViewNumber=2", "convert", "{s}/dgn/smalltest.dgn", "{w}/s.dxf.stl"},
         1,
         "No solid objects found"},
        {"formats, the settings a folder", {Settings::Folder, ""}, {"formats"}, 0, ""},
        {"setup saves with OK", {Settings::File, noise}, {"setup", "STL", "export", "--ok"}, 0, "", true},
        {"setup that cannot save", {Settings::Folder, ""}, {"setup", "STL", "export", "--ok"}, 1,
         "gxhost: the settings could not be saved in " + ini + ": Is a directory\n"},
        {"setup by the name formats lists", {Settings::None, ""}, {"setup", "IGS", "import"}, 0, ""},
        {"setup pressing a control the dialog lacks", {Settings::File, "[Other]\r\na=1\r\n"},
         {"setup", "DGN", "import", "--press", "5000", "--ok"}, 2,
         "gxhost: the dialog has no control 5000: it was cancelled\n"},
    };
    for (const settings_runs::SettingsRun& r : runs) {
        SCOPED_TRACE(r.what);
        std::error_code ec;
        fs::remove_all(ini, ec);
        if (r.before.kind == Settings::File) WriteFile(ini, r.before.bytes);
        if (r.before.kind == Settings::Folder) fs::create_directory(ini);
        TempDir work;
        std::vector<std::string> args = {"--modules", GX_MODULE_DIR};
        for (std::string a : r.args) {
            for (const auto& [token, value] : {std::pair{"{s}", kSamples}, std::pair{"{w}", work.Path()}})
                if (const size_t at = a.find(token); at != std::string::npos) a.replace(at, 3, value);
            args.push_back(a);
        }
        std::ostringstream out, err;
        EXPECT_EQ(gxhost::Run(args, emptyModules_.Path(), out, err), r.exit) << err.str();
        if (r.message.empty())
            EXPECT_EQ(err.str(), "");
        else
            EXPECT_NE(err.str().find(r.message), std::string::npos) << err.str();
        switch (r.before.kind) {
        case Settings::None:
            EXPECT_FALSE(fs::exists(ini)) << ReadFile(ini);
            break;
        case Settings::File:
            EXPECT_EQ(ReadFile(ini) == r.before.bytes, !r.written);
            break;
        case Settings::Folder:
            EXPECT_TRUE(fs::is_directory(ini));
            break;
        }
    }
}

// The build's modules and libraries in one folder elsewhere (linked, not copied, where the file
// system allows): each module finds its libraries beside it, and the libraries are not taken for
// modules.
TEST_F(UserRuns, AFolderOfModulesWithTheirLibrariesLoadsAnywhere) {
    const fs::path folder = fs::path(GX_BIN_DIR).parent_path() / "test-output" /
                            ("modules-elsewhere-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const std::string& from : {std::string(GX_MODULE_DIR), std::string(GX_BIN_DIR) + "/../lib"})
        for (const fs::directory_entry& e : fs::directory_iterator(from)) {
            if (!e.is_regular_file()) continue;
            std::error_code ec;
            fs::create_hard_link(e.path(), folder / e.path().filename(), ec);
            if (ec) fs::copy_file(e.path(), folder / e.path().filename());
        }
    TempDir home;
    const std::string command =
        "GX_HOME=" + home.Path() + " " + GX_BIN_DIR + "/gxhost --modules " + folder.string() + " formats";
    std::string output;
    EXPECT_EQ(translatortest::RunCommand(command, output), 0) << output;
    EXPECT_NE(output.find("9 translators in " + folder.string()), std::string::npos) << output;
    EXPECT_NE(output.find("DgnTranslator.so"), std::string::npos) << output;
    EXPECT_EQ(output.find("warning"), std::string::npos) << output;
    fs::remove_all(folder);
}

// The module folder of $GX_MODULE_DIR must hold translators, as one named with --modules must.
TEST_F(UserRuns, TheEnvironmentsModuleFolderMustServe) {
    const char* saved = std::getenv("GX_MODULE_DIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    TempDir work;
    const struct {
        std::string folder;
        int exit;
        std::string message;
    } cases[] = {
        {work.File("none"), 2, "gxhost: GX_MODULE_DIR " + work.File("none") + ": No such file or directory\n"},
        {work.Path(), 2, "gxhost: GX_MODULE_DIR " + work.Path() + ": no translator in this folder\n"},
        {GX_MODULE_DIR, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        setenv("GX_MODULE_DIR", c.folder.c_str(), 1);
        std::ostringstream out, err;
        EXPECT_EQ(gxhost::Run({"formats"}, emptyModules_.Path(), out, err), c.exit);
        EXPECT_EQ(err.str(), c.message);
    }
    if (saved != nullptr)
        setenv("GX_MODULE_DIR", savedValue.c_str(), 1);
    else
        unsetenv("GX_MODULE_DIR");
}

// ---- what a read takes, refuses and cannot read ------------------------------------------------

// A DXF drawing, which the DGN translator reads under a .dgn name through the DWG toolkit: a line from
// (x, y) to (x + 1, y + 1) and, with a reference file, an insert at (5, 0) turned by `degrees` of a
// block that refers to that file.
std::string DxfDrawing(double x, double y, const std::string& reference = "", double degrees = 0) {
    std::ostringstream dxf;
    if (!reference.empty())
        dxf << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nPART\n70\n4\n1\n" << reference
            << "\n10\n0\n20\n0\n30\n0\n0\nENDBLK\n0\nENDSEC\n";
    dxf << "0\nSECTION\n2\nENTITIES\n";
    if (!reference.empty()) dxf << "0\nINSERT\n2\nPART\n10\n5\n20\n0\n30\n0\n50\n" << degrees << "\n";
    dxf << "0\nLINE\n8\n0\n10\n" << x << "\n20\n" << y << "\n30\n0\n11\n" << x + 1 << "\n21\n" << y + 1
        << "\n31\n0\n0\nENDSEC\n0\nEOF\n";
    return dxf.str();
}

// A DXF drawing of 3DSOLIDs with these SAT texts (coded as DXF codes them: 159 less each character
// but the blank, a caret written as caret and blank), and a line when `line` is set.
std::string DxfSolids(const std::vector<std::string>& sats, bool line = false) {
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (const std::string& sat : sats) {
        dxf += "0\n3DSOLID\n8\n0\n70\n1\n";
        std::istringstream lines(sat);
        for (std::string text; std::getline(lines, text);) {
            dxf += "1\n";
            for (const char c : text) {
                const char coded = c == ' ' ? ' ' : static_cast<char>(159 - static_cast<unsigned char>(c));
                dxf += coded;
                if (coded == '^') dxf += ' ';
            }
            dxf += "\n";
        }
    }
    if (line) dxf += "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
    return dxf + "0\nENDSEC\n0\nEOF\n";
}

// Where a design file's elements end (its end-of-design word), walking its records.
size_t DesignEnd(const std::string& design) {
    size_t at = 0;
    while (at + 4 <= design.size() && !(design[at] == '\xFF' && design[at + 1] == '\xFF'))
        at += 4 + 2 * (static_cast<unsigned char>(design[at + 2]) | static_cast<unsigned char>(design[at + 3]) << 8);
    return at;
}

// The 2D seed design with `depth` cells, each holding the ones after it.
std::string NestedCells(int depth) {
    const std::string seed = ReadFile(kSamples + "/dgn/seed_2d.dgn");
    std::string cell(92, '\0');
    cell[0] = 1;    // level 1
    cell[1] = 2;    // type 2, a cell
    cell[2] = 44;   // words to follow
    cell[36] = cell[37] = '\xFF'; // the cell's length: to the end of what holds it
    std::string design = seed.substr(0, DesignEnd(seed));
    for (int i = 0; i < depth; ++i)
        design += cell;
    return design + "\xFF\xFF";
}

// Bytes of no format, the same in every run.
std::string NoiseBytes(size_t n) {
    std::string bytes(n, '\0');
    uint32_t x = 12345;
    for (char& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 16);
    }
    return bytes;
}

TEST_F(UserRuns, ReadFailuresSayWhatFailed) {
    const std::string small = ReadFile(kSamples + "/dgn/smalltest.dgn");
    const std::string dxf = ReadFile(kSamples + "/dwg/b16_n.dxf");
    const UserRun runs[] = {
        {"a design cut inside an element",
         {File("cut.dgn", small.substr(0, 5000))},
         {"info", "{w}/cut.dgn"},
         1,
         "{w}/cut.dgn: a DGN file cut short: the element at byte 4416 runs past its end (5000 bytes) (-31451)\n"},
        {"garbage after the last element",
         {File("g.dgn", small.substr(0, DesignEnd(small)) + "garbage after the last element\n")},
         {"info", "{w}/g.dgn"},
         1,
         "{w}/g.dgn: a DGN file cut short: the element at byte 10424 runs past its end (10455 bytes) (-31451)\n"},
        {"cells nested 65 deep",
         {File("deep.dgn", NestedCells(66))},
         {"info", "{w}/deep.dgn"},
         1,
         "{w}/deep.dgn: a DGN file whose cells nest too deep (more than 64 levels) (-31451)\n"},
        {"cells nested 60 deep", {File("deep.dgn", NestedCells(60))}, {"info", "{w}/deep.dgn"}, 0, "", "model space"},
        {"random bytes",
         {File("r.dgn", NoiseBytes(3000))},
         {"info", "{w}/r.dgn"},
         1,
         "{w}/r.dgn: not a DGN file, nor a DWG or DXF drawing (-31451)\n"},
        {"an empty file", {File("e.dgn", "")}, {"info", "{w}/e.dgn"}, 1, "{w}/e.dgn: an empty file (-31453)\n"},
        {"a DWG under a .dgn name",
         {Sample("d.dgn", "dwg/b16_n.dwg")},
         {"info", "{w}/d.dgn"},
         1,
         "{w}/d.dgn: a binary DWG drawing, which is not read (-31452)\n"},
        {"a DXF syntax error",
         {File("s.dgn", "0\nSECTION\n2\nENTITIES\n0\nLINE\nten\n0\n0\nENDSEC\n0\nEOF\n")},
         {"info", "{w}/s.dgn"},
         1,
         "{w}/s.dgn: a DXF syntax error at line 7 (-31451)\n"},
        {"a DXF cut inside its header",
         {File("h.dgn", "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n")},
         {"info", "{w}/h.dgn"},
         1,
         "{w}/h.dgn: a DXF syntax error at line 9 (-31451)\n"},
        {"a DXF cut at a tenth",
         {File("t.dgn", dxf.substr(0, dxf.size() / 10))},
         {"info", "{w}/t.dgn"},
         1,
         "{w}/t.dgn: a DXF syntax error at line "},
        // A failure leaves OUT as it was.
        {"a design cut short, converted over a file",
         {File("cut.dgn", small.substr(0, 5000)), File("out.stl", "keep\n")},
         {"convert", "{w}/cut.dgn", "{w}/out.stl"},
         1,
         "{w}/cut.dgn: a DGN file cut short"},
    };
    for (const UserRun& r : runs)
        Check(r);
}

TEST_F(UserRuns, WhatIsRefusedIsToldAndNothingReadFails) {
    const std::string cube = ReadFile(kSamples + "/sat/cube_written_by_ezdxf.sat");
    const std::string version = "21800" + cube.substr(cube.find(' '));
    const std::string cut = cube.substr(0, cube.find('\n', cube.size() / 2) + 1); // whole records
    std::string dangling = cube;
    dangling.replace(dangling.find("$2 "), 3, "$999 ");
    const std::string refusedVersion = "1 3DSOLID left out: an ACIS version this kit does not read\n";
    const std::string nothing = ": nothing of the drawing could be read: every entity in it was left out (-3)\n";
    const UserRun runs[] = {
        {"a solid of an ACIS version the kit does not read",
         {File("v.dgn", DxfSolids({version}))},
         {"info", "{w}/v.dgn"},
         1,
         "gxhost: warning: {w}/v.dgn: " + refusedVersion + "{w}/v.dgn" + nothing},
        {"a cut SAT text",
         {File("c.dgn", DxfSolids({cut}))},
         {"info", "{w}/c.dgn"},
         1,
         "gxhost: warning: {w}/c.dgn: 1 3DSOLID left out: the SAT text ends without its end marker\n{w}/c.dgn" +
             nothing},
        {"a SAT text pointing past its records",
         {File("p.dgn", DxfSolids({dangling}))},
         {"info", "{w}/p.dgn"},
         1,
         "gxhost: warning: {w}/p.dgn: 1 3DSOLID left out: a pointer out of range"},
        {"a drawing of images alone, whose files are not there",
         {File("g.dgn", ReadFile(std::string(GX_CORPUS_DIR) + "/ezdxf/Graz_10km_3m.dxf"))},
         {"info", "{w}/g.dgn"},
         1,
         "gxhost: warning: {w}/g.dgn: 8 IMAGE left out: its image file is missing\n{w}/g.dgn" + nothing},
        {"a drawing of the host's own DWG objects alone, which the DGN road does not read",
         {File("m.dgn", ReadFile(std::string(GX_SOURCE_DIR) + "/modules/custom_entities/tests/data/marks.dxf"))},
         {"info", "{w}/m.dgn"},
         1,
         "gxhost: warning: {w}/m.dgn: 1 DRXMESHSAMP left out: a kind this reader does not read\n"
         "gxhost: warning: {w}/m.dgn: 1 KVEXTENDEDENTITY left out: a kind this reader does not read\n"
         "gxhost: warning: {w}/m.dgn: 5 KVPOINTENTITY left out: a kind this reader does not read\n{w}/m.dgn" +
             nothing},
        {"kinds without a reader beside a line",
         {File("r.dgn", "  0\nSECTION\n  2\nENTITIES\n"
                        "  0\nRAY\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n"
                        "  0\nRAY\n  8\n0\n 10\n0\n 20\n1\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n"
                        "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n0\n  0\nENDSEC\n  0\nEOF\n")},
         {"info", "{w}/r.dgn"},
         0,
         "gxhost: warning: {w}/r.dgn: 2 RAY left out: a kind this reader does not read\n",
         "model space: 1 graphic"},
        {"refused solids beside one that reads and a line",
         {File("m.dgn", DxfSolids({version, cube, version}, true))},
         {"info", "{w}/m.dgn"},
         0,
         "gxhost: warning: {w}/m.dgn: 2 3DSOLID left out: an ACIS version this kit does not read\n",
         "model space: 2 graphics"},
        {"an empty OBJ",
         {File("e.obj", "")},
         {"info", "{w}/e.obj"},
         1,
         "{w}/e.obj: nothing to import: the file holds no faces, lines, points, curves or surfaces (-32762)\n"},
        {"an OBJ of comments",
         {File("c.obj", "# nothing\n")},
         {"convert", "{w}/c.obj", "{w}/o.stl"},
         1,
         "{w}/c.obj: nothing to import"},
        {"an OBJ whose only face is not finite, over a design",
         {File("n.obj", "v 0 0 0\nv 1 0 0\nv 0 nan 0\nf 1 2 3\n"), File("o.dgn", "an old design\n")},
         {"convert", "{w}/n.obj", "{w}/o.dgn"},
         1,
         "{w}/n.obj: nothing could be imported: 1 left out, 1 with a coordinate that is not finite (-32762)\n"},
        {"an MTS export without surfaces, over a file",
         {Sample("l.obj", "obj/testline.obj"), File("o.mts", "old surfaces\n")},
         {"convert", "{w}/l.obj", "{w}/o.mts"},
         1,
         "{w}/o.mts: No surfaces or meshes found (an MTS file holds only those) (-32755)\n"},
        {"an IGES drawing of a viewport alone, into IGES, over a file",
         {File("v.igs", ReadFile(std::string(GX_SOURCE_DIR) + "/modules/iges/tests/data/viewport_alone.igs")),
          File("o.igs", "an old part\n")},
         {"convert", "{w}/v.igs", "{w}/o.igs"},
         1,
         "{w}/o.igs: Nothing to export: the file would hold nothing of the 1 graphic taken"},
        // What a writer leaves out of OUT on purpose is told once OUT is there.
        {"lines on a layer that is off, into IGES",
         {File("h.dgn", kLayerOffDxf)},
         {"convert", "{w}/h.dgn", "{w}/h.igs"},
         0,
         "gxhost: warning: {w}/h.igs: 2 graphics on hidden layers left out\n",
         " -> {w}/h.igs",
         {"h.igs"}},
        {"a text into OBJ",
         {File("t.dgn", kTextDxf)},
         {"convert", "{w}/t.dgn", "{w}/t.obj"},
         0,
         "gxhost: warning: {w}/t.obj: 1 text left out: the format holds no text\n",
         " -> {w}/t.obj",
         {"t.obj"}},
        {"a face and two lines into STL",
         {File("f.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nl 1 2\ng lines\nl 2 3\n")},
         {"convert", "{w}/f.obj", "{w}/f.stl"},
         0,
         "gxhost: warning: {w}/f.stl: 2 graphics left out: the format holds nothing of them\n",
         " -> {w}/f.stl",
         {"f.stl"}},
    };
    for (const UserRun& r : runs)
        Check(r);
}

// The 3D modeller (its library and Open CASCADE under it) is loaded only by a command that meets a
// body: the program is run as a user runs it, and the dynamic loader's own account of the files it
// opens says whether they were loaded. A command that needs the modeller gets it and reads as before.
TEST_F(UserRuns, TheModellerIsLoadedOnlyByCommandsThatNeedIt) {
    struct Case {
        const char* what;
        std::vector<Made> made;
        std::string args;
        bool modeller;
        std::string output;
    };
    const Case cases[] = {
        {"an STL drawing written as DGN", {Sample("s.stl", "stl/triangle.stl")}, "convert {w}/s.stl {w}/s.dgn", false,
         "-> {w}/s.dgn"},
        {"an OBJ's facets written as STL", {Sample("c.obj", "obj/box.obj")}, "convert {w}/c.obj {w}/c.stl", false,
         "-> {w}/c.stl"},
        {"an IGES file of trimmed faces, each a body", {}, "info " + kSamples + "/iges/single_rounded_cube.igs", true,
         "extents: (-25, -25, -25) - (25, 25, 25)\n"},
        {"a DXF drawing's ACIS solid", {File("d.dgn", DxfSolids({ReadFile(kSamples + "/sat/cube_written_by_ezdxf.sat")}))},
         "info {w}/d.dgn", true, "model space: 1 graphic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work, home;
        for (const Made& m : c.made) {
            if (m.kind == Made::Sample)
                fs::copy_file(kSamples + "/" + m.what, work.File(m.name));
            else
                WriteFile(work.File(m.name), m.what);
        }
        const std::string command = "GX_HOME=" + home.Path() + " LD_DEBUG=files LD_DEBUG_OUTPUT=" +
                                    work.File("loaded") + " " + GX_BIN_DIR + "/gxhost --modules " + GX_MODULE_DIR +
                                    " " + Expand(c.args, work.Path());
        std::string output;
        EXPECT_EQ(translatortest::RunCommand(command, output), 0) << output;
        EXPECT_NE(output.find(Expand(c.output, work.Path())), std::string::npos) << output;
        // The loader writes its account to loaded.<pid>.
        std::string loaded;
        for (const fs::directory_entry& e : fs::directory_iterator(work.Path()))
            if (e.path().filename().string().rfind("loaded.", 0) == 0) loaded += ReadFile(e.path().string());
        ASSERT_NE(loaded.find("libgxhostapi.so"), std::string::npos) << "no account of the loaded files";
        EXPECT_EQ(loaded.find("file=libgxmodeler.so") != std::string::npos ||
                      loaded.find("/libgxmodeler.so") != std::string::npos,
                  c.modeller);
        EXPECT_EQ(loaded.find("libTKernel") != std::string::npos, c.modeller);
    }
}

// The bytes of a small PNG picture, to give a translator under its file name.
std::string PngPicture() {
    TempDir folder;
    const std::string path = folder.Path() + "/p.png";
    gx::PngWriter png;
    std::vector<BYTE> row(3 * 32);
    EXPECT_TRUE(png.Open(path, 32, 32)) << png.Error();
    for (int y = 0; y < 32; ++y) {
        for (size_t x = 0; x < row.size(); ++x)
            row[x] = static_cast<BYTE>(x * 7 + y * 13);
        png.WriteRows(row.data(), 0, 1);
    }
    EXPECT_TRUE(png.Finish()) << png.Error();
    return ReadFile(path);
}

// STL, OBJ and MTX files that cannot be read say why in the translator's words: empty, bytes of no
// format, cut short, a file of another kind under the name; an STL of no facets reads as nothing and
// fails, and a conversion of it writes nothing.
TEST_F(UserRuns, MeshReadFailuresSayWhatFailed) {
    const std::string noise = NoiseBytes(3000);
    const std::string png = PngPicture();
    const std::string spider = ReadFile(kSamples + "/stl/Spider_binary.stl");
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const std::string mark("GXMTS\x1a\x01\x00", 8);
    // A record of three vertices and no normals, cut after them.
    const std::string mts = mark + std::string(48, '\0') +
                            std::string("\x01\x00\x00\x00\x03\x00\x00\x00", 8) + std::string(40, '\0');
    const UserRun runs[] = {
        {"an empty STL",
         {File("e.stl", "")},
         {"info", "{w}/e.stl"},
         1,
         "{w}/e.stl: an empty file (-32762)\n"},
        {"an STL of random bytes",
         {File("r.stl", noise)},
         {"info", "{w}/r.stl"},
         1,
         "{w}/r.stl: neither ASCII STL (no \"solid\" on its first line) nor binary STL (a facet count of "},
        {"a binary STL cut short",
         {File("cut.stl", spider.substr(0, 40000))},
         {"info", "{w}/cut.stl"},
         1,
         "nor binary STL (a facet count of 1368 needs 68484 bytes, and the file has 40000) (-32762)\n"},
        {"an ASCII STL cut short",
         {File("a.stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n")},
         {"info", "{w}/a.stl"},
         1,
         "{w}/a.stl: an ASCII STL file cut short: it ends at line 4, before \"endsolid\" (-32762)\n"},
        {"a PNG picture named .stl",
         {File("p.stl", png)},
         {"info", "{w}/p.stl"},
         1,
         "{w}/p.stl: neither ASCII STL (no \"solid\" on its first line) nor binary STL ("},
        {"an ASCII STL of an empty solid, converted over a drawing",
         {File("s.stl", "solid x\nendsolid x\n"), File("o.obj", "an old drawing\n")},
         {"convert", "{w}/s.stl", "{w}/o.obj"},
         1,
         "{w}/s.stl: nothing to import: the file holds no facets (-32762)\n"},
        {"a binary STL of no facets",
         {File("b.stl", std::string(80, ' ') + std::string(4, '\0'))},
         {"convert", "{w}/b.stl", "{w}/o.obj"},
         1,
         "{w}/b.stl: nothing to import: the file holds no facets (-32762)\n"},
        {"an OBJ face index 9 at line 4",
         {File("f.obj", triangle + "f 1 2 9\n")},
         {"info", "{w}/f.obj"},
         1,
         "{w}/f.obj: face index 9 at line 4 names no vertex: 3 vertices come before it (-32762)\n"},
        {"an OBJ of random bytes",
         {File("r.obj", noise)},
         {"info", "{w}/r.obj"},
         1,
         "{w}/r.obj: not an OBJ file: its bytes are not text (-32762)\n"},
        {"a PNG picture named .obj",
         {File("p.obj", png)},
         {"info", "{w}/p.obj"},
         1,
         "{w}/p.obj: not an OBJ file: its bytes are not text (-32762)\n"},
        {"an empty MTX",
         {File("e.mtx", "")},
         {"info", "{w}/e.mtx"},
         1,
         "{w}/e.mtx: an empty file (-32762)\n"},
        {"an MTX of random bytes",
         {File("r.mtx", noise)},
         {"info", "{w}/r.mtx"},
         1,
         "{w}/r.mtx: not an MTS file: it does not begin with the MTS mark (-32762)\n"},
        {"an MTX cut short",
         {File("c.mtx", mts)},
         {"info", "{w}/c.mtx"},
         1,
         "{w}/c.mtx: an MTS file cut short: record 1 of 1 runs past its end (104 bytes) (-32762)\n"},
        {"an STL named .mtx",
         {File("s.mtx", "solid x\nendsolid x\n")},
         {"info", "{w}/s.mtx"},
         1,
         "{w}/s.mtx: not an MTS file: it does not begin with the MTS mark (-32762)\n"},
    };
    for (const UserRun& r : runs)
        Check(r);
}

TEST_F(UserRuns, ReferencesAreReadThroughTheirTranslators) {
    const std::string part = DxfDrawing(100, 200);
    const std::string readPart = "vertices (100 200 0) (101 201 0)";
    const UserRun runs[] = {
        {"a reference beside the drawing",
         {File("main.dgn", DxfDrawing(0, 0, "part.dgn")), File("part.dgn", part)},
         {"info", "--dump", "{w}/main.dgn"},
         0,
         "",
         readPart},
        {"a reference given by another machine's path",
         {File("main.dgn", DxfDrawing(0, 0, "C:\\proj\\part.dgn")), File("part.dgn", part)},
         {"info", "--dump", "{w}/main.dgn"},
         0,
         "",
         readPart},
        {"a V7 design as the reference",
         {File("main.dgn", DxfDrawing(0, 0, "part.dgn")), Sample("part.dgn", "dgn/smalltest.dgn")},
         {"info", "{w}/main.dgn"},
         0,
         "",
         "layers: 3"},
        {"a missing reference",
         {File("main.dgn", DxfDrawing(0, 0, "none.dgn"))},
         {"info", "{w}/main.dgn"},
         0,
         "gxhost: warning: {w}/main.dgn: the reference PART (none.dgn) is left empty: cannot find {w}/none.dgn\n",
         "model space: 2 graphics"},
        {"a reference to itself",
         {File("main.dgn", DxfDrawing(0, 0, "main.dgn"))},
         {"info", "{w}/main.dgn"},
         0,
         "gxhost: warning: {w}/main.dgn: the reference PART (main.dgn) is left empty: {w}/main.dgn is being read "
         "already: a reference that leads back to it is left out\n"},
        {"two drawings that refer to each other",
         {File("a.dgn", DxfDrawing(0, 0, "b.dgn")), File("b.dgn", DxfDrawing(100, 200, "a.dgn"))},
         {"info", "--dump", "{w}/a.dgn"},
         0,
         "gxhost: warning: {w}/b.dgn: the reference PART (a.dgn) is left empty: {w}/a.dgn is being read already",
         readPart},
        {"a reference that cannot be read",
         {File("main.dgn", DxfDrawing(0, 0, "part.dgn")), File("part.dgn", NoiseBytes(300))},
         {"info", "{w}/main.dgn"},
         0,
         "gxhost: warning: {w}/main.dgn: the reference PART (part.dgn) is left empty: {w}/part.dgn: not a DGN file, "
         "nor a DWG or DXF drawing (-31451)\n"},
        {"a reference no translator claims",
         {File("main.dgn", DxfDrawing(0, 0, "part.xyz")), File("part.xyz", "1 0 0 0 1 1 1\n")},
         {"info", "{w}/main.dgn"},
         0,
         "the reference PART (part.xyz) is left empty: no translator reads {w}/part.xyz\n"},
    };
    for (const UserRun& r : runs)
        Check(r);
}

// A design copied to another design keeps its reference as an attachment, placed as it was, which
// the copy reads again.
TEST_F(UserRuns, ADesignCopyKeepsItsReferencesAsAttachments) {
    TempDir work;
    WriteFile(work.File("main.dgn"), DxfDrawing(0, 0, "part.dgn", 30));
    WriteFile(work.File("part.dgn"), DxfDrawing(100, 200));
    std::ostringstream out, err;
    ASSERT_EQ(gxhost::Run({"--modules", GX_MODULE_DIR, "convert", work.File("main.dgn"), work.File("copy.dgn")}, "",
                          out, err),
              0)
        << err.str();
    EXPECT_NE(ReadFile(work.File("copy.dgn")).find("part.dgn"), std::string::npos);
    std::ostringstream dump;
    ASSERT_EQ(gxhost::Run({"--modules", GX_MODULE_DIR, "info", "--dump", work.File("copy.dgn")}, "", dump, err), 0)
        << err.str();
    EXPECT_EQ(err.str(), "");
    const std::string text = dump.str();
    EXPECT_NE(text.find("xref \"part.dgn\""), std::string::npos) << text;
    EXPECT_NE(text.find("vertices (100 200 0) (101 201 0)"), std::string::npos) << text;
    EXPECT_NE(text.find("insert \"PART\" [0.8660254037844384 0.5 0 0 -0.5 0.8660254037844384 0 0 0 0 0.9999999999999998 0 5 0 0 1]"), std::string::npos)
        << text;
}

} // namespace
