// The standard controls painting themselves: a shown dialog of each kind of control, its snapshot
// probed where each control draws its face, frame, marks and text.
#include "gxwin.h"
#include "windowshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace controlpaint_test {

constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kHighlight = RGB(0, 0, 128);

INT_PTR CALLBACK DialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

using Shot = wintest::WindowShot;

// Text pixels: darker than the grey of disabled text.
bool Dark(COLORREF c) {
    return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100;
}

class ControlPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        HINSTANCE self = gx::ModuleFromAddress(reinterpret_cast<const void*>(&DialogProc));
        HRSRC found = FindResourceA(self, "IDD_PAINT_TEST", RT_DIALOG);
        ASSERT_NE(found, nullptr);
        m_dialog = CreateDialogIndirectParamA(self, static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(self, found))),
                                              nullptr, DialogProc, 0);
        ASSERT_NE(m_dialog, nullptr);
        SetFocus(nullptr);
    }
    void TearDown() override { DestroyWindow(m_dialog); }

    HWND Item(int id) const { return GetDlgItem(m_dialog, id); }
    // A control's rectangle in the dialog's client coordinates.
    RECT Place(int id) const {
        RECT r{};
        GetWindowRect(Item(id), &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(m_dialog, &a);
        ScreenToClient(m_dialog, &b);
        return RECT{a.x, a.y, b.x, b.y};
    }
    // A rectangle inside a control's, `l`, `t`, `r`, `b` pixels from its edges (negative: from the far edge).
    RECT Within(int id, int l, int t, int r, int b) const {
        const RECT p = Place(id);
        return RECT{l >= 0 ? p.left + l : p.right + l, t >= 0 ? p.top + t : p.bottom + t,
                    r > 0 ? p.left + r : p.right + r, b > 0 ? p.top + b : p.bottom + b};
    }

    HWND m_dialog = nullptr;
};

TEST_F(ControlPaintTest, ButtonsBoxesTextsEditsAndCombosShowInTheSnapshot) {
    CheckDlgButton(m_dialog, 404, BST_CHECKED);
    CheckDlgButton(m_dialog, 406, BST_CHECKED);
    SetWindowTextA(Item(411), "abc");
    for (const char* item : {"One", "Two"})
        SendMessageA(Item(412), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageA(Item(412), CB_SETCURSEL, 1, 0);
    gx::PumpMessages();
    Shot shot(m_dialog);
    {
        const std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / "gx_controlpaint.png";
        std::string error;
        EXPECT_TRUE(gx::SavePng(shot.bitmap(), out.string(), &error)) << error;
    }

    // The dialog's face where no control is.
    EXPECT_EQ(shot.At(290, 250), kFace);
    // Push buttons: a raised frame, the default one inside a black ring, the caption dark in the middle.
    const RECT ok = Place(401), apply = Place(402);
    EXPECT_EQ(shot.At(ok.left, ok.top), kBlack);
    EXPECT_EQ(shot.At(ok.left + 1, ok.top + 1), kWhite);
    EXPECT_EQ(shot.At(apply.left, apply.top), kWhite);
    EXPECT_EQ(shot.At(apply.right - 1, apply.bottom - 1), kBlack);
    EXPECT_EQ(shot.At(apply.right - 2, apply.bottom - 2), kShadow);
    EXPECT_EQ(shot.At(apply.left + 4, apply.top + 4), kFace);
    EXPECT_TRUE(shot.Any(Within(402, 20, 5, -20, -5), Dark));
    // "&Apply": the mnemonic is not drawn, its letter is underlined: a dark line under the first letters.
    EXPECT_FALSE(shot.Any(Within(402, 2, 2, 20, -2), Dark));
    // The disabled button's caption is grey: some pixels differ from the face, none is dark.
    EXPECT_TRUE(shot.Any(Within(403, 20, 5, -20, -5), [](COLORREF c) { return c != kFace; }));
    EXPECT_FALSE(shot.Any(Within(403, 3, 3, -3, -3), Dark));

    // Check boxes: a white box, ticked when checked; radio buttons: a white circle, with a dot when on.
    const RECT checked = Place(404), clear = Place(405);
    const int boxTop = checked.top + (checked.bottom - checked.top - 13) / 2;
    EXPECT_EQ(shot.At(checked.left, boxTop), kShadow);
    EXPECT_EQ(shot.At(checked.left + 5, boxTop + 8), kBlack); // the tick
    EXPECT_TRUE(shot.Only(RECT{clear.left + 2, boxTop + 2, clear.left + 11, boxTop + 11}, kWhite));
    EXPECT_TRUE(shot.Any(RECT{checked.left + 16, checked.top, checked.right, checked.bottom}, Dark));
    const RECT on = Place(406), other = Place(407);
    const int radioTop = on.top + (on.bottom - on.top - 13) / 2;
    EXPECT_EQ(shot.At(on.left + 6, radioTop + 6), kBlack);
    EXPECT_EQ(shot.At(other.left + 6, radioTop + 6), kWhite);
    EXPECT_EQ(shot.At(other.left + 6, radioTop + 2), kWhite);

    // The group box: an etched line half a text line down, the caption over it, the inside left as it is.
    const RECT group = Place(408);
    EXPECT_EQ(shot.At(group.left + 60, group.top + 6), kShadow);
    EXPECT_EQ(shot.At(group.left + 60, group.top + 7), kWhite);
    EXPECT_EQ(shot.At(group.left + 60, group.bottom - 1), kWhite);
    EXPECT_EQ(shot.At(group.left + 60, group.top + 25), kFace);
    EXPECT_TRUE(shot.Any(RECT{group.left + 8, group.top, group.left + 40, group.top + 12}, Dark));

    // Static texts: left at the left, centred in the middle.
    EXPECT_TRUE(shot.Any(Within(409, 0, 0, 25, -1), Dark));
    EXPECT_FALSE(shot.Any(Within(409, 40, 0, -1, -1), Dark));
    EXPECT_TRUE(shot.Any(Within(410, 35, 0, -35, -1), Dark));
    EXPECT_FALSE(shot.Any(Within(410, 0, 0, 25, -1), Dark));
    EXPECT_FALSE(shot.Any(Within(410, -25, 0, -1, -1), Dark));

    // The edit: a sunken frame, white inside, its text at the left; no selection without the focus.
    const RECT edit = Place(411);
    EXPECT_EQ(shot.At(edit.left, edit.top), kShadow);
    EXPECT_EQ(shot.At(edit.left + 1, edit.top + 1), kBlack);
    EXPECT_EQ(shot.At(edit.right - 1, edit.bottom - 1), kWhite);
    EXPECT_EQ(shot.At(edit.right - 5, edit.top + 5), kWhite);
    EXPECT_TRUE(shot.Any(Within(411, 2, 2, 30, -2), Dark));
    EXPECT_FALSE(shot.Has(Within(411, 2, 2, -2, -2), kHighlight));

    // The drop-down list: its field framed, the selected text, the arrow button at the right; what
    // lies below the field shows the dialog.
    const RECT list = Place(412);
    const int field = static_cast<int>(SendMessageA(Item(412), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    EXPECT_EQ(shot.At(list.left, list.top), kShadow);
    EXPECT_EQ(shot.At(list.left + 20, list.top + field / 2 - 4), kWhite);
    EXPECT_TRUE(shot.Any(RECT{list.left + 2, list.top + 2, list.left + 30, list.top + field - 2}, Dark));
    const int arrowX = list.right - 2 - 8, arrowY = list.top + field / 2;
    EXPECT_EQ(shot.At(arrowX, arrowY), kBlack);
    EXPECT_EQ(shot.At(list.right - 10, list.top + 2), kWhite); // the button's raised edge
    EXPECT_TRUE(shot.Only(RECT{list.left, list.top + field, list.right, list.top + field + 5}, kFace));
    // The drop-down combo box: its edit lies inside the frame, left of the button.
    const RECT drop = Place(414);
    RECT inner{};
    GetWindowRect(GetWindow(Item(414), GW_CHILD), &inner);
    RECT outer{};
    GetWindowRect(Item(414), &outer);
    EXPECT_EQ(inner.left - outer.left, 2);
    EXPECT_EQ(inner.top - outer.top, 2);
    EXPECT_EQ(outer.right - inner.right, 2 + 16);
    EXPECT_EQ(shot.At(drop.left, drop.top), kShadow);
    EXPECT_EQ(shot.At(drop.right - 10, drop.top + field / 2), kBlack);

    // The hidden button paints nothing.
    EXPECT_TRUE(shot.Only(Place(413), kFace));
}

TEST_F(ControlPaintTest, ControlsRepaintWhenTheirStateChanges) {
    gx::PumpMessages();
    const RECT clear = Place(405);
    const int boxTop = clear.top + (clear.bottom - clear.top - 13) / 2;
    const RECT tick{clear.left + 2, boxTop + 2, clear.left + 11, boxTop + 11};
    {
        Shot shot(m_dialog);
        EXPECT_TRUE(shot.Only(tick, kWhite));
        EXPECT_FALSE(shot.Any(Within(402, 4, 4, -4, 5), [](COLORREF c) { return c != kFace; }));
    }
    // A click checks the box; the focus gives the button its focus rectangle; a selection in the
    // focused edit shows in the highlight colours; a disabled text turns grey.
    gx::ClickDlgItem(m_dialog, 405);
    SetFocus(Item(402));
    gx::PumpMessages();
    {
        Shot shot(m_dialog);
        EXPECT_TRUE(shot.Has(tick, kBlack));
        EXPECT_TRUE(shot.Any(Within(402, 4, 4, -4, 5), [](COLORREF c) { return c != kFace; }));
    }
    SetWindowTextA(Item(411), "abcdef");
    SetFocus(Item(411));
    SendMessageA(Item(411), EM_SETSEL, 1, 3);
    EnableWindow(Item(409), FALSE);
    gx::PumpMessages();
    Shot shot(m_dialog);
    EXPECT_TRUE(shot.Has(Within(411, 2, 2, -2, -2), kHighlight));
    EXPECT_FALSE(shot.Any(Within(402, 4, 4, -4, 5), [](COLORREF c) { return c != kFace; }));
    EXPECT_FALSE(shot.Any(Place(409), Dark));
    EXPECT_TRUE(shot.Any(Place(409), [](COLORREF c) { return c != kFace; }));
}

TEST_F(ControlPaintTest, AModalDialogShowsWithoutWsVisibleInItsTemplate) {
    HINSTANCE self = gx::ModuleFromAddress(reinterpret_cast<const void*>(&DialogProc));
    HRSRC found = FindResourceA(self, "IDD_CONTROLS_TEST", RT_DIALOG); // a template without WS_VISIBLE
    ASSERT_NE(found, nullptr);
    COLORREF face = 0, button = 0;
    gx::SetDialogResponder([&](HWND dialog, const std::string&) {
        EXPECT_TRUE(GetWindowLongA(dialog, GWL_STYLE) & WS_VISIBLE);
        Shot shot(dialog);
        face = shot.At(1, 1);
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, IDOK), &r);
        POINT p{r.left, r.top};
        ScreenToClient(dialog, &p);
        button = shot.At(p.x, p.y);
        EndDialog(dialog, IDOK);
    });
    EXPECT_EQ(DialogBoxIndirectParamA(self, static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(self, found))),
                                      nullptr, DialogProc, 0),
              IDOK);
    gx::SetDialogResponder(nullptr);
    EXPECT_EQ(face, kFace);
    EXPECT_EQ(button, kBlack); // the default button's ring
}

TEST_F(ControlPaintTest, StaticWithModalFrameShowsARaisedEdge) {
    // A bar made with the style, and one given it afterwards (as a splitter bar is): both raised; a
    // plain static shows only the face.
    HWND made = CreateWindowExA(WS_EX_DLGMODALFRAME, "Static", "", WS_CHILD | WS_VISIBLE, 10, 200, 120, 6, m_dialog,
                                reinterpret_cast<HMENU>(601), nullptr, nullptr);
    HWND later = CreateWindowExA(0, "Static", "", WS_CHILD, 10, 215, 120, 8, m_dialog,
                                 reinterpret_cast<HMENU>(602), nullptr, nullptr);
    HWND plain = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 230, 120, 8, m_dialog,
                                 reinterpret_cast<HMENU>(603), nullptr, nullptr);
    ASSERT_TRUE(made && later && plain);
    SetWindowLongA(later, GWL_EXSTYLE, GetWindowLongA(later, GWL_EXSTYLE) | WS_EX_DLGMODALFRAME);
    ShowWindow(later, SW_SHOW);
    gx::PumpMessages();
    Shot shot(m_dialog);
    for (int id : {601, 602}) {
        SCOPED_TRACE(id);
        const RECT r = Place(id);
        EXPECT_EQ(shot.At(r.left, r.top), kWhite);
        EXPECT_EQ(shot.At(r.left + 50, r.top), kWhite);
        EXPECT_EQ(shot.At(r.right - 1, r.bottom - 1), kBlack);
        EXPECT_EQ(shot.At(r.left + 50, r.bottom - 1), kBlack);
        EXPECT_EQ(shot.At(r.left + 50, r.bottom - 2), kShadow);
        EXPECT_EQ(shot.At(r.left + 50, r.top + 1), kFace);
    }
    EXPECT_TRUE(shot.Only(Place(603), kFace));
}

// Left, centred and right statics wrap a text wider than themselves into lines from the top, each
// line within the width; the simple and no-wrap statics keep one line, cut at the right edge. A line
// break starts a line of its own.
TEST_F(ControlPaintTest, StaticsWrapTheirTextIntoLines) {
    const char* text = "Chart Files are saved in Comma Separated Values (CSV) format. They can be read from any text viewer.";
    struct Case {
        DWORD type;
        const char* text;
        int lines; // lines holding ink
    } cases[] = {{SS_LEFT, text, 4},       {SS_CENTER, text, 4}, {SS_RIGHT, text, 4}, {SS_LEFTNOWORDWRAP, text, 1},
                 {SS_SIMPLE, text, 1},     {SS_LEFT, "One\r\nTwo", 2}, {SS_LEFT, "Short", 1}};
    int id = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.text);
        HWND label = CreateWindowExA(0, "Static", c.text, WS_CHILD | WS_VISIBLE | c.type, 10, 10, 150, 80, m_dialog,
                                     reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
        ASSERT_NE(label, nullptr);
        // The other controls out of the way.
        for (HWND other = GetWindow(m_dialog, GW_CHILD); other; other = GetWindow(other, GW_HWNDNEXT))
            if (other != label) ShowWindow(other, SW_HIDE);
        gx::PumpMessages();
        Shot shot(m_dialog);
        const RECT r = Place(id);
        HDC dc = GetDC(label);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        ReleaseDC(label, dc);
        int lines = 0;
        for (int top = r.top; top + tm.tmHeight <= r.bottom; top += tm.tmHeight)
            lines += shot.Any(RECT{r.left, top, r.right, top + tm.tmHeight}, Dark);
        EXPECT_EQ(lines, c.lines);
        // No ink beyond the static's own rectangle.
        EXPECT_FALSE(shot.Any(RECT{r.right, r.top, r.right + 40, r.bottom}, Dark));
        DestroyWindow(label);
        ++id;
    }
}

TEST(HelpHitTest, WindowsWithoutAnAnswerGiveNoContext) {
    // The message number the class library's context help uses, beside its WM_COMMANDHELP (0x0365).
    static_assert(WM_HELPHITTEST == 0x0366);
    HWND top = CreateWindowExA(0, "Static", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top && child);
    EXPECT_EQ(SendMessageA(child, WM_HELPHITTEST, 0, MAKELPARAM(2, 2)), 0);
    EXPECT_EQ(DefWindowProcA(top, WM_HELPHITTEST, 0, MAKELPARAM(2, 2)), 0);
    DestroyWindow(top);
}

} // namespace controlpaint_test
