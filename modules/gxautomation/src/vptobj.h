// The View object: the automation wrapper of one host viewport, which maps a rectangle of view space
// (y up, a z range) onto a rectangle of screen space (device units, y down). The View caches the
// parameters a client sets and gives them to the host together (at once, or when Update turns on
// again); it converts coordinates, zooms, redraws into windows, device contexts, bitmaps and
// metafiles and draws rubber-band outlines with an inverting pen. The host keeps the View in its
// viewport (ViewportSetWrapper), so every road to a viewport finds the same object.
#pragma once

#include "application.h"
#include "drawing.h"
#include "gxobject.h"

#include <coredb/redraw.h>
#include <coredb/views.h>

namespace gxauto {

DEFINE_GUID(IID_IRenderView, 0x6A48114E, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(CLSID_XRenderView, 0x6A48180E, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);

// Pending-change bits of the cached parameters.
enum ViewPending : DWORD {
    kPendViewLeft = 0x0001,
    kPendViewTop = 0x0002,
    kPendViewWidth = 0x0004,
    kPendViewHeight = 0x0008,
    kPendViewRect = 0x000F,
    kPendScreenLeft = 0x0010,
    kPendScreenTop = 0x0020,
    kPendScreenWidth = 0x0040,
    kPendScreenHeight = 0x0080,
    kPendScreenRect = 0x00F0,
    kPendMappingMode = 0x0100,
    kPendFixedAspect = 0x0200,
    kPendCenter = 0x0400,
    kPendMargins = 0x0800,
    kPendOptions = 0x0E00,
    kPendZRange = 0x1000,
    kPendCamera = 0x2000,
};

// The class the View's reports carry.
inline const GUID& kViewSource = CLSID_XDrawing;

// The class name of the host's drawing windows.
inline constexpr char kDrawingWindowClass[] = "KV25Drawing";

} // namespace gxauto

class CViewObject : public CGXRoot,
                    public IDispatchImpl<View, &IID_View, &LIBID_ZEMOGX, 4, 0>,
                    public ISupportErrorInfoImpl<&IID_View>,
                    public IWrapperNotifySink {
public:
    CViewObject() = default;
    ~CViewObject();

    BEGIN_COM_MAP(CViewObject)
    COM_INTERFACE_ENTRY2(IDispatch, View)
    COM_INTERFACE_ENTRY(View)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_FUNC(IID_ICamera, 0, CameraEntry)
    COM_INTERFACE_ENTRY_FUNC(gxauto::IID_IRenderView, 0, RenderViewEntry)
    END_COM_MAP()

    // Binds the View to `viewport` (null: a new host viewport) for `application` (null: the process's).
    HRESULT Init(ViewportStruct* viewport, CApplicationObject* application);
    ViewportStruct* HostViewport() const { return m_viewport; }
    CApplicationObject* ApplicationObject() const { return m_application; }
    // The object itself (a View owned by the host's viewport object passes what it lacks on to it).
    IUnknown* GetControllingUnknown() { return _GetRawUnknown(); }

    // IWrapperNotifySink
    STDMETHODIMP Notify(LONG code, LONG parameter) override;
    STDMETHODIMP SetObject(void* record) override;
    STDMETHODIMP GetUnknown(IUnknown** unknown) override;

    // View
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Camera(ICamera** pVal) override;
    STDMETHODIMP put_Camera(ICamera* value) override;
    STDMETHODIMP get_CenterOnExtents(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_CenterOnExtents(ZEMO_BOOL value) override;
    STDMETHODIMP get_DC(LONG* pVal) override;
    STDMETHODIMP put_DC(LONG value) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_FixedAspectRatio(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_FixedAspectRatio(ZEMO_BOOL value) override;
    STDMETHODIMP get_HWND(LONG* pVal) override;
    STDMETHODIMP put_HWND(LONG value) override;
    STDMETHODIMP get_Index(LONG* pVal) override;
    STDMETHODIMP get_MappingMode(LONG* pVal) override;
    STDMETHODIMP put_MappingMode(LONG value) override;
    STDMETHODIMP get_Margins(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Margins(ZEMO_BOOL value) override;
    STDMETHODIMP get_Name(BSTR* pVal) override;
    STDMETHODIMP put_Name(BSTR value) override;
    STDMETHODIMP get_ScreenHeight(DOUBLE* pVal) override;
    STDMETHODIMP put_ScreenHeight(DOUBLE value) override;
    STDMETHODIMP get_ScreenLeft(DOUBLE* pVal) override;
    STDMETHODIMP put_ScreenLeft(DOUBLE value) override;
    STDMETHODIMP get_ScreenTop(DOUBLE* pVal) override;
    STDMETHODIMP put_ScreenTop(DOUBLE value) override;
    STDMETHODIMP get_ScreenWidth(DOUBLE* pVal) override;
    STDMETHODIMP put_ScreenWidth(DOUBLE value) override;
    STDMETHODIMP get_Parent(IDrawing** pVal) override;
    STDMETHODIMP get_Update(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Update(ZEMO_BOOL value) override;
    STDMETHODIMP get_ViewHeight(DOUBLE* pVal) override;
    STDMETHODIMP put_ViewHeight(DOUBLE value) override;
    STDMETHODIMP get_ViewLeft(DOUBLE* pVal) override;
    STDMETHODIMP put_ViewLeft(DOUBLE value) override;
    STDMETHODIMP get_ViewTop(DOUBLE* pVal) override;
    STDMETHODIMP put_ViewTop(DOUBLE value) override;
    STDMETHODIMP get_ViewWidth(DOUBLE* pVal) override;
    STDMETHODIMP put_ViewWidth(DOUBLE value) override;
    STDMETHODIMP get__Handle(LONG* pVal) override;
    STDMETHODIMP CloseBitmapDC(LONG* pVal) override;
    STDMETHODIMP CloseMetafileDC(LONG* pVal) override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP OpenBitmapDC(LONG* pVal) override;
    STDMETHODIMP OpenMetafileDC(LONG* pVal) override;
    STDMETHODIMP PickPoint(DOUBLE X, DOUBLE Y, VARIANT* Aperture, VARIANT* TopLevel, VARIANT* Arcs, VARIANT* Text,
                           VARIANT* Segments, VARIANT* Blocks, VARIANT* Invisible, PickResult** pVal) override;
    STDMETHODIMP PickRect(DOUBLE Left, DOUBLE Top, DOUBLE Right, DOUBLE Bottom, VARIANT* TopLevel, VARIANT* Arcs,
                          VARIANT* Text, VARIANT* Segments, VARIANT* Blocks, VARIANT* Invisible,
                          PickResult** pVal) override;
    STDMETHODIMP PickPolygon(IGraphic* Polygon, VARIANT* TopLevel, VARIANT* Arcs, VARIANT* Text, VARIANT* Segments,
                             VARIANT* Blocks, VARIANT* Invisible, PickResult** pVal) override;
    STDMETHODIMP PickCube(DOUBLE XMin, DOUBLE YMin, DOUBLE ZMin, DOUBLE XMax, DOUBLE YMax, DOUBLE ZMax,
                          VARIANT* TopLevel, VARIANT* Arcs, VARIANT* Text, VARIANT* Segments, VARIANT* Blocks,
                          VARIANT* Invisible, PickResult** pVal) override;
    STDMETHODIMP Refresh() override;
    STDMETHODIMP ScreenToView(DOUBLE XScreen, DOUBLE YScreen, DOUBLE* XView, DOUBLE* YView) override;
    STDMETHODIMP ViewToScreen(DOUBLE XView, DOUBLE YView, DOUBLE* XScreen, DOUBLE* YScreen, ZEMO_BOOL* pVal) override;
    STDMETHODIMP ZoomToExtents() override;
    STDMETHODIMP GetMouseClick(DOUBLE* X, DOUBLE* Y) override;
    STDMETHODIMP _PickPoint(DOUBLE X, DOUBLE Y, DOUBLE Aperture, LONG Snap, LONG GGD, ZEMO_BOOL bTopLevel,
                            ZEMO_BOOL bInvisible, PickResult** pVal) override;
    STDMETHODIMP _PickRect(DOUBLE Left, DOUBLE Top, DOUBLE Right, DOUBLE Bottom, LONG Snap, LONG GGD,
                           ZEMO_BOOL bTopLevel, ZEMO_BOOL bInvisible, PickResult** pVal) override;
    STDMETHODIMP _VirtualIntersection(LONG V, LONG g1, LONG g2, PickResult** pVal) override;
    STDMETHODIMP DragOutline(VARIANT* Coords, DOUBLE XScreen, DOUBLE YScreen, VARIANT* DragState) override;
    STDMETHODIMP InvalidateObject(IDispatch* Object) override;
    STDMETHODIMP InvalidateScreenRect(DOUBLE Left, DOUBLE Top, DOUBLE Width, DOUBLE Height) override;
    STDMETHODIMP InvalidateViewRect(DOUBLE Left, DOUBLE Top, DOUBLE Width, DOUBLE Height) override;
    STDMETHODIMP get_AutoRedraw(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_AutoRedraw(ZEMO_BOOL value) override;
    STDMETHODIMP ZoomToNamedView(VARIANT* NamedView) override;
    STDMETHODIMP RotateDragOutline(VARIANT* Coords, DOUBLE Angle, VARIANT* DragState) override;
    STDMETHODIMP get__Matrix(IMatrix** pVal) override;
    STDMETHODIMP put__Matrix(IMatrix* value) override;
    STDMETHODIMP get_SpaceMode(ZemoSpaceModeType* pVal) override;
    STDMETHODIMP put_SpaceMode(ZemoSpaceModeType value) override;
    STDMETHODIMP get_ExternalView(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_ExternalView(ZEMO_BOOL value) override;
    STDMETHODIMP WorldToView(DOUBLE XWorld, DOUBLE YWorld, DOUBLE ZWorld, DOUBLE* XView, DOUBLE* YView,
                             DOUBLE* ZView) override;
    STDMETHODIMP ViewToWorld(DOUBLE XView, DOUBLE YView, DOUBLE ZView, DOUBLE* XWorld, DOUBLE* YWorld,
                             DOUBLE* ZWorld) override;
    STDMETHODIMP get_RenderView(IDispatch** pVal) override;
    STDMETHODIMP CloseBitmapBitsDC(VARIANT* pVal) override;
    STDMETHODIMP CloseMetafileBitsDC(VARIANT* pVal) override;
    STDMETHODIMP CloseBitmapPictDC(IDispatch** pVal) override;
    STDMETHODIMP CloseMetafilePictDC(IDispatch** pVal) override;
    STDMETHODIMP get_PaperSpace(IDispatch** pVal) override;
    STDMETHODIMP put_PaperSpace(VARIANT* value) override;
    STDMETHODIMP get_LayersSetID(LONG* pVal) override;
    STDMETHODIMP put_LayersSetID(LONG value) override;

    // Marks parameters changed and, unless they wait for Update, gives them to the host and redraws.
    HRESULT SetPending(DWORD mask, BOOL force);
    // Gives the pending parameters to the host.
    HRESULT ApplyParameters();

private:
    friend struct ViewPicking; // the pick members (vptpick.cpp)
    static HRESULT WINAPI CameraEntry(void* self, REFIID iid, void** out, DWORD_PTR);
    static HRESULT WINAPI RenderViewEntry(void* self, REFIID iid, void** out, DWORD_PTR);

    HRESULT ReadDrawing(BOOL force);
    // The Views collection of the view's Drawing (with a reference); null with S_FALSE without one.
    HRESULT GetViews(Views** out);
    HRESULT GetHostDrawing(DrawingStruct** out);
    HRESULT Deleted();
    // A getter refreshed from the host: the checks, then the value, its pending bit cleared.
    template <class T>
    HRESULT Checked(T* out);
    HRESULT GetScreen(DOUBLE* out, DWORD bit);
    HRESULT PutScreen(DOUBLE value, DWORD bit);
    HRESULT GetView(DOUBLE* out, DWORD bit);
    HRESULT GetOption(ZEMO_BOOL* out, DWORD flag, DWORD bit);
    HRESULT PutOption(ZEMO_BOOL value, SHORT set, DWORD bit);
    bool IsRenderView() const;
    // Redraws through the host's viewport object (IHostView), else false.
    bool HostRefresh();
    void SaveCamera();
    void RestoreCamera();
    // Every closer: the viewport's window, DC and mapping mode as they were before the open.
    void RestoreSavedDevice(BOOL lastFlag);
    // Gives up an open bitmap or metafile DC (the View goes while one is open).
    void AbandonOpenDC();
    HRESULT DragCommon(VARIANT* coords, VARIANT* state, double x, double y, double angle, bool rotate);
    HRESULT DrawOutline(HDC dc, VertexStruct* scratch, SAFEARRAY* coords, size_t points);

    CApplicationObject* m_application = nullptr;
    CDrawingObject* m_drawing = nullptr; // cache of the owning Drawing, not counted
    ViewportStruct* m_viewport = nullptr;
    double m_viewLeft = 0, m_viewTop = 0, m_viewWidth = 0, m_viewHeight = 0;
    double m_zMin = 0, m_zMax = 0;
    LONG m_screenLeft = 0, m_screenTop = 0, m_screenWidth = 0, m_screenHeight = 0;
    LONG m_mappingMode = MM_TEXT;
    SHORT m_centerOnExtents = 1, m_fixedAspectRatio = 2, m_margins = 0;
    DWORD m_pending = 0;
    BOOL m_initialised = FALSE;
    BOOL m_update = TRUE;
    CameraStruct* m_savedCamera = nullptr;
    BSTR m_name = nullptr;
    int m_dcMode = 0;
    HWND m_savedWindow = nullptr;
    HDC m_savedDC = nullptr;
    int m_savedMappingMode = MM_TEXT;
    HGDIOBJ m_savedBitmap = nullptr;
    BOOL m_refreshing = FALSE;
    BOOL m_dragging = FALSE;
    double m_drag[7] = {}; // origin x, y, z, current x, y, z, angle
    BOOL m_autoRedraw = TRUE;
    double m_invalid[6] = {1.7976931348623157e308, 0, 0, 0, 0, 0};
    BOOL m_followDrawingSpace = TRUE;
    BOOL m_externalView = FALSE;
    IUnknown* m_renderView = nullptr;
};

// The VptHook export's work: a View for the host's viewport object (outer: its owner) or a plain one.
HRESULT HookView(IUnknown* outer, REFIID iid, IUnknown** out, ViewportStruct* viewport);
// The viewport's wrapper, or with `create` a new plain View bound to it; handed out WITHOUT a
// reference: the caller takes the first one.
HRESULT ViewObjectFromHost(ViewportStruct* viewport, CViewObject** out, BOOL create, CApplicationObject* application);
HRESULT ViewDispatchFromHost(ViewportStruct* viewport, View** out, BOOL create, CApplicationObject* application);
