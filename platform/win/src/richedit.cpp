// The rich edit control: text in paragraphs with character runs, the selection, typing and the
// editing keys, cut, copy and paste, the undo stack of named steps, streaming in and out, searching,
// and the notifications EN_CHANGE and EN_MSGFILTER (painted by richeditpaint.cpp).
#include "internal.h"
#include "richeditmodel.h"

#include <algorithm>
#include <cstring>

namespace gx::win::richedit {

// Null when the window is not known; Proc then answers 0 without touching anything.
Model* ModelFor(HWND window) {
    Window* w = Find(window);
    return w ? &ModelOf<Model>(*w) : nullptr;
}

// Turns "\r\n", a lone '\r' and a lone '\n' into one kParagraph and stops at the first NUL or at
// length. So "a\r\nb" becomes three characters, and positions in the model count a paragraph end
// as one.
std::string Normalized(const char* text, size_t length) {
    std::string out;
    if (!text) return out;
    // A length of -1 means "up to the NUL"; reserving that many bytes would throw.
    out.reserve(length == static_cast<size_t>(-1) ? 0 : length);
    for (size_t i = 0; i < length && text[i]; ++i) {
        const char c = text[i];
        if (c == '\r') {
            out.push_back(kParagraph);
            if (i + 1 < length && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out.push_back(kParagraph);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

int LineOf(const Model& m, int pos) {
    const auto it = std::upper_bound(m.lineStarts.begin(), m.lineStarts.end(), pos);
    return static_cast<int>(it - m.lineStarts.begin()) - 1;
}

int LineLength(const Model& m, int line) {
    const int start = m.lineStarts[static_cast<size_t>(line)];
    const int end = static_cast<size_t>(line) + 1 < m.lineStarts.size() ? m.lineStarts[static_cast<size_t>(line) + 1] - 1
                                                                          : static_cast<int>(m.text.size());
    return end - start;
}

namespace {

int Length(const Model& m) {
    return static_cast<int>(m.text.size());
}

// The index of the run holding pos (the runs are not empty and pos is inside the text).
size_t RunIndex(const Model& m, int pos) {
    // Runs are sorted and store no length; one ends where the next starts. With starts 0, 5 and 9,
    // position 7 falls in run 1. The step back by one needs a first run at 0.
    const auto it = std::upper_bound(m.runs.begin(), m.runs.end(), pos, [](int p, const Run& r) { return p < r.start; });
    return static_cast<size_t>(it - m.runs.begin()) - 1;
}

// The runs of [from, to), starts relative to from.
std::vector<Run> RunsOf(const Model& m, int from, int to) {
    std::vector<Run> out;
    if (from >= to || m.runs.empty()) return out;
    // The first run is clipped to the range: with runs at 0, 5 and 9, the range [3, 7) gives
    // starts 0 and 2.
    for (size_t i = RunIndex(m, from); i < m.runs.size() && m.runs[i].start < to; ++i)
        out.push_back(Run{std::max(m.runs[i].start, from) - from, m.runs[i].look});
    return out;
}

// Makes a run start at pos (inside the text), splitting the run that holds it.
void SplitAt(Model& m, int pos) {
    // The start of the text already begins a run, and a split at its end would add a run without
    // characters.
    if (pos <= 0 || pos >= Length(m) || m.runs.empty()) return;
    const size_t i = RunIndex(m, pos);
    if (m.runs[i].start == pos) return;
    m.runs.insert(m.runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, Run{pos, m.runs[i].look});
}

// The index of the first run starting at or after pos.
size_t FirstFrom(const Model& m, int pos) {
    // After SplitAt at the same pos this is the run that starts exactly there, or the size of the
    // list when pos is the end of the text. PutRuns and Splice depend on that pairing.
    const auto it = std::lower_bound(m.runs.begin(), m.runs.end(), pos, [](const Run& r, int p) { return r.start < p; });
    return static_cast<size_t>(it - m.runs.begin());
}

// Joins neighbouring runs of one look among the runs [from, to] (indexes, clamped).
void Join(Model& m, size_t from, size_t to) {
    if (m.runs.empty()) return;
    // Widened by one run on both sides, because an edit can make its first or last run equal to an
    // untouched neighbour.
    from = from > 0 ? from - 1 : 0;
    to = std::min(to + 1, m.runs.size());
    // Compacts in place: out is the next free slot and out - 1 the last run kept. Looks A A B
    // leave A B, and the leftover tail is erased after the loop.
    size_t out = from + 1;
    for (size_t i = from + 1; i < to; ++i) {
        if (m.runs[out - 1].look == m.runs[i].look) continue;
        m.runs[out++] = m.runs[i];
    }
    m.runs.erase(m.runs.begin() + static_cast<std::ptrdiff_t>(out), m.runs.begin() + static_cast<std::ptrdiff_t>(to));
}

// Puts `pieces` (starts relative to pos, the first at 0) over [pos, pos + length) of the runs.
void PutRuns(Model& m, int pos, int length, const std::vector<Run>& pieces) {
    if (length <= 0 || pieces.empty() || m.runs.empty()) return;
    // Both ends are split before the indexes are taken, since an insertion would shift them. The
    // erase then removes whole runs and leaves the looks outside the range alone.
    SplitAt(m, pos);
    SplitAt(m, pos + length);
    const size_t first = FirstFrom(m, pos), last = FirstFrom(m, pos + length);
    m.runs.erase(m.runs.begin() + static_cast<std::ptrdiff_t>(first), m.runs.begin() + static_cast<std::ptrdiff_t>(last));
    std::vector<Run> absolute;
    absolute.reserve(pieces.size());
    // Pieces that start beyond the range are dropped; they would otherwise break the order of the
    // runs that follow.
    for (const Run& r : pieces)
        if (r.start < length) absolute.push_back(Run{pos + r.start, r.look});
    m.runs.insert(m.runs.begin() + static_cast<std::ptrdiff_t>(first), absolute.begin(), absolute.end());
    Join(m, first, first + absolute.size());
}

// Replaces [pos, pos + count) by `text` with the runs `looks` (relative; empty: the text takes the
// pending typing look, else the look of the first replaced character, else of the one before pos);
// answers the step that undoes it.
Step Splice(Model& m, int pos, int count, std::string_view text, const std::vector<Run>& looks, int name) {
    // The step describes the way back: at pos, replace the length of the new text by the old text
    // and runs. Putting "XYZ" over the "bc" of "abcd" records position 1, length 3 and text "bc".
    // It must be filled before the text, lines and runs change below.
    Step undo;
    undo.name = name;
    undo.pos = pos;
    undo.length = static_cast<int>(text.size());
    undo.text.assign(m.text, static_cast<size_t>(pos), static_cast<size_t>(count));
    undo.runs = RunsOf(m, pos, pos + count);
    // Read now, because the replaced characters' runs are erased further down.
    const Look look = m.typingPending ? m.pending : count > 0 ? LookAt(m, pos) : LookAt(m, pos > 0 ? pos - 1 : 0);
    const int inserted = static_cast<int>(text.size());
    const int delta = inserted - count;

    // Lines: the starts inside the replaced part go, those after it move, the new text's come in.
    {
        // The starts removed lie in (pos, pos + count]. One at pos itself belongs to the paragraph
        // end before the replaced part and stays; one at pos + count goes, because the character
        // that made it is being removed.
        auto begin = std::upper_bound(m.lineStarts.begin(), m.lineStarts.end(), pos);
        auto end = std::upper_bound(begin, m.lineStarts.end(), pos + count);
        const auto at = m.lineStarts.erase(begin, end);
        for (auto it = at; it != m.lineStarts.end(); ++it)
            *it += delta;
        std::vector<int> added;
        // A line starts after its paragraph character: inserting "a", a paragraph end and "b" at 4
        // adds a start at 6.
        for (int i = 0; i < inserted; ++i)
            if (text[static_cast<size_t>(i)] == kParagraph) added.push_back(pos + i + 1);
        // The iterator from the erase is still good here, as the loop above changed values but not
        // the size of the vector.
        m.lineStarts.insert(at, added.begin(), added.end());
    }

    // Runs: the replaced part's go, the later ones move, the new text's come in.
    size_t at = 0;
    if (!m.runs.empty()) {
        // Splitting at both ends lets the replaced part go as whole runs. When pos is the end of
        // the text nothing splits, and first is the size of the list, which is where the new runs
        // belong.
        SplitAt(m, pos);
        SplitAt(m, pos + count);
        const size_t first = FirstFrom(m, pos), last = FirstFrom(m, pos + count);
        m.runs.erase(m.runs.begin() + static_cast<std::ptrdiff_t>(first), m.runs.begin() + static_cast<std::ptrdiff_t>(last));
        for (size_t i = first; i < m.runs.size(); ++i)
            m.runs[i].start += delta;
        at = first;
    }
    m.text.replace(static_cast<size_t>(pos), static_cast<size_t>(count), text);
    if (inserted > 0) {
        std::vector<Run> added;
        if (looks.empty()) added.push_back(Run{pos, look});
        for (const Run& r : looks)
            if (r.start < inserted) added.push_back(Run{pos + r.start, r.look});
        // The runs must cover the new text from its first character. When the given looks start
        // later, the fallback look fills the gap; otherwise the run before would spread into the
        // inserted text.
        if (added.empty() || added.front().start != pos) added.insert(added.begin(), Run{pos, look});
        m.runs.insert(m.runs.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
        Join(m, at, at + added.size());
    } else {
        // A pure deletion can bring two runs of the same look side by side.
        Join(m, at, at);
    }
    // Empty text has no runs. LookAt relies on this and answers the typing look instead.
    if (m.text.empty()) m.runs.clear();
    m.modified = true;
    return undo;
}

// A formatting change over [from, to): answers the step that undoes it.
Step Reformat(Model& m, int from, int to, const std::vector<Run>& looks) {
    // The text keeps its length, so the inverse covers the same range and needs just the old runs.
    // The name is left for the caller to set.
    Step undo;
    undo.format = true;
    undo.pos = from;
    undo.length = to - from;
    undo.runs = RunsOf(m, from, to);
    PutRuns(m, from, to - from, looks);
    m.modified = true;
    return undo;
}

// Does a step, answering its inverse.
Step Apply(Model& m, const Step& s) {
    // Undo and redo share this: whatever direction a step comes from, carrying it out yields the
    // step that reverses it. The name is carried over here because Reformat does not take one.
    if (s.format) {
        Step inverse = Reformat(m, s.pos, s.pos + s.length, s.runs);
        inverse.name = s.name;
        return inverse;
    }
    return Splice(m, s.pos, s.length, s.text, s.runs, s.name);
}

// Beyond kUndoLimit the oldest steps are dropped. The redo steps go too, because their positions
// describe a text that the new edit has just left behind.
void PushUndo(Model& m, Step step) {
    m.undo.push_back(std::move(step));
    while (m.undo.size() > kUndoLimit)
        m.undo.pop_front();
    m.redo.clear();
}

// The message and its parameters are passed by reference because the parent may rewrite them in
// the MSGFILTER, and Proc carries on with the new values. A nonzero answer makes Proc drop the
// message; without the event mask bit nobody is asked.
LRESULT Filter(HWND window, const Model& m, UINT& message, WPARAM& wParam, LPARAM& lParam, DWORD mask) {
    if (!(m.eventMask & mask)) return 0;
    MSGFILTER filter{};
    filter.msg = message;
    filter.wParam = wParam;
    filter.lParam = lParam;
    const LRESULT answer = NotifyParent(window, EN_MSGFILTER, filter.nmhdr);
    message = filter.msg;
    wParam = filter.wParam;
    lParam = filter.lParam;
    return answer;
}

// Read from the window style at every call, so EM_SETREADONLY has no more to do than change the
// style bit.
bool ReadOnly(HWND window) {
    return (GetWindowLongA(window, GWL_STYLE) & ES_READONLY) != 0;
}

bool Multiline(HWND window) {
    return (GetWindowLongA(window, GWL_STYLE) & ES_MULTILINE) != 0;
}

// Bytes from 0xC0 up count as letters, which is where Western Windows code pages keep their
// accented ones. The unsigned cast matters: as a signed char such a byte is negative and would
// fail the comparison.
bool IsWordChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '_' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0xC0;
}

// Copies the selection to the clipboard as CF_TEXT ("\r\n" paragraph ends); false when empty.
bool CopySelection(HWND window, const Model& m) {
    const int from = std::min(m.anchor, m.caret), to = std::max(m.anchor, m.caret);
    if (from == to) return false;
    const std::string text = TextOf(m, from, to, true);
    if (!OpenClipboard(window)) return false;
    EmptyClipboard();
    // One byte more than the text, for the NUL that ends CF_TEXT data. The block must be movable
    // for the clipboard to take it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (auto* bytes = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        // Once the call succeeds the system owns the block, so it is freed here just when the call
        // fails.
        if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
    }
    CloseClipboard();
    return true;
}

// The search of EM_FINDTEXT(EX): the first match in the range, -1 when none.
LONG FindText(const Model& m, DWORD flags, CHARRANGE range, const char* what, CHARRANGE* found) {
    if (!what) return -1;
    // Brought to the model's form first, so that "\r\n" in the search text matches the single
    // paragraph character.
    const std::string needle = Normalized(what, std::strlen(what));
    const int n = Length(m), k = static_cast<int>(needle.size());
    if (k == 0) return -1;
    const bool down = (flags & FR_DOWN) != 0;
    int lo, hi; // matches start in [lo, hi - k]
    if (down) {
        lo = std::clamp<int>(range.cpMin, 0, n);
        hi = range.cpMax < 0 ? n : std::clamp<int>(range.cpMax, 0, n);
    } else {
        // Upwards from cpMin back to cpMax.
        hi = range.cpMin < 0 ? n : std::clamp<int>(range.cpMin, 0, n);
        // The range is reversed when searching upwards. From 10 back to 2 with a needle of 3
        // characters, the first position tried is 7 and the last is 2.
        lo = range.cpMax < 0 ? 0 : std::clamp<int>(range.cpMax, 0, n);
    }
    auto same = [&](char a, char b) {
        return (flags & FR_MATCHCASE) ? a == b : gx::detail::FoldCase(a) == gx::detail::FoldCase(b);
    };
    auto matchAt = [&](int p) {
        for (int i = 0; i < k; ++i)
            if (!same(m.text[static_cast<size_t>(p + i)], needle[static_cast<size_t>(i)])) return false;
        if (flags & FR_WHOLEWORD) {
            // A neighbour rules out the match when both it and the needle's edge are word
            // characters. So "cat" is not found in "cats", but a needle that ends in a bracket may
            // be followed by a letter.
            if (p > 0 && IsWordChar(m.text[static_cast<size_t>(p - 1)]) && IsWordChar(needle.front())) return false;
            if (p + k < n && IsWordChar(m.text[static_cast<size_t>(p + k)]) && IsWordChar(needle.back())) return false;
        }
        return true;
    };
    if (down) {
        // The whole match has to fit in the range, not just its start. A range shorter than the
        // needle never enters the loop and answers -1.
        for (int p = lo; p + k <= hi; ++p)
            if (matchAt(p)) {
                if (found) *found = CHARRANGE{p, p + k};
                return p;
            }
    } else {
        for (int p = hi - k; p >= lo; --p)
            if (matchAt(p)) {
                if (found) *found = CHARRANGE{p, p + k};
                return p;
            }
    }
    return -1;
}

// EM_STREAMIN: the callback's bytes over the selection (SFF_SELECTION) or the whole text; the undo
// stack empties. Answers the characters read.
LRESULT StreamIn(HWND window, Model& m, WPARAM format, EDITSTREAM* stream) {
    if (!stream || !stream->pfnCallback || !(format & (SF_TEXT | SF_RTF))) return 0;
    // Everything is collected before the text is touched, so the callback runs while the model is
    // still in its old state. An error ends the reading, but what arrived before it is still
    // inserted.
    std::string bytes;
    BYTE buffer[4096];
    stream->dwError = 0;
    for (;;) {
        LONG got = 0;
        const DWORD error = stream->pfnCallback(stream->dwCookie, buffer, static_cast<LONG>(sizeof buffer), &got);
        if (error) {
            stream->dwError = error;
            break;
        }
        if (got <= 0) break;
        // The count comes from the callback, so it is capped at the size of the buffer it was
        // given.
        bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(std::min<LONG>(got, sizeof buffer)));
    }
    // Done on the joined bytes and not per buffer: a "\r\n" split between two callbacks would
    // otherwise become two paragraph ends.
    const std::string text = Normalized(bytes.data(), bytes.size());
    // Without SFF_SELECTION the selection is first stretched over the whole text, and the same
    // replacement serves both cases.
    if (!(format & SFF_SELECTION)) {
        m.anchor = 0;
        m.caret = Length(m);
    }
    const int from = std::min(m.anchor, m.caret), to = std::max(m.anchor, m.caret);
    Splice(m, from, to - from, text, {}, UID_UNKNOWN);
    // The steps hold positions in the text as it was before the load, so they cannot be applied
    // any more.
    m.undo.clear();
    m.redo.clear();
    m.groupTyping = false;
    // Must follow Splice, which sets the flag. A complete load counts as a fresh document, while
    // streaming into the selection counts as an edit.
    if (!(format & SFF_SELECTION)) m.modified = false;
    const int end = from + static_cast<int>(text.size());
    Select(window, m, end, end);
    NotifyChange(window, m);
    return static_cast<LRESULT>(text.size());
}

// EM_STREAMOUT: the selection's or the whole text ("\r\n" paragraph ends) through the callback.
LRESULT StreamOut(const Model& m, WPARAM format, EDITSTREAM* stream) {
    if (!stream || !stream->pfnCallback) return 0;
    int from = 0, to = Length(m);
    if (format & SFF_SELECTION) {
        from = std::min(m.anchor, m.caret);
        to = std::max(m.anchor, m.caret);
    }
    std::string text = TextOf(m, from, to, true);
    size_t at = 0;
    stream->dwError = 0;
    while (at < text.size()) {
        LONG done = 0;
        const LONG chunk = static_cast<LONG>(std::min<size_t>(text.size() - at, 4096));
        const DWORD error = stream->pfnCallback(stream->dwCookie, reinterpret_cast<LPBYTE>(text.data() + at), chunk, &done);
        if (error) {
            stream->dwError = error;
            break;
        }
        // A callback that takes nothing without reporting an error would otherwise keep the loop
        // running forever.
        if (done <= 0) break;
        // Capped at the chunk so that at cannot pass the end of the text. The answer counts bytes
        // handed over, with paragraph ends as two.
        at += static_cast<size_t>(std::min(done, chunk));
    }
    return static_cast<LRESULT>(at);
}

// Answers one look plus a mask of the attributes that hold for the whole range; a bit missing from
// dwMask tells the caller that the selection is mixed. Without a selection request it describes
// the default typing look.
void FillFormat(HWND window, const Model& m, CHARFORMATA* out, bool selection) {
    Look look = m.typing;
    DWORD same = CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_FACE | CFM_SIZE;
    const int from = std::min(m.anchor, m.caret), to = std::max(m.anchor, m.caret);
    if (selection && !m.runs.empty()) {
        if (from == to) {
            // With just a caret this is the look the next typed character would get, by the same
            // order of choice as in Splice: the pending look, else that of the character before.
            look = m.typingPending ? m.pending : from > 0 ? LookAt(m, from - 1) : LookAt(m, 0);
        } else {
            const std::vector<Run> runs = RunsOf(m, from, to);
            // The range is not empty and the text has runs, so there is at least one to take. It
            // is the reference the others are compared with.
            look = runs.front().look;
            for (const Run& r : runs) {
                // The exclusive or leaves the bits that differ. A bold run followed by a plain one
                // leaves CFE_BOLD, and CFM_BOLD is taken out of the mask.
                const DWORD diff = r.look.effects ^ look.effects;
                if (diff & CFE_BOLD) same &= ~static_cast<DWORD>(CFM_BOLD);
                if (diff & CFE_ITALIC) same &= ~static_cast<DWORD>(CFM_ITALIC);
                if (diff & CFE_UNDERLINE) same &= ~static_cast<DWORD>(CFM_UNDERLINE);
                if (diff & CFE_STRIKEOUT) same &= ~static_cast<DWORD>(CFM_STRIKEOUT);
                // An automatic colour on one side alone already shows in diff. The stored values
                // are compared just when the reference has a colour of its own, as an automatic
                // look does not use its value.
                if ((diff & CFE_AUTOCOLOR) || (!(look.effects & CFE_AUTOCOLOR) && r.look.color != look.color))
                    same &= ~static_cast<DWORD>(CFM_COLOR);
            }
        }
    }
    out->dwMask = same;
    out->dwEffects = look.effects;
    out->crTextColor = look.effects & CFE_AUTOCOLOR ? GetSysColor(COLOR_WINDOWTEXT) : look.color;
    out->yOffset = 0;
    out->bCharSet = 0;
    out->bPitchAndFamily = 0;
    out->yHeight = 0;
    out->szFaceName[0] = 0;
    // The face and size come from the control's font.
    LOGFONTA font{};
    if (const HFONT f = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)); f && GetObjectA(f, sizeof font, &font)) {
        lstrcpynA(out->szFaceName, font.lfFaceName, LF_FACESIZE);
        // A height of -16 gives 240 twips, which is 12 points. The sign only tells how the height
        // is measured, so it is dropped.
        out->yHeight = std::abs(font.lfHeight) * 15; // pixels at 96 dpi to twips
    }
}

// The look a format record gives to a character of look `base`.
Look Changed(Look base, const CHARFORMATA& f) {
    // The CFM_ and CFE_ constants of these four share their values, so one flag both selects the
    // attribute and carries its new state. A mask of CFM_BOLD with no effects removes bold and
    // keeps italic.
    const DWORD flags[] = {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT};
    for (DWORD flag : flags)
        if (f.dwMask & flag) base.effects = (base.effects & ~flag) | (f.dwEffects & flag);
    if (f.dwMask & CFM_COLOR) {
        if (f.dwEffects & CFE_AUTOCOLOR) {
            base.effects |= CFE_AUTOCOLOR;
            // A leftover colour value would make two automatic looks differ when Join compares
            // them.
            base.color = 0;
        } else {
            base.effects &= ~static_cast<DWORD>(CFE_AUTOCOLOR);
            base.color = f.crTextColor & 0x00FFFFFF;
        }
    }
    return base;
}

void ChangeFont(HWND window, Model& m, const CHARFORMATA& f) {
    LOGFONTA font{};
    HFONT present = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    if (!present) present = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    // Starting from the present font keeps the attributes the record does not mention, such as
    // weight or character set.
    GetObjectA(present, sizeof font, &font);
    if ((f.dwMask & CFM_FACE) && f.szFaceName[0]) lstrcpynA(font.lfFaceName, f.szFaceName, LF_FACESIZE);
    // The reverse of FillFormat: 240 twips give -16. The negative sign asks for character height
    // and not cell height, and the minimum of 1 avoids 0, which would mean a default size.
    if ((f.dwMask & CFM_SIZE) && f.yHeight > 0) font.lfHeight = -std::max<LONG>(1, f.yHeight / 15); // twips to pixels
    HFONT made = CreateFontIndirectA(&font);
    if (!made) return;
    // The control gets the new font before the old one is deleted, so it never holds a deleted
    // handle. ownFont remembers just fonts made here; one set by the program is not ours to
    // delete.
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    if (m.ownFont) DeleteObject(m.ownFont);
    m.ownFont = made;
}

// EM_SETCHARFORMAT: the selection's characters (one undoable formatting step) or the typing look.
LRESULT SetFormat(HWND window, Model& m, WPARAM scope, const CHARFORMATA* f) {
    // The caller states its record's size; a smaller one would be read past its end.
    if (!f || f->cbSize < sizeof(CHARFORMATA)) return 0;
    // Face and size belong to the whole control (its font), not to runs: the default or whole-text
    // format makes the control a font of its present one with the face or size asked for.
    if ((f->dwMask & (CFM_FACE | CFM_SIZE)) && !(scope & SCF_SELECTION)) ChangeFont(window, m, *f);
    int from = 0, to = Length(m);
    if (scope & SCF_SELECTION) {
        from = std::min(m.anchor, m.caret);
        to = std::max(m.anchor, m.caret);
    } else if (!(scope & SCF_ALL)) {
        // Neither scope flag: the default for new text changes, and existing characters and the
        // undo stack stay as they are.
        m.typing = Changed(m.typing, *f);
        return 1;
    }
    if (scope & SCF_ALL) m.typing = Changed(m.typing, *f);
    if (from == to) {
        if (scope & SCF_SELECTION) {
            // With no characters to format, the change waits for the next insertion. Calls add up:
            // bold and then italic leaves both pending. The next Select discards it.
            m.pending = Changed(m.typingPending ? m.pending : LookAt(m, from > 0 ? from - 1 : 0), *f);
            m.typingPending = true;
        }
        return 1;
    }
    // Changed run by run and not with one look for all, so making a partly italic selection bold
    // keeps its italic parts.
    std::vector<Run> looks = RunsOf(m, from, to);
    for (Run& r : looks)
        r.look = Changed(r.look, *f);
    Step undo = Reformat(m, from, to, looks);
    PushUndo(m, std::move(undo));
    // Otherwise the next typed character could be merged with typing from before the formatting.
    m.groupTyping = false;
    RepaintControl(window);
    NotifyChange(window, m);
    return 1;
}

// The keys that move the caret: the new caret, -1 for other keys.
int Moved(HWND window, Model& m, WPARAM key, bool ctrl) {
    const int n = Length(m);
    const int line = LineOf(m, m.caret);
    switch (key) {
    case VK_LEFT:
        return std::max(0, m.caret - 1);
    case VK_RIGHT:
        return std::min(n, m.caret + 1);
    case VK_HOME:
        return ctrl ? 0 : m.lineStarts[static_cast<size_t>(line)];
    case VK_END:
        return ctrl ? n : m.lineStarts[static_cast<size_t>(line)] + LineLength(m, line);
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        int lines = 1;
        if (key == VK_PRIOR || key == VK_NEXT) {
            RECT client{};
            GetClientRect(window, &client);
            // The whole lines that fit: 200 pixels with lines of 16 give 12. Both minimums matter,
            // one against dividing by zero and the other so that a tiny window still moves by a
            // line.
            lines = std::max(1, static_cast<int>(client.bottom) / std::max(1, LineHeight(window)));
        }
        const int target = std::clamp(line + ((key == VK_UP || key == VK_PRIOR) ? -lines : lines), 0,
                                      static_cast<int>(m.lineStarts.size()) - 1);
        // Already at the first or last line: moving up goes to the start of the line, moving down
        // leaves the caret in place.
        if (target == line) return key == VK_UP || key == VK_PRIOR ? m.lineStarts[static_cast<size_t>(line)] : m.caret;
        const POINT at = PositionOf(window, m, m.caret);
        const POINT there = PositionOf(window, m, m.lineStarts[static_cast<size_t>(target)]);
        // Keeps the caret's horizontal place by combining its x with the y of the target line, and
        // lets CharAt find the nearest position there.
        const int found = CharAt(window, m, POINT{at.x, there.y});
        return found;
    }
    default:
        return -1;
    }
}

// Without a selection it first selects one neighbouring character, so both cases end in one
// undoable replacement. A paragraph end is a single character, so deleting it joins two lines. The
// read-only test is left to the callers in Proc.
void Delete(HWND window, Model& m, bool forward) {
    if (m.anchor == m.caret) {
        if (forward ? m.caret >= Length(m) : m.caret == 0) return;
        m.anchor = forward ? m.caret + 1 : m.caret - 1;
    }
    ReplaceSelection(window, m, {}, UID_DELETE);
}

// Copying comes first because the text is gone after the replacement. When CopySelection answers
// false, as with an empty selection, nothing is deleted.
bool Cut(HWND window, Model& m) {
    if (ReadOnly(window) || !CopySelection(window, m)) return false;
    ReplaceSelection(window, m, {}, UID_CUT);
    return true;
}

LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Model* mp = ModelFor(window);
    if (!mp) return 0;
    Model& m = *mp;
    // The length on entry. After an edit it is out of date, so the cases below use it before they
    // change the text; WM_SETTEXT, for one, needs the old length as the amount to replace.
    const int n = Length(m);
    // Key and mouse messages go to the parent first when it asked for them (EN_MSGFILTER).
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR) {
        // Filter may have changed the message itself, so the switch below can act on another one
        // than was received.
        if (Filter(window, m, message, wParam, lParam, ENM_KEYEVENTS)) return 0;
    } else if (message >= WM_MOUSEMOVE && message <= WM_RBUTTONDBLCLK) {
        if (Filter(window, m, message, wParam, lParam, ENM_MOUSEEVENTS)) return 0;
    }
    switch (message) {
    case WM_NCCREATE: {
        // Default handling runs first; the text it leaves in the window is then moved into the
        // model, which from there on is its holder. Splice marks the text as modified, and that is
        // undone because an initial text is not an edit.
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        Window* w = Find(window);
        std::string initial;
        if (w) initial.swap(w->text);
        if (!initial.empty()) {
            Splice(m, 0, 0, Normalized(initial.data(), initial.size()), {}, UID_UNKNOWN);
            m.modified = false;
        }
        return result;
    }
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<LPCSTR>(lParam);
        const std::string normalized = Normalized(text, text ? std::strlen(text) : 0);
        // Cleared before Splice, which would otherwise give the whole new text a look meant for
        // the next typed character.
        m.typingPending = false;
        Splice(m, 0, n, normalized, {}, UID_UNKNOWN);
        m.undo.clear();
        m.redo.clear();
        m.groupTyping = false;
        m.modified = false;
        Select(window, m, 0, 0);
        NotifyChange(window, m);
        return TRUE;
    }
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam) return 0;
        const std::string text = TextOf(m, 0, n, true);
        // One byte of the caller's buffer is kept for the NUL: a size of 1 copies no characters
        // and still writes the terminator.
        const size_t copied = std::min(text.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), text.data(), copied);
        reinterpret_cast<char*>(lParam)[copied] = 0;
        return static_cast<LRESULT>(copied);
    }
    case WM_GETTEXTLENGTH:
        // Must agree with WM_GETTEXT, where a paragraph end takes two characters. There is one
        // fewer of them than lines: "ab", a paragraph end and "cd" are 5 characters on 2 lines, so
        // the answer is 6.
        return n + static_cast<LRESULT>(m.lineStarts.size()) - 1;
    case EM_GETTEXTRANGE: {
        auto* range = reinterpret_cast<TEXTRANGEA*>(lParam);
        if (!range || !range->lpstrText) return 0;
        const int from = std::clamp<int>(range->chrg.cpMin, 0, n);
        const int to = range->chrg.cpMax < 0 ? n : std::clamp<int>(range->chrg.cpMax, from, n);
        // Paragraph ends stay single here, so the text has as many characters as the range asked
        // for. The caller's buffer needs room for one more, the NUL.
        const std::string text = TextOf(m, from, to, false);
        std::memcpy(range->lpstrText, text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case EM_GETSELTEXT: {
        const int from = std::min(m.anchor, m.caret), to = std::max(m.anchor, m.caret);
        const std::string text = TextOf(m, from, to, false);
        if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case EM_EXGETSEL: {
        if (auto* range = reinterpret_cast<CHARRANGE*>(lParam))
            *range = CHARRANGE{std::min(m.anchor, m.caret), std::max(m.anchor, m.caret)};
        return 0;
    }
    case EM_GETSEL: {
        const int from = std::min(m.anchor, m.caret), to = std::max(m.anchor, m.caret);
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
        // The answer has 16 bits for each end, so both are capped at 65535; the full values go out
        // through the pointers.
        return MAKELONG(std::min(from, 0xFFFF), std::min(to, 0xFFFF));
    }
    case EM_EXSETSEL:
    case EM_SETSEL: {
        LONG from, to;
        if (message == EM_EXSETSEL) {
            const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
            if (!range) return std::max(m.anchor, m.caret);
            from = range->cpMin;
            to = range->cpMax;
        } else {
            from = static_cast<LONG>(wParam);
            to = static_cast<LONG>(lParam);
        }
        // (0, -1) selects everything; a negative start removes the selection at its end.
        if (from < 0) {
            Select(window, m, std::max(m.anchor, m.caret), std::max(m.anchor, m.caret));
        } else {
            Select(window, m, from, to < 0 ? n : to);
        }
        m.groupTyping = false;
        return std::max(m.anchor, m.caret);
    }
    case EM_REPLACESEL: {
        // An undoable replacement is a typing step; one that cannot be undone leaves nothing to undo
        // (older steps would no longer find their text).
        const char* text = reinterpret_cast<LPCSTR>(lParam);
        // A null text is taken as empty, which deletes the selection.
        ReplaceSelection(window, m, Normalized(text, text ? std::strlen(text) : 0), wParam ? UID_TYPING : UID_UNKNOWN);
        if (!wParam) {
            m.undo.clear();
            m.redo.clear();
            m.groupTyping = false;
        }
        return 0;
    }
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(m.lineStarts.size());
    case EM_LINEINDEX: {
        const int line = static_cast<int>(wParam) < 0 ? LineOf(m, m.caret) : static_cast<int>(wParam);
        if (line >= static_cast<int>(m.lineStarts.size())) return -1;
        return m.lineStarts[static_cast<size_t>(line)];
    }
    case EM_LINELENGTH: {
        const int pos = static_cast<int>(wParam);
        if (pos < 0) {
            // The characters of the selection's lines that are not selected.
            const int from = std::min(m.anchor, m.caret), to = std::max(m.anchor, m.caret);
            // For lines of 4 characters starting at 0 and 5, a selection from 2 to 7 leaves 2
            // characters before it and 2 after it, so the answer is 4.
            const int first = LineOf(m, from), last = LineOf(m, to);
            return (from - m.lineStarts[static_cast<size_t>(first)]) +
                   (m.lineStarts[static_cast<size_t>(last)] + LineLength(m, last) - to);
        }
        if (pos > n) return 0;
        return LineLength(m, LineOf(m, pos));
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
        // The two messages carry the position in different parameters.
        const int pos = static_cast<int>(message == EM_EXLINEFROMCHAR ? lParam : static_cast<LPARAM>(wParam));
        if (pos < 0) return LineOf(m, std::min(m.anchor, m.caret));
        return LineOf(m, std::min(pos, n));
    }
    case EM_GETFIRSTVISIBLELINE:
        return m.firstLine;
    case EM_SCROLLCARET:
        ScrollToCaret(window, m);
        return 0;
    case EM_LINESCROLL: {
        // There is at least one line even in empty text, so the upper limit never falls below 0.
        m.firstLine = std::clamp(m.firstLine + static_cast<int>(lParam), 0, static_cast<int>(m.lineStarts.size()) - 1);
        UpdateScrollBar(window, m);
        RepaintControl(window);
        return TRUE;
    }
    case WM_VSCROLL: {
        RECT client{};
        GetClientRect(window, &client);
        const int page = std::max(1, static_cast<int>(client.bottom) / std::max(1, LineHeight(window)));
        int line = m.firstLine;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: --line; break;
        case SB_LINEDOWN: ++line; break;
        case SB_PAGEUP: line -= page; break;
        case SB_PAGEDOWN: line += page; break;
        case SB_TOP: line = 0; break;
        // One past the last line on purpose; the clamp after the switch brings it back, as it does
        // for the page steps.
        case SB_BOTTOM: line = static_cast<int>(m.lineStarts.size()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: line = static_cast<short>(HIWORD(wParam)); break;
        default: break;
        }
        m.firstLine = std::clamp(line, 0, static_cast<int>(m.lineStarts.size()) - 1);
        UpdateScrollBar(window, m);
        RepaintControl(window);
        return 0;
    }
    case EM_GETMODIFY:
        return m.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        m.modified = wParam != 0;
        return 0;
    case EM_SETREADONLY: {
        const LONG style = GetWindowLongA(window, GWL_STYLE);
        SetWindowLongA(window, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
        return TRUE;
    }
    case EM_SETEVENTMASK: {
        const DWORD previous = m.eventMask;
        m.eventMask = static_cast<DWORD>(lParam);
        return static_cast<LRESULT>(previous);
    }
    case EM_GETEVENTMASK:
        return static_cast<LRESULT>(m.eventMask);
    case EM_HIDESELECTION:
        m.hideSelection = wParam != 0;
        RepaintControl(window);
        return 0;
    case EM_SETBKGNDCOLOR: {
        // The answer is the colour in use until now, so it is taken before the fields change. A
        // nonzero wParam returns to the system's window colour, and lParam then has no effect.
        const COLORREF previous = m.ownBackground ? m.background : GetSysColor(COLOR_WINDOW);
        m.ownBackground = wParam == 0;
        m.background = static_cast<COLORREF>(lParam);
        RepaintControl(window);
        return static_cast<LRESULT>(previous);
    }
    case EM_EXLIMITTEXT:
    case EM_LIMITTEXT:
        return 0;
    case EM_STREAMIN:
        return StreamIn(window, m, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMOUT:
        return StreamOut(m, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_SETCHARFORMAT:
        return SetFormat(window, m, wParam, reinterpret_cast<const CHARFORMATA*>(lParam));
    case EM_GETCHARFORMAT: {
        auto* f = reinterpret_cast<CHARFORMATA*>(lParam);
        if (!f || f->cbSize < sizeof(CHARFORMATA)) return 0;
        FillFormat(window, m, f, wParam == SCF_SELECTION);
        return static_cast<LRESULT>(f->dwMask);
    }
    case EM_CANUNDO:
        return m.undo.empty() ? FALSE : TRUE;
    case EM_CANREDO:
        return m.redo.empty() ? FALSE : TRUE;
    case EM_GETUNDONAME:
        return m.undo.empty() ? UID_UNKNOWN : m.undo.back().name;
    case EM_GETREDONAME:
        return m.redo.empty() ? UID_UNKNOWN : m.redo.back().name;
    case WM_UNDO:
    case EM_UNDO:
        return UndoStep(window, m, false) ? TRUE : FALSE;
    case EM_REDO:
        return UndoStep(window, m, true) ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        m.undo.clear();
        m.redo.clear();
        m.groupTyping = false;
        return 0;
    case EM_STOPGROUPTYPING:
        m.groupTyping = false;
        return 0;
    case EM_FINDTEXT: {
        auto* find = reinterpret_cast<FINDTEXTA*>(lParam);
        return find ? FindText(m, static_cast<DWORD>(wParam), find->chrg, find->lpstrText, nullptr) : -1;
    }
    case EM_FINDTEXTEX: {
        auto* find = reinterpret_cast<FINDTEXTEXA*>(lParam);
        return find ? FindText(m, static_cast<DWORD>(wParam), find->chrg, find->lpstrText, &find->chrgText) : -1;
    }
    case EM_POSFROMCHAR: {
        auto* out = reinterpret_cast<POINTL*>(wParam);
        const int pos = static_cast<int>(lParam);
        if (!out || pos < 0 || pos > n) return 0;
        const POINT p = PositionOf(window, m, pos);
        *out = POINTL{p.x, p.y};
        return 0;
    }
    case EM_CHARFROMPOS: {
        const auto* at = reinterpret_cast<const POINTL*>(lParam);
        if (!at) return 0;
        return CharAt(window, m, POINT{at->x, at->y});
    }
    case EM_SETOLECALLBACK:
        m.callback = reinterpret_cast<IRichEditOleCallback*>(lParam);
        return TRUE;
    case EM_GETOLEINTERFACE: {
        void* object = OleInterface(window, m);
        if (lParam) *reinterpret_cast<void**>(lParam) = object;
        return object ? TRUE : FALSE;
    }
    case EM_CANPASTE:
        return IsClipboardFormatAvailable(CF_TEXT) && !ReadOnly(window);
    case WM_COPY:
        CopySelection(window, m);
        return 0;
    case WM_CUT:
        Cut(window, m);
        return 0;
    case WM_PASTE:
        // PasteClipboard does not test for read-only itself, so its callers here do.
        if (!ReadOnly(window)) PasteClipboard(window, m);
        return 0;
    case WM_CLEAR:
        if (!ReadOnly(window) && m.anchor != m.caret) ReplaceSelection(window, m, {}, UID_DELETE);
        return 0;
    case WM_CHAR: {
        const auto c = static_cast<unsigned char>(wParam);
        if (c == VK_BACK) {
            if (ReadOnly(window)) MessageBeep(0);
            else Delete(window, m, false);
            return 0;
        }
        // In a single-line control Return is not a paragraph and falls to the next test, which
        // drops it as a control character.
        const bool paragraph = c == '\r' && Multiline(window);
        // Ctrl with a letter also arrives as a character, such as 3 for Ctrl+C. WM_KEYDOWN has
        // already acted on those, so they must not end up in the text. 0x7F is what Ctrl+Backspace
        // sends.
        if (!paragraph && c != '\t' && (c < 0x20 || c == 0x7F)) return 0;
        if (ReadOnly(window)) {
            MessageBeep(0);
            return 0;
        }
        const char typed = paragraph ? kParagraph : static_cast<char>(c);
        ReplaceSelection(window, m, std::string_view(&typed, 1), UID_TYPING);
        return 0;
    }
    case WM_KEYDOWN: {
        const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
        // Letter keys come as their capital's code, whatever the Shift state. A key not listed
        // falls through, which is how Ctrl+Home and Ctrl+End reach Moved.
        if (ctrl) {
            switch (wParam) {
            case 'A': Select(window, m, 0, n); return 0;
            case 'C': CopySelection(window, m); return 0;
            case 'X': Cut(window, m); return 0;
            case 'V':
                if (!ReadOnly(window)) PasteClipboard(window, m);
                return 0;
            case 'Z': UndoStep(window, m, false); return 0;
            case 'Y': UndoStep(window, m, true); return 0;
            case VK_INSERT: CopySelection(window, m); return 0;
            default: break;
            }
        }
        if (wParam == VK_INSERT && shift) {
            if (!ReadOnly(window)) PasteClipboard(window, m);
            return 0;
        }
        if (wParam == VK_DELETE) {
            if (shift) Cut(window, m);
            else if (ReadOnly(window)) MessageBeep(0);
            else Delete(window, m, true);
            return 0;
        }
        int to = Moved(window, m, wParam, ctrl);
        if (to < 0) return 0;
        // Left and Right without Shift first collapse a selection to its side.
        if (!shift && m.anchor != m.caret && (wParam == VK_LEFT || wParam == VK_RIGHT))
            to = wParam == VK_LEFT ? std::min(m.anchor, m.caret) : std::max(m.anchor, m.caret);
        // With Shift the anchor stays and the selection grows or shrinks; without it both ends go
        // to the new place.
        Select(window, m, shift ? m.anchor : to, to);
        // Moving the caret closes the current typing step, so that undo takes back what is typed
        // afterwards on its own.
        m.groupTyping = false;
        return 0;
    }
    case WM_LBUTTONDOWN: {
        SetFocus(window);
        const int at = CharAt(window, m, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        Select(window, m, (wParam & MK_SHIFT) ? m.anchor : at, at);
        m.groupTyping = false;
        // Keeps mouse moves coming while the drag is outside the window; WM_LBUTTONUP gives the
        // capture back.
        SetCapture(window);
        return 0;
    }
    case WM_MOUSEMOVE:
        if ((wParam & MK_LBUTTON) && GetCapture() == window) {
            // During a drag the point can lie left of or above the window. The cast to short keeps
            // the sign: 0xFFFB is -5 and not 65531.
            const int at = CharAt(window, m, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            Select(window, m, m.anchor, at);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == window) ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK: {
        // The word under the point.
        int at = CharAt(window, m, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        // Grows in both directions over word characters: in "foo bar", position 5 selects 4 to 7.
        // Between two other characters nothing grows and just the caret is placed.
        int from = at, to = at;
        while (from > 0 && IsWordChar(m.text[static_cast<size_t>(from - 1)]))
            --from;
        while (to < n && IsWordChar(m.text[static_cast<size_t>(to)]))
            ++to;
        Select(window, m, from, to);
        return 0;
    }
    case WM_SETFOCUS:
        // The system lends one caret to the window with the focus, so it is made here and
        // destroyed on WM_KILLFOCUS. A new caret starts hidden and needs the ShowCaret call.
        CreateCaret(window, nullptr, 1, LineHeight(window));
        ScrollToCaret(window, m);
        ::ShowCaret(window);
        RepaintControl(window);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        RepaintControl(window);
        return 0;
    case WM_SETFONT: {
        // Default handling comes first because WM_GETFONT, which this procedure does not handle,
        // is answered there too; the steps after it should find the new font.
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        FontChanged(window);
        UpdateScrollBar(window, m);
        RepaintControl(window);
        return result;
    }
    case WM_SIZE:
        UpdateScrollBar(window, m);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_PAINT:
        Paint(window, m);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is already erased and leaves the whole area to WM_PAINT, which
        // avoids a flash between the two.
        return 1;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // A single-line control leaves Enter, Tab and Escape to the dialog.
        if (!Multiline(window)) return code;
        // A multi-line one takes the keys a dialog would use, but for Escape, and Enter unless it
        // wants returns: those still close the dialog or press its default button.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // The message pointer can be null, when the dialog asks in general and not about a certain
        // key.
        if (msg && msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_ESCAPE ||
             (msg->wParam == VK_RETURN && !(GetWindowLongA(window, GWL_STYLE) & ES_WANTRETURN))))
            return code | DLGC_WANTTAB;
        return code | DLGC_WANTALLKEYS;
    }
    case WM_CREATE:
        RegisterOwnDropTarget(window);
        return 0;
    case WM_NCDESTROY:
        // The model's resources are released while it still exists. After WindowGone nothing here
        // touches m again.
        ReleaseOle(window, m);
        if (m.ownFont) DeleteObject(m.ownFont);
        m.ownFont = nullptr;
        WindowGone(window);
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void RegisterClasses() {
    // Both class names share one procedure, so they behave alike.
    for (const char* name : {RICHEDIT_CLASSA, RICHEDIT_CLASS10A}) {
        WNDCLASSA cls{};
        cls.lpfnWndProc = Proc;
        cls.lpszClassName = name;
        // A class brush may be a system colour index plus one in place of a real brush handle.
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        RegisterClassA(&cls);
    }
}

// The variable exists for its initializer, which hands RegisterClasses over while static objects
// are being set up, with no call needed elsewhere.
[[maybe_unused]] const bool g_registered = (gx::AddCommonControlClass(0, &RegisterClasses), true);

} // namespace

Look LookAt(const Model& m, int pos) {
    if (m.runs.empty()) return m.typing;
    // Any position is accepted: the end of the text, where the caret often stands, reads the last
    // character.
    pos = std::clamp(pos, 0, std::max(0, Length(m) - 1));
    return m.runs[RunIndex(m, pos)].look;
}

// The range must lie inside the text; it is not clamped here. With crlf the result is longer than
// the range by one for each paragraph end in it.
std::string TextOf(const Model& m, int from, int to, bool crlf) {
    std::string out;
    if (from >= to) return out;
    out.reserve(static_cast<size_t>(to - from));
    for (int i = from; i < to; ++i) {
        const char c = m.text[static_cast<size_t>(i)];
        if (c == kParagraph && crlf) out += "\r\n";
        else out.push_back(c);
    }
    return out;
}

void NotifyChange(HWND window, const Model& m) {
    const HWND parent = GetParent(window);
    if (!parent) return;
    // EN_UPDATE before the change shows, EN_CHANGE after it.
    const int id = GetDlgCtrlID(window);
    // Both notifications depend on the event mask, so a parent that has not set the bits hears
    // nothing. Its handler runs inside this call and may send messages back to the control, so
    // callers notify last, once the model is consistent.
    if (m.eventMask & ENM_UPDATE)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, EN_UPDATE), reinterpret_cast<LPARAM>(window));
    if (m.eventMask & ENM_CHANGE)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(window));
}

// The anchor is the fixed end and the caret the moving one, so the anchor may be the larger. Both
// are clamped to the present text, which is why callers edit first and select afterwards.
void Select(HWND window, Model& m, int anchor, int caret) {
    const int n = Length(m);
    m.anchor = std::clamp(anchor, 0, n);
    m.caret = std::clamp(caret, 0, n);
    // A pending look holds for one place. After a typed character it has already gone into the
    // runs, and the next character takes it from there.
    m.typingPending = false;
    ScrollToCaret(window, m);
    RepaintControl(window);
}

// The common path for typing, deleting, cutting and pasting: change the text, record the undo
// step, then move the caret and notify. The text must already be normalized, since a raw "\r\n"
// would not be seen as a paragraph end.
void ReplaceSelection(HWND window, Model& m, std::string_view normalized, int name) {
    const int from = std::min(m.anchor, m.caret), to = std::max(m.anchor, m.caret);
    if (from == to && normalized.empty()) return;
    // Typing joins the last step just when that step is typing too and ends at the caret. With a
    // step at 3 of length 2, a character at 5 extends it; one typed elsewhere starts a new step.
    const bool extend = name == UID_TYPING && m.groupTyping && from == to && !m.undo.empty() &&
                        m.undo.back().name == UID_TYPING && !m.undo.back().format &&
                        m.undo.back().pos + m.undo.back().length == from;
    Step undo = Splice(m, from, to - from, normalized, {}, name);
    if (extend) {
        // Nothing was replaced, so growing the length is enough: one undo then removes the whole
        // stretch. The step's own text, which its first character may have replaced, stays in
        // place.
        m.undo.back().length += undo.length;
        // PushUndo is skipped on this path, so the redo steps have to be dropped here.
        m.redo.clear();
    } else {
        PushUndo(m, std::move(undo));
    }
    // Any other kind of edit closes the group, so typing after a paste is undone separately.
    m.groupTyping = name == UID_TYPING;
    const int end = from + static_cast<int>(normalized.size());
    Select(window, m, end, end);
    UpdateScrollBar(window, m);
    NotifyChange(window, m);
}

// Moves one step between the two stacks. Carrying it out yields its inverse, which goes straight
// onto the other stack and not through PushUndo, since that would empty the redo list.
bool UndoStep(HWND window, Model& m, bool redo) {
    auto& from = redo ? m.redo : m.undo;
    if (from.empty()) return false;
    Step step = std::move(from.back());
    from.pop_back();
    Step inverse = Apply(m, step);
    inverse.name = step.name;
    (redo ? m.undo : m.redo).push_back(std::move(inverse));
    // Otherwise the next character could be merged into an older typing step that happens to end
    // at the caret.
    m.groupTyping = false;
    // The caret goes to the end of what came back (a formatting step selects its characters).
    if (step.format) Select(window, m, step.pos, step.pos + step.length);
    else Select(window, m, step.pos + static_cast<int>(step.text.size()), step.pos + static_cast<int>(step.text.size()));
    UpdateScrollBar(window, m);
    NotifyChange(window, m);
    return true;
}

bool PasteClipboard(HWND window, Model& m) {
    if (!IsClipboardFormatAvailable(CF_TEXT)) return false;
    // Asked before the clipboard is opened, so a refusal leaves nothing to close.
    if (!AcceptClipboard(window, m)) return false;
    if (!OpenClipboard(window)) return false;
    std::string text;
    if (HGLOBAL block = GetClipboardData(CF_TEXT)) {
        if (const auto* bytes = static_cast<const char*>(GlobalLock(block))) {
            // The text stops at its NUL, and at the block's end when it has none.
            const size_t size = GlobalSize(block);
            // Copied while the block is locked. The block belongs to the clipboard, so it is
            // unlocked but not freed.
            text = Normalized(bytes, size);
            GlobalUnlock(block);
        }
    }
    // Closed before the text is replaced, because that notifies the parent, whose handler may want
    // the clipboard itself.
    CloseClipboard();
    // With no text to insert, the selection is left as it is and not deleted.
    if (text.empty()) return false;
    ReplaceSelection(window, m, text, UID_PASTE);
    return true;
}

} // namespace gx::win::richedit
