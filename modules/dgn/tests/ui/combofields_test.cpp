// Combo-box fields in a dialog of the tests' own template: completion of typed text, the list-only
// mode, owner-drawn heights and drop state, and Enter in the combo box's edit.
#include "ui/combofields.h"

#include "uitest.h"

#include <gtest/gtest.h>
#include <gxwin.h>

#include <string>
#include <vector>

namespace combofields_test {

// Drives CCBFrm combo fields with simulated keys and checks their text, selection, heights and
// drop state. A field attaches to a control of the test dialog, or is created as its child, and
// what it reports to the dialog is appended to this log as short strings. The tests then count
// entries or compare their positions. The log is shared by all the tests, so it is emptied in
// SetUp and again wherever earlier focus changes or typing would blur a count.
std::vector<std::string> g_dialog;

class CCombosDialog : public CDialog {
public:
    LRESULT OnModified(WPARAM wParam, LPARAM) { return Log("1125", wParam); }
    LRESULT OnConfirmed(WPARAM wParam, LPARAM) { return Log("1127", wParam); }
    LRESULT OnComboEnter(WPARAM wParam, LPARAM) { return Log("1129", wParam); }
    // Logs the command as id/code, then lets the base class route it as usual, so watching does
    // not change the behaviour.
    BOOL OnCmdMsg(UINT nID, int nCode, LRESULT* pResult) override {
        g_dialog.push_back("command:" + std::to_string(nID) + "/" + std::to_string(nCode));
        return CDialog::OnCmdMsg(nID, nCode, pResult);
    }

protected:
    LRESULT Log(const std::string& what, WPARAM wParam) {
        g_dialog.push_back(what + ":" + std::to_string(wParam));
        return 1;
    }
    // Leaves out the base call, so the dialog stays open and a stray Enter shows up only as an
    // "ok" entry.
    void OnOK() override { g_dialog.push_back("ok"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCombosDialog, CDialog)
ON_MESSAGE(WM_FRM_MODIFIED, &CCombosDialog::OnModified)
ON_MESSAGE(WM_FRM_CONFIRMED, &CCombosDialog::OnConfirmed)
ON_MESSAGE(WM_FRM_COMBOENTER, &CCombosDialog::OnComboEnter)
END_MESSAGE_MAP()

class ComboFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drains messages still queued before the logs are emptied; the other order could let them
        // write into this test's logs.
        gx::PumpMessages();
        g_dialog.clear();
        gx::ClearMessageBoxLog();
        gx::ClearBeepLog();
        uitest::CreateTestDialog(dialog_, "IDD_UI_COMBOS");
        if (HasFatalFailure()) return;
    }
    void TearDown() override {
        ::SetFocus(nullptr);
        dialog_.DestroyWindow();
        CWnd::DeleteTempMap();
        gx::PumpMessages();
    }
    void Attach(CCBFrm& field, int id, std::initializer_list<const char*> items) {
        ASSERT_TRUE(field.SubclassDlgItem(static_cast<UINT>(id), &dialog_));
        ASSERT_NE(field.m_edit.GetSafeHwnd(), nullptr);
        for (const char* item : items)
            field.AddString(item);
        field.SetFocus();
        gx::PumpMessages();
        // Taking the focus may already have logged commands. Clearing last means an exact count
        // covers only what the test does next.
        g_dialog.clear();
    }
    // Sends one character at a time and pumps after each, so completion has run before the next
    // character replaces the selected tail.
    static void Type(const char* text) {
        for (const char* c = text; *c; ++c) {
            gx::TypeText(std::string(1, *c));
            gx::PumpMessages();
        }
    }
    static void Press(int key) {
        gx::PressKey(key);
        gx::PumpMessages();
    }
    static std::string Text(CWnd& w) {
        CString text;
        w.GetWindowText(text);
        return text.GetString();
    }
    static std::pair<int, int> Sel(CCBFrm& combo) {
        int s = 0, e = 0;
        combo.m_edit.GetSel(s, e);
        return {s, e};
    }
    CCombosDialog dialog_;
};

TEST_F(ComboFieldsTest, FreeTextCompletesAgainstTheList) {
    CCBFrm kind;
    Attach(kind, 301, {"Abc", "Abd"});
    Type("ab");
    EXPECT_EQ(Text(kind), "Abc");
    // Both items begin with "ab", and the first one wins. The two typed characters stay unselected
    // and the completed "c" is selected, hence 2 to 3.
    EXPECT_EQ(Sel(kind), std::make_pair(2, 3));
    EXPECT_EQ(kind.GetCurSel(), 0);
    EXPECT_STREQ(kind.m_displayText, "Abc");
    // Two characters were typed but the change is reported once.
    EXPECT_EQ(std::count(g_dialog.begin(), g_dialog.end(), "1125:301"), 1);
    EXPECT_TRUE(kind.Commit());

    // A text of no item stays as typed, and so does one set.
    kind.SetText("Other");
    EXPECT_EQ(Text(kind), "Other");
    EXPECT_EQ(kind.GetCurSel(), -1);
    EXPECT_FALSE(kind.IsNull());
    kind.SetText("abd");
    EXPECT_EQ(kind.GetCurSel(), 1);
    EXPECT_TRUE(gx::MessageBoxLog().empty());
}

TEST_F(ComboFieldsTest, ListOnlyKeepsTheLongestPrefixOfAnItem) {
    CCBFrm font(FALSE, TRUE);
    Attach(font, 302, {"Arial", "Courier"});
    Type("Arx");
    EXPECT_EQ(Text(font), "Arial");
    // No item begins with "Arx", so the "x" is dropped and the completion of "Ar" stands: five
    // characters with the last three selected.
    EXPECT_EQ(Sel(font), std::make_pair(2, 5));
    EXPECT_STREQ(font.m_displayText, "Arial");
    EXPECT_TRUE(gx::BeepLog().empty());

    font.SetWindowText(""); // the edit emptied without a change of the field
    // From an empty edit "x" matches nothing and there is no shorter prefix to fall back on, so
    // the field's last text returns with one beep.
    Type("x");
    EXPECT_EQ(Text(font), "Arial");
    EXPECT_EQ(gx::BeepLog(), std::vector<UINT>{0xFFFFFFFF});

    // Unlike typing, setting a text outside the list raises a message and leaves the field empty
    // with no selection.
    font.SetText("Times");
    const auto boxes = gx::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Illegal value in a COMBOBOX 'Font:'.");
    EXPECT_TRUE(font.m_displayText.IsEmpty());
    EXPECT_EQ(font.GetCurSel(), -1);
}

TEST_F(ComboFieldsTest, OwnerDrawnHeightsFollowTheFont) {
    CCBFrm small, large;
    ASSERT_TRUE(small.SubclassDlgItem(303, &dialog_));
    EXPECT_EQ(small.SendMessage(CB_GETITEMHEIGHT, 0), 13);
    // Index -1 asks for the height of the closed part instead of a list item.
    EXPECT_EQ(small.SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)), 19);

    LOGFONTA lf{};
    lf.lfHeight = 16;
    lstrcpynA(lf.lfFaceName, "MS Sans Serif", LF_FACESIZE);
    HFONT font = CreateFontIndirectA(&lf);
    // The font goes to the plain control before the field attaches, so the heights read below come
    // from a field that met this font from the start.
    dialog_.GetDlgItem(304)->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font));
    ASSERT_TRUE(large.SubclassDlgItem(304, &dialog_));
    EXPECT_EQ(large.SendMessage(CB_GETITEMHEIGHT, 0), 16);
    EXPECT_EQ(large.SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)), 24);
    // The window goes first because a font must outlive the control that uses it.
    large.DestroyWindow();
    DeleteObject(font);
}

TEST_F(ComboFieldsTest, OwnerDrawnListChoiceSynchronisesAndConfirms) {
    static const char* const kItems[] = {"Arial", "Courier"};
    CCBFrm face;
    ASSERT_TRUE(face.SubclassDlgItem(303, &dialog_));
    for (const char* item : kItems)
        face.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    face.SetFocus();
    Type("C");
    EXPECT_EQ(Text(face), "Courier");
    EXPECT_EQ(face.GetCurSel(), 1);
    g_dialog.clear();

    Press(VK_F4);
    EXPECT_EQ(face.m_dropState, 1);
    Press(VK_UP); // drawn while dropped: the list follows the edit's text again
    EXPECT_EQ(face.m_dropState, 2);
    EXPECT_EQ(face.GetCurSel(), 1);
    Press(VK_RETURN);
    EXPECT_EQ(face.m_dropState, 0);
    EXPECT_EQ(face.GetDroppedState(), FALSE);
    // Gives the position of the first matching entry, or the log's size when there is none. That
    // is why a comparison with the size proves that an entry exists.
    const auto at = [&](const std::string& what) {
        return std::find(g_dialog.begin(), g_dialog.end(), what) - g_dialog.begin();
    };
    EXPECT_LT(at("command:303/9"), at("command:303/8")); // selection ended, then closed up
    EXPECT_LT(at("command:303/8"), static_cast<long>(g_dialog.size()));
    EXPECT_LT(at("1127:303"), static_cast<long>(g_dialog.size()));
    EXPECT_EQ(std::count(g_dialog.begin(), g_dialog.end(), "ok"), 0);
}

TEST_F(ComboFieldsTest, EnterInTheEditConfirmsWithoutClosingTheDialog) {
    CCBFrm kind;
    Attach(kind, 301, {"Abc"});
    Press(VK_RETURN);
    EXPECT_EQ(std::count(g_dialog.begin(), g_dialog.end(), "1127:301"), 1);
    EXPECT_EQ(std::count(g_dialog.begin(), g_dialog.end(), "1129:301"), 1);
    // The edit answers as a default push button (checked below), so the dialog manager turns Enter
    // into the edit's own command instead of IDOK.
    EXPECT_EQ(std::count(g_dialog.begin(), g_dialog.end(), "command:1001/0"), 1); // the edit's own click
    EXPECT_EQ(std::count(g_dialog.begin(), g_dialog.end(), "ok"), 0);
    EXPECT_TRUE(kind.m_edit.SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON);
}

TEST_F(ComboFieldsTest, GridEditorOverTheComboBox) {
    CCBFrm cell(TRUE, FALSE);
    ASSERT_TRUE(cell.Create(&dialog_));
    EXPECT_EQ(cell.GetDlgCtrlID(), 1);
    // Visibility is masked out here and checked after ShowAt and Hide; any other extra or missing
    // style bit fails.
    EXPECT_EQ(cell.CWnd::GetStyle() & ~WS_VISIBLE, 0x40200042u);
    ASSERT_NE(cell.m_edit.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(cell.m_edit.CWnd::GetStyle() & ES_UPPERCASE);
    // Asking for all keys keeps the dialog manager from taking Tab, Enter and the arrows away from
    // the cell editor.
    EXPECT_TRUE(cell.m_edit.SendMessage(WM_GETDLGCODE) & DLGC_WANTALLKEYS);
    cell.AddString("ONE");
    cell.SetText("ONE");
    // The calls go to the edit, but the whole combo box is shown and hidden. The height of 17
    // becomes that of the closed part, and all of "ONE" is selected so that typing replaces it.
    cell.m_edit.ShowAt(10, 10, 80, 17, FALSE);
    EXPECT_EQ(cell.SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)), 17);
    EXPECT_TRUE(cell.CWnd::GetStyle() & WS_VISIBLE);
    EXPECT_EQ(::GetFocus(), cell.m_edit.GetSafeHwnd());
    EXPECT_EQ(Sel(cell), std::make_pair(0, 3));
    EXPECT_TRUE(cell.m_edit.Hide());
    EXPECT_FALSE(cell.CWnd::GetStyle() & WS_VISIBLE);
}

} // namespace combofields_test
