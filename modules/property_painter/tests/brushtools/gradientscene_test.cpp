// The gradient page with the gradient path tool running in the drawing view, as a user meets them: a
// radial style with "Draw path and points" ticked shows the darkened frame, the disc filled from the
// centre colour to the border colour, the centre disc and the border (a snapshot read back by pngcheck
// and probed pixel by pixel through python3-pil); a click on the border selects "Radius"; a custom
// gradient's point dragged in the view moves on the page, and a drag that crosses the contour is
// refused.
#include "brushviewfixture.h"
#include "gradientfixture.h"
#include "brush/gradientpage.h"
#include "gradpathtool.h"
#include "pickfixture.h"

#include <brush/brushfixture.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace gradientscenetest {

using gradienttest::AddGradient;
using gradienttest::Block;

class GradientSceneTest : public brushviewtest::BrushViewTest {
protected:
    void TearDown() override {
        for (EDBaseDragger* d : tools_) {
            EDDreset(d, nullptr);
            EDDDDragger(d, 0);
        }
        tools_.clear();
        BrushViewTest::TearDown();
    }
    CEditGFillDlg* Open(const char* name) {
        OpenPane();
        SelectListed(name);
        page_ = pane_->m_gradient;
        return page_;
    }
    HWND G(int id) const { return GetDlgItem(page_->m_hWnd, id); }
    // A path tool of the module on the working copy, driven as the host's view drives it with the
    // button's state in the flags (bit 0x1 down).
    EDBaseDragger* PathTool() {
        EDBaseDragger* d = EDDCDragger(picktest::kFirstId, picktest::kFirstId + kToolGradientPath, nullptr);
        EXPECT_NE(d, nullptr);
        if (!d) return nullptr;
        tools_.push_back(d);
        EDDSetMainFrameWnd(d, frame_);
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_R8;
        index.dblVal = double(pane_->m_working);
        EDDSetup(d, 1, &index);
        EXPECT_EQ(EDDreset(d, drawing_) & 0x4000, 0);
        return d;
    }
    // A press (click) or a move (drag) of the pointer at a work-plane point.
    static void Input(EDBaseDragger* d, bool press, double x, double y, WORD flags) {
        VertexStruct v{};
        v.flags = TOOL_VERTEX_POSITION;
        v.x = x;
        v.y = y;
        if (press)
            EDDnextpoint(d, &v, flags);
        else
            EDDdrag(d, &v, flags);
        gx::PumpMessages();
    }
    // The client pixel of a work-plane point of the view (the viewport maps linearly).
    POINT Pixel(double x, double y) {
        VertexStruct* a = VertexNewEx(0, 0, 0);
        VertexStruct* b = VertexNewEx(0, 0, 0);
        HostViewWindowToWorkPlane(view_, POINT{0, 0}, a);
        HostViewWindowToWorkPlane(view_, POINT{100, 100}, b);
        const double sx = 100.0 / (b->x - a->x), sy = 100.0 / (b->y - a->y);
        const POINT p{LONG(std::lround((x - a->x) * sx)), LONG(std::lround((y - a->y) * sy))};
        VertexDispose(&a);
        VertexDispose(&b);
        return p;
    }

    CEditGFillDlg* page_ = nullptr;
    std::vector<EDBaseDragger*> tools_;
};

// The RGB of pixels of a PNG read by python3-pil; empty when it cannot be run.
std::vector<DWORD> Probe(const std::string& png, const std::vector<POINT>& points) {
    std::ostringstream script;
    script << "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n";
    script << "for p in [";
    for (const POINT& p : points)
        script << "(" << p.x << "," << p.y << "),";
    script << "]:\n    r, g, b = im.getpixel(p)\n    print(r << 16 | g << 8 | b)\n";
    const std::string path = png + ".probe.py";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(script.str().c_str(), f);
        std::fclose(f);
    }
    std::vector<DWORD> out;
    if (FILE* pipe = popen(("/usr/bin/python3 " + path + " " + png).c_str(), "r")) {
        unsigned long value = 0;
        while (std::fscanf(pipe, "%lu", &value) == 1)
            out.push_back(DWORD(value));
        if (pclose(pipe) != 0) out.clear();
    }
    std::filesystem::remove(path);
    return out;
}

bool HasPil() {
    return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
}

TEST_F(GradientSceneTest, RadialPathInTheView) {
    // Centre red, border blue (red in the low byte as stored).
    const LONG radial = AddGradient(table_, "Radial", Block(GRADIENT_TYPE_RADIAL, {{0, 0, 0x0000FF}, {5, 0, 0xFF0000}}));
    Open("Radial");
    SetWindowPos(pane_->m_hWnd, nullptr, 0, 0, 260, 720, SWP_NOZORDER | SWP_NOMOVE);
    Click(G(IDC_GF_DRAWPATH));
    gx::PumpMessages();
    // The frame started the path tool with the working copy's id.
    ASSERT_TRUE(runner().Running());
    EXPECT_EQ(library_->FindTool(runner().RunningCommand()), kToolGradientPath);
    EXPECT_EQ(runner().Prompt(), "Select path border or center point");
    EXPECT_NE(pane_->m_working, radial);
    RedrawWindow(view_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    gx::PumpMessages();
    propertytreetest::SavePicture(view_, "radial-path.png", "brush_tools");
    const std::string png =
        (std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "brush_tools" / "radial-path.png").string();
    if (!HasPil()) {
        if (std::getenv("CI")) ADD_FAILURE() << "python3-pil is missing";
    } else {
        const POINT inner = Pixel(1.5, 0), outer = Pixel(4.5, 0), frame = Pixel(5.3, 0), outside = Pixel(0, 7.5);
        const std::vector<DWORD> rgb = Probe(png, {inner, outer, frame, outside});
        ASSERT_EQ(rgb.size(), 4u);
        const auto sum = [](DWORD c) { return int(c >> 16) + int((c >> 8) & 0xFF) + int(c & 0xFF); };
        // The disc is filled with the gradient: neither the frame's dark ground nor one plain colour.
        EXPECT_NE(rgb[0], rgb[2]);
        EXPECT_NE(rgb[1], rgb[2]);
        EXPECT_NE(rgb[0], rgb[1]);
        // The frame darkens what lies under it; outside it the view's own ground.
        EXPECT_LT(sum(rgb[2]), sum(rgb[3]));
    }
    // A click on the border selects "Radius" on the page, one on the centre disc "Center".
    EDBaseDragger* d = PathTool();
    ASSERT_NE(d, nullptr);
    Input(d, true, 5, 0, 1);
    EXPECT_EQ(SendMessageA(G(IDC_GF_POINTS), LB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(IsWindowVisible(G(IDC_GF_RADIUS)));
    EXPECT_EQ(Text(G(IDC_GF_RADIUS)), "5");
    Input(d, true, 0.5, 0, 1); // on the centre disc's rim (a tenth of the radius)
    EXPECT_EQ(SendMessageA(G(IDC_GF_POINTS), LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Text(G(IDC_GF_X)), "0");
}

TEST_F(GradientSceneTest, CustomPointDraggedInTheView) {
    AddGradient(table_, "Custom",
                Block(GRADIENT_TYPE_CUSTOM, {{0, 0, 0x0000FF}, {-4, -4, 0xFF0000}, {4, -4, 0xFF0000}, {4, 4, 0xFF0000},
                                             {-4, 4, 0xFF0000}}));
    Open("Custom");
    Click(G(IDC_GF_DRAWPATH));
    gx::PumpMessages();
    ASSERT_TRUE(runner().Running());
    EDBaseDragger* d = PathTool();
    ASSERT_NE(d, nullptr);
    // Point 2 (index 2, at (4, -4)) taken at its disc's rim and dragged by (1, 1).
    double rim = static_cast<GradBrushEditDragger*>(d)->m_handleRadius;
    Input(d, true, 4 + rim, -4, 1);
    Input(d, false, 4.5 + rim, -3.5, 1);
    Input(d, false, 5 + rim, -3, 1);
    Input(d, false, 5 + rim, -3, 0);
    std::vector<double> xy = gradientpage::PointsOf(page_->m_data);
    ASSERT_EQ(xy.size(), 10u);
    EXPECT_EQ(xy[4], 5.0);
    EXPECT_EQ(xy[5], -3.0);
    EXPECT_EQ(SendMessageA(G(IDC_GF_MULTIPOINTS), LB_GETCARETINDEX, 0, 0), 2);
    EXPECT_EQ(Text(G(IDC_GF_X)), "5");
    EXPECT_EQ(Text(G(IDC_GF_Y)), "-3");
    // Point 1 dragged across the opposite edge: 1520 and it stays.
    boxes_.clear();
    rim = static_cast<GradBrushEditDragger*>(d)->m_handleRadius;
    Input(d, true, -4 + rim, -4, 1);
    Input(d, false, 0 + rim, 6, 1);
    Input(d, false, -1 + rim, 8, 1);
    Input(d, false, -1 + rim, 8, 0);
    EXPECT_EQ(LastBox(), Str(IDS_GF_WRONGCONTOUR));
    xy = gradientpage::PointsOf(page_->m_data);
    EXPECT_EQ(xy[2], -4.0);
    EXPECT_EQ(xy[3], -4.0);
}

} // namespace gradientscenetest

namespace gradientscenetest {

// "Center view to path" centres the drawing view on point 0 at the same size.
TEST_F(GradientSceneTest, CentreViewOnThePath) {
    AddGradient(table_, "Radial", Block(GRADIENT_TYPE_RADIAL, {{10, 20, 0x0000FF}, {5, 0, 0xFF0000}}));
    Open("Radial");
    EXPECT_FALSE(IsWindowEnabled(G(IDC_GF_CENTERVIEW)));
    Click(G(IDC_GF_DRAWPATH));
    gx::PumpMessages();
    ASSERT_TRUE(IsWindowEnabled(G(IDC_GF_CENTERVIEW)));
    RECT client{};
    GetClientRect(view_, &client);
    VertexStruct* before = VertexNewEx(0, 0, 0);
    HostViewWindowToWorkPlane(view_, POINT{0, 0}, before);
    Click(G(IDC_GF_CENTERVIEW));
    gx::PumpMessages();
    VertexStruct* centre = VertexNewEx(0, 0, 0);
    VertexStruct* corner = VertexNewEx(0, 0, 0);
    ASSERT_TRUE(HostViewWindowToWorkPlane(view_, POINT{client.right / 2, client.bottom / 2}, centre));
    HostViewWindowToWorkPlane(view_, POINT{0, 0}, corner);
    EXPECT_NEAR(centre->x, 10, 0.1);
    EXPECT_NEAR(centre->y, 20, 0.1);
    // The same size: the corner moved as the centre did.
    EXPECT_NEAR(corner->x - before->x, 10, 0.2);
    VertexDispose(&before);
    VertexDispose(&centre);
    VertexDispose(&corner);
}

} // namespace gradientscenetest

namespace gradientscenetest {

// The pane's preview of each of the seven types with the host's defaults, each the first selected
// in a pane of its own and again after the others: colours change along the middle row.
TEST_F(GradientSceneTest, PreviewOfEachType) {
    const char* names[7] = {"linear", "radial", "angle", "reflected", "diamond", "custom", "custom-curved"};
    for (int type = 0; type < 7; ++type) {
        const int size = gdpInitDefaultGradientBrush(type, nullptr);
        std::vector<BYTE> block(static_cast<size_t>(size));
        gdpInitDefaultGradientBrush(type, block.data());
        AddGradient(table_, names[type], block);
    }
    OpenPane();
    for (int type = 0; type < 7; ++type) {
        SCOPED_TRACE(names[type]);
        SelectListed(names[type]);
        HWND preview = pane_->m_preview.m_hWnd;
        ASSERT_TRUE(preview);
        gx::PumpMessages();
        const std::string file = std::string("gradient-") + names[type] + ".png";
        propertytreetest::SavePicture(preview, file.c_str(), "brush_tools");
        if (!HasPil()) {
            if (std::getenv("CI")) ADD_FAILURE() << "python3-pil is missing";
            continue;
        }
        RECT box{};
        GetClientRect(preview, &box);
        std::vector<POINT> row;
        for (int i = 1; i < 8; ++i)
            row.push_back(POINT{box.right * i / 8, box.bottom / 2});
        const std::vector<DWORD> rgb = Probe(
            (std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "brush_tools" / file).string(), row);
        ASSERT_EQ(rgb.size(), row.size());
        int changes = 0;
        for (size_t i = 1; i < rgb.size(); ++i)
            changes += rgb[i] != rgb[i - 1];
        EXPECT_GE(changes, 2);
    }
}

} // namespace gradientscenetest
