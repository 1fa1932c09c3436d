// The information panel as a window: its controls after OnInitDialog, the layout in the template's
// proportions and with stored heights, the toolbar's rows, the splitters, the settings and the keys.
#include "resource.h"
#include "shapemeasure.h"
#include "sminfodlg.h"

#include <uictrls/toolpalettes.h>

#include <coredb/redraw.h>
#include <coredb/views.h>
#include <modeler3d.h>

#include <BRepPrimAPI_MakeBox.hxx>

#include <hostfixture.h>

#include <gtest/gtest.h>
#include <gxwin.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace sminfodlg_test {

// The function's own address finds the module it is linked into, so resources are looked up in the
// binary that holds these tests, whatever program loaded it.
HINSTANCE Module() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Module));
}

// Joins the four edges so that one EXPECT_EQ compares a whole rectangle and a failure prints both:
// RECT{4, 2, 215, 28} gives "4,2,215,28".
std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The bottom edge is exclusive, as in Win32 rectangles: a toolbar from 2 to 28 is 26 high.
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// A panel inside a frame window, as the palette frame holds it.
class Panel : public HostTest {
protected:
    // The resource handle must name this module before a panel is created, because the dialog
    // template is found through it. The frame is a popup without a border, so its client area is
    // the full 240 by 500 and the panel's coordinates match those of a picture of the frame.
    void SetUp() override {
        HostTest::SetUp();
        AfxSetResourceHandle(Module());
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
        cls.lpszClassName = "SmPanelTestFrame";
        RegisterClassA(&cls);
        m_frame = CreateWindowExA(0, "SmPanelTestFrame", "Style Manager", WS_POPUP | WS_VISIBLE, 50, 50, 240, 500,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_frame, nullptr);
        char path[128];
        // Asked of the application, so that Store and Stored work on the file the application
        // names. The path is taken once: a test that switches the INI file later leaves m_ini on
        // the first one.
        AppGetINIFileName(AppGetCurrentApp(), path, sizeof path);
        m_ini = path;
    }
    // Goes backwards through SetUp. The panel is closed while its parent and the resource handle
    // still exist, and the window class can be unregistered only once the frame, its last window,
    // is gone.
    void TearDown() override {
        Close();
        DestroyWindow(m_frame);
        UnregisterClassA("SmPanelTestFrame", nullptr);
        AfxSetResourceHandle(nullptr);
        HostTest::TearDown();
    }
    // The panel made from its template as the frame's child, laid out at a size (0: not enabled).
    CSmInfoDialog* Open(int cx = 240, int cy = 500) {
        // Closing the previous panel writes its settings, so a test that stores values for a new
        // panel calls Close first, then Store, then Open. With cx at 0 the controls stay where the
        // template put them, which lets a test measure the template.
        Close();
        m_panel = new CSmInfoDialog(CWnd::FromHandle(m_frame));
        EXPECT_TRUE(m_panel->Create(IDD_SM_INFO, CWnd::FromHandle(m_frame)));
        if (cx > 0) Resize(cx, cy, true);
        return m_panel;
    }
    // Passing false for enable only leaves the layout flag alone; it does not turn off a layout
    // enabled earlier.
    void Resize(int cx, int cy, bool enable) {
        // Comes before the move, so that the new size already finds the layout enabled.
        if (enable) m_panel->EnableLayout();
        ::MoveWindow(m_panel->m_hWnd, 0, 0, cx, cy, TRUE);
        ::ShowWindow(m_panel->m_hWnd, SW_SHOW);
        gx::PumpMessages();
    }
    // Every button shown, as the toolbar can be: the layouts below are of the full toolbar.
    void ShowAllButtons() {
        // SetButtonStyle replaces the whole style, so TBBS_HIDDEN goes away. Without this a panel
        // with nothing selected has a shorter bar, and the expected width of 211 does not hold.
        for (int i = 0; i < 9; ++i) m_panel->m_wndToolBar.SetButtonStyle(i, TBBS_BUTTON);
    }
    void Close() {
        // The window is destroyed before its object is deleted, so its closing messages still
        // reach the panel. The null pointer afterwards lets TearDown call this again when a test
        // has already closed its panel.
        if (m_panel && m_panel->m_hWnd) m_panel->DestroyWindow();
        delete m_panel;
        m_panel = nullptr;
    }
    // The rectangle of a control in the panel's client coordinates. A control that does not exist
    // gives an empty rectangle, so its height reads as 0.
    RECT Place(UINT id) const {
        RECT r{};
        HWND child = ::GetDlgItem(m_panel->m_hWnd, static_cast<int>(id));
        if (!child) return r;
        ::GetWindowRect(child, &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ::ScreenToClient(m_panel->m_hWnd, &a);
        ::ScreenToClient(m_panel->m_hWnd, &b);
        return RECT{a.x, a.y, b.x, b.y};
    }
    POINT Screen(int x, int y) const {
        POINT p{x, y};
        ::ClientToScreen(m_panel->m_hWnd, &p);
        return p;
    }
    // Writes to the settings section of the same file that Stored reads. A null value stands for
    // an absent key.
    void Store(const char* key, const char* value) {
        dbWritePrivateProfileString(SM_SETTINGS_SECTION, key, value, m_ini.c_str());
    }
    std::string Stored(const char* key) {
        char buf[64] = {};
        dbGetPrivateProfileString(SM_SETTINGS_SECTION, key, "<none>", buf, sizeof buf, m_ini.c_str());
        return buf;
    }
    // A drag of a splitter: press at its middle, moves to `to` (panel y), release there.
    void DragSplitter(UINT id, int to) {
        // The bar's place is read once, before the press, since the bar may move during the drag.
        // The first move goes halfway and the second to the end: from y 200 to 170 the mouse
        // passes 185. The release is at the point of the last move, so it adds no distance.
        const RECT bar = Place(id);
        const int x = (bar.left + bar.right) / 2, y = (bar.top + bar.bottom) / 2;
        gx::MouseDown(gx::MouseButton::Left, Screen(x, y));
        gx::MouseMove(Screen(x, (y + to) / 2), MK_LBUTTON);
        gx::MouseMove(Screen(x, to), MK_LBUTTON);
        gx::MouseUp(gx::MouseButton::Left, Screen(x, to));
        gx::PumpMessages();
    }

    HWND m_frame = nullptr;
    CSmInfoDialog* m_panel = nullptr;
    std::string m_ini;
};

TEST_F(Panel, InitialisesItsControls) {
    // Without a layout, the checks below see the state that OnInitDialog alone leaves behind.
    CSmInfoDialog* panel = Open(0);
    char title[64] = {};
    ::GetWindowTextA(panel->m_hWnd, title, sizeof title);
    EXPECT_STREQ(title, "Style Manager Palette...");
    EXPECT_EQ(::GetDlgCtrlID(panel->m_wndToolBar.m_hWnd), 0xE800);
    // Masking and comparing with the same value requires both bits and ignores the other style
    // bits.
    EXPECT_EQ(panel->m_wndToolBar.GetBarStyle() & 0x12u, 0x12u);
    EXPECT_EQ(panel->m_wndToolBar.m_cxLeftBorder, 2);
    EXPECT_EQ(panel->m_wndToolBar.m_cyBottomBorder, 2);
    EXPECT_EQ(panel->m_wndToolBar.m_cxDefaultGap, 2);
    EXPECT_EQ(panel->m_wndToolBar.GetOwner()->m_hWnd, m_frame);
    // Nine buttons in table order with their images; tips for all but the mark.
    const UINT commands[] = {123, 124, 125, 128, 120, 121, 122, 126, 127};
    // Each image index is the command id less 120, so 123 shows image 3 and 128 image 8, wherever
    // the button stands in the row.
    const int images[] = {3, 4, 5, 8, 0, 1, 2, 6, 7};
    ASSERT_EQ(panel->m_wndToolBar.GetToolBarCtrl().GetButtonCount(), 9);
    for (int i = 0; i < 9; ++i) {
        UINT id = 0, style = 0;
        int image = -1;
        panel->m_wndToolBar.GetButtonInfo(i, id, style, image);
        EXPECT_EQ(id, commands[i]) << i;
        EXPECT_EQ(image, images[i]) << i;
    }
    ASSERT_NE(panel->m_wndToolBar.GetToolTipCtrl(), nullptr);
    EXPECT_EQ(panel->m_wndToolBar.GetToolTipCtrl()->GetToolCount(), 8);
    // Nothing is selected yet: only Delay Style Modification and the mark are shown.
    for (int i = 0; i < 9; ++i) {
        const bool hidden = (panel->m_wndToolBar.GetButtonStyle(i) & TBBS_HIDDEN) != 0;
        EXPECT_EQ(hidden, commands[i] != 123 && commands[i] != 128) << commands[i];
    }
    // The boxes give way to the property list (103) and the preview (106); the splitters show raised.
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(panel->m_hWnd, IDC_SM_PROPLIST_BOX)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(panel->m_hWnd, IDC_SM_PREVIEW_BOX)));
    ASSERT_NE(panel->m_pPropListFrame, nullptr);
    EXPECT_EQ(::GetDlgItem(panel->m_hWnd, IDC_SM_PROPLIST), panel->m_pPropListFrame->m_hWnd);
    EXPECT_EQ(::GetDlgItem(panel->m_hWnd, IDC_SM_PREVIEW), panel->m_wndPreview.m_hWnd);
    // The hidden boxes remain as placeholders: the windows that replace them must cover exactly
    // their rectangles.
    EXPECT_EQ(Text(Place(IDC_SM_PROPLIST)), Text(Place(IDC_SM_PROPLIST_BOX)));
    EXPECT_EQ(Text(Place(IDC_SM_PREVIEW)), Text(Place(IDC_SM_PREVIEW_BOX)));
    for (UINT id : {IDC_SM_SPLITTER_TREE, IDC_SM_SPLITTER_PREVIEW}) {
        HWND bar = ::GetDlgItem(panel->m_hWnd, static_cast<int>(id));
        EXPECT_TRUE(::GetWindowLongA(bar, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME) << id;
        // The style bit is read because IsWindowVisible also depends on the parents, and Open(0)
        // has not shown the panel.
        EXPECT_TRUE(::GetWindowLongA(bar, GWL_STYLE) & WS_VISIBLE) << id;
    }
    // The list: delayed (the default at that point), its first column a third of the second wider.
    const CPropList& list = panel->m_pPropListFrame->m_tree;
    EXPECT_TRUE(list.IsDelayUpdate());
    RECT client{};
    ::GetClientRect(list.m_hWnd, &client);
    // Half the width goes to each column, then a third of the second moves to the first. A client
    // 201 wide gives halves of 100 and 101, then columns of 133 and 68, which still add up to 201.
    const int c0 = client.right / 2, c1 = client.right - c0;
    EXPECT_EQ(list.GetColumnWidth(0), c0 + c1 / 3);
    EXPECT_EQ(list.GetColumnWidth(1), c1 - c1 / 3);
    // The tree is bound to control 102; help and the layout flag.
    EXPECT_EQ(panel->m_wndStyleTree.m_hWnd, ::GetDlgItem(panel->m_hWnd, IDC_SM_TREE));
    EXPECT_EQ(panel->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(5, 5)), 0x10000 + 201);
    EXPECT_FALSE(panel->m_bLayoutEnabled);
}

TEST_F(Panel, InitialisationStopsWithoutTheBitmap) {
    // Stored before the panel is made, so that a height of 0 at the end shows that the settings
    // were skipped and not merely absent.
    Store(SM_KEY_TREE_HEIGHT, "77");
    // The template from this module, the resources from one without bitmap 6003.
    HRSRC found = FindResourceA(Module(), MAKEINTRESOURCEA(IDD_SM_INFO), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    // The template is loaded by hand because Create would look for it through the resource handle,
    // which the next step points at another module.
    const auto* tmpl = static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(Module(), found)));
    AfxSetResourceHandle(gx::ModuleFromAddress(reinterpret_cast<const void*>(&HostTakeToolPalettesLog)));
    m_panel = new CSmInfoDialog(CWnd::FromHandle(m_frame));
    // OnInitDialog runs inside this call, so the other module must be set before it, and the
    // tests' own can be restored right after it.
    ASSERT_TRUE(m_panel->CreateIndirect(tmpl, CWnd::FromHandle(m_frame)));
    AfxSetResourceHandle(Module());
    // The toolbar's window is made before the bitmap is needed, so it exists although the steps
    // after it did not run: no list, no preview, no settings, and the box not hidden.
    EXPECT_TRUE(::IsWindow(m_panel->m_wndToolBar.m_hWnd));
    EXPECT_EQ(m_panel->m_pPropListFrame, nullptr);
    EXPECT_EQ(m_panel->m_wndPreview.m_hWnd, nullptr);
    EXPECT_EQ(m_panel->m_nTreeHeight, 0); // the settings were not read
    EXPECT_TRUE(::GetWindowLongA(::GetDlgItem(m_panel->m_hWnd, IDC_SM_PROPLIST_BOX), GWL_STYLE) & WS_VISIBLE);
}

TEST_F(Panel, NothingIsLaidOutUntilTheFrameEnablesIt) {
    CSmInfoDialog* panel = Open(0);
    const RECT tree = Place(IDC_SM_TREE);
    // The panel is moved and shown with the layout still off, so the tree must keep its template
    // place and m_rcTree its empty rectangle.
    Resize(240, 500, false);
    EXPECT_EQ(Text(Place(IDC_SM_TREE)), Text(tree));
    EXPECT_EQ(Height(panel->m_rcTree), 0);
    // The size is the same as before; only the enabled layout can account for the tree's new
    // place.
    Resize(240, 500, true);
    EXPECT_NE(Text(Place(IDC_SM_TREE)), Text(tree));
}

// Room from the tree's top (2 + bar + 4) to the working bottom (client bottom - 4).
TEST_F(Panel, FirstLayoutSharesTheRoomInTheTemplateProportions) {
    CSmInfoDialog* panel = Open(0);
    ShowAllButtons();
    // The template heights are taken before the first layout, which overwrites them. They are the
    // proportions for sharing the room.
    const int t = Height(Place(IDC_SM_TREE)), b = Height(Place(IDC_SM_PROPLIST_BOX)),
              p = Height(Place(IDC_SM_PREVIEW_BOX));
    Resize(240, 500, true);
    // One row: nine buttons of 23 and borders of 2 are 211 wide, and 211 + 8 < 240.
    EXPECT_EQ(Text(Place(0xE800)), "4,2,215,28");
    const int top = 2 + 26 + 4, room = 496 - top;
    // Multiplying before dividing keeps the fraction from being cut to 0. The room is 496 - 32 =
    // 464; if the three template heights were 100 each, the tree would get 464 * 100 / 314 = 147
    // and end at 179.
    const int treeHeight = room * t / (t + b + p + 14);
    const RECT tree{4, top, 236, top + treeHeight};
    EXPECT_EQ(Text(Place(IDC_SM_TREE)), Text(tree));
    EXPECT_EQ(Text(panel->m_rcTree), Text(tree));
    // The list takes two thirds of what is left under the tree. With the tree ending at 179, it
    // starts at 182 and is (496 - 182) * 2 / 3 = 209 high, ending at 391.
    const int listTop = tree.bottom + 3, listHeight = (496 - listTop) * 2 / 3;
    const RECT list{4, listTop, 236, listTop + listHeight};
    EXPECT_EQ(Text(Place(IDC_SM_PROPLIST)), Text(list));
    EXPECT_EQ(Text(Place(IDC_SM_PROPLIST_BOX)), Text(list));
    // The gap between tree and list is 3 pixels, but the splitter is 5 high: it reaches one pixel
    // into each neighbour.
    EXPECT_EQ(Text(Place(IDC_SM_SPLITTER_TREE)), Text(RECT{5, tree.bottom - 1, 235, listTop + 1}));
    // The preview gets the remainder: it starts 5 pixels under the list and ends at 495, one pixel
    // above the working bottom.
    const RECT preview{4, list.bottom + 5, 236, 495};
    EXPECT_EQ(Text(Place(IDC_SM_PREVIEW)), Text(preview));
    EXPECT_EQ(Text(Place(IDC_SM_PREVIEW_BOX)), Text(preview));
    EXPECT_EQ(Text(Place(IDC_SM_SPLITTER_PREVIEW)), Text(RECT{5, list.bottom, 235, preview.top + 1}));
    // The derived heights are kept in the panel, and from then on they are used in place of the
    // template's proportions.
    EXPECT_EQ(panel->m_nTreeHeight, treeHeight);
    EXPECT_EQ(panel->m_nPropListHeight, listHeight);
    EXPECT_TRUE(::IsWindowVisible(panel->m_pPropListFrame->m_hWnd));
    EXPECT_TRUE(::IsWindowVisible(panel->m_wndPreview.m_hWnd));

    // The picture of the panel.
    const std::filesystem::path dir = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "style_manager";
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "panel-layout.png").string();
    HBITMAP shot = gx::WindowSnapshot(m_frame);
    std::string error;
    EXPECT_TRUE(gx::SavePng(shot, png, &error)) << error;
    DeleteObject(shot);
    // The picture is checked with pngcheck where that is installed. Its absence is a failure only
    // when the CI variable is set, so a local run passes without it.
    if (std::filesystem::exists("/usr/bin/pngcheck")) {
        EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + png).c_str()), 0);
    } else if (std::getenv("CI")) {
        ADD_FAILURE() << "pngcheck is missing";
    }

    // Later layouts keep the heights; the preview takes what the size gives or takes.
    Resize(260, 600, true);
    EXPECT_EQ(Height(Place(IDC_SM_TREE)), treeHeight);
    EXPECT_EQ(Height(Place(IDC_SM_PROPLIST)), listHeight);
    // The bottom keeps its distance of 5 from the client's edge: 600 - 5 = 595, as 500 - 5 = 495
    // before.
    EXPECT_EQ(Place(IDC_SM_PREVIEW).bottom, 595);

}

TEST_F(Panel, ShowsABoxInThePreviewBelowTheList) {
    HostSet3DModelerAvailable(true);
    DrawingStruct* drawing = HostDrawingNew(app_);
    ASSERT_NE(drawing, nullptr);
    CSmInfoDialog* panel = Open();
    // A box solid of the modeller, drafted from Isometric SW in the panel's preview.
    GraphicStruct* box = GraphicNewEx(drawing, -1, GRAPHIC_KIND_CUSTOM);
    GraphicSetRegenMethod(box, RegenMethodFromName(app_, "KVW60ACISSOLID"));
    // The solid is 40 by 30 by 20 and centred on the origin.
    ModelerBody* body = shapetest::NewBody(BRepPrimAPI_MakeBox(gp_Pnt(-20, -15, -10), gp_Pnt(20, 15, 10)).Shape());
    GraphicSetAcisProperty(box, body);
    GraphicSetPenColor(box, static_cast<LONG>(RGB(0, 0, 255)));
    panel->m_wndPreview.SetGraphic(box, SM_VIEW_ISO_SW, SM_RENDER_DRAFT, FALSE);
    EXPECT_EQ(panel->m_wndPreview.GetRenderMode(), SM_RENDER_DRAFT);
    ::InvalidateRect(panel->m_wndPreview.m_hWnd, nullptr, TRUE);
    gx::PumpMessages();

    const std::filesystem::path dir = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "style_manager";
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "panel-preview.png").string();
    HBITMAP shot = gx::WindowSnapshot(m_frame);
    std::string error;
    EXPECT_TRUE(gx::SavePng(shot, png, &error)) << error;
    // The box fills the middle of the preview in shades other than the background; the list above
    // is untouched.
    DIBSECTION ds{};
    // The bitmap is flushed before its bits are read directly, so that finished drawing is in
    // memory; the call also fills in the layout that the lambda below relies on.
    ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
    // Reads one pixel of a bottom-up bitmap with 3 bytes per pixel in the order blue, green, red.
    // Row y from the top is stored at height - 1 - y, and bmWidthBytes is the row step because it
    // includes the padding.
    auto at = [&](int x, int y) {
        const auto* p = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                        static_cast<size_t>(ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + static_cast<size_t>(x) * 3;
        return RGB(p[2], p[1], p[0]);
    };
    // These panel coordinates can index the frame's picture because the panel sits at 0,0 of a
    // frame without a border.
    const RECT preview = Place(IDC_SM_PREVIEW), list = Place(IDC_SM_PROPLIST);
    const COLORREF background = ViewportGetBackgroundColor(panel->m_wndPreview.GetViewer()->GetViewport());
    EXPECT_NE(at((preview.left + preview.right) / 2, (preview.top + preview.bottom) / 2), background);
    EXPECT_EQ(at(preview.left + 6, preview.top + 6), background);
    EXPECT_EQ(at((list.left + list.right) / 2, (list.top + list.bottom) / 2), GetSysColor(COLOR_WINDOW));
    DeleteObject(shot);
    if (std::filesystem::exists("/usr/bin/pngcheck")) {
        EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + png).c_str()), 0);
    } else if (std::getenv("CI")) {
        ADD_FAILURE() << "pngcheck is missing";
    }
    // The preview was given a graphic of this drawing, so the panel goes before the drawing is
    // closed.
    Close();
    HostDrawingClose(&drawing);
}

TEST_F(Panel, StoredHeightsAreUsedAndBadOnesAreDerived) {
    struct Row {
        const char *tree, *list;
        int treeHeight, listHeight; // -1: derived
    } rows[] = {
        {"120", "150", 120, 150},
        {"-5", "-1", -1, -1},         // negative
        {"abc", "", -1, -1},          // no number
        {"99999", "100", -1, 100},    // taller than the room
        {"100", "99999", 100, -1},
    };
    // The tree's top under a toolbar of one row: 2 above the bar, 26 for the bar and 4 below it.
    const int top = 2 + 26 + 4;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tree) + "/" + row.list);
        Close(); // its heights go to the INI file before the row's are stored
        Store(SM_KEY_TREE_HEIGHT, row.tree);
        Store(SM_KEY_PROPLIST_HEIGHT, row.list);
        Open(0);
        const int t = Height(Place(IDC_SM_TREE)), b = Height(Place(IDC_SM_PROPLIST_BOX)),
                  p = Height(Place(IDC_SM_PREVIEW_BOX));
        Resize(240, 500, true);
        // Each height is judged by itself: a bad tree height is derived while a good list height
        // beside it is still used, and the other way round. The list depends on the tree actually
        // laid out: a tree of 100 puts the list's top at 135, and a derived list is then (496 -
        // 135) * 2 / 3 = 240 high.
        const int treeHeight = row.treeHeight >= 0 ? row.treeHeight : (496 - top) * t / (t + b + p + 14);
        EXPECT_EQ(Height(Place(IDC_SM_TREE)), treeHeight);
        const int listTop = top + treeHeight + 3;
        EXPECT_EQ(Height(Place(IDC_SM_PROPLIST)), row.listHeight >= 0 ? row.listHeight : (496 - listTop) * 2 / 3);
    }
}

TEST_F(Panel, SmallSizesNeverInvertARectangle) {
    // Together the two heights exceed the room of 464 that even the largest size here offers. The
    // first panel reads them; every later fresh one starts with what the panel before it wrote on
    // closing.
    Store(SM_KEY_TREE_HEIGHT, "300");
    Store(SM_KEY_PROPLIST_HEIGHT, "300");
    for (SIZE size : {SIZE{240, 500}, SIZE{120, 40}, SIZE{30, 12}, SIZE{6, 6}, SIZE{240, 60}, SIZE{1, 400}}) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        // The first pass lays out a new panel from stored settings, the second asks the same panel
        // for the same size again, now with the heights it has kept.
        for (bool fresh : {true, false}) {
            if (fresh) Open(0);
            Resize(size.cx, size.cy, true);
            for (UINT id : {IDC_SM_TREE, IDC_SM_PROPLIST, IDC_SM_PREVIEW, IDC_SM_SPLITTER_TREE, IDC_SM_SPLITTER_PREVIEW}) {
                const RECT r = Place(id);
                // Equal edges are allowed: a control may shrink to nothing, but its edges may not
                // cross.
                EXPECT_LE(r.left, r.right) << id;
                EXPECT_LE(r.top, r.bottom) << id;
            }
            EXPECT_GE(m_panel->m_nTreeHeight, 0);
            EXPECT_GE(m_panel->m_nPropListHeight, 0);
        }
    }
}

TEST_F(Panel, ToolbarTakesTwoRowsWhenOneRowLeavesLessThanEightPixels) {
    // Two rows are as wide as the longer one: 5 * 23 + 2 * 2 = 119, from 4 to 123. Each row adds
    // 22 to the borders' 4, so the bar is 26 or 48 high and the tree starts at 2 + 26 + 4 = 32 or
    // 2 + 48 + 4 = 54.
    struct Row {
        int width;
        const char* bar;
        int treeTop;
    } rows[] = {
        {240, "4,2,215,28", 32},
        {220, "4,2,215,28", 32},
        {219, "4,2,123,50", 54}, // 211 + 8 is not less than 219: five buttons over four
        {150, "4,2,123,50", 54},
    };
    Open(0);
    ShowAllButtons();
    // One panel goes through all the widths, so the change from one row to two happens on a
    // toolbar that is already laid out.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        Resize(row.width, 500, true);
        EXPECT_EQ(Text(Place(0xE800)), row.bar);
        EXPECT_EQ(Place(IDC_SM_TREE).top, row.treeTop);
        EXPECT_EQ(m_panel->m_wndToolBar.GetRows(), row.treeTop == 32 ? 1 : 2);
    }
}

TEST_F(Panel, SplittersMoveTheBoundariesAndTheHeightsComeBackNextTime) {
    CSmInfoDialog* panel = Open();
    const RECT tree0 = Place(IDC_SM_TREE), list0 = Place(IDC_SM_PROPLIST), preview0 = Place(IDC_SM_PREVIEW);
    // Over a splitter the cursor is the vertical-resize one.
    const RECT bar = Place(IDC_SM_SPLITTER_TREE);
    gx::MouseMove(Screen((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2));
    gx::PumpMessages();
    // Loading a system cursor gives the same shared handle each time, so the handles can be
    // compared.
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_SIZENS));

    // Dropped where it started: nothing moves.
    const int middle = (bar.top + bar.bottom) / 2;
    DragSplitter(IDC_SM_SPLITTER_TREE, middle);
    EXPECT_EQ(Text(Place(IDC_SM_TREE)), Text(tree0));
    EXPECT_EQ(Text(Place(IDC_SM_PROPLIST)), Text(list0));
    // The release must also give up the mouse capture, or later clicks would still go to the
    // splitter.
    EXPECT_EQ(::GetCapture(), nullptr);

    // 30 pixels up: the tree shorter, the list's top up by as much, its bottom and the preview stay.
    DragSplitter(IDC_SM_SPLITTER_TREE, middle - 30);
    const RECT tree1 = Place(IDC_SM_TREE), list1 = Place(IDC_SM_PROPLIST);
    EXPECT_EQ(Height(tree1), Height(tree0) - 30);
    EXPECT_EQ(list1.top, list0.top - 30);
    EXPECT_EQ(list1.bottom, list0.bottom);
    EXPECT_EQ(Text(Place(IDC_SM_PREVIEW)), Text(preview0));
    EXPECT_EQ(Place(IDC_SM_SPLITTER_TREE).top, tree1.bottom - 1);
    // The panel's own rectangles must follow the windows, not just the windows move.
    EXPECT_EQ(Text(panel->m_rcTree), Text(tree1));
    EXPECT_EQ(Text(panel->m_rcPropList), Text(list1));

    // The lower splitter 20 pixels down: the list longer, the preview's top down.
    const RECT bar2 = Place(IDC_SM_SPLITTER_PREVIEW);
    DragSplitter(IDC_SM_SPLITTER_PREVIEW, (bar2.top + bar2.bottom) / 2 + 20);
    const RECT list2 = Place(IDC_SM_PROPLIST), preview2 = Place(IDC_SM_PREVIEW);
    EXPECT_EQ(Height(list2), Height(list1) + 20);
    EXPECT_EQ(preview2.top, preview0.top + 20);
    EXPECT_EQ(preview2.bottom, preview0.bottom);

    // Far beyond the ends: each window keeps at least a pixel.
    DragSplitter(IDC_SM_SPLITTER_TREE, -400);
    EXPECT_GE(Height(Place(IDC_SM_TREE)), 1);
    DragSplitter(IDC_SM_SPLITTER_TREE, 2000);
    EXPECT_GE(Height(Place(IDC_SM_PROPLIST)), 1);
    // Brings the splitter back from the far end to roughly where it was. The distance is counted
    // from the bar's top, but the drag starts at its middle: for a bar from 400 to 405 and a tree
    // 100 too tall, the mouse goes from 402 to 300, two pixels more than the excess. That is why
    // the heights are read again afterwards instead of being taken from tree1.
    DragSplitter(IDC_SM_SPLITTER_TREE, Place(IDC_SM_SPLITTER_TREE).top - (Height(Place(IDC_SM_TREE)) - Height(tree1)));
    const int treeHeight = Height(Place(IDC_SM_TREE)), listHeight = Height(Place(IDC_SM_PROPLIST));

    // WM_DESTROY writes the heights; python3's configparser reads them; the next panel starts with them.
    Close();
    EXPECT_EQ(Stored(SM_KEY_TREE_HEIGHT), std::to_string(treeHeight));
    EXPECT_EQ(Stored(SM_KEY_PROPLIST_HEIGHT), std::to_string(listHeight));
    const std::string out = (home_ / "sm.txt").string();
    // The script contains only single quotes because the shell gets it inside double quotes. The
    // key names are spelled as they stand in the file.
    const std::string script = "import configparser,sys; c=configparser.ConfigParser(); c.read(sys.argv[1]); "
                               "s=c['STYLE_MANAGER']; print(s['SM_DelaedUpdate'], s['SM_TreeHeight'], "
                               "s['SM_PropListHeight'])";
    ASSERT_EQ(std::system(("python3 -c \"" + script + "\" '" + m_ini + "' > '" + out + "'").c_str()), 0);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    // The leading 1 is the delayed update flag: nothing was stored for it, so its default, on, was
    // written at closing.
    EXPECT_EQ(line, "1 " + std::to_string(treeHeight) + " " + std::to_string(listHeight));
    Open();
    EXPECT_EQ(Height(Place(IDC_SM_TREE)), treeHeight);
    EXPECT_EQ(Height(Place(IDC_SM_PROPLIST)), listHeight);
}

TEST_F(Panel, DelayedUpdateSettingReadsAnyNonZeroAsOn) {
    struct Row {
        const char* stored; // null: absent
        BOOL read;
        const char* written;
    } rows[] = {
        {nullptr, TRUE, "1"},
        {"5", TRUE, "1"},
        {"0", FALSE, "0"},
        {"-3", TRUE, "1"},
        {"on", TRUE, "1"}, // no number: the default
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "absent");
        Close();
        // Comes after Close, whose writing would otherwise replace the row's value before the new
        // panel reads it.
        Store(SM_KEY_DELAYED_UPDATE, row.stored);
        Open(0);
        EXPECT_EQ(m_panel->m_bDelayedUpdate, row.read);
        Close();
        // Closing writes the flag as 1 or 0, not the text that was read: "-3" and "on" both come
        // back as "1".
        EXPECT_EQ(Stored(SM_KEY_DELAYED_UPDATE), row.written);
        // Written in the order of the table: the flag, the tree, the list.
        std::ifstream in(m_ini);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t flag = text.find("SM_DelaedUpdate"), tree = text.find("SM_TreeHeight"),
                     list = text.find("SM_PropListHeight");
        EXPECT_TRUE(flag < tree && tree < list) << text;
    }
}

TEST_F(Panel, WithoutAUsablePathNothingIsReadOrWritten) {
    // A path that does not fit the 128 characters of the buffer is not used cut short.
    const std::filesystem::path deep = home_ / std::string(150, 'd') / "gxhost.ini";
    std::filesystem::create_directories(deep.parent_path());
    {
        std::ofstream ini(deep);
        // Both values differ from what a panel has without settings, height 0 and the flag on, so
        // reading the file would show in the checks below.
        ini << "[STYLE_MANAGER]\nSM_TreeHeight=90\nSM_DelaedUpdate=0\n";
    }
    HostSetIniFile(deep.string());
    char cut[128];
    // Takes the path as a buffer of 128 characters receives it, so the end of the test can check
    // that no file was created under the shortened name.
    AppGetINIFileName(AppGetCurrentApp(), cut, sizeof cut);
    Open(0);
    EXPECT_EQ(m_panel->m_nTreeHeight, 0);
    EXPECT_TRUE(m_panel->m_bDelayedUpdate);
    // A changed height makes a write at closing visible: the file would no longer match its
    // original text.
    m_panel->m_nTreeHeight = 55;
    Close();
    HostSetIniFile("");
    std::ifstream in(deep);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[STYLE_MANAGER]\nSM_TreeHeight=90\nSM_DelaedUpdate=0\n");
    EXPECT_FALSE(std::filesystem::exists(cut));
}

TEST_F(Panel, EnterAndEscapeDoNotClose) {
    CSmInfoDialog* panel = Open();
    ::SetFocus(panel->m_wndStyleTree.m_hWnd);
    // The focus is on the tree, so the keys arrive at a child of the panel and not at the panel
    // itself.
    for (int key : {VK_RETURN, VK_ESCAPE}) {
        gx::PressKey(key);
        gx::PumpMessages();
        EXPECT_TRUE(::IsWindow(panel->m_hWnd)) << key;
        EXPECT_TRUE(::IsWindowVisible(panel->m_hWnd)) << key;
    }
    // The same commands sent directly, without a key, must leave the panel open too.
    panel->SendMessage(WM_COMMAND, IDOK, 0);
    panel->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(::IsWindowVisible(panel->m_hWnd));
    // A key for a window that is gone is passed on untranslated.
    HWND gone = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 5, 5, panel->m_hWnd, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    // The message carries a handle that was valid once but has no window any more. FALSE means
    // that the panel has not consumed it.
    MSG msg{gone, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_FALSE(panel->PreTranslateMessage(&msg));
}

} // namespace sminfodlg_test
