// The script's syntax classes and the work the palette does over its colour snapshot: the class table,
// the class search, the class token, the positions a colouring pass formats again and the value a
// property call's context menu replaces.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// One row of the class table: the first row (in table order) whose mask bits are all present in a
// character's class word names the character and gives its look.
struct PsmClassRow {
    WORD mask;
    const char* name; // compiled in; the string table holds the same text under stringId
    UINT stringId;
    COLORREF colour;  // 0x00BBGGRR
    DWORD effects;    // character effects: bold 1, italic 2
};

constexpr DWORD kPsmBold = 1;
constexpr DWORD kPsmItalic = 2;
constexpr int kPsmClassRowCount = 10;
extern const PsmClassRow kPsmClassRows[kPsmClassRowCount];

// The row that decides a class word, or null (black, plain).
const PsmClassRow* PsmRowOfWord(WORD word);
// The mask of the row whose name equals `name` without regard to case; 0 when no row has it.
WORD PsmMaskOfName(const char* name);
// The colour and effects a class word is drawn with.
COLORREF PsmColourOfWord(WORD word);
DWORD PsmEffectsOfWord(WORD word);

// The record of a class search ("WM_GOTO" 1 or 2): from, to (-1 up to the end, 0 back to the start),
// the class name, and the found range written back.
struct PsmClassSearch {
    LONG from;
    LONG to;
    LPCSTR className;
    LONG foundStart;
    LONG foundEnd;
};

// Searches `classes` (length + 1 words) for the next run of characters whose word equals the class's
// mask exactly; direction 1 forward, 2 backward (used only when `to` is neither -1 nor 0). Writes the
// found range and answers its end (forward) or start (backward), -1 when nothing is found.
LONG PsmSearchClass(const WORD* classes, LONG length, WPARAM direction, PsmClassSearch& record);

// The token of the class `mask` at `position`: the nearest character at or left of it whose word has
// all of the mask's bits, and the run of such characters around it; empty when there is none.
std::string PsmClassToken(std::string_view text, const WORD* classes, LONG position, WORD mask);

// The positions of the new text that a colouring pass formats: those whose look may have changed
// since the previous snapshot (old text and words). Calls `changed(p)` in increasing order.
template <class Changed>
void PsmForEachChangedPosition(std::string_view oldText, const WORD* oldClasses, std::string_view newText,
                               const WORD* newClasses, Changed&& changed);

// One run of positions formatted alike.
struct PsmFormatRun {
    LONG start;
    LONG end; // one past the last position
    COLORREF colour;
    DWORD effects;
};

// Walks the changed positions and hands every maximal run of adjacent changed positions with one look
// to `apply`, in order. Without a previous snapshot (oldClasses null) every position is changed.
template <class Apply>
void PsmForEachFormatRun(std::string_view oldText, const WORD* oldClasses, std::string_view newText,
                         const WORD* newClasses, Apply&& apply);

// What the context menu found before the selection: the operation, and in a property call the string
// constant naming the property and the value after it.
struct PsmValueContext {
    bool operationFound = false;
    bool propertyCall = false;   // the operation is "SetProperties"
    bool stringFound = false;
    std::string operation;
    std::string property;        // the string constant with its quotation marks
    LONG valueStart = 0;         // the value's positions (selected, their words cleared)
    LONG valueStop = 0;          // the "," or ")" that ends it, or the text's end
};

// Reads the context at `selStart` over the colour snapshot; clears the class words of the value and of
// the position that stops it (so that the next colouring pass formats them again).
PsmValueContext PsmFindValueContext(std::string_view text, WORD* classes, LONG selStart);
// The current value of a selected value text: leading "=", blanks and quotes and trailing blanks,
// ")" and quotes trimmed.
std::string PsmTrimValue(std::string_view selected);

// ---- templates ------------------------------------------------------------------------------------
template <class Changed>
void PsmForEachChangedPosition(std::string_view oldText, const WORD* oldClasses, std::string_view newText,
                               const WORD* newClasses, Changed&& changed) {
    const LONG newLength = static_cast<LONG>(newText.size());
    if (!oldClasses) {
        for (LONG p = 0; p < newLength; ++p)
            changed(p);
        return;
    }
    const LONG oldLength = static_cast<LONG>(oldText.size());
    LONG prefix = 0;
    while (prefix < oldLength && prefix < newLength && oldText[prefix] == newText[prefix])
        ++prefix;
    LONG i = oldLength, j = newLength;
    while (i > 0 && j > 0 && oldText[i - 1] == newText[j - 1]) {
        --i;
        --j;
    }
    const LONG suffix = i; // old index one past the last difference
    const LONG delta = newLength - oldLength;
    for (LONG p = 0; p < newLength; ++p) {
        bool isChanged;
        if (p < prefix)
            isChanged = oldClasses[p] != newClasses[p];
        else if (p - delta >= suffix + 1)
            isChanged = oldClasses[p - delta] != newClasses[p];
        else
            isChanged = true;
        if (isChanged)
            changed(p);
    }
}

template <class Apply>
void PsmForEachFormatRun(std::string_view oldText, const WORD* oldClasses, std::string_view newText,
                         const WORD* newClasses, Apply&& apply) {
    bool open = false;
    PsmFormatRun run{};
    PsmForEachChangedPosition(oldText, oldClasses, newText, newClasses, [&](LONG p) {
        const COLORREF colour = PsmColourOfWord(newClasses[p]);
        const DWORD effects = PsmEffectsOfWord(newClasses[p]);
        if (open && run.end == p && run.colour == colour && run.effects == effects) {
            run.end = p + 1;
            return;
        }
        if (open)
            apply(run);
        run = PsmFormatRun{p, p + 1, colour, effects};
        open = true;
    });
    if (open)
        apply(run);
}
