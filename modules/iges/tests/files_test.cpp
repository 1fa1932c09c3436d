// IGES files: the writer's records and formats, the reader's sections and parameters, the passes
// around both, and the golden files of the databases the fixtures build.
#include "igesfixtures.h"

#include "commandtest.h"
#include "curvesimpl.h"
#include "reader.h"
#include "structureimpl.h"
#include "writer.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace IgesLib;
using namespace igestest;

namespace {

TEST(IgesFiles, GoldenFilesAndFixedPoint) {
    for (const Fixture& f : Fixtures()) {
        DbHolder db;
        f.build(db.db);
        FixDates(db.db);
        int rc = 1;
        const std::string first = WriteText(db.db, &rc);
        ASSERT_EQ(rc, 0) << f.name;
        ExpectGolden(f.name, first);
        // Every record is 80 columns and CR LF.
        for (size_t i = 0; i < first.size(); i += 82) {
            ASSERT_EQ(first.compare(i + 80, 2, "\r\n"), 0) << f.name << " at " << i;
        }
        ASSERT_EQ(first.size() % 82, 0u) << f.name;
        // Written again after writing, and after reading: the same bytes.
        EXPECT_EQ(FirstDifference(first, WriteText(db.db)), "") << f.name << " written twice";
        DbHolder back(ReadText(first, &rc));
        ASSERT_EQ(rc, 0) << f.name;
        EXPECT_EQ(FirstDifference(first, WriteText(back.db)), "") << f.name << " read and written";
    }
}

TEST(IgesFiles, NewDatabaseRecords) {
    DbHolder db;
    FixDates(db.db);
    const std::string text = WriteText(db.db);
    const auto s = Section(text, 'S');
    const auto g = Section(text, 'G');
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], Record("ZEMO Korvan v14.0", 'S', 1));
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0], Record("1H,,1H;,,,,,32,38,6,308,15,,1.000000000000000,1,4HINCH,1,,", 'G', 1));
    EXPECT_EQ(g[1], Record("15H20000101.000000,,0.000000000000000,4HNULL,4HNULL,11,0,", 'G', 2));
    EXPECT_EQ(g[2], Record("15H20000101.000000,4HNULL;", 'G', 3));
    EXPECT_EQ(Section(text, 'T')[0], Record("S      1G      3D      0P      0", 'T', 1));
    EXPECT_TRUE(Section(text, 'D').empty());
}

TEST(IgesFiles, WriterFormats) {
    DbHolder db;
    auto* line = static_cast<CIgesLine*>(db->AddEntity(110));
    line->SetStart({0.5, 1234.5, 1e-320});
    line->SetEnd({-2, 1e300, -HUGE_VAL});
    SGlobalSection* g = db->GetGlobal();
    g->nDoubleMaxPower = 400;
    g->dModelScale = 0;
    g->dMaxLineWeight = 0;
    const std::string text = WriteText(db.db);
    EXPECT_EQ(g->nDoubleMaxPower, 308);
    const std::string data = ParameterData(text, 0);
    EXPECT_EQ(data.substr(0, 79), "110,0.500000000000000,1234.500000000000000,0.000000000000000,-2.000000000000000");
    // 1e300 in full, and an infinity (no power of ten) as 0.
    EXPECT_EQ(data.find(",1000000000000000052504760255204420248704468581108"), 79u) << data;
    EXPECT_EQ(data.substr(data.size() - 39), "0160.000000000000000,0.000000000000000;") << data;
    // A zero scale is written; a zero width of maximum line weight is an empty parameter.
    const auto gl = Section(text, 'G');
    EXPECT_NE(gl[0].find(",308,15,,0.000000000000000,"), std::string::npos) << gl[0];
    EXPECT_NE((gl[0] + gl[1]).find("1,,"), std::string::npos) << gl[0] << gl[1];

    // Data pointer and line count of each directory entry.
    const auto d = Section(text, 'D');
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].substr(8, 8), "       1");
    const int lines = static_cast<int>(Section(text, 'P').size());
    EXPECT_EQ(std::atoi(d[1].substr(24, 8).c_str()), lines);
}

// Past 9 999 999 records a sequence number takes more than its 7 columns and its record grows: the
// data pointer and line count of a later entry are filled in where its record really is.
TEST(IgesFiles, DirectoryRecordsPastSevenDigitNumbers) {
    const struct {
        size_t before, offset;
    } cases[] = {{0, 0},
                 {1, 82},
                 {9999999, 9999999 * size_t{82}},
                 {10000000, 10000000 * size_t{82} + 1},
                 {10000002, 10000002 * size_t{82} + 3},
                 {100000000, 100000000 * size_t{82} + 90000001 + 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CIgesWriter::RecordOffset(c.before), c.offset) << c.before;
    // What the records are: 'D' and the number right-justified in 7 columns, or whole when wider.
    for (int number : {9999999, 10000000}) {
        std::string record;
        CIgesWriter::AppendSequence(record, 'D', number);
        EXPECT_EQ(record.size(), number < 10000000 ? 8u : 9u) << number;
    }
}

// Read back, records numbered past 9 999 999: a sequence number of eight digits (its record grown to
// 81 columns) is the entry's DE number whole, which the references of other entries name; the
// Terminate record's counts of more than seven digits are read in 80 columns (as the writer keeps
// them) and in a record grown past 80 (as it wrote them before), and still checked.
TEST(IgesFiles, NumbersPastSevenDigitsReadBack) {
    FileBuilder f;
    f.Add(124, "124,1.,0.,0.,5.,0.,1.,0.,0.,0.,0.,1.,0.;");
    f.Add(110, "110,0.,0.,0.,1.,0.,0.;");
    f.Last().matrix = 10000001;
    const std::vector<std::string> lines = Records(f.Build());
    // S, G x3, D x4, P x2, T.
    ASSERT_EQ(lines.size(), 11u);
    std::vector<std::string> r = lines;
    r[4] = r[4].substr(0, 73) + "10000001"; // the matrix's first directory record
    auto join = [](const std::vector<std::string>& records) {
        std::string out;
        for (const std::string& s : records)
            out += s + "\r\n";
        return out;
    };
    auto terminate = [](const std::string& counts, size_t pad) { return counts + std::string(pad, ' ') + "T      1"; };
    const struct {
        const char* what;
        std::string record;
        int rc;
    } cases[] = {
        {"seven-column counts", lines[10], 0},
        {"wider counts in 80 columns", terminate("S      1G      3D00000004P00000002", 38), 0},
        {"wider counts grown past 80 columns", terminate("S      1G      3D00000004P00000002", 40), 0},
        {"a wider count that is wrong", terminate("S      1G      3D00000006P00000002", 38), -1},
    };
    for (const auto& c : cases) {
        r[10] = c.record;
        int rc = 1;
        CIgesDB* db = ReadText(join(r), &rc);
        EXPECT_EQ(rc, c.rc) << c.what;
        if (rc == 0) {
            ASSERT_EQ(db->GetEntityCount(), 1) << c.what;
            const CIgesMatrix m = db->GetEntity(0)->GetMatrix();
            EXPECT_FALSE(m.IsIdentity()) << c.what;
        } else {
            EXPECT_EQ(db->GetReadProblem().cause, EIgesReadCause::LineCount) << c.what;
            EXPECT_EQ(db->GetReadProblem().value, 6) << c.what;
        }
        db->Destroy();
    }
}

TEST(IgesFiles, ParameterRecordsFold) {
    DbHolder db;
    auto* layer = db->AddEntity(402);
    auto* name = static_cast<CIgesProperty*>(layer->AddProperty(406));
    name->SetForm(15);
    const std::string longName(200, 'x');
    name->SetString(0, longName.c_str(), 200);
    const std::string text = WriteText(db.db);
    // The property comes first; its string starts a new record and is cut at 64 columns.
    const auto p = Section(text, 'P');
    ASSERT_GE(p.size(), 5u);
    EXPECT_EQ(p[0].substr(0, 64), std::string("406,1,") + std::string(58, ' '));
    EXPECT_EQ(p[1].substr(0, 64), "200H" + std::string(60, 'x'));
    EXPECT_EQ(p[2].substr(0, 64), std::string(64, 'x'));
    EXPECT_EQ(p[3].substr(0, 64), std::string(64, 'x'));
    EXPECT_EQ(p[4].substr(0, 13), "xxxxxxxxxxxx;");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p[i].substr(64, 8), "       1") << i;
    // The whole reads back.
    DbHolder back(ReadText(text));
    auto* prop = static_cast<CIgesProperty*>(back->GetEntity(0)->GetProperty(0));
    ASSERT_NE(prop, nullptr);
    char buffer[256];
    EXPECT_EQ(prop->GetString(0, buffer), 200);
    EXPECT_EQ(std::string(buffer), longName);

    // A parameter that does not fit moves to the next line, which the previous one's delimiter ends.
    DbHolder lines;
    auto* l = static_cast<CIgesLine*>(lines->AddEntity(110));
    l->SetStart({111111.125, 222222.25, 333333.5});
    const auto q = Section(WriteText(lines.db), 'P');
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].substr(0, 64), "110,111111.125000000000000,222222.250000000000000," + std::string(14, ' '));
    EXPECT_EQ(q[1].substr(0, 23), "333333.500000000000000,");
}

TEST(IgesFiles, GlobalSectionReading) {
    struct Case {
        std::string global;
        std::function<void(const SGlobalSection&)> check;
    };
    const Case cases[] = {
        {",,4Htest,,,,32,38,6,308,15,,2.5,2,2HMM;",
         [](const SGlobalSection& g) {
             EXPECT_STREQ(g.szParameterDelimiter, ",");
             EXPECT_STREQ(g.szRecordDelimiter, ";");
             EXPECT_STREQ(g.szSendingProduct, "test");
             EXPECT_EQ(g.dModelScale, 2.5);
             EXPECT_STREQ(g.szUnitsName, "MM");
         }},
        // Other delimiters take effect from parameter 3 on; a real written with D.
        {"1H/,1H#,5Hab,;c////16/38/6/99/15//1.5D2/2/2HMM#",
         [](const SGlobalSection& g) {
             EXPECT_STREQ(g.szParameterDelimiter, "/");
             EXPECT_STREQ(g.szRecordDelimiter, "#");
             EXPECT_STREQ(g.szSendingProduct, "ab,;c");
             EXPECT_EQ(g.nIntegerBits, 16);
             EXPECT_EQ(g.nDoubleMaxPower, 99);
             EXPECT_EQ(g.dModelScale, 150.0);
         }},
        // Texts longer than their fields are cut; integers given a real or a text keep the default;
        // delimiters that are no single character keep "," and ";"; a real written as an integer is
        // ignored.
        {"2H::,0,120H" + std::string(120, 'p') + ",,,,32.,38,6HSIX   ,308,15,,2,2,9HMILLIMETR,"
         "1,1.,20H20240101.12000012345,1e-5;",
         [](const SGlobalSection& g) {
             EXPECT_STREQ(g.szParameterDelimiter, ",");
             EXPECT_STREQ(g.szRecordDelimiter, ";");
             EXPECT_EQ(std::strlen(g.szSendingProduct), 79u);
             EXPECT_EQ(g.nIntegerBits, 32);
             EXPECT_EQ(g.nSingleDigits, 6);
             EXPECT_EQ(g.dModelScale, 1.0);
             EXPECT_STREQ(g.szUnitsName, "MILLIME");
             EXPECT_STREQ(g.szFileDate, "20240101.120000");
             EXPECT_EQ(g.dMinResolution, 1e-5);
         }},
    };
    for (const Case& c : cases) {
        FileBuilder f;
        f.global = c.global;
        int rc = 1;
        DbHolder db(ReadText(f.Build(), &rc));
        EXPECT_EQ(rc, 0) << c.global;
        c.check(*db->GetGlobal());
    }

    const std::string sphere = std::string(GX_SAMPLES_DIR) + "/iges/unit_sphere.igs";
    if (translatortest::HaveSample(sphere)) {
        DbHolder db;
        ASSERT_EQ(db->Read(sphere.c_str()), 0);
        const SGlobalSection& g = *db->GetGlobal();
        EXPECT_STREQ(g.szSendingProduct, "FEMAP Version 11.11");
        EXPECT_STREQ(g.szPreprocessorVersion, "XPlus GENERIC/IGES 17.0.34");
        EXPECT_EQ(g.nSingleDigits, 6);
        EXPECT_EQ(g.nUnitsFlag, 6);
        EXPECT_STREQ(g.szUnitsName, "M");
        EXPECT_EQ(g.dMinResolution, 1.0e-8);
        EXPECT_EQ(g.dMaxCoordinate, 0.0);
        EXPECT_STREQ(g.szAuthor, "Noname");
        EXPECT_STREQ(g.szModelDate, "20201228.095406");
    }
}

CIgesEntityImpl* At(const DbHolder& db, int i) {
    return CIgesEntityImpl::Of(db->GetEntity(i));
}

// Parameter data as the reader takes it: reals with D, d, E or e exponents, strings holding
// delimiters, text after the record delimiter, and pointers that name no entry.
TEST(IgesFiles, ParameterReading) {
    struct Case {
        const char* data;
        const char* written;
    };
    const Case cases[] = {
        {"110,1.5D2,1.5E2,1.5d2,1e5,2d-3,-.5;", "110,150.,150.,150.,100000.,0.002,-0.5"},
        {"110, 1., 2,3.;", "110,1.,2.,3.,0.,0.,0."},
        // Blanks around a number are no part of it; a parameter of blanks is an empty one.
        {"110,1.,2. ,3. , 4 ,   ,6.;", "110,1.,2.,3.,4.,0.,6."},
        {"110,1.,2.;7.,8.;", "110,1.,2.,0.,0.,0.,0."},
        {"308,0,9H,;a;b,c;d,0;", "308,0,9H,;a;b,c;d,0"},
    };
    for (const Case& c : cases) {
        FileBuilder f;
        f.Add(std::atoi(c.data), c.data);
        int rc = 1;
        DbHolder db(ReadText(f.Build(), &rc));
        ASSERT_EQ(rc, 0) << c.data;
        EXPECT_EQ(Walk(At(db, 0)), c.written);
    }

    // A parameter split across records at any column reads whole: the first record carries the
    // data up to the cut in its last columns (blanks before a parameter are skipped).
    const std::string data = "308,12,10H,a;bc;d,ef,1,3;";
    const std::string arc = "100,0.,0.,0.,1.,0.,1.,0.;";
    for (size_t cut = 1; cut < data.size(); ++cut) {
        FileBuilder f;
        f.Add(308, "308;");
        f.Add(100, arc);
        std::string text = f.Build();
        // Replace the 308's (empty) record by two records cut at `cut`.
        std::vector<std::string> rebuilt;
        int pNumber = 0;
        for (const std::string& r : Records(text)) {
            if (r[72] == 'P' && r.compare(64, 8, "       1") == 0) {
                const std::string first = std::string(64 - cut, ' ') + data.substr(0, cut);
                const std::string second = data.substr(cut) + std::string(64 - (data.size() - cut), ' ');
                for (const std::string& part : {first, second})
                    rebuilt.push_back(Record(part + "       1", 'P', ++pNumber));
            } else if (r[72] == 'P') {
                rebuilt.push_back(Record(r.substr(0, 72), 'P', ++pNumber));
            } else {
                rebuilt.push_back(r);
            }
        }
        int rc = 1;
        DbHolder db(ReadText(Recounted(rebuilt), &rc));
        ASSERT_EQ(rc, 0) << cut;
        auto* sub = static_cast<CIgesSubfigureDefinition*>(db->GetEntity(0));
        ASSERT_NE(sub, nullptr) << cut;
        EXPECT_EQ(sub->GetDepth(), 12) << cut;
        EXPECT_STREQ(sub->GetName(), ",a;bc;d,ef") << cut;
        ASSERT_EQ(sub->GetMemberCount(), 1) << cut;
        EXPECT_NE(sub->GetMember(0), nullptr) << cut;
    }
}

TEST(IgesFiles, PointersAndUnsupportedTypes) {
    FileBuilder f;
    const int line = f.Add(110, "110,0.,0.,0.,1.,0.,0.;");
    f.Add(999, "999,1,2,3;");
    const int arc = f.Add(100, "100,0.,0.,0.,1.,0.,1.,0.;");
    // An even pointer names no entry: the member stays empty.
    f.Add(102, "102,3," + std::to_string(line) + ",4," + std::to_string(arc) + ";");
    // The same entity's data again later is ignored.
    f.Add(110, "110,5.,5.,5.,6.,6.,6.;");
    std::string text = f.Build();
    int rc = 1;
    DbHolder db(ReadText(text, &rc));
    ASSERT_EQ(rc, 0);
    EXPECT_NE(Census(db.db).find("999:0 x1"), std::string::npos);
    ASSERT_EQ(db->GetEntityCount(), 2);
    auto* comp = static_cast<CIgesCompositeCurve*>(db->GetEntity(0));
    ASSERT_EQ(comp->GetType(), 102);
    ASSERT_EQ(comp->GetCount(), 3);
    EXPECT_EQ(comp->GetCurve(0)->GetType(), 110);
    EXPECT_EQ(comp->GetCurve(1), nullptr);
    EXPECT_EQ(comp->GetCurve(2)->GetType(), 100);
    EXPECT_EQ(db->GetEntity(1)->GetType(), 110);

    // Before the passes, every directory entry has its slot, the unsupported one empty.
    DbHolder raw;
    FILE* file = fmemopen(text.data(), text.size(), "rb");
    CIgesReader reader(raw.impl(), gx::FileView(file));
    std::fclose(file);
    reader.ReadStartSection();
    reader.ReadGlobalSection();
    reader.ReadDirectorySection();
    reader.ReadParameterSection();
    ASSERT_EQ(raw.impl()->GetSize(), 5);
    EXPECT_EQ(raw.impl()->GetAt(1), nullptr);
    EXPECT_EQ(raw.impl()->GetAt(2)->m_nType, 100);
    raw.impl()->ResolveAfterRead();
    raw.impl()->Consolidate();
    EXPECT_EQ(raw.impl()->GetSize(), 2);

    // A pointer past the table fails the read, and the database is destroyed cleanly.
    FileBuilder bad;
    bad.Add(102, "102,1,99;");
    DbHolder failed(ReadText(bad.Build(), &rc));
    EXPECT_EQ(rc, -1);
}

// Files whose records or sections are not those of an IGES file fail, each for its reason, and leave
// the table empty.
TEST(IgesFiles, MalformedFiles) {
    FileBuilder f;
    f.Add(110, "110,0.,0.,0.,1.,1.,1.;");
    f.Add(116, "116,1.,2.,3.,0;");
    const std::string good = f.Build();
    using F = EIgesReadFailure;
    using C = EIgesReadCause;
    // What failed and where: the cause, the line and section it names (0: none, -1: none), and the
    // value it found.
    struct Case {
        const char* what;
        std::string text;
        F failure;
        C cause = C::None;
        int line = 0, section = -1, value = 0;
    };
    // S, G x3, D x4, P x2, T.
    const auto lines = Records(good);
    ASSERT_EQ(lines.size(), 11u);
    auto join = [](const std::vector<std::string>& r, const char* eol) {
        std::string out;
        for (const std::string& s : r)
            out += s + eol;
        return out;
    };
    auto cut = [&](size_t keep) { return join(std::vector<std::string>(lines.begin(), lines.begin() + keep), "\n"); };
    auto without = [&](size_t i) {
        std::vector<std::string> r = lines;
        r.erase(r.begin() + static_cast<long>(i));
        return r;
    };
    auto changed = [&](size_t i, const std::string& record) {
        std::vector<std::string> r = lines;
        r[i] = record;
        return r;
    };
    std::vector<std::string> columns72;
    for (const std::string& r : lines)
        columns72.push_back(r.substr(0, 72));
    std::string noise(4000, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    const Case cases[] = {
        {"LF", good, F::None},
        {"CR LF", join(lines, "\r\n"), F::None},
        {"CR", join(lines, "\r"), F::None},
        {"no line ends", join(lines, ""), F::None},
        {"lines after the Terminate record", good + "\n\x1a\n", F::None},
        // Cut short, or with a record less than the Terminate record counts.
        {"no Terminate record", cut(10), F::Truncated, C::CutShort, 10, 3},
        {"end inside the Parameter section", cut(9), F::Truncated, C::CutShort, 9, 3},
        {"end after the Directory section", cut(8), F::Truncated, C::CutShort, 8, 2},
        {"end inside a Directory entry", cut(5), F::Truncated, C::CutShort, 5, 2},
        {"end inside the Global section", cut(2), F::Truncated, C::CutShort, 2, 1},
        {"a Start record only", cut(1), F::Truncated, C::CutShort, 1, 0},
        {"the last record cut", good.substr(0, good.size() - 20), F::Truncated, C::CutShort, 10, 3},
        {"a Parameter record missing", join(without(9), "\n"), F::Truncated, C::LineCount, 10, 3, 2},
        {"a Start record more", Record("more", 'S', 2) + "\n" + good, F::Truncated, C::LineCount, 12, 0, 1},
        {"Terminate counts of the wrong letters", join(changed(10, Record("G      1S      3D      4P      2", 'T', 1)), "\n"),
         F::Truncated, C::LineCount, 11, 0, -1},
        // Not the sections of an IGES file.
        {"empty", "", F::NotIges, C::Empty},
        {"random bytes", noise, F::NotIges, C::NoStartRecord, 1},
        {"text", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", F::NotIges, C::NoStartRecord, 1},
        {"72 columns", join(columns72, "\n"), F::NotIges, C::NoStartRecord, 1},
        {"no Start section", join(without(0), "\n"), F::NotIges, C::NoStartRecord, 1},
        {"no Global section", Recounted({lines[0], lines[4], lines[5], lines[6], lines[7], lines[8], lines[9]}),
         F::NotIges, C::OutOfOrder, 2, 0},
        {"a Directory entry of one record", join(without(7), "\n"), F::NotIges, C::OutOfOrder, 8, 2},
        {"an unknown section", join(changed(8, Record("110,0.,0.,0.,1.,1.,1.;", 'X', 1)), "\n"), F::NotIges,
         C::OutOfOrder, 9, 2},
        {"sections out of order", join({lines[0], lines[4], lines[5], lines[1], lines[2], lines[3], lines[6], lines[7],
                                        lines[8], lines[9], lines[10]},
                                       "\n"),
         F::NotIges, C::OutOfOrder, 2, 0},
        // Records the reader cannot take, as before.
        {"a short Global record", join(changed(2, lines[2].substr(0, 60)), "\n"), F::Invalid, C::LineWidth, 3, -1, 60},
        {"a short Directory record", join(changed(6, lines[6].substr(0, 71)), "\n"), F::Invalid, C::LineWidth, 7, -1, 71},
        {"a first line of 82 columns", "xx" + good, F::Invalid, C::LineWidth, 1, -1, 82},
    };
    for (const Case& c : cases) {
        int rc = 1;
        DbHolder db(ReadText(c.text, &rc));
        EXPECT_EQ(rc, c.failure == F::None ? 0 : -1) << c.what;
        EXPECT_EQ(static_cast<int>(db->GetReadFailure()), static_cast<int>(c.failure)) << c.what;
        EXPECT_EQ(db->GetEntityCount(), c.failure == F::None ? 2 : 0) << c.what;
        const SIgesReadProblem& p = db->GetReadProblem();
        EXPECT_EQ(static_cast<int>(p.cause), static_cast<int>(c.cause)) << c.what;
        EXPECT_EQ(p.line, c.line) << c.what;
        EXPECT_EQ(p.section, c.section) << c.what;
        EXPECT_EQ(p.value, c.value) << c.what;
    }
    // Files that cannot be opened or made.
    DbHolder db;
    EXPECT_EQ(db->Read("/nonexistent/x.igs"), -1);
    EXPECT_EQ(db->GetReadFailure(), F::NotOpen);
    EXPECT_EQ(db->GetReadProblem().cause, C::CannotOpen);
    EXPECT_EQ(db->Write("/nonexistent/dir/x.igs"), -1);
    EXPECT_EQ(db->Read(nullptr), -1);
}

// A failure inside an entity's data names its directory entry and the line it stands on (the line
// its data starts at where the failure is the whole entity's): a pointer past the directory, a count
// that cannot be, a parameter that is neither a number nor a string (with the parameter's number and
// text).
TEST(IgesFiles, FailuresInAnEntitysDataNameIt) {
    using C = EIgesReadCause;
    // 64 columns of data per record: this one ends after the first point of a line.
    const std::string wide = "110," + std::string(54, ' ') + "0.,0.,";
    struct Case {
        const char* what;
        std::string data;
        C cause;
        int line, value, limit;
        std::string text;
    } cases[] = {{"a pointer past the directory", "102,1,99;", C::PointerPastDirectory, 10, 99, 3, ""},
                 {"a negative pointer", "102,1,-7;", C::PointerPastDirectory, 10, -7, 3, ""},
                 {"a count below 0", "308,0,1HA,-1;", C::EntityData, 10, 308, 0, ""},
                 {"a letter inside a number", "110,0.,0.,0.,1Q0,1.,1.;", C::Parameter, 10, 110, 4, "1Q0"},
                 {"a letter after a real", "110,0.,0.,0.,1.5Q,1.,1.;", C::Parameter, 10, 110, 4, "1.5Q"},
                 {"a blank inside a number", "110,0.,1 0,0.,1.,1.,1.;", C::Parameter, 10, 110, 2, "1 0"},
                 {"two points", "110,0.,0.,0.,1..5,1.,1.;", C::Parameter, 10, 110, 4, "1..5"},
                 {"an exponent without digits", "110,0.,0.,0.,1.E,1.,1.;", C::Parameter, 10, 110, 4, "1.E"},
                 {"a string whose count runs past the data", "308,0,30Hshort,0;", C::Parameter, 10, 308, 2, "30Hshort"},
                 {"a string count that is no number", "308,0,xHa,0;", C::Parameter, 10, 308, 2, "xHa"},
                 {"a type that is no number", "11O,0.,0.,0.,1.,1.,1.;", C::Parameter, 10, 110, 0, "11O"},
                 {"on the entity's second record", wide + "0.,1Q0,1.,1.;", C::Parameter, 11, 110, 4, "1Q0"}};
    for (const Case& c : cases) {
        FileBuilder f;
        f.Add(110, "110,0.,0.,0.,1.,1.,1.;");
        f.Add(c.data[0] == '3' ? 308 : c.data[1] == '0' ? 102 : 110, c.data);
        int rc = 0;
        DbHolder db(ReadText(f.Build(), &rc));
        const SIgesReadProblem& p = db->GetReadProblem();
        EXPECT_EQ(p.cause, c.cause) << c.what;
        EXPECT_EQ(rc, -1) << c.what;
        EXPECT_EQ(p.failure, EIgesReadFailure::Invalid) << c.what;
        EXPECT_EQ(p.entry, 3) << c.what;
        EXPECT_EQ(p.line, c.line) << c.what; // S, G x3, D x4, the line's P record, then the entity's
        EXPECT_EQ(p.value, c.value) << c.what;
        EXPECT_EQ(p.limit, c.limit) << c.what;
        EXPECT_EQ(p.text, c.text) << c.what;
    }
}

// Files are opened through the platform's file layer: a path with backslashes names a file in a
// folder, both ways. A file cut short while it is read (the view maps it) is a read error, whatever the
// reader made of the zeros where its bytes were; read whole, the short file is merely truncated.
TEST(IgesFiles, PlatformPathsAndFilesCutWhileRead) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gx-iges-files-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "sub");
    FileBuilder f;
    for (int i = 0; i < 5000; ++i)
        f.Add(110, "110,0.,0.,0.," + std::to_string(i) + ".,1.,1.;");
    {
        DbHolder db(ReadText(f.Build()));
        ASSERT_EQ(db->GetEntityCount(), 5000);
        ASSERT_EQ(db->Write((dir.string() + "\\sub\\big.igs").c_str()), 0);
    }
    const std::string path = (dir / "sub" / "big.igs").string();
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_GT(std::filesystem::file_size(path), 1u << 20);
    {
        DbHolder db;
        EXPECT_EQ(db->Read((dir.string() + "\\sub\\big.igs").c_str()), 0);
        EXPECT_EQ(db->GetEntityCount(), 5000);
    }
    {
        gx::FileView view(path);
        ASSERT_TRUE(view.IsOpen());
        ASSERT_EQ(truncate(path.c_str(), 4096), 0);
        DbHolder db;
        EXPECT_EQ(db.impl()->Read(std::move(view)), -1);
        EXPECT_EQ(db->GetReadFailure(), EIgesReadFailure::ReadError);
        EXPECT_EQ(db->GetEntityCount(), 0);
    }
    DbHolder whole;
    EXPECT_EQ(whole->Read(path.c_str()), -1);
    EXPECT_EQ(whole->GetReadFailure(), EIgesReadFailure::Truncated);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
    std::filesystem::remove_all(dir);
}

// A real past the range of a double reads as an infinity and marks its entity, and every entity that
// references it (through cycles too); a matrix that holds one marks the entities it places. The
// Global section's reals keep their defaults rather than take one.
TEST(IgesFiles, NumbersThatAreNotFiniteAreMarked) {
    FileBuilder f;
    f.global = "1H,,1H;,4Htest,8Htest.igs,4Htest,4Htest,32,38,6,308,15,4Htest,1.0E400,2,2HMM,1,1D999,"
               "15H20240101.120000,0.001,100.,6Hauthor,3Horg,11,0,15H20240101.120000;";
    const int bad = f.Add(110, "110,0.,0.,0.,1.0E400,0.,0.;");             // 1
    const int good = f.Add(110, "110,0.,0.,0.,1.,0.,0.;");                 // 3
    const int a = 5, b = 7;
    f.Add(102, "102,1," + std::to_string(b) + ";");                        // 5: A holds B
    f.Add(102, "102,2," + std::to_string(a) + "," + std::to_string(bad) + ";"); // 7: B holds A and the bad line
    f.Add(102, "102,1," + std::to_string(b) + ";");                        // 9: C holds B
    f.Add(102, "102,1," + std::to_string(good) + ";");                     // 11: D holds the good line
    const int matrix = f.Add(124, "124,1.,0.,0.,-1D999,0.,1.,0.,0.,0.,0.,1.,0.;"); // 13
    f.Add(116, "116,1.,2.,3.,0;");                                         // 15
    f.Last().matrix = matrix;
    int rc = 1;
    DbHolder db(ReadText(f.Build(), &rc));
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(db->GetGlobal()->dModelScale, 1.0);
    EXPECT_EQ(db->GetGlobal()->dMaxLineWeight, 0.0);
    // Top level: C, D, the point.
    ASSERT_EQ(db->GetEntityCount(), 3);
    auto* c = static_cast<CIgesCompositeCurve*>(db->GetEntity(0));
    auto* d = static_cast<CIgesCompositeCurve*>(db->GetEntity(1));
    CIgesEntity* point = db->GetEntity(2);
    ASSERT_EQ(c->GetCount(), 1);
    auto* bEntity = static_cast<CIgesCompositeCurve*>(c->GetCurve(0));
    ASSERT_EQ(bEntity->GetCount(), 2);
    CIgesEntity* aEntity = bEntity->GetCurve(0);
    auto* line = static_cast<CIgesLine*>(bEntity->GetCurve(1));
    EXPECT_TRUE(std::isinf(line->GetEnd().x));
    struct Case {
        const char* what;
        CIgesEntity* e;
        bool holds, reaches;
    } cases[] = {{"the line", line, true, true},
                 {"B, holding it", bEntity, false, true},
                 {"A, holding B (which holds A)", aEntity, false, true},
                 {"C, holding B", c, false, true},
                 {"D, holding a good line", d, false, false},
                 {"the good line", d->GetCurve(0), false, false},
                 {"the point the matrix places", point, true, true}};
    for (const Case& k : cases) {
        EXPECT_EQ(k.e->HoldsNonFinite(), k.holds) << k.what;
        EXPECT_EQ(k.e->ReachesNonFinite(), k.reaches) << k.what;
    }
}

// References nested more than 64 levels below an entity are refused as no IGES file, however long the
// chain (the walk keeps its own stack); a cycle counts each of its members once.
// References nested deeper than the reader's limit below an entity (64 levels unless it asks for
// another) are refused as no IGES file, however long the chain (the walk keeps its own stack), and
// the refusal names the entity where the chain gets too deep; a cycle counts each of its members once.
TEST(IgesFiles, ReferencesNestedDeeperThanTheLimitAreRefused) {
    // A top composite curve over a cycle of them: member j holds member j + 1, the last the first.
    auto cycle = [](int members) {
        FileBuilder f;
        f.Add(102, "102,1,3;");
        for (int j = 1; j <= members; ++j)
            f.Add(102, "102,1," + std::to_string(2 * (j % members + 1) + 1) + ";");
        return f.Build();
    };
    struct Case {
        const char* what;
        std::string text;
        bool refused;
        int limit = 0; // the reader's limit; 0: the library's own
        int entry = 0; // where a refused chain gets too deep
    };
    const Case cases[] = {
        {"64 levels of composite curves", NestedFile(64, false), false},
        {"65 levels of composite curves", NestedFile(65, false), true, 0, 131},
        {"64 levels of subfigures", NestedFile(64, true), false},
        {"66 levels of subfigures", NestedFile(66, true), true},
        {"50000 levels of composite curves", NestedFile(50000, false), true},
        {"a cycle of 3 below the top", cycle(3), false},
        {"a cycle of 70 below the top", cycle(70), true},
        // A reader that allows as many levels as a drawing nests (below its top-level graphics).
        {"1999 levels of composite curves", NestedFile(1999, false), false, 1999},
        {"2000 levels of composite curves", NestedFile(2000, false), true, 1999, 4001},
        {"1998 levels of subfigures", NestedFile(1998, true), false, 1999},
        {"2000 levels of subfigures", NestedFile(2000, true), true, 1999, 4001},
        {"50000 levels of subfigures", NestedFile(50000, true), true, 1999, 4001},
    };
    for (const Case& c : cases) {
        DbHolder db;
        if (c.limit) db->SetReferenceLimit(c.limit);
        FILE* file = fmemopen(const_cast<char*>(c.text.data()), c.text.size(), "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(db.impl()->Read(file), c.refused ? -1 : 0) << c.what;
        std::fclose(file);
        EXPECT_EQ(db->GetReadFailure(), c.refused ? EIgesReadFailure::NotIges : EIgesReadFailure::None) << c.what;
        EXPECT_EQ(db->GetEntityCount() > 0, !c.refused) << c.what;
        const SIgesReadProblem& p = db->GetReadProblem();
        EXPECT_EQ(p.cause, c.refused ? EIgesReadCause::TooDeep : EIgesReadCause::None) << c.what;
        if (c.refused) {
            EXPECT_EQ(p.limit, c.limit ? c.limit : IGES_DEFAULT_REFERENCE_LIMIT) << c.what;
            if (c.entry) {
                EXPECT_EQ(p.entry, c.entry) << c.what;
            }
        }
    }
}

// Chains of matrices compose in order, each once however long the chain: 20000 translations by one
// along x, each placing a point, put the point of the first at x = 20000; a rotation under a
// translation under a scale composes as written.
TEST(IgesFiles, LongChainsOfMatricesCompose) {
    constexpr int kChain = 20000;
    FileBuilder f;
    for (int i = 0; i < kChain; ++i) {
        f.Add(124, "124,1.,0.,0.,1.,0.,1.,0.,0.,0.,0.,1.,0.;");
        if (i + 1 < kChain) f.Last().matrix = 2 * (2 * (i + 1)) + 1;
        f.Add(116, "116,0.,0.,0.,0;");
        f.Last().matrix = 2 * (2 * i) + 1;
    }
    const int scale = f.Add(124, "124,2.,0.,0.,0.,0.,2.,0.,0.,0.,0.,2.,0.;");
    const int shift = f.Add(124, "124,1.,0.,0.,0.,0.,1.,0.,3.,0.,0.,1.,0.;");
    f.Last().matrix = scale;
    const int turn = f.Add(124, "124,0.,-1.,0.,0.,1.,0.,0.,0.,0.,0.,1.,0.;");
    f.Last().matrix = shift;
    f.Add(116, "116,1.,0.,0.,0;");
    f.Last().matrix = turn;
    int rc = 1;
    DbHolder db(ReadText(f.Build(), &rc));
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(db->GetEntityCount(), kChain + 1);
    for (int i : {0, 1, kChain / 2, kChain - 1}) {
        const CIgesTriple p = db->GetEntity(i)->GetMatrix().Apply({0, 0, 0});
        EXPECT_EQ(p.x, kChain - i) << i;
    }
    // (1, 0, 0) turned to (0, 1, 0), moved to (0, 4, 0), scaled to (0, 8, 0).
    const CIgesTriple q = db->GetEntity(kChain)->GetMatrix().Apply({1, 0, 0});
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, 8);
    EXPECT_EQ(q.z, 0);
}

TEST(IgesFiles, PassesShareMatricesAndColours) {
    DbHolder db;
    Fixtures()[2].build(db.db); // shared_attributes
    const std::string text = WriteText(db.db);
    int matrices = 0, colours = 0;
    const auto d = Section(text, 'D');
    for (size_t i = 0; i < d.size(); i += 2) {
        const int type = std::atoi(d[i].substr(0, 8).c_str());
        matrices += type == 124;
        colours += type == 314;
        const int colour = std::atoi(d[i + 1].substr(16, 8).c_str());
        const int matrix = std::atoi(d[i].substr(48, 8).c_str());
        if (type == 100) {
            EXPECT_EQ(colour, 8) << "white is standard colour 8";
            EXPECT_EQ(matrix, 0) << "the identity is no matrix";
        }
        if (type == 106) {
            EXPECT_EQ(colour, 3) << "green";
        }
    }
    EXPECT_EQ(matrices, 1);
    EXPECT_EQ(colours, 1);
    // The table is as before the write.
    EXPECT_EQ(db->GetEntityCount(), 4);

    // A composite curve's members come before it.
    DbHolder comp;
    Fixtures()[1].build(comp.db);
    const auto cd = Section(WriteText(comp.db), 'D');
    ASSERT_GE(cd.size(), 8u);
    EXPECT_EQ(std::atoi(cd[cd.size() - 2].substr(0, 8).c_str()), 102);
}

TEST(IgesFiles, ColoursReadAndWritten) {
    FileBuilder f;
    f.Add(314, "314,0.392156862745098,50.2,100.,2HC1;");
    f.Add(110, "110,0.,0.,0.,1.,1.,1.;");
    f.Last().colour = -1;
    f.Add(110, "110,0.,0.,0.,1.,1.,1.;");
    f.Last().colour = 1;
    f.Add(110, "110,0.,0.,0.,1.,1.,1.;");
    f.Add(110, "110,0.,0.,0.,1.,1.,1.;");
    f.Last().colour = 8;
    f.Add(110, "110,0.,0.,0.,1.,1.,1.;");
    f.Last().colour = 2;
    DbHolder db(ReadText(f.Build()));
    ASSERT_EQ(db->GetEntityCount(), 5);
    EXPECT_EQ(db->GetEntity(0)->GetColor(), 1 | 128 << 8 | 255 << 16); // percentages rounded
    EXPECT_EQ(db->GetEntity(1)->GetColor(), 0x000000);                // 1 is black
    EXPECT_EQ(db->GetEntity(2)->GetColor(), 0xFFFFFF);                // no colour: white
    EXPECT_EQ(db->GetEntity(3)->GetColor(), 0xFFFFFF);                // 8 is white
    EXPECT_EQ(db->GetEntity(4)->GetColor(), 0x0000FF);                // 2 is red
    // Every byte survives a write and a read.
    DbHolder out;
    for (int b = 0; b < 256; b += 3) {
        auto* l = out->AddEntity(110);
        l->SetColor(b | (255 - b) << 8 | (b / 2) << 16);
    }
    DbHolder back(ReadText(WriteText(out.db)));
    ASSERT_EQ(back->GetEntityCount(), out->GetEntityCount());
    for (int i = 0; i < out->GetEntityCount(); ++i)
        EXPECT_EQ(back->GetEntity(i)->GetColor(), out->GetEntity(i)->GetColor()) << i;
}

// A matrix whose own matrix field points at another matrix composes with it.
TEST(IgesFiles, ChainedMatrices) {
    FileBuilder f;
    const int outer = f.Add(124, "124,1.,0.,0.,10.,0.,1.,0.,0.,0.,0.,1.,0.;");
    const int inner = f.Add(124, "124,0.,-1.,0.,0.,1.,0.,0.,0.,0.,0.,1.,5.;");
    f.Last().matrix = outer;
    f.Add(110, "110,1.,0.,0.,2.,0.,0.;");
    f.Last().matrix = inner;
    // A cycle of matrices ends where it comes back.
    const int a = f.Add(124, "124,1.,0.,0.,1.,0.,1.,0.,0.,0.,0.,1.,0.;");
    f.Last().matrix = a + 2;
    f.Add(124, "124,1.,0.,0.,0.,0.,1.,0.,1.,0.,0.,1.,0.;");
    f.Last().matrix = a;
    f.Add(116, "116,0.,0.,0.,0;");
    f.Last().matrix = a;
    int rc = 1;
    DbHolder db(ReadText(f.Build(), &rc));
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(db->GetEntityCount(), 2);
    // The point (1, 0, 0): rotated by the inner matrix to (0, 1, 5), then moved by the outer.
    CIgesTriple p = db->GetEntity(0)->GetMatrix().Apply({1, 0, 0});
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 1);
    EXPECT_EQ(p.z, 5);
    CIgesTriple q = db->GetEntity(1)->GetMatrix().Apply({0, 0, 0});
    EXPECT_EQ(q.x, 1);
    EXPECT_EQ(q.y, 1);
}

// Cycles of references read (the file says so) but fail a write; the database still destroys each
// entity once, after failed reads and writes alike.
TEST(IgesFiles, CyclesFailTheWrite) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> entries;
    };
    // Each cycle hangs below a top-level entity, so that the write reaches it.
    const Case cases[] = {
        {"two composites holding each other", {{102, "102,1,3;"}, {102, "102,1,5;"}, {102, "102,1,3;"}}},
        {"a composite holding itself", {{102, "102,1,3;"}, {102, "102,1,3;"}}},
        {"a subfigure reached again through a member",
         {{408, "408,3,0.,0.,0.,1.;"}, {308, "308,0,1HS,1,5;"}, {102, "102,1,3;"}}},
    };
    for (const Case& c : cases) {
        FileBuilder f;
        for (const auto& [type, data] : c.entries)
            f.Add(type, data);
        int rc = 1;
        DbHolder db(ReadText(f.Build(), &rc));
        EXPECT_EQ(rc, 0) << c.what;
        ASSERT_EQ(db->GetEntityCount(), 1) << c.what;
        EXPECT_TRUE(db->HasReferenceCycle()) << c.what;
        WriteText(db.db, &rc);
        EXPECT_EQ(rc, -1) << c.what;
        // The failed write left the table as it was.
        EXPECT_EQ(db->GetEntityCount(), 1) << c.what;
    }
    // A cycle made through the public classes fails the same way, and breaking it lets the write
    // through.
    DbHolder db;
    auto* sub = static_cast<CIgesSubfigureDefinition*>(db->AddEntity(308));
    auto* point = static_cast<CIgesPoint*>(db->AddEntity(116));
    point->SetSymbol(sub);
    int rc = 1;
    point->SetColor(0x123456);
    point->SetMatrix(Rotation(30, 1, 2, 3));
    EXPECT_FALSE(db->HasReferenceCycle());
    WriteText(db.db, &rc);
    EXPECT_EQ(rc, 0);
    auto* member = static_cast<CIgesCompositeCurveImpl*>(CIgesEntityImpl::Of(sub->AddMember(102)));
    member->m_curves.Add(CIgesEntityImpl::Of(point));
    CIgesEntityImpl::Of(point)->AddRef();
    // Asking, like a failed write, leaves no number, colour or matrix pointer behind.
    EXPECT_TRUE(db->HasReferenceCycle());
    WriteText(db.db, &rc);
    EXPECT_EQ(rc, -1);
    for (CIgesEntityImpl* e : {CIgesEntityImpl::Of(point), CIgesEntityImpl::Of(sub), static_cast<CIgesEntityImpl*>(member)})
        EXPECT_EQ(e->m_nDENumber | e->m_nColorNumber | e->m_nMatrixPointer, 0) << e->m_nType;
    member->RemoveCurve(0);
    WriteText(db.db, &rc);
    EXPECT_EQ(rc, 0);
}

// An entity of one database written through another (alone, with what it references) takes along
// none of the groups and notes that point at it: its back-pointer list leaves them out, and the
// entity leaves the write as it came (its view and line-font keys, which the other database does
// not know, included). Its own database still writes them.
TEST(IgesFiles, PartialWriteLeavesOutWhatStaysBehind) {
    DbHolder db;
    FixDates(db.db);
    CIgesLineFontDefinition* font = db->AddLineFont(11);
    font->SetSegment(0, 1.0, true);
    auto* view = static_cast<CIgesView*>(db->AddEntity(410));
    auto* line = static_cast<CIgesLine*>(db->AddEntity(110));
    line->SetEnd({1, 1, 1});
    line->SetView(db->RegisterView(view));
    line->SetLineFont(11);
    FillNote(static_cast<CIgesGeneralNote*>(line->AddAssociativity(212)), "note", 0, 0);
    static_cast<CIgesAssociativityInstance*>(line->AddAssociativity(402))->SetForm(7);
    auto* name = static_cast<CIgesProperty*>(line->AddProperty(406));
    name->SetForm(15);
    name->SetString(0, "L", 1);
    int rc = 1;
    // (The first write takes the note and the group into the table, as a read would.)
    WriteText(db.db);
    const std::string whole = WriteText(db.db, &rc);
    ASSERT_EQ(rc, 0);
    // The view, the property, the note, the group, the line and the line font.
    EXPECT_EQ(Section(whole, 'D').size(), 12u) << whole;

    DbHolder alone;
    alone->AttachEntity(line);
    const std::string text = WriteText(alone.db, &rc);
    alone->DetachEntity(line);
    ASSERT_EQ(rc, 0);
    // The line (no back pointers, its property) and the property only.
    EXPECT_EQ(Section(text, 'D').size(), 4u) << text;
    EXPECT_EQ(ParameterData(text, 0), "406,1,1HL;") << text;
    EXPECT_EQ(ParameterData(text, 1), "110,0.000000000000000,0.000000000000000,0.000000000000000,1.000000000000000,"
                                      "1.000000000000000,1.000000000000000,0,1,1;")
        << text;
    DbHolder back(ReadText(text, &rc));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(back->GetEntityCount(), 1);

    EXPECT_EQ(line->GetView(), 1);
    EXPECT_EQ(line->GetLineFont(), 11);
    EXPECT_EQ(line->GetAssociativityCount(), 2);
    EXPECT_EQ(FirstDifference(whole, WriteText(db.db)), "");
}

TEST(IgesFiles, ReadStructure) {
    FileBuilder f;
    const int font = f.Add(304, "304,2,1.,0.5,1H2;", 2);
    f.Add(110, "110,0.,0.,0.,1.,1.,1.;");
    f.Last().lineFont = -font;
    const int view = f.Add(410, "410,1,1.,0,0,0,0,0,0;");
    const int layer = f.Add(402, "402,1,1," + std::to_string(view) + ",9;", 3);
    f.Add(110, "110,0.,0.,0.,2.,2.,2.;");
    f.Last().view = layer;
    int rc = 1;
    DbHolder db(ReadText(f.Build(), &rc));
    ASSERT_EQ(rc, 0);
    // The line font stays in the table and in the line-font map; the layer, held only by the view's
    // back pointer, stands on its own.
    std::string types;
    for (int i = 0; i < db->GetEntityCount(); ++i)
        types += std::to_string(db->GetEntity(i)->GetType()) + " ";
    EXPECT_EQ(types, "304 110 410 402 110 ");
    EXPECT_EQ(db->GetEntity(1)->GetLineFont(), -font);
    EXPECT_EQ(db->GetEntity(0)->GetLineFont(), -font);
    EXPECT_EQ(db->FindLineFont(-font), db->GetEntity(0));
    EXPECT_EQ(db->GetEntity(4)->GetView(), layer);
    auto* layerEntity = static_cast<CIgesAssociativityInstance*>(db->FindView(layer));
    ASSERT_EQ(layerEntity, db->GetEntity(3));
    EXPECT_EQ(layerEntity->GetEntity(0), db->GetEntity(4));
    EXPECT_EQ(db->GetEntity(2)->GetAssociativityCount(), 1);
    // Written and read again, nothing of it is lost.
    const std::string text = WriteText(db.db);
    DbHolder back(ReadText(text));
    EXPECT_EQ(FirstDifference(text, WriteText(back.db)), "");
    ASSERT_EQ(back->GetEntityCount(), 5);
    EXPECT_NE(back->GetEntity(1)->GetLineFont(), 0);
    EXPECT_NE(back->GetEntity(4)->GetView(), 0);
}

} // namespace

namespace {

// Files the fuzzer found troublesome, each reduced to the point: they read, and what we write of
// them reads back and settles after one round.
TEST(IgesFiles, RegressionFiles) {
    const std::string dir = std::string(GX_TEST_DATA_DIR) + "/regress/";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        int rc = 1;
        DbHolder db(ReadText(LoadFile(entry.path().string()), &rc));
        ASSERT_EQ(rc, 0) << name;
        const std::string first = WriteText(db.db, &rc);
        ASSERT_EQ(rc, 0) << name;
        DbHolder second(ReadText(first, &rc));
        ASSERT_EQ(rc, 0) << name;
        const std::string again = WriteText(second.db);
        DbHolder third(ReadText(again, &rc));
        ASSERT_EQ(rc, 0) << name;
        EXPECT_EQ(FirstDifference(again, WriteText(third.db)), "") << name;

        const SGlobalSection& g = *db->GetGlobal();
        if (name == "odd_delimiters.igs" || name == "published_delimiters.igs") {
            EXPECT_STREQ(g.szParameterDelimiter, "/") << name;
            EXPECT_STREQ(g.szRecordDelimiter, "#") << name;
            ASSERT_EQ(db->GetEntityCount(), 1) << name;
            EXPECT_EQ(static_cast<CIgesLine*>(db->GetEntity(0))->GetEnd().z, 6) << name;
            // Our own file in these delimiters reads the same.
            EXPECT_STREQ(second->GetGlobal()->szParameterDelimiter, "/") << name;
            EXPECT_EQ(static_cast<CIgesLine*>(second->GetEntity(0))->GetEnd().z, 6) << name;
        }
        if (name == "odd_delimiters.igs") {
            EXPECT_STREQ(g.szAuthor, "au,;or");
        }
        if (name == "digit_delimiter.igs") {
            EXPECT_STREQ(g.szParameterDelimiter, ",");
            EXPECT_EQ(db->GetEntityCount(), 1);
        }
        if (name == "empty_precisions.igs") {
            // Numbers are written with the default precisions when the file gives none.
            EXPECT_EQ(g.nDoubleDigits, 0);
            EXPECT_EQ(static_cast<CIgesLine*>(second->GetEntity(0))->GetStart().y, 1234.5);
            EXPECT_EQ(second->GetEntityCount(), 2);
        }
        if (name == "empty_last_parameter.igs") {
            auto* p = static_cast<CIgesProperty*>(db->GetEntity(0)->GetProperty(0));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetValueCount(), 1);
        }
        if (name == "short_form27_property.igs") {
            auto* p = static_cast<CIgesProperty*>(db->GetEntity(0)->GetProperty(0));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetForm(), 27);
            EXPECT_EQ(p->GetValueCount(), 1);
        }
        if (name == "few_integer_bits.igs") {
            // Types and pointers are written whatever the file's integer bits say.
            EXPECT_EQ(g.nIntegerBits, 3);
            EXPECT_NE(first.find("404,1,1,100.000000000000000,50.000000000000000,3,3,5,7;"), std::string::npos)
                << first;
            EXPECT_NE(first.find("410,1,"), std::string::npos) << first;
        }
        if (name == "unknown_associativity_form.igs") {
            EXPECT_NE(first.find("402,3;"), std::string::npos);
        }
        if (name == "zero_in_global_date.igs") {
            EXPECT_EQ(std::strlen(g.szFileDate), 15u);
        }
    }
}

} // namespace
