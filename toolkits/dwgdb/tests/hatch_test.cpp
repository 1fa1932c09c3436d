// Hatches and images: a HATCH's buffers against its counts at save, the pattern groups a solid fill
// leaves out, a HATCH the body cannot hold kept as the file wrote it, and an IMAGE linked to its
// IMAGEDEF through the reactor the toolkit makes, with the raster classes written.
#include "entityfixture.h"
#include "dxftesthooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace hatch_test {

using dxftest::Db;
using dxftest::RawBytes;

// Gives each test a fresh database from the base fixture, with two helpers for checking saved DXF
// text: one cuts out a record's groups, the other spells a handle as the file does.
class Hatches : public dxftest::EntityTest {
protected:
    // The groups of the first record named `name` after its subclass marker `marker`.
    static std::string Record(const std::string& dxf, const char* marker) {
        // The text runs from the marker up to the next group 0, which begins another record. When
        // no group 0 follows, substr clamps the length and returns the rest of the file.
        const size_t start = dxf.find(marker);
        if (start == std::string::npos) return "";
        return dxf.substr(start, dxf.find("\n  0\n", start) - start);
    }

    static std::string Hex(const TkHandle& handle) {
        // The longest value, 16 hex digits and the terminating null, fits in 24 characters. Upper
        // case without leading zeros is the spelling the tests below search for.
        char text[24];
        std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(TkHandleValue(handle)));
        return text;
    }

};

// The first row is valid and each later row breaks one rule, so a finding can be put down to that
// row alone. TkCheck and the save must agree: a row with a finding also gives no saved bytes.
TEST_F(Hatches, BuffersThatDisagreeWithTheirCountsAreNotSaved) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        int32_t paths;
        RawBytes pathBytes;
        int16_t lines;
        RawBytes lineBytes;
        int32_t seeds;
        int16_t finding; // 0: saved
    } cases[] = {
        {"as written", 1, dxftest::HatchPaths(), 2, dxftest::HatchLines(), 1, 0},
        {"a path more than the buffer", 2, dxftest::HatchPaths(), 2, dxftest::HatchLines(), 1, TK_CHECK_COUNT},
        {"a line more than the buffer", 1, dxftest::HatchPaths(), 3, dxftest::HatchLines(), 1, TK_CHECK_COUNT},
        {"bytes past the paths", 1, RawBytes(dxftest::HatchPaths()).I8(0), 2, dxftest::HatchLines(), 1,
         TK_CHECK_COUNT},
        {"an edge of no type", 1, RawBytes().I32(1).I32(1).I8(9).D({0, 0, 1, 1}).I32(0), 0, RawBytes(), 1,
         TK_CHECK_COUNT},
        {"an edge cut short", 1, RawBytes().I32(1).I32(1).I8(1).D({0, 0, 1}), 0, RawBytes(), 1, TK_CHECK_COUNT},
        {"a negative path count", -1, RawBytes(), 0, RawBytes(), 1, TK_CHECK_COUNT},
        {"two seeds", 1, dxftest::HatchPaths(), 2, dxftest::HatchLines(), 2, TK_CHECK_COUNT},
        {"a point not finite", 1, RawBytes().I32(1).I32(1).I8(1).D({0, nan, 1, 1}).I32(0), 0, RawBytes(), 1,
         TK_CHECK_NOT_FINITE},
    };
    for (const auto& c : cases) {
        // Each row needs a new database, since a bad hatch left from the row before would add a
        // second finding.
        Reset();
        TkHatchBody& h = Start(TK_HATCH).hatch;
        h.solid = 0;
        h.pathCount = c.paths;
        // A row without bytes passes a null pointer, not an empty buffer. The negative path count
        // is therefore tested with no path or line data at all.
        h.paths = c.pathBytes.bytes.empty() ? nullptr : c.pathBytes.Buffer();
        h.lineCount = c.lines;
        h.lines = c.lineBytes.bytes.empty() ? nullptr : c.lineBytes.Buffer();
        h.seedCount = c.seeds;
        // Adding succeeds even for the inconsistent rows; the mismatch is reported later, by the
        // check and by the save.
        ASSERT_TRUE(Add()) << c.what;
        TkCheckFinding findings[4];
        const size_t n = TkCheck(db.get(), findings, 4);
        if (c.finding == 0) {
            EXPECT_EQ(n, 0u) << c.what;
            EXPECT_FALSE(dxftest::SaveBytes(db.get()).empty()) << c.what;
            continue;
        }
        // This has to stop the test on a mismatch, because findings is uninitialised and its first
        // element is read next.
        ASSERT_EQ(n, 1u) << c.what;
        EXPECT_EQ(findings[0].kind, c.finding) << c.what;
        EXPECT_EQ(findings[0].handle, header.handle) << c.what;
        // No bytes means the save was refused, not that the bad hatch was left out of an otherwise
        // complete file.
        EXPECT_TRUE(dxftest::SaveBytes(db.get()).empty()) << c.what;
    }
}

// The callbacks append a line of text each to one list, passed through as the context pointer, so
// the final comparison checks the order of the calls as well as the values they receive.
TEST_F(Hatches, TheWalksGiveThePathsEdgesAndLinesTheBuffersHold) {
    TkHatchBody& h = Start(TK_HATCH).hatch;
    h.pathCount = 1;
    h.paths = dxftest::HatchPaths().Buffer();
    h.lineCount = 2;
    h.lines = dxftest::HatchLines().Buffer();
    std::vector<std::string> seen;
    // This callback is passed twice, for the beginning and the end of a path, so one path leaves
    // the same text before and after its edges.
    auto path = [](void* c, const TkHatchPath* p) {
        static_cast<std::vector<std::string>*>(c)->push_back("path " + std::to_string(p->type) + " " +
                                                             std::to_string(p->edgeCount));
        return 1;
    };
    auto edge = [](void* c, const TkHatchPath*, const TkHatchEdge* e) {
        std::string text = "edge " + std::to_string(e->type);
        if (e->type == 4) {
            // Copying the bytes into a local double avoids reading it through a pointer that may
            // not be aligned for a double.
            double last;
            std::memcpy(&last, e->controls + 8, sizeof last);
            text += " " + std::to_string(e->knotCount) + " " + std::to_string(e->controlCount) + " " +
                    std::to_string(static_cast<int>(last));
        }
        static_cast<std::vector<std::string>*>(c)->push_back(text);
        return 1;
    };
    auto line = [](void* c, const TkHatchLine* l) {
        static_cast<std::vector<std::string>*>(c)->push_back("line " + std::to_string(l->dashCount));
        return 1;
    };
    EXPECT_TRUE(TkWalkHatchPaths(&h, path, edge, path, &seen));
    EXPECT_TRUE(TkWalkHatchLines(&h, line, &seen));
    // The path has type 1 and three edges. The text "edge 4 6 3 1" is type 4, six knots, three
    // control points and the 1 copied out of the controls. The two pattern lines have no dashes
    // and two dashes.
    EXPECT_EQ(seen, (std::vector<std::string>{"path 1 3", "edge 1", "edge 3", "edge 4 6 3 1", "path 1 3", "line 0",
                                              "line 2"}));
    // A callback that answers 0 stops the walk, which then fails.
    EXPECT_FALSE(TkWalkHatchPaths(&h, nullptr, [](void*, const TkHatchPath*, const TkHatchEdge*) { return 0; },
                                  nullptr, nullptr));
    // This hatch is never added to a database, so the test frees both buffers itself.
    TkFreeDataBuffer(h.paths);
    TkFreeDataBuffer(h.lines);
}

// The same boundary is saved once as a solid fill and once as a pattern, so differences in the
// groups come from the solid flag and the pattern lines that go with it.
TEST_F(Hatches, ASolidFillWritesNoPatternGroupsAndAPatternWritesThemInDegrees) {
    for (int solid : {1, 0}) {
        Reset();
        TkHatchBody& h = Start(TK_HATCH).hatch;
        h.solid = static_cast<int16_t>(solid);
        h.pathCount = 1;
        h.paths = dxftest::HatchPaths().Buffer();
        // The body holds radians: pi/2 here is looked for as 90 in group 52 below. It is set for
        // the solid fill too, which must still leave the group out.
        h.angle = M_PI / 2;
        h.lineCount = solid ? 0 : 2;
        h.lines = solid ? nullptr : dxftest::HatchLines().Buffer();
        ASSERT_TRUE(Add());
        const std::string groups = Record(dxftest::SaveBytes(db.get()), "AcDbHatch");
        ASSERT_FALSE(groups.empty()) << TkLastError();
        // The elliptic edge's end angle and the first line's are degrees.
        EXPECT_NE(groups.find(" 51\n180"), std::string::npos) << solid;
        // For a solid fill the group must be absent. For a pattern both searches must give the
        // same position, so a 52 group that is there has a value beginning with 90.
        EXPECT_EQ(groups.find(" 52\n"), solid ? std::string::npos : groups.find(" 52\n90")) << solid;
        // Comparing two truth values covers both passes in one line: the group is missing exactly
        // when solid is 1.
        EXPECT_EQ(groups.find(" 78\n") == std::string::npos, solid == 1) << solid;
        EXPECT_EQ(groups.find(" 53\n45") == std::string::npos, solid == 1) << solid;
        Db loaded(TkLoadFile("mem:saved.dxf", 1, 0));
        ASSERT_TRUE(loaded) << TkLastError() << " line " << TkErrorLine();
        EXPECT_EQ(dxftest::CountsByKind(loaded.get()), "HATCH=1 ");
    }
}

// The boundary here is a polyline, path type 7 with three vertices, instead of a list of edges.
// The record must survive loading and saving although it does not become a TK_HATCH body.
TEST_F(Hatches, AHatchOfPolylinePathsIsKeptAsTheFileWroteIt) {
    const std::string dxf = dxftest::SaveBytes(db.get());
    const std::string hatch = "  0\nHATCH\n  5\n1F0\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n"
                              " 30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n  2\nSOLID\n 70\n1\n 71\n0\n 91\n1\n 92\n7\n"
                              " 72\n0\n 73\n1\n 93\n3\n 10\n0.0\n 20\n0.0\n 10\n1.0\n 20\n0.0\n 10\n1.0\n 20\n1.0\n"
                              " 97\n0\n 75\n0\n 76\n1\n 98\n1\n 10\n0.0\n 20\n0.0\n";
    // The search for ENDSEC starts at ENTITIES, so the record goes in at the end of that section.
    // If ENTITIES were missing, the outer search would start at npos and fail too, and the next
    // line catches both.
    const size_t at = dxf.find("  0\nENDSEC\n", dxf.find("ENTITIES"));
    ASSERT_NE(at, std::string::npos);
    dxftest::MemoryFiles()["mem:polyline.dxf"] = dxf.substr(0, at) + hatch + dxf.substr(at);
    Db loaded(TkLoadFile("mem:polyline.dxf", 1, 0));
    ASSERT_TRUE(loaded) << TkLastError() << " line " << TkErrorLine();
    EXPECT_EQ(dxftest::CountsByKind(loaded.get()), "HATCH=1 ");
    TkHandle model{};
    TkSpaceBlockHandle(loaded.get(), &model, 1);
    TkBlockRecord r{};
    TkGetBlockRecord(loaded.get(), model, &r);
    // The list is rewound first so that the next call gives its first entity.
    TkRewindEntities(loaded.get(), r.entities);
    ASSERT_TRUE(TkNextEntity(loaded.get(), r.entities, &header, &body));
    // The count by kind above still says HATCH, while the header read through the list says
    // TK_OTHER: the record keeps its name but not a hatch body.
    EXPECT_EQ(header.kind, TK_OTHER);
    const std::string again = dxftest::SaveBytes(loaded.get(), "mem:again.dxf");
    // The groups must return in the same order and with the same padding. Saving under another
    // path leaves the input file as it was.
    EXPECT_NE(again.find(" 92\n7\n 72\n0\n 73\n1\n 93\n3\n"), std::string::npos);
}

TEST_F(Hatches, AnImageIsLinkedToItsDefinitionByAReactor) {
    // No image definition: no raster classes.
    EXPECT_EQ(dxftest::SaveBytes(db.get()).find("AcDbRasterImageDef"), std::string::npos);
    TkImageDef def{};
    ASSERT_TRUE(TkImageDefDefaults(db.get(), &def));
    std::strcpy(def.fileName, "C:\\pictures\\logo.bmp");
    def.size[0] = 100;
    def.size[1] = 50;
    ASSERT_TRUE(TkAddImageDef(db.get(), &def));
    // Adding fills in the caller's struct: the owner is checked here and the handle is used for
    // the image below.
    EXPECT_EQ(def.owner, TkRootDictionary(db.get()));

    TkImageBody& image = Start(TK_IMAGE).image;
    // These values come from the defaults that Start applies, before the test sets a field.
    EXPECT_EQ(image.display, 7);
    EXPECT_EQ(image.brightness, 50);
    image.imageDef = def.handle;
    ASSERT_TRUE(Add());
    TkEntityHeader h{};
    TkEntityBody stored;
    // The test never sets a reactor, so it reads the stored entity back to find the one made when
    // the image was added.
    ASSERT_TRUE(TkGetEntity(db.get(), header.handle, &h, &stored));
    ASSERT_FALSE(TkIsNullHandle(stored.image.reactor));
    TkObject reactor{};
    ASSERT_TRUE(TkGetObject(db.get(), stored.image.reactor, &reactor));
    EXPECT_STREQ(reactor.dxfName, "IMAGEDEF_REACTOR");
    EXPECT_EQ(reactor.owner, header.handle);

    // The definition keeps its owner and lists the reactor; its values read back.
    TkImageDef read{};
    ASSERT_TRUE(TkGetImageDef(db.get(), def.handle, &read));
    EXPECT_STREQ(read.fileName, "C:\\pictures\\logo.bmp");
    EXPECT_EQ(read.size[0], 100);
    EXPECT_EQ(read.size[1], 50);
    EXPECT_EQ(read.owner, TkRootDictionary(db.get()));
    const std::string dxf = dxftest::SaveBytes(db.get());
    // Including the handle group in the search skips the CLASS entry, where group 2 follows the
    // name, and the IMAGEDEF_REACTOR records.
    const std::string definition = dxf.substr(dxf.find("IMAGEDEF\n  5\n"), 200);
    // The closing brace is left out so that the same text can be the start of the longer list
    // checked after the second image.
    const std::string reactors = "102\n{ACAD_REACTORS\n330\n" + Hex(TkRootDictionary(db.get())) + "\n330\n" +
                                 Hex(stored.image.reactor) + "\n";
    EXPECT_NE(definition.find(reactors + "102\n}"), std::string::npos) << definition;
    EXPECT_NE(dxf.find("  0\nCLASS\n  1\nIMAGEDEF\n  2\nAcDbRasterImageDef\n"), std::string::npos);

    // A second IMAGE of the definition gets a reactor of its own; the definition then lists both.
    Start(TK_IMAGE).image.imageDef = def.handle;
    ASSERT_TRUE(Add());
    // This overwrites stored with the second image. The first reactor's handle is already in the
    // reactors text, so the next search expects owner, first reactor, second reactor, in that
    // order.
    ASSERT_TRUE(TkGetEntity(db.get(), header.handle, &h, &stored));
    const std::string twice = dxftest::SaveBytes(db.get());
    EXPECT_NE(twice.find(reactors + "330\n" + Hex(stored.image.reactor) + "\n102\n}"), std::string::npos);
    Db loaded(TkLoadFile("mem:saved.dxf", 1, 0));
    ASSERT_TRUE(loaded) << TkLastError() << " line " << TkErrorLine();
    EXPECT_EQ(dxftest::CountsByKind(loaded.get()), "IMAGE=2 ");
    EXPECT_EQ(TkCheck(loaded.get()), 0u);

    // An IMAGE whose definition is not there is not saved.
    Start(TK_IMAGE).image.imageDef = TkMakeHandle(0x7777);
    // Adding accepts a handle that leads nowhere; TkCheck is what reports it.
    ASSERT_TRUE(Add());
    TkCheckFinding finding{};
    ASSERT_EQ(TkCheck(db.get(), &finding, 1), 1u);
    EXPECT_EQ(finding.kind, TK_CHECK_DANGLING_HANDLE);
}

} // namespace hatch_test
