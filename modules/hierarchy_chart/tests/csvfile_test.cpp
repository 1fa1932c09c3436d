// The comma-separated reader and writer: records, quoting, comments, line ends and result codes.
#include "csvfile.h"

#include "chartfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace hierarchy_chart;
using namespace charttest;

namespace {

// The records of a file: each a list of fields, "<null>" for a null record.
struct ReadResult {
    // The result of ReadAll: 0 on success, otherwise a kind in the top byte and, for quoting
    // errors, the record number below it. An unclosed quote in record 2 gives 5 << 24 | 2, which
    // is 0x05000002.
    int code = 0;
    std::vector<std::vector<std::string>> records;
};

// Each call overwrites the same file in the process folder, so calls must not overlap. The text is
// written in binary mode, which lets CR and LF reach the reader unchanged.
ReadResult ReadText(const std::string& text) {
    const std::string path = TempPath("read.csv");
    WriteBytes(path, text);
    CsvFile file;
    file.Open(path.c_str(), false);
    ReadResult r;
    r.code = file.ReadAll(
        [](const CsvRecord* record, void* c) {
            // The callback captures nothing, so the result travels through the void pointer; the
            // cast must name the type of the object passed as the last argument of ReadAll.
            auto& out = static_cast<ReadResult*>(c)->records;
            // The entry is added before the null check, so a null record keeps its place in the
            // order.
            out.emplace_back();
            if (!record) {
                out.back().push_back("<null>");
                return;
            }
            for (size_t i = 0; i < record->Count(); ++i)
                out.back().emplace_back(record->Field(i));
        },
        &r);
    return r;
}

using Records = std::vector<std::vector<std::string>>;

} // namespace

TEST(CsvFile, ReadsRecordsByTheRules) {
    struct Case {
        const char* name;
        std::string text;
        int code;
        Records records;
    };
    // A run of line ends closes a record only once, so "B\n\n3" yields no null record, while a
    // line end at the start of the file does. That null record takes number 1, which puts the
    // unclosed quote of "\n1,0,\"A\n" in record 2. Records completed before an error are still
    // delivered, so failing cases list them too.
    const Case cases[] = {
        {"empty file", "", 0, {}},
        {"comment lines", "// a\r\n  // b\n", 0, {}},
        // A blank line after a comment is a null record: it counts, and adds nothing.
        {"comments and blank lines", "// a\r\n\r\n  // b\n", 0, {{"<null>"}}},
        {"three fields", "0,0,Board", 0, {{"0", "0", "Board"}}},
        {"quoted separator", "2,1,\"Sales, East\"\r\n", 0, {{"2", "1", "Sales, East"}}},
        {"doubled quotes, also first", "1,0,\"\"\"Q\"\" x\"\n", 0, {{"1", "0", "\"Q\" x"}}},
        {"doubled quotes unquoted", "1,0,a\"\"b\n", 0, {{"1", "0", "a\"b"}}},
        {"leading blanks skipped, trailing kept", "  1, 0 ,\t x  \n", 0, {{"1", "0 ", "x  "}}},
        {"empty first fields vanish", ",,7,0,Z\n", 0, {{"7", "0", "Z"}}},
        {"a line of empty fields is a null record", "1,0,A\n , ,\n", 0, {{"1", "0", "A"}, {"<null>"}}},
        {"empty inner and last fields stay", "5,0,A,,\n", 0, {{"5", "0", "A", "", ""}}},
        {"CR, LF, CR LF and runs are one line end", "1,0,A\r2,0,B\n\n3,0,C\r\n\r\n4,0,D", 0,
         {{"1", "0", "A"}, {"2", "0", "B"}, {"3", "0", "C"}, {"4", "0", "D"}}},
        {"a comment after a separator joins the next line", "1,0,//note\nA,B\n", 0, {{"1", "0", "A", "B"}}},
        {"a single slash is text", "1,0,/A\n", 0, {{"1", "0", "/A"}}},
        {"quoted empty field", "1,0,\"\",x\n", 0, {{"1", "0", "", "x"}}},
        {"unclosed quote is record 2", "1,0,A\n2,0,\"B\n", 5 << 24 | 2, {{"1", "0", "A"}}},
        {"stray quote", "1,0,A\"B\n", 5 << 24 | 1, {}},
        {"text after a closing quote", "1,0,\"A\"B\n", 5 << 24 | 1, {}},
        {"null records count", "\n1,0,\"A\n", 5 << 24 | 2, {{"<null>"}}},
        {"bytes 0x01-0xFF stay", "1,0,\x01\x7f\xe9\xff\n", 0, {{"1", "0", "\x01\x7f\xe9\xff"}}},
    };
    for (const Case& c : cases) {
        const ReadResult r = ReadText(c.text);
        // EXPECT lets the remaining cases run after a mismatch, and the name tells which one
        // failed.
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.records, c.records) << c.name;
    }
}

TEST(CsvFile, LongFieldsReadInFull) {
    const std::string longText(100000, 'x');
    const ReadResult r = ReadText("1,0," + longText + ",\"" + longText + "\"\n");
    // ASSERT stops the test here, because the indexing below needs a record to exist.
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0][2], longText);
    EXPECT_EQ(r.records[0][3], longText);
}

TEST(CsvFile, AFileThatCannotBeOpenedIsNotReadable) {
    CsvFile file;
    // TempPath creates the process folder but not "missing" below it, so opening fails for writing
    // as well as for reading.
    file.Open(TempPath("missing/none.csv").c_str(), false);
    EXPECT_EQ(file.ReadAll([](const CsvRecord*, void*) {}, nullptr), 9 << 24);
    CsvFile writer;
    writer.Open(TempPath("missing/none.csv").c_str(), true);
    // The callback supplies no record, so the non-zero code doesn't depend on any field content.
    EXPECT_NE(writer.WriteAll([](CsvRecord*, void*) { return false; }, nullptr), 0);
}

TEST(CsvFile, TheRecordReportsFieldsBeyondItsCount) {
    CsvRecord r;
    EXPECT_EQ(r.Count(), 0u);
    EXPECT_THROW(r.Field(0), CsvRecord::IndexError);
    r.Append("a");
    // An empty field counts like any other: the count is now 2, index 1 is valid and index 2 is
    // the first one beyond.
    r.Append("");
    EXPECT_EQ(r.Field(1), "");
    try {
        r.Field(2);
        // Without this line the test would pass silently if Field returned normally.
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Index out of boundaries");
    }
}

// Quoting: separators and quotes as before, and texts the reader would change otherwise (leading
// blanks and tabs, a leading "//"); each reads back as written.
TEST(CsvFile, WritesFieldsThatReadBackTheSame) {
    // Trailing blanks and a "//" inside a field survive reading unquoted, so "trail  " and "x//y"
    // are expected without quotes below.
    const std::vector<std::string> texts = {"plain", "Sales, East", "\"Q\"", "a \"b\"", "  lead", "\tTab",
                                            "//not a comment", "trail  ", "", "a/b", "x//y"};
    const std::string path = TempPath("write.csv");
    struct Context {
        const std::vector<std::string>* texts;
        bool done = false;
    } c{&texts};
    CsvFile file;
    file.Open(path.c_str(), true);
    EXPECT_EQ(file.WriteAll(
                  [](CsvRecord* r, void* p) {
                      auto* c = static_cast<Context*>(p);
                      // The first call fills the record and returns true; the second returns
                      // false, which ends the writing after one record.
                      if (c->done) return false;
                      r->Append("1");
                      for (const std::string& t : *c->texts)
                          r->Append(t);
                      r->Append("end");
                      c->done = true;
                      return true;
                  },
                  &c),
              0);
    // The writer is closed before the file is read back, so the comparison sees the finished
    // output.
    EXPECT_EQ(file.Close(), 0);
    const std::string bytes = ReadBytes(path);
    // A quoted field doubles its inner quotes inside an outer pair, so "Q" with its own quotes
    // comes out with three on each side.
    EXPECT_EQ(bytes, "1,plain,\"Sales, East\",\"\"\"Q\"\"\",\"a \"\"b\"\"\",\"  lead\",\"\tTab\",\"//not a comment\","
                     "trail  ,,a/b,x//y,end\r\n");
    const ReadResult r = ReadText(bytes);
    ASSERT_EQ(r.records.size(), 1u);
    std::vector<std::string> expected = {"1"};
    expected.insert(expected.end(), texts.begin(), texts.end());
    expected.push_back("end");
    EXPECT_EQ(r.records[0], expected);
}
