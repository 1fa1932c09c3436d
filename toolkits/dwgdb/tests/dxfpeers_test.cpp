// The peers read what the DXF writer wrote: ezdxf (readfile, not recover; audit finds nothing to
// report or fix; a script prints the values the test compares), dxflib (a creation adapter) and
// GDAL's ogrinfo (the same counts and coordinates, no ERROR). A missing peer skips locally and fails
// under CI=true.
#include "dxftestdb.h"
#include "dxftesthooks.h"

#include "commandtest.h"
#include "ezdxfdrawings.h"

#if DWGDB_HAVE_DXFLIB
#include "dxflibcounter.h"
#endif

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using dxftest::Db;
using dxftest::kSamples;

// The script ezdxf runs: audit, layers, then each model-space entity and each named block.
const char* const kEzdxfScript = R"PY(
import sys, ezdxf
from ezdxf.acis import api as acis
def f(v): return "%.10g" % v
def p(v): return "(" + ",".join(f(c) for c in v) + ")"
doc = ezdxf.readfile(sys.argv[1])
# A DIMENSION without its geometry block is the reader's to draw: rendered before the audit.
for e in doc.modelspace().query("DIMENSION"): e.override().render()
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
for e in a.errors + a.fixes: print("finding", e.message)
print("layers", " ".join(sorted(l.dxf.name for l in doc.layers)))
def dump(e):
    t = e.dxftype(); d = e.dxf
    if t == "LINE": s = p(d.start) + p(d.end)
    elif t == "POINT": s = p(d.location)
    elif t == "CIRCLE": s = p(d.center) + f(d.radius)
    elif t == "ARC": s = p(d.center) + f(d.radius) + " " + f(d.start_angle) + " " + f(d.end_angle)
    elif t == "ELLIPSE": s = p(d.center) + p(d.major_axis) + f(d.ratio)
    elif t == "TEXT": s = repr(d.text) + " " + f(d.height) + " " + f(d.rotation)
    elif t == "LWPOLYLINE": s = str(e.closed) + " " + " ".join(p(v) for v in e.get_points("xyb"))
    elif t == "POLYLINE":
        s = e.get_mode() + " " + " ".join(p(v.dxf.location) for v in e.vertices if not (v.dxf.flags == 128))
        s += " faces " + " ".join(str([v.dxf.get(k, 0) for k in ("vtx0", "vtx1", "vtx2", "vtx3")]) for v in e.vertices if v.dxf.flags == 128)
    elif t == "INSERT": s = d.name + " " + p(d.insert) + f(d.xscale) + " " + f(d.rotation)
    elif t == "SPLINE": s = str(d.degree) + " " + str(d.flags) + " " + " ".join(f(k) for k in e.knots) + " w " + " ".join(f(w) for w in e.weights) + " c " + " ".join(p(c) for c in e.control_points)
    elif t == "3DSOLID":
        bodies = acis.load_dxf(e)
        s = "bodies %d lines %d last %r" % (len(bodies), len(e.sat), e.sat[-1])
    elif t == "OLE2FRAME": s = "bytes %d sum %d" % (len(e.binary_data()), sum(e.binary_data()) % 65536)
    elif t == "DIMENSION":
        m = e.get_measurement()
        s = "%d %s %r %s" % (d.dimtype, f(m if isinstance(m, float) else m.magnitude), d.get("text", ""), d.dimstyle)
    elif t == "LEADER":
        a = doc.entitydb.get(d.get("annotation_handle", "0"))
        s = " ".join(p(v) for v in e.vertices) + " %d %s" % (d.annotation_type, a.dxftype() if a else "-")
    elif t == "MLINE":
        st = doc.mline_styles.get(d.style_name)
        s = d.style_name + " " + " ".join(p(v.location) + str([f(x) for x in v.line_params[0]]) for v in e.vertices)
        s += " style %d %d %s" % (st.dxf.flags, st.dxf.fill_color, " ".join("%s/%d/%s" % (f(x.offset), x.color, x.linetype) for x in st.elements))
    elif t == "HATCH":
        s = "%s %d %d" % (d.pattern_name, d.solid_fill, d.color)
        for path in e.paths:
            s += " path %d" % path.path_type_flags
            for g in path.edges:
                if g.EDGE_TYPE == "LineEdge": s += " line " + p(g.start) + p(g.end)
                elif g.EDGE_TYPE == "EllipseEdge": s += " ellipse %s%s %s %s %s %s" % (p(g.center), p(g.major_axis), f(g.ratio), f(g.start_angle), f(g.end_angle), g.ccw)
                elif g.EDGE_TYPE == "SplineEdge": s += " spline %d %s w %s c %s" % (g.degree, " ".join(f(k) for k in g.knot_values), " ".join(f(w) for w in g.weights), " ".join(p(c) for c in g.control_points))
        if e.pattern:
            s += " angle " + f(d.pattern_angle) + " scale " + f(d.pattern_scale)
            for l in e.pattern.lines: s += " line %s %s %s %s" % (f(l.angle), p(l.base_point), p(l.offset), [f(x) for x in l.dash_length_items])
        s += " elevation " + p(d.elevation) + " seeds " + str([p(v) for v in e.seeds])
    elif t == "IMAGE":
        s = p(d.insert) + p(d.u_pixel) + p(d.v_pixel) + p(d.image_size) + " %d %s %s" % (d.flags, e.image_def.dxf.filename, p(e.image_def.dxf.image_size))
        s += " reactor " + str(doc.entitydb.get(d.image_def_reactor_handle).dxftype()) + " " + str([p(v) for v in e.boundary_path])
    else: s = ""
    x = ""
    if e.has_xdata("GXTEST"): x = " xdata " + " ".join("%d:%s" % (c, v) for c, v in e.get_xdata("GXTEST"))
    return t + " " + s + x
for e in doc.modelspace(): print(dump(e))
for b in doc.blocks:
    if b.name.startswith("*"): continue
    x = " xref %r" % b.block.dxf.xref_path if b.block.dxf.get("xref_path") else ""
    print("block", b.name, p(b.block.dxf.base_point), " ".join(dump(e) for e in b) + x)
)PY";

// Gives each test a working directory named after the process id, so test processes running side
// by side do not overwrite each other's files. Tests within one process share that name, so
// TearDown must empty it for the next test to start without leftovers.
class DxfPeers : public ::testing::Test {
protected:
    void SetUp() override {
        dxftest::StartToolkit(true);
        dir_ = std::filesystem::temp_directory_path() / ("gx-dxfpeers-" + std::to_string(getpid()));
        // Succeeds as well when the directory is already there, for instance left by an earlier
        // process that had the same id and did not reach TearDown.
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // Saves the database to a real file and answers its path.
    std::string SaveFile(TkDatabase* db, const char* name) {
        std::string path = Path(name);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. After a failed save the test is marked failed but goes on, and the peer is
        // still handed the path.
        EXPECT_FALSE(dxftest::SaveBytes(db, path).empty()) << TkLastError();
        return path;
    }
    // Writes the script beside the drawing on every call and answers what it printed. A nonzero
    // exit, as from a Python exception, fails the test with the output as the message.
    std::string RunEzdxf(const std::string& file) {
        std::string script = Path("peer.py");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the script before Python opens it.
        std::ofstream(script) << kEzdxfScript;
        std::string out;
        // The encoding is forced so that non-ASCII text arrives as UTF-8 whatever the locale; the
        // expected strings spell é as the bytes C3 A9. Both paths stand in single quotes for the
        // shell, so neither may contain one.
        int status = translatortest::RunCommand("PYTHONIOENCODING=utf-8 /usr/bin/python3 '" + script + "' '" + file + "'", out);
        EXPECT_EQ(status, 0) << out;
        return out;
    }

    std::filesystem::path dir_;
};

// Compares the script's whole output as one string, so the order of entities and blocks counts as
// much as their values. A new entity in BuildEveryKind, or a changed format in the script, needs
// its line here too.
TEST_F(DxfPeers, EzdxfReadsEveryKindWithNothingToFix) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    Db db(dxftest::BuildEveryKind());
    ASSERT_TRUE(db);
    const std::string file = SaveFile(db.get(), "every.dxf");
    // Some values are derived by ezdxf. The first DIMENSION spans (0,0) to (4,0) measured along
    // 22.5 degrees, so it reads 4 * cos(22.5) = 3.69551813. In LWPOLYLINE the third number is the
    // bulge, not a z. A negative face index, as in [1, 3, -4, 0], is vertex 4 with the edge
    // starting there invisible.
    EXPECT_EQ(RunEzdxf(file),
        "audit 0 0\n"
        "layers 0 Defpoints Walls\n"
        "LINE (0.1,0.2,0)(10.5,-3.25,0.001) xdata 1000:note: x^2 \xC3\xA9 1002:{ 1070:42 1071:-100000 1040:2.5 1010:(1.0, 2.0, 3.0) 1004:b'\\x01\\x02\\xff' 1002:}\n"
        "POINT (5,6,0)\n"
        "CIRCLE (1,0,0)2.5\n"
        "ARC (0,1,0)4 45 180\n"
        "ELLIPSE (7,0,0)(3,0,0)0.5\n"
        "TEXT 'Caf\xC3\xA9 x^2 50%' 0.35 90\n"
        "LWPOLYLINE True (0,0,0) (4,0,0.5) (4,3,0)\n"
        "POLYLINE AcDb2dPolyline (0,0,0) (1,1,0) (2,4,0) faces \n"
        "POLYLINE AcDbPolyFaceMesh (0,0,0) (1,0,0) (1,1,0) (0,1,1) faces [1, 2, 3, 0] [1, 3, -4, 0]\n"
        "POLYLINE AcDbPolygonMesh (0,0,0) (0,1,0) (1,0,0) (1,1,0.5) (2,0,0) (2,1,1) faces \n"
        "INSERT OUTER (20,0,0)2 0\n"
        "SPLINE 3 12 0 0 0 0 1 1 1 1 w 1 0.5 0.5 1 c (0,0,0) (1,2,0) (2,2,0) (3,0,0)\n"
        "3DSOLID bodies 1 lines 9 last 'End-of-ACIS-data '\n"
        "OLE2FRAME bytes 70000 sum 9430\n"
        "DIMENSION 128 3.69551813 '<> mm' Standard\n"
        "DIMENSION 130 90 '' Standard\n"
        "LEADER (0,0,0) (1,1,0) (3,1,0) 2 TEXT\n"
        "MLINE Triple (0,10,0)['1', '0', '1', '2.5'] (5,10,0)['1', '0'] style 17 4 1/1/Dashed 0/256/BYLAYER "
        "-1/0/BYBLOCK\n"
        "HATCH _USER 0 256 path 1 line (0,0)(4,0) ellipse (4,2)(0,-2) 0.5 0 180 True spline 2 0 0 0 1 1 1 w 1 0.5 1 "
        "c (4,4) (2,5) (0,0) angle 30 scale 2 line 45 (0,0) (-0.5,0.5) [] line 0 (1,0) (0,2) ['1', '-0.5'] "
        "elevation (0,0,2) seeds ['(0,0)']\n"
        "HATCH _U 1 3 path 1 line (10,0)(12,0) line (12,0)(12,2) line (12,2)(10,2) line (10,2)(10,0) elevation (0,0,0) "
        "seeds ['(0,0)']\n"
        "IMAGE (20,5,0)(0.5,0,0)(0,0.5,0)(3,2,0) 7 /pictures/logo.bmp (3,2,0) reactor IMAGEDEF_REACTOR "
        "['(-0.5,-0.5)', '(2.5,1.5)']\n"
        "block INNER (1,0,0) LINE (0,0,0)(2,1,0) CIRCLE (0,0,0)0.5\n"
        "block OUTER (1,0,0) INSERT INNER (0,0,0)1 30 INSERT INNER (3,0,0)1 30\n"
        "block SITE (0,0,0)  xref '/designs/site.dwg'\n"
        "block _CLOSEDFILLED (0,0,0) SOLID \n"); // the arrow block rendering the dimensions made
}

TEST_F(DxfPeers, EzdxfReadsTheSavedSamplesWithNothingToFix) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    struct Case {
        // The layer list carries the script's own prefix, sorted order and closing newline, so a
        // file with one more layer at the end does not match.
        const char* file;
        const char* layers;
        int lines, arcs, points, texts;
    } cases[] = {
        {"b16_n.dxf", "layers 0 Defpoints VIEWPORT Z88EIO Z88GEN Z88KNR Z88NET\n", 114, 6, 80, 74},
        {"b16step1.dxf", "layers 0 Defpoints VIEWPORT Z88EIO Z88GEN Z88KNR Z88NET\n", 18, 6, 0, 0},
    };
    for (const Case& c : cases) {
        Db db(TkLoadFile((kSamples + c.file).c_str(), 1, 0));
        // Fatal, since the save below needs a database; it ends the test, so a sample that does
        // not load keeps the later ones from being tried.
        ASSERT_TRUE(db) << c.file << " " << TkLastError();
        std::string out = RunEzdxf(SaveFile(db.get(), c.file));
        // Takes the first line with its newline. If the output has no newline, npos + 1 wraps to 0
        // and the substring is empty, which fails the comparison as it should.
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), "audit 0 0\n") << c.file << "\n" << out;
        EXPECT_NE(out.find(c.layers), std::string::npos) << c.file << "\n" << out.substr(0, 300);
        // Counts occurrences of a prefix in the output. The leading newline ties it to the start
        // of a line, so "\nLINE " does not match inside POLYLINE, nor an entity listed within a
        // "block" line: the totals are those of model space.
        auto count = [&](const char* prefix) {
            int n = 0;
            for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("\nLINE "), c.lines) << c.file;
        EXPECT_EQ(count("\nARC "), c.arcs) << c.file;
        EXPECT_EQ(count("\nPOINT "), c.points) << c.file;
        EXPECT_EQ(count("\nTEXT "), c.texts) << c.file;
    }
}

// Drawings ezdxf wrote (handles from 1 up, over the new database's own): each loads with a handle
// per record, saves, reloads to the same bytes, and ezdxf reads the save as it read its own file,
// with nothing to fix.
TEST_F(DxfPeers, EzdxfDrawingsLoadSaveAndReadAsTheyWere) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    ASSERT_TRUE(ezdxfdrawings::Make(dir_.string()));
    // Both lists are filled in the order of kVersions, and that order must stay the same, because
    // the two readings are compared as whole texts below.
    std::vector<std::string> originals, saves;
    for (const char* version : ezdxfdrawings::kVersions) {
        originals.push_back(Path(version) + ".dxf");
        Db db(TkLoadFile(originals.back().c_str(), 1, 0));
        ASSERT_TRUE(db) << version << " " << TkLastError() << " line " << TkErrorLine();
        EXPECT_EQ(TkCheck(db.get()), 0u) << version << " at " << std::hex << TkHandleValue(TkErrorHandle());
        // The save gets a name of its own, since the original is still to be read after the loop.
        saves.push_back(SaveFile(db.get(), (std::string(version) + "-saved.dxf").c_str()));
        Db again(TkLoadFile(saves.back().c_str(), 1, 0));
        ASSERT_TRUE(again) << version;
        // The first save has been loaded again; saving that must give the same bytes as saving the
        // first database. A value that drifts a little on each trip through the file, or a handle
        // that is renumbered, shows up here.
        EXPECT_EQ(dxftest::SaveBytes(again.get(), "mem:again.dxf"), dxftest::SaveBytes(db.get(), "mem:first.dxf"))
            << version;
    }
    const std::string read = ezdxfdrawings::Read(originals);
    // The audits that found nothing are counted against the number of versions, so one drawing
    // with a finding is enough to fail.
    EXPECT_EQ(ezdxfdrawings::AuditsFindingNothing(read), std::size(ezdxfdrawings::kVersions)) << read;
    EXPECT_EQ(ezdxfdrawings::Read(saves), read);
}

// The lines of model space as the database holds them: x1 y1 z1 x2 y2 z2 each.
std::vector<double> ModelLines(TkDatabase* db) {
    // Walks the entity list of the model-space block record and keeps the TK_LINE entities in list
    // order. Lines inside other blocks are not reached, which the comparisons with dxflib's list
    // have to allow for.
    std::vector<double> lines;
    TkHandle model{};
    TkSpaceBlockHandle(db, &model, 1);
    TkBlockRecord space{};
    TkGetBlockRecord(db, model, &space);
    TkEntityHeader h{};
    auto body = std::make_unique<TkEntityBody>();
    // Starts the walk at the first entity, so the result does not depend on how far an earlier
    // walk of the same list went.
    TkRewindEntities(db, space.entities);
    while (TkNextEntity(db, space.entities, &h, body.get()))
        if (h.kind == TK_LINE)
            lines.insert(lines.end(), {body->line.start[0], body->line.start[1], body->line.start[2], body->line.end[0],
                                       body->line.end[1], body->line.end[2]});
    return lines;
}

// Checks the writer in two ways: the built database against fixed values, and each sample by
// reading the original and the save with the same adapter and comparing what it collected.
TEST_F(DxfPeers, DxflibReadsTheSameCountsAndCoordinates) {
#if DWGDB_HAVE_DXFLIB
    Db every(dxftest::BuildEveryKind());
    {
        dxftest::DxflibCounter counter;
        DL_Dxf dxf;
        ASSERT_TRUE(dxf.in(SaveFile(every.get(), "every.dxf"), &counter));
        EXPECT_EQ(counter.counts["LINE"], 2); // model space and block INNER
        EXPECT_EQ(counter.counts["CIRCLE"], 2);
        EXPECT_EQ(counter.counts["ARC"], 1);
        EXPECT_EQ(counter.counts["POINT"], 1);
        EXPECT_EQ(counter.counts["TEXT"], 1);
        // One INSERT of OUTER in model space and the two of INNER inside OUTER.
        EXPECT_EQ(counter.counts["INSERT"], 3);
        EXPECT_EQ(counter.counts["POLYLINE"], 4); // three POLYLINE, one LWPOLYLINE
        // In order: the 2D polyline, the polyface mesh, the polygon mesh and the LWPOLYLINE, 16 in
        // all.
        EXPECT_EQ(counter.counts["VERTEX"], 3 + 4 + 6 + 3); // dxflib passes over face records
        EXPECT_EQ(counter.counts["SPLINE"], 1);
        EXPECT_EQ(counter.counts["CONTROL"], 4);
        // A spline has control points + degree + 1 knots: 4 + 3 + 1 = 8.
        EXPECT_EQ(counter.counts["KNOT"], 8);
        // _CLOSEDFILLED, which ezdxf lists, is absent here: it came from rendering the dimensions
        // in ezdxf and is not in the saved file.
        EXPECT_EQ(counter.blocks,
                  (std::vector<std::string>{"*Model_Space", "*Paper_Space", "INNER", "OUTER", "SITE"}));
        EXPECT_EQ(counter.dimensions, (std::vector<std::string>{
                                          "linear 4 1.5 0 2 1.75 0 0 0 0 4 0 0 22.5",
                                          "angular 0 3 0 0 0 0 0 0 0 3 0 0 0 0 0 2 2 0",
                                          "leader 3 0 0 0 1 1 0 3 1 0",
                                      }));
        // Two lines of six coordinates. Fatal, because the next line steps six values into the
        // list and would run past the end of a shorter one.
        ASSERT_EQ(counter.lines.size(), 12u);
        // Blocks come before entities in a DXF file, so the first six values are the line of INNER
        // and the rest is model space. The doubles are compared exactly, so the writer must print
        // enough digits to read back the same value.
        EXPECT_EQ(std::vector<double>(counter.lines.begin() + 6, counter.lines.end()), ModelLines(every.get()));
        // dxflib passes the file's bytes on undecoded: é is the single byte E9 here, where ezdxf
        // printed it as UTF-8.
        EXPECT_EQ(counter.texts, std::vector<std::string>{"Caf\xE9 x^2 50%"});
        EXPECT_EQ(counter.xdataApps, std::vector<std::string>{"GXTEST"});
        // The same two hatches as in the ezdxf test, in dxflib's terms: the ellipse edge ends at
        // 3.14159 because dxflib gives radians, where ezdxf prints 180 degrees. The last edge of
        // the first hatch is the spline of degree 2 with 6 knots and 3 control points.
        EXPECT_EQ(counter.hatches, (std::vector<std::string>{
                                       "hatch 1 0 2 30 _USER loop 3 edge 1 0 0 4 0 edge 3 4 2 0 -2 0.5 0 3.14159 "
                                       "edge 4 2 6 3",
                                       "hatch 1 1 1 0 _U loop 4 edge 1 10 0 12 0 edge 1 12 0 12 2 edge 1 12 2 10 2 "
                                       "edge 1 10 2 10 0",
                                   }));
        EXPECT_EQ(counter.images, (std::vector<std::string>{"image 20 5 0.5 0 0 0.5 3 2 /pictures/logo.bmp"}));
    }
    for (const char* sample : {"b16_n.dxf", "b16step1.dxf"}) {
        Db db(TkLoadFile((kSamples + sample).c_str(), 1, 0));
        ASSERT_TRUE(db) << sample;
        dxftest::DxflibCounter original, saved;
        // A reader and a counter for each file, so nothing collected from the original adds to the
        // figures of the save.
        DL_Dxf a, b;
        ASSERT_TRUE(a.in(kSamples + sample, &original));
        ASSERT_TRUE(b.in(SaveFile(db.get(), sample), &saved));
        for (const char* kind : {"LINE", "ARC", "POINT", "TEXT", "CIRCLE"})
            EXPECT_EQ(saved.counts[kind], original.counts[kind]) << sample << " " << kind;
        EXPECT_EQ(saved.lines, original.lines) << sample;
        EXPECT_EQ(saved.arcs, original.arcs) << sample;
        EXPECT_EQ(saved.texts, original.texts) << sample;
        // The adapter also collects lines inside blocks, so this equality relies on the samples
        // having lines in model space only.
        EXPECT_EQ(saved.lines, ModelLines(db.get())) << sample;
    }
#else
    SKIP_MISSING_PEER("dxflib");
#endif
}

// ogrinfo's listing of a file: its features' lines, and what it printed on its error stream.
struct OgrListing {
    int features = 0;
    // Only points and line strings, in the order listed. A feature with another geometry is
    // counted in features but adds nothing here, so the two sizes may differ.
    std::vector<std::string> geometries;
    std::string output;
};

// The exit status is not looked at: callers judge by the ERROR text and by the features found.
OgrListing Ogrinfo(const std::string& file) {
    OgrListing listing;
    translatortest::RunCommand("ogrinfo -ro -al -q '" + file + "'", listing.output);
    size_t at = 0;
    while (at < listing.output.size()) {
        size_t end = listing.output.find('\n', at);
        // A last line without a newline is still handled; at then moves past the end and the loop
        // stops.
        if (end == std::string::npos) end = listing.output.size();
        std::string line = listing.output.substr(at, end - at);
        if (line.rfind("OGRFeature", 0) == 0) ++listing.features;
        // ogrinfo indents the geometry by two spaces; substr(2) drops them, so the entry begins
        // with "POINT" or "LINESTRING".
        if (line.rfind("  POINT", 0) == 0 || line.rfind("  LINESTRING", 0) == 0) listing.geometries.push_back(line.substr(2));
        at = end + 1;
    }
    return listing;
}

TEST_F(DxfPeers, GdalReadsTheSameFeaturesWithoutAnError) {
    REQUIRE_TOOL("ogrinfo");
    for (const char* sample : {"b16_n.dxf", "b16step1.dxf"}) {
        Db db(TkLoadFile((kSamples + sample).c_str(), 1, 0));
        ASSERT_TRUE(db) << sample;
        OgrListing original = Ogrinfo(kSamples + sample);
        OgrListing saved = Ogrinfo(SaveFile(db.get(), sample));
        EXPECT_EQ(saved.output.find("ERROR"), std::string::npos) << sample << saved.output.substr(0, 500);
        EXPECT_EQ(saved.features, original.features) << sample;
        EXPECT_EQ(saved.geometries, original.geometries) << sample;
    }
    // Two empty listings would also compare equal above, so the count is pinned once. It agrees
    // with the ezdxf test's figures for this sample: 114 lines + 6 arcs + 80 points + 74 texts =
    // 274.
    EXPECT_EQ(Ogrinfo(kSamples + "b16_n.dxf").features, 274);
    Db every(dxftest::BuildEveryKind());
    OgrListing listing = Ogrinfo(SaveFile(every.get(), "every.dxf"));
    EXPECT_EQ(listing.output.find("ERROR"), std::string::npos) << listing.output.substr(0, 500);
    // The built database has no original file to compare with, so one known line is looked for,
    // with its z values: the first LINE of the ezdxf listing.
    EXPECT_NE(std::find(listing.geometries.begin(), listing.geometries.end(), "LINESTRING Z (0.1 0.2 0,10.5 -3.25 0.001)"),
              listing.geometries.end());
}

} // namespace
