// The Camera object: its life beside its View, the frame and point members, and the camera moves.
#include "camobj.h"

#include "dbapiex.h"
#include "vptobj.h"
#include "vrtobj.h"

#include <gxsupport.h>

#include <coredb/cameras.h>
#include <coredb/drawingdb.h>
#include <coredb/geometry.h>
#include <coredb/vertices.h>

#include <cmath>

using namespace gxauto;

namespace {

// Source of each error reported in this file, so a client's error information names the Camera
// whichever member failed.
const GUID& kCameraSource = CLSID_XCamera;
// Masks for ApplyCameraChange, telling the view what changed. Members that move or turn the camera
// pass this one, the perspective members the other. They share no bit, so pending changes of both
// kinds can stand in one mask.
constexpr DWORD kChangeFrame = 15;
constexpr DWORD kChangePerspective = 0x2000;

// Host vertices of one member, disposed at the end of the scope.
struct CameraVertices {
    // Slots start null because the destructor runs over all four, also after an early return or in
    // a member that fills only one or two. Put only vertices the member owns here, never one
    // borrowed from an argument's handle.
    VertexStruct* v[4] = {};
    ~CameraVertices() {
        for (VertexStruct*& p : v)
            VertexDispose(&p);
    }
};

// Owner of one host matrix for a scope, filled straight from the call that makes it. Don't copy
// it: both copies would dispose of the same matrix.
struct CameraMatrix {
    MatrixStruct* m = nullptr;
    ~CameraMatrix() { MatrixDispose(&m); }
};

} // namespace

// ---- creation and the wrapper protocol --------------------------------------------------------------

HRESULT CameraObjectFromHost(CameraStruct* camera, CViewObject* view, CCameraObject** out, BOOL create) {
    // Finds the Camera object registered on the host camera, or makes one for the view and lets
    // Init register it. The object comes back without a reference for the caller, who must AddRef
    // it to keep it.
    if (!out) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    if (IWrapperNotifySink* sink = CameraGetWrapper(camera)) {
        IUnknown* unknown = nullptr;
        sink->GetUnknown(&unknown);
        // Only Camera objects register as a camera's wrapper.
        *out = static_cast<CCameraObject*>(static_cast<ICamera*>(unknown));
        return S_OK;
    }
    // Success without an object: *out is not written here, so a caller passing create as FALSE
    // must set it to null beforehand to tell the two results apart.
    if (!create) return S_OK;
    auto* object = new (std::nothrow) CGXObject<CCameraObject>(view ? view->GetControllingUnknown() : nullptr);
    if (!object) return Err_Report_OutOfMemory(kCameraSource, __LINE__, __FILE__);
    // Nobody holds a reference yet, so a plain delete is right here; after InternalAddRef the
    // object is given up through Release instead.
    if (FAILED(object->_AtlInitialConstruct())) {
        delete object;
        return Err_Report_OutOfMemory(kCameraSource, __LINE__, __FILE__);
    }
    // Holds the object while Init hands its pointer to the host, so that a paired AddRef and
    // Release in there can't bring the count to zero and destroy it. InternalRelease then lowers
    // the count without destroying the object, leaving the first lasting reference to the caller.
    object->InternalAddRef();
    const HRESULT hr = object->Init(view);
    if (FAILED(hr)) {
        object->Release();
        return hr;
    }
    object->InternalRelease();
    *out = object;
    return S_OK;
}

// Gets from any COM object to the C++ object behind it, or null if it is not a Camera. The result
// carries no reference and lives only as long as the caller holds the object passed in.
CCameraObject* CameraImplementation(IUnknown* object) {
    if (!object) return nullptr;
    IWrapperNotifySink* sink = nullptr;
    if (FAILED(object->QueryInterface(IID_IWrapperNotifySink, reinterpret_cast<void**>(&sink))) || !sink)
        return nullptr;
    IUnknown* unknown = nullptr;
    sink->GetUnknown(&unknown);
    // The sink can go at once: GetUnknown adds no reference, and the caller's own hold on the
    // object keeps the pointer valid.
    sink->Release();
    // The sink of another kind of wrapper (a Graphic's, a View's) is not a Camera.
    IUnknown* self = nullptr;
    // The query serves only as a test of the object's kind; its pointer is released unused.
    // Without it the downcast below would turn a foreign wrapper into a CCameraObject.
    if (!unknown || FAILED(unknown->QueryInterface(gxauto::IID_CameraImplementation, reinterpret_cast<void**>(&self))) || !self)
        return nullptr;
    self->Release();
    // The cast goes back the way GetUnknown came, through ICamera. With several interface bases,
    // an IUnknown reached through another base would give a wrong address.
    return static_cast<CCameraObject*>(static_cast<ICamera*>(unknown));
}

// Ties the Camera to its view and registers it on the viewport's camera. m_view must be set before
// SetObject, which finds the current camera through it.
HRESULT CCameraObject::Init(CViewObject* view) {
    if (!view) return Err_Report_Unexpected(kCameraSource, __LINE__, __FILE__);
    ViewportStruct* viewport = view->HostViewport();
    if (!viewport) return Err_Report_DbapiFail(kCameraSource, __LINE__, __FILE__);
    m_view = view;
    // A model viewport without a camera gets a new one. A paper space viewport does not, so if it
    // has none, SetObject receives null, finds no current camera either, and Init fails with
    // ObjectDeleted.
    if (!ViewportIsPaperSpace(viewport) && !ViewportGetCamera(viewport)) {
        CameraStruct* camera = CameraNewEx(nullptr, 0);
        if (!camera) return Err_Report_OutOfMemory(kCameraSource, __LINE__, __FILE__);
        ViewportSetCamera(viewport, camera);
        ViewportNormalize(viewport);
    }
    return SetObject(ViewportGetCamera(viewport));
}

// Takes the registration back while m_view still leads to the host camera; clearing m_view first
// would leave the camera pointing at a destroyed object. A null m_view means Init never tied the
// object to a view.
void CCameraObject::FinalRelease() {
    if (!m_view) return;
    SetObject(nullptr);
    m_view = nullptr;
}

// The host camera is looked up anew through the view on each call and never stored, so a camera
// replaced in the viewport is picked up by the next member. Null means there is no view, no
// viewport or no camera. The viewport is written in each case, possibly as null.
CameraStruct* CCameraObject::GetHostCamera(ViewportStruct** viewport) {
    ViewportStruct* vp = m_view ? m_view->HostViewport() : nullptr;
    if (viewport) *viewport = vp;
    return vp ? ViewportGetCamera(vp) : nullptr;
}

// Last step of the members that change the camera through the host. With Update on, the viewport
// is normalized and then the view refreshed; with it off, the mask is left with the view as
// pending. Call it only after GetHostCamera gave a camera, which also proves that m_view is set. A
// failure here does not undo the change already made to the camera.
HRESULT CCameraObject::ApplyCameraChange(ViewportStruct* viewport, DWORD mask) {
    ZEMO_BOOL update = 0;
    HRESULT hr = m_view->get_Update(&update);
    if (FAILED(hr)) return hr;
    if (!update) return m_view->SetPending(mask, FALSE);
    NormalizeModelViewport(viewport, mask);
    return m_view->Refresh();
}

// Nothing to bring up to date: no host camera is kept between calls.
STDMETHODIMP CCameraObject::Notify(LONG, LONG) {
    return S_OK;
}

// Moves this object's registration to the given camera, or only takes it back when the record is
// null. The old one is cleared first, so when both are the same camera, as in Init, the
// registration still stands at the end. The record itself is not stored.
STDMETHODIMP CCameraObject::SetObject(void* record) {
    CameraStruct* current = GetHostCamera();
    // Only this Camera's own registration is taken back: another may stand on the camera now.
    if (current && CameraGetWrapper(current) == static_cast<IWrapperNotifySink*>(this))
        CameraSetWrapper(current, nullptr);
    // Takes the place of whatever wrapper stood on the camera before, without telling it; the
    // check above is how that one later leaves this registration alone.
    if (auto* camera = static_cast<CameraStruct*>(record)) CameraSetWrapper(camera, static_cast<IWrapperNotifySink*>(this));
    if (!current && !record) return Deleted();
    return S_OK;
}

// Unlike a usual COM getter this adds no reference, and the callers in this file don't release the
// result. It must remain the ICamera base, since they cast it back through that type.
STDMETHODIMP CCameraObject::GetUnknown(IUnknown** unknown) {
    if (!unknown) return E_POINTER;
    *unknown = static_cast<ICamera*>(this);
    return S_OK;
}

// The common answer when GetHostCamera finds no camera.
HRESULT CCameraObject::Deleted() {
    return Err_Report_ObjectDeleted(kCameraSource, __LINE__, __FILE__);
}

// ---- members ---------------------------------------------------------------------------------------

STDMETHODIMP CCameraObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    *pVal = nullptr;
    // Asks only for the view, not the camera, so the application can still be reached when the
    // viewport has no camera.
    if (!m_view) return Err_Report_Unexpected(kCameraSource, __LINE__, __FILE__);
    return m_view->get_Application(pVal);
}

STDMETHODIMP CCameraObject::get_BackClip(DOUBLE* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    *pVal = 0;
    return Err_Report_Unimplemented(kCameraSource, __LINE__, __FILE__);
}

STDMETHODIMP CCameraObject::put_BackClip(DOUBLE) {
    return Err_Report_Unimplemented(kCameraSource, __LINE__, __FILE__);
}

STDMETHODIMP CCameraObject::get_FrontClip(DOUBLE* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    *pVal = 0;
    return Err_Report_Unimplemented(kCameraSource, __LINE__, __FILE__);
}

STDMETHODIMP CCameraObject::put_FrontClip(DOUBLE) {
    return Err_Report_Unimplemented(kCameraSource, __LINE__, __FILE__);
}

STDMETHODIMP CCameraObject::get_Name(BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    *pVal = nullptr;
    return Err_Report_Unimplemented(kCameraSource, __LINE__, __FILE__);
}

STDMETHODIMP CCameraObject::get_ProjectionType(ZemoProjection* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    *pVal = static_cast<ZemoProjection>(-1);
    return Err_Report_Unimplemented(kCameraSource, __LINE__, __FILE__);
}

STDMETHODIMP CCameraObject::put_ProjectionType(ZemoProjection) {
    return Err_Report_Unimplemented(kCameraSource, __LINE__, __FILE__);
}

STDMETHODIMP CCameraObject::Duplicate(ICamera** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    *pVal = nullptr;
    return Err_Report_Unimplemented(kCameraSource, __LINE__, __FILE__);
}

STDMETHODIMP CCameraObject::get_Parent(IDispatch** pVal) {
    // The camera is checked before the pointer, so a Camera without its target answers
    // ObjectDeleted even to a null pVal. The view is returned with a reference that the caller
    // must release.
    if (!GetHostCamera()) return Deleted();
    if (!pVal) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    *pVal = static_cast<View*>(m_view);
    (*pVal)->AddRef();
    return S_OK;
}

STDMETHODIMP CCameraObject::get_PerspectiveAngle(DOUBLE* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    CameraStruct* camera = GetHostCamera();
    if (!camera) return Deleted();
    *pVal = CameraGetAngle(camera);
    return S_OK;
}

STDMETHODIMP CCameraObject::put_PerspectiveAngle(DOUBLE value) {
    ViewportStruct* viewport = nullptr;
    CameraStruct* camera = GetHostCamera(&viewport);
    if (!camera) return Deleted();
    // The angle goes to the host as given, with no conversion or range check at this point.
    CameraSetAngle(camera, value);
    return ApplyCameraChange(viewport, kChangePerspective);
}

STDMETHODIMP CCameraObject::get_Perspective(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    CameraStruct* camera = GetHostCamera();
    if (!camera) return Deleted();
    *pVal = CameraIsPerspective(camera) ? -1 : 0;
    return S_OK;
}

// Any nonzero value turns perspective on, so 1 works as well as the -1 that get_Perspective
// answers.
STDMETHODIMP CCameraObject::put_Perspective(ZEMO_BOOL value) {
    ViewportStruct* viewport = nullptr;
    CameraStruct* camera = GetHostCamera(&viewport);
    if (!camera) return Deleted();
    CameraSetPerspective(camera, value != 0);
    return ApplyCameraChange(viewport, kChangePerspective);
}

// ---- vectors and points ---------------------------------------------------------------------------------

HRESULT CCameraObject::WrapVertex(VertexStruct* vertex, IVertex** out) {
    // Takes over the vertex in every case, so callers must not dispose of it afterwards, even on
    // failure. A null vertex counts as a failed allocation, which lets GetPoint pass its new
    // vertex unchecked.
    if (!vertex) return Err_Report_OutOfMemory(kCameraSource, __LINE__, __FILE__);
    CApplicationObject* application = m_view ? m_view->ApplicationObject() : nullptr;
    // The Vertex object takes the vertex (a failed one has disposed of it already).
    const HRESULT hr = VertexObjectFromHost(vertex, out, TRUE, application);
    if (FAILED(hr)) return hr;
    (*out)->AddRef();
    return S_OK;
}

// Serves Direction, Right and Up. The host's vector getters give a vertex that the receiver owns:
// here it goes to the Vertex object, in PutVector it is disposed of.
HRESULT CCameraObject::GetVector(IVertex** out, Frame frame) {
    CameraStruct* camera = GetHostCamera();
    if (!camera) return Deleted();
    if (!out) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    *out = nullptr;
    VertexStruct* v = frame == Frame::X   ? CameraGetXVector(camera)
                      : frame == Frame::Y ? CameraGetYVector(camera)
                                          : CameraGetZVector(camera);
    if (!v) return Err_Report_Unexpected(kCameraSource, __LINE__, __FILE__);
    return WrapVertex(v, out);
}

STDMETHODIMP CCameraObject::get_Direction(IVertex** pVal) {
    return GetVector(pVal, Frame::Z);
}
STDMETHODIMP CCameraObject::get_Right(IVertex** pVal) {
    return GetVector(pVal, Frame::X);
}
STDMETHODIMP CCameraObject::get_Up(IVertex** pVal) {
    return GetVector(pVal, Frame::Y);
}

// Turns the whole camera about its position until the chosen axis lies along the given vector. The
// other two axes turn with it, so setting Up also changes Right or Direction unless the axis
// already pointed that way.
HRESULT CCameraObject::PutVector(IVertex* value, Frame frame) {
    ViewportStruct* viewport = nullptr;
    CameraStruct* camera = GetHostCamera(&viewport);
    if (!camera) return Deleted();
    if (!value) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    LONG handle = 0;
    HRESULT hr = value->get__Handle(&handle);
    if (FAILED(hr)) return hr;
    // Borrowed from the caller's Vertex object, hence kept out of the scope's owned vertices.
    const auto* v = static_cast<const VertexStruct*>(I4ToHostHandle(handle));
    if (!v) return Err_Report_Unexpected(kCameraSource, __LINE__, __FILE__);
    const double x = VertexGetX(v), y = VertexGetY(v), z = VertexGetZ(v);
    const double length = std::sqrt(x * x + y * y + z * z);
    // Only the direction counts, but it needs a usable length: (0, 0, 0) is refused, (0, 0, 0.001)
    // passes. Writing the test as a negated comparison also catches NaN, which compares false with
    // everything. Direction answers the bare E_INVALIDARG, Right and Up report the error.
    if (!(length > 1e-7) || !std::isfinite(length))
        return frame == Frame::Z ? E_INVALIDARG : Err_Report_InvalidArg(kCameraSource, __LINE__, __FILE__);
    CameraVertices t;
    const double px = CameraGetPositionX(camera), py = CameraGetPositionY(camera), pz = CameraGetPositionZ(camera);
    t.v[0] = VertexNewEx(px, py, pz);
    t.v[1] = frame == Frame::X ? CameraGetXVector(camera) : frame == Frame::Y ? CameraGetYVector(camera) : CameraGetZVector(camera);
    t.v[2] = VertexNewFromEx(nullptr);
    t.v[3] = VertexNewFromEx(nullptr);
    if (!t.v[0] || !t.v[1] || !t.v[2] || !t.v[3]) return Err_Report_OutOfMemory(kCameraSource, __LINE__, __FILE__);
    // The old and the new axis are both set from the camera's position, the centre of the turn, so
    // the rotation is between two vectors starting there.
    VertexSetFrom(t.v[2], t.v[1], px, py, pz);
    VertexSetFrom(t.v[3], v, px, py, pz);
    CameraMatrix rotation{MatrixRotateVector1ToVector2(t.v[0], t.v[2], t.v[3])};
    CameraRotate(camera, rotation.m);
    return ApplyCameraChange(viewport, kChangeFrame);
}

STDMETHODIMP CCameraObject::put_Direction(IVertex* value) {
    return PutVector(value, Frame::Z);
}
STDMETHODIMP CCameraObject::put_Right(IVertex* value) {
    return PutVector(value, Frame::X);
}
STDMETHODIMP CCameraObject::put_Up(IVertex* value) {
    return PutVector(value, Frame::Y);
}

// Makes a new vertex from the coordinates on each call; changing the returned object does not move
// the camera, only put_Location or put_LookAt does.
HRESULT CCameraObject::GetPoint(IVertex** out, Role role) {
    CameraStruct* camera = GetHostCamera();
    if (!camera) return Deleted();
    if (!out) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    *out = nullptr;
    VertexStruct* v = role == Role::Position
                          ? VertexNewEx(CameraGetPositionX(camera), CameraGetPositionY(camera), CameraGetPositionZ(camera))
                          : VertexNewEx(CameraGetPointX(camera), CameraGetPointY(camera), CameraGetPointZ(camera));
    return WrapVertex(v, out);
}

STDMETHODIMP CCameraObject::get_Location(IVertex** pVal) {
    return GetPoint(pVal, Role::Position);
}
STDMETHODIMP CCameraObject::get_LookAt(IVertex** pVal) {
    return GetPoint(pVal, Role::Point);
}

// Replaces one of the camera's two points and keeps the other and the up vector, so the camera is
// aimed anew rather than shifted. From (0, 0, 10) looking at (0, 0, 0), a Location of (5, 0, 10)
// still looks at (0, 0, 0), now at a slant.
HRESULT CCameraObject::PutPoint(IVertex* value, Role role) {
    ViewportStruct* viewport = nullptr;
    CameraStruct* camera = GetHostCamera(&viewport);
    if (!camera) return Deleted();
    if (!value) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    LONG handle = 0;
    HRESULT hr = value->get__Handle(&handle);
    if (FAILED(hr)) return hr;
    const auto* v = static_cast<const VertexStruct*>(I4ToHostHandle(handle));
    if (!v) return Err_Report_Unexpected(kCameraSource, __LINE__, __FILE__);
    // A point of a graphic is taken where the graphic puts it in the world.
    CameraVertices t;
    if (GraphicStruct* owner = VertexGetOwner(v)) {
        CameraMatrix world{GetGraphicWorldMatrix(owner, nullptr)};
        t.v[0] = VertexCopy(v, world.m);
    } else {
        t.v[0] = VertexCopy(v, nullptr);
    }
    // The present position, point and up vector are copied out before CameraSetParameters
    // overwrites them; the role decides which copy gives way to the argument.
    t.v[1] = VertexNewEx(CameraGetPositionX(camera), CameraGetPositionY(camera), CameraGetPositionZ(camera));
    t.v[2] = VertexNewEx(CameraGetPointX(camera), CameraGetPointY(camera), CameraGetPointZ(camera));
    t.v[3] = CameraGetYVector(camera);
    if (!t.v[0] || !t.v[1] || !t.v[2] || !t.v[3]) return Err_Report_OutOfMemory(kCameraSource, __LINE__, __FILE__);
    if (role == Role::Position)
        CameraSetParameters(camera, t.v[0], t.v[2], t.v[3]);
    else
        CameraSetParameters(camera, t.v[1], t.v[0], t.v[3]);
    return ApplyCameraChange(viewport, kChangeFrame);
}

STDMETHODIMP CCameraObject::put_Location(IVertex* value) {
    return PutPoint(value, Role::Position);
}
STDMETHODIMP CCameraObject::put_LookAt(IVertex* value) {
    return PutPoint(value, Role::Point);
}

// Sets position, point and up vector in one host call, so no half-changed camera arises and the
// view is updated once. All three handles are resolved before the camera is touched, so a bad
// argument leaves it as it was.
STDMETHODIMP CCameraObject::CameraSetSpaceParameters(IVertex* pvPos, IVertex* pvLook, IVertex* pvU) {
    ViewportStruct* viewport = nullptr;
    CameraStruct* camera = GetHostCamera(&viewport);
    if (!camera) return Deleted();
    if (!pvPos || !pvLook || !pvU) return Err_Report_InvalidPointer(kCameraSource, __LINE__, __FILE__);
    LONG handles[3] = {};
    IVertex* args[3] = {pvPos, pvLook, pvU};
    for (int i = 0; i < 3; ++i) {
        const HRESULT hr = args[i]->get__Handle(&handles[i]);
        if (FAILED(hr)) return hr;
    }
    const auto* position = static_cast<const VertexStruct*>(I4ToHostHandle(handles[0]));
    const auto* point = static_cast<const VertexStruct*>(I4ToHostHandle(handles[1]));
    const auto* up = static_cast<const VertexStruct*>(I4ToHostHandle(handles[2]));
    if (!position || !point || !up) return Err_Report_Unexpected(kCameraSource, __LINE__, __FILE__);
    CameraSetParameters(camera, position, point, up);
    return ApplyCameraChange(viewport, kChangeFrame);
}

// ---- moves -------------------------------------------------------------------------------------------

HRESULT CCameraObject::AxisRotation(DOUBLE angle, VARIANT* cameraCoordinates, VARIANT* x, VARIANT* y, VARIANT* z,
                                    Role origin) {
    // Shared by Orbit and Rotate: turns the camera about an axis that runs from the origin, chosen
    // by role, to a second point made from x, y and z.
    ViewportStruct* viewport = nullptr;
    CameraStruct* camera = GetHostCamera(&viewport);
    if (!camera) return Deleted();
    int absolute = 0;
    // Arguments passed as null pointers keep these defaults: zero coordinates, taken relative to
    // the origin.
    double ax = 0, ay = 0, az = 0;
    if (cameraCoordinates) VarGetBoolean(cameraCoordinates, &absolute);
    if (x) VarGetDouble(x, &ax, TRUE);
    if (y) VarGetDouble(y, &ay, TRUE);
    if (z) VarGetDouble(z, &az, TRUE);
    CameraVertices t;
    t.v[0] = origin == Role::Point
                 ? VertexNewEx(CameraGetPointX(camera), CameraGetPointY(camera), CameraGetPointZ(camera))
                 : VertexNewEx(CameraGetPositionX(camera), CameraGetPositionY(camera), CameraGetPositionZ(camera));
    if (!t.v[0]) return Err_Report_OutOfMemory(kCameraSource, __LINE__, __FILE__);
    // With the flag set, the coordinates are the second point itself; otherwise they are an offset
    // from the origin. For an origin of (1, 2, 3) and coordinates (0, 0, 1), the axis ends at (0,
    // 0, 1) with the flag and at (1, 2, 4) without it.
    t.v[1] = absolute ? VertexNewEx(ax, ay, az)
                      : VertexNewEx(VertexGetX(t.v[0]) + ax, VertexGetY(t.v[0]) + ay, VertexGetZ(t.v[0]) + az);
    if (!t.v[1]) return Err_Report_OutOfMemory(kCameraSource, __LINE__, __FILE__);
    CameraMatrix rotation{MatrixRotateAxis(t.v[0], t.v[1], angle)};
    // Without a matrix there is no turn: the camera and view stay untouched. S_FALSE is a success
    // code, so a client testing only for failure won't notice.
    if (!rotation.m) return S_FALSE;
    CameraRotate(camera, rotation.m);
    return ApplyCameraChange(viewport, kChangeFrame);
}

STDMETHODIMP CCameraObject::Orbit(DOUBLE Angle, VARIANT* CameraCoordinates, VARIANT* XOrRight, VARIANT* YOrUp,
                                  VARIANT* ZOrDirection) {
    // The axis passes through the point looked at, so that point stays put while the camera swings
    // round it.
    return AxisRotation(Angle, CameraCoordinates, XOrRight, YOrUp, ZOrDirection, Role::Point);
}

STDMETHODIMP CCameraObject::Rotate(DOUBLE Angle, VARIANT* CameraCoordinates, VARIANT* XOrRight, VARIANT* YOrUp,
                                   VARIANT* ZOrDirection) {
    // Here the axis passes through the camera's position, so the camera stays in place and its aim
    // swings.
    return AxisRotation(Angle, CameraCoordinates, XOrRight, YOrUp, ZOrDirection, Role::Position);
}

// Runs one host move that takes a single number, with the lookup before and the view update after
// it. The number reaches the host function unconverted.
HRESULT CCameraObject::Move(void (*move)(CameraStruct*, double), double value) {
    ViewportStruct* viewport = nullptr;
    CameraStruct* camera = GetHostCamera(&viewport);
    if (!camera) return Deleted();
    move(camera, value);
    return ApplyCameraChange(viewport, kChangeFrame);
}

STDMETHODIMP CCameraObject::Pan(DOUBLE AngleRight) {
    return Move(CameraTurnOverYCentered, AngleRight);
}

STDMETHODIMP CCameraObject::Tilt(DOUBLE AngleUp) {
    return Move(CameraTurnOverXCentered, AngleUp);
}

STDMETHODIMP CCameraObject::Track(DOUBLE DistanceForward) {
    return Move(CameraMoveZ, DistanceForward);
}

STDMETHODIMP CCameraObject::Slide(DOUBLE DistanceUp, DOUBLE DistanceRight) {
    ViewportStruct* viewport = nullptr;
    CameraStruct* camera = GetHostCamera(&viewport);
    if (!camera) return Deleted();
    // Note the order: the member takes up before right. Both moves are made before the one
    // ApplyCameraChange, so the view does not show the step between.
    CameraMoveX(camera, DistanceRight);
    CameraMoveY(camera, DistanceUp);
    return ApplyCameraChange(viewport, kChangeFrame);
}

// Scales the view rectangle about its centre and, for a perspective camera, first moves the camera
// along its direction. Factors below 1 move closer and shrink the rectangle. The rectangle goes
// through the view's own properties, not ApplyCameraChange.
STDMETHODIMP CCameraObject::Zoom(DOUBLE ZoomFactor) {
    ViewportStruct* viewport = nullptr;
    CameraStruct* camera = GetHostCamera(&viewport);
    if (!camera) return Deleted();
    if (CameraIsPerspective(camera)) {
        double dx = CameraGetDirectionX(camera), dy = CameraGetDirectionY(camera), dz = CameraGetDirectionZ(camera);
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Makes the direction a unit vector so that d is a true distance; a zero direction is left
        // alone, which avoids dividing by zero and gives a move of zero.
        if (length != 0) {
            dx /= length;
            dy /= length;
            dz /= length;
        }
        // With a focus of 50, a factor of 0.5 moves 25 forward, 2 moves 50 back and 1 stays. An
        // overflowing product skips the move, but the rectangle is still scaled.
        const double d = (1 - ZoomFactor) * ViewportGetFocus(viewport);
        if (std::isfinite(d)) {
            CameraVertices t;
            t.v[0] = VertexNewEx(dx * d, dy * d, dz * d);
            CameraWorldMove(camera, t.v[0]);
        }
    }
    // The view rectangle scaled about its centre, given to the host at once when Update was on.
    double left = 0, top = 0, width = 0, height = 0;
    HRESULT hr = m_view->get_ViewLeft(&left);
    if (SUCCEEDED(hr)) hr = m_view->get_ViewTop(&top);
    if (SUCCEEDED(hr)) hr = m_view->get_ViewWidth(&width);
    if (SUCCEEDED(hr)) hr = m_view->get_ViewHeight(&height);
    if (FAILED(hr)) return hr;
    // Top is the upper edge, with y growing upwards, so the centre lies below it. Left 0, top 10,
    // width 20 and height 10 give the centre (10, 5); a factor of 0.5 then gives width 10, height
    // 5, left 5 and top 7.5.
    const double cx = left + width / 2, cy = top - height / 2;
    width *= ZoomFactor;
    height *= ZoomFactor;
    ZEMO_BOOL update = 0;
    hr = m_view->get_Update(&update);
    if (FAILED(hr)) return hr;
    // Update is off during the four puts so that the view isn't brought up to date with a partly
    // set rectangle.
    hr = m_view->put_Update(0);
    if (SUCCEEDED(hr)) hr = m_view->put_ViewLeft(cx - width / 2);
    if (SUCCEEDED(hr)) hr = m_view->put_ViewTop(cy + height / 2);
    if (SUCCEEDED(hr)) hr = m_view->put_ViewWidth(width);
    if (SUCCEEDED(hr)) hr = m_view->put_ViewHeight(height);
    // Update goes back as it was, also after a failure (which is the answer).
    if (update) {
        // Turning Update on again lets the view take up the new rectangle; if it was off before,
        // it stays off. A failure here is answered only when nothing failed earlier.
        const HRESULT restored = m_view->put_Update(update);
        if (SUCCEEDED(hr)) hr = restored;
    }
    // Other success codes from the view's members are flattened to S_OK.
    return FAILED(hr) ? hr : S_OK;
}
