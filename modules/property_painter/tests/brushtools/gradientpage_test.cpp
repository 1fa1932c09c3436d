// The brush-style editor's gradient page over gradient-fill styles of the drawing: the point lists by
// point count, typed values with their rules, picked and moved points (contours that cross themselves
// refused), the colours of fit mode 2, a type change, the pick and path tools it asks the frame for,
// data that do not hold what their header says; the contour test and the point writer on their own;
// and the font face the page takes for single-byte and double-byte users.
#include "gradientfixture.h"
#include "brush/gradientpage.h"

#include <brush/brushfixture.h>

#include <hostapp.h>
#include <intlsupport.h>
#include <proppages.h>
#include <tooldefs.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace gradientpagetest {

using brushtest::BrushEditorTest;
using brushtest::Bstr;
using brushtest::I4;
using brushtest::R8;

using gradienttest::Block;
using gradienttest::Pt;

std::vector<Pt> Square() {
    // Centre (10, 20) and a square about it, in fit mode 2 colours: the outer ones alike.
    return {{10, 20, 0x0000FF}, {-2, -2, 0x00FF00}, {2, -2, 0x00FF00}, {2, 2, 0x00FF00}, {-2, 2, 0x00FF00}};
}

class GradientPageTest : public BrushEditorTest {
protected:
    LONG Gradient(const char* name, const std::vector<BYTE>& block) {
        return gradienttest::AddGradient(table_, name, block);
    }
    // The pane open on the named gradient style: the gradient page is the active page.
    CEditGFillDlg* Open(const char* name) {
        OpenPane();
        SelectListed(name);
        page_ = pane_->m_gradient;
        EXPECT_TRUE(page_->m_active);
        recorder_.codes.clear();
        HostTakeRunToolRequests();
        return page_;
    }
    HWND G(int id) const { return GetDlgItem(page_->m_hWnd, id); }
    bool Visible(int id) const { return IsWindowVisible(G(id)) != FALSE; }
    std::vector<std::string> Entries(int id) const {
        std::vector<std::string> out;
        const int n = int(SendMessageA(G(id), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[64] = {};
            SendMessageA(G(id), LB_GETTEXT, WPARAM(i), LPARAM(text));
            out.push_back(text);
        }
        return out;
    }
    // Picks entry `index` of the shown point list as a click does.
    void ChooseEntry(int index) {
        const int id = page_->CurrentListId();
        if (id == IDC_GF_MULTIPOINTS) {
            SendMessageA(G(id), LB_SETSEL, FALSE, LPARAM(-1));
            SendMessageA(G(id), LB_SETSEL, TRUE, LPARAM(index));
            SendMessageA(G(id), LB_SETCARETINDEX, WPARAM(index), 0);
        } else {
            SendMessageA(G(id), LB_SETCURSEL, WPARAM(index), 0);
        }
        SendMessageA(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), LPARAM(G(id)));
    }
    // Types into a page field and presses Enter in it.
    void Enter(int id, const char* text) {
        SetWindowTextA(G(id), text);
        page_->ValidateField(G(id));
    }
    void Choose(int comboId, LONG itemData) {
        const int n = int(SendMessageA(G(comboId), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            if (LONG(SendMessageA(G(comboId), CB_GETITEMDATA, WPARAM(i), 0)) == itemData)
                SendMessageA(G(comboId), CB_SETCURSEL, WPARAM(i), 0);
        SendMessageA(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), LPARAM(G(comboId)));
    }
    std::vector<Pt> Points() const {
        std::vector<Pt> out(size_t(page_->PointCount()));
        if (!out.empty()) std::memcpy(out.data(), static_cast<const BYTE*>(page_->m_data) + 28, out.size() * 12);
        return out;
    }
    // The points the style itself holds now.
    std::vector<Pt> StoredPoints(LONG id) const {
        void* block = nullptr;
        const int size = BrushStyleGetBitmap(table_, id, &block);
        if (size < 28 || !block) return {};
        SHORT n = 0;
        std::memcpy(&n, static_cast<BYTE*>(block) + 24, 2);
        std::vector<Pt> out(size_t(std::max<SHORT>(n, 0)));
        if (!out.empty()) std::memcpy(out.data(), static_cast<BYTE*>(block) + 28, out.size() * 12);
        return out;
    }
    // Code 24 as the pane hands it on: n, then n doubles.
    void SendPairs(const std::vector<double>& values) {
        std::vector<VARIANT> args{R8(double(values.size()))};
        for (double v : values)
            args.push_back(R8(v));
        brushtest::SendCode(kNotifyPickValues, args);
    }
    int Boxes(UINT id) const {
        int n = 0;
        for (const std::string& b : boxes_)
            n += b == Str(id);
        return n;
    }

    CEditGFillDlg* page_ = nullptr;
};

bool SamePoints(const std::vector<Pt>& a, const std::vector<Pt>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].colour != b[i].colour) return false;
    return true;
}

TEST_F(GradientPageTest, PointListFollowsThePointCount) {
    Gradient("Linear", Block(GRADIENT_TYPE_LINEAR, {{0, 0, 0xFF}, {4, 0, 0xFF0000}}));
    Gradient("Custom", Block(GRADIENT_TYPE_CUSTOM, Square()));
    Open("Linear");
    EXPECT_TRUE(Visible(IDC_GF_POINTS));
    EXPECT_FALSE(Visible(IDC_GF_MULTIPOINTS));
    EXPECT_EQ(Entries(IDC_GF_POINTS), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(Text(G(IDC_GF_X)), "0");
    ChooseEntry(1);
    EXPECT_EQ(Text(G(IDC_GF_X)), "4");
    EXPECT_EQ(Text(G(IDC_GF_FOCUS)), "0.5");

    SelectListed("Custom");
    EXPECT_FALSE(Visible(IDC_GF_POINTS));
    EXPECT_TRUE(Visible(IDC_GF_MULTIPOINTS));
    EXPECT_EQ(Entries(IDC_GF_MULTIPOINTS), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    for (int id : {IDC_GF_X, IDC_GF_Y, IDC_GF_PICK})
        EXPECT_TRUE(IsWindowEnabled(G(id))) << id;
    // Two entries selected: the point's fields and the pick button are disabled.
    SendMessageA(G(IDC_GF_MULTIPOINTS), LB_SETSEL, TRUE, 2);
    SendMessageA(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_GF_MULTIPOINTS, LBN_SELCHANGE), LPARAM(G(IDC_GF_MULTIPOINTS)));
    for (int id : {IDC_GF_X, IDC_GF_Y, IDC_GF_RADIUS, IDC_GF_PICK})
        EXPECT_FALSE(IsWindowEnabled(G(id))) << id;
}

TEST_F(GradientPageTest, TypedValuesAndTheirRules) {
    Gradient("Radial", Block(GRADIENT_TYPE_RADIAL, {{1, 2, 0xFF}, {5, 0, 0xFF0000}}));
    Gradient("Custom", Block(GRADIENT_TYPE_CUSTOM, Square()));
    struct Row {
        const char* name;
        const char* style;
        int entry;
        int field;
        const char* text;
        UINT message; // 0: accepted
        const char* shown;
    };
    const Row rows[] = {
        {"focus above 1", "Radial", 0, IDC_GF_FOCUS, "1.5", IDS_GF_MORETHANONE, "0.5"},
        {"focus negative", "Radial", 0, IDC_GF_FOCUS, "-0.1", IDS_BS_NEGATIVE, "0.5"},
        {"focus 0 is taken", "Radial", 0, IDC_GF_FOCUS, "0", 0, "0"},
        {"radius 0", "Radial", 1, IDC_GF_RADIUS, "0", IDS_BS_ZERO, "5"},
        {"radius below a float's zero", "Radial", 1, IDC_GF_RADIUS, "1e-9", IDS_BS_ZERO, "5"},
        {"radius negative", "Radial", 1, IDC_GF_RADIUS, "-3", IDS_BS_NEGATIVE, "5"},
        {"radius taken", "Radial", 1, IDC_GF_RADIUS, "7", 0, "7"},
        {"centre x taken", "Radial", 0, IDC_GF_X, "-4", 0, "-4"},
        // Point 2 of the square moved past point 3 crosses the contour: 1523 before any other rule.
        {"custom point crossing", "Custom", 1, IDC_GF_X, "5", IDS_GF_BROKENFIGURE, "-2"},
        {"custom point with the centre outside", "Custom", 1, IDC_GF_Y, "3", IDS_GF_BROKENFIGURE, "-2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClosePane();
        boxes_.clear();
        Open(row.style);
        ChooseEntry(row.entry);
        Enter(row.field, row.text);
        if (row.message) {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0], Str(row.message));
            EXPECT_FALSE(pane_->m_modified);
        } else {
            EXPECT_TRUE(boxes_.empty());
            EXPECT_TRUE(pane_->m_modified);
        }
        EXPECT_EQ(Text(G(row.field)), row.shown);
    }
    // The radius taken reached the working copy, and the path tool heard of it.
    ClosePane();
    Open("Radial");
    ChooseEntry(1);
    Enter(IDC_GF_RADIUS, "6");
    EXPECT_EQ(StoredPoints(pane_->m_working)[1].x, 6.0f);
    ASSERT_FALSE(recorder_.codes.empty());
    EXPECT_EQ(recorder_.codes.back().code, DWORD(kNotifyGradientPath));
    EXPECT_EQ(recorder_.codes.back().texts, (std::vector<std::string>{"#CMD_GBPATHEDIT"}));
    // Text that is no finite number puts the value back with a beep.
    gx::ClearBeepLog();
    boxes_.clear();
    Enter(IDC_GF_RADIUS, "inf");
    EXPECT_EQ(Text(G(IDC_GF_RADIUS)), "6");
    EXPECT_EQ(gx::BeepLog().size(), 1u);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(GradientPageTest, CustomEditIsRecentred) {
    Gradient("Custom", Block(GRADIENT_TYPE_CUSTOM, Square()));
    Open("Custom");
    ChooseEntry(3);
    Enter(IDC_GF_X, "4"); // point 3 from (2, 2) to (4, 2): the box is now -2 .. 4 wide
    ASSERT_TRUE(boxes_.empty());
    const std::vector<Pt> p = Points();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].x, 10.0f); // the centre stays
    EXPECT_EQ(p[1].x, -3.0f);
    EXPECT_EQ(p[3].x, 3.0f);
    EXPECT_EQ(p[4].x, -3.0f);
    EXPECT_EQ(Text(G(IDC_GF_X)), "3");
}

TEST_F(GradientPageTest, PickedAndMovedContours) {
    const std::vector<Pt> square = Square();
    Gradient("Custom", Block(GRADIENT_TYPE_CUSTOM, square, GRADIENT_FIT_NONE));
    Open("Custom");
    // A bow tie crosses itself: 1520, nothing changes.
    SendPairs({0, 0, 4, 4, 4, 0, 0, 4, 0, 0});
    EXPECT_EQ(Boxes(IDS_GF_WRONGCONTOUR), 1);
    EXPECT_TRUE(SamePoints(Points(), square));
    // A closed triangle (the closing pair dropped): centred on its box, every outer point in point 1's
    // colour in fit mode 2.
    SendPairs({0, 0, 6, 0, 6, 4, 2, 6, 0, 0});
    std::vector<Pt> p = Points();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].x, 3.0f);
    EXPECT_EQ(p[0].y, 3.0f);
    EXPECT_EQ(p[1].x, -3.0f);
    EXPECT_EQ(p[1].y, -3.0f);
    EXPECT_EQ(p[3].x, 3.0f);
    EXPECT_EQ(p[3].y, 1.0f);
    for (size_t i = 1; i < p.size(); ++i)
        EXPECT_EQ(p[i].colour, 0x00FF00u) << i;
    EXPECT_EQ(Entries(IDC_GF_MULTIPOINTS).size(), 5u);
    EXPECT_TRUE(SamePoints(StoredPoints(pane_->m_working), p));

    // Code 29 selects point 2 (index 2)...
    brushtest::SendCode(kNotifyGradientPath, {Bstr("#CMD_BRUSHEDITOR"), I4(2), I4(2)});
    EXPECT_EQ(SendMessageA(G(IDC_GF_MULTIPOINTS), LB_GETCARETINDEX, 0, 0), 2);
    EXPECT_EQ(Text(G(IDC_GF_X)), "3");
    // ... for the brush editor only, and an index beyond the list selects nothing.
    brushtest::SendCode(kNotifyGradientPath, {Bstr("#CMD_GBPATHEDIT"), I4(2), I4(0)});
    brushtest::SendCode(kNotifyGradientPath, {Bstr("#CMD_BRUSHEDITOR"), I4(2), I4(9)});
    EXPECT_EQ(SendMessageA(G(IDC_GF_MULTIPOINTS), LB_GETCARETINDEX, 0, 0), 2);
    // ... moves it by (1, 1)...
    brushtest::SendCode(kNotifyGradientPath, {Bstr("#CMD_BRUSHEDITOR"), I4(3), I4(2), R8(4), R8(-2)});
    EXPECT_TRUE(boxes_.empty() || Boxes(IDS_GF_WRONGCONTOUR) == 1);
    p = Points();
    EXPECT_EQ(p[2].x, 4.0f);
    EXPECT_EQ(p[2].y, -2.0f);
    EXPECT_EQ(Text(G(IDC_GF_X)), "4");
    EXPECT_EQ(Text(G(IDC_GF_Y)), "-2");
    // ... and a move that makes the contour cross itself is refused: 1520 and the point stays.
    boxes_.clear();
    brushtest::SendCode(kNotifyGradientPath, {Bstr("#CMD_BRUSHEDITOR"), I4(3), I4(1), R8(5), R8(5)});
    EXPECT_EQ(Boxes(IDS_GF_WRONGCONTOUR), 1);
    EXPECT_EQ(Points()[1].x, -3.0f);
    EXPECT_EQ(Points()[1].y, -3.0f);
}

TEST_F(GradientPageTest, TwoPointPicksAndCircles) {
    Gradient("Diamond", Block(GRADIENT_TYPE_DIAMOND, {{0, 0, 0xFF}, {1, 1, 0xFF0000}}));
    Gradient("Radial", Block(GRADIENT_TYPE_RADIAL, {{1, 2, 0xFF}, {5, 0, 0xFF0000}}));
    Open("Diamond");
    // The diamond's second pair becomes the radius vector from the first.
    SendPairs({2, 3, 5, 7});
    std::vector<Pt> p = Points();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].x, 2.0f);
    EXPECT_EQ(p[1].x, 3.0f);
    EXPECT_EQ(p[1].y, 4.0f);
    EXPECT_EQ(p[1].colour, 0xFF0000u); // kept
    // A circle of radius 0 is refused with 1508; another one sets centre and radius.
    SelectListed("Radial");
    brushtest::SendCode(kNotifyPickCircle, {R8(3), R8(4), R8(0)});
    EXPECT_EQ(LastBox(), Str(IDS_BS_ZERO));
    EXPECT_EQ(Points()[1].x, 5.0f);
    brushtest::SendCode(kNotifyPickCircle, {R8(3), R8(4), R8(2.5)});
    p = Points();
    EXPECT_EQ(p[0].x, 3.0f);
    EXPECT_EQ(p[0].y, 4.0f);
    EXPECT_EQ(p[1].x, 2.5f);
}

TEST_F(GradientPageTest, OuterColoursOfFitModeTwo) {
    Gradient("NoFit", Block(GRADIENT_TYPE_CUSTOM, Square(), GRADIENT_FIT_NONE));
    Gradient("Fit", Block(GRADIENT_TYPE_CUSTOM, Square(), 0));
    Open("NoFit");
    ASSERT_NE(page_->m_colour, nullptr);
    HWND colour = page_->m_colour->m_hWnd;
    const auto pickColour = [&](DWORD rgb) {
        ColorControlRequest request{nullptr, 0, rgb};
        SendMessageA(colour, COLORCONTROL_SETCOLOR, 0, LPARAM(&request));
        SendMessageA(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_GF_COLOUR, CBN_SELCHANGE), LPARAM(colour));
    };
    // One outer point in fit mode 2: 1524, the old colours stay.
    ChooseEntry(2);
    pickColour(0x0000FF);
    EXPECT_EQ(Boxes(IDS_GF_OUTERCOLOURS), 1);
    EXPECT_EQ(Points()[2].colour, 0x00FF00u);
    EXPECT_EQ(page_->m_colour->GetColor(), 0x00FF00);
    // The centre may take any colour; the control's 0xRRGGBB is stored with red and blue exchanged.
    ChooseEntry(0);
    pickColour(0x123456);
    EXPECT_EQ(Points()[0].colour, 0x563412u);
    // All outer points selected together keep them alike.
    boxes_.clear();
    for (int i = 1; i < 5; ++i)
        SendMessageA(G(IDC_GF_MULTIPOINTS), LB_SETSEL, TRUE, i);
    pickColour(0xABCDEF);
    EXPECT_TRUE(boxes_.empty());
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(Points()[size_t(i)].colour, 0xEFCDABu) << i;
    // Fitted gradients have no such rule.
    answers_.push_back(IDNO); // the edited style is left as it was
    SelectListed("Fit");
    boxes_.clear();
    ChooseEntry(2);
    pickColour(0x0000FF);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Points()[2].colour, 0xFF0000u);
}

TEST_F(GradientPageTest, TypeChangeTakesTheHostsDefault) {
    Gradient("Linear", Block(GRADIENT_TYPE_LINEAR, {{0, 0, 0xFF}, {4, 0, 0xFF0000}}, 1, GRADIENT_FLAG_PATH_CONTOUR));
    Open("Linear");
    for (LONG type = 0; type < 7; ++type) {
        SCOPED_TRACE(type);
        Choose(IDC_GF_TYPE, type);
        const int size = gdpInitDefaultGradientBrush(int(type), nullptr);
        std::vector<BYTE> expected(static_cast<size_t>(size));
        gdpInitDefaultGradientBrush(int(type), expected.data());
        ASSERT_EQ(page_->DataSize(), size);
        EXPECT_EQ(std::memcmp(page_->m_data, expected.data(), expected.size()), 0);
        EXPECT_EQ(page_->PointCount() >= 3, page_->CurrentListId() == IDC_GF_MULTIPOINTS);
    }
}

// The type list and the mode lists as the host offers them (hostapp.h's control of its answers).
TEST_F(GradientPageTest, TypeAndModeListsFollowTheHost) {
    HostGradientModes hidden;
    hidden.available = false;
    HostSetGradientModes(GRADIENT_TYPE_ANGLE, hidden);
    HostGradientModes twoFits;
    twoFits.fitModes = 0x5;
    HostSetGradientModes(GRADIENT_TYPE_CUSTOM, twoFits);
    HostGradientModes fixed;
    fixed.fitFixed = true;
    HostSetGradientModes(GRADIENT_TYPE_DIAMOND, fixed);
    Gradient("Custom", Block(GRADIENT_TYPE_CUSTOM, Square(), GRADIENT_FIT_NONE));
    Gradient("Linear", Block(GRADIENT_TYPE_LINEAR, {{0, 0, 0xFF}, {4, 0, 0xFF0000}}));
    Gradient("Diamond", Block(GRADIENT_TYPE_DIAMOND, {{0, 0, 0xFF}, {1, 1, 0xFF0000}}));
    Open("Custom");
    const auto items = [&](int id) {
        std::vector<std::string> out;
        const int n = int(SendMessageA(G(id), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[128] = {};
            SendMessageA(G(id), CB_GETLBTEXT, WPARAM(i), LPARAM(text));
            out.push_back(text);
        }
        return out;
    };
    const auto host = [](int id) {
        char text[128] = {};
        DBAPILoadString(id, text, int(sizeof text));
        return std::string(text);
    };
    EXPECT_EQ(items(IDC_GF_TYPE), (std::vector<std::string>{"Linear", "Radial", "Reflected", "Diamond", "Custom",
                                                           "Custom curved"}));
    EXPECT_EQ(Text(G(IDC_GF_TYPE)), "Custom");
    EXPECT_EQ(items(IDC_GF_FITMODE), (std::vector<std::string>{host(29270), host(29272)}));
    EXPECT_EQ(Text(G(IDC_GF_FITMODE)), host(29272));
    EXPECT_EQ(items(IDC_GF_ORIGINMODE), (std::vector<std::string>{host(29273), host(29274)}));
    EXPECT_TRUE(IsWindowEnabled(G(IDC_GF_ORIGINMODE)));
    // A fitted gradient has no origin to choose; a type whose fit is fixed has no fit to choose.
    SelectListed("Linear");
    EXPECT_FALSE(IsWindowEnabled(G(IDC_GF_ORIGINMODE)));
    EXPECT_TRUE(IsWindowEnabled(G(IDC_GF_FITMODE)));
    SelectListed("Diamond");
    EXPECT_FALSE(IsWindowEnabled(G(IDC_GF_FITMODE)));
    // A fit mode chosen is written to the working copy.
    SelectListed("Linear");
    Choose(IDC_GF_FITMODE, 1);
    void* block = nullptr;
    ASSERT_GT(BrushStyleGetBitmap(table_, pane_->m_working, &block), 0);
    EXPECT_EQ(static_cast<const GradientBrushHeader*>(block)->fitMode, 1);
    HostResetGradientModes();
}

TEST_F(GradientPageTest, PickAndPathToolsAskedOfTheFrame) {
    const LONG linear = Gradient("Linear", Block(GRADIENT_TYPE_LINEAR, {{0, 0, 0xFF}, {4, 0, 0xFF0000}}));
    Gradient("Radial", Block(GRADIENT_TYPE_RADIAL, {{0, 0, 0xFF}, {4, 0, 0xFF0000}}));
    Gradient("Angle", Block(GRADIENT_TYPE_ANGLE, {{0, 0, 0xFF}, {4, 0, 0xFF0000}}));
    Gradient("Custom", Block(GRADIENT_TYPE_CUSTOM, Square()));
    Open("Linear");
    const auto requested = [] {
        gx::PumpMessages();
        std::vector<std::string> names;
        for (const HostRunToolRequest& r : HostTakeRunToolRequests())
            names.push_back(r.name);
        return names;
    };
    const auto pickRound = [&](const char* style) {
        SelectListed(style);
        HostTakeRunToolRequests();
        Click(G(IDC_GF_PICK));
        std::vector<std::string> names = requested();
        // While picking only the pick button is enabled.
        EXPECT_FALSE(IsWindowEnabled(G(IDC_GF_TYPE)));
        EXPECT_TRUE(IsWindowEnabled(G(IDC_GF_PICK)));
        Click(G(IDC_GF_PICK));
        brushtest::SendCode(kNotifyToolLeft, {Bstr(names.empty() ? "" : names[0].c_str())});
        EXPECT_TRUE(IsWindowEnabled(G(IDC_GF_TYPE)));
        return names;
    };
    EXPECT_EQ(pickRound("Linear"), (std::vector<std::string>{"#CMD_PICKLINE"}));
    EXPECT_EQ(pickRound("Radial"), (std::vector<std::string>{"#CMD_PICKCIRCLE"}));
    EXPECT_EQ(pickRound("Angle"), (std::vector<std::string>{"#CMD_PICKCIRCLE"})); // the previous one
    EXPECT_EQ(pickRound("Custom"), (std::vector<std::string>{"#CMD_PICKCPL"}));

    // "Draw path and points" starts the path tool with the style; a change tells it to rebuild.
    SelectListed("Linear");
    HostTakeRunToolRequests();
    Click(G(IDC_GF_DRAWPATH));
    gx::PumpMessages();
    std::vector<HostRunToolRequest> runs = HostTakeRunToolRequests();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].name, "#CMD_GBPATHEDIT");
    ASSERT_EQ(runs[0].values.size(), 1u);
    EXPECT_EQ(runs[0].values[0].vt, VT_I4);
    EXPECT_EQ(runs[0].values[0].lVal, pane_->m_working);
    EXPECT_TRUE(IsWindowEnabled(G(IDC_GF_CENTERVIEW)));
    EXPECT_NE(pane_->m_working, linear);
    // "Center view to path" asks the frame to centre on point 0.
    Click(G(IDC_GF_CENTERVIEW));
    gx::PumpMessages();
    // The path tool's end unticks the box; unticking stops it with code 22.
    brushtest::SendCode(kNotifyToolLeft, {Bstr("#CMD_GBPATHEDIT")});
    EXPECT_EQ(IsDlgButtonChecked(page_->m_hWnd, IDC_GF_DRAWPATH), UINT(BST_UNCHECKED));
    EXPECT_FALSE(IsWindowEnabled(G(IDC_GF_CENTERVIEW)));
    Click(G(IDC_GF_DRAWPATH));
    recorder_.codes.clear();
    Click(G(IDC_GF_DRAWPATH));
    ASSERT_FALSE(recorder_.codes.empty());
    EXPECT_EQ(recorder_.codes.back().code, DWORD(kNotifyStopTool));
    EXPECT_EQ(recorder_.codes.back().texts, (std::vector<std::string>{"#CMD_GBPATHEDIT"}));
}

TEST_F(GradientPageTest, DataThatDoNotHoldTheirPointsAreNoGradient) {
    const std::vector<BYTE> good = Block(GRADIENT_TYPE_LINEAR, {{0, 0, 0xFF}, {4, 0, 0xFF0000}});
    Gradient("Good", good);
    struct Row {
        const char* name;
        SHORT count;
        WORD flags;
        LONG type;
    };
    const Row rows[] = {{"more points than bytes", 1000, 0, GRADIENT_TYPE_LINEAR},
                        {"a negative count", -3, 0, GRADIENT_TYPE_LINEAR},
                        {"the trailer flag without its bytes", 2, GRADIENT_FLAG_TRAILER, GRADIENT_TYPE_LINEAR},
                        {"a type outside 0-6", 2, 0, 9}};
    for (const Row& row : rows) {
        const LONG id = Gradient(row.name, good);
        void* held = nullptr;
        ASSERT_EQ(BrushStyleGetBitmap(table_, id, &held), int(good.size()));
        std::memcpy(static_cast<BYTE*>(held) + 24, &row.count, 2);
        std::memcpy(static_cast<BYTE*>(held) + 8, &row.type, 4);
        std::memcpy(held, &row.flags, 2);
    }
    Open("Good");
    EXPECT_TRUE(IsWindowEnabled(G(IDC_GF_TYPE)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SelectListed(row.name);
        EXPECT_EQ(page_->m_data, nullptr);
        for (int id : {IDC_GF_TYPE, IDC_GF_FITMODE, IDC_GF_FOCUS, IDC_GF_PICK, IDC_GF_POINTS})
            EXPECT_FALSE(IsWindowEnabled(G(id))) << id;
        // Values arriving for it change nothing.
        SendPairs({0, 0, 1, 1});
        brushtest::SendCode(kNotifyGradientPath, {Bstr("#CMD_BRUSHEDITOR"), I4(3), I4(1), R8(5), R8(5)});
        EXPECT_EQ(page_->m_data, nullptr);
    }
}

// ---- the contour test and the point writer ------------------------------------------------------------

TEST(GradientContour, ValidContours) {
    struct Row {
        const char* name;
        std::vector<double> xy;
        bool valid;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"square about the origin", {-1, -1, 1, -1, 1, 1, -1, 1}, true},
        {"the same square clockwise", {-1, -1, -1, 1, 1, 1, 1, -1}, true},
        {"triangle with the origin on an edge", {0, -1, 2, 1, -2, 1}, true},
        {"bow tie", {-1, -1, 1, 1, 1, -1, -1, 1}, false},
        {"origin outside: a ray crosses an edge", {1, 1, 3, 1, 3, 3, 1, 3}, false},
        {"two equal successive points", {-1, -1, 1, -1, 1, -1, 1, 1, -1, 1}, false},
        {"two points", {-1, -1, 1, 1}, false},
        {"one point", {1, 1}, false},
        {"a point that is no number", {-1, -1, 1, -1, nan, 1, -1, 1}, false},
        {"star crossing itself", {0, 3, 1, -2, -2, 1, 2, 1, -1, -2}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(gradientpage::IsValidContour(row.xy.data(), int(row.xy.size() / 2)), row.valid) << row.name;
    EXPECT_FALSE(gradientpage::IsValidContour(nullptr, 4));
}

TEST(GradientContour, EditCheckStartsItsBoxAtTheOrigin) {
    // Points 1.. all right of the origin: the box taken with the origin is centred at (1.5, 0), which
    // leaves the origin inside the moved figure.
    const std::vector<double> xy = {0, 0, 1, -1, 3, 0, 1, 1};
    EXPECT_TRUE(gradientpage::EditKeepsContour(xy.data(), 4, 2, 0, 2.5));
    // Point 1 of a square moved past point 2: edge 4-1 crosses edge 2-3.
    const std::vector<double> square = {0, 0, -1, -1, 1, -1, 1, 1, -1, 1};
    EXPECT_TRUE(gradientpage::EditKeepsContour(square.data(), 5, 1, 0, -3));
    EXPECT_FALSE(gradientpage::EditKeepsContour(square.data(), 5, 1, 0, 3));
    std::vector<double> moved = xy;
    gradientpage::Recentre(moved.data(), 4);
    EXPECT_EQ(moved, (std::vector<double>{0, 0, -1, -1, 1, 0, -1, 1}));
}

TEST(GradientSetPoints, ResizesOnlyWhenTheCountChanges) {
    for (WORD flags : {WORD(0), WORD(GRADIENT_FLAG_TRAILER)}) {
        SCOPED_TRACE(flags);
        const std::vector<BYTE> before = Block(GRADIENT_TYPE_CUSTOM, {{1, 2, 0x11}, {3, 4, 0x22}, {5, 6, 0x33}}, 2, flags, 0.25f);
        void* block = DBAPINewEx(before.size());
        std::memcpy(block, before.data(), before.size());
        // The same count: the block stays, the colours are kept.
        const double same[] = {7, 8, 9, 10, 11, 12};
        ASSERT_EQ(gradientpage::SetPoints(block, same, 3, -1, true), block);
        std::vector<BYTE> expected = Block(GRADIENT_TYPE_CUSTOM, {{7, 8, 0x11}, {9, 10, 0x22}, {11, 12, 0x33}}, 2, flags, 0.25f);
        EXPECT_EQ(std::memcmp(block, expected.data(), expected.size()), 0);
        // Five points: a new block with the header, the kept colours, palette colours for the new
        // points and the trailing bytes moved behind them.
        const double five[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
        void* grown = gradientpage::SetPoints(block, five, 5, -1, true);
        ASSERT_NE(grown, nullptr);
        expected = Block(GRADIENT_TYPE_CUSTOM,
                         {{1, 1, 0x11}, {2, 2, 0x22}, {3, 3, 0x33}, {4, 4, 0xFF0000}, {5, 5, 0x00FF00}}, 2, flags, 0.25f);
        ASSERT_EQ(gdpGetGradBrushDataStructSize(grown, 0), int(expected.size()));
        EXPECT_EQ(std::memcmp(grown, expected.data(), expected.size()), 0);
        // Two points, one colour for all: the trailing bytes follow the two.
        const double two[] = {0, 0, 9, 9};
        void* shrunk = gradientpage::SetPoints(grown, two, 2, 0x445566, false);
        ASSERT_NE(shrunk, nullptr);
        expected = Block(GRADIENT_TYPE_CUSTOM, {{0, 0, 0x445566}, {9, 9, 0x445566}}, 2, flags, 0.25f);
        ASSERT_EQ(gdpGetGradBrushDataStructSize(shrunk, 0), int(expected.size()));
        EXPECT_EQ(std::memcmp(shrunk, expected.data(), expected.size()), 0);
        // Counts a block cannot hold leave it as it is.
        EXPECT_EQ(gradientpage::SetPoints(shrunk, two, -1, -1, true), nullptr);
        EXPECT_EQ(gradientpage::SetPoints(shrunk, two, 40000, -1, true), nullptr);
        DBAPIDisposeEx(shrunk);
    }
}

// ---- the page's font face --------------------------------------------------------------------------

class GradientPageFontTest : public GradientPageTest {
protected:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() /
                ("gradientpage_font_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home_);
        gx::RegistrySetFile((home_ / "registry.reg").string());
        Reset();
        GradientPageTest::SetUp();
    }
    void TearDown() override {
        GradientPageTest::TearDown();
        Reset();
        gx::SetLocaleInfoOverride(LOCALE_ILANGUAGE, nullptr);
        gx::RegistrySetFile("");
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
    static void Reset() {
        WinSysFontInfo::Destroy();
        WinSysFontInfo::s_HasNativeFont = -1;
        WinSysFontInfo::Initialized() = 0;
    }
    std::string PageFace() {
        Gradient("Linear", Block(GRADIENT_TYPE_LINEAR, {{0, 0, 0xFF}, {4, 0, 0xFF0000}}));
        Open("Linear");
        if (!page_->m_font) return "(none)";
        LOGFONTA font{};
        GetObjectA(HGDIOBJ(page_->m_font->m_hObject), sizeof font, &font);
        EXPECT_EQ(font.lfHeight, -12);
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
        EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(font.lfPitchAndFamily, 0x22);
        // The colour control lies over its hidden placeholder, ten times as high, in the page's font.
        RECT frame{}, control{};
        GetWindowRect(G(IDC_GF_COLOURFRAME), &frame);
        GetWindowRect(page_->m_colour->m_hWnd, &control);
        EXPECT_FALSE(IsWindowVisible(G(IDC_GF_COLOURFRAME)));
        EXPECT_EQ(control.left, frame.left);
        EXPECT_EQ(control.top, frame.top);
        EXPECT_EQ(control.right, frame.right);
        EXPECT_EQ(control.bottom - control.top, 10 * (frame.bottom - frame.top));
        EXPECT_EQ(GetDlgCtrlID(page_->m_colour->m_hWnd), IDC_GF_COLOUR);
        EXPECT_EQ(HGDIOBJ(SendMessageA(page_->m_colour->m_hWnd, WM_GETFONT, 0, 0)), HGDIOBJ(page_->m_font->m_hObject));
        return font.lfFaceName;
    }
    std::filesystem::path home_;
};

TEST_F(GradientPageFontTest, SingleByteUsersGetTheFaceAsked) {
    EXPECT_STREQ(WinSysFontInfo().FaceName("MS Sans Serif", 0), "MS Sans Serif");
    EXPECT_EQ(PageFace(), "MS Sans Serif");
}

TEST_F(GradientPageFontTest, DoubleByteUsersGetTheSystemsGuiFont) {
    gx::SetLocaleInfoOverride(LOCALE_ILANGUAGE, "0411");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\GRE_Initialize", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char face[] = "MS UI Gothic";
    const DWORD charSet = 128, height = 9;
    RegSetValueExA(key, "GUIFont.Facename", 0, REG_SZ, reinterpret_cast<const BYTE*>(face), sizeof face);
    RegSetValueExA(key, "GUIFont.CharSet", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&charSet), 4);
    RegSetValueExA(key, "GUIFont.Height", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&height), 4);
    RegCloseKey(key);
    EXPECT_STREQ(WinSysFontInfo().FaceName("MS Sans Serif", 0), "MS UI Gothic");
    EXPECT_EQ(PageFace(), "MS UI Gothic");
}

TEST_F(GradientPageFontTest, DoubleByteUsersWithoutAGuiFontGetTheFaceAsked) {
    gx::SetLocaleInfoOverride(LOCALE_ILANGUAGE, "0411");
    EXPECT_STREQ(WinSysFontInfo().FaceName("MS Sans Serif", 0), "MS Sans Serif");
    EXPECT_EQ(PageFace(), "MS Sans Serif");
}

} // namespace gradientpagetest
