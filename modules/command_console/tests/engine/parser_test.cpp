// The line parser and the classification: one table of line x mode word x list separator x drawing
// x reference point -> items, code and payload; the display form; the option-word table.
#include "enginetest.h"
#include "kvlapi_app.h"
#include "stringtree.h"

#include <calculator.h>

#include <gtest/gtest.h>

#include <string>

namespace parser_test {

// The items of a line as the parser leaves them: each item's mark and rebuilt text.
std::string Items(const char* line) {
    CStringTree root;
    CString text;
    // The wrapper turns the items of the line into children of the root, so a line without items
    // gives no children and an empty result, as ",1" does in the table.
    text.Format("CmdLine(%s)", line);
    // The separator is picked up before the parse; a caller that wants ";" has to set the locale
    // override before calling Items.
    root.InitListSeparator();
    root.Parse(text);
    std::string out;
    for (INT_PTR k = 0; k < root.m_children.GetSize(); ++k) {
        // The space between items looks the same as a space inside one: with "," both "1,2" and "1
        // 2" come back as "1 2", and only the classification code (7 against 0) tells them apart.
        if (k) out += ' ';
        // Rebuild leaves the mark out, so it is put back here. An item without a mark has a zero
        // m_prefix, and adding that would put a NUL into the string.
        if (root.m_children[k].m_prefix) out += root.m_children[k].m_prefix;
        out += static_cast<const char*>(root.m_children[k].Rebuild());
    }
    return out;
}

// The list separator override and the calculator variables outlive a test, so they are cleared at
// its end; the variables are cleared at its start as well.
class Parser : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CalcResetVariables();
    }
    void TearDown() override {
        gx::SetLocaleInfoOverride(LOCALE_SLIST, nullptr);
        CalcResetVariables();
        EngineTest::TearDown();
    }
};

// In the rows, code 0 goes with payload "-", code 7 with a bracketed list of numbers and code 8
// with a quoted string. The struct holds bare pointers, so the strings behind them must outlive
// the rows.
struct ClassifyRow {
    const char* line;
    long mode;
    const char* separator;
    bool drawing;
    const char* items;
    int code;
    const char* payload;
};

const std::string kLong(200, '0');

TEST_F(Parser, LinesGiveItemsCodesAndPayloads) {
    // The zeros stand in front, so the 201 digits are worth 7; a conversion cut off before the
    // last digit would give 0.
    const std::string longItem = "#" + kLong + "7,1";
    const std::string longItems = "#" + kLong + "7 1";
    // Distance and angle become x and y: "5<30" gives 5*cos(30) = 4.33013 and 5*sin(30) = 2.5. An
    // empty item ends the list, so "1,,2" keeps just the 1. The literal "Len\x01" "5" is split
    // because \x would otherwise take the 5 as a further hex digit.
    const ClassifyRow rows[] = {
        {"1,2", 0x1000, ",", true, "1 2", 7, "[1,2]"},
        {"1,2", 0x1000, ";", true, "1,2", 0, "-"},
        {"1;2", 0x1000, ";", true, "1 2", 7, "[1,2]"},
        {"3,4", 0, ",", true, "3 4", 7, "[3,4,0]"},
        {"1,2,3,4", 0, ",", true, "1 2 3 4", 7, "[1,2,3,4,0,0]"},
        {"@5<30", 0x1000, ",", true, "@5 <30", 7, "[4.33013,2.5,0]"},
        {"#5<30", 0x1000, ",", true, "#5 <30", 7, "[4.33013,2.5,0]"},
        {"5<30", 0x1000, ",", true, "5 <30", 7, "[4.33013,2.5,0]"},
        {"2@3", 0x1000, ",", true, "2 @3", 7, "[2,3,0]"},
        // Without a drawing numbers are plain (angles in degrees) and words make no point.
        {"@5<30", 0x1000, ",", false, "@5 <30", 7, "[4.33013,2.5,0]"},
        {"3,4", 0, ",", false, "3 4", 7, "[3,4,0]"},
        {"nothing here", 0, ",", false, "nothing here", 0, "-"},
        {"help", 0, ",", false, "help", 0, "-"},
        {"sqrt(2)", 0, ",", true, "sqrt(2)", 7, "[1.41421,0,0]"},
        {"sqrt(2)", 0x1000, ",", true, "sqrt(2)", 7, "[1.41421]"},
        {"sin(30),1", 0x1000, ",", true, "sin(30)", 7, "[0.5]"},
        {"1,,2", 0x1000, ",", true, "1", 7, "[1]"},
        {",1", 0x1000, ",", true, "", 0, "-"},
        {"1 2", 0x1000, ",", true, "1 2", 0, "-"},
        {"\"a,b\"", 0x1000, ",", true, "\"a,b\"", 0, "-"},
        {"#", 0x1000, ",", true, "#", 0, "-"},
        {" 1.5 , -2 ", 0x1000, ",", true, "1.5 -2", 7, "[1.5,-2]"},
        {"a=2+3", 0x1000, ",", true, "a=2+3", 8, "'5'"},
        {"b=", 0x1000, ",", true, "b=", 8, "'Unknown command'"},
        {"1e9*3=", 0x1000, ",", true, "1e9*3=", 0, "-"},
        {"Len\x01" "5", 0x1000, ",", true, "Len\x01" "5", 7, "[5]"},
        {"nothing here", 0x1000, ",", true, "nothing here", 0, "-"},
        // A long item converts whole (it is not cut to a small buffer).
        {longItem.c_str(), 0x1000, ",", true, longItems.c_str(), 7, "[7,1,0]"},
    };
    for (const ClassifyRow& row : rows) {
        SCOPED_TRACE(std::string(row.line) + " mode " + std::to_string(row.mode) + " sep " + row.separator +
                     (row.drawing ? "" : " no drawing"));
        // Each row starts without variables, so a name used in one row, such as a in "a=2+3", has
        // no value left for the next.
        CalcResetVariables();
        gx::SetLocaleInfoOverride(LOCALE_SLIST, row.separator);
        enginetest::SetModeWord(row.mode);
        if (!row.drawing) HostDrawingClose(&drawing_);
        EXPECT_EQ(Items(row.line), row.items);
        VARIANT payload;
        VariantInit(&payload);
        // The separator, the mode word and the drawing must be in place by now: the same "1,2"
        // gives 7 with "," and 0 with ";".
        EXPECT_EQ(appClassifyInput(nullptr, row.line, &payload), row.code);
        EXPECT_EQ(enginetest::Render(payload), row.payload);
        VariantClear(&payload);
        // The next row expects an open drawing, so one that was closed for this row is opened
        // again.
        if (!row.drawing) OpenDrawing();
    }
}

TEST_F(Parser, NestingStopsAtTheBound) {
    // A pasted line of 10^5 '(' ends the parse at the bound instead of exhausting the stack.
    const std::string open(100000, '(');
    VARIANT payload;
    VariantInit(&payload);
    EXPECT_EQ(appClassifyInput(nullptr, open.c_str(), &payload), 0);
    EXPECT_EQ(Items(open.c_str()), "");
    // Groups up to the bound parse; one level deeper ends the item there.
    auto nested = [](int depth) {
        // nested(2) gives "f(f(1))": depth counts the f groups and leaves out the CmdLine group
        // that Items puts around them.
        std::string s;
        for (int k = 0; k < depth; ++k) s += "f(";
        return s + "1" + std::string(depth, ')');
    };
    EXPECT_EQ(Items(nested(255).c_str()), nested(255));
    // The group past the bound is dropped and the rest of the line is not read.
    std::string cut;
    // For depth 256 the name of the innermost group stays but its "(1)" goes, which leaves 255
    // opened groups, a bare "f" and 255 closing brackets; the ",2" behind them is missing too.
    for (int k = 0; k < 255; ++k) cut += "f(";
    cut += "f" + std::string(255, ')');
    EXPECT_EQ(Items((nested(256) + ",2").c_str()), cut);
    std::string pasted;
    for (int k = 0; k < 100000; ++k) pasted += "f(";
    EXPECT_EQ(appClassifyInput(nullptr, pasted.c_str(), &payload), 0);
}

TEST_F(Parser, RebuildAndPrefixModes) {
    CStringTree root;
    // Parse works here without a call of InitListSeparator, and the comma still separates. The
    // result must be above 0 before the children are indexed.
    ASSERT_GT(root.Parse("CmdLine(max(#1,@2,<3),x)"), 0);
    ASSERT_EQ(root.m_children.GetSize(), 1);
    // The marks live in m_prefix and Rebuild doesn't write them, so "#1,@2,<3" comes back as
    // "1,2,3".
    EXPECT_STREQ(root.m_children[0].Rebuild(), "max(1,2,3)");
    EXPECT_EQ(root.m_children[0].m_children[2].m_prefix, '<');
    EXPECT_STREQ(root.Rebuild(), "CmdLine(max(1,2,3))");
    const CStringTree copy = root;
    EXPECT_STREQ(copy.Rebuild(), "CmdLine(max(1,2,3))");
    // Just the first entry names std::pair; the others take their type from it. Characters that
    // are no mark, and zero, give 4.
    for (auto [mark, mode] : {std::pair{'#', 0}, {'$', 0}, {'@', 1}, {'<', 3}, {'>', 3}, {'x', 4}, {'\0', 4}})
        EXPECT_EQ(appPrefixMode(mark), mode) << mark;
}

TEST_F(Parser, DisplayFormDropsMarksAndEmptyItems) {
    // With TRUE the items are joined again by a comma and a space, without their marks: "#5<30"
    // has the items #5 and <30 and shows "5, 30". An item that is just a mark has no text and
    // drops out.
    EXPECT_STREQ(appNormalizeInput("#5<30", TRUE), "5, 30");
    EXPECT_STREQ(appNormalizeInput("1,2", FALSE), "1,2");
    EXPECT_STREQ(appNormalizeInput("#,abc", TRUE), "abc");
    EXPECT_STREQ(appNormalizeInput("sqrt(2)", TRUE), "sqrt(2)");
    CString text = "12.50 mm";
    // The text is changed in place: what follows the number goes, the trailing zero of 12.50
    // stays, and a text without a number is left as it is.
    appShortenNumberText(text);
    EXPECT_STREQ(text, "12.50");
    text = "none";
    appShortenNumberText(text);
    EXPECT_STREQ(text, "none");
}

TEST(KeywordTable, AbbreviationsAndRetries) {
    CKeywordTable table;
    EXPECT_EQ(table.Add("C"), 0);
    // Add answers the index of the new word, which is the number Find gives back later.
    EXPECT_EQ(table.Add("Close"), 1);
    EXPECT_EQ(table.Find("CL"), 1);
    EXPECT_EQ(table.Find("cl"), 1);
    EXPECT_EQ(table.Find("CLOSE"), 1);
    EXPECT_EQ(table.Find("Close"), 1);
    // "C" also begins "Close", yet the word that equals it is the answer.
    EXPECT_EQ(table.Find("C"), 0);
    EXPECT_EQ(table.Find("x"), -1);
    EXPECT_EQ(table.Add("Next Point"), 2);
    EXPECT_STREQ(table.GetAt(2), "NextPoint");
    // The space was dropped when the word was stored, and "NP" finds it by the capitals of
    // NextPoint; "np" does so too.
    EXPECT_EQ(table.Find("NP"), 2);
    EXPECT_EQ(table.GetAt(3), nullptr);
    CKeywordTable copy;
    // This word shows that CopyFrom replaces the old contents: the count afterwards is 3, not 4.
    copy.Add("other");
    copy.CopyFrom(table);
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.Find("np"), 2);
    EXPECT_EQ(copy.Find("other"), -1);
    copy.RemoveAll();
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_EQ(copy.Find("C"), -1);
}

} // namespace parser_test
