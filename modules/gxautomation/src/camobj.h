// The Camera object: the camera of a View's viewport for scripts (position, point of interest, frame,
// perspective, and the camera moves). It keeps no camera of its own: every member asks the View's
// viewport for its camera anew, and lets the View apply a change (at once with Update on, else with
// the View's other pending parameters). It lives owned by its View (which it keeps alive, and which
// answers the interfaces it does not), one per host camera while a client holds it.
#pragma once

#include "gxmodule.h"
#include "gxobject.h"

#include <coredb.h>

class CViewObject;

namespace gxauto {
// What only this module's Cameras answer: the implementation behind an ICamera (with a reference).
DEFINE_GUID(IID_CameraImplementation, 0x2E6C1D4B, 0x8F53, 0x4A7E, 0x9B, 0x0C, 0x5D, 0x1A, 0x3F, 0x7E, 0x6C, 0x21);
} // namespace gxauto

class CCameraObject : public CGXRoot,
                      public IDispatchImpl<ICamera, &IID_ICamera, &LIBID_ZEMOGX, 4, 0>,
                      public ISupportErrorInfoImpl<&IID_ICamera>,
                      public CComCoClass<CCameraObject, &CLSID_XCamera>,
                      public IWrapperNotifySink {
public:
    CCameraObject() = default;

    BEGIN_COM_MAP(CCameraObject)
    COM_INTERFACE_ENTRY2(IDispatch, ICamera)
    COM_INTERFACE_ENTRY(ICamera)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    COM_INTERFACE_ENTRY_IID(gxauto::IID_CameraImplementation, ICamera)
    END_COM_MAP()

    // Binds the Camera to its View; a model-space viewport without a camera is given one.
    HRESULT Init(CViewObject* view);
    // Runs on the last release (twice, harmlessly): the wrapper leaves the camera, the View is let go.
    void FinalRelease();
    // The View's viewport (also answered) and its camera; null without either.
    CameraStruct* GetHostCamera(ViewportStruct** viewport = nullptr);
    // The View applies a change: at once (normalised and redrawn) with Update on, else it waits.
    HRESULT ApplyCameraChange(ViewportStruct* viewport, DWORD mask);

    // IWrapperNotifySink
    STDMETHODIMP Notify(LONG code, LONG parameter) override;
    STDMETHODIMP SetObject(void* record) override;
    STDMETHODIMP GetUnknown(IUnknown** unknown) override;

    // ICamera
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_BackClip(DOUBLE* pVal) override;
    STDMETHODIMP put_BackClip(DOUBLE value) override;
    STDMETHODIMP get_Direction(IVertex** pVal) override;
    STDMETHODIMP put_Direction(IVertex* value) override;
    STDMETHODIMP get_PerspectiveAngle(DOUBLE* pVal) override;
    STDMETHODIMP put_PerspectiveAngle(DOUBLE value) override;
    STDMETHODIMP get_FrontClip(DOUBLE* pVal) override;
    STDMETHODIMP put_FrontClip(DOUBLE value) override;
    STDMETHODIMP get_Location(IVertex** pVal) override;
    STDMETHODIMP put_Location(IVertex* value) override;
    STDMETHODIMP get_LookAt(IVertex** pVal) override;
    STDMETHODIMP put_LookAt(IVertex* value) override;
    STDMETHODIMP get_Name(BSTR* pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get_ProjectionType(ZemoProjection* pVal) override;
    STDMETHODIMP put_ProjectionType(ZemoProjection value) override;
    STDMETHODIMP get_Right(IVertex** pVal) override;
    STDMETHODIMP put_Right(IVertex* value) override;
    STDMETHODIMP get_Up(IVertex** pVal) override;
    STDMETHODIMP put_Up(IVertex* value) override;
    STDMETHODIMP Duplicate(ICamera** pVal) override;
    STDMETHODIMP Orbit(DOUBLE Angle, VARIANT* CameraCoordinates, VARIANT* XOrRight, VARIANT* YOrUp,
                       VARIANT* ZOrDirection) override;
    STDMETHODIMP Pan(DOUBLE AngleRight) override;
    STDMETHODIMP Rotate(DOUBLE Angle, VARIANT* CameraCoordinates, VARIANT* XOrRight, VARIANT* YOrUp,
                        VARIANT* ZOrDirection) override;
    STDMETHODIMP Slide(DOUBLE DistanceUp, DOUBLE DistanceRight) override;
    STDMETHODIMP Tilt(DOUBLE AngleUp) override;
    STDMETHODIMP Track(DOUBLE DistanceForward) override;
    STDMETHODIMP Zoom(DOUBLE ZoomFactor) override;
    STDMETHODIMP CameraSetSpaceParameters(IVertex* pvPos, IVertex* pvLook, IVertex* pvU) override;
    STDMETHODIMP get_Perspective(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Perspective(ZEMO_BOOL value) override;

private:
    enum class Frame { X, Y, Z };
    enum class Role { Position, Point };
    HRESULT Deleted();
    HRESULT GetVector(IVertex** out, Frame frame);
    HRESULT PutVector(IVertex* value, Frame frame);
    HRESULT GetPoint(IVertex** out, Role role);
    HRESULT PutPoint(IVertex* value, Role role);
    HRESULT AxisRotation(DOUBLE angle, VARIANT* cameraCoordinates, VARIANT* x, VARIANT* y, VARIANT* z, Role origin);
    // A simple move of the camera (a host function with one value), then the change 15.
    HRESULT Move(void (*move)(CameraStruct*, double), double value);
    // Hands out a new host vertex as a Vertex object (which then owns it).
    HRESULT WrapVertex(VertexStruct* vertex, IVertex** out);

    CViewObject* m_view = nullptr; // the owner, kept alive by the owner reference
};

// The Camera of a host camera: its registered wrapper, else with `create` a new one owned by `view`
// (reference count 0: the caller takes the first one). Without `create` and without a wrapper *out
// is left as it is and the answer is S_OK.
HRESULT CameraObjectFromHost(CameraStruct* camera, CViewObject* view, CCameraObject** out, BOOL create);
// The Camera implementation behind an object, or null when it is not one of this module's Cameras.
CCameraObject* CameraImplementation(IUnknown* object);
