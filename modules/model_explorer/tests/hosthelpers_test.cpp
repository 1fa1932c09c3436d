// The active viewport's zoom and camera, the requests to the main window read from its log, the
// focus return, the cursor's tracking, the camera record and the render-mode names.
#include "cameraparams.h"
#include "hosthelpers.h"

#include <coredb/drawingdb.h>
#include <coredb/redraw.h>
#include <gxwin.h>
#include <hostfixture.h>

#include <cmath>
#include <numbers>

// Drives the host helper functions against a live drawing and reads their effects back from the
// host. Before each test the fixture makes drawing_ the active drawing and gives it a model-space
// viewport showing 0 to 10 on both axes, tied to a plain window. A test then calls a helper and
// looks at the viewport's extents or camera, the window that has the focus, or the messages the
// main window logged. That log is shared state: taking it also empties it, so a test that counts
// messages has to drain what earlier steps left.
class HostHelpers : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ViewportStruct* settings = ViewportNewEx(nullptr, 0);
        ViewportSetSpaceMode(settings, VIEWPORT_SPACE_MODEL);
        ViewportSetExtentsEx(settings, 0, 0, 0, 10, 10, 0, VIEWPORT_EXTENTS_MODEL);
        HostDrawingSetActiveViewport(drawing_, settings);
        ViewportDispose(&settings);
        view_ = CreateWindowExA(0, "STATIC", "view", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
        // Fetched from the drawing only after settings is disposed: the tests need the viewport
        // the drawing holds, not the record used to set it up.
        viewport_ = DrawingGetActiveViewport(drawing_);
        // The link between view_ and the drawing. The refresh test counts this window's
        // invalidations, and the focus test expects the focus to land here.
        ViewportSetGDIStuff(viewport_, view_, nullptr, MM_TEXT);
        AppRecSetActiveDrawing(app_, drawing_);
        GetHostMainWindow(); // made before the log is read: its creation messages are not the tests'
        HostTakeMainWindowLog();
    }
    void TearDown() override {
        DestroyWindow(view_);
        DrawingTest::TearDown();
    }
    // Adds a two-vertex graphic at z 0 to the model space of drawing_. The tests use the returned
    // pointer without disposing of it, as it sits under the drawing's model root. Equal end points
    // are allowed: Line(0, 0, 0, 0) gives a graphic of no size.
    GraphicStruct* Line(double x1, double y1, double x2, double y2) {
        GraphicStruct* g = GraphicAdd(DrawingGetModelRoot(drawing_), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            VertexStruct* v = VertexNewEx(x, y, 0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        return g;
    }
    HWND view_ = nullptr;
    ViewportStruct* viewport_ = nullptr;
};

TEST_F(HostHelpers, TheActiveViewportIsCachedUntilItsDrawingCloses) {
    EXPECT_EQ(GetActiveViewport(), viewport_);
    DrawingStruct* other = HostDrawingNew(app_);
    HostDrawingSetActiveViewport(other, nullptr);
    HostDrawingSetActiveViewport(other, viewport_);
    ViewportStruct* second = DrawingGetActiveViewport(other);
    // The active drawing is still drawing_, so the next check can see second only if the helper
    // answers from the cache set here.
    SetActiveViewport(second);
    EXPECT_EQ(GetActiveViewport(), second);
    HostDrawingClose(&other); // its viewport goes: the cache refills from the active drawing
    EXPECT_EQ(GetActiveViewport(), viewport_);
}

TEST_F(HostHelpers, ZoomingToGraphics) {
    // Fetched once and read again after each zoom, so the checks rely on the viewport changing its
    // extents in place.
    const ExtentsStruct* e = ViewportGetExtents(viewport_);
    CPtrArray none;
    GraphicStruct* origin = Line(0, 0, 0, 0);
    CPtrArray one;
    one.Add(origin);
    ZoomToGraphics(drawing_, one); // a model space whose extents are all zero: nothing
    EXPECT_EQ(ExtentsGetX2(e), 10.0);
    GraphicStruct* far = Line(100, 100, 120, 140);
    // Model space has a real size by now, so this time it is the empty array that leaves the view
    // alone.
    ZoomToGraphics(drawing_, none);
    EXPECT_EQ(ExtentsGetX2(e), 10.0);
    HostClearDbCalls();
    ZoomToGraphic(drawing_, far);
    EXPECT_NE(ExtentsGetX2(e), 10.0); // the view moved to the graphic
    // A graphic of another drawing's space adds nothing.
    DrawingStruct* other = HostDrawingNew(app_);
    GraphicStruct* foreign = GraphicAdd(DrawingGetModelRoot(other), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
    // The exact extents after a zoom are not pinned down; the test only needs them to be the same
    // before and after the foreign graphic.
    const double before = ExtentsGetX2(e);
    ZoomToGraphic(drawing_, foreign);
    EXPECT_EQ(ExtentsGetX2(e), before);
    HostDrawingClose(&other);
}

TEST_F(HostHelpers, ViewAlongAMatrix) {
    VertexStruct offset;
    VertexSet(&offset, 1, 2, 3);
    MatrixStruct* turned = MatrixRotateXEx(nullptr, std::numbers::pi / 2);
    // The offset applies after the rotation. The quarter turn takes (0, 0, 1) to (0, -1, 0), and
    // adding (1, 2, 3) puts the position at (1, 1, 3). The origin goes to (1, 2, 3), the target,
    // and the up vector becomes (0, 0, 1).
    MatrixStruct* m = MatrixOffsetEx(turned, &offset);
    ViewAlongMatrix(0, m);
    const CameraStruct* camera = ViewportGetCamera(viewport_);
    // Position M(0, 0, 1), target M(0, 0, 0), up M(0, 1, 1) - M(0, 0, 1) (row vectors).
    VertexStruct p;
    VertexSet(&p, 0, 0, 1);
    VertexTransform(&p, m);
    EXPECT_NEAR(CameraGetPositionX(camera), p.x, 1e-12);
    EXPECT_NEAR(CameraGetPositionY(camera), p.y, 1e-12);
    EXPECT_NEAR(CameraGetPositionZ(camera), p.z, 1e-12);
    EXPECT_NEAR(CameraGetPointX(camera), 1.0, 1e-12);
    EXPECT_NEAR(CameraGetPointY(camera), 2.0, 1e-12);
    EXPECT_NEAR(CameraGetPointZ(camera), 3.0, 1e-12);
    EXPECT_NEAR(CameraGetUpZ(camera), 1.0, 1e-12); // y turned onto z
    ViewAlongMatrix(0, nullptr);                     // nothing for a null matrix
    EXPECT_NEAR(CameraGetPointZ(camera), 3.0, 1e-12);
    MatrixDispose(&m);
    MatrixDispose(&turned);
}

TEST_F(HostHelpers, RequestsToTheMainWindow) {
    HWND main = GetHostMainWindow();
    ASSERT_NE(main, nullptr);
    // The view refresh: every view window invalidated.
    const int before = gx::Invalidations(view_).count;
    SendViewRefreshCommand();
    std::vector<HostWindowMessage> log = HostTakeMainWindowLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, UINT(WM_COMMAND));
    EXPECT_EQ(log[0].wParam, WPARAM(HOST_CMD_REQUEST));
    // The request travels as 32-bit fields, so the window handle in the last one is compared after
    // the same narrowing.
    EXPECT_EQ(log[0].fields, (std::vector<INT32>{0, 0, 11, INT32(reinterpret_cast<uintptr_t>(main))}));
    EXPECT_EQ(gx::Invalidations(view_).count, before + 1);
    // The work plane: the receiver sets the active drawing's plane and frees the record.
    MatrixStruct* turned = MatrixRotateZEx(nullptr, 0.5);
    SendWorkPlaneMatrix(7, turned, 3);
    log = HostTakeMainWindowLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, UINT(HOST_MSG_WORKPLANE));
    EXPECT_EQ(log[0].fields, (std::vector<INT32>{7, 3}));
    EXPECT_TRUE(MatrixEqual(DrawingGetWorkPlaneMatrix(drawing_), turned));
    // A null matrix resets the plane to identity. The plane was turned just before, so the check
    // cannot pass on a leftover value.
    SendWorkPlaneMatrix(7, nullptr, 0);
    EXPECT_TRUE(MatrixIsIdentity(DrawingGetWorkPlaneMatrix(drawing_)));
    // The caller keeps its own matrix: turned is still compared after the send and is disposed of
    // here.
    MatrixDispose(&turned);
    // Drops the work plane message, so that the count of 2 below covers just the two named-view
    // requests.
    HostTakeMainWindowLog();
    // A named view for the active viewport (request 8 with 2 in the fourth field).
    ViewportStruct* settings = ViewportNewEx(nullptr, 0);
    ViewportSetExtentsEx(settings, 50, 50, 0, 60, 70, 0, VIEWPORT_EXTENTS_MODEL);
    const TableEntry named = NamedViewNew(drawing_, "Detail", settings);
    ViewportDispose(&settings);
    // The value 1 must be refused and 0x10002 accepted: its low word is 2, and the 1 in the high
    // word does not prevent the match. The refused value goes first, because x1 stays at 50 once
    // the view has been applied.
    for (INT32 fourth : {1, 0x10002}) {
        INT32 request[5] = {0, 0, 8, fourth, named};
        // SendMessageA returns only after the message is handled, so the request can live on the
        // stack.
        SendMessageA(main, WM_COMMAND, HOST_CMD_REQUEST, reinterpret_cast<LPARAM>(request));
        EXPECT_EQ(ExtentsGetX1(ViewportGetExtents(viewport_)) == 50.0, fourth == 0x10002) << fourth;
    }
    log = HostTakeMainWindowLog();
    // The refused request is logged as well; the log shows what arrived, not what was acted on.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].fields, (std::vector<INT32>{0, 0, 8, 0x10002, named}));
}

TEST_F(HostHelpers, TheFocusGoesBackToTheDrawing) {
    HWND palette = CreateWindowExA(0, "EDIT", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    SetFocus(palette);
    // With FALSE the focus has already moved when the call returns, without pumping messages. The
    // message carries the window that had the focus before, here the palette, in wParam.
    RestoreDrawingFocus(FALSE);
    EXPECT_EQ(GetFocus(), view_);
    const std::vector<HostWindowMessage> log = HostTakeMainWindowLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().message, RegisterWindowMessageA("WM_RESTORE_DRAWING_FOCUS"));
    EXPECT_EQ(log.back().wParam, reinterpret_cast<WPARAM>(palette));
    // Posted, it arrives with the pump.
    SetFocus(palette);
    // The palette has to hold the focus again at this point, since the first half moved it to
    // view_; otherwise the check before the pump would mean nothing.
    RestoreDrawingFocus(TRUE);
    EXPECT_EQ(GetFocus(), palette);
    gx::PumpMessages();
    EXPECT_EQ(GetFocus(), view_);
    DestroyWindow(palette);
}

TEST_F(HostHelpers, TrackingTheCursorInAWindow) {
    const POINT inside{10, 10}, outside{500, 10};
    // Only the lowest bit follows the cursor and the rest of the value is kept: 4 becomes 5
    // inside, and 5 goes back to 4 at x 500, beyond the 200-wide window.
    EXPECT_EQ(TrackCursorInWindow(4, view_, &inside), 5);
    EXPECT_EQ(TrackCursorInWindow(5, view_, &outside), 4);
    // Without a point: where the last mouse input left the cursor.
    POINT screen{15, 15};
    ClientToScreen(view_, &screen);
    gx::MouseMove(screen);
    EXPECT_EQ(TrackCursorInWindow(0, view_, nullptr), 1);
    screen = {-100, -100};
    gx::MouseMove(screen);
    EXPECT_EQ(TrackCursorInWindow(1, view_, nullptr), 0);
    gx::PumpMessages();
    POINT at{};
    EXPECT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, -100);
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so x 10 is
    // already outside.
    const RECT r{0, 0, 10, 10};
    EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&r, POINT{10, 5}));
}

TEST_F(HostHelpers, TheWarningBoxGoesThroughTheResponder) {
    std::string shown;
    gx::SetMessageBoxResponder([&](HWND, const std::string& text, const std::string&, UINT) {
        shown = text;
        return IDOK;
    });
    EXPECT_EQ(KVWarning(1, "Layer is locked", 0, nullptr), IDOK);
    EXPECT_EQ(shown, "Layer is locked");
    // The responder holds a reference to the local shown, so it must be removed before the test
    // returns.
    gx::SetMessageBoxResponder({});
}

// The camera record to a host camera and back; the render engines' defaults for empty values.
TEST_F(HostHelpers, TheCameraRecordToAndFromAHostCamera) {
    SCameraParams fresh;
    EXPECT_EQ(fresh.targetZ, -1.0);
    EXPECT_EQ(fresh.centered, 1);
    EXPECT_EQ(fresh.visible, 1);
    SCameraParams written;
    written.positionX = 10;
    written.positionY = -4;
    written.positionZ = 0; // the up vector stands perpendicular to the view
    written.targetX = 1;
    // A fresh record has -1 here. With 0 both ends of the view lie at z 0, which makes the up
    // vector (0, 0, 1) perpendicular to it.
    written.targetZ = 0;
    written.upZ = 1;
    written.upY = 0;
    written.perspective = 1;
    written.angle = 30;
    // Differs from the default of 1, so reading 0 back shows that the value really went through
    // the camera.
    written.centered = 0;
    written.wireframeEngine = 1;
    written.wireframeMode = 0;
    written.hiddenLineEngine = 2;
    written.hiddenLineMode = 1;
    written.draftEngine = 1;
    written.draftMode = 2;
    written.qualityEngine = 2;
    written.qualityMode = 5;
    written.x1 = -1;
    written.y1 = -2;
    written.x2 = 3;
    written.y2 = 4;
    CameraStruct* camera = CameraNewEx();
    ASSERT_TRUE(written.ApplyToCamera(camera, viewport_));
    EXPECT_NEAR(CameraGetAngle(camera), std::numbers::pi / 6, 1e-15); // radians in the camera
    CameraRenderModes modes;
    CameraGetRenderModes(camera, &modes);
    // The draft value sits in the low byte and the quality value in the next: engines 1 and 2 pack
    // to 513, modes 2 and 5 to 1282.
    EXPECT_EQ(modes.engines, 1 + 256 * 2);
    EXPECT_EQ(modes.modes, 2 + 256 * 5);
    SCameraParams read;
    ASSERT_TRUE(read.ReadFromCamera(camera, viewport_));
    EXPECT_EQ(read.positionX, 10);
    EXPECT_EQ(read.targetX, 1);
    EXPECT_NEAR(read.upZ, 1, 1e-12);
    EXPECT_EQ(read.perspective, 1);
    EXPECT_NEAR(read.angle, 30, 1e-12);
    EXPECT_EQ(read.centered, 0);
    EXPECT_EQ(read.hiddenLineEngine, 2);
    EXPECT_EQ(read.hiddenLineMode, 1);
    EXPECT_EQ(read.draftMode, 2);
    EXPECT_EQ(read.qualityEngine, 2);
    EXPECT_EQ(read.qualityMode, 5);
    EXPECT_EQ(read.x2, 3);
    EXPECT_EQ(read.y1, -2);
    // Empty draft and quality engines read as the defaults of modes 1 and 4.
    CameraStruct* plain = CameraNewEx();
    SCameraParams defaults;
    // A null viewport is accepted here, so the two FALSE results further down come from the null
    // camera.
    ASSERT_TRUE(defaults.ReadFromCamera(plain, nullptr));
    EXPECT_EQ(defaults.draftEngine, RenderQualityGetDefaultTypeByMode(1));
    EXPECT_EQ(defaults.draftMode, 1);
    EXPECT_EQ(defaults.qualityEngine, RenderQualityGetDefaultTypeByMode(4));
    EXPECT_EQ(defaults.qualityMode, 4);
    EXPECT_FALSE(defaults.ReadFromCamera(nullptr, nullptr));
    EXPECT_FALSE(defaults.ApplyToCamera(nullptr, nullptr));
    CameraDispose(&plain);
    CameraDispose(&camera);
}

TEST_F(HostHelpers, RenderModeNames) {
    struct Case {
        LONG engine, mode;
        const char* name;
    };
    const Case cases[] = {
        {1, 0, "GL Wireframe"}, {2, 4, "LW Photo"}, {3, 4, "Renderer"}, // the mode named as the engine
        {0, 1, ""},             {1, 4, ""},          {9, 0, ""},        // no engine, no such mode or engine
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetRenderModeName(c.engine, c.mode), c.name) << c.engine << "/" << c.mode;
        LONG engine = -1, mode = -1;
        // An empty name cannot be traced back to its pair, because several cases share it; the
        // lookup of "" is checked separately below.
        if (!*c.name) continue;
        EXPECT_TRUE(FindRenderMode(c.name, &engine, &mode)) << c.name;
        EXPECT_EQ(engine, c.engine);
        EXPECT_EQ(mode, c.mode);
    }
    LONG engine = -1, mode = -1;
    EXPECT_TRUE(FindRenderMode("", &engine, &mode));
    EXPECT_EQ(engine, 0);
    EXPECT_FALSE(FindRenderMode("gl wireframe", &engine, &mode)); // with case
    CStringArray names;
    // The return value matches the number of names added, and the order of the names is part of
    // what is checked.
    EXPECT_EQ(CollectRenderModeNames(names, RENDER_QUALITY_DRAFT), 3);
    ASSERT_EQ(names.GetSize(), 3);
    EXPECT_EQ(names.GetAt(0), "GL Wireframe");
    EXPECT_EQ(names.GetAt(1), "GL Hidden Line");
    EXPECT_EQ(names.GetAt(2), "LW Hidden Line");
    names.RemoveAll();
    // Zero selects no single quality, so the count rises from 3 to 9.
    EXPECT_EQ(CollectRenderModeNames(names, 0), 9); // every mode of every engine
}
