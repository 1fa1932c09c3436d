// The Camera object of a View, its members called by name as a script calls them: its life beside
// the View, the frame and point members and the moves against the host camera, and the changes the
// View applies at once or later.
#include "camobj.h"
#include "viewfixture.h"
#include "vptobj.h"
#include "vrtobj.h"

#include "hostfixture.h"
#include "varianttest.h"

#include <coredb/cameras.h>
#include <coredb/drawingdb.h>
#include <gxdispatch.h>
#include <hostapp.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace camera_test {

using gx::ole::DispatchCall;
using gx::ole::DispatchGet;
using gx::ole::DispatchResult;
using varianttest::Code;
using varianttest::R8;
using Vec = std::array<double, 3>;

// The code the tests expect from the View's Camera property and from the Camera's members while
// the viewport has no host camera to answer for. The cast is needed because the hexadecimal
// literal is unsigned.
const HRESULT kBlank = HRESULT(0x80040007u);
constexpr double kQuarter = std::numbers::pi / 2;

// Automation marks an omitted optional argument with VT_ERROR and DISP_E_PARAMNOTFOUND. VT_EMPTY
// would be an argument that is given but has no value.
VARIANT Missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// Wraps an object as an argument. The VARIANT takes a reference of its own, so a VariantClear
// balances it and the caller's reference stays untouched. The pointer must not be null.
VARIANT Object(IDispatch* d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = d;
    d->AddRef();
    return v;
}

// Each test starts with a camera at z = 10 that looks at z = 2, so it looks along -z at a distance
// of 8 with y up. The expected coordinates below follow from these numbers. The fixture holds one
// counted reference to the Camera object in camera_.
class CameraTest : public ViewFixture {
protected:
    // The host camera has to be in the viewport before SetUp asks the View for its Camera, since a
    // View without one answers a failure.
    void PrepareViewport() override { ViewportSetCamera(vp_, HostCamera({0, 0, 10}, {0, 0, 2})); }
    void SetUp() override {
        ViewFixture::SetUp();
        camera_ = Camera();
        ASSERT_NE(camera_, nullptr);
    }
    // Recording is switched off here as well, however the test ended, so that it can't run on into
    // the next one. The Camera is released before the base fixture takes down the View. It may be
    // null when SetUp failed or a test gave it up.
    void TearDown() override {
        HostRecordViewportCalls(false);
        if (camera_) camera_->Release();
        ViewFixture::TearDown();
    }
    // The two vertices are disposed of as soon as the parameters are set, so the camera must not
    // depend on them. No up vector is passed; the tests expect y up for the level view along -z,
    // and y made perpendicular to the view for a slanting one.
    static CameraStruct* HostCamera(const Vec& position, const Vec& point) {
        CameraStruct* c = CameraNewEx(nullptr, 0);
        VertexStruct* p = VertexNewEx(position[0], position[1], position[2]);
        VertexStruct* t = VertexNewEx(point[0], point[1], point[2]);
        CameraSetParameters(c, p, t, nullptr);
        VertexDispose(&p);
        VertexDispose(&t);
        return c;
    }
    // The View's Camera (with a reference), null when it has none.
    IDispatch* Camera() {
        DispatchResult r = DispatchGet(view_, u"Camera");
        if (r.hr != S_OK || r.value.vt != VT_DISPATCH) return nullptr;
        IDispatch* d = r.value.pdispVal;
        d->AddRef();
        return d;
    }
    // A new Vertex object at the point (with a reference).
    IDispatch* Point(const Vec& p) {
        // The Vertex object is built on a new host vertex. The AddRef below supplies the reference
        // that the caller must release.
        IVertex* v = nullptr;
        EXPECT_EQ(VertexObjectFromHost(VertexNewEx(p[0], p[1], p[2]), &v, TRUE, app), S_OK);
        v->AddRef();
        return v;
    }
    // Takes the arguments by value and clears them after the call, so a caller can write
    // Object(...) or R8(...) in the braces and has nothing to free. A caller must not clear the
    // same VARIANT again.
    DispatchResult Call(const char16_t* name, std::vector<VARIANT> args) {
        DispatchResult r = DispatchCall(camera_, name, DISPATCH_METHOD, args);
        for (VARIANT& v : args)
            VariantClear(&v);
        return r;
    }
    // Two references are in play: the argument's, dropped by VariantClear, and the one from Point,
    // dropped by Release. A Vertex that the Camera kept would need a third of its own.
    DispatchResult PutPoint(const char16_t* name, const Vec& p) {
        IDispatch* v = Point(p);
        VARIANT arg = Object(v);
        DispatchResult r = gx::ole::DispatchPut(camera_, name, arg);
        VariantClear(&arg);
        v->Release();
        return r;
    }
    // A Vertex the Camera answers, as coordinates.
    Vec GetPoint(const char16_t* name) {
        // Goes through the Vertex's X, Y and Z by name, as a script would. When the member gives
        // no object the result is all zeros, and the caller's comparison then has to fail on
        // those.
        DispatchResult r = DispatchGet(camera_, name);
        EXPECT_EQ(r.hr, S_OK) << gx::WideToAnsi(name);
        Vec out{};
        if (r.value.vt != VT_DISPATCH) return out;
        const char16_t* axes[] = {u"X", u"Y", u"Z"};
        for (int i = 0; i < 3; ++i) {
            DispatchResult c = DispatchGet(r.value.pdispVal, axes[i]);
            VariantChangeType(&c.value, &c.value, 0, VT_R8);
            out[i] = c.value.dblVal;
        }
        return out;
    }
    // Reads the host camera directly and not through the Camera object, so that a put and a get
    // with the same mistake can't hide each other. The coordinates may differ by 1e-9, because the
    // moves go through sines and cosines.
    void ExpectCamera(const Vec& position, const Vec& point, const Vec& up, const std::string& what) {
        CameraStruct* c = ViewportGetCamera(vp_);
        ASSERT_NE(c, nullptr) << what;
        const Vec got[3] = {{CameraGetPositionX(c), CameraGetPositionY(c), CameraGetPositionZ(c)},
                            {CameraGetPointX(c), CameraGetPointY(c), CameraGetPointZ(c)},
                            {}};
        // The up vector comes back as a vertex that belongs to the caller, so its coordinates are
        // copied out before it is disposed of.
        VertexStruct* u = CameraGetYVector(c);
        const Vec gotUp{VertexGetX(u), VertexGetY(u), VertexGetZ(u)};
        VertexDispose(&u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[0][i], position[i], 1e-9) << what << ": position " << i;
            EXPECT_NEAR(got[1][i], point[i], 1e-9) << what << ": point " << i;
            EXPECT_NEAR(gotUp[i], up[i], 1e-9) << what << ": up " << i;
        }
    }

    IDispatch* camera_ = nullptr;
};

TEST_F(CameraTest, OneCameraPerHostCameraThatKeepsItsView) {
    IDispatch* again = Camera();
    EXPECT_EQ(again, camera_) << "the same Camera while it is held";
    again->Release();
    // Through the View's own interface map, too.
    ICamera* asked = nullptr;
    ASSERT_EQ(view_->QueryInterface(IID_ICamera, reinterpret_cast<void**>(&asked)), S_OK);
    EXPECT_EQ(static_cast<IDispatch*>(asked), camera_);
    asked->Release();
    // Interfaces the Camera does not answer come from its View.
    View* fromCamera = nullptr;
    ASSERT_EQ(camera_->QueryInterface(IID_View, reinterpret_cast<void**>(&fromCamera)), S_OK);
    EXPECT_EQ(fromCamera, view_);
    fromCamera->Release();

    // The Camera keeps its View alive: its Parent answers after the client let the View go.
    view_->Release();
    // Cleared at once, so that a failed ASSERT below leaves no pointer whose reference has already
    // been given up.
    view_ = nullptr;
    DispatchResult parent = DispatchGet(camera_, u"Parent");
    ASSERT_EQ(parent.hr, S_OK);
    View* back = nullptr;
    ASSERT_EQ(parent.value.pdispVal->QueryInterface(IID_View, reinterpret_cast<void**>(&back)), S_OK);
    view_ = back; // held again for the rest of the test
    // Its release leaves the host camera without a wrapper.
    EXPECT_NE(CameraGetWrapper(ViewportGetCamera(vp_)), nullptr);
    // This is the last reference to the Camera, and its end must take the wrapper off the host
    // camera. The pointer is then cleared so that TearDown doesn't release it a second time.
    camera_->Release();
    camera_ = nullptr;
    EXPECT_EQ(CameraGetWrapper(ViewportGetCamera(vp_)), nullptr);

    // A model-space viewport without a camera is given one when a Camera is made for it.
    ViewportSetCamera(vp_, nullptr);
    // Asking the View creates no camera; it only reports that there is none. The call below, with
    // a null host camera and the View, is what puts a new one into the viewport.
    EXPECT_EQ(Code(DispatchGet(view_, u"Camera")), kBlank);
    CCameraObject* made = nullptr;
    ASSERT_EQ(CameraObjectFromHost(nullptr, static_cast<CViewObject*>(view_), &made, TRUE), S_OK);
    // This reference passes to camera_ at the end of the test, and TearDown releases it.
    static_cast<ICamera*>(made)->AddRef();
    EXPECT_NE(ViewportGetCamera(vp_), nullptr);
    // The host keeps the wrapper as an IWrapperNotifySink pointer. With several base classes the
    // address can differ from that of the object, so both sides must be compared as that same
    // base.
    EXPECT_EQ(CameraGetWrapper(ViewportGetCamera(vp_)), static_cast<IWrapperNotifySink*>(made));
    camera_ = made;
}

TEST_F(CameraTest, AViewLosingItsCameraOrViewportLeavesTheCameraDeleted) {
    // Paper space takes the camera away from the viewport. The client's Camera object stays alive,
    // but its members answer kBlank until model space brings the camera back.
    EXPECT_EQ(gx::ole::DispatchPut(view_, u"SpaceMode", varianttest::I4(zemoPaperSpace)).hr, S_OK);
    for (const char16_t* member : {u"Location", u"Direction", u"Parent", u"Perspective"})
        EXPECT_EQ(Code(DispatchGet(camera_, member)), kBlank) << gx::WideToAnsi(member);
    EXPECT_EQ(Code(Call(u"Track", {R8(1)})), kBlank);
    EXPECT_EQ(Code(DispatchGet(view_, u"Camera")), kBlank);
    // It comes back with the camera.
    EXPECT_EQ(gx::ole::DispatchPut(view_, u"SpaceMode", varianttest::I4(zemoModelSpace)).hr, S_OK);
    EXPECT_EQ(Call(u"Track", {R8(1)}).hr, S_OK);
    // Track by 1 turns position 10 into 9 and point 2 into 1. The camera that came back therefore
    // still had its old settings, and the failed Track in paper space had moved nothing.
    ExpectCamera({0, 0, 9}, {0, 0, 1}, {0, 1, 0}, "back in model space");
    // Unimplemented members, whatever the camera.
    for (const char16_t* member : {u"BackClip", u"FrontClip", u"Name", u"ProjectionType"})
        EXPECT_EQ(Code(DispatchGet(camera_, member)), E_NOTIMPL) << gx::WideToAnsi(member);

    // A viewport disposed of takes the host camera; the Camera stays, deleted.
    EXPECT_EQ(DispatchCall(view_, u"Delete", DISPATCH_METHOD, {}).hr, S_OK);
    // Delete disposed of the viewport, so the fixture must not be left with a pointer to it.
    vp_ = nullptr;
    EXPECT_EQ(Code(DispatchGet(camera_, u"LookAt")), kBlank);
}

TEST_F(CameraTest, MembersMoveTheHostCamera) {
    struct Row {
        const char* what;
        const char16_t* member;
        std::vector<double> args; // NaN: an omitted argument
        HRESULT hr;
        Vec position, point, up;
    };
    // NaN marks an argument to leave out. It has to be recognised with isnan, because NaN compares
    // unequal even to itself.
    const double kOmit = std::nan("");
    // Pan turns the view from -z to -x about the position, so the point 8 ahead goes to (-8, 0,
    // 10). Orbit turns the position about the point instead: the offset (0, 0, 8) becomes (8, 0,
    // 0), which gives (8, 0, 2). Tilt swings the view up to +y, and up swings to +z. Rotate
    // without an axis answers S_FALSE and moves nothing.
    const Row rows[] = {
        {"Track goes forward", u"Track", {2}, S_OK, {0, 0, 8}, {0, 0, 0}, {0, 1, 0}},
        {"Slide up 1 right 2", u"Slide", {1, 2}, S_OK, {2, 1, 10}, {2, 1, 2}, {0, 1, 0}},
        {"Pan a quarter", u"Pan", {kQuarter}, S_OK, {0, 0, 10}, {-8, 0, 10}, {0, 1, 0}},
        {"Tilt a quarter", u"Tilt", {kQuarter}, S_OK, {0, 0, 10}, {0, 8, 10}, {0, 0, 1}},
        {"Orbit about y through the point", u"Orbit", {kQuarter, kOmit, 0, 1, 0}, S_OK, {8, 0, 2}, {0, 0, 2}, {0, 1, 0}},
        {"Orbit towards a point in camera coordinates", u"Orbit", {kQuarter, 1, 0, 1, 2}, S_OK, {8, 0, 2}, {0, 0, 2},
         {0, 1, 0}},
        {"Rotate about y through the position", u"Rotate", {kQuarter, kOmit, 0, 1, 0}, S_OK, {0, 0, 10}, {-8, 0, 10},
         {0, 1, 0}},
        {"Rotate without an axis", u"Rotate", {kQuarter}, S_FALSE, {0, 0, 10}, {0, 0, 2}, {0, 1, 0}},
    };
    for (const Row& row : rows) {
        // Every row starts from a new host camera, so the moves don't add up. It also means that
        // camera_ must work on the camera the viewport has now and not on the one it was first
        // made for.
        ViewportSetCamera(vp_, HostCamera({0, 0, 10}, {0, 0, 2}));
        std::vector<VARIANT> args;
        for (double a : row.args)
            args.push_back(std::isnan(a) ? Missing() : R8(a));
        EXPECT_EQ(Call(row.member, args).hr, row.hr) << row.what;
        ExpectCamera(row.position, row.point, row.up, row.what);
    }
}

TEST_F(CameraTest, VectorsAndPoints) {
    // The vectors are compared exactly, since an axis-aligned camera gives whole numbers. Right is
    // direction cross up: (0, 0, -1) x (0, 1, 0) = (1, 0, 0).
    EXPECT_EQ(GetPoint(u"Direction"), (Vec{0, 0, -1}));
    EXPECT_EQ(GetPoint(u"Right"), (Vec{1, 0, 0}));
    EXPECT_EQ(GetPoint(u"Up"), (Vec{0, 1, 0}));
    EXPECT_EQ(GetPoint(u"Location"), (Vec{0, 0, 10}));
    EXPECT_EQ(GetPoint(u"LookAt"), (Vec{0, 0, 2}));

    struct Row {
        const char* what;
        const char16_t* member;
        Vec value;
        HRESULT hr;
        Vec position, point, up;
    };
    // Direction uses only the way the vector points and keeps the distance to the point: (3, 0, 0)
    // puts the point 8 along x from the position, at (8, 0, 10). Location and LookAt move one end
    // and leave the other, so there the distance changes. A vector without length is refused and
    // the camera stays as it was.
    const Row rows[] = {
        {"Direction of another length, the same way", u"Direction", {0, 0, -2}, S_OK, {0, 0, 10}, {0, 0, 2}, {0, 1, 0}},
        {"Direction along x", u"Direction", {3, 0, 0}, S_OK, {0, 0, 10}, {8, 0, 10}, {0, 1, 0}},
        {"Direction without length", u"Direction", {0, 0, 0}, E_INVALIDARG, {0, 0, 10}, {0, 0, 2}, {0, 1, 0}},
        {"Up along x", u"Up", {1, 0, 0}, S_OK, {0, 0, 10}, {0, 0, 2}, {1, 0, 0}},
        {"Right without length", u"Right", {0, 0, 0}, E_INVALIDARG, {0, 0, 10}, {0, 0, 2}, {0, 1, 0}},
        {"Location", u"Location", {0, 0, 20}, S_OK, {0, 0, 20}, {0, 0, 2}, {0, 1, 0}},
        {"LookAt", u"LookAt", {0, 0, -5}, S_OK, {0, 0, 10}, {0, 0, -5}, {0, 1, 0}},
    };
    for (const Row& row : rows) {
        ViewportSetCamera(vp_, HostCamera({0, 0, 10}, {0, 0, 2}));
        EXPECT_EQ(Code(PutPoint(row.member, row.value)), row.hr) << row.what;
        ExpectCamera(row.position, row.point, row.up, row.what);
    }
    // Direction's refusal carries no error information; Right's does.
    SetErrorInfo(0, nullptr);
    // Error information belongs to the thread, so what the refusals in the rows left behind has to
    // be cleared first. Otherwise an old text could be taken for Direction's.
    EXPECT_EQ(varianttest::Description(PutPoint(u"Direction", {0, 0, 0})), "");
    EXPECT_NE(varianttest::Description(PutPoint(u"Right", {0, 0, 0})), "");

    // A vertex of a graphic moved by a matrix places the camera where the graphic shows it.
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    VertexStruct* p = VertexNewEx(1, 2, 3);
    GraphicVertexAdd(g, p);
    VertexDispose(&p);
    GraphicAdd(DrawingGetModelRoot(drawing_), g);
    // The offset tells the two coordinate systems apart: the stored vertex has x = 1, and the
    // graphic's matrix shows it at 1 + 100 = 101. A Location that ignored the matrix would put the
    // camera at x = 1.
    VertexStruct* offset = VertexNewEx(100, 0, 0);
    MatrixStruct* moved = MatrixOffsetEx(nullptr, offset);
    GraphicSetMatrix(g, moved);
    MatrixDispose(&moved);
    VertexDispose(&offset);
    IVertex* listed = nullptr;
    ASSERT_EQ(VertexObjectFromHost(GraphicVertexAt(g, 0), &listed, TRUE, app), S_OK);
    listed->AddRef();
    VARIANT arg = Object(listed);
    EXPECT_EQ(gx::ole::DispatchPut(camera_, u"Location", arg).hr, S_OK);
    VariantClear(&arg);
    listed->Release();
    CameraStruct* c = ViewportGetCamera(vp_);
    EXPECT_NEAR(CameraGetPositionX(c), 101, 1e-9);
    EXPECT_NEAR(CameraGetPositionY(c), 2, 1e-9);
    EXPECT_NEAR(CameraGetPositionZ(c), 3, 1e-9);

    // All three at once, without any transformation.
    IDispatch* args[3] = {Point({1, 1, 1}), Point({1, 1, -1}), Point({1, 0, 0})};
    EXPECT_EQ(Call(u"CameraSetSpaceParameters", {Object(args[0]), Object(args[1]), Object(args[2])}).hr, S_OK);
    ExpectCamera({1, 1, 1}, {1, 1, -1}, {1, 0, 0}, "CameraSetSpaceParameters");
    for (IDispatch* a : args)
        a->Release();
}

TEST_F(CameraTest, ZoomScalesTheViewAboutItsCentre) {
    for (bool perspective : {false, true}) {
        ViewportSetCamera(vp_, HostCamera({0, 0, 10}, {0, 0, 2}));
        // Set again in each pass, because the zoom of the pass before has halved the extents.
        ViewportSetExtentsEx(vp_, 0, 0, 0, 20, 10, 0, VIEWPORT_EXTENTS_MODEL);
        EXPECT_EQ(gx::ole::DispatchPut(camera_, u"Perspective", varianttest::Boolean(perspective)).hr, S_OK);
        EXPECT_EQ(Call(u"Zoom", {R8(0.5)}).hr, S_OK);
        ExtentsStruct* e = ViewportGetExtents(vp_);
        // A factor of 0.5 halves 20 by 10 to 10 by 5. The sum of two opposite edges is twice the
        // centre, so sums of 20 and 10 show that the centre stayed at (10, 5): x now runs from 5
        // to 15.
        EXPECT_NEAR(ExtentsGetX2(e) - ExtentsGetX1(e), 10, 1e-9) << perspective;
        EXPECT_NEAR(ExtentsGetY2(e) - ExtentsGetY1(e), 5, 1e-9) << perspective;
        EXPECT_NEAR(ExtentsGetX1(e) + ExtentsGetX2(e), 20, 1e-9) << perspective;
        EXPECT_NEAR(ExtentsGetY1(e) + ExtentsGetY2(e), 10, 1e-9) << perspective;
        // A perspective camera also moves forward by half its focus distance (8).
        if (perspective)
            ExpectCamera({0, 0, 6}, {0, 0, -2}, {0, 1, 0}, "perspective zoom");
        else
            ExpectCamera({0, 0, 10}, {0, 0, 2}, {0, 1, 0}, "parallel zoom");
    }
}

TEST_F(CameraTest, ZoomFailuresAreAnsweredAndUpdateComesBack) {
    // The host fails the apply at the end (after the four gets): the failure is the answer, and
    // Update is on again.
    HostFailCall("ViewportGetExtents", 4);
    EXPECT_EQ(Code(Call(u"Zoom", {R8(0.5)})), E_FAIL);
    HostFailCall("");
    // If Update stayed off after the failure, the client's later changes to the camera would wait
    // unseen, although the client never turned it off.
    DispatchResult update = DispatchGet(view_, u"Update");
    EXPECT_EQ(update.value.boolVal, VARIANT_TRUE);
    // A View without extents fails the first get.
    ViewportSetExtentsEx(vp_, 0, 0, 0, 0, 0, 0, VIEWPORT_EXTENTS_MODEL);
    ExtentsSetEmpty(ViewportGetExtents(vp_));
    EXPECT_EQ(Code(Call(u"Zoom", {R8(0.5)})), E_FAIL);
}

TEST_F(CameraTest, ChangesWaitForUpdateInTheView) {
    // Drawn into a bitmap, so that each apply of the View redraws (the host records it).
    LONG dc = 0;
    ASSERT_EQ(view_->OpenBitmapDC(&dc), S_OK);
    struct Row {
        const char* what;
        const char16_t* member;
        VARIANT value;
        bool put;
    };
    const Row rows[] = {
        {"Track", u"Track", R8(1), false},
        {"PerspectiveAngle", u"PerspectiveAngle", R8(0.3), true},
        {"Perspective", u"Perspective", varianttest::Boolean(false), true},
    };
    // Taking the calls also empties the record, so each count covers just what happened since the
    // last one.
    auto redraws = [] {
        int n = 0;
        for (const HostViewportCall& c : HostTakeViewportCalls())
            n += c.function == "DrawingRedraw";
        return n;
    };
    for (const Row& row : rows) {
        for (bool update : {true, false}) {
            // Set before recording starts, so that a redraw caused by Update itself isn't counted
            // against the member.
            EXPECT_EQ(view_->put_Update(update ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
            HostRecordViewportCalls(true);
            HostTakeViewportCalls();
            DispatchResult r = row.put ? gx::ole::DispatchPut(camera_, row.member, row.value)
                                       : DispatchCall(camera_, row.member, DISPATCH_METHOD, {row.value});
            EXPECT_EQ(r.hr, S_OK) << row.what;
            EXPECT_EQ(redraws(), update ? 1 : 0) << row.what << " with Update " << update;
            // With Update off the member succeeds but nothing is redrawn. Turning Update on
            // applies the waiting change with a single redraw, and also leaves Update on for the
            // next row.
            if (!update) {
                EXPECT_EQ(view_->put_Update(VARIANT_TRUE), S_OK);
                EXPECT_EQ(redraws(), 1) << row.what << ": applied with Update";
            }
            HostRecordViewportCalls(false);
        }
    }
    // The last row switched perspective off, which leaves the angle at 0 although an earlier row
    // had set 0.3.
    EXPECT_EQ(CameraGetAngle(ViewportGetCamera(vp_)), 0.0);
    VARIANT bits;
    VariantInit(&bits);
    EXPECT_EQ(view_->CloseBitmapBitsDC(&bits), S_OK);
    VariantClear(&bits);
}

TEST_F(CameraTest, CameraPutCopiesAnotherViewsCamera) {
    ViewportStruct* other = ViewportNewEx(nullptr, 0);
    ViewportSetDrawing(other, drawing_);
    ViewportSetCamera(other, HostCamera({5, 5, 5}, {0, 0, 0}));
    CViewObject* second = nullptr;
    ASSERT_EQ(ViewObjectFromHost(other, &second, TRUE, app), S_OK);
    static_cast<View*>(second)->AddRef();
    IDispatch* theirs = nullptr;
    DispatchResult r = DispatchGet(static_cast<View*>(second), u"Camera");
    ASSERT_EQ(r.hr, S_OK);
    theirs = r.value.pdispVal;
    theirs->AddRef();
    // setref View.Camera = their Camera: the settings arrive in this View's own camera.
    CameraStruct* own = ViewportGetCamera(vp_);
    VARIANT arg = Object(theirs);
    EXPECT_EQ(gx::ole::DispatchCall(view_, u"Camera", DISPATCH_PROPERTYPUTREF, {arg}).hr, S_OK);
    VariantClear(&arg);
    EXPECT_EQ(ViewportGetCamera(vp_), own);
    // The up vector is y without its part along the view (-1, -1, -1): (0, 1, 0) - (1, 1, 1)/3 =
    // (-1, 2, -1)/3, which scaled to length 1 gives about (-0.408, 0.816, -0.408).
    ExpectCamera({5, 5, 5}, {0, 0, 0}, {-0.40824829046386302, 0.81649658092772603, -0.40824829046386302}, "copied");
    EXPECT_EQ(CameraGetWrapper(own), static_cast<IWrapperNotifySink*>(CameraImplementation(camera_)));
    // Null and an object that is no Camera.
    EXPECT_EQ(view_->put_Camera(nullptr), E_POINTER);
    IVertex* notCamera = nullptr;
    ASSERT_EQ(VertexObjectFromHost(VertexNewEx(), &notCamera, TRUE, app), S_OK);
    notCamera->AddRef();
    // The cast hands over a Vertex where the parameter's type promises a Camera. The put has to
    // find out from the object itself, before it calls any member that only a Camera has.
    EXPECT_NE(view_->put_Camera(reinterpret_cast<ICamera*>(notCamera)), S_OK);
    notCamera->Release();
    theirs->Release();
    static_cast<View*>(second)->Release();
    // The test made this viewport itself, so it disposes of it, and only after the Camera and the
    // View on it have been released.
    ViewportDispose(&other);
}

} // namespace camera_test
