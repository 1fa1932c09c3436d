// The camera class "KVCamera", viewports that look through camera graphics, the drawing COM object's
// camera-view slots, and code-29 deletions in undo steps.
#include "coredb_fixture.h"
#include "hostcom.h"

#include <coredb.h>

#include <cstring>
#include <vector>

namespace {

// Copies the bytes out instead of casting the pointer, so any offset works whatever its alignment.
// The caller must keep offset + sizeof(T) within the record.
template <class T>
T Field(const std::vector<BYTE>& r, size_t offset) {
    T value;
    std::memcpy(&value, r.data() + offset, sizeof value);
    return value;
}

} // namespace

// Gives each test one camera graphic in the model root. Its three vertices hold the geometry,
// while flags, angle, engines and visibility are properties numbered from base_, so Set and Get
// take offsets rather than full ids.
class CameraGraphicTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        cls_ = RegenMethodFromName(app_, "KVCamera");
        base_ = RegenMethodGetBaseID(app_, cls_, 0);
        g_ = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_CUSTOM, 0, 0);
        GraphicSetRegenMethod(g_, cls_);
        GraphicAdd(DrawingGetModelRoot(d_), g_);
        AddPoint(g_, 30, -40, 20); // position
        AddPoint(g_, 5, 5, 5);     // target
        // One unit above the position in z, so up is +z here, not the +y of a default-looking
        // frame.
        AddPoint(g_, 30, -40, 21); // position + up
        id_ = GraphicGetID(g_);
    }
    // The buffer starts as 0xCD, so a byte the request failed to write cannot pass for a zero.
    std::vector<BYTE> Record() {
        std::vector<BYTE> r(kCameraRenderRecordSize, 0xCD);
        EXPECT_EQ(RegenMethodRequest(app_, g_, kRegenRequestCameraRecordGet, r.data()), 1);
        return r;
    }
    // T must have the size the VARTYPE implies: INT32 with VT_BOOL, WORD with VT_UI2, double with
    // VT_R8. ASSERT leaves only this helper, so the calling test goes on after a failure.
    template <class T>
    void Set(int offset, VARTYPE type, T value) {
        ASSERT_TRUE(GraphicSetProperty(g_, base_ + offset, type, &value));
    }
    // ASSERT needs a void function, hence EXPECT; if the read fails, the caller gets whatever the
    // value holds, which starts as zero.
    template <class T>
    T Get(int offset, VARTYPE type) {
        T value{};
        EXPECT_TRUE(RegenMethodGetPropertyEx(app_, cls_, g_, base_ + offset, 0, type, &value));
        return value;
    }
    // The settings viewport is disposed at once, so tests must fetch the active one from the
    // drawing instead of keeping this pointer.
    void GiveActiveViewport() {
        ViewportStruct* settings = ViewportNewEx(nullptr, 0);
        ViewportSetSpaceMode(settings, VIEWPORT_SPACE_MODEL);
        HostDrawingSetActiveViewport(d_, settings);
        ViewportDispose(&settings);
    }
    LONG GeneratedChildren() { return GraphicCount(g_, 0, GRAPHIC_CHILD_GENERATED); }
    GraphicStruct* FirstGenerated() {
        HostPosition pos = 0;
        return GraphicFirst(g_, &pos, 0, GRAPHIC_CHILD_GENERATED);
    }
    LONG cls_ = 0, base_ = 0, id_ = 0;
    GraphicStruct* g_ = nullptr;
};

TEST_F(CameraGraphicTest, RenderRecordRequestsAndRegeneration) {
    // A camera never given a record answers the class's default: zeros but for the defaults.
    std::vector<BYTE> r = Record();
    EXPECT_EQ(Field<INT32>(r, 8), 1);
    EXPECT_EQ(Field<WORD>(r, 270), 266);
    EXPECT_EQ(Field<INT32>(r, kCameraRecordWireframeMode), 17);
    EXPECT_EQ(Field<INT32>(r, kCameraRecordHiddenLineMode), 8);
    EXPECT_EQ(Field<double>(r, 2320), 0.97);
    EXPECT_EQ(r[302], 0);
    EXPECT_EQ(r[1000], 0);
    // Request 101 keeps a copy; 100 answers it and the camera waits for its regeneration.
    std::memcpy(r.data() + kCameraRecordWireframeEngine, "\x02\0\0\0", 4);
    r[1000] = 7;
    EXPECT_EQ(RegenMethodRequest(app_, g_, kRegenRequestCameraRecordSet, r.data()), 1);
    // Changing the caller's buffer after the request shows that the camera kept its own copy: byte
    // 1000 must still read 7 below.
    r[1000] = 9;
    EXPECT_TRUE(GraphicRecFlags(g_) & kCameraGraphicRegenPending);
    const std::vector<BYTE> back = Record();
    EXPECT_EQ(Field<INT32>(back, kCameraRecordWireframeEngine), 2);
    EXPECT_EQ(back[1000], 7);
    // A get without a buffer answers 0, while request 34, which the class does not handle, answers
    // -1.
    EXPECT_EQ(RegenMethodRequest(app_, g_, kRegenRequestCameraRecordGet, nullptr), 0);
    EXPECT_EQ(RegenMethodRequest(app_, g_, 34, r.data()), -1);
    // Regeneration clears the flag; a visible camera draws its pyramid, a hidden one nothing.
    for (const INT32 visible : {1, 0}) {
        // Visible comes first, so the hidden pass must also remove the pyramid drawn before it:
        // the count goes from 1 to 0.
        Set<INT32>(kCameraPropVisible, VT_BOOL, visible);
        EXPECT_TRUE(GraphicRegen(g_, 0));
        EXPECT_FALSE(GraphicRecFlags(g_) & kCameraGraphicRegenPending);
        EXPECT_EQ(GeneratedChildren(), visible ? 1 : 0);
    }
    // The loop left the camera hidden; it must be visible and regenerated again before there is a
    // pyramid to inspect.
    Set<INT32>(kCameraPropVisible, VT_BOOL, 1);
    GraphicRegen(g_, 0);
    GraphicStruct* pyramid = FirstGenerated();
    ASSERT_NE(pyramid, nullptr);
    // Apex at the position, eight edges: four from the apex and the base's closed square.
    EXPECT_EQ(GraphicVertexCount(pyramid), 13);
    EXPECT_EQ(GraphicVertexAt(pyramid, 0)->x, 30.0);
    EXPECT_EQ(GraphicVertexAt(pyramid, 0)->z, 20.0);
}

TEST_F(CameraGraphicTest, ViewportsLookThroughTheCameraBothWays) {
    GiveActiveViewport();
    ViewportStruct* active = DrawingGetActiveViewport(d_);
    EXPECT_EQ(CameraGraphicGetViewport(g_), nullptr);
    EXPECT_EQ(ViewportGetCameraID(active), 0);
    // Linking by id is enough for the graphic to find its viewport; its values reach the
    // viewport's camera only with the update further down.
    ViewportSetCameraID(active, id_);
    EXPECT_EQ(CameraGraphicGetViewport(g_), active);
    // Bit 0x40 is neither of the two named flags. It is set here so that the way back can be shown
    // to preserve it.
    Set<WORD>(kCameraPropFlags, VT_UI2, WORD(0x40 | CAMERA_GRAPHIC_PERSPECTIVE | CAMERA_GRAPHIC_CENTRED));
    Set<double>(kCameraPropAngle, VT_R8, 0.5);
    // Two engines packed into one word: 1 in the low byte and 2 in the high byte, 513 in all. The
    // camera's modes must carry the same packed value.
    Set<WORD>(kCameraPropEngines, VT_UI2, WORD(1 + 256 * 2));
    ASSERT_TRUE(CameraGraphicUpdateViewport(g_, active));
    // Borrowed from the viewport, so it is not disposed here.
    CameraStruct* camera = ViewportGetCamera(active);
    EXPECT_EQ(CameraGetPositionX(camera), 30.0);
    EXPECT_EQ(CameraGetPointY(camera), 5.0);
    EXPECT_TRUE(CameraIsPerspective(camera));
    EXPECT_DOUBLE_EQ(CameraGetAngle(camera), 0.5);
    CameraRenderModes modes;
    CameraGetRenderModes(camera, &modes);
    EXPECT_EQ(modes.engines, 1 + 256 * 2);
    // No record was ever set on this graphic, so 17 is the class default travelling through to the
    // camera.
    EXPECT_EQ(modes.wireframeMode, 17);
    // The viewport's camera goes back into the graphic; flag bits other than the two stay.
    VertexStruct position, target;
    VertexSet(&position, 0, 0, 50);
    VertexSet(&target, 1, 1, 0);
    CameraSetParameters(camera, &position, &target, nullptr);
    CameraSetPerspective(camera, 0);
    // The structure still holds what CameraGetRenderModes filled in, so setting it back changes
    // this one engine and keeps the other modes.
    modes.hiddenLineEngine = 3;
    CameraSetRenderModes(camera, &modes);
    // Clears the pending flag first; otherwise the check after the update could pass on a flag
    // left by the earlier Set calls.
    GraphicRegen(g_, 0);
    ASSERT_TRUE(ViewportUpdateCameraGraphic(active));
    EXPECT_TRUE(GraphicRecFlags(g_) & kCameraGraphicRegenPending);
    // Perspective was switched off on the camera, so its bit goes, while the centred bit and 0x40
    // remain.
    EXPECT_EQ(Get<WORD>(kCameraPropFlags, VT_UI2), 0x40 | CAMERA_GRAPHIC_CENTRED);
    EXPECT_EQ(GraphicVertexAt(g_, 0)->z, 50.0);
    EXPECT_EQ(GraphicVertexAt(g_, 1)->x, 1.0);
    EXPECT_EQ(Field<WORD>(Record(), kCameraRecordHiddenLineEngine), 3);
    // The redraw of a viewport through a camera draws from it: its frame is the camera's.
    GraphicStruct* box = NewGraphic(GRAPHIC_KIND_PLAIN);
    AddPoint(box, -1, -1, 0);
    AddPoint(box, 1, 1, 3);
    GraphicAdd(DrawingGetModelRoot(d_), box);
    const RECT rect{0, 0, 80, 60};
    ViewportSetRect(active, &rect);
    DrawingRedraw(d_, active, nullptr, 0, 0, 0);
    // The camera's matrix is a new object that the test disposes, unlike the viewport's own. The
    // elements are compared exactly, with i / 4 as row and i % 4 as column.
    MatrixStruct* expected = CameraGetMatrix(ViewportGetCamera(active));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(MatrixGetElement(ViewportGetMatrix(active), i / 4, i % 4), MatrixGetElement(expected, i / 4, i % 4));
    MatrixDispose(&expected);
    // Wrong handles answer nothing.
    EXPECT_FALSE(CameraGraphicUpdateViewport(box, active));
    EXPECT_FALSE(ViewportUpdateCameraGraphic(nullptr));
    EXPECT_EQ(CameraGraphicGetViewport(nullptr), nullptr);
}

TEST_F(CameraGraphicTest, DrawingObjectOpensAndActivatesViewsThroughCameras) {
    GiveActiveViewport();
    ViewportStruct* plain = DrawingGetActiveViewport(d_);
    IUnknown* unknown = DrawingGetCustomInterface(d_);
    ASSERT_NE(unknown, nullptr);
    IHostDrawing* host = nullptr;
    // QueryInterface adds a reference of its own, so host and unknown are each released at the
    // end.
    ASSERT_EQ(unknown->QueryInterface(IID_IHostDrawing, reinterpret_cast<void**>(&host)), S_OK);
    EXPECT_EQ(host->NewCameraView(id_), S_OK);
    ViewportStruct* through = DrawingGetActiveViewport(d_);
    // Opening a camera view makes a new viewport and activates it, already filled from the
    // graphic: y = -40 is the graphic's position.
    EXPECT_NE(through, plain);
    EXPECT_EQ(ViewportGetCameraID(through), id_);
    EXPECT_EQ(CameraGetPositionY(ViewportGetCamera(through)), -40.0);
    EXPECT_EQ(CameraGraphicGetViewport(g_), through);
    // The plain view back, then the camera's view again through slot 11.
    HostPosition pos = 0;
    DrawingViewportFirst(d_, &pos);
    EXPECT_EQ(DrawingViewportNext(d_, &pos), plain);
    ViewportSetCameraID(plain, 0);
    EXPECT_EQ(host->ActivateCameraView(id_), S_OK);
    EXPECT_EQ(DrawingGetActiveViewport(d_), through);
    // An id that names no camera is refused, and so is 0 in the next call.
    EXPECT_EQ(host->ActivateCameraView(12345), E_INVALIDARG);
    EXPECT_EQ(host->NewCameraView(0), E_INVALIDARG);
    const std::vector<HostDrawingSlotCall> calls = HostDrawingSlotCalls(d_);
    // Refused calls are logged too: two accepted and two rejected make four. Slot 10 is
    // NewCameraView and slot 11 ActivateCameraView, with the camera id kept as the flag.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].slot, 10);
    EXPECT_EQ(calls[0].flag, id_);
    EXPECT_EQ(calls[1].slot, 11);
    host->Release();
    unknown->Release();
    EXPECT_EQ(DrawingGetCustomInterface(nullptr), nullptr);
}

// Code 29 records a deletion made inside the open action, so that undo brings the graphic back and
// redo deletes it again; a graphic deleted before the action began is not the step's to restore.
TEST_F(CameraGraphicTest, DeletionNotifiedInsideAnUndoRecordIsUndone) {
    // The inside case runs first and ends with an undo, so g_ is alive again when the second pass
    // deletes it before the record starts.
    for (const bool deletedInside : {true, false}) {
        SCOPED_TRACE(deletedInside);
        GraphicStruct* root = DrawingGetModelRoot(d_);
        if (!deletedInside) GraphicSetNormal(g_, 0);
        UndoEngineStartRecord(d_, "Delete Camera");
        if (deletedInside) GraphicSetNormal(g_, 0);
        CDbnfGraphicVariant record(d_);
        CDbnfGraphicVariant parent(root), graphic(g_);
        // The same deletion is notified twice on purpose; a single undo must still restore the
        // graphic, and a single redo delete it. The 3 counts the variants that follow.
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_DELETED, 0, 3, &record, &parent, &graphic);
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_DELETED, 0, 3, &record, &parent, &graphic);
        UndoEngineEndRecord(d_, 0);
        EXPECT_EQ(DrawingGetGraphicFromID(d_, id_), nullptr);
        UndoEngineUndo(d_);
        // Compares two truth values: the graphic must be found when it was deleted inside the
        // record, and must stay missing when it was deleted before.
        EXPECT_EQ(DrawingGetGraphicFromID(d_, id_) == g_, deletedInside);
        if (deletedInside) {
            UndoEngineRedo(d_);
            EXPECT_EQ(DrawingGetGraphicFromID(d_, id_), nullptr);
            UndoEngineUndo(d_);
        } else {
            // The undo did not bring this one back, so it is restored by hand.
            GraphicSetNormal(g_, 1);
        }
    }
}
