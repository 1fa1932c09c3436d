// The clipboard: opening, owning, handing over blocks, and the rich edit's cut, copy and paste.
#include "gxwin.h"

#include <richedit.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace clipboard_test {

// Exercises the clipboard first as a bare store of memory handles and then through the rich edit
// messages that use it. The tests put movable blocks of a chosen byte count on it, so a block may
// hold text with or without a terminating NUL, and read the result back as a handle or as the
// edit's text. Contents outlast a close, so the fixture's teardown empties the clipboard between
// tests.
HGLOBAL Block(const char* bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// Opens and closes the clipboard itself, so it must be called while no window holds it open;
// otherwise it answers "<closed>". The block is read up to a NUL, so it must contain one.
std::string ClipboardText() {
    if (!OpenClipboard(nullptr)) return "<closed>";
    std::string text;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_OVERLAPPED | ES_MULTILINE, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
        // A second window, to compete with the first for the open clipboard.
        other_ = CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        DestroyWindow(window_);
        DestroyWindow(other_);
    }
    HWND window_ = nullptr, other_ = nullptr;
};

TEST_F(ClipboardTest, OneWindowHoldsItOpenAndItOwnsWhatItIsGiven) {
    // Nothing works while it is closed.
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_TEXT, Block("x", 2)), nullptr);
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(window_));
    EXPECT_FALSE(OpenClipboard(other_));
    EXPECT_EQ(GetOpenClipboardWindow(), window_);
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), window_);
    HGLOBAL first = Block("first", 6);
    EXPECT_EQ(SetClipboardData(CF_TEXT, first), first);
    // A second block of the format replaces (and frees) the first.
    HGLOBAL second = Block("second", 7);
    SetClipboardData(CF_TEXT, second);
    // A freed handle has size 0, which shows that the clipboard owned the block.
    EXPECT_EQ(GlobalSize(first), 0u);
    EXPECT_EQ(GetClipboardData(CF_TEXT), second);
    // No Unicode form is derived from the CF_TEXT block.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    EXPECT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(CountClipboardFormats(), 1);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr); // only while open
    EXPECT_EQ(ClipboardText(), "second");
    ASSERT_TRUE(OpenClipboard(other_));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(GlobalSize(second), 0u);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(ClipboardTest, TheRichEditCutsCopiesAndPastes) {
    SetWindowTextA(window_, "one\ntwo");
    // Positions count the line break as one character: 2 to 5 covers "e", the break and "t", and
    // the copy writes the break as CR LF.
    SendMessageA(window_, EM_SETSEL, 2, 5);
    SendMessageA(window_, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), "e\r\nt");
    SendMessageA(window_, WM_CUT, 0, 0);
    EXPECT_EQ(SendMessageA(window_, EM_GETUNDONAME, 0, 0), UID_CUT);
    SendMessageA(window_, EM_SETSEL, 0, 0);
    SendMessageA(window_, WM_PASTE, 0, 0);
    EXPECT_EQ(SendMessageA(window_, EM_GETUNDONAME, 0, 0), UID_PASTE);
    // The cut left "onwo"; the paste at position 0 puts "e", the break and "t" before it.
    char text[32] = "";
    GetWindowTextA(window_, text, sizeof text);
    EXPECT_STREQ(text, "e\r\ntonwo");
    // Pasted text stops at its NUL; a block without one ends with the block.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block("ab\0cd", 5));
    CloseClipboard();
    SetWindowTextA(window_, "");
    SendMessageA(window_, WM_PASTE, 0, 0);
    GetWindowTextA(window_, text, sizeof text);
    EXPECT_STREQ(text, "ab");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block("xyz", 3));
    CloseClipboard();
    // The caret stands after the pasted "ab", so the three bytes are appended.
    SendMessageA(window_, WM_PASTE, 0, 0);
    GetWindowTextA(window_, text, sizeof text);
    EXPECT_STREQ(text, "abxyz");
    // Read-only: no cut, no paste; copy works.
    SendMessageA(window_, EM_SETREADONLY, TRUE, 0);
    SendMessageA(window_, EM_SETSEL, 0, 2);
    // The clipboard still holds "xyz" here, so a paste that got through would replace the selected
    // "ab".
    SendMessageA(window_, WM_CUT, 0, 0);
    SendMessageA(window_, WM_PASTE, 0, 0);
    GetWindowTextA(window_, text, sizeof text);
    EXPECT_STREQ(text, "abxyz");
    SendMessageA(window_, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), "ab");
}

} // namespace clipboard_test
