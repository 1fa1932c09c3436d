// SAT text: the layouts of versions 400 and 700 as ezdxf reads them, restore and save as a fixed
// point, the samples of other programs, SAB data, records of kinds the kit does not type, and the
// input the restore refuses.
#include "sattest.h"

#include <sstream>

namespace sattext_test {

using sattest::Restore;
using sattest::Save;

// Save puts a date into the header, so tests that compare header text need a clock that stands
// still. The clock is set through a free function and not on one container, which is why TearDown
// takes it off again before other tests run.
class SatText : public ::testing::Test {
protected:
    void SetUp() override { ACIS::SetSaveClock(sattest::FixedClock); }
    void TearDown() override { ACIS::SetSaveClock(nullptr); }
};

// Turns the outcome of a restore into one number, so a table can hold good and bad input side by
// side: the exception's code, or 0 when nothing is thrown. Each call has its own container, so
// leftovers of a refused text cannot reach the next one.
int RestoreError(const std::string& text) {
    ACIS::Container c;
    try {
        Restore(c, text);
    } catch (const ACIS::Exception& e) {
        return e.Code();
    }
    return 0;
}

TEST_F(SatText, TriangleInBothLayouts) {
    ACIS::Container c;
    sattest::MakeTriangleFace(c);
    c.SetColor(7);
    const std::string v400 = Save(c, 400);
    // Pointers are record positions counted from 0. The builder's 21 records take 0 to 20 and the
    // colours follow at 21 to 24, in the order of the records they belong to: the first edge is
    // record 10 and points to $21, the face is record 20 and points to $24.
    const char* expected400 = "400 0 1 0 \n"
                              "10 gx SAT kit 12 ACIS 4.00 NT 24 Sat Dec 13 00:00:00 2025 \n"
                              "-1 1e-07 1e-10 \n"
                              "body $-1 $1 $-1 $-1 #\n"
                              "lump $-1 $-1 $2 $0 #\n"
                              "shell $-1 $-1 $-1 $20 $-1 $1 #\n"
                              "point $-1 0 0 0 #\n"
                              "vertex $-1 $10 $3 #\n"
                              "point $-1 1 0 0 #\n"
                              "vertex $-1 $10 $5 #\n"
                              "point $-1 0 1 0 #\n"
                              "vertex $-1 $13 $7 #\n"
                              "straight-curve $-1 0 0 0 1 0 0 I I #\n"
                              "edge $21 $4 $6 $11 $9 forward #\n"
                              "coedge $-1 $14 $17 $-1 $10 forward $18 $-1 #\n";
    EXPECT_EQ(v400.substr(0, std::strlen(expected400)), expected400);
    EXPECT_NE(v400.find("\nface $24 $-1 $18 $2 $-1 $19 forward single #\n"), std::string::npos) << v400;
    EXPECT_NE(v400.find("\ncolor-adesk-attrib $-1 $-1 $-1 $10 7 #\n"), std::string::npos) << v400;
    // The marker is 16 characters long and its line break makes 17, so nothing may follow it.
    EXPECT_EQ(v400.substr(v400.size() - 17), "End-of-ACIS-data\n");

    const std::string v700 = Save(c, 700, true);
    EXPECT_EQ(v700.substr(0, v700.find("\n-3 ")),
              "700 0 1 0 \n"
              "@10 gx SAT kit @12 ACIS 7.00 NT @24 Sat Dec 13 00:00:00 2025 \n"
              "-1 1e-07 1e-10 \n"
              "-0 body $-1 -1 $-1 $1 $-1 $-1 #\n"
              "-1 lump $-1 -1 $-1 $-1 $2 $0 #\n"
              "-2 shell $-1 -1 $-1 $-1 $-1 $20 $-1 $1 #");
    // The 700 edge has more fields than the 400 one: a parameter after each vertex, here 0 and 1
    // for a side of length 1, and a counted string at the end.
    EXPECT_NE(v700.find("\n-10 edge $21 -1 $-1 $4 0 $6 1 $11 $9 forward @7 unknown #\n"), std::string::npos)
        << v700;

    // A version without a layout of its own takes the newest below it.
    EXPECT_EQ(Save(c, 500).substr(0, 4), "400 ");
    // No layout lies below 106, so it takes the lowest one, 400. Save accepts version numbers that
    // Restore refuses, 106 among them.
    EXPECT_EQ(Save(c, 106).substr(0, 4), "400 ");
    EXPECT_EQ(Save(c, 21800).substr(0, 4), "700 ");

    // ezdxf reads all four forms with the triangle's topology.
    if (!sattest::HaveEzdxf()) GTEST_SKIP() << "ezdxf is missing";
    std::vector<std::string> paths;
    for (long version : {400L, 700L})
        for (bool sequence : {false, true})
            paths.push_back(
                sattest::WriteScratch("triangle" + std::to_string(version) + (sequence ? "s" : "") + ".sat",
                                      Save(c, version, sequence)));
    const std::string report = sattest::EzdxfReport(paths);
    // A body line gives the faces, loops, coedges, edges and vertices that hang on the body, in
    // that order, so a triangle reads 1 1 3 3 3.
    const auto bodies = sattest::Lines(report, "body");
    ASSERT_EQ(bodies.size(), 4u) << report;
    for (const auto& b : bodies)
        EXPECT_EQ(b, "body 1 1 3 3 3");
}

TEST_F(SatText, RestoreThenSaveIsAFixedPoint) {
    ACIS::Container c;
    sattest::MakeTriangleFace(c);
    auto* cone = c.Make<ACIS::Cone>(ACIS::Vec3(0, 0, 0), ACIS::Vec3(1, 0, 0), ACIS::Vec3(0, 0, 1),
                                    ACIS::Vec3(0.1, 0, 0), 0.3);
    // Reversing gives the cone a negative sine and cosine, which the text must carry through as
    // well.
    cone->Reverse();
    c.Make<ACIS::Sphere>(ACIS::Vec3(1, 2, 3), 0.1);
    c.Make<ACIS::Torus>(ACIS::Vec3(1, 2, 3), ACIS::Vec3(0, 1, 0), 5, 1.0 / 3);
    auto* ellipse =
        c.Make<ACIS::Ellipse>(ACIS::Vec3(), ACIS::Vec3(0, 0, 1), ACIS::Vec3(2, 0, 0), 0.5, 0, 2 * M_PI);
    auto* v = c.Make<ACIS::Vertex>(c.Make<ACIS::Point>(ACIS::Vec3(2, 0, 0)));
    // This edge closes on one vertex and belongs to no body. It is saved and restored with the
    // rest, but ezdxf's body line still counts three edges and three vertices.
    c.Make<ACIS::Edge>(ellipse, v, v, true);
    c.SetColor(3);
    const double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    c.AttachTransform(m, {0.1, 0.2, 0.3}, 1, false, false, false);
    std::vector<std::string> paths;
    for (long version : {400L, 700L})
        for (bool sequence : {false, true}) {
            const std::string first = Save(c, version, sequence);
            ACIS::Container again;
            Restore(again, first);
            // The first text is compared with a second one made from its own restore, so a number
            // that loses a digit, or a record that moves, shows as a difference.
            EXPECT_EQ(Save(again, version, sequence), first);
            paths.push_back(sattest::WriteScratch("fixed" + std::to_string(paths.size()) + ".sat", first));
        }
    if (sattest::HaveEzdxf()) {
        const std::string report = sattest::EzdxfReport(paths);
        EXPECT_EQ(sattest::Lines(report, "body"), std::vector<std::string>(4, "body 1 1 3 3 3")) << report;
    }
    // Numbers in their shortest exact form.
    const std::string text = Save(c, 700);
    EXPECT_NE(text.find(" 0.3333333333333333 "), std::string::npos);
    EXPECT_NE(text.find("ellipse-curve $-1 -1 $-1 0 0 0 0 0 1 2 0 0 0.5 F 0 F 6.283185307179586 #"),
              std::string::npos)
        << text;
    // The colours come after the 28 records of geometry and topology: records 10, 13, 16, 20 and
    // 27 get attributes 28 to 32, so this last edge points to $32.
    EXPECT_NE(text.find("edge $32 -1 $-1 $26 0 $26 6.283185307179586 $-1 $24 reversed @7 unknown #"),
              std::string::npos)
        << text;
}

// The samples of other programs: counts, then the re-saves at 700 and 400 read by ezdxf with the
// same topology and vertices as the sample itself.
TEST_F(SatText, SamplesRestoreAndResave) {
    const std::string dir = std::string(GX_SAMPLES_DIR) + "/sat/";
    struct Case {
        const char* file;
        size_t faces, loops, coedges, edges, vertices, records;
    };
    // The numbers follow the order of the fields above; the last is the size of the whole
    // container, kept records included.
    const Case cases[] = {
        {"Dice.sat", 47, 68, 138, 69, 45, 766},
        {"cube_written_by_ezdxf.sat", 6, 6, 24, 12, 8, 85},
    };
    std::vector<std::string> paths;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        ACIS::Container c;
        Restore(c, sattest::ReadFile(dir + k.file));
        EXPECT_EQ(c.RestoredVersion(), 700);
        EXPECT_EQ(c.Count("face"), k.faces);
        EXPECT_EQ(c.Count("loop"), k.loops);
        EXPECT_EQ(c.Count("coedge"), k.coedges);
        EXPECT_EQ(c.Count("edge"), k.edges);
        EXPECT_EQ(c.Count("vertex"), k.vertices);
        EXPECT_EQ(c.Entities().size(), k.records);
        paths.push_back(dir + k.file);
        const std::string v700 = Save(c, 700, true);
        const std::string v400 = Save(c, 400);
        // Attribute records of kinds the kit does not type are left out at 400.
        EXPECT_EQ(v400.find("tsl-attrib"), std::string::npos);
        paths.push_back(sattest::WriteScratch(std::string(k.file) + ".700.sat", v700));
        paths.push_back(sattest::WriteScratch(std::string(k.file) + ".400.sat", v400));
        ACIS::Container again;
        Restore(again, v700);
        EXPECT_EQ(Save(again, 700, true), v700);
    }
    if (!sattest::HaveEzdxf()) GTEST_SKIP() << "ezdxf is missing";
    const std::string report = sattest::EzdxfReport(paths, "--points");
    // Per sample: its own report, then the two re-saves' reports, equal but for the file line.
    std::vector<std::string> blocks;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("file ", 0) == 0) {
            // Each file line opens a block, so the blocks follow the order of paths: sample, 700,
            // 400 for the first sample, then the same for the second.
            blocks.emplace_back();
            continue;
        }
        // The records line names the version and the record count, which can differ between a
        // sample and its re-saves.
        if (line.rfind("records ", 0) == 0) continue;
        // Text ahead of the first file line would have no block to go to, and back() on an empty
        // vector is undefined.
        ASSERT_FALSE(blocks.empty()) << report;
        blocks.back() += line + "\n";
    }
    ASSERT_EQ(blocks.size(), 6u) << report;
    for (size_t i = 0; i < 6; i += 3) {
        EXPECT_FALSE(blocks[i].empty());
        EXPECT_EQ(blocks[i + 1], blocks[i]);
        EXPECT_EQ(blocks[i + 2], blocks[i]);
    }
    EXPECT_NE(blocks[0].find("body 47 68 138 69 45\n"), std::string::npos) << blocks[0];
    EXPECT_NE(blocks[3].find("body 6 6 24 12 8\n"), std::string::npos) << blocks[3];
}

TEST_F(SatText, NewerSamplesAreRefused) {
    const std::string dir = std::string(GX_SAMPLES_DIR) + "/sat/";
    for (const char* file : {"flat_plate_abaqus_1x1.sat", "single_beam_sesam.sat"}) {
        SCOPED_TRACE(file);
        ACIS::Container c;
        try {
            Restore(c, sattest::ReadFile(dir + file));
            // Without this line a restore that throws nothing would skip the check of the code.
            ADD_FAILURE() << "restored";
        } catch (const ACIS::Exception& e) {
            EXPECT_EQ(e.Code(), ACIS::kBadVersion);
        }
        EXPECT_TRUE(c.Entities().empty());
    }
}

// ezdxf writes the cube as SAB; it restores to the bodies of its SAT twin.
TEST_F(SatText, SabRestoresLikeItsSatTwin) {
    if (!sattest::HaveEzdxf()) GTEST_SKIP() << "ezdxf is missing";
    const std::string twin = std::string(GX_SAMPLES_DIR) + "/sat/cube_written_by_ezdxf.sat";
    const std::string sab = sattest::WriteScratch("cube.sab", "");
    std::string out;
    ASSERT_EQ(translatortest::RunCommand("/usr/bin/python3 -c \"import sys; from ezdxf.acis import api; "
                                         "b = api.load(open(sys.argv[1]).read()); "
                                         "open(sys.argv[2], 'wb').write(api.export_sab(b, 700))\" " +
                                             twin + " " + sab,
                                         out),
              0)
        << out;
    const std::string bytes = sattest::ReadFile(sab);
    // Makes sure that ezdxf wrote the binary form; Restore gets no other hint of the format than
    // the bytes themselves.
    ASSERT_EQ(bytes.substr(0, 15), "ACIS BinaryFile");
    ACIS::Container fromSab, fromSat;
    Restore(fromSab, bytes);
    Restore(fromSat, sattest::ReadFile(twin));
    for (const char* kind : {"body", "face", "loop", "coedge", "edge", "vertex", "point", "plane-surface"})
        EXPECT_EQ(fromSab.Count(kind), fromSat.Count(kind)) << kind;
    // ezdxf orders the SAB records its own way: the two saves agree in ezdxf's reading of them.
    const std::string report =
        sattest::EzdxfReport({sattest::WriteScratch("fromsab.sat", Save(fromSab, 700)),
                              sattest::WriteScratch("fromsat.sat", Save(fromSat, 700)),
                              sattest::WriteScratch("fromsab400.sat", Save(fromSab, 400))},
                             "--points");
    // The report starts with a file line at 0, so the search for the second one starts at 1. The
    // three parts are cut between these lines, each without its own file line, as the paths in
    // them differ.
    const size_t second = report.find("file ", 1), third = report.find("file ", second + 1);
    ASSERT_NE(third, std::string::npos) << report;
    const std::string a = report.substr(report.find('\n') + 1, second - report.find('\n') - 1);
    const std::string b = report.substr(report.find('\n', second) + 1, third - report.find('\n', second) - 1);
    const std::string c = report.substr(report.find('\n', third) + 1);
    EXPECT_NE(a.find("body 6 6 24 12 8\n"), std::string::npos) << a;
    EXPECT_EQ(a, b);
    // The third file is a 400 one and its records line names another version, so the comparison
    // starts at the body line.
    EXPECT_EQ(a.substr(a.find("body")), c.substr(c.find("body")));
    // A SAB stream cut short is a read past the data.
    for (size_t cut : {size_t(20), bytes.size() / 2, bytes.size() - 1})
        EXPECT_EQ(RestoreError(bytes.substr(0, cut)), ACIS::kPastEnd) << cut;
}

TEST_F(SatText, RefusedInput) {
    const std::string head =
        "700 0 1 0\n@3 abc @12 ACIS 7.00 NT @24 Sat Dec 13 00:00:00 2025\n1 1e-06 1e-10\n";
    // A 700 body has six fields before the #, here pointing to nothing; the short and long rows
    // below have three and seven.
    const std::string body = "body $-1 -1 $-1 $-1 $-1 $-1 #\n";
    struct Case {
        const char* what;
        std::string text;
        int code;
    };
    // Many rows differ from the good one in a single place, so the code tells which check caught
    // it. In the wrong kind row $0 is in range but names the body itself where a lump belongs,
    // while $7 points past the one record there is. A string marked @99 has too few characters
    // behind it, which counts as reading past the data and not as a missing end marker.
    const Case cases[] = {
        {"a good one", head + body + "End-of-ACIS-data\n", 0},
        {"no end marker", head + body, ACIS::kUnterminated},
        {"a record without #", head + "body $-1 -1 $-1 $-1 $-1 $-1\n", ACIS::kUnterminated},
        {"a version above 700", "20800 0 1 0\n@3 abc @3 abc @3 abc\n1 1e-06 1e-10\nEnd-of-ACIS-data\n",
         ACIS::kBadVersion},
        {"a version below 400", "106 0 1 0\n3 abc 3 abc 3 abc\n1 1e-06 1e-10\nEnd-of-ACIS-data\n",
         ACIS::kBadVersion},
        {"a pointer out of range", head + "body $-1 -1 $-1 $7 $-1 $-1 #\nEnd-of-ACIS-data\n",
         ACIS::kBadPointer},
        {"a pointer below -1", head + "body $-1 -1 $-1 $-2 $-1 $-1 #\nEnd-of-ACIS-data\n", ACIS::kBadPointer},
        {"a pointer to the wrong kind", head + "body $-1 -1 $-1 $0 $-1 $-1 #\nEnd-of-ACIS-data\n",
         ACIS::kBadPointer},
        {"a short record", head + "body $-1 -1 $-1 #\nEnd-of-ACIS-data\n", ACIS::kBadData},
        {"a long record", head + "body $-1 -1 $-1 $-1 $-1 $-1 $-1 #\nEnd-of-ACIS-data\n", ACIS::kBadData},
        {"a string past the data", head + "x $-1 -1 @99 abc #\n", ACIS::kPastEnd},
        {"a non-finite number", head + "point $-1 -1 $-1 nan 0 0 #\nEnd-of-ACIS-data\n", ACIS::kBadData},
        {"an empty stream", "", ACIS::kPastEnd},
        // A name that reads as a number or a pointer would read back as something else once saved
        // without sequence numbers.
        {"a record name that is a number", head + "-0 -5 $-1 -1 #\nEnd-of-ACIS-data\n", ACIS::kBadData},
        {"a record name that is a pointer", head + "$-1 -1 #\nEnd-of-ACIS-data\n", ACIS::kBadData},
        {"no version", "abc\n\n\n", ACIS::kBadData},
    };
    for (const Case& k : cases)
        EXPECT_EQ(RestoreError(k.text), k.code) << k.what;
}

TEST_F(SatText, RecordsOfOtherKinds) {
    const std::string head =
        "700 0 1 0\n@3 abc @12 ACIS 7.00 NT @24 Sat Dec 13 00:00:00 2025\n1 1e-06 1e-10\n";
    // A face whose attributes are a kept record between two colours, and a kept surface.
    const std::string text = head + "-0 face $1 -1 $-1 $-1 $-1 $-1 $-1 $4 forward single #\n"
                                    "-1 color-adesk-attrib $-1 -1 $2 $-1 $0 1 #\n"
                                    "-2 name-gen-attrib $-1 -1 $3 $1 $0 @11 hello world { 1 2 } #\n"
                                    "-3 color-adesk-attrib $-1 -1 $-1 $2 $0 2 #\n"
                                    "-4 spline-surface $-1 -1 $-1 forward { exactsur 3 } I I I I #\n"
                                    "End-of-ACIS-data\n";
    ACIS::Container c;
    Restore(c, text);
    // Written back unchanged at its own layout.
    ACIS::SetSaveClock(nullptr);
    const std::string again = Save(c, 700, true);
    // The header is left out of the comparison: its date no longer comes from the fixed clock, and
    // the kit writes its own product name there.
    EXPECT_EQ(again.substr(again.find("-0 face")), text.substr(text.find("-0 face")));
    // At 400 the kept attribute goes, its neighbours linked past it; the kept surface cannot go.
    try {
        Save(c, 400);
        ADD_FAILURE() << "saved";
    } catch (const ACIS::Exception& e) {
        EXPECT_EQ(e.Code(), ACIS::kUnwritable);
    }
    std::string withoutSurface = text.substr(0, text.find("-4 spline")) + "End-of-ACIS-data\n";
    // Record 4 has just been cut off, so the face's $4 must become $-1, or it would point out of
    // range and the restore would refuse it.
    withoutSurface.replace(withoutSurface.find("$4 forward"), 2, "$-1");
    ACIS::Container attributes;
    Restore(attributes, withoutSurface);
    const std::string v400 = Save(attributes, 400, true);
    const std::string records = v400.substr(v400.find("-0 face"));
    // The kept record 2 is gone, so the second colour moves from 3 to 2 and the links follow: the
    // first colour's next is $2 and the second's previous is $1.
    EXPECT_EQ(records, "-0 face $1 $-1 $-1 $-1 $-1 $-1 forward single #\n"
                       "-1 color-adesk-attrib $-1 $2 $-1 $0 1 #\n"
                       "-2 color-adesk-attrib $-1 $-1 $1 $0 2 #\n"
                       "End-of-ACIS-data\n");
    // ezdxf parses both (no body among them).
    if (sattest::HaveEzdxf()) {
        const std::string report = sattest::EzdxfReport(
            {sattest::WriteScratch("kept700.sat", again), sattest::WriteScratch("kept400.sat", v400)});
        EXPECT_EQ(sattest::Lines(report, "records"),
                  (std::vector<std::string>{"records 5 version 700", "records 3 version 400"}))
            << report;
    }
}

TEST_F(SatText, LongRecordsBreakBetweenTokens) {
    std::string record = "-0 x-gen-attrib $-1 -1 $-1 $-1 $-1 @13 a long string";
    // Each pass adds seven characters, so the record reaches about 140000, and the input holds it
    // on a single line.
    for (int i = 0; i < 20000; ++i)
        record += " 1234.5";
    record += " #\n";
    const std::string text =
        "700 0 0 0\n@3 abc @12 ACIS 7.00 NT @24 Sat Dec 13 00:00:00 2025\n1 1e-06 1e-10\n" + record +
        "End-of-ACIS-data\n";
    ACIS::Container c;
    Restore(c, text);
    const std::string saved = Save(c, 700, true);
    size_t longest = 0, lines = 0;
    std::istringstream in(saved);
    for (std::string line; std::getline(in, line); ++lines)
        longest = std::max(longest, line.size());
    EXPECT_LE(longest, ACIS::kMaxLineLength);
    // Three header lines, three for the broken record and one for the end marker.
    EXPECT_EQ(lines, 3u + 3u + 1u);
    ACIS::Container again;
    Restore(again, saved);
    EXPECT_EQ(Save(again, 700, true), saved);
    auto* kept = dynamic_cast<const ACIS::Unknown*>(again.Entities()[0].get());
    ASSERT_NE(kept, nullptr);
    // Five fields stand before the string in the record, yet it sits at index 3: two of them are
    // not among the tokens. Three fields, the string and 20000 numbers remain.
    EXPECT_EQ(kept->Tokens()[3].text, "a long string");
    EXPECT_EQ(kept->Tokens().size(), 4u + 20000u);
    if (sattest::HaveEzdxf()) {
        const std::string report = sattest::EzdxfReport({sattest::WriteScratch("long.sat", saved)});
        EXPECT_EQ(sattest::Lines(report, "records"), std::vector<std::string>{"records 1 version 700"})
            << report;
    }
}

// Inputs the fuzz target once failed on: what restores saves at 400 and 700 into text that restores
// and saves again unchanged.
TEST_F(SatText, RegressionInputs) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GX_TEST_DATA_DIR)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        ACIS::Container c;
        try {
            Restore(c, sattest::ReadFile(entry.path().string()));
        } catch (const ACIS::Exception&) {
            continue;
        }
        for (long version : {400L, 700L}) {
            std::string first;
            try {
                first = Save(c, version, version == 700);
            } catch (const ACIS::Exception&) {
                continue;
            }
            ACIS::Container again;
            // No try block surrounds this restore: text the kit has written must be readable, so
            // an exception here fails the test.
            Restore(again, first);
            EXPECT_EQ(Save(again, version, version == 700), first);
        }
    }
    // Guards against an empty folder, with which the loop would pass without checking anything.
    EXPECT_GT(files, 0u);
}

} // namespace sattext_test
