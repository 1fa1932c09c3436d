// Edit, button and check-box fields in a dialog of the tests' own template, typed into key by key as
// a user types, the pump run after each key.
#include "ui/editfields.h"

#include "uitest.h"

#include <gtest/gtest.h>
#include <gxwin.h>

#include <string>
#include <vector>

namespace editfields_test {

// Shared log of what reached the dialog, in the order it was handled: a message number or
// "setfocus", a colon, then wParam or the control's id. It outlives the fixture, so SetUp and
// Attach empty it and a comparison covers just what came after the last clearing.
std::vector<std::string> g_parent;

class CEditsDialog : public CDialog {
public:
    LRESULT OnModified(WPARAM wParam, LPARAM) { return Log("1125", wParam); }
    LRESULT OnCommitted(WPARAM wParam, LPARAM) { return Log("1124", wParam); }
    // Notes the control whose notification code is 0x100 and then lets CDialog route the command
    // as usual, so the log doesn't change what the dialog does with it.
    BOOL OnCmdMsg(UINT nID, int nCode, LRESULT* pResult) override {
        if (nCode == 0x100) g_parent.push_back("setfocus:" + std::to_string(nID));
        return CDialog::OnCmdMsg(nID, nCode, pResult);
    }

protected:
    // The 1 returned here becomes the result of the message that the sending field sees.
    LRESULT Log(const std::string& what, WPARAM wParam) {
        g_parent.push_back(what + ":" + std::to_string(wParam));
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEditsDialog, CDialog)
ON_MESSAGE(WM_FRM_MODIFIED, &CEditsDialog::OnModified)
ON_MESSAGE(WM_FRM_COMMITTED, &CEditsDialog::OnCommitted)
END_MESSAGE_MAP()

class EditFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Pumped before the logs are cleared: messages still queued from an earlier test would
        // otherwise be handled later and add entries to logs this test expects to be empty.
        gx::PumpMessages();
        g_parent.clear();
        gx::ClearMessageBoxLog();
        gx::ClearBeepLog();
        uitest::CreateTestDialog(dialog_, "IDD_UI_EDITS");
        if (HasFatalFailure()) return;
    }
    // The focus is taken away while the dialog still exists. The last pump comes after the
    // destruction, so that whatever it queued isn't left for the next test.
    void TearDown() override {
        ::SetFocus(nullptr);
        dialog_.DestroyWindow();
        CWnd::DeleteTempMap();
        gx::PumpMessages();
    }
    // Ties the field object to the template's control and gives it the focus, which Type depends
    // on. Attaching and focusing may themselves notify the parent, hence the pump and then the
    // clearing. A failed assertion leaves only this helper; the calling test goes on.
    void Attach(CWnd& field, int id) {
        ASSERT_TRUE(field.SubclassDlgItem(static_cast<UINT>(id), &dialog_));
        field.SetFocus();
        gx::PumpMessages();
        g_parent.clear();
        gx::ClearMessageBoxLog();
    }
    // With a pump after each character, a field judges a key against the text the previous key
    // left. In "1-" the 1 is already in the edit when the minus is checked.
    static void Type(const char* text) {
        for (const char* c = text; *c; ++c) {
            gx::TypeText(std::string(1, *c));
            gx::PumpMessages();
        }
    }
    static std::string Text(CWnd& w) {
        CString text;
        w.GetWindowText(text);
        return text.GetString();
    }
    // Start and end of the selection; equal numbers mean a bare caret.
    static std::pair<int, int> Sel(CEdit& edit) {
        int s = 0, e = 0;
        edit.GetSel(s, e);
        return {s, e};
    }
    // Reading also empties the log, so each call returns the boxes shown since the last clearing,
    // and a second call straight after it returns none.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const auto& box : gx::MessageBoxLog())
            texts.push_back(box.text);
        gx::ClearMessageBoxLog();
        return texts;
    }
    CEditsDialog dialog_;
};

TEST_F(EditFieldsTest, IntegerRefusesKeysAndReportsBounds) {
    CEditInt count;
    Attach(count, 201);
    Type("x");
    EXPECT_EQ(Text(count), "");
    EXPECT_EQ(gx::BeepLog(), std::vector<UINT>{0xFFFFFFFF});
    // A minus alone is no integer yet, but it can begin one, so the key is taken.
    Type("-");
    EXPECT_EQ(Text(count), "-");
    count.SetText("");
    g_parent.clear();
    Type("1-");
    EXPECT_EQ(Text(count), "1");
    EXPECT_EQ(Sel(count), std::make_pair(1, 1));
    // One box for everything typed since Attach, although both the x and the second minus were
    // refused.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please enter an integer in 'Count:'."});
    EXPECT_EQ(g_parent, std::vector<std::string>{"1125:201"});

    count.SetBounds(1, 10);
    Type("1");
    // Typing isn't held to the bounds: 11 is over 10, yet the key is taken. Commit is what fails,
    // and it brings the focus back to the field.
    EXPECT_EQ(Text(count), "11");
    ::SetFocus(nullptr);
    EXPECT_FALSE(count.Commit());
    EXPECT_EQ(::GetFocus(), count.GetSafeHwnd());
    const std::string bounds = "'Count:' value isn't in bounds. Please enter an integer in bounds from 1 to 10.";
    EXPECT_EQ(Boxes(), std::vector<std::string>{bounds});
    count.SetSel(2, 2); // the focus came back with all selected
    Type("+"); // refused: the error flag stays, so the bounds come again
    EXPECT_EQ(Text(count), "11");
    EXPECT_EQ(Boxes(), std::vector<std::string>{bounds});
    count.SetText("7");
    EXPECT_FALSE(count.IsNull());
    // Set by hand because SetText counts as loading, not as a change by the user, and the test
    // wants the 7 committed as an edit.
    count.m_modified = 1;
    EXPECT_TRUE(count.Commit());
    EXPECT_EQ(count.m_value, 7);
}

TEST_F(EditFieldsTest, RefusedKeyPutsTheCaretBackInTheEditsOwnFont) {
    // The edit shows the dialog's face, narrower than the system font: the caret's place is measured
    // in the edit's font.
    CEditInt count;
    Attach(count, 201);
    Type("1235");
    count.SetSel(3, 3);
    Type("4");
    // The 4 went in at position 3, so the remembered caret is 3 + 1. The refused minus must bring
    // the caret back to this place.
    EXPECT_EQ(count.m_caretPos, 4);
    Type("-");
    EXPECT_EQ(Text(count), "12345");
    EXPECT_EQ(Sel(count), std::make_pair(4, 4));
    // One more key proves the caret's place in the text: at 4 the 9 gives 123495, at the end it
    // would give 123459.
    Type("9");
    EXPECT_EQ(Text(count), "123495");
}

TEST_F(EditFieldsTest, DateKeepsItsSeparatorsAndChecksTheDay) {
    CEditDate date;
    Attach(date, 203);
    Type("3");
    // Both dots appear with the first digit and the caret stays before them, so the second digit
    // still belongs to the day.
    EXPECT_EQ(Text(date), "3..");
    EXPECT_EQ(Sel(date), std::make_pair(1, 1));
    Type("1");
    EXPECT_EQ(Text(date), "31..");
    // Two digits complete the day and the caret steps over the dot, from 2 to 3. The month does
    // the same, from 5 to 6.
    EXPECT_EQ(Sel(date), std::make_pair(3, 3));
    Type("12");
    EXPECT_EQ(Sel(date), std::make_pair(6, 6));
    Type("2009");
    EXPECT_EQ(Text(date), "31.12.2009");
    EXPECT_TRUE(date.Commit());
    EXPECT_EQ(date.m_value.m_day, 31);
    EXPECT_EQ(date.m_value.m_month, 12);
    EXPECT_EQ(date.m_value.m_year, 2009);
    EXPECT_TRUE(Boxes().empty());

    date.SetText("");
    Type("32");
    // There is no day 32, so its two digits are left selected and the next key would replace them.
    EXPECT_EQ(Sel(date), std::make_pair(0, 2));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please enter a date in 'Date:'."});

    struct Case {
        const char* text;
        bool valid;
        int year;
    };
    // A two-digit year counts from 1900: 09 gives 1909, and 29.2.00 fails because 1900 was no leap
    // year, while 2000 was one.
    for (const Case& c : {Case{"1.1.09", true, 1909}, Case{"31.2.2009", false, 0}, Case{"29.2.2008", true, 2008},
                          Case{"29.2.2000", true, 2000}, Case{"29.2.1900", false, 0}, Case{"29.2.00", false, 0},
                          Case{"30.4.2010", true, 2010}, Case{"31.4.2010", false, 0}, Case{"0.1.2000", false, 0},
                          Case{"1..2000", false, 0}}) {
        // Each case starts from a null value, so a date left by an earlier valid case can't hide a
        // failed one that wrote something.
        date.CDateD::SetNull(1);
        EXPECT_EQ(date.Validate(c.text) != 0, c.valid) << c.text;
        if (c.valid)
            EXPECT_EQ(date.m_value.m_year, c.year) << c.text;
        else
            EXPECT_TRUE(date.CDateD::IsNull()) << c.text; // the value keeps what it had
    }
}

TEST_F(EditFieldsTest, TimeAndBankFields) {
    CEditTime time;
    Attach(time, 204);
    Type("7");
    EXPECT_EQ(Text(time), "7:");
    EXPECT_EQ(Sel(time), std::make_pair(1, 1));
    time.SetText("");
    // The field puts in a colon by itself, yet a typed one isn't doubled.
    Type("07:5");
    EXPECT_EQ(Text(time), "07:5");
    Type("9");
    EXPECT_EQ(Text(time), "07:59");
    EXPECT_TRUE(time.Commit());
    EXPECT_EQ(time.m_value.m_minute, 59);
    time.SetText("");
    Type("24");
    EXPECT_EQ(Sel(time), std::make_pair(0, 2));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please enter a time value in 'Time:'."});

    CEditBank bank;
    Attach(bank, 205);
    bank.SetText("12345678");
    // The dashes are for display only: the eight digits are shown in groups of 3, 3 and 2, and
    // GetText returns them bare.
    EXPECT_EQ(Text(bank), "123-456-78");
    CString value;
    EXPECT_TRUE(bank.GetText(value));
    EXPECT_STREQ(value, "12345678");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EditFieldsTest, RealAcceptsSignsOnlyAroundItsExponent) {
    CEditFloat scale;
    Attach(scale, 202);
    struct Case {
        const char* text;
        bool taken;
    };
    // A text counts as taken when it arrives whole and without a box. 1e5 is refused even though
    // the C library would read it as a number.
    for (const Case& c : {Case{"1.5e-3", true}, Case{"-1.5e+3", true}, Case{"1e5", false}, Case{"1.5-", false},
                          Case{"--1", false}}) {
        scale.SetText("");
        Type(c.text);
        EXPECT_EQ(Text(scale) == c.text, c.taken) << c.text;
        EXPECT_EQ(Boxes().empty(), c.taken) << c.text;
    }
    scale.SetText("");
    Type("1.5e-3");
    EXPECT_TRUE(scale.Commit());
    EXPECT_DOUBLE_EQ(scale.m_value, 0.0015);
    scale.SetReal(2.5, "%.2f");
    EXPECT_STREQ(scale.m_format, "%.2f");
    EXPECT_DOUBLE_EQ(scale.m_value, 2.5);
    EXPECT_EQ(Text(scale), "2.50");
    // The text SetReal wrote must pass the field's own check, so that a loaded value can be
    // committed again.
    EXPECT_TRUE(scale.Validate(scale.m_displayText));
}

TEST_F(EditFieldsTest, TextLongerThanTheLimitIsClearedAndReported) {
    CEditStr name;
    Attach(name, 206);
    name.SetLimit(10);
    name.SetText("123456789012");
    // Twelve characters against a limit of ten: the text is dropped whole, not cut to the first
    // ten.
    EXPECT_EQ(Text(name), "");
    EXPECT_TRUE(name.IsNull());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please enter a text in 'Name:'."});
    name.SetText("fits");
    EXPECT_EQ(Text(name), "fits");
    EXPECT_TRUE(g_parent.empty()); // loading is no change of the user's
}

TEST_F(EditFieldsTest, GridEditorsAreMadeShownAndHidden) {
    CEditStrUpper upper;
    ASSERT_TRUE(upper.Create(&dialog_));
    EXPECT_EQ(upper.GetDlgCtrlID(), 1);
    // WS_VISIBLE isn't among these bits: the editor is made hidden, and ShowAt makes it visible.
    EXPECT_EQ(upper.CWnd::GetStyle(), 0x40800088u);
    EXPECT_EQ(upper.SendMessage(WM_GETFONT), dialog_.SendMessage(WM_GETFONT));
    EXPECT_TRUE(upper.SendMessage(WM_GETDLGCODE) & DLGC_WANTALLKEYS);
    upper.SetText("abc");
    EXPECT_EQ(Text(upper), "ABC");
    upper.ShowAt(5, 5, 50, 12, FALSE);
    // The whole text is selected on showing, so the first key typed replaces it.
    EXPECT_EQ(Sel(upper), std::make_pair(0, 3));
    EXPECT_TRUE(upper.CWnd::GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(upper.Create(&dialog_)); // made already

    CEditInt count;
    ASSERT_TRUE(count.Create(&dialog_));
    count.SetBounds(1, 10);
    count.ShowAt(5, 20, 50, 12, FALSE);
    // No SetFocus comes before this, so the keys arrive only because ShowAt has moved the focus to
    // the editor.
    Type("11");
    // 11 is outside 1 to 10, so Hide refuses and the editor stays on screen with the bad text.
    EXPECT_FALSE(count.Hide());
    EXPECT_TRUE(count.CWnd::GetStyle() & WS_VISIBLE);
    gx::ClearMessageBoxLog();
}

TEST_F(EditFieldsTest, CheckBoxesAndButtons) {
    CCheckBoxFrm both, one;
    Attach(both, 208);
    Attach(one, 209);
    both.LoadValue(CIntD(2));
    one.LoadValue(CIntD(2));
    // The same 2 shows as indeterminate in the first box and as unchecked in the second, but both
    // values become null.
    EXPECT_EQ(both.SendMessage(BM_GETCHECK), BST_INDETERMINATE);
    EXPECT_EQ(one.SendMessage(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_TRUE(both.CIntD::IsNull());
    EXPECT_TRUE(one.CIntD::IsNull());
    EXPECT_FALSE(both.IsUnchecked());

    both.SendMessage(BM_CLICK); // indeterminate: unchecked, value 0
    EXPECT_EQ(both.SendMessage(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(both.m_value, 0);
    EXPECT_FALSE(both.CIntD::IsNull());
    one.LoadValue(CIntD(1));
    EXPECT_EQ(one.SendMessage(BM_GETCHECK), BST_CHECKED);
    one.SetState(5);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Illegal value in a CHECKBOX 'One'."});
    gx::PumpMessages();
    // The click is the only thing the parent hears of. Loading values and the refused state 5 add
    // nothing, even after the pump.
    EXPECT_EQ(g_parent, std::vector<std::string>{"1125:208"});

    CButtonFrm apply;
    Attach(apply, 210);
    EXPECT_EQ(apply.m_parentWnd, dialog_.GetSafeHwnd());
    ::SetFocus(nullptr);
    g_parent.clear();
    apply.SetFocus();
    // Compared without a pump: the focus notification is sent directly, not queued.
    EXPECT_EQ(g_parent, std::vector<std::string>{"setfocus:210"});
}

} // namespace editfields_test
