// DXF load and save: save, load, save gives the same bytes; the samples load with their layers and
// counts; errors of the load; the check before a save; progress.
#include "dxftestdb.h"
#include "dxftesthooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using dxftest::Db;
using dxftest::kSamples;

// Loads DXF text, saves the database and loads that save again, taking equal bytes of two saves as
// the sign that nothing was lost in between. Most inputs are strings put into MemoryFiles under a
// "mem:" name, which TkLoadFile opens and SaveBytes writes; samples and found inputs come from
// disk. SetUp starts the toolkit with the test's parameter, so the tests run once on the stream
// road and once on stdio. The last error, its line and its handle are shared state, so they are
// read right after the call that failed. The same holds for the switches in Control and the
// progress callbacks, which are put back after use.
class DxfLoadSave : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { dxftest::StartToolkit(GetParam()); }
};

TEST_P(DxfLoadSave, SaveLoadSaveGivesTheSameBytes) {
    Db built(dxftest::BuildEveryKind());
    ASSERT_TRUE(built);
    std::string first = dxftest::SaveBytes(built.get(), "mem:first.dxf");
    ASSERT_FALSE(first.empty()) << TkLastError();
    Db loaded(TkLoadFile("mem:first.dxf", 1, 0));
    ASSERT_TRUE(loaded) << TkLastError() << " line " << TkErrorLine();
    std::string second = dxftest::SaveBytes(loaded.get(), "mem:second.dxf");
    // Equal bytes show that the load kept what the first save wrote. A kind that the save itself
    // left out would not show here, which is why the counts of the built and the loaded database
    // are compared as well.
    EXPECT_EQ(first, second);
    EXPECT_EQ(dxftest::CountsByKind(built.get(), false), dxftest::CountsByKind(loaded.get(), false));
}

TEST_P(DxfLoadSave, SamplesLoadWithTheirCountsAndSaveStably) {
    struct Case {
        const char* file;
        const char* counts;
        int layers;
    } cases[] = {
        {"b16_n.dxf", "ARC=6 LINE=114 POINT=80 TEXT=74 ", 6},
        {"b16step1.dxf", "ARC=6 LINE=18 ", 6},
    };
    for (const Case& c : cases) {
        Db db(TkLoadFile((kSamples + c.file).c_str(), 1, 0));
        ASSERT_TRUE(db) << c.file << " error " << TkLastError() << " line " << TkErrorLine();
        EXPECT_EQ(dxftest::CountsByKind(db.get()), c.counts) << c.file;
        EXPECT_EQ(TkLayerCount(db.get()), c.layers) << c.file;
        std::string first = dxftest::SaveBytes(db.get(), "mem:s1.dxf");
        ASSERT_FALSE(first.empty()) << c.file << " " << TkLastError();
        Db again(TkLoadFile("mem:s1.dxf", 1, 0));
        ASSERT_TRUE(again) << c.file << " " << TkLastError() << " line " << TkErrorLine();
        // The second save is compared with the first and not with the sample, whose formatting and
        // order are another writer's.
        EXPECT_EQ(dxftest::SaveBytes(again.get(), "mem:s2.dxf"), first) << c.file;
    }
}

TEST_P(DxfLoadSave, LoadErrorsTellWhatWentWrong) {
    auto& files = dxftest::MemoryFiles();
    files["mem:syntax.dxf"] = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n1.0\nxx\n2.0\n  0\nENDSEC\n  0\nEOF\n";
    files["mem:badnumber.dxf"] = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n1.0\n 20\nabc\n  0\nENDSEC\n  0\nEOF\n";
    files["mem:truncated.dxf"] = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n1.0\n";
    files["mem:cutheader.dxf"] = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$INSBASE\n";
    files["mem:empty.dxf"] = "";
    files["mem:text.dxf"] = "hello\nworld\n";
    files["mem:binary.dxf"] = std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "rest";
    struct Case {
        const char* path;
        bool acceptAll;
        int error;
        long line;
    } cases[] = {
        {"mem:missing.dxf", true, TK_ERR_FILE_NOT_FOUND, 0},
        {"mem:syntax.dxf", false, TK_ERR_VERSION_REFUSED, 0},
        {"mem:syntax.dxf", true, TK_ERR_DXF_SYNTAX, 9},
        {"mem:badnumber.dxf", true, TK_ERR_DXF_SYNTAX, 9},
        // A file that ends early fails at the line after its last pair.
        {"mem:truncated.dxf", true, TK_ERR_DXF_SYNTAX, 9},
        {"mem:cutheader.dxf", true, TK_ERR_DXF_SYNTAX, 11},
        {"mem:empty.dxf", true, TK_ERR_NOT_A_DRAWING, 0},
        {"mem:text.dxf", true, TK_ERR_DXF_SYNTAX, 1},
        {"mem:binary.dxf", true, TK_ERR_BINARY_INPUT, 0},
        {"mem:binary.dxf", false, TK_ERR_VERSION_REFUSED, 0},
    };
    for (const Case& c : cases) {
        // With the switch off, a text without a version and a binary file are both turned away as
        // a refused version, before their content is looked at. The same two files therefore
        // appear twice in the table with different errors.
        TkAcceptAllVersions(c.acceptAll);
        // Without this the code of the case before could pass for the result of this one.
        TkClearError();
        Db db(TkLoadFile(c.path, 1, 0));
        EXPECT_FALSE(db) << c.path;
        EXPECT_EQ(TkLastError(), c.error) << c.path;
        // A 0 in the table means that the line is not compared, as for errors that belong to the
        // file as a whole.
        if (c.line) {
            EXPECT_EQ(TkErrorLine(), c.line) << c.path;
        }
    }
    // The last case left the switch off, and with it off the DWG samples would not be certain to
    // get as far as the error expected here.
    TkAcceptAllVersions(1);
    for (const char* dwg : {"b16_n.dwg", "b16step1.dwg"}) {
        Db db(TkLoadFile((kSamples + dwg).c_str(), 1, 0));
        EXPECT_FALSE(db) << dwg;
        EXPECT_EQ(TkLastError(), TK_ERR_BINARY_INPUT) << dwg;
    }
    // Every load in this test fails, so a database still counted as live would be one that a
    // failed load left behind.
    EXPECT_EQ(TkGetCounters().liveDatabases, 0);
}

TEST_P(DxfLoadSave, AnUnknownKindAndUnknownObjectsSurvive) {
    // An R2000 file with a kind the toolkit has no body for (with a multi-line text value), an
    // object of its own, and an R12 entity without a handle.
    const std::string file =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\n300\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nAPPID\n  5\n9\n 70\n1\n"
        "  0\nAPPID\n  5\n2A5\n330\n9\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n  2\nGX_APP\n 70\n0\n 71\n7\n"
        "  0\nENDTAB\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nRTEXT\n  5\n2A0\n330\n1F\n100\nAcDbEntity\n  8\nNOTES\n100\nRText\n 10\n1.5\n 20\n2\n 30\n0\n"
        " 40\n2.5\n  1\nfirst\\Pline ^J caret\n"
        "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n0\n"
        "  0\nENDSEC\n"
        "  0\nSECTION\n  2\nOBJECTS\n"
        "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nGX_DATA\n350\n2A1\n"
        "  0\nXRECORD\n  5\n2A1\n102\n{ACAD_REACTORS\n330\nC\n102\n}\n100\nAcDbXrecord\n  1\nkept\n 40\n0.125\n"
        "  0\nENDSEC\n  0\nEOF\n";
    dxftest::MemoryFiles()["mem:unknown.dxf"] = file;
    Db db(TkLoadFile("mem:unknown.dxf", 1, 0));
    ASSERT_TRUE(db) << TkLastError() << " line " << TkErrorLine();
    EXPECT_EQ(dxftest::CountsByKind(db.get()), "LINE=1 RTEXT=1 ");
    TkHandle layer{};
    // The file has no LAYER table; the record is made because the RTEXT names the layer.
    EXPECT_TRUE(TkFindTableRecord(db.get(), TK_TABLE_LAYER, "NOTES", &layer));
    std::string saved = dxftest::SaveBytes(db.get(), "mem:unknown-saved.dxf");
    ASSERT_FALSE(saved.empty()) << TkLastError();
    // The record is looked for as one string, so a group that is dropped, moved or written in
    // another form fails the test.
    EXPECT_NE(saved.find("  0\nRTEXT\n  5\n2A0\n330\n1F\n100\nAcDbEntity\n  8\nNOTES\n100\nRText\n 10\n1.5\n"
                         " 20\n2\n 30\n0\n 40\n2.5\n  1\nfirst\\Pline ^J caret\n"),
              std::string::npos)
        << saved;
    // An APPID's own groups stay with it.
    EXPECT_NE(saved.find("  2\nGX_APP\n 70\n0\n 71\n7\n"), std::string::npos) << saved;
    // The file's dictionary took the root's handle; the record's owner comes from its reactor.
    char root[24];
    // The expected text is put together from the root's handle in the database, since the file's C
    // need not be the handle that is saved. 16 digits and the NUL fit into the 24 bytes.
    std::snprintf(root, sizeof root, "%llX", static_cast<unsigned long long>(TkHandleValue(TkRootDictionary(db.get()))));
    EXPECT_NE(saved.find(std::string("  2\nOBJECTS\n  0\nDICTIONARY\n  5\n") + root + "\n330\n0\n"), std::string::npos);
    // In the file the record has a reactor but no owner group. The save writes both: C in the
    // reactor is replaced by the root's handle, and a 330 with the same handle follows the closing
    // brace.
    EXPECT_NE(saved.find(std::string("  0\nXRECORD\n  5\n2A1\n102\n{ACAD_REACTORS\n330\n") + root + "\n102\n}\n330\n" +
                         root + "\n100\nAcDbXrecord\n  1\nkept\n 40\n0.125\n"),
              std::string::npos)
        << saved;
    // The R12 line got a handle below the seed, and the seed stays above every handle.
    Db again(TkLoadFile("mem:unknown-saved.dxf", 1, 0));
    ASSERT_TRUE(again);
    EXPECT_EQ(dxftest::SaveBytes(again.get(), "mem:unknown-again.dxf"), saved);
    // The file announced 300 as its seed, and the seed must not fall below that after a save and a
    // second load.
    EXPECT_GE(TkHandleValue(TkHandleSeed(again.get())), 0x300u);
}

// A DXF text from lines of a group code and its value.
std::string ReadBytes(const std::string& path) {
    // Opened as binary so that line ends arrive as they are in the file. A file that cannot be
    // opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns "100 AcDbLine" into the two lines "100" and "AcDbLine". The cut is at the first blank, so
// a value may contain blanks itself, and "3 " with nothing behind the blank gives an empty value.
// Empty lines are skipped, which lets a raw string start on a new line.
std::string Groups(std::string_view lines) {
    std::string dxf;
    while (!lines.empty()) {
        // The minimum turns npos into the length of the rest, so a last line without a line end is
        // taken too; the minimum two lines down keeps the step past it from going beyond the end.
        const size_t end = std::min(lines.find('\n'), lines.size());
        const std::string_view line = lines.substr(0, end);
        lines.remove_prefix(std::min(end + 1, lines.size()));
        if (line.empty()) continue;
        const size_t space = std::min(line.find(' '), line.size());
        dxf.append(line.substr(0, space)).append("\n");
        dxf.append(line.substr(std::min(space + 1, line.size()))).append("\n");
    }
    return dxf;
}

// Files whose handles meet the new database's records, the records the loader makes and each other
// in every order: each loads with one record per handle, keeps the handles no record of the database
// had before with the seed past them, saves, and reloads to the same bytes.
TEST_P(DxfLoadSave, EveryRecordOfAFileKeepsAHandleOfItsOwn) {
    // A second word after the kind asks for more: "APPID GXAPP" is the application record of that
    // name, and "LINE GXAPP" a line whose extended data names that application first.
    struct Kept {
        uint64_t handle;
        const char* what; // an object's DXF name, or "LINE"
    };
    // kept lists the handles that must still lead to the same kind of record. Others in the file
    // may move: in the case without a seed, 20 is named by extended data before a fresh handle is
    // needed and stays, while the lines at 2, 3 and 22 are left out of the list.
    struct Case {
        const char* what;
        std::string file;
        std::vector<Kept> kept;
    } cases[] = {
        // Another writer numbers its dictionaries from where the new database's objects are: the
        // root's entries and the spaces' layouts are the database's, the file's other dictionaries
        // at the same handles move.
        {"dictionaries and layouts of another writer",
         Groups(R"(
0 SECTION
2 HEADER
9 $ACADVER
1 AC1015
9 $HANDSEED
5 40
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 BLOCK_RECORD
5 1
0 BLOCK_RECORD
5 17
330 1
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *Model_Space
340 1A
0 BLOCK_RECORD
5 1B
330 1
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *Paper_Space
340 1E
0 ENDTAB
0 ENDSEC
0 SECTION
2 ENTITIES
0 LINE
5 30
330 17
100 AcDbEntity
8 0
100 AcDbLine
10 0
20 0
30 0
11 1
21 1
31 0
0 ENDSEC
0 SECTION
2 OBJECTS
0 DICTIONARY
5 A
330 0
100 AcDbDictionary
3 ACAD_COLOR
350 B
3 ACAD_GROUP
350 C
3 ACAD_LAYOUT
350 D
3 ACAD_MLEADERSTYLE
350 F
3 ACAD_MLINESTYLE
350 10
0 DICTIONARY
5 B
330 A
100 AcDbDictionary
0 DICTIONARY
5 C
330 A
100 AcDbDictionary
0 DICTIONARY
5 D
330 A
100 AcDbDictionary
3 Layout1
350 1E
3 Model
350 1A
0 DICTIONARY
5 F
330 A
100 AcDbDictionary
0 DICTIONARY
5 10
330 A
100 AcDbDictionary
3 Standard
350 22
0 LAYOUT
5 1A
330 D
100 AcDbLayout
1 Model
330 17
0 LAYOUT
5 1E
330 D
100 AcDbLayout
1 Layout1
330 1B
0 MLINESTYLE
5 22
330 10
100 AcDbMlineStyle
2 Standard
70 0
3 
62 256
51 90
52 90
71 0
0 ENDSEC
0 EOF
)"),
         {{0x30, "LINE"}, {0x22, "MLINESTYLE"}}},
        // No seed: a handle named before its record is the file's, so neither a fresh handle for a
        // colliding one nor a layer the loader makes takes it; a handle first named after the loader
        // took its value moves.
        {"handles named before their records, without a seed",
         Groups(R"(
0 SECTION
2 HEADER
9 $ACADVER
1 AC1015
0 ENDSEC
0 SECTION
2 ENTITIES
0 LINE
5 2
8 0
10 0
20 0
30 0
11 1
21 0
31 0
1001 ACAD
1005 20
0 LINE
5 3
8 NOTES
10 0
20 1
30 0
11 1
21 1
31 0
0 LINE
5 20
8 0
10 0
20 2
30 0
11 1
21 2
31 0
0 LINE
5 22
8 0
10 0
20 3
30 0
11 1
21 3
31 0
0 ENDSEC
0 EOF
)"),
         {{0x20, "LINE"}}},
        // A root naming a standard entry twice, and two model spaces with layouts of their own: the
        // database's dictionary and layout stand for one record each.
        {"standard entries named twice",
         Groups(R"(
0 SECTION
2 TABLES
0 TABLE
2 BLOCK_RECORD
5 1
0 BLOCK_RECORD
5 50
100 AcDbBlockTableRecord
2 *Model_Space
340 60
0 BLOCK_RECORD
5 51
100 AcDbBlockTableRecord
2 *Model_Space
340 61
0 ENDTAB
0 ENDSEC
0 SECTION
2 OBJECTS
0 DICTIONARY
5 A
330 0
100 AcDbDictionary
3 ACAD_GROUP
350 70
3 ACAD_GROUP
350 71
3 ACAD_LAYOUT
350 72
0 DICTIONARY
5 70
330 A
100 AcDbDictionary
0 DICTIONARY
5 71
330 A
100 AcDbDictionary
0 DICTIONARY
5 72
330 A
100 AcDbDictionary
3 Model
350 60
3 Other
350 61
0 LAYOUT
5 60
330 72
100 AcDbLayout
1 Model
0 LAYOUT
5 61
330 72
100 AcDbLayout
1 Other
0 ENDSEC
0 EOF
)"),
         {{0x71, "DICTIONARY"}, {0x61, "LAYOUT"}}},
        // Handles at the top of their range, and a seed there: the seed does not run out.
        {"handles at the top of the range",
         Groups(R"(
0 SECTION
2 HEADER
9 $ACADVER
1 AC1015
9 $HANDSEED
5 FFFFFFFFFFFFFFFF
0 ENDSEC
0 SECTION
2 ENTITIES
0 LINE
5 FFFFFFFFFFFFFFFE
8 NOTES
10 0
20 0
30 0
11 1
21 0
31 0
0 LINE
5 FFFFFFFFFFFFFFFF
8 OTHER
10 0
20 1
30 0
11 1
21 1
31 0
0 LINE
8 0
10 0
20 2
30 0
11 1
21 2
31 0
0 LINE
5 3FFFFFFFFFFFFFFF
8 0
10 0
20 3
30 0
11 1
21 3
31 0
0 ENDSEC
0 EOF
)"),
         {{0x3FFFFFFFFFFFFFFF, "LINE"}}},
        // Extended data that names applications before the APPID table (an entity's, the ENTITIES
        // section coming first, and a layer's): the records keep the file's handles, and the data
        // names them.
        {"applications named before their records", ReadBytes(GX_TEST_DATA_DIR "/dxf_appid_named_before_its_table.dxf"),
         {{0x2A, "APPID GXAPP"}, {0x2B, "APPID GXLAYERAPP"}, {0x30, "LINE GXAPP"}, {0x31, "LAYER GXLAYERAPP"}}},
    };
    for (const Case& c : cases) {
        dxftest::MemoryFiles()["mem:handles.dxf"] = c.file;
        Db db(TkLoadFile("mem:handles.dxf", 1, 0));
        // Reported without ending the test, so that the remaining cases still run.
        if (!db) {
            ADD_FAILURE() << c.what << ": " << TkLastError() << " line " << TkErrorLine();
            continue;
        }
        TkCheckFinding findings[8];
        // The return value is the number of findings; the first one and the handle of the last
        // error go into the message to show which record collided.
        const size_t found = TkCheck(db.get(), findings, std::size(findings));
        EXPECT_EQ(found, 0u) << c.what << ": first finding " << (found ? findings[0].kind : 0) << " at "
                             << std::hex << TkHandleValue(TkErrorHandle());
        for (const Kept& k : c.kept) {
            // The seed is the next handle to be given out, so it has to lie above those in use.
            // For the line at 3FFFFFFFFFFFFFFF that means 4000000000000000 or more, although the
            // file's own seed stands at the very top.
            EXPECT_GT(TkHandleValue(TkHandleSeed(db.get())), k.handle) << c.what;
            TkObject object{};
            TkEntityHeader header{};
            auto body = std::make_unique<TkEntityBody>();
            const std::string what = k.what;
            TkTableRecord record{};
            // The kind of record decides which call can find it: applications and layers are table
            // records, lines are entities, and what is left, such as LAYOUT, MLINESTYLE or
            // DICTIONARY, are objects.
            if (what.starts_with("APPID ")) {
                // The application of the name.
                EXPECT_TRUE(TkGetTableRecord(db.get(), TkMakeHandle(k.handle), &record) &&
                            record.table == TK_TABLE_APPID && what.substr(6) == record.name)
                    << c.what << ": " << std::hex << k.handle;
            } else if (what.starts_with("LINE") || what.starts_with("LAYER ")) {
                // The record, and the application its extended data names first.
                const bool line = what.starts_with("LINE");
                // The kind or the table is compared after the lookup has succeeded, since header
                // and record hold nothing of use before.
                const bool found = line ? TkGetEntity(db.get(), TkMakeHandle(k.handle), &header, body.get()) &&
                                              header.kind == TK_LINE
                                        : TkGetTableRecord(db.get(), TkMakeHandle(k.handle), &record) &&
                                              record.table == TK_TABLE_LAYER;
                EXPECT_TRUE(found) << c.what << ": " << std::hex << k.handle;
                const size_t space = what.find(' ');
                // A plain "LINE" has no application to compare and is done here; a record that was
                // not found has no extended data to read.
                if (!found || space == std::string::npos) continue;
                // The buffer comes from the entity's header or from the table record, depending on
                // which of the two was looked up.
                TkDataReader* reader = TkOpenDataBufferForReading(line ? header.xdata : record.xdata);
                TkDataItem item{};
                TkTableRecord app{};
                // The data must begin with a 1001 item. It carries a handle and not a name, so the
                // handle is followed to its record and the name is compared there. The order of
                // the conditions keeps a null reader from being used.
                EXPECT_TRUE(reader && TkReadDataItem(reader, &item) && item.code == 1001 &&
                            TkGetTableRecord(db.get(), item.handle, &app) && what.substr(space + 1) == app.name)
                    << c.what << ": " << std::hex << k.handle;
                if (reader) TkCloseDataBuffer(reader);
            } else {
                EXPECT_TRUE(TkGetObject(db.get(), TkMakeHandle(k.handle), &object) &&
                            std::string(object.dxfName) == k.what)
                    << c.what << ": " << std::hex << k.handle;
            }
        }
        const std::string first = dxftest::SaveBytes(db.get(), "mem:handles1.dxf");
        // An empty text means that the save was refused; the next case can still be tried.
        if (first.empty()) {
            ADD_FAILURE() << c.what << ": " << TkLastError() << " at " << std::hex << TkHandleValue(TkErrorHandle());
            continue;
        }
        Db again(TkLoadFile("mem:handles1.dxf", 1, 0));
        ASSERT_TRUE(again) << c.what;
        // Handles that moved in the first load must stay put in the second, or the texts would
        // differ.
        EXPECT_EQ(dxftest::SaveBytes(again.get(), "mem:handles2.dxf"), first) << c.what;
    }
}

TEST_P(DxfLoadSave, SolidsBodiesAndRegionsLoadAsBodiesAndKeepTheirPlaces) {
    // A SOLID between two lines, then a BODY and a REGION of SAT text: each file kind loads as the
    // toolkit's body, saves the same, and each entity knows its block and neighbours.
    const std::string file =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nLINE\n  5\n2A\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n"
        "  0\nSOLID\n  5\n2B\n100\nAcDbEntity\n  8\n0\n100\nAcDbTrace\n 10\n1\n 20\n2\n 30\n3\n 11\n4\n 21\n2\n 31\n3\n"
        " 12\n1\n 22\n5\n 32\n3\n 13\n4\n 23\n5\n 33\n3\n 39\n0.5\n"
        "  0\nLINE\n  5\n2C\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n"
        "  0\nBODY\n  5\n2D\n100\nAcDbEntity\n  8\n0\n100\nAcDbModelerGeometry\n 70\n1\n  1\nmno\n"
        "  0\nREGION\n  5\n2E\n100\nAcDbEntity\n  8\n0\n100\nAcDbModelerGeometry\n 70\n1\n  1\nmno\n  1\npqr\n"
        "  0\nENDSEC\n  0\nEOF\n";
    dxftest::MemoryFiles()["mem:solids.dxf"] = file;
    Db db(TkLoadFile("mem:solids.dxf", 1, 0));
    ASSERT_TRUE(db) << TkLastError() << " line " << TkErrorLine();
    EXPECT_EQ(dxftest::CountsByKind(db.get()), "BODY=1 LINE=2 REGION=1 SOLID=1 ");
    TkEntityHeader h{};
    auto body = std::make_unique<TkEntityBody>();
    ASSERT_TRUE(TkGetEntity(db.get(), TkMakeHandle(0x2B), &h, body.get()));
    EXPECT_EQ(h.kind, TK_SOLID);
    // The twelve coordinates lie one after another, so the four corners compare as one list. The
    // order is that of the groups 10 to 13: the third corner (1,5,3) and the fourth (4,5,3) are
    // not swapped to run round the outline.
    EXPECT_EQ(std::vector<double>(&body->solid.corners[0][0], &body->solid.corners[0][0] + 12),
              (std::vector<double>{1, 2, 3, 4, 2, 3, 1, 5, 3, 4, 5, 3}));
    EXPECT_EQ(body->solid.thickness, 0.5);
    // The last number is how many text lines the record has: one for the BODY, two for the REGION,
    // which gives 5 and 10 bytes below.
    for (const auto& [handle, kind, items] : {std::tuple{0x2D, TK_BODY, 1}, std::tuple{0x2E, TK_REGION, 2}}) {
        ASSERT_TRUE(TkGetEntity(db.get(), TkMakeHandle(handle), &h, body.get()));
        EXPECT_EQ(h.kind, kind);
        EXPECT_EQ(body->solid3d.version, 1);
        EXPECT_EQ(TkDataBufferSize(body->solid3d.data), 5u * items); // 3 bytes and CR LF each
    }
    // Places: the model space's list, the ends null.
    TkHandle model{}, block{}, previous{}, next{};
    TkSpaceBlockHandle(db.get(), &model, 1);
    // The neighbours follow the order of the file: 2A, 2B, 2C. That the SOLID stands between the
    // two lines shows that the loader does not gather entities by kind.
    ASSERT_TRUE(TkEntityPlace(db.get(), TkMakeHandle(0x2B), &block, &previous, &next));
    EXPECT_EQ(TkHandleValue(block), TkHandleValue(model));
    EXPECT_EQ(TkHandleValue(previous), 0x2Au);
    EXPECT_EQ(TkHandleValue(next), 0x2Cu);
    // Places that are not wanted may be passed as null. The first entity of the list has no
    // previous one.
    ASSERT_TRUE(TkEntityPlace(db.get(), TkMakeHandle(0x2A), nullptr, &previous, nullptr));
    EXPECT_TRUE(TkIsNullHandle(previous));
    // The REGION is the last record of the section, so nothing follows it.
    ASSERT_TRUE(TkEntityPlace(db.get(), TkMakeHandle(0x2E), nullptr, nullptr, &next));
    EXPECT_TRUE(TkIsNullHandle(next));
    // 99 is not in the file; the call says so by its result and the error, whatever the handles
    // passed in hold.
    EXPECT_FALSE(TkEntityPlace(db.get(), TkMakeHandle(0x99), &block, &previous, &next));
    EXPECT_EQ(TkLastError(), TK_ERR_HANDLE_NOT_FOUND);

    const std::string saved = dxftest::SaveBytes(db.get(), "mem:solids-saved.dxf");
    ASSERT_FALSE(saved.empty()) << TkLastError();
    // Corners and thickness are sought as one run of groups, so their order in the saved record is
    // tested along with the values.
    EXPECT_NE(saved.find("100\nAcDbTrace\n 10\n1\n 20\n2\n 30\n3\n 11\n4\n 21\n2\n 31\n3\n 12\n1\n 22\n5\n 32\n3\n"
                         " 13\n4\n 23\n5\n 33\n3\n 39\n0.5\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("  0\nREGION\n"), std::string::npos);
    Db again(TkLoadFile("mem:solids-saved.dxf", 1, 0));
    ASSERT_TRUE(again);
    EXPECT_EQ(dxftest::SaveBytes(again.get(), "mem:solids-again.dxf"), saved);
}

TEST_P(DxfLoadSave, MtextsAndFacesLoadAsBodiesAndSaveTheSame) {
    // An MTEXT whose value comes in three parts (3, 3, 1) with a direction and an embedded object of
    // columns after it (its codes not the text's own), and a 3DFACE with invisible edges.
    const std::string a(250, 'a'), b(250, 'b');
    // The embedded object uses the codes 70, 10, 20, 30, 71 and 73 again. The loader has to stop
    // taking groups for the text at the 101, or its values would replace those read before.
    const std::string file =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nMTEXT\n  5\n2A\n100\nAcDbEntity\n  8\n0\n 62\n1\n100\nAcDbMText\n 10\n1\n 20\n2\n 30\n0\n 40\n3.5\n"
        " 41\n40\n 71\n5\n 72\n1\n  3\n" + a + "\n  3\n" + b + "\n  1\nc\\Pd\n 11\n0\n 21\n1\n 31\n0\n 50\n90\n"
        " 73\n1\n 44\n1.5\n101\nEmbedded Object\n 70\n1\n 10\n9\n 20\n9\n 30\n9\n 71\n2\n 73\n0\n"
        "  0\n3DFACE\n  5\n2B\n100\nAcDbEntity\n  8\n0\n100\nAcDbFace\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n"
        " 12\n1\n 22\n1\n 32\n1\n 13\n1\n 23\n1\n 33\n1\n 70\n9\n"
        "  0\nENDSEC\n  0\nEOF\n";
    dxftest::MemoryFiles()["mem:mtext.dxf"] = file;
    Db db(TkLoadFile("mem:mtext.dxf", 1, 0));
    ASSERT_TRUE(db) << TkLastError() << " line " << TkErrorLine();
    EXPECT_EQ(dxftest::CountsByKind(db.get()), "3DFACE=1 MTEXT=1 ");
    TkEntityHeader h{};
    auto body = std::make_unique<TkEntityBody>();
    ASSERT_TRUE(TkGetEntity(db.get(), TkMakeHandle(0x2A), &h, body.get()));
    ASSERT_EQ(h.kind, TK_MTEXT);
    EXPECT_EQ(h.color, 1);
    const TkMtextBody& m = body->mtext;
    // Would be 9, 9, 9 if the embedded object's point had been taken for the insertion; in the
    // same way the attachment would be 2 and not 5, and the spacing style 0 and not 1.
    EXPECT_EQ(std::vector<double>(m.insertion, m.insertion + 3), (std::vector<double>{1, 2, 0}));
    EXPECT_EQ(m.height, 3.5);
    EXPECT_EQ(m.width, 40);
    EXPECT_EQ(m.attachment, 5);
    EXPECT_EQ(m.drawingDirection, 1);
    EXPECT_EQ(std::vector<double>(m.direction, m.direction + 3), (std::vector<double>{0, 1, 0}));
    // The file gives 90 degrees and the body holds radians, so the value is compared with a small
    // tolerance.
    EXPECT_NEAR(m.rotation, std::numbers::pi / 2, 1e-15);
    EXPECT_EQ(m.lineSpacingStyle, 1);
    EXPECT_EQ(m.lineSpacing, 1.5);
    std::string value(TkDataBufferSize(m.text), '\0');
    TkDataReader* in = TkOpenDataBufferForReading(m.text);
    ASSERT_NE(in, nullptr);
    // The string is made as large as the buffer and then cut to what was really read, so a short
    // read shows as a difference.
    value.resize(TkReadData(in, value.data(), value.size()));
    TkCloseDataBuffer(in);
    // The three parts are joined without anything between them, 250 + 250 + 4 characters, and \P
    // stays as the two characters it is in the file.
    EXPECT_EQ(value, a + b + "c\\Pd");
    ASSERT_TRUE(TkGetEntity(db.get(), TkMakeHandle(0x2B), &h, body.get()));
    ASSERT_EQ(h.kind, TK_3DFACE);
    EXPECT_EQ(std::vector<double>(&body->face.corners[0][0], &body->face.corners[0][0] + 12),
              (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(body->face.flags, 9);

    const std::string saved = dxftest::SaveBytes(db.get(), "mem:mtext-saved.dxf");
    ASSERT_FALSE(saved.empty()) << TkLastError();
    // The save cuts the joined text again after 250 characters: full pieces under 3 and the rest
    // under 1.
    EXPECT_NE(saved.find("  3\n" + a + "\n  3\n" + b + "\n  1\nc\\Pd\n"), std::string::npos) << saved;
    // The columns have no place in the body, so they are gone after the load and the save does not
    // write them.
    EXPECT_EQ(saved.find("Embedded Object"), std::string::npos);
    Db again(TkLoadFile("mem:mtext-saved.dxf", 1, 0));
    ASSERT_TRUE(again);
    EXPECT_EQ(dxftest::SaveBytes(again.get(), "mem:mtext-again.dxf"), saved);
}

TEST_P(DxfLoadSave, AFailedCheckWritesNothingAndNamesTheRecord) {
    Db db(dxftest::BuildEveryKind());
    ASSERT_TRUE(db);
    // A line whose end is not finite.
    TkHandle model{};
    // The model space's record is read for its entities member, the place the new line is added
    // to.
    TkSpaceBlockHandle(db.get(), &model, 1);
    TkBlockRecord space{};
    TkGetBlockRecord(db.get(), model, &space);
    TkEntityHeader h{};
    // Set before the defaults are asked for, because the header is what tells the call which kind
    // of body to fill.
    h.kind = TK_LINE;
    auto body = std::make_unique<TkEntityBody>();
    TkEntityDefaults(db.get(), &h, body.get());
    body->line.end[0] = std::numeric_limits<double>::infinity();
    // The add accepts the infinite coordinate; it is the check before the save that must stop it.
    // The call also puts the new handle into h, which is compared with the error's handle below.
    ASSERT_TRUE(TkAddEntity(db.get(), space.entities, &h, body.get()));
    // Removed first, so that finding no such file afterwards shows that the save did not even open
    // it.
    dxftest::MemoryFiles().erase("mem:refused.dxf");
    EXPECT_FALSE(TkSaveFile(db.get(), "mem:refused.dxf", 0, 7, 1, 12, 1, 1));
    EXPECT_EQ(TkLastError(), TK_ERR_INCONSISTENT);
    EXPECT_EQ(TkHandleValue(TkErrorHandle()), TkHandleValue(h.handle));
    EXPECT_EQ(dxftest::MemoryFiles().count("mem:refused.dxf"), 0u);
}

// The callback receives a percentage and nothing else, so what it records has to live outside the
// test. The list outlasts a run and must be cleared before use.
std::vector<short>& Seen() {
    static std::vector<short> seen;
    return seen;
}
void Record(short percent) {
    Seen().push_back(percent);
}

TEST_P(DxfLoadSave, ProgressRunsFromZeroToHundred) {
    Db db(dxftest::BuildEveryKind());
    // Saving comes first because the load works on the file it leaves behind.
    for (bool save : {true, false}) {
        Seen().clear();
        if (save) {
            TkSetSaveProgressCallback(&Record);
            ASSERT_FALSE(dxftest::SaveBytes(db.get(), "mem:progress.dxf").empty());
            TkSetSaveProgressCallback(nullptr);
        } else {
            // Enough groups for reports between the ends.
            std::string big = dxftest::MemoryFiles()["mem:progress.dxf"];
            std::string lines;
            for (int i = 0; i < 20000; ++i) lines += "  0\nLINE\n  8\n0\n 10\n" + std::to_string(i) + "\n 11\n1\n";
            // The first ENDSEC after the word ENTITIES closes that section, so the new lines go in
            // behind its last entity.
            size_t at = big.find("  0\nENDSEC\n", big.find("ENTITIES"));
            big.insert(at, lines);
            dxftest::MemoryFiles()["mem:progress.dxf"] = big;
            TkSetLoadProgressCallback(&Record);
            Db loaded(TkLoadFile("mem:progress.dxf", 1, 0));
            // Taken off before the assertion, which would leave the function on failure with the
            // callback still set.
            TkSetLoadProgressCallback(nullptr);
            ASSERT_TRUE(loaded) << TkLastError() << " " << TkErrorLine();
        }
        // Both ends and at least one report between them.
        ASSERT_GE(Seen().size(), 3u) << save;
        EXPECT_EQ(Seen().front(), 0) << save;
        EXPECT_EQ(Seen().back(), 100) << save;
        // A value may be reported twice, but it must not go back.
        for (size_t i = 1; i < Seen().size(); ++i) EXPECT_LE(Seen()[i - 1], Seen()[i]) << save;
    }
}

TEST_P(DxfLoadSave, ARaisingHookLeavesNoDatabaseAndNoMemory) {
    Db db(dxftest::BuildEveryKind());
    ASSERT_FALSE(dxftest::SaveBytes(db.get(), "mem:raise.dxf").empty());
    // The built database stays open during the test, so the aim is to return to these numbers and
    // not to zero.
    const long live = TkGetCounters().liveDatabases;
    const int64_t allocations = dxftest::Control().liveAllocations;
    const int64_t before = dxftest::Control().counts.allocations;
    {
        // A load that succeeds is measured first: the allocations it makes tell how far a raise
        // can be placed.
        Db loaded(TkLoadFile("mem:raise.dxf", 1, 0));
        ASSERT_TRUE(loaded);
    }
    const int64_t perLoad = dxftest::Control().counts.allocations - before;
    // The new database's own allocations come first in a load; raise before and after them.
    const int64_t beforeSkeleton = dxftest::Control().counts.allocations;
    // An empty database is made and closed to count the allocations that belong to it alone.
    TkCloseDatabase(TkNewDatabase(nullptr, nullptr, 0, 7));
    const int64_t skeleton = dxftest::Control().counts.allocations - beforeSkeleton;
    std::vector<int64_t> points;
    // Every allocation of the empty database is made to fail once, and the first three after it.
    for (int64_t n = 1; n <= skeleton + 3; ++n)
        points.push_back(n);
    // Two further points in the reading itself. If the database took 40 allocations and the whole
    // load 1000, they would be 520 and 999, next to the loop's 1 to 43.
    points.insert(points.end(), {(skeleton + perLoad) / 2, perLoad - 1});
    for (int64_t n : points) {
        dxftest::Control().raiseAllocation = n;
        bool raised = false;
        try {
            Db loaded(TkLoadFile("mem:raise.dxf", 1, 0));
        } catch (dxftest::HookError* e) {
            raised = true;
            delete e;
        }
        // Switched off before the expectations, so that nothing they or the next pass allocate is
        // made to fail.
        dxftest::Control().raiseAllocation = 0;
        EXPECT_TRUE(raised) << n;
        // The exception must have closed the half-built database on its way out, and the memory
        // count below must be back where it was.
        EXPECT_EQ(TkGetCounters().liveDatabases, live) << n;
        EXPECT_EQ(dxftest::Control().liveAllocations, allocations) << n;
    }
}

TEST_P(DxfLoadSave, TextOfUtf8FilesBecomesWindows1252) {
    // From AC1021 on, DXF text is UTF-8: the database keeps Windows-1252, and a character that code
    // page has not as \U+XXXX.
    for (const char* version : {"AC1021", "AC1032"}) {
        dxftest::MemoryFiles()["mem:utf8.dxf"] =
            std::string("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n") + version +
            "\n  9\n$DWGCODEPAGE\n  3\nANSI_1252\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
            "  0\nTEXT\n  5\n30\n100\nAcDbEntity\n  8\nCaf\xC3\xA9\n100\nAcDbText\n 10\n0\n 20\n0\n 30\n0\n"
            " 40\n1\n  1\n\xE2\x82\xAC 5 \xE4\xB8\xAD\n  0\nENDSEC\n  0\nEOF\n";
        Db db(TkLoadFile("mem:utf8.dxf", 1, 0));
        ASSERT_TRUE(db) << version << " " << TkLastError() << " line " << TkErrorLine();
        TkHandle layer{};
        // The two UTF-8 bytes C3 A9 in the file have become the single byte E9, and the record is
        // found under that name.
        EXPECT_TRUE(TkFindTableRecord(db.get(), TK_TABLE_LAYER, "Caf\xE9", &layer)) << version;
        TkEntityHeader h{};
        auto body = std::make_unique<TkEntityBody>();
        ASSERT_TRUE(TkGetEntity(db.get(), TkMakeHandle(0x30), &h, body.get())) << version;
        // The euro sign shrinks from three bytes to 80, its place in Windows-1252. The character
        // after the 5 is not in that page and is spelled out.
        EXPECT_STREQ(body->text.value, "\x80 5 \\U+4E2D") << version;
        std::string saved = dxftest::SaveBytes(db.get(), "mem:utf8-saved.dxf");
        // The save writes the text as the database holds it, so the bytes are single ones now and
        // the code page group goes with them.
        EXPECT_NE(saved.find("  1\n\x80 5 \\U+4E2D\n"), std::string::npos) << version;
        EXPECT_NE(saved.find("$DWGCODEPAGE\n  3\nANSI_1252\n"), std::string::npos) << version;
    }
}

// A layer's name in the file's code page (bytes of one page, two bytes a character of another; UTF-8
// from AC1021 on): the record is made under the name as the database keeps it, and the entity that
// names it stands on it, also after a save and a load.
TEST_P(DxfLoadSave, NamesOfEveryCodePageKeepTheirRecords) {
    // Up to AC1018 the bytes are kept as they stand whatever the page is, so name and kept are
    // equal. From AC1021 on the page named in the header is not used to read the name: D0 A1 is
    // UTF-8 for 0421 and is kept as \U+0421, although the page is ANSI_1251.
    struct Case {
        const char* version;
        const char* page;
        const char* name;  // as the file gives it
        const char* kept;  // as the database keeps it
    } cases[] = {
        {"AC1009", "ANSI_1252", "W\xE4nde", "W\xE4nde"},
        {"AC1015", "ANSI_1250", "\xA3\xF3\x64\x9F", "\xA3\xF3\x64\x9F"},
        {"AC1015", "ANSI_1251", "\xD1\xF2\xE5\xED\xFB", "\xD1\xF2\xE5\xED\xFB"},
        // Second bytes that are a backslash and a bar elsewhere.
        {"AC1018", "ANSI_932", "\x95\xC7\x8E\x86\x95\x5C", "\x95\xC7\x8E\x86\x95\x5C"},
        {"AC1015", "ANSI_950", "\xA5\x5C\xAE\x7C", "\xA5\x5C\xAE\x7C"},
        {"AC1021", "ANSI_1252", "W\xC3\xA4nde", "W\xE4nde"},
        {"AC1024", "ANSI_1251", "\xD0\xA1\xD1\x82", "\\U+0421\\U+0442"},
        {"AC1032", "ANSI_932", "\xE5\xA3\x81 \xE2\x82\xAC", "\\U+58C1 \x80"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.version) + " " + c.page + " " + c.kept;
        dxftest::MemoryFiles()["mem:names.dxf"] =
            std::string("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n") + c.version + "\n  9\n$DWGCODEPAGE\n  3\n" +
            c.page + "\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  5\n2F\n  2\n" +
            c.name + "\n 70\n0\n 62\n3\n  6\nContinuous\n  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
            "  0\nLINE\n  5\n30\n  8\n" + c.name + "\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n0\n  0\nENDSEC\n  0\nEOF\n";
        Db db(TkLoadFile("mem:names.dxf", 1, 0));
        ASSERT_TRUE(db) << what << ": " << TkLastError() << " line " << TkErrorLine();
        // Round 0 looks at the file as written above, round 1 at what the first round saved. The
        // names must not be converted a second time on the way.
        for (int round = 0; round < 2; ++round) {
            TkHandle layer{};
            EXPECT_TRUE(TkFindTableRecord(db.get(), TK_TABLE_LAYER, c.kept, &layer)) << what << " round " << round;
            TkEntityHeader h{};
            auto body = std::make_unique<TkEntityBody>();
            ASSERT_TRUE(TkGetEntity(db.get(), TkMakeHandle(0x30), &h, body.get())) << what;
            // The line and the table must agree on one record, not just on two names that look the
            // same.
            EXPECT_EQ(TkHandleValue(h.layer), TkHandleValue(layer)) << what << " round " << round;
            // Layer 0 and the named one. A third would mean that the entity's name was converted
            // in another way than the table's and got a record of its own.
            EXPECT_EQ(TkLayerCount(db.get()), 2) << what << " round " << round;
            const std::string saved = dxftest::SaveBytes(db.get(), "mem:names-saved.dxf");
            ASSERT_FALSE(saved.empty()) << what << ": " << TkLastError();
            // The new database is loaded before reset closes the old one; the line keeps handle
            // 30, so the next round can ask for it again.
            db.reset(TkLoadFile("mem:names-saved.dxf", 1, 0));
            ASSERT_TRUE(db) << what << ": " << TkLastError() << " line " << TkErrorLine();
        }
    }
}

// Inputs the fuzzer found: each loads (or fails with a toolkit error), and what it saves reloads to
// the same records.
TEST_P(DxfLoadSave, FoundInputsSaveAndReloadToTheSameRecords) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GX_TEST_DATA_DIR)) {
        // rfind with position 0 tests the beginning of the name, so files for other tests in the
        // same directory are passed over.
        if (entry.path().filename().string().rfind("dxf_", 0) != 0) continue;
        ++files;
        const std::string path = entry.path().string();
        Db db(TkLoadFile(path.c_str(), 1, 0));
        // A file may be refused, but then an error has to be set.
        if (!db) {
            EXPECT_NE(TkLastError(), TK_OK) << path;
            continue;
        }
        std::string first = dxftest::SaveBytes(db.get(), "mem:found1.dxf");
        // A database that loads may still fail the check before the save; another reason for an
        // empty text is not accepted.
        if (first.empty()) {
            EXPECT_EQ(TkLastError(), TK_ERR_INCONSISTENT) << path;
            continue;
        }
        Db again(TkLoadFile("mem:found1.dxf", 1, 0));
        ASSERT_TRUE(again) << path << " " << TkLastError() << " line " << TkErrorLine();
        // The comparison starts from the first save, as the file itself may hold things that the
        // load puts in order.
        EXPECT_EQ(dxftest::SaveBytes(again.get(), "mem:found2.dxf"), first) << path;
    }
    // An empty or renamed set of files would otherwise pass without a single load.
    EXPECT_GT(files, 0);
}

// Runs the whole suite for both ways of reading; the name of the road becomes part of the test's
// name, so a failure tells which one it was.
INSTANTIATE_TEST_SUITE_P(Roads, DxfLoadSave, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ReadStream" : "Stdio"; });

} // namespace
