// The toolbar: loading a toolbar resource with custom controls asked of the owner, pictures in its
// own image manager, rows at a width, commands, the popup's menu, the combo box and the idle update.
#include "kit_fixture.h"

#include <gtest/gtest.h>

using namespace taskpanel_test;

namespace commandbars_cases {

// An owner with update handlers: 501 disabled, 502 checked, 511 of the menu checked and 512 grayed.
class UpdatingOwner : public OwnerWnd {
public:
    // Counts runs of the 501 handler alone. The idle test reads it to know that an update pass
    // took place before it trusts the states it finds.
    int updates = 0;

protected:
    void OnUpdate501(CCmdUI* ui) {
        ++updates;
        ui->Enable(FALSE);
    }
    void OnUpdate502(CCmdUI* ui) { ui->SetCheck(1); }
    void OnUpdate511(CCmdUI* ui) { ui->SetCheck(1); }
    void OnUpdate512(CCmdUI* ui) { ui->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

// 503 and 504 have no entry. MFC's usual idle pass disables a control whose command has no
// handler, so these two are the ones that would show it if manual update stopped working.
BEGIN_MESSAGE_MAP(UpdatingOwner, OwnerWnd)
ON_UPDATE_COMMAND_UI(501, &UpdatingOwner::OnUpdate501)
ON_UPDATE_COMMAND_UI(502, &UpdatingOwner::OnUpdate502)
ON_UPDATE_COMMAND_UI(511, &UpdatingOwner::OnUpdate511)
ON_UPDATE_COMMAND_UI(512, &UpdatingOwner::OnUpdate512)
END_MESSAGE_MAP()

// The palette's way: 504 a popup button with menu 510, 503 an editable combo box.
CXTPControl* MakeControls(const COMMANDBARS_CREATECONTROL& create) {
    // A null result makes OwnerWnd answer 0, which leaves the choice of control to the toolbar.
    // 501 takes that path and the load test finds it to be a CBC_BUTTON.
    if (!create.bToolBar) return nullptr;
    if (create.nID == 504) {
        auto* popup = new CXTPControlPopup(504);
        popup->SetStyle(CBST_ICON);
        popup->LoadMenu(510);
        // The caption comes from the creation request, not from this function. The load test
        // expects "Options" here.
        popup->SetCaption(create.strCaption);
        // Keeps the idle update away from the popup, for which the owner has no update handler.
        popup->SetManualUpdate(TRUE);
        return popup;
    }
    if (create.nID == 503) {
        auto* combo = new CXTPControlComboBox(503);
        // FALSE gives the editable kind. The combo test depends on it, as it looks for an Edit
        // child window and types into it.
        combo->SetDropDownListStyle(FALSE);
        combo->AddString("Sketch");
        combo->AddString("Modify");
        // Index 1 is "Modify", the text the combo test expects in the edit field before it types
        // anything.
        combo->SetCurSel(1);
        combo->SetManualUpdate(TRUE);
        return combo;
    }
    return nullptr;
}

class ToolBarFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before any load: toolbars, menus, strings and bitmaps are looked up in the
        // module that is current at that moment.
        AfxSetResourceHandle(TestModule());
        ASSERT_TRUE(owner.Make(300, 200));
        // Set before a test calls LoadToolBar, since the owner is asked for its controls during
        // the load.
        owner.makeControl = &MakeControls;
        ASSERT_TRUE(bar.CreateToolBar(WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS, &owner));
        bar.SetOwner(&owner);
        // Also ahead of the load, so that the pictures land in this manager and not in the shared
        // one. The load test counts both.
        bar.SetImageManager(&images);
    }
    // The child window goes before its owner, then the queue is emptied so that no message left
    // over from this test reaches the next one.
    void TearDown() override {
        bar.DestroyWindow();
        owner.DestroyWindow();
        gx::PumpMessages();
        AfxSetResourceHandle(nullptr);
    }
    // Takes a rectangle in the bar's client coordinates and gives its centre on the screen, which
    // is what the simulated mouse expects. A rectangle from 10 to 30 gives 20 before the
    // conversion.
    POINT Screen(const RECT& r) const {
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::ClientToScreen(bar.GetSafeHwnd(), &p);
        return p;
    }
    // Pumps before it returns, so a test can look at the owner's commands straight after a click.
    void Click(const RECT& r) {
        gx::MouseDown(gx::MouseButton::Left, Screen(r));
        gx::MouseUp(gx::MouseButton::Left, Screen(r));
        gx::PumpMessages();
    }
    // Lays the controls out for the width and gives the window the height that results, so that
    // wrapped rows stay inside it. Tests call it after LoadToolBar and before they use control
    // rectangles as mouse targets.
    void Place(int width) {
        const CSize size = bar.CalcDockingLayout(width, TRUE, TRUE);
        bar.MoveWindow(0, 0, width, size.cy);
    }

    UpdatingOwner owner;
    CXTPToolBar bar;
    CXTPImageManager images;
};

} // namespace commandbars_cases

using commandbars_cases::ToolBarFixture;

TEST_F(ToolBarFixture, LoadsButtonsAndAsksTheOwnerForCustomControls) {
    // Compared as a difference because the shared manager may already hold pictures: KitFixture
    // adds six and does not take them out again.
    const int sharedBefore = XTPImageManager()->GetIconCount();
    ASSERT_TRUE(bar.LoadToolBar(500));
    // The separator is no control of its own. It only shows as the begin-group flag of the control
    // after it, index 2.
    ASSERT_EQ(bar.GetControlCount(), 4);
    EXPECT_EQ(bar.GetControl(0)->GetType(), CBC_BUTTON);
    EXPECT_EQ(bar.GetControl(0)->GetID(), 501u);
    EXPECT_STREQ(bar.GetControl(0)->GetCaption(), "Select");
    EXPECT_STREQ(bar.GetControl(0)->GetTooltip(), "Select things");
    EXPECT_FALSE(bar.GetControl(1)->GetBeginGroup());
    EXPECT_TRUE(bar.GetControl(2)->GetBeginGroup()); // after the separator
    EXPECT_EQ(bar.FindControl(503)->GetType(), CBC_COMBOBOX);
    auto* popup = static_cast<CXTPControlPopup*>(bar.FindControl(504));
    // The cast above checks nothing at run time, so the type is asserted before the popup's menu
    // is asked for.
    ASSERT_EQ(popup->GetType(), CBC_POPUP);
    EXPECT_STREQ(popup->GetCaption(), "Options");
    EXPECT_NE(popup->GetMenu(), nullptr);
    EXPECT_TRUE(popup->IsManualUpdate());
    // Four pictures in the toolbar's own manager, none in the shared one.
    EXPECT_EQ(images.GetIconCount(), 4);
    EXPECT_TRUE(images.HasIcon(504));
    EXPECT_EQ(images.GetIconSize(501).cx, 16);
    EXPECT_EQ(images.GetIconSize(501).cy, 15);
    EXPECT_EQ(XTPImageManager()->GetIconCount(), sharedBefore);
    EXPECT_FALSE(bar.LoadToolBar(499)); // no such resource
}

TEST_F(ToolBarFixture, TheComboIsAnEditableBoxThatSendsItsCommand) {
    ASSERT_TRUE(bar.LoadToolBar(500));
    Place(300);
    auto* combo = static_cast<CXTPControlComboBox*>(bar.FindControl(503));
    ASSERT_NE(combo->GetComboBox(), nullptr);
    HWND box = combo->GetComboBox()->GetSafeHwnd();
    char cls[32] = "";
    ::GetClassNameA(box, cls, sizeof cls);
    EXPECT_STREQ(cls, "ComboBox");
    EXPECT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_STREQ(combo->GetEditText(), "Modify");
    EXPECT_EQ(combo->FindStringExact(-1, "Sketch"), 0);
    // The search respects case, unlike the Windows combo box message for exact strings, which
    // would find "Sketch" here.
    EXPECT_EQ(combo->FindStringExact(-1, "sketch"), CB_ERR);
    // The edit field: typing a name and Enter send the command to the owner.
    HWND edit = ::GetWindow(box, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    ::GetClassNameA(edit, cls, sizeof cls);
    EXPECT_STREQ(cls, "Edit");
    ::SetFocus(edit);
    // Empties the field first, so that the result is the typed text alone and not a mix with
    // "Modify".
    combo->SetEditText("");
    // The carriage return is the Enter key. It sends the command and leaves the text in place.
    gx::TypeText("Sketch\r");
    gx::PumpMessages();
    EXPECT_STREQ(combo->GetEditText(), "Sketch");
    // Asserted, not just expected, because back() on an empty vector is undefined.
    ASSERT_FALSE(owner.commands.empty());
    EXPECT_EQ(owner.commands.back(), 503u);
    // Refilled: the entries go, the window follows.
    combo->ResetContent();
    combo->AddString("3D Model");
    combo->SetCurSel(0);
    // Asks the inner window for its own count, to show that it follows the control's list down
    // from two entries to one.
    EXPECT_EQ(combo->GetComboBox()->GetCount(), 1);
    EXPECT_STREQ(combo->GetEditText(), "3D Model");
}

TEST_F(ToolBarFixture, RowsWrapAtANarrowWidth) {
    ASSERT_TRUE(bar.LoadToolBar(500));
    const CSize wide = bar.CalcDockingLayout(400, TRUE, FALSE);
    const CSize narrow = bar.CalcDockingLayout(60, TRUE, TRUE);
    EXPECT_EQ(wide.cx, 400);
    EXPECT_EQ(wide.cy, 22 + 4); // one row of 22 and the borders
    // Two rows already pass this, with 2 * 22 + 4 = 48 against 44, while a single row of 26 does
    // not.
    EXPECT_GT(narrow.cy, 2 * 22);
    EXPECT_GT(bar.GetControl(2)->GetRect().top, bar.GetControl(0)->GetRect().top);
    // Lays the same controls out wide again. The check above needs the narrow rectangles, so it
    // must stay before this call.
    bar.CalcDockingLayout(400, TRUE, TRUE);
    EXPECT_EQ(bar.GetControl(3)->GetRect().top, bar.GetControl(0)->GetRect().top);
    // The separator's gap before the combo.
    EXPECT_EQ(bar.GetControl(2)->GetRect().left, bar.GetControl(1)->GetRect().right + 6);
}

TEST_F(ToolBarFixture, ButtonsSendCommandsAndThePopupShowsItsUpdatedMenu) {
    ASSERT_TRUE(bar.LoadToolBar(500));
    Place(300);
    Click(bar.GetControl(1)->GetRect());
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0], 502u);
    UINT checked511 = 0, state512 = 0;
    // Stands in for the user while the menu is up: it reads the item states from the live menu
    // handle and picks 511 by returning it.
    gx::SetMenuResponder([&](HMENU menu, UINT, POINT) -> UINT {
        checked511 = ::GetMenuState(menu, 511, MF_BYCOMMAND);
        state512 = ::GetMenuState(menu, 512, MF_BYCOMMAND);
        return 511;
    });
    // Empties the log so that the size of 1 below counts this click's menu alone.
    gx::ClearMenuLog();
    Click(bar.FindControl(504)->GetRect());
    // The responder holds references to locals of this test and must be gone before they are.
    gx::SetMenuResponder(nullptr);
    ASSERT_EQ(gx::MenuLog().size(), 1u);
    EXPECT_NE(gx::MenuLog()[0].items.find("511 First"), std::string::npos);
    EXPECT_TRUE(checked511 & MF_CHECKED);
    EXPECT_TRUE(state512 & MF_GRAYED);
    // One command from the button and one from the menu choice. The popup button sends no 504 of
    // its own.
    ASSERT_EQ(owner.commands.size(), 2u);
    EXPECT_EQ(owner.commands[1], 511u);
    // A disabled button sends nothing.
    bar.GetControl(0)->SetEnabled(FALSE);
    Click(bar.GetControl(0)->GetRect());
    EXPECT_EQ(owner.commands.size(), 2u);
}

TEST_F(ToolBarFixture, TheIdleUpdateLeavesManualControlsAlone) {
    ASSERT_TRUE(bar.LoadToolBar(500));
    Place(300);
    // Starts from a known enabled state, so a later FALSE could only come from the update pass.
    bar.FindControl(504)->SetEnabled(TRUE);
    bar.FindControl(503)->SetChecked(0);
    gx::PumpMessages();
    EXPECT_GT(owner.updates, 0);
    EXPECT_FALSE(bar.GetControl(0)->GetEnabled());
    EXPECT_EQ(bar.GetControl(1)->GetChecked(), 1);
    // Without handlers in the owner, but with manual update: untouched.
    EXPECT_TRUE(bar.FindControl(504)->GetEnabled());
    EXPECT_TRUE(bar.FindControl(503)->GetEnabled());
    HBITMAP shot = gx::WindowSnapshot(bar.GetSafeHwnd());
    ASSERT_NE(shot, nullptr);
    SavePicture(shot, "toolbar.png");
    // The snapshot belongs to the caller and is deleted here, after it has been saved.
    DeleteObject(shot);
}

TEST_F(ToolBarFixture, TipsComeFromTheStrings) {
    ASSERT_TRUE(bar.LoadToolBar(500));
    Place(300);
    gx::ClearTooltipLog();
    gx::MouseMove(Screen(bar.GetControl(1)->GetRect()));
    // The first pump delivers the mouse move that starts the tip's delay. Moving the clock on and
    // pumping again lets the delay run out without real waiting.
    gx::PumpMessages();
    gx::AdvanceClock(1000);
    gx::PumpMessages();
    const auto log = gx::TooltipLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text, "Edit things");
}

TEST(ImageManager, PicturesByCommandId) {
    AfxSetResourceHandle(TestModule());
    CXTPImageManager images;
    // Each id names the picture at its position in the strip. A 0 skips that position, so three
    // positions give two pictures.
    const UINT ids[] = {701, 0, 703};
    EXPECT_TRUE(images.SetIcons(600u, ids, 3, CSize(16, 15)));
    EXPECT_TRUE(images.HasIcon(701));
    EXPECT_FALSE(images.HasIcon(0));
    EXPECT_TRUE(images.HasIcon(703));
    EXPECT_EQ(images.GetIconCount(), 2);
    // Wider than the bitmap: refused.
    const UINT many[] = {1, 2, 3, 4, 5, 6, 7};
    // Seven pictures of 16 need 112 pixels and the bitmap is 96 wide, as the last size check
    // shows.
    EXPECT_FALSE(images.SetIcons(600u, many, 7, CSize(16, 15)));
    EXPECT_FALSE(images.SetIcons(599u, ids, 3, CSize(16, 15)));
    // Drawn: the third picture is blue inside its frame, the mask colour stays the background's.
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 20, 20, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 20, 20};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    EXPECT_TRUE(images.Draw(dc, 703, POINT{0, 0}));
    // 702 was never given; the middle position was skipped.
    EXPECT_FALSE(images.Draw(dc, 702, POINT{0, 0}));
    // The canvas leaves the DC before its pixels are read: a bitmap can be selected into only one
    // DC at a time, and the DC is about to be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(PixelAt(canvas, 6, 6), RGB(30, 60, 200));
    EXPECT_EQ(PixelAt(canvas, 0, 0), RGB(255, 255, 255));
    // Disabled: not the picture's own colour.
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, canvas);
    // Painted over the blue picture without clearing the canvas, so the check below also fails if
    // the disabled drawing paints nothing.
    EXPECT_TRUE(images.Draw(dc, 703, POINT{0, 0}, FALSE));
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_NE(PixelAt(canvas, 6, 6), RGB(30, 60, 200));
    // A picture given again replaces the old one: the last one given is drawn.
    const UINT again[] = {0, 0, 0, 0, 703};
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(images.SetIcons(600u, again, 5, CSize(16, 15)));
    // Still 701 and 703: fifty repeats add no entries, and the zeros do not remove 701.
    EXPECT_EQ(images.GetIconCount(), 2);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, canvas);
    EXPECT_TRUE(images.Draw(dc, 703, POINT{0, 0}));
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(PixelAt(canvas, 6, 6), RGB(150, 40, 170));
    // One picture from a whole bitmap.
    HBITMAP single = LoadBitmapA(TestModule(), MAKEINTRESOURCEA(600));
    EXPECT_TRUE(images.SetIcon(709, single, CLR_NONE));
    // The full bitmap width, since SetIcon does not cut it into 16-pixel pictures.
    EXPECT_EQ(images.GetIconSize(709).cx, 96);
    DeleteObject(single);
    DeleteObject(canvas);
    images.RemoveIcon(701);
    EXPECT_FALSE(images.HasIcon(701));
    images.RemoveAll();
    EXPECT_EQ(images.GetIconCount(), 0);
    AfxSetResourceHandle(nullptr);
}
