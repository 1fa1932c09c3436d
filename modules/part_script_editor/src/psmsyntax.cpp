// The class table and the searches over the colour snapshot.
#include "psmsyntax.h"

#include "resource.h"

#include <strings.h>

#include <algorithm>

// Maps class words to their looks and searches an array that holds one class word per text
// position. PsmFindValueContext uses PsmSearchClass twice to walk back from the selection, first
// to an operation and then to a property string, and marks out the value behind it. The searches
// treat the text length itself as a position, so the array needs one word more than the text has
// characters.
const PsmClassRow kPsmClassRows[kPsmClassRowCount] = {
    {256, "Syntax Error", IDS_PPM_SYNTAX_ERROR, 0x0000FF, kPsmBold},
    {512, "Execution Error", IDS_PPM_EXECUTION_ERROR, 0x0080FF, kPsmBold | kPsmItalic},
    {128, "Multiple defined Identifier", IDS_PPM_MULTIPLE_IDENTIFIER, 0xFF00FF, kPsmBold},
    {64, "Undefined Indentifier", IDS_PPM_UNDEFINED_IDENTIFIER, 0xFF00FF, kPsmBold},
    {32, "Unused Identifier", IDS_PPM_UNUSED_IDENTIFIER, 0x808080, kPsmBold},
    {16, "Identifier", IDS_PPM_IDENTIFIER, 0x000000, 0},
    {2, "Operation", IDS_PPM_OPERATION, 0xFF0000, 0},
    {4, "External Operation", IDS_PPM_EXTERNAL_OPERATION, 0xC00000, kPsmBold},
    {8, "String constant", IDS_PPM_STRING_CONSTANT, 0x000080, 0},
    {1, "Comment", IDS_PPM_COMMENT, 0x00C000, 0},
};

// The first matching row wins, so the table's order is the order of precedence: 272 (256 + 16)
// counts as a syntax error, not as an identifier. A word of 0 matches no row.
const PsmClassRow* PsmRowOfWord(WORD word) {
    for (const PsmClassRow& row : kPsmClassRows)
        if ((word & row.mask) == row.mask)
            return &row;
    return nullptr;
}

WORD PsmMaskOfName(const char* name) {
    if (!name)
        return 0;
    for (const PsmClassRow& row : kPsmClassRows)
        if (strcasecmp(row.name, name) == 0)
            return row.mask;
    return 0;
}

COLORREF PsmColourOfWord(WORD word) {
    const PsmClassRow* row = PsmRowOfWord(word);
    return row ? row->colour : 0;
}

DWORD PsmEffectsOfWord(WORD word) {
    const PsmClassRow* row = PsmRowOfWord(word);
    return row ? row->effects : 0;
}

LONG PsmSearchClass(const WORD* classes, LONG length, WPARAM direction, PsmClassSearch& record) {
    if (!classes || length < 0)
        return -1;
    const WORD mask = PsmMaskOfName(record.className);
    // Unlike PsmRowOfWord, this needs the whole word to be equal: 144 (128 + 16) is not found as
    // an Identifier.
    auto of = [&](LONG p) { return classes[p] == mask; };
    auto clamp = [&](LONG p) { return std::clamp<LONG>(p, 0, length); };
    bool forward;
    LONG lo, hi; // inclusive bounds
    if (record.to == -1) {
        forward = true;
        lo = clamp(record.from);
        hi = length;
    } else if (record.to == 0) {
        forward = false;
        lo = 0;
        hi = clamp(record.from);
    } else {
        // The direction argument counts only here; a second bound of -1 or 0 settles it alone.
        forward = direction != 2;
        lo = clamp(std::min(record.from, record.to));
        hi = clamp(std::max(record.from, record.to));
    }
    if (forward) {
        // Leave the run the search starts in; the first position of another class starts the search.
        LONG start = lo;
        LONG p = lo;
        while (p <= hi && of(p))
            ++p;
        if (p <= hi)
            start = p;
        // With runs at 3 to 5 and 9 to 11 and a search from 4, p has stopped at 6; start moves on
        // to 9 and end to 12, one past the run.
        while (start <= hi && !of(start))
            ++start;
        if (start > hi)
            return -1;
        LONG end = start;
        while (end <= hi && of(end))
            ++end;
        record.foundStart = start;
        record.foundEnd = std::min(end, hi);
        return record.foundEnd;
    }
    LONG start = hi;
    LONG p = hi;
    while (p >= lo && of(p))
        --p;
    if (p >= lo)
        start = p;
    while (start >= lo && !of(start))
        --start;
    if (start < lo)
        return -1;
    // Searching the same runs back from 10, p stops at 8 and start at 5, which gives 3 to 6, again
    // with an exclusive end. This branch returns the start and the forward one the end; a negative
    // result means nothing was found.
    const LONG afterRun = start + 1;
    LONG first = start;
    while (first - 1 >= lo && of(first - 1))
        --first;
    record.foundStart = std::max<LONG>(first, 0);
    record.foundEnd = afterRun;
    return record.foundStart;
}

std::string PsmClassToken(std::string_view text, const WORD* classes, LONG position, WORD mask) {
    const LONG length = static_cast<LONG>(text.size());
    if (!classes || length == 0)
        return {};
    auto has = [&](LONG p) { return (classes[p] & mask) == mask; };
    LONG p = std::clamp<LONG>(position, 0, length);
    // A position outside a token leads back to the nearest one: in "ab = 1" with ab marked,
    // position 3 moves to 1 and yields "ab".
    while (p > 0 && !has(p))
        --p;
    if (!has(p) || p >= length)
        return {};
    LONG first = p, end = p;
    while (first > 0 && has(first - 1))
        --first;
    while (end < length && has(end))
        ++end;
    return std::string(text.substr(first, end - first));
}

PsmValueContext PsmFindValueContext(std::string_view text, WORD* classes, LONG selStart) {
    PsmValueContext context;
    const LONG length = static_cast<LONG>(text.size());
    if (!classes || length == 0)
        return context;
    PsmClassSearch operation{selStart, 0, "Operation", 0, 0};
    if (PsmSearchClass(classes, length, 2, operation) < 0)
        return context;
    context.operationFound = true;
    context.operation = std::string(text.substr(operation.foundStart, operation.foundEnd - operation.foundStart));
    if (strcasecmp(context.operation.c_str(), "SetProperties") != 0)
        return context;
    context.propertyCall = true;
    PsmClassSearch property{selStart, operation.foundEnd, "String constant", 0, 0};
    if (property.to == 0 || PsmSearchClass(classes, length, 2, property) < 0)
        return context;
    context.stringFound = true;
    context.property = std::string(text.substr(property.foundStart, property.foundEnd - property.foundStart));
    // The value: from the second position after the string constant's last character to the next
    // "," or ")" (or the end).
    const LONG start = std::min<LONG>(property.foundEnd + 1, length);
    LONG stop = start;
    while (stop < length && text[stop] != ',' && text[stop] != ')')
        ++stop;
    // This changes the caller's array, including the word at the stop position. In
    // SetProperties("Color" = 5), with the quotes classed as string and the selection at 24, the
    // string is 14 to 21 and positions 22 to 25 are cleared.
    for (LONG p = start; p <= stop; ++p)
        classes[p] = 0;
    context.valueStart = start;
    context.valueStop = stop;
    return context;
}

std::string PsmTrimValue(std::string_view selected) {
    // The two sets differ: an equals sign is stripped only in front and a closing bracket only
    // behind, so = "Oak") becomes Oak. Characters inside the value stay.
    auto leading = [](char c) { return c == '=' || c == ' ' || c == '\t' || c == '"'; };
    auto trailing = [](char c) { return c == ')' || c == ' ' || c == '\t' || c == '"'; };
    size_t first = 0, end = selected.size();
    while (first < end && leading(selected[first]))
        ++first;
    while (end > first && trailing(selected[end - 1]))
        --end;
    return std::string(selected.substr(first, end - first));
}
