// CRichEditCtrl: its members over the rich edit control's messages.
#include <afxcmn.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace mfc_richedit_test {

// Runs one multiline rich edit control through a long chain of steps, each working on the text,
// selection and undo state left by the step before, so reordering them changes the expected
// numbers. ReadText feeds the stream-in step: the cookie is the address of a text pointer, which
// it advances past the bytes it copied so that a further call continues there. At the terminator
// it reports zero bytes, which ends the stream.
DWORD CALLBACK ReadText(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done) {
    auto* text = reinterpret_cast<const char**>(cookie);
    const LONG n = std::min<LONG>(bytes, static_cast<LONG>(std::strlen(*text)));
    std::memcpy(buffer, *text, static_cast<size_t>(n));
    *text += n;
    *done = n;
    return 0;
}

class RichEditCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AfxInitRichEdit2());
        ASSERT_TRUE(parent_.CreateEx(0, "#32770", "parent", WS_OVERLAPPED, RECT{0, 0, 300, 200}, nullptr, 0));
        ASSERT_TRUE(edit_.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, RECT{0, 0, 280, 150}, &parent_, 5));
    }
    // Destroying the parent also destroys its child, the edit control.
    void TearDown() override { parent_.DestroyWindow(); }
    CWnd parent_;
    CRichEditCtrl edit_;
};

TEST_F(RichEditCtrlTest, MembersSpeakTheControlsMessages) {
    edit_.SetWindowText("first\nsecond");
    EXPECT_EQ(edit_.GetLineCount(), 2);
    EXPECT_EQ(edit_.LineIndex(1), 6);
    EXPECT_EQ(edit_.LineLength(6), 6);
    EXPECT_EQ(edit_.LineFromChar(7), 1);
    EXPECT_EQ(edit_.GetTextLength(), 13);
    CString range;
    edit_.GetTextRange(4, 8, range);
    EXPECT_STREQ(range, "t\rse");
    edit_.SetSel(6, 12);
    EXPECT_STREQ(edit_.GetSelText(), "second");
    long from = 0, to = 0;
    edit_.GetSel(from, to);
    EXPECT_EQ(from, 6);
    EXPECT_EQ(to, 12);
    edit_.ReplaceSel("2nd", TRUE);
    EXPECT_EQ(edit_.GetUndoName(), UID_TYPING);
    EXPECT_TRUE(edit_.CanUndo());
    EXPECT_TRUE(edit_.Undo());
    EXPECT_EQ(edit_.GetRedoName(), UID_TYPING);
    EXPECT_TRUE(edit_.Redo());
    CString text;
    edit_.GetWindowText(text);
    EXPECT_STREQ(text, "first\r\n2nd");

    // Formats of the selection.
    edit_.SetSel(0, 5);
    CHARFORMATA f{};
    f.dwMask = CFM_COLOR | CFM_BOLD;
    f.dwEffects = CFE_BOLD;
    f.crTextColor = RGB(0, 0, 200);
    EXPECT_TRUE(edit_.SetSelectionCharFormat(f));
    CHARFORMATA back{};
    const DWORD mask = edit_.GetSelectionCharFormat(back);
    EXPECT_TRUE(mask & CFM_COLOR);
    EXPECT_EQ(back.crTextColor, RGB(0, 0, 200));
    EXPECT_TRUE(back.dwEffects & CFE_BOLD);
    EXPECT_EQ(edit_.GetUndoName(), UID_UNKNOWN);

    // Streaming in at the caret; positions and characters agree.
    edit_.SetSel(-1, -1);
    // The text length is 5 + 2 + 3 = 10; taking off one for the single CR LF gives position 9, the
    // end of the text.
    const LONG end = edit_.GetTextLength() - 1;
    edit_.SetSel(end, end);
    const char* more = "\r\nthird";
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&more), 0, ReadText};
    // Seven bytes are streamed, but the CR LF fills one position, so 6 is returned.
    EXPECT_EQ(edit_.StreamIn(SF_TEXT | SFF_SELECTION, es), 6);
    EXPECT_EQ(edit_.GetLineCount(), 3);
    const CPoint at = edit_.GetCharPos(edit_.LineIndex(2));
    EXPECT_EQ(edit_.CharFromPos(CPoint(at.x + 1, at.y + 1)), edit_.LineIndex(2));
    EXPECT_EQ(edit_.SetEventMask(ENM_CHANGE | ENM_MOUSEEVENTS), 0u);
    EXPECT_EQ(edit_.GetEventMask(), static_cast<DWORD>(ENM_CHANGE | ENM_MOUSEEVENTS));
    edit_.SetModify(FALSE);
    EXPECT_FALSE(edit_.GetModify());
}

} // namespace mfc_richedit_test
