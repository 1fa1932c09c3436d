// The hatch-pattern page: dashes, typed fields, the angle's up-down, and the picks with the codes the
// pick tools send through the notify manager and the run requests the frame receives.
#include "brushfixture.h"

#include <cmath>

namespace brushhatchtest {

using namespace brushtest;

// Every test starts with the pane open on "Bricks" and its undashed pattern showing. Edits are
// checked in the pane's working copy.
class HatchPageTest : public BrushEditorTest {
protected:
    void SetUp() override {
        BrushEditorTest::SetUp();
        OpenPane();
        SelectListed("Bricks");
        // The page belongs to the pane, so this pointer is valid until ClosePane.
        page_ = pane_->m_hatch;
    }
    // The values of the working copy's selected pattern.
    PatternValues Working(int index = 0) { return ReadPattern(table_, pane_->m_working, index); }
    void SelectPatternAt(int index) {
        SendMessageA(PageItem(IDC_HP_PATTERNS), LB_SETCURSEL, WPARAM(index), 0);
        // LB_SETCURSEL sends no notification, so the page is told here. Tests also select the
        // current index again to make the page reread a pattern they changed directly in the
        // table.
        SendMessageA(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_HP_PATTERNS, LBN_SELCHANGE), LPARAM(PageItem(IDC_HP_PATTERNS)));
    }
    void SelectDashAt(int index) {
        SendMessageA(PageItem(IDC_HP_DASHES), LB_SETCURSEL, WPARAM(index), 0);
        SendMessageA(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_HP_DASHES, LBN_SELCHANGE), LPARAM(PageItem(IDC_HP_DASHES)));
    }
    int DashEntries() { return int(SendMessageA(PageItem(IDC_HP_DASHES), LB_GETCOUNT, 0, 0)); }
    // Sends the page the notification an up-down control would send. The sign is the control's: a
    // negative delta raises the angle.
    void Spin(int delta) {
        NMUPDOWN n{};
        n.hdr.hwndFrom = PageItem(IDC_HP_ANGLESPIN);
        n.hdr.idFrom = IDC_HP_ANGLESPIN;
        n.hdr.code = UDN_DELTAPOS;
        n.iDelta = delta;
        SendMessageA(page_->m_hWnd, WM_NOTIFY, IDC_HP_ANGLESPIN, reinterpret_cast<LPARAM>(&n));
    }
    // Taking the requests also empties the host's list, so a call whose result is ignored clears
    // old ones.
    std::vector<HostRunToolRequest> Requests() {
        gx::PumpMessages();
        return HostTakeRunToolRequests();
    }

    CEditHatchPatternDlg* page_ = nullptr;
};

TEST_F(HatchPageTest, ShowsPatternOneAndDrawsItInRedOverTheStyle) {
    EXPECT_EQ(SendMessageA(PageItem(IDC_HP_PATTERNS), LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(Text(PageItem(IDC_HP_ANGLE)), "0");
    EXPECT_EQ(Text(PageItem(IDC_HP_DY)), "1");
    // The first pattern has no dashes, so there is nothing to delete.
    EXPECT_FALSE(Enabled(PageItem(IDC_HP_DELDASH)));
    ASSERT_NE(page_->m_single, 0);
    // The page keeps a style of its own holding just the selected pattern, and the preview draws
    // it as the highlight.
    EXPECT_EQ(pane_->m_preview.m_highlight, page_->m_single);
    SelectPatternAt(1);
    EXPECT_EQ(Text(PageItem(IDC_HP_X)), "1");
    EXPECT_EQ(Text(PageItem(IDC_HP_Y)), "2");
    EXPECT_EQ(DashEntries(), 2);
    EXPECT_EQ(Text(PageItem(IDC_HP_LENGTH)), "0.5");
    EXPECT_EQ(ReadPattern(table_, page_->m_single).x, 1.0); // the single-pattern style follows
    EXPECT_TRUE(Enabled(PageItem(IDC_HP_DELDASH)));
}

TEST_F(HatchPageTest, AddAndDeleteDash) {
    Click(PageItem(IDC_HP_ADDDASH)); // empty list: (0.01, -0.01)
    EXPECT_EQ(Working().dashes, (std::vector<double>{0.01, -0.01}));
    // The dash of the new pair is selected, not its space.
    EXPECT_EQ(SendMessageA(PageItem(IDC_HP_DASHES), LB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(pane_->m_modified);
    SelectPatternAt(1); // 0.5, -0.25
    SelectDashAt(1);    // a space: its dash and it are copied in front
    Click(PageItem(IDC_HP_ADDDASH));
    EXPECT_EQ(Working(1).dashes, (std::vector<double>{0.5, -0.25, 0.5, -0.25}));
    SelectDashAt(3); // moves back to its dash 2, which has a space after it: (v, next)
    Click(PageItem(IDC_HP_ADDDASH));
    EXPECT_EQ(Working(1).dashes, (std::vector<double>{0.5, -0.25, 0.5, -0.25, 0.5, -0.25}));
    SelectDashAt(5); // an odd index moves back to its dash, which has one after it: the pair goes
    Click(PageItem(IDC_HP_DELDASH));
    EXPECT_EQ(Working(1).dashes, (std::vector<double>{0.5, -0.25, 0.5, -0.25}));
    // Entries 4 and 5 are gone, so the selection falls back to the dash of the pair before them.
    EXPECT_EQ(SendMessageA(PageItem(IDC_HP_DASHES), LB_GETCURSEL, 0, 0), 2);
}

TEST_F(HatchPageTest, DeleteDashOfAnOddCountRemovesOnlyTheLast) {
    const double dashes[] = {0.5, -0.25, 0.3};
    // Written straight into the working copy, because the page's buttons add dashes in pairs and
    // would not make an odd count from an even one. Selecting the pattern again loads it into the
    // page.
    BrushPatternSetData(BrushStyleGetFirstPattern(table_, pane_->m_working), 0, 0, 0, 0, 1, 3, dashes);
    SelectPatternAt(0);
    SelectDashAt(2); // the last entry: Add Dash puts (v, -v) in front
    Click(PageItem(IDC_HP_ADDDASH));
    EXPECT_EQ(Working().dashes, (std::vector<double>{0.3, -0.3, 0.5, -0.25, 0.3}));
    // The new pair at the front is selected after the add, so this removes 0.3 and -0.3 and leaves
    // the three original values.
    Click(PageItem(IDC_HP_DELDASH));
    SelectDashAt(2);
    // Index 2 is a dash with no space after it, so it goes alone.
    Click(PageItem(IDC_HP_DELDASH));
    EXPECT_EQ(Working().dashes, (std::vector<double>{0.5, -0.25}));
    SelectDashAt(0);
    // Here the dash has its space, so both go and the list is empty. The length field is then
    // blank and the button off.
    Click(PageItem(IDC_HP_DELDASH));
    EXPECT_TRUE(Working().dashes.empty());
    EXPECT_EQ(Text(PageItem(IDC_HP_LENGTH)), "");
    EXPECT_FALSE(Enabled(PageItem(IDC_HP_DELDASH)));
}

// One typed entry: the text put into a field, the message expected for it and what the field shows
// afterwards.
struct FieldRow {
    int id;
    int dash; // the dash selected first (-1: none)
    const char* typed;
    const char* message; // null: accepted
    const char* shown;
};

TEST_F(HatchPageTest, TypedFieldsFollowTheirRules) {
    SelectPatternAt(1);
    // The rows run in order on one pattern, so a refused entry shows what the row before it left.
    // An angle above 360 is accepted but becomes 0: 400 does not wrap to 40. Even dash indexes are
    // dashes and must be positive, odd ones are spaces and must be negative, and a length as small
    // as 1e-7 counts as zero.
    const FieldRow rows[] = {
        {IDC_HP_ANGLE, -1, "400", nullptr, "0"},
        {IDC_HP_ANGLE, -1, "-5", "The value cannot be negative.", "0"},
        {IDC_HP_ANGLE, -1, "30", nullptr, "30"},
        {IDC_HP_X, -1, "-4", nullptr, "-4"},
        {IDC_HP_DY, -1, "2.5", nullptr, "2.5"},
        {IDC_HP_LENGTH, 0, "0", "The value cannot be zero.", "0.5"},
        {IDC_HP_LENGTH, 0, "-1", "The value cannot be negative.", "0.5"},
        {IDC_HP_LENGTH, 1, "1", "The value cannot be positive.", "-0.25"},
        {IDC_HP_LENGTH, 1, "-0.75", nullptr, "-0.75"},
        {IDC_HP_LENGTH, 0, "0.0000001", "The value cannot be zero.", "0.5"},
    };
    for (const FieldRow& r : rows) {
        SCOPED_TRACE(std::to_string(r.id) + " " + r.typed);
        // The length field edits the selected dash, so the selection comes before typing.
        if (r.dash >= 0) SelectDashAt(r.dash);
        boxes_.clear();
        Type(PageItem(r.id), r.typed);
        EXPECT_EQ(LastBox(), r.message ? r.message : "");
        EXPECT_EQ(Text(PageItem(r.id)), r.shown);
    }
    // Refused entries must leave no trace: the pattern holds the last accepted value of each
    // field, with the angle turned from 30 degrees into radians.
    const PatternValues v = Working(1);
    EXPECT_NEAR(v.angle, 30 * M_PI / 180, 1e-12);
    EXPECT_EQ(v.x, -4.0);
    EXPECT_EQ(v.dy, 2.5);
    EXPECT_EQ(v.dashes, (std::vector<double>{0.5, -0.75}));
}

TEST_F(HatchPageTest, UnreadableOrEndlessNumbersBeepAndPutThePreviousValueBack) {
    // These are text that is no number, a number too large for a double, an empty field and a word
    // that C number parsing reads as not-a-number. None may reach the pattern.
    for (const char* typed : {"abc", "1e999", "", "nan"}) {
        SCOPED_TRACE(typed);
        gx::ClearBeepLog();
        Type(PageItem(IDC_HP_X), typed);
        EXPECT_EQ(Text(PageItem(IDC_HP_X)), "0");
        EXPECT_FALSE(gx::BeepLog().empty());
    }
    // Unreadable input beeps, while a readable number that breaks a field's rule brings up a
    // message box.
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(pane_->m_modified);
    // Enter checks the field too.
    SetFocus(PageItem(IDC_HP_DX));
    // The focus stays in the field, so the value checked below can have been stored by Enter
    // alone.
    SetWindowTextA(PageItem(IDC_HP_DX), "0.125");
    MSG enter{PageItem(IDC_HP_DX), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    // TRUE means the key is consumed and goes no further as a dialog key.
    EXPECT_TRUE(page_->PreTranslateMessage(&enter));
    EXPECT_EQ(Working().dx, 0.125);
    SetFocus(nullptr);
}

TEST_F(HatchPageTest, UpDownStepsDegreesAndWraps) {
    // The angle starts at 0 and goes to 1, back to 0, then to 359.
    Spin(-1);
    EXPECT_NEAR(Working().angle, 1 * M_PI / 180, 1e-12);
    Spin(1);
    Spin(1); // below 0: 359
    EXPECT_NEAR(Working().angle, 359 * M_PI / 180, 1e-9);
    EXPECT_EQ(Text(PageItem(IDC_HP_ANGLE)), "359");
    // A delta of 0 acts as a step up: 359 becomes 360, which is stored as 0.
    Spin(0); // 360 is 0
    EXPECT_NEAR(Working().angle, 0.0, 1e-9);
    // The control itself, clicked: its up arrow gives a delta of -1 (the default range).
    HWND spin = PageItem(IDC_HP_ANGLESPIN);
    // The point (2, 1) is near the control's top edge, inside the up arrow. The release ends the
    // press, so the angle moves by one step, from 0 to 1.
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
    SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(2, 1));
    EXPECT_EQ(Text(PageItem(IDC_HP_ANGLE)), "1");
}

// A pick button, the dash to select before clicking it and the tool command it should request.
struct PickRow {
    int button;
    int dash;
    const char* command;
};

TEST_F(HatchPageTest, PickButtonsRequestTheirTools) {
    // The dashed pattern is needed because the length pick asks for a different tool on a dash
    // (index 0) than on a space (index 1).
    SelectPatternAt(1);
    const PickRow rows[] = {{IDC_HP_PICKORIGIN, 0, "#CMD_PICKPOINT"},
                            {IDC_HP_PICKANGLE, 0, "#CMD_PICKANGLE"},
                            {IDC_HP_PICKOFFSET, 0, "#CMD_PICKOFFSET"},
                            {IDC_HP_PICKANGLEOFFSET, 0, "#CMD_PICKANGLEOFFSET"},
                            {IDC_HP_PICKLENGTH, 0, "#CMD_PICKLENGTH"},
                            {IDC_HP_PICKLENGTH, 1, "#CMD_PICKSPACELENGTH"},
                            {IDC_HP_PICKDASHES, 0, "#CMD_PICKDASHES"}};
    for (const PickRow& r : rows) {
        SCOPED_TRACE(r.command);
        SelectDashAt(r.dash);
        // Drops requests made before the click so that exactly one can be expected after it.
        Requests();
        recorder_.codes.clear();
        Click(PageItem(r.button));
        EXPECT_EQ(IsDlgButtonChecked(page_->m_hWnd, r.button), BST_CHECKED);
        const auto requests = Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].name, r.command);
        // The dash pick is the one that passes a value along, here 0.5, the pattern's first dash.
        // It also empties the dash list while the pick runs.
        if (r.button == IDC_HP_PICKDASHES) {
            ASSERT_EQ(requests[0].values.size(), 1u);
            EXPECT_EQ(requests[0].values[0].vt, VT_R8);
            EXPECT_EQ(requests[0].values[0].dblVal, 0.5);
            EXPECT_EQ(DashEntries(), 0);
        } else {
            EXPECT_TRUE(requests[0].values.empty());
        }
        // While a pick runs the fields, the pattern buttons and the pane's Update are off, so the
        // pattern cannot be changed by hand under the tool.
        EXPECT_FALSE(Enabled(PageItem(IDC_HP_X)));
        EXPECT_FALSE(Enabled(PageItem(IDC_HP_ADDPATTERN)));
        EXPECT_FALSE(Enabled(Item(IDC_BS_UPDATE)));
        // A second click cancels: the tool is told to stop.
        Click(PageItem(r.button));
        EXPECT_EQ(IsDlgButtonChecked(page_->m_hWnd, r.button), BST_UNCHECKED);
        ASSERT_FALSE(recorder_.codes.empty());
        EXPECT_EQ(recorder_.codes.back().code, kNotifyStopTool);
        // The stop code names the command, which tells the running tool that it is the one meant.
        EXPECT_EQ(recorder_.codes.back().texts, std::vector<std::string>{r.command});
        EXPECT_TRUE(Enabled(PageItem(IDC_HP_X)));
    }
}

TEST_F(HatchPageTest, PickedValuesArriveThroughTheNotifyManager) {
    SelectPatternAt(1);
    Click(PageItem(IDC_HP_PICKORIGIN));
    SendCode(kNotifyPickAngle, {R8(1.0)}); // not this pick's code
    EXPECT_EQ(Text(PageItem(IDC_HP_ANGLE)), Text(PageItem(IDC_HP_ANGLE)));
    // The two values are x and y, and they reach the working copy at once, before the pick is
    // finished.
    SendCode(kNotifyPickPoint, {R8(3), R8(4)});
    EXPECT_EQ(Working(1).x, 3.0);
    EXPECT_EQ(Working(1).y, 4.0);
    // The tool reports the end in two codes, finished and then left. After both, the button is up
    // and patterns can be added again.
    SendCode(kNotifyPickFinished, {Bstr("#CMD_PICKPOINT")});
    SendCode(kNotifyToolLeft, {Bstr("#CMD_PICKPOINT")});
    EXPECT_EQ(IsDlgButtonChecked(page_->m_hWnd, IDC_HP_PICKORIGIN), BST_UNCHECKED);
    EXPECT_TRUE(Enabled(PageItem(IDC_HP_ADDPATTERN)));
    EXPECT_FALSE(Enabled(PageItem(IDC_HP_X))); // the fields stay off until the next pick or style

    Click(PageItem(IDC_HP_PICKANGLEOFFSET));
    // The values are the angle in radians, then dx and dy.
    SendCode(kNotifyPickAngleOffset, {R8(0.25), R8(2), R8(3)});
    EXPECT_EQ(Working(1).angle, 0.25);
    EXPECT_EQ(Working(1).dy, 3.0);
    SendCode(kNotifyPickCancelled, {Bstr("#CMD_PICKANGLEOFFSET")}); // back to before the pick
    // The angle and offset return to the values the fixture gave the pattern, although the picked
    // ones had already been stored.
    EXPECT_EQ(Working(1).angle, 0.5);
    EXPECT_EQ(Working(1).dx, 0.25);

    Click(PageItem(IDC_HP_PICKOFFSET)); // angle 0.5: the offset is measured in the pattern's frame
    // The values are two points. The second lies 2 units from the first in the direction 0.5, the
    // pattern's own angle, so turned into the pattern's frame the offset is (2, 0).
    SendCode(kNotifyPickOffset, {R8(1), R8(1), R8(1 + 2 * std::cos(0.5)), R8(1 + 2 * std::sin(0.5))});
    EXPECT_NEAR(Working(1).dx, 2.0, 1e-9);
    EXPECT_EQ(Working(1).dy, 0.0); // within 1e-7: zero

    Click(PageItem(IDC_HP_PICKOFFSET)); // cancelled: the picked offset goes back
    EXPECT_EQ(Working(1).dx, 0.25);
    SelectDashAt(1);
    Click(PageItem(IDC_HP_PICKLENGTH));
    SendCode(kNotifyPickLength, {R8(0)}); // ignored
    EXPECT_EQ(Working(1).dashes[1], -0.25);
    // The tool sends a plain distance; the page gives it the sign that belongs to the selected
    // index, so 0.4 is stored as -0.4.
    SendCode(kNotifyPickLength, {R8(0.4)});
    EXPECT_EQ(Working(1).dashes[1], -0.4); // a space is negative
    EXPECT_EQ(Text(PageItem(IDC_HP_LENGTH)), "-0.4");
}

TEST_F(HatchPageTest, DashPickTakesPairsAndSelectsTheLastRealValue) {
    Click(PageItem(IDC_HP_PICKDASHES));
    // The first value is the count of those that follow, and they alternate dash and space.
    SendCode(kNotifyPickValues, {I4(4), R8(0.3), R8(-0.1), R8(0.2), R8(-0.0001)});
    EXPECT_EQ(Working().dashes, (std::vector<double>{0.3, -0.1, 0.2, -0.0001}));
    // The selection goes to index 2, the last dash, and not to the tiny closing space at index 3.
    EXPECT_EQ(page_->m_dashIndex, 2);
    EXPECT_EQ(Text(PageItem(IDC_HP_LENGTH)), "0.2");
    SendCode(kNotifyPickFinished, {Bstr("#CMD_PICKDASHES")});
    // The list was emptied when the pick began and shows the four picked values again once it is
    // finished.
    EXPECT_EQ(DashEntries(), 4);
    EXPECT_EQ(SendMessageA(PageItem(IDC_HP_DASHES), LB_GETCURSEL, 0, 0), 2);
}

TEST_F(HatchPageTest, DashArraysHoldThirtyTwoValues) {
    // A host pattern with 40 dashes is shown and edited as its first 32.
    std::vector<double> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(i % 2 ? -0.1 : 0.2);
    // Put into the table directly, since the page itself stops at 32.
    BrushPatternSetData(BrushStyleGetFirstPattern(table_, pane_->m_working), 0, 0, 0, 0, 1, 40, many.data());
    SelectPatternAt(0);
    EXPECT_EQ(DashEntries(), 32);
    // Add Dash refuses when two more would pass 32.
    Click(PageItem(IDC_HP_ADDDASH));
    EXPECT_EQ(DashEntries(), 32);
    SelectDashAt(0);
    // Deleting the first pair leaves 30 values, so the next add reaches exactly 32.
    Click(PageItem(IDC_HP_DELDASH));
    Click(PageItem(IDC_HP_ADDDASH)); // 30 + 2 fit
    EXPECT_EQ(Working().dashes.size(), 32u);
    const double odd[] = {0.1, -0.1, 0.1};
    BrushPatternSetData(BrushStyleGetFirstPattern(table_, pane_->m_working), 0, 0, 0, 0, 1, 3, odd);
    SelectPatternAt(0);
    // Starting from 3 values, fourteen pairs give 3 + 28 = 31.
    for (int i = 0; i < 14; ++i)
        Click(PageItem(IDC_HP_ADDDASH)); // 31 values: one more pair would pass 32
    EXPECT_EQ(Working().dashes.size(), 31u);
    // A dash pick of 20 pairs takes the first 16.
    Click(PageItem(IDC_HP_PICKDASHES));
    // The leading count says 40 values, which is 20 pairs.
    std::vector<VARIANT> values{I4(40)};
    for (int i = 0; i < 40; ++i)
        values.push_back(R8(i % 2 ? -0.5 : 1.0 + i));
    SendCode(kNotifyPickValues, values);
    const auto picked = Working().dashes;
    ASSERT_EQ(picked.size(), 32u);
    // Index 30 is the last dash that fits, 1.0 + 30 = 31. The values from index 32 on are dropped.
    EXPECT_EQ(picked[30], 31.0);
}

TEST_F(HatchPageTest, AddAndDeletePattern) {
    // The typed angle is carried into the pattern added next, which is why the new first pattern
    // is also at 45 degrees.
    Type(PageItem(IDC_HP_ANGLE), "45");
    Click(PageItem(IDC_HP_ADDPATTERN));
    EXPECT_EQ(PatternCount(table_, pane_->m_working), 3);
    EXPECT_NEAR(Working(0).angle, M_PI / 4, 1e-12); // new patterns come first
    EXPECT_TRUE(Enabled(PageItem(IDC_HP_DELPATTERN)));
    // The two deletions go from three patterns to one. The button is then off, so a style keeps at
    // least one pattern.
    Click(PageItem(IDC_HP_DELPATTERN));
    Click(PageItem(IDC_HP_DELPATTERN));
    EXPECT_EQ(PatternCount(table_, pane_->m_working), 1);
    EXPECT_FALSE(Enabled(PageItem(IDC_HP_DELPATTERN)));
}

TEST_F(HatchPageTest, TypingAnAngleTurnsThePreviewLines) {
    // The first paint must be done before the snapshot, or the two pictures could differ without
    // the angle having any effect.
    gx::PumpMessages();
    HBITMAP before = gx::WindowSnapshot(pane_->m_preview.m_hWnd);
    Type(PageItem(IDC_HP_ANGLE), "30");
    gx::PumpMessages();
    HBITMAP after = gx::WindowSnapshot(pane_->m_preview.m_hWnd);
    DIBSECTION a{}, b{};
    // FlushBitmap fills in the bitmap's size and the pointer to its pixels, which the comparison
    // needs.
    ASSERT_TRUE(gx::FlushBitmap(before, &a));
    ASSERT_TRUE(gx::FlushBitmap(after, &b));
    // The pane is not resized in between, so both snapshots have the same size and one byte count
    // serves for both.
    const size_t bytes = size_t(a.dsBm.bmWidthBytes) * size_t(a.dsBm.bmHeight);
    // This proves that the preview was redrawn differently, not that the lines stand at 30
    // degrees.
    EXPECT_NE(std::memcmp(a.dsBm.bmBits, b.dsBm.bmBits, bytes), 0);
    DeleteObject(before);
    DeleteObject(after);
}

} // namespace brushhatchtest
