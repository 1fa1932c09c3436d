// gxhost dwgobj run as a user runs it: the classes the build's DWG modules register, the records of
// the nexus, marks, optional-data and symbol fixtures, copies that ezdxf reads (its classes, each
// record's groups after the marker, arrays decoded from their chunks, an audit with nothing to
// report); a record its class cannot read is copied as it was; drawings of other writers copy as they
// were; the marks drawn into a picture that pngcheck reads, with ink at each mark.
#include "commandtest.h"
#include "ezdxfdrawings.h"
#include "test_util.h"

#include "dbutil/dbapiadd.h"
#include "dwgobj/cmcolor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

namespace {

using gxhost_test::Image;
using gxhost_test::ReadFile;
using gxhost_test::ReadPng;
using gxhost_test::TempDir;
using gxhost_test::WriteFile;
using translatortest::RunCommand;

const std::string kGxhost = std::string(GX_BIN_DIR) + "/gxhost";
const std::string kNexus = std::string(GX_SOURCE_DIR) + "/modules/custom_entities/tests/data/nexus.dxf";
const std::string kMarks = std::string(GX_SOURCE_DIR) + "/modules/custom_entities/tests/data/marks.dxf";
const std::string kOptional = std::string(GX_SOURCE_DIR) + "/modules/custom_entities/tests/data/optional.dxf";
const std::string kSymbol = std::string(GX_SOURCE_DIR) + "/modules/psm_symbols/tests/data/symbol.dxf";

// ezdxf's reading: the audit, the classes, then each KVNEXUS record's groups after its marker.
const char* const kEzdxfScript = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
for c in doc.classes:
    print("class", c.dxf.name, c.dxf.cpp_class_name, c.dxf.flags, c.dxf.is_an_entity)
for o in doc.objects.query("KVNEXUS"):
    tags = o.xtags.get_subclass("KvNexus")
    print(o.dxf.handle, " ".join("%d:%s" % (t.code, t.value) for t in tags[1:]))
)PY";

TEST(GxhostDwgObj, ClassesDumpAndCopyRunAsTheUserSeesThem) {
    std::string output;
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj classes", output), 0) << output;
    EXPECT_EQ(output,
              "OdDbEntityKvPE     parent OdRxObject  dxf                   proxy 0     dwg 0.0  \n"
              "KvPointEntity      parent OdDbPoint   dxf KVPOINTENTITY     proxy 1023  dwg 23.0  CustomEntities|Description: Korvan point\n"
              "KvExtendedEntity   parent OdDbEntity  dxf KVEXTENDEDENTITY  proxy 1023  dwg 23.0  CustomEntities|Description: Korvan extended entity\n"
              "KvOptionalData     parent OdDbObject  dxf KVOPTIONALDATA    proxy 0     dwg 23.0  CustomEntities|Description: Korvan extension data object\n"
              "KvNexus            parent OdDbObject  dxf KVNEXUS           proxy 0     dwg 23.0  CustomEntities|Description: Korvan extension data object\n"
              "DrxKvGroup         parent OdDbEntity  dxf DRXMESHSAMP       proxy 1021  dwg 23.0  DrxKvGroup|Description: DWGdirect Run-time Extension Class\n"
              "SvPsmSymbol        parent OdDbEntity  dxf                   proxy 0     dwg 0.0  \n"
              "SvPsmSymbolImpl    parent SvPsmSymbol dxf SVPSMSYMBOLIMPL   proxy 0     dwg 23.0  VAZUDIZAZIV|Description: DWGdirect Run-time Extension\n"
              "RevIruri           parent OdDbEntity  dxf REVIRURI          proxy 1023  dwg 23.0  RevIruri|Description: Shell entity\n");
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj --load CustomEntities.drx dump " + kNexus, output), 0) << output;
    EXPECT_EQ(output, "KVNEXUS 2A (KvNexus): 100 KvNexus | 70 1 | 90 3 | 90 7 | 90 -1 | 90 0\n"
                      "KVNEXUS 2B (KvNexus): 100 KvNexus | 70 1 | 90 0\n"
                      "KVNEXUS 2C (KvNexus): 100 KvNexus | 70 1 | 90 10 | 90 1 | 90 2 | 90 3 | 90 4 | 90 5 | "
                      "90 6 | 90 7 | 90 8 | 90 9 | 90 10\n");

    TempDir dir;
    const std::string out = dir.File("out.dxf");
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj copy " + kNexus + " " + out, output), 0) << output;
    EXPECT_EQ(ReadFile(out), ReadFile(kNexus));

    REQUIRE_PYTHON_MODULE("ezdxf");
    WriteFile(dir.File("check.py"), kEzdxfScript);
    ASSERT_EQ(RunCommand("/usr/bin/python3 " + dir.File("check.py") + " " + out, output), 0) << output;
    EXPECT_EQ(output, "audit 0 0\n"
                      "class KVPOINTENTITY KvPointEntity 1023 1\n"
                      "class KVEXTENDEDENTITY KvExtendedEntity 1023 1\n"
                      "class KVOPTIONALDATA KvOptionalData 0 0\n"
                      "class KVNEXUS KvNexus 0 0\n"
                      "class DRXMESHSAMP DrxKvGroup 1021 1\n"
                      "class SVPSMSYMBOLIMPL SvPsmSymbolImpl 0 1\n"
                      "class REVIRURI RevIruri 1023 1\n"
                      "2A 70:1 90:3 90:7 90:-1 90:0\n"
                      "2B 70:1 90:0\n"
                      "2C 70:1 90:10 90:1 90:2 90:3 90:4 90:5 90:6 90:7 90:8 90:9 90:10\n");
}

TEST(GxhostDwgObj, RecordsTheirClassCannotReadAreCopiedAsTheyWere) {
    // The first nexus's values under another code, and a module that only --load names.
    std::string text = ReadFile(kNexus);
    const std::string good = "100\nKvNexus\n 70\n1\n 90\n3\n 90\n7\n";
    ASSERT_NE(text.find(good), std::string::npos);
    text.replace(text.find(good), good.size(), "100\nKvNexus\n 70\n1\n 90\n3\n 91\n7\n");
    TempDir dir;
    WriteFile(dir.File("in.dxf"), text);
    std::string output;
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj dump " + dir.File("in.dxf"), output), 0) << output;
    EXPECT_NE(output.find("KVNEXUS 2A (KvNexus): not read (eBadDxfSequence), kept as read\n"), std::string::npos)
        << output;
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj copy " + dir.File("in.dxf") + " " + dir.File("out.dxf"), output), 0)
        << output;
    EXPECT_NE(output.find("2 records read through their classes, 1 kept as read"), std::string::npos) << output;
    EXPECT_EQ(ReadFile(dir.File("out.dxf")), text);

    // A --load that does not load fails the run; so do bad command lines and a missing file.
    const std::string notAModule = std::string(GX_BIN_DIR) + "/../lib/libgxdwgdb.so";
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj --load " + notAModule + " dump " + kNexus, output), 1) << output;
    EXPECT_NE(output.find("does not load (eNotAModule)"), std::string::npos) << output;
    EXPECT_EQ(RunCommand(kGxhost + " dwgobj --load NoSuchModule.drx classes", output), 1) << output;
    EXPECT_EQ(RunCommand(kGxhost + " dwgobj copy " + kNexus, output), 2) << output;
    EXPECT_EQ(RunCommand(kGxhost + " dwgobj --frobnicate classes", output), 2) << output;
    EXPECT_EQ(RunCommand(kGxhost + " dwgobj dump " + dir.File("missing.dxf"), output), 1) << output;
    EXPECT_NE(output.find("cannot load"), std::string::npos) << output;
    ASSERT_EQ(RunCommand(kGxhost + " --help", output), 0);
    EXPECT_NE(output.find("dwgobj [--load MODULE]... classes | dump IN.dxf | copy IN.dxf OUT.dxf"), std::string::npos);
}

// Drawings of another writer through the DWG modules' road: ezdxf's drawings of each version (their
// handles from 1 up, where the new database has records of its own) and the DXF samples copy, and
// ezdxf reads each copy as it read the file, with nothing to report or fix.
TEST(GxhostDwgObj, DrawingsOfOtherWritersCopyAsTheyWere) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    TempDir dir;
    ASSERT_TRUE(ezdxfdrawings::Make(dir.Path()));
    std::vector<std::string> files;
    for (const char* version : ezdxfdrawings::kVersions) files.push_back(dir.File(std::string(version) + ".dxf"));
    for (const char* sample : {"b16_n.dxf", "b16step1.dxf"}) {
        const std::string path = std::string(GX_SAMPLES_DIR) + "/dwg/" + sample;
        if (translatortest::HaveSample(path)) files.push_back(path);
    }
    std::vector<std::string> copies;
    for (const std::string& file : files) {
        copies.push_back(dir.File("copy" + std::to_string(copies.size()) + ".dxf"));
        std::string output;
        EXPECT_EQ(RunCommand(kGxhost + " dwgobj copy " + file + " " + copies.back(), output), 0) << file << "\n" << output;
    }
    const std::string read = ezdxfdrawings::Read(copies);
    EXPECT_EQ(ezdxfdrawings::AuditsFindingNothing(read), copies.size()) << read;
    EXPECT_EQ(ezdxfdrawings::WithoutAudits(read), ezdxfdrawings::WithoutAudits(ezdxfdrawings::Read(files)));
}

// ezdxf's reading of the marks: the audit, the classes, then each entity of model space with the
// groups after its class's marker.
const char* const kEzdxfMarksScript = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
for c in doc.classes:
    if c.dxf.name in ("KVPOINTENTITY", "KVEXTENDEDENTITY", "DRXMESHSAMP"):
        print("class", c.dxf.name, c.dxf.cpp_class_name, c.dxf.flags, c.dxf.is_an_entity)
for e in doc.modelspace():
    marker = {"KVPOINTENTITY": "KvPointEntity", "KVEXTENDEDENTITY": "KvExtendedEntity"}.get(e.dxftype())
    tags = e.xtags.get_subclass(marker)[1:] if marker else []
    print(e.dxf.handle, e.dxftype(), " ".join("%d:%s" % (t.code, t.value) for t in tags))
)PY";

TEST(GxhostDwgObj, TheMarksDumpCopyAndDrawAsTheUserSeesThem) {
    std::string output;
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj dump " + kMarks, output), 0) << output;
    EXPECT_EQ(output,
              "KVPOINTENTITY 1F (KvPointEntity): 100 AcDbEntity | 8 0 | 62 1 | 100 AcDbPoint | 10 0 | 20 0 | 30 0 | "
              "100 KvPointEntity | 70 1 | 71 0 | 40 0.6\n"
              "KVPOINTENTITY 20 (KvPointEntity): 100 AcDbEntity | 8 0 | 62 5 | 100 AcDbPoint | 10 1 | 20 0 | 30 0 | "
              "100 KvPointEntity | 70 1 | 71 1 | 40 0.6\n"
              "KVPOINTENTITY 21 (KvPointEntity): 100 AcDbEntity | 8 0 | 62 3 | 100 AcDbPoint | 10 2 | 20 0 | 30 0 | "
              "100 KvPointEntity | 70 1 | 71 2 | 40 0.6\n"
              "KVPOINTENTITY 22 (KvPointEntity): 100 AcDbEntity | 8 0 | 62 6 | 100 AcDbPoint | 10 3 | 20 0 | 30 0 | "
              "100 KvPointEntity | 70 1 | 71 3 | 40 0.6\n"
              "KVPOINTENTITY 23 (KvPointEntity): 100 AcDbEntity | 8 0 | 62 30 | 100 AcDbPoint | 10 4 | 20 0 | 30 0 | "
              "100 KvPointEntity | 70 1 | 71 4 | 40 0.6\n"
              "KVEXTENDEDENTITY 24 (KvExtendedEntity): 100 AcDbEntity | 8 0 | 62 150 | 100 KvExtendedEntity | 70 1 | "
              "1 KVW30CURVE | 70 1050 | 40 0 | 1 Bricks | 90 16711680 | 40 1.5 | 10 5 | 20 -0.3 | 30 0 | 210 1 | "
              "220 0 | 230 0 | 210 0 | 220 1 | 230 0 | 210 0 | 220 0 | 230 1 | 40 0.25 | 90 4 | 10 0 | 20 0 | 30 0 | "
              "70 0 | 10 0.4 | 20 0.6 | 30 0 | 70 0 | 10 0.8 | 20 0 | 30 0 | 70 0 | 10 1.2 | 20 0.6 | 30 0 | 70 0 | "
              "90 0 | 70 16\n"
              "DRXMESHSAMP 25 (DrxKvGroup): 100 AcDbEntity | 8 0\n");

    TempDir dir;
    const std::string copy = dir.File("marks.dxf");
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj copy " + kMarks + " " + copy, output), 0) << output;
    EXPECT_EQ(ReadFile(copy), ReadFile(kMarks));

    // The picture: ink of each mark's colour where the mark is, at the fit gxhost render makes.
    const std::string png = dir.File("marks.png");
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj draw " + kMarks + " " + png, output), 0) << output;
    EXPECT_EQ(output, "drew " + kMarks + " to " + png + " (1600 x 1200): 8 primitives\n");
    Image image;
    ASSERT_TRUE(ReadPng(png, image));
    ASSERT_EQ(image.width, 1600u);
    ASSERT_EQ(image.height, 1200u);
    double x1 = 0, y1 = -0.3, x2 = 6.2, y2 = 0.3;  // the marks' box: the dot to the extended entity's end
    ASSERT_TRUE(FitExtentsToPixels(x1, y1, x2, y2, 1600, 1200));
    struct Probe {
        const char* mark;
        double x, y;
        OdUInt16 colour;  // of the palette
    };
    const Probe probes[] = {
        {"dot", 0, 0, 1},       {"star", 1, 0, 5},  {"square", 2, 0, 3},           {"cross", 3, 0, 6},
        {"disc", 4, 0, 30},     {"disc's outline", 4.3, 0, 30}, {"extended entity", 5, -0.3, 150},
        {"its third vertex", 5.8, -0.3, 150},
    };
    for (const Probe& p : probes) {
        const auto px = static_cast<uint32_t>((p.x - x1) / (x2 - x1) * 1600);
        const auto py = static_cast<uint32_t>((y2 - p.y) / (y2 - y1) * 1200);
        OdCmColor ink;
        ink.setColorIndex(p.colour);
        const uint32_t rgb = uint32_t{ink.red()} << 16 | uint32_t{ink.green()} << 8 | ink.blue();
        EXPECT_GT(image.Count(px - 3, py - 3, px + 4, py + 4, rgb), 0) << p.mark << " at " << px << "," << py;
    }
    // White between the marks.
    const auto between = static_cast<uint32_t>((0.5 - x1) / (x2 - x1) * 1600);
    EXPECT_EQ(image.Count(between - 3, 590, between + 4, 610, 0xFFFFFF), 7 * 20);
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj draw --size 400x300 " + kMarks + " " + png, output), 0) << output;
    ASSERT_TRUE(ReadPng(png, image));
    EXPECT_EQ(image.width, 400u);
    EXPECT_EQ(image.height, 300u);

    // Usage: draw needs IN and OUT; --size needs WxH and belongs to draw; nothing to draw fails.
    EXPECT_EQ(RunCommand(kGxhost + " dwgobj draw " + kMarks, output), 2) << output;
    EXPECT_EQ(RunCommand(kGxhost + " dwgobj draw --size 10 " + kMarks + " " + png, output), 2) << output;
    EXPECT_EQ(RunCommand(kGxhost + " dwgobj --size 10x10 dump " + kMarks, output), 2) << output;
    // As render: a side above 32767 pixels is refused before anything is drawn, and OUT stays away.
    for (const char* size : {"32768x10", "10x100000"}) {
        std::filesystem::remove(png);
        EXPECT_EQ(RunCommand(kGxhost + " dwgobj draw --size " + size + " " + kMarks + " " + png, output), 1) << output;
        EXPECT_NE(output.find("pixels is more than the 32767 pixels a picture can have"), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(png)) << size;
    }
    EXPECT_EQ(RunCommand(kGxhost + " dwgobj draw " + kNexus + " " + png, output), 1) << output;
    EXPECT_NE(output.find("has nothing to draw"), std::string::npos) << output;
    ASSERT_EQ(RunCommand(kGxhost + " --help", output), 0);
    EXPECT_NE(output.find("dwgobj [--load MODULE]... draw [--size WxH] IN.dxf OUT.png"), std::string::npos);

    REQUIRE_TOOL("pngcheck");
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj draw " + kMarks + " " + png, output), 0) << output;
    EXPECT_EQ(RunCommand("pngcheck -v " + png, output), 0) << output;
    EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;

    REQUIRE_PYTHON_MODULE("ezdxf");
    WriteFile(dir.File("check.py"), kEzdxfMarksScript);
    ASSERT_EQ(RunCommand("/usr/bin/python3 " + dir.File("check.py") + " " + copy, output), 0) << output;
    EXPECT_EQ(output, "audit 0 0\n"
                      "class KVPOINTENTITY KvPointEntity 1023 1\n"
                      "class KVEXTENDEDENTITY KvExtendedEntity 1023 1\n"
                      "class DRXMESHSAMP DrxKvGroup 1021 1\n"
                      "1F KVPOINTENTITY 70:1 71:0 40:0.6\n"
                      "20 KVPOINTENTITY 70:1 71:1 40:0.6\n"
                      "21 KVPOINTENTITY 70:1 71:2 40:0.6\n"
                      "22 KVPOINTENTITY 70:1 71:3 40:0.6\n"
                      "23 KVPOINTENTITY 70:1 71:4 40:0.6\n"
                      "24 KVEXTENDEDENTITY 70:1 1:KVW30CURVE 70:1050 40:0.0 1:Bricks 90:16711680 40:1.5 "
                      "10:(5.0, -0.3, 0.0) 210:(1.0, 0.0, 0.0) 210:(0.0, 1.0, 0.0) 210:(0.0, 0.0, 1.0) 40:0.25 90:4 "
                      "10:(0.0, 0.0, 0.0) 70:0 10:(0.4, 0.6, 0.0) 70:0 10:(0.8, 0.0, 0.0) 70:0 10:(1.2, 0.6, 0.0) "
                      "70:0 90:0 70:16\n"
                      "25 DRXMESHSAMP \n");
}


// Names in every DXF version ezdxf writes and in code pages of one and two bytes a character (from
// AC1021 on the file is UTF-8, and a name may hold characters of no one page), on layers of their own
// colour, with a line of a true colour and a transparency where the version has them.
//   make DIR   writes DIR/VERSION_PAGE.dxf for each version and page
//   read FILE...  per file, after a line "==": ezdxf's reading: the audit, the layers with their
//              colours, each line's layer, then its true colour and transparency on lines of their
//              own; of a file given as "escaped:FILE" the names' \U+XXXX as the characters they
//              stand for, and the audit's findings of such names (a backslash) passed over
const char* const kNamesScript = R"PY(
import os, re, sys, ezdxf
PAGES = {"ANSI_1252": "Wände", "ANSI_1250": "Łódź", "ANSI_1251": "Стены", "ANSI_932": "壁紙表"}
if sys.argv[1] == "make":
    for version in ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]:
        for page, name in PAGES.items():
            doc = ezdxf.new(version)
            doc.encoding = "cp" + page[5:]
            names = [name] + (["Wände Стены 壁紙表"] if version >= "R2007" else [])
            msp = doc.modelspace()
            for i, n in enumerate(names):
                doc.layers.add(n, color=3 + i)
                msp.add_line((0, 0), (10, 10 - i), dxfattribs={"layer": n})
            if version >= "R2004":
                line = msp.add_line((0, 0), (10, 0))
                line.rgb = (255, 128, 0)
                line.transparency = 0.5
            doc.saveas(os.path.join(sys.argv[2], "%s_%s.dxf" % (version, page)))
else:
  for path in sys.argv[2:]:
    escaped = path.startswith("escaped:")
    name = lambda n: re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), n) if escaped else n
    doc = ezdxf.readfile(path[8:] if escaped else path)
    audit = doc.audit()
    findings = [f for f in audit.errors + audit.fixes if not (escaped and "\\U+" in f.message)]
    print("==")
    print("audit", len(findings))
    for layer in sorted(doc.layers, key=lambda l: name(l.dxf.name)):
        if layer.dxf.name not in ("0", "Defpoints"):
            print("layer", name(layer.dxf.name), layer.dxf.color)
    for e in doc.modelspace():
        print(e.dxftype(), "on", name(e.dxf.layer))
        if e.dxf.hasattr("true_color"):
            print(" true colour", e.rgb)
        if e.dxf.hasattr("transparency"):
            print(" transparency", e.transparency)
)PY";

// The readings of the files, one after each "==" line.
std::vector<std::string> SplitReadings(const std::string& read) {
    std::vector<std::string> readings;
    for (size_t at = read.find("==\n"); at != std::string::npos;) {
        const size_t next = read.find("==\n", at + 3);
        readings.push_back(read.substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3));
        at = next;
    }
    return readings;
}

// The lines of a reading without those that begin with `prefix`.
std::string WithoutLines(const std::string& reading, const std::string& prefix) {
    std::string kept;
    for (size_t at = 0; at < reading.size();) {
        const size_t end = std::min(reading.find('\n', at), reading.size());
        if (reading.compare(at, prefix.size(), prefix) != 0) kept.append(reading, at, end - at).append("\n");
        at = end + 1;
    }
    return kept;
}

// A copy keeps each entity on its layer whatever the version and code page of its name, and keeps
// what the version written holds of its look; what it cannot hold is told, and nothing else goes.
// The picture draws each line in its layer's colour.
TEST(GxhostDwgObj, NamesOfEveryVersionAndCodePageKeepTheirLayersAndLooks) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    TempDir dir;
    WriteFile(dir.File("names.py"), kNamesScript);
    const std::string script = "PYTHONIOENCODING=utf-8 /usr/bin/python3 " + dir.File("names.py");
    std::string output;
    ASSERT_EQ(RunCommand(script + " make " + dir.Path(), output), 0) << output;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().extension() == ".dxf") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    // Each file copied and drawn; ezdxf reads the files, then the copies, each side in one run.
    std::vector<std::string> told;
    std::string originals, copies;
    for (const std::string& file : files) {
        const std::string in = dir.File(file), copy = dir.File("copy_" + file), png = dir.File("copy.png");
        ASSERT_EQ(RunCommand(kGxhost + " dwgobj copy " + in + " " + copy, output), 0) << file << "\n" << output;
        told.push_back(output);
        // Characters of a UTF-8 name that DXF R2000's page has not are written as \U+XXXX, and told.
        const bool escaped = output.find("written as \\U+XXXX") != std::string::npos;
        EXPECT_EQ(escaped, file >= "R2007") << file << "\n" << output;  // (R12 sorts before R2000)
        originals += " " + in;
        copies += std::string(" ") + (escaped ? "escaped:" : "") + copy;

        // The first line, from (0,0) to (10,10), in its layer's green where it crosses the middle
        // (drawn for one page of each version: the names are found as the copy finds them).
        if (file.find("ANSI_1251") == std::string::npos) continue;
        ASSERT_EQ(RunCommand(kGxhost + " dwgobj draw " + in + " " + png, output), 0) << file << "\n" << output;
        Image image;
        ASSERT_TRUE(ReadPng(png, image)) << file;
        double x1 = 0, y1 = 0, x2 = 10, y2 = 10;
        ASSERT_TRUE(FitExtentsToPixels(x1, y1, x2, y2, 1600, 1200));
        const auto px = static_cast<uint32_t>((5 - x1) / (x2 - x1) * 1600);
        const auto py = static_cast<uint32_t>((y2 - 5) / (y2 - y1) * 1200);
        EXPECT_GT(image.Count(px - 3, py - 3, px + 4, py + 4, 0x00FF00), 0) << file << "\n" << output;
    }
    std::string read;
    ASSERT_EQ(RunCommand(script + " read" + originals, read), 0) << read;
    const std::vector<std::string> befores = SplitReadings(read);
    ASSERT_EQ(RunCommand(script + " read" + copies, read), 0) << read;
    const std::vector<std::string> afters = SplitReadings(read);
    ASSERT_EQ(befores.size(), files.size());
    ASSERT_EQ(afters.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        std::string before = befores[i];
        const std::string& after = afters[i];
        EXPECT_TRUE(after.starts_with("audit 0\n")) << files[i] << "\n" << after;
        // What the copy left out it told, and what it told it left out the file had.
        for (const auto& [look, line] : {std::pair{"true colour", " true colour"}, {"transparency", " transparency"}}) {
            if (told[i].find("the " + std::string(look) + " of ") == std::string::npos) continue;
            EXPECT_NE(before.find(line), std::string::npos) << files[i] << ": " << look << "\n" << told[i];
            EXPECT_EQ(after.find(line), std::string::npos) << files[i] << ": " << look << "\n" << after;
            before = WithoutLines(before, line);
        }
        EXPECT_EQ(WithoutLines(after, "audit"), WithoutLines(before, "audit")) << files[i] << "\n" << told[i];
    }
}

// ezdxf's reading of the optional data and the symbol: the audit, their classes, each record's groups
// after its marker (binary chunks as hexadecimal), and each array value decoded from its chunks.
const char* const kEzdxfOptionalScript = R"PY(
import sys, struct, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
for c in doc.classes:
    if c.dxf.name in ("KVOPTIONALDATA", "SVPSMSYMBOLIMPL"):
        print("class", c.dxf.name, c.dxf.cpp_class_name, c.dxf.flags, c.dxf.is_an_entity)
def text(t):
    v = t.value
    return v.hex().upper() if isinstance(v, (bytes, bytearray)) else str(v)
def show(e, marker):
    tags = e.xtags.get_subclass(marker)[1:]
    print(e.dxf.handle, e.dxftype(), " ".join("%d:%s" % (t.code, text(t)) for t in tags))
    return tags
for o in doc.objects.query("KVOPTIONALDATA"):
    tags = show(o, "KvOptionalData")
    for i, t in enumerate(tags):
        if t.code == 70 and t.value == 8192:
            bounds = bytes(tags[i + 3].value)
            dims = [struct.unpack_from("<Ii", bounds, 8 * d) for d in range(len(bounds) // 8)]
            data = bytes(tags[i + 5].value)
            print("array", tags[i + 1].value, dims, tags[i + 4].value, list(struct.unpack("<%dd" % (len(data) // 8), data)))
for e in doc.modelspace().query("SVPSMSYMBOLIMPL"):
    show(e, "SvPsmSymbolImpl")
)PY";

TEST(GxhostDwgObj, OptionalDataAndASymbolDumpAndCopyAsTheUserSeesThem) {
    std::string output;
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj dump " + kOptional, output), 0) << output;
    EXPECT_EQ(output.rfind("KVOPTIONALDATA 1F (KvOptionalData): 100 KvOptionalData | 70 1 | 70 2263 | 1 door 3 | "
                           "10 10 | 20 20 | 30 0 | 90 3 | 1 offset | 70 2 | 70 -300 | 1 street | 70 8 | 1 Stra\u00dfe | 1 grid", 0),
              0u) << output;
    EXPECT_NE(output.find(" | 1 grid | 70 8192 | 70 5 | 70 16 | 310 03000000000000000200000001000000 | 70 8 | 310 "
                          "000000000000E03F000000000000F03F000000000000F83F000000000000004000000000000004400000000000000840"
                          " | 90 2 | 90 4 | 310 01020304 | 90 2 | 310 FEFF | 1 Arial | 70 0 | 90 2 | 90 3 | 310 070809\n"),
              std::string::npos) << output;
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj dump " + kSymbol, output), 0) << output;
    EXPECT_EQ(output, "SVPSMSYMBOLIMPL 1F (SvPsmSymbolImpl): 100 AcDbEntity | 8 0 | 100 SvPsmSymbolImpl | 90 2 | 90 12 | "
                      "90 1 | 1 window(1200, 1500) | 90 4660 | 90 77 | 40 2.5 | 40 100 | 40 50 | 40 0 | 40 0 | 40 1 | "
                      "40 0 | 40 -1 | 40 0 | 40 0 | 40 0 | 40 0 | 40 1 | 40 600 | 40 750 | 40 0 | 90 3 | 10 0 | 20 0 | "
                      "30 0 | 70 1 | 10 1200 | 20 0 | 30 0 | 70 2 | 10 1200 | 20 1500 | 30 0 | 70 -32767\n");

    TempDir dir;
    const std::string optional = dir.File("optional.dxf"), symbol = dir.File("symbol.dxf");
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj copy " + kOptional + " " + optional, output), 0) << output;
    EXPECT_EQ(ReadFile(optional), ReadFile(kOptional));
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj copy " + kSymbol + " " + symbol, output), 0) << output;
    EXPECT_EQ(ReadFile(symbol), ReadFile(kSymbol));

    REQUIRE_PYTHON_MODULE("ezdxf");
    WriteFile(dir.File("check.py"), kEzdxfOptionalScript);
    ASSERT_EQ(RunCommand("/usr/bin/python3 " + dir.File("check.py") + " " + optional, output), 0) << output;
    EXPECT_EQ(output, "audit 0 0\n"
                      "class KVOPTIONALDATA KvOptionalData 0 0\n"
                      "class SVPSMSYMBOLIMPL SvPsmSymbolImpl 0 1\n"
                      "1F KVOPTIONALDATA 70:1 70:2263 1:door 3 10:(10.0, 20.0, 0.0) 90:3 1:offset 70:2 70:-300 "
                      "1:street 70:8 1:Stra\u00dfe 1:grid 70:8192 70:5 70:16 310:03000000000000000200000001000000 70:8 "
                      "310:000000000000E03F000000000000F03F000000000000F83F000000000000004000000000000004400000000000000840 "
                      "90:2 90:4 310:01020304 90:2 310:FEFF 1:Arial 70:0 90:2 90:3 310:070809\n"
                      "array 5 [(3, 0), (2, 1)] 8 [0.5, 1.0, 1.5, 2.0, 2.5, 3.0]\n");
    ASSERT_EQ(RunCommand("/usr/bin/python3 " + dir.File("check.py") + " " + symbol, output), 0) << output;
    EXPECT_EQ(output, "audit 0 0\n"
                      "class KVOPTIONALDATA KvOptionalData 0 0\n"
                      "class SVPSMSYMBOLIMPL SvPsmSymbolImpl 0 1\n"
                      "1F SVPSMSYMBOLIMPL 90:2 90:12 90:1 1:window(1200, 1500) 90:4660 90:77 40:2.5 40:100.0 40:50.0 "
                      "40:0.0 40:0.0 40:1.0 40:0.0 40:-1.0 40:0.0 40:0.0 40:0.0 40:0.0 40:1.0 40:600.0 40:750.0 40:0.0 "
                      "90:3 10:(0.0, 0.0, 0.0) 70:1 10:(1200.0, 0.0, 0.0) 70:2 10:(1200.0, 1500.0, 0.0) 70:-32767\n");
}

} // namespace
