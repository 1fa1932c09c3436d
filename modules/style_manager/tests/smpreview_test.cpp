// The style preview in a frame: a box solid of the host's modeller seen from the standard views, the
// render modes told apart in pixels, and the mouse through the platform's input queue.
#include "hostfixture.h"
#include "shapemeasure.h"
#include "smpreview.h"

#include <appapi.h>
#include <coredb/cameras.h>
#include <coredb/drawingdb.h>
#include <coredb/geometry.h>
#include <coredb/layouts.h>
#include <coredb/redraw.h>
#include <coredb/rendermodes.h>
#include <coredb/views.h>
#include <gxwin.h>
#include <hostapp.h>
#include <modeler3d.h>

#include <BRepPrimAPI_MakeBox.hxx>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace smpreview_test {

// Compared with snapshot pixels by exact equality, so it has to differ from both
// SM_RENDER_PEN_COLOUR and the viewport's background, or the pixel counts could not tell edges
// from ground.
constexpr COLORREF kPen = RGB(0, 0, 255);
// Used for width and height alike: the drag test relies on a square view, and kSide / 2 = 120 is
// taken as the middle of the window.
constexpr int kSide = 240; // the preview window's size

// Makes the folder on the way, so a caller can save straight to the returned path; a folder that
// already exists is no error.
std::string OutputPath(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "style_manager";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// pngcheck reads the picture (skipped when it is missing, except under CI).
void CheckPng(const std::string& path) {
    if (!std::filesystem::exists("/usr/bin/pngcheck")) {
        // ADD_FAILURE records the failure without leaving the function, so the return below serves
        // both cases.
        if (std::getenv("CI")) ADD_FAILURE() << "pngcheck is missing";
        return;
    }
    EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + path).c_str()), 0) << path;
}

// The client pixels of a window, row by row from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    // No range check: x and y must lie inside the picture. In a picture 240 wide, At(3, 2) reads
    // pixels[2 * 240 + 3] = pixels[483].
    COLORREF At(int x, int y) const { return pixels[size_t(y * width + x)]; }
    // Only exact matches count; a shade blended from c and its surroundings adds nothing.
    int Count(COLORREF c) const {
        int n = 0;
        for (COLORREF p : pixels) n += p == c;
        return n;
    }
};

// Copies the window's bitmap into plain RGB values, so the result outlives the bitmap and two
// pictures can be compared vector against vector.
Picture Snapshot(HWND window) {
    Picture pic;
    HBITMAP shot = gx::WindowSnapshot(window);
    DIBSECTION ds{};
    // Fills ds with the size, the row stride and the pointer to the bits; everything below reads
    // from it, so this has to come first.
    gx::FlushBitmap(shot, &ds);
    pic.width = ds.dsBmih.biWidth;
    // A DIB header may carry a negative height to mark its row order; only the size is wanted
    // here.
    pic.height = std::abs(ds.dsBmih.biHeight);
    for (int y = 0; y < pic.height; ++y) {
        // The last row in memory becomes y = 0: with a height of 240, y = 0 reads row 239 and y =
        // 239 reads row 0. The step is bmWidthBytes, not width * 3, because DIB rows are padded to
        // a multiple of four bytes.
        const BYTE* row = static_cast<const BYTE*>(ds.dsBm.bmBits) + size_t(pic.height - 1 - y) * size_t(ds.dsBm.bmWidthBytes);
        // Three bytes per pixel, stored blue, green, red; the indices 2, 1, 0 turn them into RGB
        // order. The pixels are appended in the order that At() expects.
        for (int x = 0; x < pic.width; ++x) pic.pixels.push_back(RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]));
    }
    // Only after the loop: ds.dsBm.bmBits points into this bitmap.
    DeleteObject(shot);
    return pic;
}

// Gives each test a fresh preview inside a visible frame window. A test shows a graphic through
// viewer_, sends mouse input in screen coordinates, pumps the messages and then reads the camera,
// the extents or the pixels back. Input lies in the queue until gx::PumpMessages() runs, so an
// expectation placed before the pump would see the old state.
class PreviewTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        HostSet3DModelerAvailable(true);
        // The tests expect exact numbers of beeps and menus, so both logs have to start empty.
        gx::ClearBeepLog();
        gx::ClearMenuLog();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "SmPreviewTestFrame";
        // The result is left unchecked: in a later test of the same process the class is already
        // registered, and creating the frame only needs it to exist.
        RegisterClassA(&wc);
        frame_ = CreateWindowExA(0, "SmPreviewTestFrame", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 400, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_TRUE(frame_);
        preview_ = new CSmPreview;
        // The right and bottom edges of a RECT are exclusive, so 10 to 250 gives a client of 240
        // by 240, provided the preview has no border.
        ASSERT_TRUE(preview_->Create(RECT{10, 10, 10 + kSide, 10 + kSide}, CWnd::FromHandle(frame_), 106));
        viewer_ = preview_->GetViewer();
        ASSERT_NE(viewer_, nullptr);
        vp_ = viewer_->GetViewport();
        // Handles what window creation left in the queue, so that a test's first pump deals with
        // its own input.
        gx::PumpMessages();
    }
    void TearDown() override {
        // The menu responder and the failing call are set through free functions, not held by the
        // fixture; resetting them here keeps a test that stopped half way from affecting the next
        // one.
        gx::SetMenuResponder(nullptr);
        HostFailCall("");
        // The window goes before its C++ object is deleted, and the child before its frame.
        // viewer_ and vp_ were obtained through preview_ and are not released separately.
        preview_->DestroyWindow();
        delete preview_;
        DestroyWindow(frame_);
        gx::PumpMessages();
        DrawingTest::TearDown();
    }

    // A box solid of the modeller, 40 x 30 x 20 about the origin, in the pen colour.
    GraphicStruct* Box() {
        GraphicStruct* g = GraphicNewEx(drawing_, -1, GRAPHIC_KIND_CUSTOM);
        GraphicSetRegenMethod(g, RegenMethodFromName(app_, "KVW60ACISSOLID"));
        // Opposite corners placed symmetrically about the origin, so the box's centre is (0, 0,
        // 0). That is why the tests expect the camera target there and use PixelOf(0, 0, 0) as the
        // middle of the box.
        ModelerBody* body = shapetest::NewBody(BRepPrimAPI_MakeBox(gp_Pnt(-20, -15, -10), gp_Pnt(20, 15, 10)).Shape());
        GraphicSetAcisProperty(g, body);
        GraphicSetPenColor(g, static_cast<LONG>(kPen));
        return g;
    }
    void Show(int view, int mode) {
        // Each call builds a new box, so its pen colour starts as kPen whatever an earlier mode
        // did to the previous graphic.
        viewer_->SetGraphic(Box(), view, mode, FALSE);
        Repaint();
    }
    void Repaint() {
        // UpdateWindow paints at once only if some area is invalid, hence the InvalidateRect
        // before it; the pump then handles whatever the painting posted.
        InvalidateRect(preview_->m_hWnd, nullptr, TRUE);
        UpdateWindow(preview_->m_hWnd);
        gx::PumpMessages();
    }
    CameraStruct* Camera() { return ViewportGetCamera(vp_); }
    // A client point of the preview in screen coordinates.
    POINT Screen(int x, int y) {
        // The gx mouse calls take screen positions, while the tests reckon in client pixels.
        POINT p{x, y};
        ClientToScreen(preview_->m_hWnd, &p);
        return p;
    }
    // The tests' measure of scale: half the width means zoomed in by two.
    double ExtentsWidth() {
        const ExtentsStruct* e = ViewportGetExtents(vp_);
        return ExtentsGetX2(e) - ExtentsGetX1(e);
    }
    // The pixel where a world point shows.
    POINT PixelOf(double x, double y, double z) {
        // Goes through the viewport's current matrix and extents, so a result is valid only until
        // the camera or the zoom changes. Tests call it again after an action to see where the
        // same world point went.
        VertexStruct* v = VertexNewEx(x, y, z);
        VertexTransform(v, ViewportGetMatrix(vp_));
        // The vertex is both input and output, as in the transform before it, so the one dispose
        // below frees all that was made.
        ViewportEVtoWV(vp_, v, v);
        POINT p{LONG(std::lround(VertexGetX(v))), LONG(std::lround(VertexGetY(v)))};
        VertexDispose(&v);
        return p;
    }
    // The camera's position seen from its target, as a unit vector.
    void Eye(double out[3]) {
        // Dividing by the length removes the camera's distance, leaving a direction that can be
        // compared with the view table. Position and target must differ, or the length is zero.
        CameraStruct* c = Camera();
        out[0] = CameraGetPositionX(c) - CameraGetPointX(c);
        out[1] = CameraGetPositionY(c) - CameraGetPointY(c);
        out[2] = CameraGetPositionZ(c) - CameraGetPointZ(c);
        const double len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        for (int i = 0; i < 3; ++i) out[i] /= len;
    }
    int HeardBeeps() {
        int n = 0;
        // Other beep types are passed over; the count runs from the moment SetUp cleared the log.
        for (UINT type : gx::BeepLog()) n += type == MB_ICONEXCLAMATION;
        return n;
    }

    HWND frame_ = nullptr;
    CSmPreview* preview_ = nullptr;
    CSmPreviewViewer* viewer_ = nullptr;
    ViewportStruct* vp_ = nullptr;
};

TEST_F(PreviewTest, EachCommandPlacesTheCameraAsTheViewTableSays) {
    // Shown once; the rows then run on the same graphic, so each command must set the camera in
    // full, whatever the previous row left.
    Show(SM_VIEW_ISO_SW, SM_RENDER_WIREFRAME);
    struct Row {
        int command;
        double eye[3];
        double up[3];
    };
    // About 0.577, the component that gives (r3, r3, r3) a length of 1, to match the unit vector
    // from Eye().
    const double r3 = 1 / std::sqrt(3.0);
    // Commands 1, 2, 3, 13, 22 and 27 all expect the plan view, from +z with +y up. An up vector
    // of all zeros is no direction but a mark that the exact value is not compared.
    const Row rows[] = {
        {1, {0, 0, 1}, {0, 1, 0}},         {2, {0, 0, 1}, {0, 1, 0}},         {3, {0, 0, 1}, {0, 1, 0}},
        {4, {-1, 0, 0}, {0, 0, 1}},        {5, {0, -1, 0}, {0, 0, 1}},        {6, {1, 0, 0}, {0, 0, 1}},
        {7, {0, 0, -1}, {0, -1, 0}},       {8, {0, 1, 0}, {0, 0, 1}},         {9, {-r3, -r3, r3}, {0, 0, 0}},
        {10, {r3, -r3, r3}, {0, 0, 0}},    {11, {r3, r3, r3}, {0, 0, 0}},     {12, {-r3, r3, r3}, {0, 0, 0}},
        {13, {0, 0, 1}, {0, 1, 0}},        {22, {0, 0, 1}, {0, 1, 0}},        {27, {0, 0, 1}, {0, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        viewer_->SetStandardView(row.command);
        CameraStruct* c = Camera();
        EXPECT_NEAR(CameraGetPointX(c), 0, 1e-9);
        EXPECT_NEAR(CameraGetPointY(c), 0, 1e-9);
        EXPECT_NEAR(CameraGetPointZ(c), 0, 1e-9);
        double eye[3];
        Eye(eye);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(eye[i], row.eye[i], 1e-9) << i;
        // An up vector square to an isometric line of sight can have a z of at most sqrt(2/3),
        // about 0.816, so the bound of 0.5 leaves room without accepting a sideways or inverted
        // camera.
        if (row.up[0] == 0 && row.up[1] == 0 && row.up[2] == 0) {
            EXPECT_GT(CameraGetUpZ(c), 0.5); // isometric: the up vector leans on +z
        } else {
            EXPECT_NEAR(CameraGetUpX(c), row.up[0], 1e-9);
            EXPECT_NEAR(CameraGetUpY(c), row.up[1], 1e-9);
            EXPECT_NEAR(CameraGetUpZ(c), row.up[2], 1e-9);
        }
        // Fitted: the box's extents lie inside the view.
        EXPECT_GT(ExtentsWidth(), 0);
    }
}

TEST_F(PreviewTest, RenderModesSetTheCameraBitsThePenColourAndTheScene) {
    Show(SM_VIEW_ISO_SW, SM_RENDER_WIREFRAME);
    CameraRenderTypes types;
    CameraGetRenderTypes(Camera(), &types);
    types.hiddenLineType = 1; // the hidden-line renderer chosen for the camera
    types.hiddenLineMode = 1;
    CameraSetRenderTypes(Camera(), &types);
    struct Row {
        int mode;
        DWORD bit;
    };
    for (Row row : {Row{SM_RENDER_DRAFT, 0x0400}, Row{SM_RENDER_HIDDEN_LINE, 0x0200}, Row{SM_RENDER_QUALITY, 0x0800}}) {
        SCOPED_TRACE(row.mode);
        // Stray bits are set on purpose before the change of mode. The checks below compare the
        // whole flag words, so they fail if the viewer merely adds its own bit and leaves 0x3100
        // or the view flag 0x0004 standing.
        CameraSetModeFlags(Camera(), CAMERA_MODES_RENDER, 0x3000 | 0x0100);
        CameraSetModeFlags(Camera(), CAMERA_MODES_VIEW, 0x0004);
        viewer_->SetStandardView(row.mode);
        EXPECT_EQ(viewer_->GetRenderMode(), row.mode);
        EXPECT_EQ(CameraGetModeFlags(Camera(), CAMERA_MODES_RENDER), row.bit);
        EXPECT_EQ(CameraGetModeFlags(Camera(), CAMERA_MODES_VIEW), 0u);
        EXPECT_EQ(GraphicGetPenColor(viewer_->GetGraphic()), LONG(SM_RENDER_PEN_COLOUR));
        EXPECT_NE(ViewportGetRenderScene(vp_), nullptr);
        EXPECT_EQ(CameraGetWireFramePerspective(Camera()), 1);
        // Back to wireframe: the pen colour comes back, the scene goes.
        ViewportRecSetFlags(vp_, ViewportRecFlags(vp_) | 0x1000);
        // Going back has to undo each effect checked above, and also clear the 0x1000 viewport
        // flag that was just set by hand.
        viewer_->SetStandardView(SM_RENDER_WIREFRAME);
        EXPECT_EQ(GraphicGetPenColor(viewer_->GetGraphic()), LONG(kPen));
        // The two colours change places: while the graphic has its own pen again, the saved slot
        // holds the rendered one.
        EXPECT_EQ(viewer_->GetSavedPenColour(), SM_RENDER_PEN_COLOUR);
        EXPECT_EQ(ViewportGetRenderScene(vp_), nullptr);
        EXPECT_EQ(CameraGetModeFlags(Camera(), CAMERA_MODES_RENDER), 0x0100u);
        EXPECT_EQ(ViewportRecFlags(vp_) & 0x1000, 0u);
        EXPECT_EQ(CameraGetWireFramePerspective(Camera()), 0);
    }
    // From one rendered mode to another and back: the graphic gets its own colour again.
    viewer_->SetStandardView(SM_RENDER_DRAFT);
    // A second rendered mode must not swap the colours again. If it did, the graphic would get
    // kPen here and the rendered colour on the return to wireframe.
    viewer_->SetStandardView(SM_RENDER_HIDDEN_LINE);
    EXPECT_EQ(GraphicGetPenColor(viewer_->GetGraphic()), LONG(SM_RENDER_PEN_COLOUR));
    viewer_->SetStandardView(SM_RENDER_WIREFRAME);
    EXPECT_EQ(GraphicGetPenColor(viewer_->GetGraphic()), LONG(kPen));
}

TEST_F(PreviewTest, DraftHiddenLineAndWireframeDifferInPixels) {
    Show(SM_VIEW_ISO_SW, SM_RENDER_WIREFRAME);
    CameraRenderTypes types;
    CameraGetRenderTypes(Camera(), &types);
    types.hiddenLineType = 1;
    CameraSetRenderTypes(Camera(), &types);
    // Still valid in the later modes, as changing the render mode leaves the camera where it is.
    // The samples are taken 3 pixels off this point, inside the box's outline but clear of its
    // edges.
    const POINT centre = PixelOf(0, 0, 0);
    const COLORREF ground = ViewportGetBackgroundColor(vp_);

    const Picture wire = Snapshot(preview_->m_hWnd);
    EXPECT_EQ(wire.At(centre.x + 3, centre.y + 3), ground); // see-through
    // Kept as the measure for the hidden-line picture: the wireframe draws all twelve edges of the
    // box, while only nine can be seen from an isometric eye.
    const int wireEdges = wire.Count(kPen);
    EXPECT_GT(wireEdges, 100);

    viewer_->SetStandardView(SM_RENDER_HIDDEN_LINE);
    const Picture hidden = Snapshot(preview_->m_hWnd);
    EXPECT_EQ(hidden.At(centre.x + 3, centre.y + 3), ground);   // facets in the ground's colour
    EXPECT_EQ(hidden.Count(kPen), 0);                          // edges in the rendered pen colour
    const int hiddenEdges = hidden.Count(SM_RENDER_PEN_COLOUR);
    EXPECT_GT(hiddenEdges, 100);
    EXPECT_LT(hiddenEdges, wireEdges); // the three edges behind the box are hidden

    viewer_->SetStandardView(SM_RENDER_DRAFT);
    const Picture draft = Snapshot(preview_->m_hWnd);
    const COLORREF inside = draft.At(centre.x + 3, centre.y + 3);
    EXPECT_NE(inside, ground); // flat-shaded faces
    EXPECT_NE(inside, kPen);
    // Three faces turned three ways show three shades.
    const POINT top = PixelOf(0, 0, 10), front = PixelOf(0, -15, 0), left = PixelOf(-20, 0, 0);
    // The sample points are the middles of the faces at z = 10, y = -15 and x = -20, the three
    // that an eye at (-, -, +) can see.
    EXPECT_NE(draft.At(top.x, top.y), draft.At(front.x, front.y));
    EXPECT_NE(draft.At(front.x, front.y), draft.At(left.x, left.y));
}

TEST_F(PreviewTest, ARenderedModeWithoutRendererStaysOnTheWireframeRoad) {
    Show(SM_VIEW_ISO_SW, SM_RENDER_WIREFRAME);
    const Picture wire = Snapshot(preview_->m_hWnd);
    // A new camera has no hidden-line renderer: the mode is kept, no scene is made.
    viewer_->SetStandardView(SM_RENDER_HIDDEN_LINE);
    EXPECT_EQ(viewer_->GetRenderMode(), SM_RENDER_HIDDEN_LINE);
    EXPECT_EQ(viewer_->GetRenderScene(), nullptr);
    EXPECT_EQ(ViewportGetRenderScene(vp_), nullptr);
    // The pen colour is swapped only along with a scene; without one the edges must keep their own
    // colour.
    EXPECT_EQ(GraphicGetPenColor(viewer_->GetGraphic()), LONG(kPen));
    Repaint();
    const Picture after = Snapshot(preview_->m_hWnd);
    EXPECT_EQ(after.pixels, wire.pixels); // painted as wireframe, not from a missing scene
    // From a scene of another mode too: the old scene goes, the wireframe shows.
    viewer_->SetStandardView(SM_RENDER_DRAFT);
    ASSERT_NE(viewer_->GetRenderScene(), nullptr);
    viewer_->SetStandardView(SM_RENDER_HIDDEN_LINE);
    EXPECT_EQ(viewer_->GetRenderScene(), nullptr);
    Repaint();
    EXPECT_EQ(Snapshot(preview_->m_hWnd).pixels, wire.pixels);
    // Once the camera has a renderer the same mode gets its scene.
    CameraRenderTypes types;
    CameraGetRenderTypes(Camera(), &types);
    types.hiddenLineType = 1;
    CameraSetRenderTypes(Camera(), &types);
    // The viewer is already in this mode, so asking for the same mode again has to try once more
    // to make the scene.
    viewer_->SetStandardView(SM_RENDER_HIDDEN_LINE);
    EXPECT_NE(viewer_->GetRenderScene(), nullptr);
}

TEST_F(PreviewTest, ClicksZoomAtTheCursorAndCentreIt) {
    Show(SM_VIEW_WORLD_PLAN, SM_RENDER_WIREFRAME);
    const double fit = ExtentsWidth();
    // A point off the centre but within the box, so that both the zoom and the re-centring can be
    // seen.
    const POINT at = PixelOf(10, 5, 0);
    gx::MouseDown(gx::MouseButton::Left, Screen(at.x, at.y));
    gx::MouseUp(gx::MouseButton::Left, Screen(at.x, at.y));
    gx::PumpMessages();
    // One click halves the width, the factor being 2 as long as the application sets no other.
    EXPECT_NEAR(ExtentsWidth(), fit / 2, fit * 1e-6);
    RECT client;
    GetClientRect(preview_->m_hWnd, &client);
    const POINT now = PixelOf(10, 5, 0);
    EXPECT_NEAR(now.x, client.right / 2, 1);
    EXPECT_NEAR(now.y, client.bottom / 2, 1);
    POINT cursor;
    GetCursorPos(&cursor);
    // The cursor moves along with the picture, so it still rests on the clicked world point and a
    // second click would zoom in on the same place.
    const POINT centre = Screen(client.right / 2, client.bottom / 2);
    EXPECT_EQ(cursor.x, centre.x);
    EXPECT_EQ(cursor.y, centre.y);
    EXPECT_EQ(viewer_->GetDragMode(), SM_DRAG_ZOOM);
    // Shift-click zooms out again.
    gx::MouseDown(gx::MouseButton::Left, centre, MK_SHIFT);
    gx::MouseUp(gx::MouseButton::Left, centre, MK_SHIFT);
    gx::PumpMessages();
    // fit / 2 times 2 is fit again, which is also the starting width for the next step.
    EXPECT_NEAR(ExtentsWidth(), fit, fit * 1e-6);
    // The application's zoom factor replaces 2.
    TableSetNumericVar(AppGetTableEx(app_, APP_TABLE_VARIABLES), 20873, 4);
    gx::MouseDown(gx::MouseButton::Left, centre);
    gx::MouseUp(gx::MouseButton::Left, centre);
    gx::PumpMessages();
    // Factor 4 from the full fit gives fit / 4; still using 2 would give fit / 2.
    EXPECT_NEAR(ExtentsWidth(), fit / 4, fit * 1e-6);
}

TEST_F(PreviewTest, MiddleClickFitsButAMiddleDragDoesNot) {
    Show(SM_VIEW_WORLD_PLAN, SM_RENDER_WIREFRAME);
    const double fit = ExtentsWidth();
    const POINT c = Screen(kSide / 2, kSide / 2);
    // Zoomed in first, because in a view that is already fitted a fit would change nothing to
    // measure.
    viewer_->ZoomAtPoint(kSide / 2, kSide / 2, 0.5);
    ASSERT_NEAR(ExtentsWidth(), fit / 2, fit * 1e-6);
    gx::MouseDown(gx::MouseButton::Middle, c);
    // Six pixels between press and release are enough to make this a drag instead of a click.
    gx::MouseMove(POINT{c.x + 6, c.y}, MK_MBUTTON);
    gx::MouseUp(gx::MouseButton::Middle, POINT{c.x + 6, c.y});
    gx::PumpMessages();
    EXPECT_NEAR(ExtentsWidth(), fit / 2, fit * 1e-6); // a drag orbits, it does not fit
    EXPECT_EQ(viewer_->GetDragMode(), SM_DRAG_ORBIT);
    gx::MouseDown(gx::MouseButton::Middle, c);
    gx::MouseUp(gx::MouseButton::Middle, c);
    gx::PumpMessages();
    // More than 0.75 of the first fit is asked for, not equality: the drag before has turned the
    // camera, and the box's outline from the new direction needs another width.
    EXPECT_GT(ExtentsWidth(), fit / 2 * 1.5);
}

TEST_F(PreviewTest, RightClickOpensTheViewMenuAndAppliesTheChoice) {
    Show(SM_VIEW_WORLD_PLAN, SM_RENDER_WIREFRAME);
    // Answers the menu in place of a user; the value returned is the command chosen.
    gx::SetMenuResponder([](HMENU, UINT, POINT) -> UINT { return SM_VIEW_FRONT; });
    const POINT c = Screen(kSide / 2, kSide / 2);
    gx::MouseDown(gx::MouseButton::Right, c);
    gx::MouseUp(gx::MouseButton::Right, c);
    gx::PumpMessages();
    const std::vector<gx::MenuRecord> menus = gx::MenuLog();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].items,
              "1 World Plan\n4 Left\n5 Front\n6 Right\n7 Bottom\n8 Back\n9 Isometric SW\n10 Isometric SE\n"
              "11 Isometric NE\n12 Isometric NW\n24 Draft Render\n25 Hidden Line Render\n23 Wireframe Render\n");
    double eye[3];
    Eye(eye);
    // Eye() returns a unit vector, so y = -1 leaves x and z at zero and this one check settles the
    // front view.
    EXPECT_NEAR(eye[1], -1, 1e-9);
}

TEST_F(PreviewTest, RightDragsOrbitSpinAndPanLeftDragsDoNothing) {
    Show(SM_VIEW_ISO_SW, SM_RENDER_WIREFRAME);
    RECT rect;
    ViewportGetRect(vp_, &rect);
    const int span = rect.right - rect.left; // the extents' width across the view (a square view)
    // The drag covers exactly the width of the view, so the expected angle is the full 5 radians
    // with no scaling.
    const POINT from = Screen(rect.left, kSide / 2), to = Screen(rect.left + span, kSide / 2);
    double before[3], after[3];

    // Left drag: nothing.
    Eye(before);
    const double width = ExtentsWidth();
    gx::MouseDown(gx::MouseButton::Left, from);
    gx::MouseMove(to, MK_LBUTTON);
    gx::MouseUp(gx::MouseButton::Left, to);
    gx::PumpMessages();
    Eye(after);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(after[i], before[i]);
    EXPECT_DOUBLE_EQ(ExtentsWidth(), width);

    // Ctrl: orbit about the vertical by 5 radians across the view.
    Eye(before);
    gx::MouseDown(gx::MouseButton::Right, from, MK_CONTROL);
    gx::MouseMove(to, MK_CONTROL);
    gx::MouseUp(gx::MouseButton::Right, to, MK_CONTROL);
    gx::PumpMessages();
    Eye(after);
    EXPECT_TRUE(gx::MenuLog().empty()); // a drag is no click
    double turned = std::atan2(after[1], after[0]) - std::atan2(before[1], before[0]);
    // atan2 differences are ambiguous by whole turns, so the sum is reduced to the nearest
    // multiple of 2 pi. A turn of -5 may show up as 1.283; adding 5 gives 6.283, and the remainder
    // is 0.
    turned = std::remainder(turned + 5.0, 2 * M_PI);
    EXPECT_NEAR(turned, 0.0, 0.02);
    // Turning about the vertical leaves the eye's height unchanged.
    EXPECT_NEAR(after[2], before[2], 1e-9);

    // Shift: spin about the line of sight.
    Eye(before);
    const double upBefore[3] = {CameraGetUpX(Camera()), CameraGetUpY(Camera()), CameraGetUpZ(Camera())};
    // From twelve o'clock to three o'clock about the middle of the view, which makes a quarter
    // turn.
    const POINT top = Screen(kSide / 2, rect.top + 10), side = Screen(rect.right - 10, kSide / 2);
    gx::MouseDown(gx::MouseButton::Right, top, MK_SHIFT);
    gx::MouseMove(side, MK_SHIFT);
    gx::MouseUp(gx::MouseButton::Right, side, MK_SHIFT);
    gx::PumpMessages();
    Eye(after);
    // A spin turns the up vector only; the line of sight has to stay as it was.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(after[i], before[i], 1e-9);
    const double dot = upBefore[0] * CameraGetUpX(Camera()) + upBefore[1] * CameraGetUpY(Camera()) +
                       upBefore[2] * CameraGetUpZ(Camera());
    // The dot product of two unit vectors is the cosine of the angle between them, 0 at 90
    // degrees; 0.05 allows about 3 degrees either way.
    EXPECT_NEAR(dot, 0.0, 0.05); // a quarter turn
    EXPECT_EQ(viewer_->GetDragMode(), SM_DRAG_SPIN);

    // Ctrl and Shift (middle button): the picture follows the mouse.
    const POINT start = PixelOf(0, 0, 0);
    // Switched on only now, so that the orbit and spin above add no calls to the list.
    HostRecordViewportCalls(true);
    gx::MouseDown(gx::MouseButton::Middle, Screen(start.x, start.y), MK_CONTROL | MK_SHIFT);
    gx::MouseMove(Screen(start.x + 30, start.y + 12), MK_CONTROL | MK_SHIFT);
    gx::MouseUp(gx::MouseButton::Middle, Screen(start.x + 30, start.y + 12), MK_CONTROL | MK_SHIFT);
    gx::PumpMessages();
    const POINT moved = PixelOf(0, 0, 0);
    EXPECT_NEAR(moved.x, start.x + 30, 1);
    EXPECT_NEAR(moved.y, start.y + 12, 1);
    EXPECT_EQ(viewer_->GetDragMode(), SM_DRAG_PAN);
    std::vector<double> flags;
    for (const HostViewportCall& call : HostTakeViewportCalls())
        if (call.function == "KVWViewUpdateCameraTargetPoint" && call.viewport == vp_) flags.push_back(call.values[0]);
    // Exactly three calls for this viewport during the pan, their first values being 0, 1 and 0 in
    // that order.
    EXPECT_EQ(flags, (std::vector<double>{0, 1, 0}));
    HostRecordViewportCalls(false);

    // The first extra button pans with the right button alone.
    const POINT again = PixelOf(0, 0, 0);
    // The extra button goes down first and comes up last, so it is held for the whole drag of the
    // right button. No Ctrl or Shift is passed, so the pan has to come from the button alone.
    gx::MouseDown(gx::MouseButton::X1, Screen(again.x, again.y));
    gx::MouseDown(gx::MouseButton::Right, Screen(again.x, again.y));
    gx::MouseMove(Screen(again.x - 20, again.y));
    gx::MouseUp(gx::MouseButton::Right, Screen(again.x - 20, again.y));
    gx::MouseUp(gx::MouseButton::X1, Screen(again.x - 20, again.y));
    gx::PumpMessages();
    EXPECT_NEAR(PixelOf(0, 0, 0).x, again.x - 20, 1);
}

TEST_F(PreviewTest, ZoomLimitsBeepAndKeepTheScale) {
    Show(SM_VIEW_WORLD_PLAN, SM_RENDER_WIREFRAME);
    EXPECT_DOUBLE_EQ(viewer_->CheckZoomLimit(0.5), 0.5);
    EXPECT_DOUBLE_EQ(viewer_->CheckZoomLimit(2.0), 2.0);
    EXPECT_EQ(HeardBeeps(), 0);
    // A refused factor is replaced by 1.0, which keeps the scale, and each refusal beeps once: two
    // refusals, two beeps.
    EXPECT_DOUBLE_EQ(viewer_->CheckZoomLimit(1e-6), 1.0);
    EXPECT_DOUBLE_EQ(viewer_->CheckZoomLimit(1e7), 1.0);
    EXPECT_EQ(HeardBeeps(), 2);
    // Clicking in until the view is a 100000th of the box: a beep, and the scale stays.
    const POINT c = Screen(kSide / 2, kSide / 2);
    double width = ExtentsWidth();
    // Ends at the third beep, with width holding the value from before the refused click. Halving
    // reaches a 100000th after about 17 clicks (2 to the 17th is 131072), so 40 is only a stop for
    // a limit that does not work.
    for (int i = 0; i < 40 && HeardBeeps() == 2; ++i) {
        width = ExtentsWidth();
        gx::MouseDown(gx::MouseButton::Left, c);
        gx::MouseUp(gx::MouseButton::Left, c);
        gx::PumpMessages();
    }
    EXPECT_EQ(HeardBeeps(), 3);
    EXPECT_NEAR(ExtentsWidth(), width, width * 0.05); // re-centred with factor 1
    // A floor for the final width: 40 * 1e-5 is a 100000th of the box's width, and 0.4 leaves some
    // slack below it.
    EXPECT_GT(ExtentsWidth(), 40 * 1e-5 * 0.4);
}

TEST_F(PreviewTest, MemoryRunningOutDuringAZoomBeepsAndLeavesTheView) {
    Show(SM_VIEW_WORLD_PLAN, SM_RENDER_WIREFRAME);
    const double width = ExtentsWidth();
    const POINT c = Screen(kSide / 2 + 20, kSide / 2);
    gx::MouseDown(gx::MouseButton::Left, c);
    // The press is handled before the failure is armed, so only the handling of the release meets
    // it.
    gx::PumpMessages();
    HostFailCall("VertexNewEx");
    gx::MouseUp(gx::MouseButton::Left, c);
    // The failure must be dealt with inside the message handling; an exception may not come out of
    // the pump.
    EXPECT_NO_THROW(gx::PumpMessages());
    // Disarmed before anything else runs, as PixelOf() and other users of VertexNewEx would fail
    // as well.
    HostFailCall("");
    EXPECT_EQ(HeardBeeps(), 1);
    EXPECT_DOUBLE_EQ(ExtentsWidth(), width);
}

TEST_F(PreviewTest, AGraphicWithoutExtentsShowsTheGroundAndIgnoresZoomAndFit) {
    GraphicStruct* empty = GraphicNewEx(drawing_, -1, GRAPHIC_KIND_PLAIN);
    viewer_->SetGraphic(empty, SM_VIEW_ISO_SW, SM_RENDER_WIREFRAME, FALSE);
    Repaint();
    const Picture pic = Snapshot(preview_->m_hWnd);
    // Every pixel has the background colour, so nothing at all was drawn.
    EXPECT_EQ(pic.Count(ViewportGetBackgroundColor(vp_)), pic.width * pic.height);
    const POINT c = Screen(kSide / 2, kSide / 2);
    gx::MouseDown(gx::MouseButton::Left, c);
    gx::MouseUp(gx::MouseButton::Left, c);
    gx::MouseDown(gx::MouseButton::Middle, c);
    gx::MouseUp(gx::MouseButton::Middle, c);
    gx::PumpMessages();
    CameraStruct* cam = Camera();
    // Fitting or zooming on missing extents could divide by zero; an infinity or a NaN would then
    // stay in the camera and spoil every later view.
    for (double v : {CameraGetPositionX(cam), CameraGetPositionY(cam), CameraGetPositionZ(cam), CameraGetPointX(cam),
                     CameraGetUpX(cam), CameraGetUpY(cam), CameraGetUpZ(cam)})
        EXPECT_TRUE(std::isfinite(v));
    const ExtentsStruct* e = ViewportGetExtents(vp_);
    // The viewport may be left without valid extents, and then there are no numbers to test.
    if (ExtentsValid(e)) {
        for (double v : {ExtentsGetX1(e), ExtentsGetX2(e), ExtentsGetY1(e), ExtentsGetY2(e)}) EXPECT_TRUE(std::isfinite(v));
    }
    // A zoom factor that is no usable number is taken as 2.
    Show(SM_VIEW_WORLD_PLAN, SM_RENDER_WIREFRAME);
    const double fit = ExtentsWidth();
    // With -3 the width has to become fit / 2, the same as with no factor set.
    TableSetNumericVar(AppGetTableEx(app_, APP_TABLE_VARIABLES), 20873, -3);
    gx::MouseDown(gx::MouseButton::Left, c);
    gx::MouseUp(gx::MouseButton::Left, c);
    gx::PumpMessages();
    EXPECT_NEAR(ExtentsWidth(), fit / 2, fit * 1e-6);
}

TEST_F(PreviewTest, DraftIsometricSnapshotAndItsWireframeTwin) {
    // Starts in a rendered mode with no wireframe before it, so the pen colour has to be saved on
    // this first call for the menu choice below to bring kPen back.
    viewer_->SetGraphic(Box(), SM_VIEW_ISO_SW, SM_RENDER_DRAFT, FALSE);
    Repaint();
    const POINT centre = PixelOf(0, 0, 0);
    const Picture draft = Snapshot(preview_->m_hWnd);
    EXPECT_NE(draft.At(centre.x, centre.y), ViewportGetBackgroundColor(vp_));
    HBITMAP shot = gx::WindowSnapshot(preview_->m_hWnd);
    const std::string draftPath = OutputPath("preview-draft-iso.png");
    ASSERT_TRUE(gx::SavePng(shot, draftPath));
    DeleteObject(shot);
    CheckPng(draftPath);

    // Right click, "Wireframe Render": the edges in the pen colour again.
    gx::SetMenuResponder([](HMENU, UINT, POINT) -> UINT { return SM_RENDER_WIREFRAME; });
    // Near the corner and away from the box: the menu belongs to the whole preview, not to the
    // graphic.
    const POINT c = Screen(5, 5);
    gx::MouseDown(gx::MouseButton::Right, c);
    gx::MouseUp(gx::MouseButton::Right, c);
    gx::PumpMessages();
    const Picture wire = Snapshot(preview_->m_hWnd);
    EXPECT_GT(wire.Count(kPen), 100);
    // The same spot was painted by a face in draft mode; showing the ground again proves that the
    // faces are gone.
    EXPECT_EQ(wire.At(centre.x + 3, centre.y + 3), ViewportGetBackgroundColor(vp_));
    shot = gx::WindowSnapshot(preview_->m_hWnd);
    const std::string wirePath = OutputPath("preview-wireframe-iso.png");
    ASSERT_TRUE(gx::SavePng(shot, wirePath));
    DeleteObject(shot);
    CheckPng(wirePath);
}

} // namespace smpreview_test
