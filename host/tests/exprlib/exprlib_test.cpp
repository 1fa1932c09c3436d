// The part-script reader: the class word of every byte for each construct of the language.
#include "exprlib.h"
#include "hostapp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One letter per byte: . none, c comment, o operation, x external operation, s string, i identifier,
// u unused, r read before set, d set twice, E syntax error (whatever else the byte has).
char Letter(WORD word) {
    // Tested first because the error bit can stand beside other class bits, and such a word would
    // match no case below.
    if (word & EXPR_CLASS_SYNTAX_ERROR)
        return 'E';
    // The cases compare the whole word, so a combination not listed becomes '?', which no row
    // expects.
    switch (word) {
    case 0: return '.';
    case EXPR_CLASS_COMMENT: return 'c';
    case EXPR_CLASS_OPERATION: return 'o';
    case EXPR_CLASS_EXTERNAL_OPERATION: return 'x';
    case EXPR_CLASS_STRING: return 's';
    case EXPR_CLASS_IDENTIFIER: return 'i';
    case EXPR_CLASS_IDENTIFIER | EXPR_CLASS_UNUSED: return 'u';
    case EXPR_CLASS_IDENTIFIER | EXPR_CLASS_UNDEFINED: return 'r';
    case EXPR_CLASS_IDENTIFIER | EXPR_CLASS_REDEFINED: return 'd';
    // Both set twice and never read afterwards; the capital keeps it apart from the plain 'd'.
    case EXPR_CLASS_IDENTIFIER | EXPR_CLASS_REDEFINED | EXPR_CLASS_UNUSED: return 'D';
    default: return '?';
    }
}

struct Read {
    std::string letters;
    BOOL ok;
    // The word at the terminating NUL, one past the last letter.
    WORD last;
};

Read ReadScript(const std::string& text) {
    KVExprSpace space("PPM_SYNTAX_COLORING");
    // The words start as 0xFFFF, which has the error bit set, so a byte the reader leaves
    // unwritten shows as 'E' and cannot pass for '.'.
    std::vector<WORD> classes(text.size() + 2, 0xFFFF);
    KVExprReadEx reader(&space, text.c_str(), classes.data());
    Read result;
    result.ok = reader.ReadComFile();
    // Measured up to the first NUL, where the reader stops too, and not by the size of the string.
    const size_t length = std::strlen(text.c_str());
    for (size_t i = 0; i < length; ++i)
        result.letters += Letter(classes[i]);
    result.last = classes[length];
    return result;
}

class ExprlibTest : public ::testing::Test {
protected:
    // Registered for the row with a host operation. That row writes "bolt", so the name has to be
    // found whatever its case.
    void SetUp() override { HostRegisterScriptOperation("Bolt"); }
    void TearDown() override { HostClearScriptOperations(); }
};

TEST_F(ExprlibTest, OneRowPerConstructAndClass) {
    struct Row {
        const char* what;
        std::string text;
        // One letter for each byte of text. A failed statement classes no identifiers and sets
        // none: in "a = 1 +; Line(a);" the first a stays '.', and the second counts as read before
        // set.
        std::string letters;
        bool ok;
    } rows[] = {
        {"line comment", "// a\nx = 1; y = x;", "cccc.i......u...i.", true},
        {"block comment", "/* a\nb */;", "ccccccccc.", true},
        {"built-in operation", "Line(1, 2);", "oooo.......", true},
        {"operation names ignore case", "setproperties(1);", "ooooooooooooo....", true},
        {"host operation", "bolt(1);", "xxxx....", true},
        {"include", "include \"a.ppm\";", "ooooooo.sssssss.", true},
        {"string", "t = \"ab\";", "u...ssss.", true},
        {"identifier set then read", "a = 1; b = a;", "i......u...i.", true},
        {"unused identifier", "a = 1;", "u.....", true},
        {"read before set", "a = b; b = 1;", "u...r..i.....", true},
        {"set twice", "a = 1; a = 2; Line(a);", "i......d......oooo.i..", true},
        {"named property in a call", "SetProperties(g, \"Material\" = Steel);",
         "ooooooooooooo.r..ssssssssss...rrrrr..", true},
        {"hex, decimal and exponent numbers", "a = 0xff + 1.5e3 * (2 - .5); Line(a);",
         "i............................oooo.i..", true},
        {"signs", "a = - -1; Line(a);", "i.........oooo.i..", true},
        {"syntax error marks from the bad token to the statement's end", "a = 1 +; Line(a);", ".......E.oooo.r..",
         false},
        {"error on a later line leaves the earlier one", "Line(1);\nLine(2 3);", "oooo....\noooo...EEE",
         false},
        {"unknown operation", "Foo(1); Line(2);", "EEEEEEE.oooo....", false},
        {"an operation is no identifier", "Line = 1;", "EEEEEEEEE", false},
        {"string left open", "t = \"ab\nLine(1);", "....EEEEEEEEEEEE", false},
        {"comment left open", "Line(1); /* x", "oooo.....EEEE", false},
        {"bad byte", "a = 1 @ 2;", "......EEEE", false},
        {"number with letters", "a = 12ab;", "....EEEEE", false},
        {"missing semicolon at the end", "Line(1)", "oooo...", false},
        {"empty statement", ";", ".", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Read read = ReadScript(row.text);
        std::string expected = row.letters;
        // A newline in the expected letters stands for the blank it is.
        for (size_t i = 0; i < expected.size() && i < row.text.size(); ++i)
            if (expected[i] == '\n')
                expected[i] = read.letters[i];
        // Positions with a newline were filled in from the result above, so they always agree;
        // every other byte has to match.
        EXPECT_EQ(read.letters, expected);
        EXPECT_EQ(read.ok, row.ok ? TRUE : FALSE);
        // The word at the end is 0 even when the script ends inside an open string or comment.
        EXPECT_EQ(read.last, 0);
    }
}

TEST_F(ExprlibTest, NestingOfAnyDepthEndsAsASyntaxError) {
    // Parentheses, calls and signs each nest in their own way, so each needs the limit. A reader
    // that went one call deeper for each of the 100000 levels could run out of stack.
    for (const char* open : {"(", "Line(", "-"}) {
        SCOPED_TRACE(open);
        std::string text = "a = ";
        for (int i = 0; i < 100000; ++i)
            text += open;
        text += "1;";
        Read read = ReadScript(text);
        EXPECT_FALSE(read.ok);
        // The error marks have to reach the end of the statement, which is also the last byte of
        // the text.
        EXPECT_EQ(read.letters.back(), 'E');
        EXPECT_EQ(read.last, 0);
    }
    // Within the limit the nesting reads.
    std::string text = "a = ";
    // Exactly EXPR_MAX_DEPTH parentheses still read, so the limit itself is allowed.
    text += std::string(EXPR_MAX_DEPTH, '(') + "1" + std::string(EXPR_MAX_DEPTH, ')') + "; Line(a);";
    EXPECT_TRUE(ReadScript(text).ok);
}

TEST_F(ExprlibTest, ReadsUpToTheNulAndKeepsTheLastWord) {
    const char text[] = "Line(1);\0Foo";
    std::vector<WORD> classes(sizeof text, 0xFFFF);
    // The reader also works without a space for identifiers.
    KVExprReadEx reader(nullptr, text, classes.data());
    EXPECT_TRUE(reader.ReadComFile());
    // "Line(1);" takes bytes 0 to 7, so index 8 is the NUL and index 9 the first byte behind it.
    EXPECT_EQ(classes[8], 0);
    EXPECT_EQ(classes[9], 0xFFFF); // nothing past the NUL is written
    // -1 stands for no error, since 0 is a valid offset.
    EXPECT_EQ(reader.GetFirstErrorOffset(), -1);
}

TEST_F(ExprlibTest, LineListAndSpace) {
    KVExprSpace space("PPM_SYNTAX_COLORING");
    EXPECT_STREQ(space.GetName(), "PPM_SYNTAX_COLORING");
    std::vector<int> lines;
    const char* text = "a = 1;\n\nb = a; Line(b);\nc = ;";
    // No class words are asked for here; the lines and the error offset are found all the same.
    KVExprReadEx reader(&space, text, nullptr);
    EXPECT_FALSE(reader.ReadComFile(&lines));
    EXPECT_EQ(lines, (std::vector<int>{0, 2, 2, 3}));
    // The value is missing after "c =", so the first error is the final semicolon, the last byte
    // of the text.
    EXPECT_EQ(reader.GetFirstErrorOffset(), static_cast<long>(std::strlen(text)) - 1);
    EXPECT_EQ(space.GetIdentifierCount(), 2u); // c's statement failed before c was set
    space.CollectGarbage();
    EXPECT_EQ(space.GetIdentifierCount(), 0u);
}

} // namespace
