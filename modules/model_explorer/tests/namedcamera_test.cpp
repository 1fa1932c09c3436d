// Named cameras over a drawing's camera graphics: creation with and without a camera on the active
// view, the record written into the graphic and read back (flags, coordinates exactly, the render
// record), names, hiding, activation, undo and redo of creation, deletion and edits, the camera
// template, and a house seen before and through a camera.
#include "namedcamera.h"

#include "hosthelpers.h"
#include "metest.h"
#include "resource.h"

#include <gxole.h>
#include <gxwin.h>
#include <hostfixture.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace cameratest {

VARIANT Coordinates(double x, double y, double z) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = CreateNArray(3);
    const char* names[3] = {"x", "y", "z"};
    const double values[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        NArrayPutElement(v.parray, i, names[i], CString(std::to_string(values[i]).c_str()));
    return v;
}

std::string Element(SAFEARRAY* array, int index) {
    CString value;
    NArrayGetElement(array, index, nullptr, &value);
    return static_cast<LPCSTR>(value);
}

} // namespace cameratest

using metest::I4;

class NamedCameras : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        AfxSetResourceHandle(metest::TestModule());
        // The active view looks down from above onto the origin.
        ViewportStruct* settings = ViewportNewEx();
        CameraStruct* camera = CameraNewEx();
        VertexStruct position, target;
        VertexSet(&position, 0, 0, 50);
        VertexSet(&target, 0, 0, 0);
        CameraSetParameters(camera, &position, &target);
        ViewportSetCamera(settings, camera);
        ExtentsSet(ViewportGetExtents(settings), -2, -2, 0, 12, 12, 0);
        HostDrawingSetActiveViewport(drawing_, settings);
        ViewportDispose(&settings);
        AppRecSetActiveDrawing(app_, drawing_);
        SetActiveViewport(DrawingGetActiveViewport(drawing_));
        base_ = RegenMethodGetBaseID(app_, RegenMethodFromName(app_, "KVCamera"), 0);
        gx::SetMessageBoxResponder([this](HWND, const std::string& text, const std::string&, UINT) {
            shown_.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        cameras_.RemoveAll();
        gx::SetMessageBoxResponder({});
        SetActiveViewport(nullptr);
        AfxSetResourceHandle(nullptr);
        DrawingTest::TearDown();
    }
    // A camera made from the template with the current view, owned by the collection.
    CNamedCamera* NewCamera(const char* name) {
        CNamedCamera* camera = tpl_.CreateNew(name, 0, drawing_, 0);
        cameras_.Add(camera);
        return camera;
    }
    LONG Attached(CNamedObject* object) {
        VARIANT v;
        VariantInit(&v);
        object->GetPropValue(NOBJ_PROP_CAMERA_ATTACHED, &v);
        return v.lVal;
    }
    LONG GraphicValue(GraphicStruct* g, int offset) {
        VARIANT v, n;
        VariantInit(&v);
        VariantInit(&n);
        if (!GraphicGetPropertyEx(g, base_ + offset, 1, VT_VARIANT, &v)) return -1;
        if (v.vt == VT_BOOL) return v.boolVal ? 1 : 0;
        VariantChangeType(&n, &v, 0, VT_I4);
        VariantClear(&v);
        return n.lVal;
    }
    std::string CameraName(GraphicStruct* g) {
        char* name = GraphicGetStringProperty(g, CAMERA_NAME_PROPERTY);
        const std::string text = name ? name : "<none>";
        DBAPIDisposeEx(name);
        return text;
    }
    ViewportStruct* Active() { return DrawingGetActiveViewport(drawing_); }

    CNamedCamera tpl_{"Camera_#0", 0, NOBJ_KIND_CAMERA};
    CNamedObjectsArray cameras_{1};
    LONG base_ = 0;
    std::vector<std::string> shown_;
};

TEST_F(NamedCameras, ANewCameraBecomesTheActiveViewsCameraOnlyWhenTheViewHasNone) {
    CNamedCamera* first = NewCamera("Camera_1");
    ASSERT_TRUE(first->CheckAttachment());
    GraphicStruct* g = first->GetGraphic();
    EXPECT_EQ(GraphicRecRegenID(g), RegenMethodFromName(app_, "KVCamera"));
    EXPECT_EQ(Attached(first), 1);
    EXPECT_EQ(ViewportGetCameraID(Active()), first->GetGraphicId());
    EXPECT_EQ(CameraGraphicGetViewport(g), Active());
    EXPECT_EQ(GraphicValue(g, kCameraPropAttached), 1);
    EXPECT_EQ(CameraName(g), "Camera_1");
    // The graphic took the view's camera: from above, at the origin.
    EXPECT_EQ(GraphicVertexAt(g, 0)->z, 50.0);
    EXPECT_EQ(HostGetUndoLists(drawing_).undo, std::vector<std::string>{"Camera"});
    CNamedCamera* second = NewCamera("Camera_2");
    EXPECT_EQ(Attached(second), 0);
    EXPECT_EQ(GraphicValue(second->GetGraphic(), kCameraPropAttached), 0);
    EXPECT_EQ(ViewportGetCameraID(Active()), first->GetGraphicId());
    // The view's properties without Extents follow the camera's two, which GetPropValue still answers.
    CObjXDBPropColl* props = first->Props();
    ASSERT_GE(props->GetCount(), 2 + 11);
    EXPECT_EQ(props->GetAt(2).nId, UINT(NOBJ_PROP_CAMERA_VISIBLE));
    EXPECT_EQ(props->GetAt(3).nId, UINT(NOBJ_PROP_CAMERA_ATTACHED));
    EXPECT_EQ(props->Find(NOBJ_PROP_EXTENTS), nullptr);
    VARIANT extents;
    VariantInit(&extents);
    EXPECT_TRUE(first->GetPropValue(NOBJ_PROP_EXTENTS, &extents));
    EXPECT_EQ(extents.vt, VT_ARRAY | VT_BSTR);
    VariantClear(&extents);
}

// Each edit writes the record into the graphic: the flag word keeps its other bits, coordinates go
// through their texts exactly, and an edit elsewhere leaves a position as it was.
TEST_F(NamedCameras, EditsRewriteTheCameraGraphic) {
    CNamedCamera* camera = NewCamera("Camera_1");
    GraphicStruct* g = camera->GetGraphic();
    const WORD flags = 0x40 | CAMERA_GRAPHIC_PERSPECTIVE | CAMERA_GRAPHIC_CENTRED;
    GraphicSetProperty(g, base_ + kCameraPropFlags, VT_UI2, &flags);
    ASSERT_TRUE(camera->InitFromAttachment(FALSE));
    EXPECT_EQ(camera->CameraParams().perspective, 1);
    VARIANT off = I4(0);
    ASSERT_TRUE(camera->SetPropValue(NOBJ_PROP_PERSPECTIVE, off));
    EXPECT_EQ(GraphicValue(g, kCameraPropFlags), 0x40 | CAMERA_GRAPHIC_CENTRED);
    VARIANT far = cameratest::Coordinates(1234567.891, -40, 20);
    ASSERT_TRUE(camera->SetPropValue(NOBJ_PROP_POSITION, far));
    VariantClear(&far);
    EXPECT_EQ(GraphicVertexAt(g, 0)->x, 1234567.891);
    VARIANT on = I4(1);
    ASSERT_TRUE(camera->SetPropValue(NOBJ_PROP_PERSPECTIVE, on));
    EXPECT_EQ(GraphicValue(g, kCameraPropFlags), 0x40 | CAMERA_GRAPHIC_PERSPECTIVE | CAMERA_GRAPHIC_CENTRED);
    EXPECT_EQ(GraphicVertexAt(g, 0)->x, 1234567.891);
    EXPECT_EQ(std::atof(cameratest::Element(camera->GetArray(NOBJ_PROP_POSITION), 0).c_str()), 1234567.891);
    // Read back from the graphic, the record holds the same numbers.
    SCameraParams read;
    ASSERT_TRUE(read.ReadFromCameraGraphic(g));
    EXPECT_EQ(read.positionX, 1234567.891);
    EXPECT_EQ(read.perspective, 1);
    EXPECT_EQ(read.centered, 1);
    EXPECT_EQ(read.attached, 1);
    EXPECT_EQ(read.visible, 1);
}

// The record the palette hands the host starts zero-filled; a camera that reports draft engine 0
// reads the host's default engine for mode 1.
TEST_F(NamedCameras, RenderRecordStartsZeroFilled) {
    BYTE record[2340];
    std::memset(record, 0xAB, sizeof record);
    MakeCameraRenderRecord(record);
    const std::vector<std::pair<size_t, size_t>> set = {{8, 4},    {270, 2},  {280, 8},  {292, 2},
                                                        {294, 2},  {300, 2},  {2304, 2}, {2306, 2},
                                                        {2308, 2}, {2312, 8}, {2320, 8}, {2332, 4},
                                                        {2336, 4}};
    std::vector<bool> listed(sizeof record, false);
    for (const auto& [offset, width] : set)
        for (size_t i = 0; i < width; ++i)
            listed[offset + i] = true;
    for (size_t i = 0; i < sizeof record; ++i) {
        if (!listed[i]) {
            ASSERT_EQ(record[i], 0) << i;
        }
    }
    WORD word = 0;
    std::memcpy(&word, record + 270, 2);
    EXPECT_EQ(word, 266);
    CNamedCamera* camera = NewCamera("Camera_1");
    GraphicStruct* g = camera->GetGraphic();
    const WORD engines = 0, modes = 0;
    GraphicSetProperty(g, base_ + kCameraPropEngines, VT_UI2, &engines);
    GraphicSetProperty(g, base_ + kCameraPropModes, VT_UI2, &modes);
    SCameraParams read;
    ASSERT_TRUE(read.ReadFromCameraGraphic(g));
    EXPECT_EQ(read.draftEngine, RenderQualityGetDefaultTypeByMode(1));
    EXPECT_EQ(read.draftMode, 1);
    EXPECT_EQ(read.qualityEngine, RenderQualityGetDefaultTypeByMode(4));
    EXPECT_EQ(read.qualityMode, 4);
}

TEST_F(NamedCameras, NamesTravelThroughTheCameraNameProperty) {
    // A camera graphic made by the host, without a name: the object attaching to it gives its own.
    GraphicStruct* g = GraphicAdd(DrawingGetModelRoot(drawing_), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_CUSTOM));
    GraphicSetRegenMethod(g, RegenMethodFromName(app_, "KVCamera"));
    auto* camera = new CNamedCamera("Camera_7", 0, 0);
    cameras_.Add(camera);
    ASSERT_TRUE(camera->Attach(drawing_, DWORD(GraphicGetID(g))));
    EXPECT_EQ(CameraName(g), "Camera_7");
    EXPECT_TRUE(camera->IsAttached(drawing_, g, NOBJ_KIND_CAMERA));
    EXPECT_TRUE(camera->IsKind(drawing_, g));
    ASSERT_TRUE(metest::Rename(camera, "Corner"));
    EXPECT_EQ(CameraName(g), "Corner");
    // A named graphic gives its name to the object.
    auto* again = new CNamedCamera("", 0, 0);
    cameras_.Add(again);
    again->Attach(drawing_, DWORD(GraphicGetID(g)));
    EXPECT_EQ(std::string(again->GetName()), "Corner");
}

// Attached is switched on only in model space, and activation outside it is refused with a warning;
// in model space a camera that no view looks through opens a view through the drawing object.
TEST_F(NamedCameras, AttachingAndActivatingInModelSpaceOnly) {
    NewCamera("First");
    CNamedCamera* camera = NewCamera("Second");
    DrawingSetSpaceMode(drawing_, 2);
    VARIANT on = I4(1);
    ASSERT_TRUE(camera->SetPropValue(NOBJ_PROP_CAMERA_ATTACHED, on));
    EXPECT_EQ(Attached(camera), 0);
    EXPECT_FALSE(camera->SetActive(TRUE));
    EXPECT_EQ(shown_, (std::vector<std::string>{"Please switch to Model Space before attach camera",
                                                "Please switch to Model Space before activate camera"}));
    DrawingSetSpaceMode(drawing_, 1);
    ViewportStruct* before = Active();
    ASSERT_NE(ViewportGetCameraID(before), 0);
    EXPECT_TRUE(camera->SetActive(TRUE));
    const std::vector<HostDrawingSlotCall> calls = HostDrawingSlotCalls(drawing_);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().slot, 10);
    EXPECT_EQ(calls.back().flag, camera->GetGraphicId());
    EXPECT_EQ(ViewportGetCameraID(Active()), camera->GetGraphicId());
    EXPECT_EQ(Attached(camera), 1);
}

// Creation, deletion and an edit each make one undo step that undo and redo take back and forth;
// the deletion happens inside its step, so that undo brings the camera back.
TEST_F(NamedCameras, UndoAndRedoOfCreationDeletionAndEdits) {
    CNamedCamera* camera = NewCamera("Camera_1");
    const LONG id = camera->GetGraphicId();
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(DrawingGetGraphicFromID(drawing_, id), nullptr);
    ASSERT_TRUE(UndoEngineRedo(drawing_));
    EXPECT_NE(DrawingGetGraphicFromID(drawing_, id), nullptr);
    VARIANT hidden = I4(0);
    camera->SetPropValue(NOBJ_PROP_CAMERA_VISIBLE, hidden);
    EXPECT_EQ(camera->OnDelete(), TRUE);
    EXPECT_EQ(DrawingGetGraphicFromID(drawing_, id), nullptr);
    EXPECT_FALSE(camera->GetAttachment(nullptr, nullptr));
    const std::vector<std::string> undo = HostGetUndoLists(drawing_).undo;
    ASSERT_GE(undo.size(), 1u);
    EXPECT_EQ(undo.front(), "Delete Camera");
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    GraphicStruct* back = DrawingGetGraphicFromID(drawing_, id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GraphicValue(back, kCameraPropVisible), 0);
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(GraphicValue(back, kCameraPropVisible), 1);
    ASSERT_TRUE(UndoEngineRedo(drawing_));
    ASSERT_TRUE(UndoEngineRedo(drawing_));
    EXPECT_EQ(DrawingGetGraphicFromID(drawing_, id), nullptr);
}

TEST_F(NamedCameras, TheCameraTemplate) {
    CNamedCamerasSet set("CameraTemplate_#0", 0, 0);
    EXPECT_EQ(set.GetKind(), NOBJ_KIND_CAMERASET);
    const UINT order[] = {10200, 10215, 10221, 10223, 10217, 10225, 10227, 10219, 10206, 10207, 10208};
    CObjXDBPropColl* props = set.Props();
    ASSERT_EQ(props->GetCount(), 2 + 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(props->GetAt(2 + i).nId, order[i]);
        VARIANT v;
        VariantInit(&v);
        ASSERT_TRUE(set.GetPropValue(order[i], &v));
        EXPECT_EQ(v.lVal, 1);
    }
    VARIANT off = I4(0);
    ASSERT_TRUE(set.SetPropValue(NOBJ_PROP_SET_ANGLE, off));
    EXPECT_EQ(*set.SwitchOf(NOBJ_PROP_SET_ANGLE), 0);
    EXPECT_EQ(set.GetLastPropId(), UINT(NOBJ_PROP_SET_ANGLE));
    CNamedCamerasSet* copy = set.CreateCopy(nullptr, NOBJ_COPY_VALUES);
    EXPECT_EQ(*copy->SwitchOf(NOBJ_PROP_SET_ANGLE), 0);
    copy->DeleteThis();
    EXPECT_FALSE(set.CanEditProperties());
    // Without an owning collection nothing is applied.
    EXPECT_FALSE(set.OnActivate());
}

// A house drawn in a drawing whose active view has no camera, and again through a camera made from
// the template while the view looks from above and moved to a corner.
TEST_F(NamedCameras, WhatAUserGetsAHouseSeenThroughACamera) {
    GraphicStruct* root = DrawingGetModelRoot(drawing_);
    const double pts[][3] = {{0, 0, 0},  {10, 0, 0}, {10, 10, 0}, {0, 10, 0},  {0, 0, 0},  {0, 0, 6},
                             {10, 0, 6}, {10, 0, 0}, {10, 0, 6},  {10, 10, 6}, {10, 10, 0}, {10, 10, 6},
                             {0, 10, 6}, {0, 10, 0}, {0, 10, 6},  {0, 0, 6},   {5, 5, 10}, {10, 0, 6},
                             {5, 5, 10}, {10, 10, 6}, {5, 5, 10}, {0, 10, 6}};
    GraphicStruct* house = GraphicAdd(root, GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
    for (const auto& p : pts) {
        VertexStruct* v = VertexNewEx(p[0], p[1], p[2]);
        GraphicVertexAdd(house, v);
        VertexDispose(&v);
    }
    auto render = [&](const char* name) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 400;
        info.bmiHeader.biHeight = 300;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, picture);
        PatBlt(dc, 0, 0, 400, 300, WHITENESS);
        const RECT rect{0, 0, 400, 300};
        ViewportSetRect(Active(), &rect);
        ViewportSetGDIStuff(Active(), nullptr, dc, MM_TEXT);
        EXPECT_TRUE(DrawingRedraw(drawing_, Active(), nullptr, 0, 0, 0));
        ViewportSetGDIStuff(Active(), nullptr, nullptr, MM_TEXT);
        SelectObject(dc, old);
        DeleteDC(dc);
        const std::string path = metest::Picture(name);
        std::string error;
        EXPECT_TRUE(gx::SavePng(picture, path, &error)) << error;
        const std::vector<BYTE> pixels(static_cast<const BYTE*>(bits), static_cast<const BYTE*>(bits) + 400 * 300 * 3);
        DeleteObject(picture);
        metest::CheckPng(path);
        return pixels;
    };
    const std::vector<BYTE> before = render("view-before.png");
    CNamedCamera* camera = NewCamera("Camera_1");
    EXPECT_EQ(Attached(camera), 1);
    VARIANT corner = cameratest::Coordinates(30, -40, 20), middle = cameratest::Coordinates(5, 5, 5),
            up = cameratest::Coordinates(0, 0, 1);
    ASSERT_TRUE(camera->SetPropValue(NOBJ_PROP_UP_VECTOR, up)); // standing upright
    ASSERT_TRUE(camera->SetPropValue(NOBJ_PROP_POSITION, corner));
    ASSERT_TRUE(camera->SetPropValue(NOBJ_PROP_TARGET, middle));
    for (VARIANT* v : {&corner, &middle, &up})
        VariantClear(v);
    GraphicStruct* g = camera->GetGraphic();
    EXPECT_EQ(GraphicVertexAt(g, 0)->y, -40.0);
    EXPECT_EQ(GraphicVertexAt(g, 1)->z, 5.0);
    const std::vector<BYTE> through = render("view-camera.png");
    EXPECT_EQ(CameraGetPositionX(ViewportGetCamera(Active())), 30.0);
    EXPECT_NE(before, through);
    // A named view "Plan" takes the current view; made perspective, it is no longer the active one and
    // its entry is rewritten; activated, the host's active view takes it back.
    CNamedView planTemplate("View_#1", 0, NOBJ_KIND_VIEW);
    CNamedView* plan = planTemplate.CreateNew("Plan", 0, drawing_, 0);
    cameras_.Add(plan);
    ASSERT_TRUE(plan->CheckAttachment());
    EXPECT_EQ(CameraGetPositionX(ViewportGetCamera(ViewGetViewport(drawing_, plan->GetViewId()))), 30.0);
    ASSERT_TRUE(plan->SetActive(TRUE));
    VARIANT perspective = I4(1);
    ASSERT_TRUE(plan->SetPropValue(NOBJ_PROP_PERSPECTIVE, perspective));
    EXPECT_FALSE(plan->IsActive());
    EXPECT_TRUE(CameraIsPerspective(ViewportGetCamera(ViewGetViewport(drawing_, plan->GetViewId()))));
    EXPECT_FALSE(CameraIsPerspective(ViewportGetCamera(Active())));
    GetHostMainWindow();
    HostTakeMainWindowLog();
    ASSERT_TRUE(plan->SetActive(TRUE));
    const std::vector<HostWindowMessage> log = HostTakeMainWindowLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].wParam, WPARAM(50000));
    ASSERT_GE(log[0].fields.size(), 5u);
    EXPECT_EQ(log[0].fields[2], 8);
    EXPECT_EQ(log[0].fields[4], plan->GetViewId());
    EXPECT_TRUE(CameraIsPerspective(ViewportGetCamera(Active())));
    // Deleting the camera is one undo step that brings it back.
    camera->OnDelete();
    EXPECT_EQ(HostGetUndoLists(drawing_).undo.front(), "Delete Camera");
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(DrawingGetGraphicFromID(drawing_, camera->GetGraphicId()), g);
}
