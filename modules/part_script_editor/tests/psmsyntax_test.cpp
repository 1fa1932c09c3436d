// The class table and the searches the palette runs over its colour snapshot.
#include "psmsyntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A snapshot written as one class letter per character: i identifier (16), o operation (2),
// s string (8), c comment (1), . none (0).
std::vector<WORD> Classes(const std::string& letters) {
    std::vector<WORD> words;
    for (char c : letters)
        words.push_back(c == 'i' ? 16 : c == 'o' ? 2 : c == 's' ? 8 : c == 'c' ? 1 : 0);
    // One word more than there are characters: position length is valid too. PsmFindValueContext
    // clears the word at valueStop, which equals the text length when a value runs to the end.
    words.push_back(0);
    return words;
}

// The sample words carry more bits than one row needs, so the order of the table decides: 2 | 4
// must give "Operation" although 4 alone is "External Operation", and 8 | 1 must give "String
// constant" although 1 alone is "Comment". Reordering the table's rows breaks these cases. Colours
// are COLORREF values with red in the low byte, so 0x0000FF is red and 0xFF0000 is blue.
TEST(PsmClassTable, FirstRowWithAllBitsDecides) {
    struct Row {
        WORD word;
        const char* name;
        COLORREF colour;
        DWORD effects;
    } rows[] = {
        {256 | 16, "Syntax Error", 0x0000FF, kPsmBold},
        {512, "Execution Error", 0x0080FF, kPsmBold | kPsmItalic},
        {128 | 64 | 16, "Multiple defined Identifier", 0xFF00FF, kPsmBold},
        {64 | 16, "Undefined Indentifier", 0xFF00FF, kPsmBold},
        {32 | 16, "Unused Identifier", 0x808080, kPsmBold},
        {16, "Identifier", 0x000000, 0},
        {2 | 4, "Operation", 0xFF0000, 0},
        {4, "External Operation", 0xC00000, kPsmBold},
        {8 | 1, "String constant", 0x000080, 0},
        {1, "Comment", 0x00C000, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An ASSERT, since the next checks read through the pointer: a word without a row ends the
        // test here instead of dereferencing null.
        ASSERT_NE(PsmRowOfWord(row.word), nullptr);
        EXPECT_STREQ(PsmRowOfWord(row.word)->name, row.name);
        EXPECT_EQ(PsmColourOfWord(row.word), row.colour);
        EXPECT_EQ(PsmEffectsOfWord(row.word), row.effects);
    }
    // Words that hold none of the rows' bits, be they empty or an unknown bit such as 0x400, have
    // no row; for word 0 the colour falls back to black.
    EXPECT_EQ(PsmRowOfWord(0), nullptr);
    EXPECT_EQ(PsmRowOfWord(0x400), nullptr);
    EXPECT_EQ(PsmColourOfWord(0), 0u);
    // Names are matched without regard to case but by the table's exact spelling, and the answer
    // is the row's own bit (64), without the identifier bit 16. An unmatched or null name gives 0.
    EXPECT_EQ(PsmMaskOfName("undefined INDENTIFIER"), 64);
    EXPECT_EQ(PsmMaskOfName("Undefined Identifier"), 0);
    EXPECT_EQ(PsmMaskOfName(nullptr), 0);
}

// A forward search (direction 1) answers the end of the run it finds, one past its last character;
// a backward one (direction 2) answers its start. A run the search starts inside is skipped: from
// 1, within "ab" at 0 to 2, the next identifier is "ef" at 8 to 10, so the answer is 10. A forward
// bound of -1 means the end of the text, and a bound inside a run cuts it: up to 9, "ef" is
// reported as 8 to 9.
TEST(PsmClassSearch, Table) {
    //                        0123456789012345678
    const std::string text = "ab = cd(ef); gh.\"x\"";
    const std::vector<WORD> classes = Classes("ii...oo.ii...ii.sss");
    ASSERT_EQ(classes.size(), text.size() + 1);
    const LONG length = static_cast<LONG>(text.size());
    struct Row {
        const char* what;
        LONG from, to;
        WPARAM direction;
        const char* name;
        LONG answer, start, end;
    } rows[] = {
        {"forward from inside an identifier selects the next one", 1, -1, 1, "identifier", 10, 8, 10},
        {"forward from a gap finds the next run", 2, -1, 1, "Identifier", 10, 8, 10},
        {"forward up to the end stops at the end", 14, -1, 1, "String constant", 19, 16, 19},
        {"forward from inside the last run finds nothing", 17, -1, 1, "String constant", -1, 0, 0},
        {"forward with nothing left", 14, -1, 1, "Operation", -1, 0, 0},
        {"backward from beyond the end starts at the end", 500, 0, 2, "Identifier", 13, 13, 15},
        {"backward from inside a run leaves it", 14, 0, 2, "Identifier", 8, 8, 10},
        {"backward to the first character", 7, 0, 2, "identifier", 0, 0, 2},
        {"backward with nothing before", 4, 0, 2, "Operation", -1, 0, 0},
        {"a name of no row searches word 0", 0, -1, 1, "Nothing", 5, 2, 5},
        {"between bounds backward", 16, 5, 2, "Operation", 5, 5, 7},
        {"between bounds forward", 0, 9, 1, "Identifier", 9, 8, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The record carries the bounds and the class name in and the found run out, so each row
        // gets a fresh one with the run zeroed.
        PsmClassSearch record{row.from, row.to, row.name, 0, 0};
        EXPECT_EQ(PsmSearchClass(classes.data(), length, row.direction, record), row.answer);
        // After a failed search only the answer -1 is checked; the found range is left open.
        if (row.answer >= 0) {
            EXPECT_EQ(record.foundStart, row.start);
            EXPECT_EQ(record.foundEnd, row.end);
        }
    }
    PsmClassSearch none{0, -1, "Identifier", 0, 0};
    EXPECT_EQ(PsmSearchClass(nullptr, 0, 1, none), -1);
}

// The search goes back from the position to the nearest character with the mask and takes the
// whole run around it. Position 4, in the gap after "ab =", still gives "ab" for mask 16, but ""
// for mask 2, because "cd" begins only at 5. A position past the text, such as 99, counts as its
// end.
TEST(PsmClassToken, Table) {
    const std::string text = "ab = cd(ef); gh";
    const std::vector<WORD> classes = Classes("ii...oo.ii...ii");
    struct Row {
        LONG position;
        WORD mask;
        const char* token;
    } rows[] = {
        {0, 16, "ab"}, {1, 16, "ab"}, {2, 16, "ab"}, {4, 16, "ab"}, {9, 16, "ef"}, {15, 16, "gh"},
        {99, 16, "gh"}, {6, 2, "cd"}, {4, 2, ""}, {0, 8, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.position);
        EXPECT_EQ(PsmClassToken(text, classes.data(), row.position, row.mask), row.token);
    }
    EXPECT_EQ(PsmClassToken("", nullptr, 0, 16), "");
}

std::vector<LONG> Changed(const std::string& oldText, const std::vector<WORD>& oldWords, const std::string& newText,
                          const std::vector<WORD>& newWords) {
    std::vector<LONG> positions;
    // A null pointer for the old words stands for "no previous snapshot", which makes every new
    // position count as changed.
    PsmForEachChangedPosition(oldText, oldWords.empty() ? nullptr : oldWords.data(), newText, newWords.data(),
                              [&](LONG p) { positions.push_back(p); });
    return positions;
}

// S is the length of the common prefix. The common suffix may not reach back to S in either text,
// so one position more than strictly needed can be reported. For "ab cd" to "ab xcd", S is 3 and
// only "d" counts as suffix, giving {3, 4}; for the deletion to "abcd", S is 2 and "c" is reported
// although it only moved.
TEST(PsmChangedPositions, Table) {
    struct Row {
        const char* what;
        std::string oldText, oldClasses, newText, newClasses;
        std::vector<LONG> changed;
    } rows[] = {
        {"no previous snapshot", "", "", "abc", "iii", {0, 1, 2}},
        {"same text and classes", "ab cd", "ii.ii", "ab cd", "ii.ii", {}},
        {"a class changed inside the prefix", "ab cd", "ii.ii", "ab cd", "oo.ii", {0, 1}},
        // The suffix counts from one past S: the old position S itself is always formatted.
        {"one character typed in the middle", "ab cd", "ii.ii", "ab xcd", "ii.iii", {3, 4}},
        {"a character typed before the suffix", "abcd", "iiii", "abXcd", "ii.ii", {2, 3}},
        {"suffix classes that changed", "a=b;", ".....", "a=bc;", "..ooo", {2, 3, 4}},
        {"a deletion", "ab cd", "ii.ii", "abcd", "iiii", {2}},
        // A typed character takes the look of the text it is typed into: no format when its class is the same.
        {"text that grew at the end", "aa", "ii", "aaa", "iii", {}},
        {"text that grew at the end with another class", "aa", "ii", "aa;", "ii.", {2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Classes("") would still hold its closing word and so pass a non-null pointer; an empty
        // vector is what makes Changed hand over null.
        std::vector<WORD> oldWords = row.oldText.empty() ? std::vector<WORD>{} : Classes(row.oldClasses);
        EXPECT_EQ(Changed(row.oldText, oldWords, row.newText, Classes(row.newClasses)), row.changed);
    }
}

TEST(PsmFormatRuns, AdjacentPositionsWithOneLookMakeOneRun) {
    std::vector<PsmFormatRun> runs;
    const std::vector<WORD> words = Classes("ii.oo");
    // With no old words all five positions are candidates, so only a difference in look can split
    // the runs here.
    PsmForEachFormatRun("", nullptr, "ab cd", words.data(), [&](const PsmFormatRun& run) { runs.push_back(run); });
    ASSERT_EQ(runs.size(), 2u);
    // An identifier is black and plain like a character of no class.
    EXPECT_EQ(runs[0].start, 0);
    // Run ends are exclusive: 0 to 3 covers "ab" and the space.
    EXPECT_EQ(runs[0].end, 3);
    EXPECT_EQ(runs[0].colour, 0u);
    EXPECT_EQ(runs[1].start, 3);
    EXPECT_EQ(runs[1].end, 5);
    EXPECT_EQ(runs[1].colour, 0xFF0000u);
    // Unchanged positions split runs: nothing is applied over them.
    runs.clear();
    // The middle character keeps class 0 and is not reported. Its look equals that of the new
    // identifiers on both sides, yet the runs must stay 0 to 1 and 2 to 3.
    const std::vector<WORD> before = Classes("o.o");
    const std::vector<WORD> after = Classes("i.i");
    PsmForEachFormatRun("a b", before.data(), "a b", after.data(), [&](const PsmFormatRun& run) { runs.push_back(run); });
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].end, 1);
    EXPECT_EQ(runs[1].start, 2);
}

// In the material row the string covers 17 to 26, the value starts at the "=" at 28 and stops at
// the comma at 35. The range 28 to 35 is therefore "= Steel", the form of text PsmTrimValue takes
// apart.
TEST(PsmValueContext, Table) {
    struct Row {
        const char* what;
        std::string text, classes;
        LONG selStart;
        bool operation, property, string;
        const char* propertyName;
        LONG valueStart, valueStop;
    } rows[] = {
        {"no operation before the caret", "a = 1;", "i.....", 5, false, false, false, "", 0, 0},
        {"another operation", "Line(a, b)", "oooo.i..i.", 8, true, false, false, "", 0, 0},
        {"a material value up to the next comma", "SetProperties(g, \"Material\" = Steel, 1)",
         "ooooooooooooo.i..ssssssssss............", 34, true, true, true, "\"Material\"", 28, 35},
        {"a value running to the end", "SetProperties(g, \"Material\" = ", "ooooooooooooo.i..ssssssssss...", 30, true,
         true, true, "\"Material\"", 28, 30},
        {"no string constant after the operation", "SetProperties(g", "ooooooooooooo.i", 15, true, true, false, "",
         0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Built anew for each row and not const, because PsmFindValueContext writes into the
        // words.
        std::vector<WORD> words = Classes(row.classes);
        ASSERT_EQ(words.size(), row.text.size() + 1);
        PsmValueContext context = PsmFindValueContext(row.text, words.data(), row.selStart);
        EXPECT_EQ(context.operationFound, row.operation);
        EXPECT_EQ(context.propertyCall, row.property);
        EXPECT_EQ(context.stringFound, row.string);
        // Without a string constant the property name and the value range are not checked, so the
        // zeros in those rows are only fillers.
        if (row.string) {
            EXPECT_EQ(context.property, row.propertyName);
            EXPECT_EQ(context.valueStart, row.valueStart);
            EXPECT_EQ(context.valueStop, row.valueStop);
            // The value's words and that of the stop are cleared; the string keeps its own.
            for (LONG p = row.valueStart; p <= row.valueStop; ++p)
                EXPECT_EQ(words[p], 0) << p;
            // The string's closing quote lies two before the value, at 26 when valueStart is 28,
            // with a space between them.
            EXPECT_EQ(words[row.valueStart - 2], 8);
        }
    }
}

// The "=" and the blanks around the value go, as do enclosing quotes and a closing bracket after
// them, while blanks inside quotes stay: "a b" keeps its space. A selection with nothing after the
// "=" gives an empty value.
TEST(PsmTrimValue, Table) {
    struct Row {
        const char* selected;
        const char* value;
    } rows[] = {
        {"= Steel", "Steel"}, {"= \"Oak\")", "Oak"}, {"= 0xff ", "0xff"}, {"= ", ""}, {"", ""}, {"=\"a b\"", "a b"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PsmTrimValue(row.selected), row.value) << row.selected;
}

} // namespace
