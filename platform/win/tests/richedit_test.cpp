// The rich edit control: paragraphs, lines, streaming, the selection and scrolling, notifications,
// typing and the editing keys, runs of colour and effects, the undo stack, searching, positions and
// painting.
#include "gxwin.h"

#include <richedit.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace richedit_test {

std::vector<std::string> g_log; // what the parent heard: "change", "filter:<msg>"
// What ParentProc answers to a filtered message. Zero lets the control handle the message,
// non-zero makes the control drop it. SetUp puts it back to 0, so a test need not restore it.
LRESULT g_filterAnswer = 0;

// The control notifies by sending, not posting, so an entry is in g_log by the time the Send that
// caused it returns. Tests can therefore check the log without pumping messages.
LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && (HIWORD(wp) == EN_CHANGE || HIWORD(wp) == EN_UPDATE)) {
        g_log.push_back(HIWORD(wp) == EN_CHANGE ? "change" : "update");
        return 0;
    }
    // Every WM_NOTIFY structure starts with an NMHDR, so reading nmhdr.code is valid before the
    // kind is known. The msg field may be read only once the code is EN_MSGFILTER.
    if (m == WM_NOTIFY) {
        const auto* filter = reinterpret_cast<const MSGFILTER*>(lp);
        if (filter->nmhdr.code == EN_MSGFILTER) {
            g_log.push_back("filter:" + std::to_string(filter->msg));
            return g_filterAnswer;
        }
    }
    return DefWindowProcA(w, m, wp, lp);
}

// A memory stream for EM_STREAMIN / EM_STREAMOUT.
struct Memory {
    std::string bytes;
    // Read position for ReadMemory; WriteMemory appends and leaves it alone.
    size_t at = 0;
};
// Hands over at most the requested number of bytes and remembers where it stopped. Three bytes
// read through a 2-byte buffer come as 2, then 1, then 0, and the 0 tells the control that the
// stream has ended. The return value is an error code, so it stays 0.
DWORD CALLBACK ReadMemory(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done) {
    auto* m = reinterpret_cast<Memory*>(cookie);
    // The offset never passes the size, because each step is capped by what is left, so this
    // unsigned subtraction cannot wrap.
    const size_t n = std::min(static_cast<size_t>(bytes), m->bytes.size() - m->at);
    std::memcpy(buffer, m->bytes.data() + m->at, n);
    m->at += n;
    *done = static_cast<LONG>(n);
    return 0;
}
// Reports every byte as taken; a smaller count would tell the control that the sink could not
// accept more.
DWORD CALLBACK WriteMemory(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done) {
    reinterpret_cast<Memory*>(cookie)->bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(bytes));
    *done = bytes;
    return 0;
}

// Gives each test a visible parent running ParentProc and a multi-line rich edit as its child. The
// helpers all work on edit_, so a test that assigns another control from Make to it redirects them
// all. Text() counts a paragraph end as two characters while Select and Selection count it as one,
// so their offsets differ after the first paragraph.
class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log and the answer are globals that outlive a fixture, so they are reset before the
        // new windows can send anything.
        g_log.clear();
        g_filterAnswer = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "RichEditTestParent";
        // The class stays registered for the life of the process, so from the second test on this
        // call fails. The result is ignored because the earlier registration has the same
        // procedure.
        RegisterClassA(&wc);
        parent_ = CreateWindowExA(0, "RichEditTestParent", "parent", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        edit_ = Make(RICHEDIT_CLASSA, ES_MULTILINE | WS_VSCROLL);
    }
    void TearDown() override {
        // Destroying the parent takes its children along, including a first edit control that a
        // test has replaced in edit_.
        DestroyWindow(parent_);
        // The clipboard is shared beyond one test, so it is emptied here. EmptyClipboard needs it
        // open, hence the check.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    // Every control gets the child id 7. The default height of 120 is also the limit that the
    // scrolling test checks positions against.
    HWND Make(const char* cls, DWORD style, int height = 120) {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 300, height, parent_,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
    }
    LRESULT Send(UINT m, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageA(edit_, m, wp, lp); }
    // Asks for the length, adds one for the terminator, then shrinks the string to the count
    // WM_GETTEXT reports as copied.
    std::string Text() {
        std::string text(static_cast<size_t>(Send(WM_GETTEXTLENGTH)) + 1, '\0');
        text.resize(static_cast<size_t>(Send(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
        return text;
    }
    void SetText(const char* text) { SetWindowTextA(edit_, text); }
    // Positions count a paragraph end as one character: in "ab\r\ncd" the 'c' is position 3,
    // though it is at index 4 of Text().
    void Select(LONG from, LONG to) {
        CHARRANGE r{from, to};
        Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    }
    CHARRANGE Selection() {
        // The -9 values are no valid positions, so a control that fails to fill in the range shows
        // up in the comparison.
        CHARRANGE r{-9, -9};
        Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // By default the stream replaces the selection; passing SF_TEXT alone replaces the whole text.
    // The stream structures can be locals because the control calls ReadMemory before the send
    // returns.
    void StreamIn(const std::string& text, WPARAM format = SF_TEXT | SFF_SELECTION) {
        Memory m{text};
        EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&m), 0, ReadMemory};
        Send(EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
    }
    // Sends WM_CHAR only, without key-down messages, so '\r' stands for Enter. The cast through
    // unsigned char keeps bytes above 0x7F from being sign-extended.
    void Type(const std::string& text) {
        for (char c : text)
            Send(WM_CHAR, static_cast<unsigned char>(c));
    }
    // Leaves the range selected. The mask always covers bold and italic, so the default effects of
    // 0 clear both instead of leaving them as they were. The effects must not include
    // CFE_AUTOCOLOR, or the colour would be ignored.
    void Colour(LONG from, LONG to, COLORREF color, DWORD effects = 0) {
        Select(from, to);
        CHARFORMATA f{};
        f.cbSize = sizeof f;
        f.dwMask = CFM_COLOR | CFM_BOLD | CFM_ITALIC;
        f.dwEffects = effects;
        f.crTextColor = color;
        Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    }
    // Selects the range and reports its look. A bit missing from the mask means that attribute
    // varies within the range, so check the mask before relying on the matching field.
    CHARFORMATA Format(LONG from, LONG to, DWORD* mask) {
        Select(from, to);
        CHARFORMATA f{};
        f.cbSize = sizeof f;
        *mask = static_cast<DWORD>(Send(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f)));
        return f;
    }

    HWND parent_ = nullptr;
    HWND edit_ = nullptr;
};

TEST_F(RichEditTest, ParagraphEndsCountAsOneCharacterAndComeBackAsCrLf) {
    struct Row {
        const char* set;
        const char* got;
        int lines;
        int secondLine; // EM_LINEINDEX(1), -1 without
    };
    const Row rows[] = {
        {"", "", 1, -1},
        {"abc", "abc", 1, -1},
        {"ab\r\ncd", "ab\r\ncd", 2, 3},
        {"ab\ncd", "ab\r\ncd", 2, 3},
        {"ab\rcd\r\n", "ab\r\ncd\r\n", 3, 3},
        {"\n\n", "\r\n\r\n", 3, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.set);
        SetText(r.set);
        EXPECT_EQ(Text(), r.got);
        EXPECT_EQ(Send(WM_GETTEXTLENGTH), static_cast<LRESULT>(std::strlen(r.got)));
        EXPECT_EQ(Send(EM_GETLINECOUNT), r.lines);
        EXPECT_EQ(Send(EM_LINEINDEX, 1), r.secondLine);
    }
    // Positions: "ab" + end + "cd": 'c' is character 3, its line 1 of length 2.
    SetText("ab\r\ncd");
    EXPECT_EQ(Send(EM_EXLINEFROMCHAR, 0, 3), 1);
    // Position 2 is the paragraph end itself, which belongs to the line it closes.
    EXPECT_EQ(Send(EM_EXLINEFROMCHAR, 0, 2), 0);
    EXPECT_EQ(Send(EM_LINELENGTH, 4), 2);
    EXPECT_EQ(Send(EM_LINELENGTH, 1), 2);
    char part[8] = "";
    // Characters 1 to 4 are 'b', the paragraph end and 'c'. Here the end comes back as a lone
    // '\r', unlike in WM_GETTEXT.
    TEXTRANGEA range{{1, 4}, part};
    EXPECT_EQ(Send(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), 3);
    EXPECT_STREQ(part, "b\rc");
}

TEST_F(RichEditTest, StreamingInAtTheCaretAppendsLikeAConsole) {
    edit_ = Make(RICHEDIT_CLASS10A, ES_MULTILINE | ES_READONLY | WS_VSCROLL, 60);
    // The console's printing: caret at the end, "\r\n" unless empty, the text, caret to the last line.
    for (const char* line : {">line", "Specify first point", "or choose [Close]"}) {
        // This length counts each paragraph end twice, so it can lie beyond the last position. On
        // the third pass it is 5 + 2 + 19 = 26 while the text ends at 25, and the control has to
        // clamp the selection to the end.
        const LONG end = static_cast<LONG>(Send(WM_GETTEXTLENGTH));
        Select(end, end);
        if (end > 0) StreamIn("\r\n");
        // Taking off one for each paragraph end turns the length into a position. After the second
        // pass's "\r\n" that is 7 - (2 - 1) = 6, the start of the new line.
        const LONG at = static_cast<LONG>(Send(WM_GETTEXTLENGTH) - (Send(EM_GETLINECOUNT) - 1));
        Select(at, at);
        StreamIn(line);
        const LONG last = static_cast<LONG>(Send(EM_LINEINDEX, Send(EM_GETLINECOUNT) - 1));
        Select(last, last);
    }
    EXPECT_EQ(Text(), ">line\r\nSpecify first point\r\nor choose [Close]");
    // The third line starts after 5 + 1 + 19 + 1 characters.
    EXPECT_EQ(Selection().cpMin, 26);
    // A whole-text stream replaces everything.
    StreamIn("x\ny", SF_TEXT);
    EXPECT_EQ(Text(), "x\r\ny");
    // Out: the selection, or everything.
    Select(0, 1);
    Memory out;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&out), 0, WriteMemory};
    // Without SFF_SELECTION the whole text goes out, even though only "x" is selected.
    Send(EM_STREAMOUT, SF_TEXT, reinterpret_cast<LPARAM>(&es));
    EXPECT_EQ(out.bytes, "x\r\ny");
}

TEST_F(RichEditTest, TheCaretsLineScrollsIntoView) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line " + std::to_string(i) + "\n";
    // The text ends in a newline, so the control has 101 lines and the last one, index 100, is
    // empty.
    SetText(text.c_str());
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 0);
    const LONG last = static_cast<LONG>(Send(EM_LINEINDEX, 99));
    Select(last, last);
    const int first = static_cast<int>(Send(EM_GETFIRSTVISIBLELINE));
    EXPECT_GT(first, 80);
    EXPECT_LE(first, 99);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(edit_, SB_VERT, &info));
    EXPECT_EQ(info.nPos, first);
    // The scroll range is in lines, not pixels: 101 lines give the indices 0 to 100.
    EXPECT_EQ(info.nMax, 100);
    // The caret's line is inside the client area.
    POINTL at{};
    Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), last);
    EXPECT_GE(at.y, 0);
    EXPECT_LT(at.y, 120);
    Select(0, 0);
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 0);
}

TEST_F(RichEditTest, MouseAndKeyMessagesGoToTheParentWhenAskedFor) {
    SetText("hello");
    // Not asked for: nothing.
    Send(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(g_log.empty());
    // The return value is the previous mask, which is 0 for a new control.
    EXPECT_EQ(Send(EM_SETEVENTMASK, 0, ENM_MOUSEEVENTS), 0);
    EXPECT_EQ(Send(EM_GETEVENTMASK), ENM_MOUSEEVENTS);
    Send(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    // Only mouse events were asked for, so this character skips the parent and goes straight into
    // the text, giving "xhello".
    Send(WM_CHAR, 'x');
    EXPECT_EQ(g_log, std::vector<std::string>{"filter:" + std::to_string(WM_RBUTTONUP)});
    // A non-zero answer keeps the message from the control: the click leaves the caret.
    Select(2, 2);
    g_filterAnswer = 1;
    Send(WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(Selection().cpMin, 2);
    g_filterAnswer = 0;
    Send(WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(Selection().cpMin, 0);
    // Keys when asked for: a non-zero answer keeps the character out.
    Send(EM_SETEVENTMASK, 0, ENM_KEYEVENTS);
    g_log.clear();
    g_filterAnswer = 1;
    Send(WM_CHAR, 'x');
    g_filterAnswer = 0;
    Send(WM_CHAR, 'y');
    // Both keys are logged, since the parent is asked first and only its answer decides whether
    // the character is inserted.
    EXPECT_EQ(g_log, std::vector<std::string>(2, "filter:" + std::to_string(WM_CHAR)));
    EXPECT_EQ(Text(), "yxhello"); // the first x came before keys were asked for
}

TEST_F(RichEditTest, ReadOnlyRefusesTheUserButNotTheProgram) {
    SendMessageA(edit_, EM_SETREADONLY, TRUE, 0);
    SetText("abc");
    // Cleared after the setup, so the count below covers only the refused 'x' and the refused
    // Back, one beep each.
    gx::ClearBeepLog();
    Select(3, 3);
    Type("x");
    Send(WM_CHAR, VK_BACK);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(gx::BeepLog().size(), 2u);
    Send(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("d"));
    EXPECT_EQ(Text(), "abcd");
}

TEST_F(RichEditTest, TypingAndTheEditingKeys) {
    Send(EM_SETEVENTMASK, 0, ENM_CHANGE);
    Type("ab\rc");
    EXPECT_EQ(Text(), "ab\r\nc");
    // Four characters make four changes; the Enter counts as one although it reads back as two
    // bytes.
    EXPECT_EQ(g_log, std::vector<std::string>(4, "change"));
    struct Row {
        LONG from, to;
        UINT message;
        WPARAM key;
        const char* text;
        LONG caret;
    };
    // The rows build on each other: each starts from the text the row before it left, beginning
    // with "ab\r\nc", so their order matters.
    const Row rows[] = {
        {4, 4, WM_CHAR, VK_BACK, "ab\r\n", 3},     // Back removes the character before
        {3, 3, WM_CHAR, VK_BACK, "ab", 2},         // and a paragraph end as one
        {0, 0, WM_KEYDOWN, VK_DELETE, "b", 0},     // Delete the one after
        {1, 1, WM_KEYDOWN, VK_DELETE, "b", 1},     // nothing after the end
        {0, 1, WM_CHAR, 'z', "z", 1},              // typing replaces the selection
        {0, 1, WM_CHAR, 0x1A, "z", 1},             // control characters are not text
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        Select(r.from, r.to);
        Send(r.message, r.key);
        EXPECT_EQ(Text(), r.text);
        // The upper end is compared because the last row leaves 0 to 1 selected; for a bare caret
        // both ends are equal.
        EXPECT_EQ(Selection().cpMax, r.caret);
    }
    // The caret keys.
    SetText("one\ntwo");
    Select(5, 5);
    Send(WM_KEYDOWN, VK_HOME);
    EXPECT_EQ(Selection().cpMin, 4);
    Send(WM_KEYDOWN, VK_END);
    EXPECT_EQ(Selection().cpMin, 7);
    // From the end of "two", column 3, the caret moves to column 3 of "one", which is position 3.
    Send(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(Selection().cpMin, 3) << Selection().cpMax;
}

TEST_F(RichEditTest, ChangesNotifyInOrderOnlyWhenAskedFor) {
    SetText("abc");
    Type("x");
    EXPECT_TRUE(g_log.empty());
    Send(EM_SETEVENTMASK, 0, ENM_CHANGE);
    struct Row {
        const char* what;
        std::function<void()> act;
        size_t changes;
    };
    // The rows share one control and depend on their order. "replace" overwrites the character
    // that "selection" selected, and passes 1 as wParam so that "undo" has a step to take back. A
    // format change counts as a change although the text stays the same.
    const Row rows[] = {
        {"set text", [&] { SetText("abc"); }, 1},
        {"typing", [&] { Type("de"); }, 2},
        {"selection", [&] { Select(0, 1); }, 0},
        {"replace", [&] { Send(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("q")); }, 1},
        {"undo", [&] { Send(EM_UNDO); }, 1},
        {"format", [&] { Colour(0, 2, RGB(255, 0, 0)); }, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        g_log.clear();
        r.act();
        EXPECT_EQ(g_log.size(), r.changes);
    }
    // With updates asked for too, each change comes as EN_UPDATE, then EN_CHANGE.
    Send(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_UPDATE);
    g_log.clear();
    Type("z");
    EXPECT_EQ(g_log, (std::vector<std::string>{"update", "change"}));
}

TEST_F(RichEditTest, RunsKeepColourAndEffectsThroughEdits) {
    SetText("red green plain");
    Colour(0, 3, RGB(255, 0, 0), CFE_BOLD);
    Colour(4, 9, RGB(0, 128, 0), CFE_ITALIC);
    DWORD mask = 0;
    CHARFORMATA f = Format(0, 3, &mask);
    EXPECT_TRUE(mask & CFM_COLOR);
    EXPECT_EQ(f.crTextColor, RGB(255, 0, 0));
    EXPECT_EQ(f.dwEffects & (CFE_BOLD | CFE_ITALIC), static_cast<DWORD>(CFE_BOLD));
    // Across two runs the colour and effects are not one.
    Format(2, 6, &mask);
    // The range 2 to 6 covers the 'd' of "red", the uncoloured space and "gr", so neither colour
    // nor bold is uniform.
    EXPECT_FALSE(mask & CFM_COLOR);
    EXPECT_FALSE(mask & CFM_BOLD);
    // Typed text takes the look of the character before it; the runs after it move.
    Select(3, 3);
    Type("dd");
    EXPECT_EQ(Text(), "reddd green plain");
    f = Format(3, 5, &mask);
    EXPECT_EQ(f.crTextColor, RGB(255, 0, 0));
    // The two typed characters pushed "green" from 4-9 to 6-11 and "plain" from 10-15 to 12-17.
    f = Format(6, 11, &mask);
    EXPECT_TRUE(mask & CFM_COLOR);
    EXPECT_EQ(f.crTextColor, RGB(0, 128, 0));
    f = Format(12, 17, &mask);
    EXPECT_TRUE(f.dwEffects & CFE_AUTOCOLOR);
    // Deleting across runs joins what is left.
    Select(2, 7);
    Send(WM_CLEAR);
    // Characters 2 to 7 were "ddd g", so "re" keeps the red run and "reen" the green one, now at 2
    // to 6.
    EXPECT_EQ(Text(), "rereen plain");
    f = Format(1, 2, &mask);
    EXPECT_EQ(f.crTextColor, RGB(255, 0, 0));
    f = Format(2, 6, &mask);
    EXPECT_TRUE(mask & CFM_COLOR);
    EXPECT_EQ(f.crTextColor, RGB(0, 128, 0));
}

TEST_F(RichEditTest, UndoStepsCarryNamesAndFormattingStepsNone) {
    SetText("abc");
    EXPECT_FALSE(Send(EM_CANUNDO));
    EXPECT_FALSE(Send(EM_GETMODIFY));
    Select(3, 3);
    Type("de");
    EXPECT_TRUE(Send(EM_GETMODIFY));
    EXPECT_EQ(Send(EM_GETUNDONAME), UID_TYPING);
    Colour(0, 1, RGB(0, 0, 255));
    // A formatting step has no name of its own, so UID_UNKNOWN here does not mean that the stack
    // is empty.
    EXPECT_EQ(Send(EM_GETUNDONAME), UID_UNKNOWN);
    // The formatting step goes first, then the typing, as one step ("de" was typed as a group).
    EXPECT_TRUE(Send(EM_UNDO));
    DWORD mask = 0;
    // Format moves the selection between the two undos, which must neither add a step nor drop the
    // redo steps.
    EXPECT_TRUE(Format(0, 1, &mask).dwEffects & CFE_AUTOCOLOR);
    EXPECT_TRUE(Send(EM_UNDO));
    EXPECT_EQ(Text(), "abc");
    EXPECT_FALSE(Send(EM_CANUNDO));
    EXPECT_EQ(Send(EM_GETREDONAME), UID_TYPING);
    EXPECT_TRUE(Send(EM_REDO));
    EXPECT_EQ(Text(), "abcde");
    // The next step to redo is the unnamed formatting one; that it exists is shown by the EM_REDO
    // that follows.
    EXPECT_EQ(Send(EM_GETREDONAME), UID_UNKNOWN);
    EXPECT_TRUE(Send(EM_REDO));
    EXPECT_EQ(Format(0, 1, &mask).crTextColor, RGB(0, 0, 255));
    // Stopping the group makes each character its own step; deleting is a step of its own.
    Send(EM_EMPTYUNDOBUFFER);
    Select(5, 5);
    Type("f");
    Send(EM_STOPGROUPTYPING);
    Type("g");
    Send(WM_CHAR, VK_BACK);
    // The stack now holds three steps: typing "f", typing "g" and deleting "g". The first undo
    // brings "g" back and the second removes it as typing, leaving "abcdef".
    EXPECT_EQ(Send(EM_GETUNDONAME), UID_DELETE);
    Send(EM_UNDO);
    EXPECT_EQ(Text(), "abcdefg");
    Send(EM_UNDO);
    EXPECT_EQ(Text(), "abcdef");
    // A new change forgets what could be redone; setting the text forgets everything.
    Type("h");
    EXPECT_FALSE(Send(EM_CANREDO));
    // A replacement that cannot be undone leaves nothing to undo.
    Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("i"));
    EXPECT_FALSE(Send(EM_CANUNDO));
    Type("j");
    EXPECT_TRUE(Send(EM_CANUNDO));
    SetText("new");
    EXPECT_FALSE(Send(EM_CANUNDO));
    EXPECT_FALSE(Send(EM_GETMODIFY));
    Send(EM_SETMODIFY, TRUE);
    EXPECT_TRUE(Send(EM_GETMODIFY));
}

TEST_F(RichEditTest, FindingTextWithItsFlags) {
    SetText("Word word sword\nWORD");
    struct Row {
        LONG min, max;
        DWORD flags;
        const char* what;
        LONG found;
    };
    // The words start at 0, 5, 11 (inside "sword") and 16, and the text ends at 20. A maximum of
    // -1 means up to the end. Without FR_DOWN the search runs from the first number back to the
    // second. In the last row "Word" would need 0 to 4, which does not fit into 0 to 3.
    const Row rows[] = {
        {0, -1, FR_DOWN, "word", 0},
        {1, -1, FR_DOWN, "word", 5},
        {1, -1, FR_DOWN | FR_MATCHCASE, "WORD", 16},
        {6, -1, FR_DOWN | FR_WHOLEWORD, "word", 16},
        {6, -1, FR_DOWN, "word", 11},
        {20, 0, 0, "word", 16},            // upwards from the end
        {15, 0, FR_WHOLEWORD, "word", 5},  // upwards, whole words only
        {0, -1, FR_DOWN, "sword\r\nW", 10},  // a paragraph end matches one
        {0, -1, FR_DOWN, "none", -1},
        {0, 3, FR_DOWN, "word", -1},       // the match must end inside the range
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what + std::string(" from ") + std::to_string(r.min));
        // The result range starts at -5, so the check on cpMin passes only when the control has
        // written the match into it.
        FINDTEXTEXA find{{r.min, r.max}, r.what, {-5, -5}};
        EXPECT_EQ(Send(EM_FINDTEXTEX, r.flags, reinterpret_cast<LPARAM>(&find)), r.found);
        if (r.found >= 0) {
            EXPECT_EQ(find.chrgText.cpMin, r.found);
        }
    }
}

TEST_F(RichEditTest, TheControlsFontGivesTheLinesTheirHeightAndTheFormatsTheirFace) {
    SetText("a\nb");
    struct Row {
        LONG height;
        const char* face;
    };
    // The second font changes only the size and the third changes the face too, so a control that
    // kept an earlier font would fail.
    for (const Row& r : {Row{-12, "Courier New"}, Row{-30, "Courier New"}, Row{-20, "Arial"}}) {
        LOGFONTA lf{};
        lf.lfHeight = r.height;
        lstrcpynA(lf.lfFaceName, r.face, LF_FACESIZE);
        HFONT font = CreateFontIndirectA(&lf);
        LOGFONTA back{};
        ASSERT_EQ(GetObjectA(font, sizeof back, &back), static_cast<int>(sizeof back));
        EXPECT_STREQ(back.lfFaceName, r.face);
        Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The second line starts one line height down: the font's cell height.
        HDC dc = GetDC(edit_);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // The old font goes back into the device context before it is released, so the test font
        // can be deleted later.
        SelectObject(dc, old);
        ReleaseDC(edit_, dc);
        POINTL second{};
        Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&second), 2);
        EXPECT_EQ(second.y, tm.tmHeight);
        CHARFORMATA f{};
        f.cbSize = sizeof f;
        Send(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&f));
        EXPECT_STREQ(f.szFaceName, r.face);
        // yHeight is in twips and a negative lfHeight is in pixels. At 96 pixels per inch one
        // pixel is 1440 / 96 = 15 twips, so -12 gives 180, which is 9 points.
        EXPECT_EQ(f.yHeight, -r.height * 15);
        // The control must let go of the font before it is deleted, or it would go on drawing with
        // a dead handle.
        Send(WM_SETFONT, 0, FALSE);
        DeleteObject(font);
    }
}

TEST_F(RichEditTest, PositionsAndCharactersAtPointsAgree) {
    SetText("abc\ndefgh");
    POINTL a{}, b{}, e{};
    Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&a), 0);
    Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&b), 1);
    Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&e), 5);
    EXPECT_EQ(a.y, 0);
    EXPECT_GT(b.x, a.x);
    EXPECT_GT(e.y, a.y);
    // Covers the starts of both lines, characters within them, and 9, the end of the text (3 + 1 +
    // 5). One pixel right and down of a character's corner must map back to the same character.
    for (LONG pos : {0, 2, 4, 6, 9}) {
        POINTL p{};
        Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), pos);
        POINTL inside{p.x + 1, p.y + 1};
        EXPECT_EQ(Send(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&inside)), pos) << pos;
    }
    // Past a line's end: its end.
    POINTL far{250, a.y + 1};
    // The answer is 3, before the paragraph end, and not 4, which would be the next line's start.
    EXPECT_EQ(Send(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&far)), 3);
}

} // namespace richedit_test

namespace richedit_dialog_test {

std::vector<WORD> g_commands; // the dialog's WM_COMMAND ids

// Returns TRUE only for WM_INITDIALOG, so commands are recorded but still reported as unhandled.
INT_PTR CALLBACK DialogProc(HWND, UINT m, WPARAM wp, LPARAM) {
    if (m == WM_COMMAND) g_commands.push_back(LOWORD(wp));
    return m == WM_INITDIALOG;
}

// Keys typed through the pump into rich edits of a dialog: a multi-line one takes Tab, and Enter (as a
// paragraph end) when it wants returns; else Enter presses the default button. Escape goes to the
// dialog.
TEST(RichEditInDialogTest, MultiLineTakesTheKeysTheDialogWouldUse) {
    // The template is looked up in the module that contains DialogProc.
    HINSTANCE self = gx::ModuleFromAddress(reinterpret_cast<const void*>(&DialogProc));
    HRSRC found = FindResourceA(self, "IDD_CONTROLS_TEST", RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* tmpl = static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(self, found)));
    // A modeless dialog returns at once, which lets the test feed the keys and pump the messages
    // itself.
    HWND dialog = CreateDialogIndirectParamA(self, tmpl, nullptr, DialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    SetActiveWindow(dialog);
    struct Row {
        DWORD style;
        const char* typed;
        int key; // then pressed
        const char* text;
        std::vector<WORD> commands;
    };
    // Without ES_WANTRETURN the '\r' never reaches the text and shows up as IDOK instead. In the
    // single-line row typing goes on after that, so "b" still arrives before Escape adds IDCANCEL.
    const Row rows[] = {
        {ES_MULTILINE | ES_WANTRETURN, "a\rb", VK_ESCAPE, "a\r\nb", {IDCANCEL}},
        {ES_MULTILINE, "a\tb\r", 0, "a\tb", {IDOK}},
        {0, "a\rb", VK_ESCAPE, "ab", {IDOK, IDCANCEL}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        HWND edit = CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | r.style, 5, 5, 200,
                                    60, dialog, reinterpret_cast<HMENU>(310), nullptr, nullptr);
        ASSERT_NE(edit, nullptr);
        SetFocus(edit);
        // Cleared after the control is created and focused, so only commands caused by the keys
        // are compared.
        g_commands.clear();
        gx::TypeText(r.typed);
        if (r.key) gx::PressKey(r.key);
        // Delivers whatever is still queued before the text and the commands are read.
        gx::PumpMessages();
        char text[32] = "";
        GetWindowTextA(edit, text, sizeof text);
        EXPECT_STREQ(text, r.text);
        EXPECT_EQ(g_commands, r.commands);
        // The next row creates its control with the same id 310, so this one has to go first.
        DestroyWindow(edit);
    }
    DestroyWindow(dialog);
    // Drains messages left over from the dialog so that a later test does not receive them.
    gx::PumpMessages();
}

} // namespace richedit_dialog_test
