// List fields in a dialog of the tests' own template: filling from an item source at once and on the
// fill timer, selection by text and by user, the messages to the parent, and the keyboard hand-over
// of in-cell editors.
#include "ui/editfrm.h"

#include "uitest.h"

#include <gtest/gtest.h>
#include <gxwin.h>

#include <string>
#include <vector>

namespace fields_test {

// Each entry is a text, a colon and wParam, in the order handled. Posted messages show up only
// after a pump, sent ones at once, so where a test pumps before comparing matters.
std::vector<std::string> g_parent; // what the dialog was told

class CFieldsDialog : public CDialog {
public:
    LRESULT OnField(WPARAM wParam, LPARAM) { return Log("1125", wParam); }
    LRESULT OnCommitted(WPARAM wParam, LPARAM) { return Log("1124", wParam); }
    LRESULT OnDelete(WPARAM wParam, LPARAM) { return Log("1131", wParam); }
    LRESULT OnGridKey(WPARAM wParam, LPARAM) { return Log("1137", wParam); }
    // The key flags and both coordinates go into the text itself, so Log gets a plain 0: flags 2
    // at 8,9 are logged as "rbutton2@8,9:0".
    LRESULT OnRight(WPARAM wParam, LPARAM lParam) {
        return Log("rbutton" + std::to_string(wParam) + "@" + std::to_string(LOWORD(lParam)) + "," +
                       std::to_string(HIWORD(lParam)),
                   0);
    }

protected:
    LRESULT Log(const std::string& what, WPARAM wParam) {
        g_parent.push_back(what + ":" + std::to_string(wParam));
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFieldsDialog, CDialog)
ON_MESSAGE(WM_FRM_MODIFIED, &CFieldsDialog::OnField)
ON_MESSAGE(WM_FRM_COMMITTED, &CFieldsDialog::OnCommitted)
ON_MESSAGE(WM_FRM_DELETE, &CFieldsDialog::OnDelete)
ON_MESSAGE(WM_FRM_GRIDKEY, &CFieldsDialog::OnGridKey)
ON_MESSAGE(WM_RBUTTONDOWN, &CFieldsDialog::OnRight)
END_MESSAGE_MAP()

// A list whose first fill stops after ten rows, so that the rest comes on the fill timer.
class CSlowList : public CLBFrm {
public:
    // A negative count asks for the whole source. The first such call is cut to ten rows and
    // returns the base's answer for ten, which leaves the list unfinished; later calls pass
    // through with the count they were given.
    BOOL FillRows(int nCount) override {
        if (nCount < 0 && first_) {
            first_ = false;
            return CLBFrm::FillRows(10);
        }
        return CLBFrm::FillRows(nCount);
    }

private:
    // Cleared once and not set again, so a second Refill of the same object isn't cut short.
    bool first_ = true;
};

class FieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_parent.clear();
        gx::ClearMessageBoxLog();
        gx::PumpMessages();
        uitest::CreateTestDialog(dialog_, "IDD_UI_FIELDS");
        if (HasFatalFailure()) return;
        // Row i holds the text "row i" first and the number i * 10 second. The order of the two
        // Add calls matters: the list shows the first column and keeps the second as item data.
        for (int i = 0; i < 100; ++i) {
            auto* row = new CRecordD;
            auto* text = new CStringD;
            text->Set(("row " + std::to_string(i)).c_str());
            row->Add(text);
            row->Add(new CIntD(i * 10));
            rows_.Add(row);
        }
    }
    void TearDown() override {
        dialog_.DestroyWindow();
        CWnd::DeleteTempMap();
        gx::PumpMessages();
    }
    // Only connects the list; nothing is filled until the test calls Refill. The list keeps a
    // pointer to rows_, a member of the fixture, which outlives the test's local lists.
    void Attach(CLBFrm& field, int id) {
        ASSERT_TRUE(field.SubclassDlgItem(static_cast<UINT>(id), &dialog_));
        field.m_pSource = &rows_;
    }
    CFieldsDialog dialog_;
    CRecordDArray rows_;
};

TEST_F(FieldsTest, RefillFillsAHundredRowsAtOnce) {
    CLBFrm list;
    Attach(list, 101);
    list.Refill();
    EXPECT_EQ(list.GetCount(), 100);
    // Zero means that no fill timer is running. The clock moved on by 1000 with nothing to pump
    // confirms it.
    EXPECT_EQ(list.m_fillTimer, 0);
    EXPECT_EQ(list.m_flag, 1);
    EXPECT_EQ(list.GetItemData(7), 70u);
    gx::AdvanceClock(1000);
    EXPECT_EQ(gx::PumpMessages(), 0);

    // Item data and values find each other.
    EXPECT_EQ(list.FindData(-1, 990), 99);
    // The search starts after row 5, runs to the end and goes on from the top, where row 3 holds
    // 30.
    EXPECT_EQ(list.FindData(5, 30), 3); // wraps
    CString text;
    list.TextOfValue(CIntD(420), text);
    EXPECT_STREQ(text, "row 42");
    list.SelectValue(CIntD(420));
    EXPECT_EQ(list.GetCurSel(), 42);
    EXPECT_STREQ(list.m_displayText, "row 42");
    // The caller owns the returned object and must delete it. With nothing selected the result is
    // still an object, holding null, so it has to be deleted as well.
    CIntD* selected = list.GetSelectedData();
    EXPECT_EQ(selected->GetOrZero(), 420);
    delete selected;
    list.SelectValue(CIntD());
    EXPECT_EQ(list.GetCurSel(), -1);
    selected = list.GetSelectedData();
    EXPECT_TRUE(selected->IsNull());
    delete selected;

    // Without an item source nothing is added and the source counts as exhausted.
    CLBFrm empty;
    ASSERT_TRUE(empty.SubclassDlgItem(102, &dialog_));
    EXPECT_TRUE(empty.FillRows(-1));
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST_F(FieldsTest, FillTimerAddsBatchesOnTheVirtualClockUntilTheSourceEnds) {
    // Two lists share the clock, which shows that each one fills on its own timer and stops it by
    // itself.
    CSlowList list, other;
    Attach(list, 101);
    Attach(other, 102);
    list.Refill();
    EXPECT_EQ(list.GetCount(), 10);
    const int id = list.m_fillTimer;
    EXPECT_EQ(id, LastFillTimerId());
    other.Refill();
    // The timer ids are handed out in sequence across the lists, so two boxes filling at once
    // don't answer to the same id.
    EXPECT_EQ(other.m_fillTimer, id + 1);

    // Another box's id changes nothing.
    list.SendMessage(WM_TIMER, static_cast<WPARAM>(id + 1));
    EXPECT_EQ(list.GetCount(), 10);
    // The interval is 250: nothing may come at 249, and one more unit brings the batch.
    gx::AdvanceClock(249);
    gx::PumpMessages();
    EXPECT_EQ(list.GetCount(), 10);
    gx::AdvanceClock(1);
    gx::PumpMessages();
    // The batch is 30 rows, so the count goes 10, 40, 70, 100 and the third tick reaches the end
    // of the source.
    EXPECT_EQ(list.GetCount(), 40);
    EXPECT_EQ(other.GetCount(), 40);
    gx::AdvanceClock(250);
    gx::PumpMessages();
    gx::AdvanceClock(250);
    gx::PumpMessages();
    EXPECT_EQ(list.GetCount(), 100);
    EXPECT_EQ(list.m_fillTimer, 0);
    gx::AdvanceClock(250);
    EXPECT_EQ(gx::PumpMessages(), 0); // both timers were killed
    EXPECT_EQ(other.GetCount(), 100);
    EXPECT_TRUE(gx::MessageBoxLog().empty());
}

TEST_F(FieldsTest, UnknownTextIsReportedWithTheLabelsName) {
    CLBFrm list;
    Attach(list, 101);
    list.Refill();
    list.SetText("row 5");
    EXPECT_EQ(list.GetCurSel(), 5);
    EXPECT_FALSE(list.IsNull());
    // No row has this text, so the field reports it and ends up empty: no selection, no text, and
    // null. The earlier choice of row 5 isn't kept.
    list.SetText("x");
    const auto boxes = gx::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    // The name comes from the label "&Width:" without its ampersand. GetControlCaption with TRUE,
    // below, returns it with the ampersand.
    EXPECT_EQ(boxes[0].text, "Illegal value in a LISTBOX 'Width:'.");
    EXPECT_EQ(boxes[0].caption, "Fields");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK));
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_TRUE(list.m_displayText.IsEmpty());
    EXPECT_TRUE(list.IsNull());
    CString name;
    list.GetCaption(name);
    EXPECT_STREQ(name, "Width:");
    EXPECT_STREQ(GetControlCaption(&list, TRUE), "&Width:");
    // A caption set on the field takes precedence over the label's text.
    list.m_caption = "Line width";
    list.GetCaption(name);
    EXPECT_STREQ(name, "Line width");
}

TEST_F(FieldsTest, UserSelectionPostsOnceAndCommitTellsTheParent) {
    CLBFrm list;
    Attach(list, 101);
    list.Refill();
    // With rows 16 high, y = 2 * 16 + 1 = 33 lies one pixel inside the third row, which is index
    // 2.
    const LPARAM third = MAKELPARAM(3, 2 * 16 + 1);
    list.SendMessage(WM_LBUTTONDOWN, 0, third);
    list.SendMessage(WM_LBUTTONDOWN, 0, third); // the same item again
    // The list posts its change message, so the log is complete only after this pump. The second
    // click chose nothing new and adds no entry.
    gx::PumpMessages();
    EXPECT_EQ(g_parent, (std::vector<std::string>{"1125:101"}));
    EXPECT_STREQ(list.m_displayText, "row 2");
    EXPECT_EQ(list.m_changed, 1);
    list.SetCurSel(4); // in code: nobody is told
    gx::PumpMessages();
    EXPECT_EQ(g_parent.size(), 1u);

    EXPECT_TRUE(list.Commit());
    // Committing an unmodified field succeeds but tells the parent nothing, hence the single 1124
    // below.
    EXPECT_TRUE(list.Commit()); // no longer modified
    gx::PumpMessages();
    EXPECT_EQ(g_parent, (std::vector<std::string>{"1125:101", "1124:101"}));

    CStringD* value = list.GetTextValue();
    // Still the clicked row: SetCurSel(4) moved the highlight in the box without changing the
    // field's text.
    EXPECT_STREQ(value->GetString(), "row 2");
    EXPECT_EQ(value->m_changed, 1);
    // GetTextValue may be called only on a checked value. Clearing the mark by hand breaks that
    // rule, and the call must report it.
    list.m_validated = 0;
    uitest::ExpectBug([&] { list.GetTextValue(); }, "CFrm: Value isn't checked", "editfrm.h");
}

TEST_F(FieldsTest, DeleteKeyAndRightClickGoToTheParent) {
    CLBFrm list;
    Attach(list, 101);
    // KeyDown goes to the focused window, so the list needs the focus before the key is pressed.
    list.SetFocus();
    gx::KeyDown(VK_DELETE);
    gx::KeyUp(VK_DELETE);
    gx::PumpMessages();
    // The list turns the click's place into the dialog's coordinates before passing it on: 3,4 in
    // the list arrives as corner.x + 3, corner.y + 4. Starting from the client origin takes the
    // border into account.
    POINT corner{0, 0}; // the list's client origin, inside its border
    list.ClientToScreen(&corner);
    dialog_.ScreenToClient(&corner);
    list.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 4));
    EXPECT_EQ(g_parent, (std::vector<std::string>{"1131:0", "rbutton2@" + std::to_string(corner.x + 3) + "," +
                                                                std::to_string(corner.y + 4) + ":0"}));
    ::SetFocus(nullptr);
}

TEST_F(FieldsTest, ClearOfAMultipleSelectionDropsOnlyTheFirstSelected) {
    CLBFrm kinds;
    Attach(kinds, 102);
    kinds.Refill();
    kinds.SendMessage(LB_SETSEL, TRUE, 1);
    kinds.SendMessage(LB_SETSEL, TRUE, 3);
    // With rows 1 and 3 selected, GetCurSel gives the first of them, the one that Clear then
    // drops.
    EXPECT_EQ(kinds.GetCurSel(), 1);
    kinds.Clear();
    EXPECT_EQ(kinds.SendMessage(LB_GETSEL, 1), 0);
    EXPECT_EQ(kinds.SendMessage(LB_GETSEL, 3), 1);
    // The text moves on to the selection that remains, so after Clear a field with several rows
    // selected isn't null.
    EXPECT_STREQ(kinds.m_displayText, "row 3");
    EXPECT_FALSE(kinds.IsNull());
    kinds.SetCurSel(5); // deselects the rest
    EXPECT_EQ(kinds.SendMessage(LB_GETSELCOUNT), 1);
    CString caption;
    kinds.GetCaption(caption);
    EXPECT_STREQ(caption, "Kinds");
}

TEST_F(FieldsTest, EditorPlacementHidingAndLoadingFromATextValue) {
    CLBFrm list;
    Attach(list, 101);
    list.Refill();
    // A number used as a handle: the test only compares it, to see that the shown list has the
    // dialog's font.
    const HFONT font = reinterpret_cast<HFONT>(static_cast<uintptr_t>(0x5150));
    dialog_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font));
    // Hidden first, so that the visible style found afterwards is the work of ShowAt.
    list.ModifyStyle(WS_VISIBLE, 0);
    const int invalidated = gx::Invalidations(list.GetSafeHwnd()).count;
    list.ShowAt(10, 20, 60, 15, TRUE);
    RECT r, parent;
    list.GetWindowRect(&r);
    dialog_.GetWindowRect(&parent);
    EXPECT_EQ(r.left - parent.left, 10);
    EXPECT_EQ(r.top - parent.top, 20);
    EXPECT_EQ(r.right - r.left, 60);
    EXPECT_EQ(r.bottom - r.top, 15);
    EXPECT_EQ(static_cast<HFONT>(*list.GetFont()), font);
    EXPECT_EQ(::GetFocus(), list.GetSafeHwnd());
    EXPECT_TRUE(list.CWnd::GetStyle() & WS_VISIBLE);
    // Counted as a difference, because attaching and filling may already have invalidated the
    // list.
    EXPECT_EQ(gx::Invalidations(list.GetSafeHwnd()).count, invalidated + 1);
    EXPECT_TRUE(list.Hide());
    EXPECT_FALSE(list.CWnd::GetStyle() & WS_VISIBLE);

    CStringD value;
    value.Set("row 9");
    // The field takes over the value's change mark: 0 here leaves the list at 0, while the null
    // value made with SetNull(1) leaves it at 1.
    value.m_changed = 0;
    list.LoadTextValue(value);
    EXPECT_EQ(list.GetCurSel(), 9);
    EXPECT_EQ(list.m_changed, 0);
    CString text;
    EXPECT_TRUE(list.GetText(text));
    EXPECT_STREQ(text, "row 9");
    CStringD null;
    null.SetNull(1);
    list.LoadTextValue(null);
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(list.m_changed, 1);
    // On a null field GetText fails and also empties the caller's string, which still held "row
    // 9".
    EXPECT_FALSE(list.GetText(text));
    EXPECT_TRUE(text.IsEmpty());
    ::SetFocus(nullptr);
}

// A field over a plain control that routes its keys and characters through the hand-over first.
class CKeyField : public CWnd, public CFrm {
public:
    // The keys and characters the hand-over left to the field, in order. Together with g_parent it
    // shows where each one went.
    std::vector<std::string> own;
    CWnd* GetWindow() override { return this; }
    void Invalidate(BOOL bErase) override { CWnd::Invalidate(bErase); }
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
        if (!FilterKeyDown(nChar, nRepCnt, nFlags)) own.push_back("key" + std::to_string(nChar));
    }
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
        if (!FilterChar(nChar, nRepCnt, nFlags)) own.push_back("char" + std::to_string(nChar));
    }
    // The field names the keys it wants itself, and the call adds DLGC_WANTALLKEYS in grid mode.
    // Without that code a dialog would use Tab, Enter and Escape for its own navigation.
    UINT OnGetDlgCode() { return AddGridDlgCode(DLGC_WANTARROWS); }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeyField, CWnd)
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

TEST_F(FieldsTest, GridModeHandsNavigationKeysAndCharactersToTheGrid) {
    CKeyField field;
    ASSERT_TRUE(field.SubclassDlgItem(103, &dialog_));
    const auto press = [&](UINT key) { field.SendMessage(WM_KEYDOWN, key, 1); };
    const auto type = [&](UINT ch) { field.SendMessage(WM_CHAR, ch, 1); };

    // The same keys are sent in both modes. Outside grid mode all ten, five keys and five
    // characters, must stay with the field.
    for (int grid = 0; grid <= 1; ++grid) {
        field.m_gridMode = grid;
        g_parent.clear();
        field.own.clear();
        press(VK_DOWN);
        press(VK_F2 + 3); // F5
        press('A');
        // Pressed through gx because a sent WM_KEYDOWN doesn't change the state of the Ctrl key.
        // With Ctrl held, Down stays with the field in grid mode, while Left still goes to the
        // grid.
        gx::KeyDown(VK_CONTROL);
        press(VK_DOWN);
        press(VK_LEFT);
        gx::KeyUp(VK_CONTROL);
        for (UINT ch : std::initializer_list<UINT>{'\t', '\r', 0x1B, ' ', 'a'})
            type(ch);
        EXPECT_EQ(field.SendMessage(WM_GETDLGCODE),
                  grid ? DLGC_WANTARROWS | DLGC_WANTALLKEYS : DLGC_WANTARROWS);
        EXPECT_EQ(field.FilterKeyUp(VK_DOWN, 1, 0), grid);
        if (grid) {
            // In turn Down, F5, Left, Tab, Enter, Escape and Space, the last four coming as
            // characters. The letters stay with the field, as key 65 and character 97.
            EXPECT_EQ(g_parent, (std::vector<std::string>{"1137:40", "1137:116", "1137:37", "1137:9",
                                                          "1137:13", "1137:27", "1137:32"}));
            EXPECT_EQ(field.own, (std::vector<std::string>{"key65", "key40", "char97"}));
        } else {
            EXPECT_TRUE(g_parent.empty());
            EXPECT_EQ(field.own.size(), 10u);
        }
    }
    gx::PumpMessages();
}

LRESULT CALLBACK ComboProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(FieldsTest, ComboEditHandsKeysToTheComboBoxParent) {
    WNDCLASSA existing;
    // True when the class was missing and the test registers it itself; only then may it be
    // unregistered at the end.
    const bool registered = !GetClassInfoA(nullptr, "ComboBox", &existing);
    if (registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ComboProc;
        wc.lpszClassName = "ComboBox";
        RegisterClassA(&wc);
    }
    HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD, 0, 0, 50, 50, dialog_.GetSafeHwnd(), nullptr,
                                 nullptr, nullptr);
    // The field's direct parent is the combo box and the dialog is one level above it. The entry
    // expected in g_parent therefore shows that the key got past the combo box, whose procedure
    // handles nothing itself.
    HWND edit = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 50, 10, combo, nullptr, nullptr, nullptr);
    {
        // The inner block ends the field's life before the window it is attached to is destroyed.
        CKeyField field;
        ASSERT_TRUE(field.SubclassWindow(edit));
        field.m_gridMode = 1;
        field.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
        EXPECT_EQ(g_parent, (std::vector<std::string>{"1137:40"}));
    }
    // Takes the child window with it. It must come before UnregisterClassA, which fails while a
    // window of the class exists.
    DestroyWindow(combo);
    if (registered) UnregisterClassA("ComboBox", nullptr);
}

} // namespace fields_test
