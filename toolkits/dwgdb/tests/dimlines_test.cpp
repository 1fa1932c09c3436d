// Dimensions, leaders, multilines and their styles, dictionaries and external-reference blocks:
// the groups each DIMENSION type writes, an MLINE's counts against its buffer at save and on load,
// MLINESTYLE objects with their line types named, dictionary entries, and the external-reference
// path of a block through a save and a load.
#include "entityfixture.h"
#include "dxftesthooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace dimlines_test {

using dxftest::Db;

// Builds entities, styles and dictionaries in a fresh database, saves them as DXF text held in
// memory and reads the result back. A test fills the body that Start returns and enters it with
// Add; the database in db and the header belong to the fixture and are shared by these calls.
// SaveBytes leaves its text under "mem:saved.dxf", the name the loads then open. Tests that walk
// through cases replace db and call SetUp again before the next Start, so that one case does not
// see the entities of the one before. MlineData can be given other counts than the body, which is
// how the mismatches are made.
class DimLines : public dxftest::EntityTest {
protected:
    // An MLINE buffer: per vertex nine doubles, per line two counts with their values.
    static TkDataBuffer* MlineData(int vertices, int lines, int extraBytes = 0) {
        TkDataBuffer* d = TkNewDataBuffer(512);
        TkDataWriter* w = TkOpenDataBuffer(d, 0);
        // A vertex takes 72 bytes of doubles and 20 bytes per line (2 + 16 + 2). Two vertices with
        // two lines give 2 * (72 + 40) = 224 bytes, the size the counts 2 and 2 in the body must
        // lead to.
        for (int v = 0; v < vertices; ++v) {
            // Three triples: the position, two units further along X for each vertex, and the two
            // unit vectors (1,0,0) and (0,1,0).
            const double frame[9] = {2.0 * v, 0, 0, 1, 0, 0, 0, 1, 0};
            TkWriteData(w, frame, sizeof frame);
            for (int l = 0; l < lines; ++l) {
                // The first count announces the two doubles that follow it; the second is zero, so
                // no values come after it. In the saved file they are the groups 74 and 75.
                const int16_t two = 2, none = 0;
                const double values[2] = {0.5 - l, 0};
                TkWriteData(w, &two, sizeof two);
                TkWriteData(w, values, sizeof values);
                TkWriteData(w, &none, sizeof none);
            }
        }
        // One stray byte is enough to make the length disagree with the counts: 225 bytes instead
        // of 224.
        for (int i = 0; i < extraBytes; ++i)
            TkWriteData(w, "", 1);
        TkCloseDataBuffer(w);
        return d;
    }

};

// The DXF groups between the DIMENSION's subclass marker and the next record.
std::string DimensionGroups(const std::string& dxf, size_t from = 0) {
    // The marker must be in the text: without it start is npos and substr throws
    // std::out_of_range. The slice runs to the next record, so it also takes in the groups after
    // the type's own subclass marker.
    const size_t start = dxf.find("AcDbDimension", from);
    const size_t end = dxf.find("\n  0\n", start);
    std::string codes;
    std::string text = dxf.substr(start, end - start);
    // The result follows the order of this list and not that of the file, and names a code once
    // however often it occurs. The blank and the line end around the digits keep a longer code or
    // a value such as 130 from matching.
    for (const char* code : {" 13\n", " 14\n", " 15\n", " 16\n", " 40\n", " 50\n"})
        if (text.find(code) != std::string::npos) codes += std::string(code).substr(1, 2) + " ";
    return codes;
}

TEST_F(DimLines, EachDimensionTypeWritesItsOwnDefinitionPoints) {
    // The type is the low part of flags; 128 and 64 are added to two of the cases to show that
    // further bits do not change which points are written. Radial and diametric dimensions share
    // the groups 15 and 40, and aligned and ordinate ones 13 and 14, so the subclass name is
    // needed to tell them apart.
    const struct {
        int16_t flags;
        const char* groups;
        const char* subclass;
    } cases[] = {
        {0 | 128, "13 14 50 ", "AcDbRotatedDimension"},
        {1, "13 14 ", "AcDbAlignedDimension"},
        {2, "13 14 15 16 ", "AcDb2LineAngularDimension"},
        {3, "15 40 ", "AcDbDiametricDimension"},
        {4, "15 40 ", "AcDbRadialDimension"},
        {5, "13 14 15 ", "AcDb3PointAngularDimension"},
        {6 | 64, "13 14 ", "AcDbOrdinateDimension"},
    };
    for (const auto& c : cases) {
        db.reset(TkNewDatabase(nullptr, nullptr, 0, 7));
        // gtest ran SetUp for the first database; it is called by hand here because the fixture
        // must be prepared for the new one.
        SetUp();
        Start(TK_DIMENSION).dimension.flags = c.flags;
        // Points at the origin are written all the same: the peers need each one the type has.
        ASSERT_TRUE(Add());
        const std::string dxf = dxftest::SaveBytes(db.get());
        ASSERT_FALSE(dxf.empty()) << TkLastError();
        EXPECT_EQ(DimensionGroups(dxf), c.groups) << c.flags;
        EXPECT_NE(dxf.find(c.subclass), std::string::npos) << c.flags;
        Db loaded(TkLoadFile("mem:saved.dxf", 1, 0));
        ASSERT_TRUE(loaded) << TkLastError();
        // A count of one shows that the record came back as a DIMENSION and that no entity of an
        // earlier case is in the file.
        EXPECT_EQ(dxftest::CountsByKind(loaded.get()), "DIMENSION=1 ");
    }
}

TEST_F(DimLines, AnMlineWhoseCountsDisagreeWithItsBufferIsNotSaved) {
    TkMlineStyle style{};
    ASSERT_TRUE(TkMlineStyleDefaults(db.get(), &style));
    TkHandle standard{};
    ASSERT_TRUE(TkFindMlineStyle(db.get(), "Standard", &standard));
    const struct {
        int16_t vertices, lines;
        int bufferVertices, bufferLines, extraBytes;
        int16_t kind; // the finding, or 0
    } cases[] = {
        {2, 2, 2, 2, 0, 0},
        {3, 2, 2, 2, 0, TK_CHECK_COUNT},
        {2, 3, 2, 2, 0, TK_CHECK_COUNT},
        {2, 2, 2, 2, 1, TK_CHECK_COUNT},
        {-1, 2, 0, 2, 0, TK_CHECK_COUNT},
    };
    for (const auto& c : cases) {
        db.reset(TkNewDatabase(nullptr, nullptr, 0, 7));
        SetUp();
        TkEntityBody& b = Start(TK_MLINE);
        // Looked up again for this case, because a handle belongs to the database it was found in.
        ASSERT_TRUE(TkFindMlineStyle(db.get(), "Standard", &standard));
        EXPECT_EQ(b.mline.style, standard); // the default style
        b.mline.vertexCount = c.vertices;
        b.mline.lineCount = c.lines;
        b.mline.data = MlineData(c.bufferVertices, c.bufferLines, c.extraBytes);
        // The add takes the mismatch without complaint; it is the check, and the save that relies
        // on it, that must notice.
        ASSERT_TRUE(Add());
        TkCheckFinding findings[4];
        const size_t n = TkCheck(db.get(), findings, 4);
        if (c.kind == 0) {
            EXPECT_EQ(n, 0u);
            EXPECT_FALSE(dxftest::SaveBytes(db.get()).empty());
        } else {
            // Asserted and not merely expected, since findings[0] is read next and holds nothing
            // when there was no finding.
            ASSERT_EQ(n, 1u) << c.vertices << " " << c.lines;
            EXPECT_EQ(findings[0].kind, c.kind);
            EXPECT_EQ(findings[0].handle, header.handle);
            EXPECT_TRUE(dxftest::SaveBytes(db.get()).empty());
            EXPECT_EQ(TkLastError(), TK_ERR_INCONSISTENT);
        }
    }
    // A style handle that names no MLINESTYLE dangles.
    db.reset(TkNewDatabase(nullptr, nullptr, 0, 7));
    SetUp();
    // The root dictionary is a live record, but of the wrong kind, so "dangling" covers more than
    // handles that lead nowhere. The counts of a new MLINE are left alone and add no finding of
    // their own.
    Start(TK_MLINE).mline.style = TkRootDictionary(db.get());
    ASSERT_TRUE(Add());
    TkCheckFinding finding{};
    EXPECT_EQ(TkCheck(db.get(), &finding, 1), 1u);
    EXPECT_EQ(finding.kind, TK_CHECK_DANGLING_HANDLE);
    // The default style follows the style dictionary: without "Standard" a new MLINE names none.
    TkHandle dictionary{};
    ASSERT_TRUE(TkFindNamedObject(db.get(), "ACAD_MLINESTYLE", &dictionary));
    EXPECT_FALSE(TkIsNullHandle(Start(TK_MLINE).mline.style));
    // A null list with a count of zero empties the dictionary. The style record itself is not
    // deleted by this call; what the next Start misses is the entry that leads to it.
    ASSERT_TRUE(TkSetDictionaryEntries(db.get(), dictionary, nullptr, 0));
    EXPECT_TRUE(TkIsNullHandle(Start(TK_MLINE).mline.style));
}

TEST_F(DimLines, AnMlineFileWhoseGroupsBreakTheLayoutIsRefused) {
    TkEntityBody& b = Start(TK_MLINE);
    b.mline.vertexCount = 2;
    b.mline.lineCount = 2;
    b.mline.data = MlineData(2, 2);
    ASSERT_TRUE(Add());
    const std::string good = dxftest::SaveBytes(db.get());
    ASSERT_FALSE(good.empty());
    // The edits search from this marker on, because the same group codes also stand in the header
    // and the tables.
    const size_t mline = good.find("AcDbMline");
    ASSERT_NE(mline, std::string::npos);
    // Replaces the first occurrence after the MLINE's marker.
    auto edited = [&](const std::string& from, const std::string& to) {
        // Works on a copy of the good text, so a case differs from it in one place. A pattern that
        // is not found is reported here, and replace then throws on the npos position.
        std::string text = good;
        const size_t at = text.find(from, mline);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const struct {
        std::string text;
        bool loads;
    } cases[] = {
        {good, true},
        {edited(" 72\n2\n", " 72\n3\n"), false}, // three vertices announced, two given
        {edited(" 73\n2\n", " 73\n1\n"), false}, // lines per vertex disagree
        {edited(" 75\n0\n", " 41\n0\n"), false}, // a 74 without its 75
        {edited(" 74\n2\n", " 75\n2\n"), false}, // a 75 before its 74
        {edited(" 11\n", " 12\n"), false},       // a component before any vertex
    };
    for (const auto& c : cases) {
        dxftest::MemoryFiles()["mem:mline.dxf"] = c.text;
        Db loaded(TkLoadFile("mem:mline.dxf", 1, 0));
        EXPECT_EQ(loaded != nullptr, c.loads) << c.text.substr(mline, 200);
        if (!c.loads) {
            EXPECT_EQ(TkLastError(), TK_ERR_DXF_SYNTAX);
        }
        if (loaded) {
            // A file that loads must also pass the check, which compares the counts with the
            // buffer the loader built.
            EXPECT_EQ(TkCheck(loaded.get()), 0u);
        }
    }
}

TEST_F(DimLines, MultilineStylesNameTheirLineTypesByIndex) {
    TkDatabase* d = db.get();
    // The order of the adds matters: "Continuous" is index 0 in the new database, which makes
    // "Dashed" 1 and "Hidden" 2, the index used below.
    for (const char* name : {"Dashed", "Hidden"}) {
        TkTableRecord lt{};
        TkLineTypeDefaults(d, &lt);
        std::strcpy(lt.name, name);
        ASSERT_TRUE(TkAddLineType(d, &lt));
    }
    TkMlineStyle style{};
    ASSERT_TRUE(TkMlineStyleDefaults(d, &style));
    EXPECT_STREQ(style.name, "Standard");
    EXPECT_EQ(style.elementCount, 2);
    EXPECT_EQ(style.elements[1].offset, -0.5);
    EXPECT_EQ(style.elements[1].lineType, TK_MLINE_BYLAYER);
    std::strcpy(style.name, "Custom0");
    style.elementCount = 4;
    style.elements[0] = TkMlineStyleElement{1.5, 3, 0};
    style.elements[1] = TkMlineStyleElement{0.5, 4, 2};
    style.elements[2] = TkMlineStyleElement{-0.5, 0, TK_MLINE_BYBLOCK};
    style.elements[3] = TkMlineStyleElement{-1.5, 256, 99}; // no such line type: BYLAYER
    style.startAngle = 0.25;
    ASSERT_TRUE(TkAddMlineStyle(d, &style));
    TkHandle dictionary{};
    ASSERT_TRUE(TkFindNamedObject(d, "acad_mlinestyle", &dictionary));
    // The add fills in owner and handle in the caller's struct; the handle is used for the reads
    // that follow.
    EXPECT_EQ(style.owner, dictionary);

    TkObject object;
    ASSERT_TRUE(TkGetObject(d, style.handle, &object));
    EXPECT_STREQ(object.dxfName, "MLINESTYLE");
    std::vector<std::string> lineTypes;
    TkDataReader* r = TkOpenDataBufferForReading(object.tags);
    int code;
    const char* value;
    size_t length;
    // The stored tags are read directly to see what the record holds: names, not indexes. Index 2
    // is kept as "Hidden", so the style does not depend on the position of the line type in its
    // table.
    while (TkReadTag(r, &code, &value, &length))
        if (code == 6) lineTypes.emplace_back(value, length);
    TkCloseDataBuffer(r);
    EXPECT_EQ(lineTypes, (std::vector<std::string>{"Continuous", "Hidden", "BYBLOCK", "BYLAYER"}));

    TkMlineStyle read{};
    ASSERT_TRUE(TkGetMlineStyle(d, style.handle, &read));
    EXPECT_STREQ(read.name, "Custom0");
    EXPECT_EQ(read.elementCount, 4);
    EXPECT_EQ(read.elements[1].lineType, 2);
    EXPECT_EQ(read.elements[1].color, 4);
    // The 99 is gone for good: it was stored as the name BYLAYER, and the read turns the name back
    // into that constant.
    EXPECT_EQ(read.elements[3].lineType, TK_MLINE_BYLAYER);
    EXPECT_DOUBLE_EQ(read.startAngle, 0.25);

    read.fillColor = 5;
    read.elementCount = 1;
    // The record to replace is known by the handle that the read left in the struct. The count
    // falls from four to one, so the old elements must not stay behind.
    ASSERT_TRUE(TkReplaceMlineStyle(d, &read));
    TkMlineStyle replaced{};
    ASSERT_TRUE(TkGetMlineStyle(d, style.handle, &replaced));
    EXPECT_EQ(replaced.fillColor, 5);
    EXPECT_EQ(replaced.elementCount, 1);

    // Not entered into the dictionary by the add: the Standard style is its only entry.
    TkHandle found{};
    EXPECT_FALSE(TkFindMlineStyle(d, "Custom0", &found));
    EXPECT_TRUE(TkFindMlineStyle(d, "STANDARD", &found));
    // The handle exists but is a dictionary's, and it is reported like a missing one.
    EXPECT_FALSE(TkGetMlineStyle(d, dictionary, &read));
    EXPECT_EQ(TkLastError(), TK_ERR_HANDLE_NOT_FOUND);
    style.elementCount = 17;
    EXPECT_FALSE(TkAddMlineStyle(d, &style));
    EXPECT_EQ(TkLastError(), TK_ERR_BAD_ARGUMENT);
}

TEST_F(DimLines, DictionaryEntriesAreReadReplacedAndMade) {
    TkDatabase* d = db.get();
    const TkHandle root = TkRootDictionary(d);
    TkDictionaryEntry entries[8];
    ASSERT_EQ(TkDictionaryEntries(d, root, entries, 8), 3);
    EXPECT_STREQ(entries[0].name, "ACAD_GROUP");
    EXPECT_STREQ(entries[2].name, "ACAD_MLINESTYLE");
    // With no array the call still returns the full number, so a caller can ask for the size
    // first.
    EXPECT_EQ(TkDictionaryEntries(d, root, nullptr, 0), 3);

    TkDictionaryEntry mine{};
    std::strcpy(mine.name, "GX_THINGS");
    mine.handle = entries[0].handle;
    TkHandle made{};
    // A null owner stands for the root, as the owner read back below shows.
    ASSERT_TRUE(TkAddDictionary(d, TkHandle{}, &mine, 1, &made));
    TkObject object;
    ASSERT_TRUE(TkGetObject(d, made, &object));
    EXPECT_EQ(object.owner, root);
    std::strcpy(entries[3].name, "GX_DICTIONARY");
    entries[3].handle = made;
    // The call replaces the whole list, so the three entries read before are passed again with the
    // new one behind them; leaving one out would drop it from the root.
    ASSERT_TRUE(TkSetDictionaryEntries(d, root, entries, 4));
    TkHandle found{};
    ASSERT_TRUE(TkFindNamedObject(d, "gx_dictionary", &found));
    EXPECT_EQ(found, made);
    EXPECT_EQ(TkDictionaryEntries(d, made, entries, 8), 1);
    EXPECT_STREQ(entries[0].name, "GX_THINGS");
    // Another kind of object is no dictionary.
    TkHandle standard{};
    ASSERT_TRUE(TkFindMlineStyle(d, "Standard", &standard));
    // -1 tells a record that is no dictionary from an empty dictionary, which has the count 0.
    EXPECT_EQ(TkDictionaryEntries(d, standard, entries, 8), -1);
    EXPECT_EQ(TkCheck(d), 0u);
    // The root keeps its groups before the entries: the saved file loads with the new entry.
    ASSERT_FALSE(dxftest::SaveBytes(d).empty());
    Db loaded(TkLoadFile("mem:saved.dxf", 1, 0));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(TkFindNamedObject(loaded.get(), "GX_DICTIONARY", &found));
}

TEST_F(DimLines, AnExternalBlockKeepsItsPathThroughSaveAndLoad) {
    TkHandle site{};
    ASSERT_TRUE(TkAddExternalBlock(db.get(), "/designs/site plan.dwg", "SITE", 0, &site));
    TkHandle taken{};
    // The path differs and the name differs only in case, so it is the name, compared without
    // case, that is taken.
    EXPECT_FALSE(TkAddExternalBlock(db.get(), "/designs/other.dwg", "site", 0, &taken));
    EXPECT_EQ(TkLastError(), TK_ERR_DUPLICATE_NAME);
    Start(TK_INSERT).insert.block = site;
    ASSERT_TRUE(Add());
    ASSERT_FALSE(dxftest::SaveBytes(db.get()).empty());
    Db loaded(TkLoadFile("mem:saved.dxf", 1, 0));
    ASSERT_TRUE(loaded) << TkLastError();
    TkHandle found{};
    ASSERT_TRUE(TkFindBlockRecord(loaded.get(), "SITE", &found));
    TkBlockRecord record{};
    ASSERT_TRUE(TkGetBlockRecord(loaded.get(), found, &record));
    EXPECT_STREQ(record.xrefPath, "/designs/site plan.dwg");
    EXPECT_EQ(record.flags, 4 | 64);
    // The test adds no entity to this block, so the two counted come with the block itself.
    EXPECT_EQ(TkCountBlockEntities(loaded.get(), found), 2);
}

} // namespace dimlines_test
