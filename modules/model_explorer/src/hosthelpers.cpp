// The active viewport and its camera, requests to the host's main window, the focus return, the
// cursor's tracking, and the host's automation objects.
#include "hosthelpers.h"

#include "auxnames.h"
#include "resource.h"

#include <coredb/drawingdb.h>
#include <coredb/mainwindow.h>
#include <coredb/redraw.h>
#include <gxdispatch.h>
#include <gxole.h>
#include <hostcom.h>

#include <cmath>
#include <string>

namespace hosthelp {

// {6A481101-E531-11CF-A115-00A024158DAF}
const IID kIID_IApplication = {0x6A481101, 0xE531, 0x11CF, {0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF}};

// Both pointers are borrowed from the host and set or cleared as a pair. They can outlive what
// they point to, so GetActiveViewport checks them against the host's lists before it hands the
// viewport out.
struct ActiveViewportCache {
    DrawingStruct* drawing = nullptr;
    ViewportStruct* viewport = nullptr;
};
ActiveViewportCache g_active;

// Looks for the address in the application's list of drawings and never reads through it, so a
// pointer to a drawing that has already closed may be passed.
bool DrawingIsOpen(DrawingStruct* drawing) {
    AppStruct* app = AppGetCurrentApp();
    HostPosition cookie = 0;
    for (DrawingStruct* d = AppDrawingFirst(app, &cookie); d; d = AppDrawingNext(app, &cookie))
        if (d == drawing) return true;
    return false;
}

// Here the drawing is read to walk its viewports, so it must be open; the viewport is only
// compared and may be stale.
bool ViewportOfDrawing(DrawingStruct* drawing, ViewportStruct* viewport) {
    HostPosition pos = 0;
    for (ViewportStruct* vp = DrawingViewportFirst(drawing, &pos); vp; vp = DrawingViewportNext(drawing, &pos))
        if (vp == viewport) return true;
    return false;
}

// The drawing's variables table, notified of the view's change.
void SetViewExtents(DrawingStruct* drawing, ViewportStruct* viewport, const ExtentsStruct* extents, bool normalize) {
    // The record is a local object, so it lives until the function returns and spans both the
    // change of extents and the normalizing.
    CDbnfDrawingNotifyRecord record(DrawingRecVarTable(drawing), nullptr);
    ViewportSetExtents(viewport, extents, 7);
    if (normalize) ViewportNormalize(viewport);
}

bool NearZero(double v) {
    return std::fabs(v) <= 1e-7;
}

// A property of an automation object, null when it has none.
IDispatch* GetChild(IDispatch* object, const char16_t* name, const std::vector<VARIANT>& args = {}) {
    // Null in gives null out, so lookups can be chained and checked once at the end: without a
    // drawing, "Properties" is null and so is its "Item".
    if (!object) return nullptr;
    gx::ole::DispatchResult r = gx::ole::DispatchGet(object, name, args);
    if (FAILED(r.hr) || r.value.vt != VT_DISPATCH || !r.value.pdispVal) return nullptr;
    IDispatch* result = r.value.pdispVal;
    // The caller gets a reference of its own, separate from the one held in the call's result, and
    // must release it.
    result->AddRef();
    return result;
}

// Converts into a variant of its own, so the source stays unchanged. A value that can't become
// text gives an empty string, which the caller can't tell from a property that is really empty.
CString Text(const VARIANT& value) {
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return CString();
    const std::string narrow = gx::BstrToAnsi(text.bstrVal);
    VariantClear(&text);
    return CString(narrow.c_str());
}

// The variant owns a newly made string, so the caller must clear it after the call that uses it. A
// null text counts as an empty one.
VARIANT TextArg(LPCSTR text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = gx::BstrFromAnsi(text ? text : "");
    return v;
}

// The drawing property "$CLayer" of the active Drawing, with a reference; null when there is none.
IDispatch* CurrentLayerProperty() {
    IDispatch* drawing = GetActiveDrawingObject();
    IDispatch* properties = GetChild(drawing, u"Properties");
    VARIANT name = TextArg("$CLayer");
    IDispatch* property = GetChild(properties, u"Item", {name});
    VariantClear(&name);
    if (properties) properties->Release();
    if (drawing) drawing->Release();
    return property;
}

void ShowMessage(UINT id) {
    char text[256] = "";
    LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    MessageBoxA(GetHostMainWindow(), text, nullptr, MB_OK);
}

// The callback that CollectSelectionProperty hands to ForEachSelectedGraphic. It answers TRUE on
// every path, because FALSE would end the walk and leave the remaining graphics unread.
BOOL AppendProperty(IDispatch*, IDispatch*, IDispatch* graphic, LPCSTR text, CStringArray* array, DWORD) {
    IDispatch* properties = GetChild(graphic, u"Properties");
    VARIANT name = TextArg(text);
    IDispatch* property = GetChild(properties, u"Item", {name});
    VariantClear(&name);
    if (properties) properties->Release();
    if (!property) return TRUE; // a graphic without the property adds nothing
    gx::ole::DispatchResult value = gx::ole::DispatchGet(property, u"Value");
    property->Release();
    if (FAILED(value.hr)) return TRUE;
    const CString found = Text(value.value);
    // Keeps the texts distinct in the order they are first met: "A", "B", "A" leaves "A", "B". The
    // comparison is case-sensitive, so "a" would be added as a third.
    for (INT_PTR i = 0; i < array->GetSize(); ++i)
        if (array->GetAt(i) == found) return TRUE;
    array->Add(found);
    return TRUE;
}

} // namespace hosthelp

// ---- views ------------------------------------------------------------------------------------------

ViewportStruct* GetActiveViewport() {
    // The order of the two tests matters: the drawing must be found open before its viewports are
    // walked, or a closed drawing would be read. A failed test empties the cache and the next step
    // refills it.
    if (hosthelp::g_active.viewport && (!hosthelp::DrawingIsOpen(hosthelp::g_active.drawing) || !hosthelp::ViewportOfDrawing(hosthelp::g_active.drawing, hosthelp::g_active.viewport)))
        hosthelp::g_active = {};
    // Only a drawing that has a viewport is cached; otherwise the cache stays empty, null is
    // answered and the next call asks the host again.
    if (!hosthelp::g_active.viewport) {
        DrawingStruct* d = AppRecActiveDrawing(AppGetCurrentApp());
        if (ViewportStruct* vp = d ? DrawingGetActiveViewport(d) : nullptr) hosthelp::g_active = {d, vp};
    }
    return hosthelp::g_active.viewport;
}

// The drawing is taken from the viewport itself, so the cached pair always matches; null empties
// the cache.
void SetActiveViewport(ViewportStruct* viewport) {
    hosthelp::g_active = {viewport ? ViewportGetDrawing(viewport) : nullptr, viewport};
}

// Compares with the cached drawing only, so closing another drawing leaves the active viewport as
// it is.
void DropActiveViewport(DrawingStruct* closing) {
    if (hosthelp::g_active.drawing == closing) hosthelp::g_active = {};
}

void ZoomToGraphics(DrawingStruct* drawing, const CPtrArray& graphics) {
    ViewportStruct* vp = GetActiveViewport();
    if (!drawing || !vp || graphics.GetSize() == 0) return;
    // The space mode chooses the root whose graphics count, and below also how their extents are
    // measured.
    const bool model = ViewportGetSpaceMode(vp) == 1;
    GraphicStruct* root = model ? DrawingGetModelRoot(drawing) : DrawingGetPaperRoot(drawing);
    if (!root || GraphicCount(root) == 0) return;
    if (model) {
        const ExtentsStruct* all = GraphicGetExtents(root);
        // A model space whose x and y limits all lie within 1e-7 of zero is taken as empty and the
        // view is left alone; z plays no part in the test.
        if (hosthelp::NearZero(ExtentsGetX1(all)) && hosthelp::NearZero(ExtentsGetY1(all)) && hosthelp::NearZero(ExtentsGetX2(all)) &&
            hosthelp::NearZero(ExtentsGetY2(all)))
            return;
    }
    ExtentsStruct* both = ExtentsNewEx();
    ExtentsStruct* one = ExtentsNewEx();
    int contributed = 0;
    for (INT_PTR i = 0; i < graphics.GetSize(); ++i) {
        auto* g = static_cast<GraphicStruct*>(graphics.GetAt(i));
        GraphicStruct* top = GetTopGraphic(g);
        // The parent of the topmost graphic decides the space, so a nested graphic is judged by
        // the one that contains it. Graphics under another root are skipped and do not stop the
        // zoom.
        if (!g || !top || GraphicRecParent(top) != root) continue;
        if (model) {
            // In model space the extents are worked out for the viewport's matrix, so they fit the
            // current view direction; a graphic that yields none is left out. In paper space the
            // graphic's own extents are joined directly.
            if (!GraphicGetExactExtents(g, one, ViewportGetMatrix(vp))) continue;
            ExtentsUnion(both, one);
        } else {
            ExtentsUnion(both, GraphicGetExtents(g));
        }
        ++contributed;
    }
    // Without a contributing graphic the union still holds its starting value, so the view is not
    // moved. Normalizing is kept for a model space shown outside paper space.
    if (contributed && ExtentsValid(both)) hosthelp::SetViewExtents(drawing, vp, both, model && !ViewportIsPaperSpace(vp));
    // Each earlier return comes before the two extents are made, so these two calls release them
    // on every path that reaches the allocation.
    ExtentsDispose(&one);
    ExtentsDispose(&both);
}

// A null graphic leaves the array empty, which ZoomToGraphics answers by doing nothing.
void ZoomToGraphic(DrawingStruct* drawing, GraphicStruct* graphic) {
    CPtrArray one;
    if (graphic) one.Add(graphic);
    ZoomToGraphics(drawing, one);
}

void ViewAlongMatrix(int, const MatrixStruct* matrix) {
    ViewportStruct* vp = GetActiveViewport();
    CameraStruct* camera = vp ? ViewportGetCamera(vp) : nullptr;
    if (!matrix || !camera) return;
    auto at = [matrix](double x, double y, double z) {
        VertexStruct v;
        VertexSet(&v, x, y, z);
        VertexTransform(&v, matrix);
        return v;
    };
    // With the identity matrix the position is (0, 0, 1), the target (0, 0, 0) and the top point
    // (0, 1, 1), so the camera looks down the z axis with up (0, 1, 0).
    const VertexStruct position = at(0, 0, 1);
    const VertexStruct target = at(0, 0, 0);
    const VertexStruct top = at(0, 1, 1);
    VertexStruct up;
    // Up is a direction, so the position is subtracted to cancel the matrix's shift: moved by 5
    // along x, top (5, 1, 1) less position (5, 0, 1) is still (0, 1, 0).
    VertexSet(&up, top.x - position.x, top.y - position.y, top.z - position.z);
    CameraSetParameters(camera, &position, &target, &up);
    ViewportNormalize(vp);
}

void ViewAlongGraphic(int flag, GraphicStruct* graphic) {
    if (graphic) ViewAlongMatrix(flag, GraphicGetMatrix(graphic));
}

void RedrawActiveViewport() {
    ViewportStruct* vp = GetActiveViewport();
    if (!vp) return;
    // The view is normalized before its window is invalidated, so the paint that follows shows the
    // new state. InvalidateRect only marks the area; the drawing comes with a later paint message.
    if (ViewportIsModelSpace(vp) && !ViewportIsPaperSpace(vp)) ViewportNormalize(vp);
    if (HWND window = ViewportGetWindow(vp); window && IsWindow(window)) InvalidateRect(window, nullptr, TRUE);
}

void RefreshAllViews() {
    IDispatch* drawing = GetActiveDrawingObject();
    IDispatch* views = hosthelp::GetChild(drawing, u"Views");
    if (views) {
        gx::ole::DispatchResult count = gx::ole::DispatchGet(views, u"Count");
        VARIANT n;
        VariantInit(&n);
        // A count that fails or can't be read as a number becomes 0, so the loop is skipped.
        const LONG total = SUCCEEDED(count.hr) && SUCCEEDED(VariantChangeType(&n, &count.value, 0, VT_I4)) ? n.lVal : 0;
        for (LONG i = 0; i < total; ++i) {
            VARIANT index;
            VariantInit(&index);
            index.vt = VT_I4;
            // Items are asked for from 0, so three views are read as 0, 1 and 2; an index that
            // gives no view is passed over.
            index.lVal = i;
            if (IDispatch* view = hosthelp::GetChild(views, u"Item", {index})) {
                gx::ole::DispatchCall(view, u"Refresh", DISPATCH_METHOD);
                view->Release();
            }
        }
        views->Release();
    }
    if (drawing) drawing->Release();
}

// ---- the host's main window ---------------------------------------------------------------------

HWND GetHostMainWindow() {
    AppStruct* app = AppGetCurrentApp();
    return app ? AppGetWindow(app) : nullptr;
}

void SendWorkPlaneMatrix(INT32 value, const MatrixStruct* matrix, int flag) {
    auto* request = static_cast<HostWorkPlaneRequest*>(DBAPINewEx(sizeof(HostWorkPlaneRequest)));
    if (!request) return;
    request->value = value;
    // The request carries the caller's pointer and no copy of the matrix, so the matrix must stay
    // valid at least until the send returns.
    request->matrix = const_cast<MatrixStruct*>(matrix);
    request->flag = flag;
    HWND main = GetHostMainWindow();
    if (!main) {
        DBAPIDisposeEx(request);
        return;
    }
    // Once sent, the request is neither read nor freed here; only the branch without a window
    // disposes of it.
    SendMessageA(main, HOST_MSG_WORKPLANE, 0, reinterpret_cast<LPARAM>(request));
}

void SendWorkPlaneFromGraphic(INT32 value, GraphicStruct* graphic) {
    // A zero value sends nothing here, while a direct call of SendWorkPlaneMatrix passes zero on.
    if (value && graphic) SendWorkPlaneMatrix(value, GraphicGetMatrix(graphic), 0);
}

void SendViewRefreshCommand() {
    HWND main = GetHostMainWindow();
    if (!main) return;
    // Window handles have only 32 significant bits, even in a 64-bit process, so the cast loses
    // none of them. The array may live on the stack because SendMessage returns only after the
    // message is handled.
    INT32 request[4] = {0, 0, 11, static_cast<INT32>(reinterpret_cast<uintptr_t>(main))};
    SendMessageA(main, WM_COMMAND, HOST_CMD_REQUEST, reinterpret_cast<LPARAM>(request));
}

void RestoreDrawingFocus(BOOL post) {
    // Registered once per process; Windows gives the same number to everyone who registers this
    // text in the session.
    static const UINT restoreFocus = RegisterWindowMessageA("WM_RESTORE_DRAWING_FOCUS");
    HWND main = GetHostMainWindow();
    HWND focus = GetFocus();
    if (!main || focus == main) return;
    const WPARAM w = reinterpret_cast<WPARAM>(focus);
    // Success differs by mode: a post succeeds once it is queued, a send only when the receiver
    // answers nonzero. Failing that, the fallback below keeps the mode, posting WM_SETFOCUS or
    // setting the focus at once.
    const bool done = post ? PostMessageA(main, restoreFocus, w, 0) != FALSE : SendMessageA(main, restoreFocus, w, 0) != 0;
    if (done) return;
    if (post)
        PostMessageA(main, WM_SETFOCUS, w, 0);
    else
        SetFocus(main);
}

int TrackCursorInWindow(int state, HWND window, const POINT* point) {
    if (!window) return state;
    POINT at{};
    if (point) {
        at = *point;
    } else {
        GetCursorPos(&at);
        ScreenToClient(window, &at);
    }
    RECT client{};
    GetClientRect(window, &client);
    if (PtInRect(&client, at)) {
        // Setting timer 10 again on the same window replaces it, so repeated calls inside the area
        // restart the 50 ms and never add a second timer.
        SetTimer(window, 10, 50, nullptr);
        // Only bit 0 changes: state 4 becomes 5 inside and returns to 4 outside. The right and
        // bottom edges count as outside for PtInRect.
        return state | 1;
    }
    KillTimer(window, 10);
    return state & ~1;
}

// ---- the host's automation objects ------------------------------------------------------------

IDispatch* GetHostApplication() {
    IHostCustomApplication* custom = AppGetCustomInterface(AppGetCurrentApp());
    if (!custom) return nullptr;
    IDispatch* application = nullptr;
    if (FAILED(custom->QueryInterface(hosthelp::kIID_IApplication, reinterpret_cast<void**>(&application)))) application = nullptr;
    // A successful query gave the application a reference of its own, so the custom interface can
    // be released before the answer.
    custom->Release();
    return application;
}

IDispatch* GetActiveDrawingObject() {
    IDispatch* application = GetHostApplication();
    IDispatch* drawing = hosthelp::GetChild(application, u"ActiveDrawing");
    if (application) application->Release();
    return drawing;
}

// FALSE covers a missing custom interface, a failed query and a failed call alike; both references
// are released before the answer.
BOOL RefreshHostSelection(int value) {
    IHostCustomApplication* custom = AppGetCustomInterface(AppGetCurrentApp());
    if (!custom) return FALSE;
    IHostApplication* host = nullptr;
    const HRESULT hr = custom->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host));
    custom->Release();
    if (FAILED(hr) || !host) return FALSE;
    const HRESULT called = host->SelectionChanged(value);
    host->Release();
    return SUCCEEDED(called);
}

HRESULT ConnectAppEvents(IDispatch* sink, LONG mask, LONG* cookie) {
    if (!cookie) return E_POINTER;
    // A nonzero cookie means there is a connection: the user is told, nothing is registered twice
    // and the answer still counts as success.
    if (*cookie) {
        hosthelp::ShowMessage(IDS_ALREADY_CONNECTED);
        return S_OK;
    }
    IDispatch* application = GetHostApplication();
    if (!application) return E_FAIL;
    VARIANT target;
    VariantInit(&target);
    target.vt = VT_DISPATCH;
    // The variant borrows the caller's sink without adding a reference, so it must not be cleared
    // here; clearing would release a reference this function does not own.
    target.pdispVal = sink;
    VARIANT bits;
    VariantInit(&bits);
    bits.vt = VT_I4;
    bits.lVal = mask;
    gx::ole::DispatchResult r = gx::ole::DispatchCall(application, u"ConnectEvents", DISPATCH_METHOD, {target, bits});
    application->Release();
    VARIANT id;
    VariantInit(&id);
    if (FAILED(r.hr) || FAILED(VariantChangeType(&id, &r.value, 0, VT_I4))) {
        hosthelp::ShowMessage(IDS_NOT_CONNECTED);
        // A call that succeeds but returns no readable id is reported as E_FAIL, so a failure
        // never carries a success code. The cookie stays 0.
        return FAILED(r.hr) ? r.hr : E_FAIL;
    }
    *cookie = id.lVal;
    return S_OK;
}

HRESULT DisconnectAppEvents(LONG* cookie) {
    if (!cookie) return E_POINTER;
    IDispatch* application = GetHostApplication();
    if (!application) return E_FAIL;
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = *cookie;
    gx::ole::DispatchResult r = gx::ole::DispatchCall(application, u"DisconnectEvents", DISPATCH_METHOD, {id});
    application->Release();
    // The cookie is zeroed only after success, so a failed call keeps the id and the caller can
    // try again.
    if (FAILED(r.hr)) {
        hosthelp::ShowMessage(IDS_NOT_DISCONNECTED);
        return r.hr;
    }
    *cookie = 0;
    return S_OK;
}

CString GetCurrentLayerName(BOOL fromSelection) {
    if (fromSelection) {
        CStringArray layers;
        const int found = CollectSelectionProperty("Layer", layers, 0);
        // The count is of distinct layers, not graphics: two on "Walls" give that name, one on
        // "Walls" and one on "Doors" give an empty string. With none found, the drawing's property
        // decides.
        if (found == 1) return layers.GetAt(0);
        if (found > 1) return CString();
    }
    IDispatch* property = hosthelp::CurrentLayerProperty();
    if (!property) return CString();
    gx::ole::DispatchResult value = gx::ole::DispatchGet(property, u"Value");
    property->Release();
    return SUCCEEDED(value.hr) ? hosthelp::Text(value.value) : CString();
}

BOOL SetCurrentLayerName(LPCSTR name) {
    IDispatch* property = hosthelp::CurrentLayerProperty();
    if (!property) return FALSE;
    VARIANT value = hosthelp::TextArg(name);
    // The result is kept so that the text and the property can be released before it is judged.
    const HRESULT hr = gx::ole::DispatchPut(property, u"Value", value).hr;
    VariantClear(&value);
    property->Release();
    return SUCCEEDED(hr);
}

int ForEachSelectedGraphic(SelectedGraphicCallback callback, LPCSTR text, CStringArray* array, DWORD flag) {
    if (!callback) return 0;
    IDispatch* drawing = GetActiveDrawingObject();
    IDispatch* selection = hosthelp::GetChild(drawing, u"Selection");
    int count = 0;
    IEnumVARIANT* items = nullptr;
    if (selection) {
        gx::ole::DispatchResult e = gx::ole::DispatchGet(selection, u"_NewEnum");
        // Either variant type holds a pointer that can be used as IUnknown, so one query for the
        // enumerator serves both.
        if (SUCCEEDED(e.hr) && (e.value.vt == VT_UNKNOWN || e.value.vt == VT_DISPATCH) && e.value.punkVal)
            e.value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items));
    }
    if (items) {
        items->Reset();
        VARIANT item;
        VariantInit(&item);
        ULONG fetched = 0;
        while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
            IDispatch* graphic = item.vt == VT_DISPATCH ? item.pdispVal : nullptr;
            // An item that is not an automation object ends the walk just as a FALSE from the
            // callback does, and neither is counted. The callback only borrows the graphic:
            // clearing the item releases it, so keeping it needs an AddRef.
            const BOOL go = graphic && callback(drawing, graphic, graphic, text, array, flag);
            VariantClear(&item);
            if (!go) break;
            ++count;
        }
        items->Release();
    }
    if (selection) selection->Release();
    if (drawing) drawing->Release();
    return count;
}

// The array is not emptied first: texts already in it take part in the duplicate test and in the
// count answered.
int CollectSelectionProperty(LPCSTR property, CStringArray& values, DWORD flag) {
    ForEachSelectedGraphic(hosthelp::AppendProperty, property, &values, flag);
    return static_cast<int>(values.GetSize());
}
