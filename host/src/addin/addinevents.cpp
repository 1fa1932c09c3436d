// The runner's input as application events of the connected add-in tools: a click becomes MouseDown
// and MouseUp at the point's screen position in the active view, Escape becomes Cancel, another tool
// RunTool and the end of the run BeforeExit. Every argument goes by reference, so a sink's answer is
// read back.
#include "hostaddin.h"

#include "coredb.h"
#include "hostapp.h"

#include <coredb/drawings.h>
#include <gxdispatch.h>
#include <gxole.h>
#include <oleauto.h>

namespace {

// The bits of the application's event mask.
constexpr DWORD kBeforeExit = 1u << 0;
// The mask bit and the event name go to HostFireAppEvent side by side, so a name and its bit have
// to be changed together.
constexpr DWORD kMouseDown = 1u << 10;
constexpr DWORD kMouseUp = 1u << 11;
constexpr DWORD kRunTool = 1u << 18;
constexpr DWORD kCancel = 1u << 28;
constexpr DWORD kDrawingDeactivate = 1u << 4;
constexpr DWORD kDrawingBeforeClose = 1u << 5;
constexpr DWORD kMouseMove = 1u << 12;

// Holds a plain number and owns nothing, so the argument vector can be dropped without
// VariantClear.
VARIANT Real(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// The VARIANT merely borrows the address. The variable behind it has to outlive the call and have
// exactly the type that vt names, since the callee writes straight through it: VT_BOOL needs a
// two-byte VARIANT_BOOL, not a C++ bool. For VT_R8 the tag becomes 0x4000 | 5 = 0x4005.
VARIANT Ref(VARTYPE vt, void* value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VARTYPE(VT_BYREF | vt);
    v.byref = value;
    return v;
}

// The automation View of the drawing's active viewport (a new reference), null without one.
IDispatch* ActiveViewOf(DrawingStruct* d) {
    ViewportStruct* viewport = d ? DrawingGetActiveViewport(d) : nullptr;
    IUnknown* object = viewport ? HostViewportComObject(viewport) : nullptr;
    IDispatch* view = nullptr;
    // QueryInterface adds the reference that the caller must release; when it fails, view is null,
    // just as without a viewport. The object itself is treated as borrowed and is not released
    // here.
    if (object) object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&view));
    return view;
}

// The view point's place in the view's window, through the view's own conversion; the point itself
// without a view.
void ScreenPoint(IDispatch* view, double x, double y, double& sx, double& sy) {
    // Seeded before the call because the call's result is not looked at: a view that writes
    // nothing leaves the unconverted point as the answer.
    sx = x;
    sy = y;
    if (!view) return;
    VARIANT args[] = {Real(x), Real(y), Ref(VT_R8, &sx), Ref(VT_R8, &sy)};
    gx::ole::DispatchCall(view, u"ViewToScreen", DISPATCH_METHOD, std::vector<VARIANT>(args, args + 4));
}

} // namespace

HostAddInClickResult HostAddInClick(DrawingStruct* d, double x, double y, short button) {
    return HostAddInClickInView(d, nullptr, x, y, button);
}

HostAddInClickResult HostAddInClickInView(DrawingStruct* d, IDispatch* chosen, double x, double y, short button) {
    HostAddInClickResult result;
    // Without a drawing or its application no event is fired and the default result goes back.
    AppStruct* app = d ? DrawingGetApp(d) : nullptr;
    if (!app) return result;
    IDispatch* drawing = DrawingGetDispatch(d);
    // A view from ActiveViewOf already carries a new reference, while a chosen one belongs to the
    // caller. The AddRef on the chosen view evens this out, so the single Release at the end is
    // right in both cases.
    IDispatch* view = chosen ? chosen : ActiveViewOf(d);
    if (chosen) chosen->AddRef();
    IDispatch* window = nullptr;
    double sx = x, sy = y;
    ScreenPoint(view, x, y, sx, sy);
    // Stored before any event is fired, so a sink that changes the coordinates does not alter the
    // position reported to the caller.
    result.screenX = sx;
    result.screenY = sy;
    short shift = 0;
    VARIANT_BOOL downCancel = VARIANT_FALSE, upCancel = VARIANT_FALSE;
    // Both events work on the same captured variables. If a MouseDown sink writes 50 into the x
    // position, MouseUp is fired with 50; the cancel flag is the one argument kept separate for
    // each event.
    auto fire = [&](const char16_t* name, DWORD bit, VARIANT_BOOL* cancel) {
        std::vector<VARIANT> args{Ref(VT_DISPATCH, &drawing), Ref(VT_DISPATCH, &view), Ref(VT_DISPATCH, &window),
                                  Ref(VT_I2, &button),       Ref(VT_I2, &shift),      Ref(VT_R8, &sx),
                                  Ref(VT_R8, &sy),           Ref(VT_BOOL, cancel)};
        return HostFireAppEvent(app, name, bit, args);
    };
    // The sink count and the cancelled state come from MouseDown alone. MouseUp follows whatever
    // MouseDown answered.
    result.sinks = fire(u"MouseDown", kMouseDown, &downCancel);
    fire(u"MouseUp", kMouseUp, &upCancel);
    result.cancelled = downCancel != VARIANT_FALSE;
    if (view) view->Release();
    if (drawing) drawing->Release();
    return result;
}

// The answer is canCancel, which starts false, so the function returns false when no sink sets it.
// doIt is offered as true.
bool HostAddInCancel(AppStruct* app, int* sinks) {
    VARIANT_BOOL doIt = VARIANT_TRUE, canCancel = VARIANT_FALSE;
    const int called =
        HostFireAppEvent(app, u"Cancel", kCancel, {Ref(VT_BOOL, &doIt), Ref(VT_BOOL, &canCancel)});
    if (sinks) *sinks = called;
    return canCancel != VARIANT_FALSE;
}

// The tool stays the caller's: no reference is added or released here, and the sinks get the
// address of the local parameter.
int HostAddInRunTool(AppStruct* app, IDispatch* tool) {
    return HostFireAppEvent(app, u"RunTool", kRunTool, {Ref(VT_DISPATCH, &tool)});
}

bool HostAddInBeforeExit(AppStruct* app, IDispatch* application, int* sinks) {
    VARIANT_BOOL cancel = VARIANT_FALSE;
    const int called =
        HostFireAppEvent(app, u"BeforeExit", kBeforeExit, {Ref(VT_DISPATCH, &application), Ref(VT_BOOL, &cancel)});
    if (sinks) *sinks = called;
    // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and takes any nonzero answer as a
    // cancel.
    return cancel != VARIANT_FALSE;
}

int HostAddInMove(DrawingStruct* d, double x, double y, IDispatch* chosen, bool* cancelled) {
    // Cleared before the first return, so the caller reads a definite false even when there is no
    // application to ask.
    if (cancelled) *cancelled = false;
    AppStruct* app = d ? DrawingGetApp(d) : nullptr;
    if (!app) return 0;
    IDispatch* drawing = DrawingGetDispatch(d);
    IDispatch* view = chosen ? chosen : ActiveViewOf(d);
    // Balances the Release below, as the caller keeps its own reference to the chosen view.
    if (chosen) chosen->AddRef();
    IDispatch* window = nullptr;
    double sx = x, sy = y;
    ScreenPoint(view, x, y, sx, sy);
    short shift = 0;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    const int called = HostFireAppEvent(app, u"MouseMove", kMouseMove,
                                        {Ref(VT_DISPATCH, &drawing), Ref(VT_DISPATCH, &view),
                                         Ref(VT_DISPATCH, &window), Ref(VT_I2, &shift), Ref(VT_R8, &sx),
                                         Ref(VT_R8, &sy), Ref(VT_BOOL, &cancel)});
    if (cancelled) *cancelled = cancel != VARIANT_FALSE;
    if (view) view->Release();
    if (drawing) drawing->Release();
    return called;
}

// This event has no cancel argument, so the number returned by HostFireAppEvent is the whole
// answer.
int HostAddInDrawingDeactivate(DrawingStruct* d) {
    AppStruct* app = d ? DrawingGetApp(d) : nullptr;
    if (!app) return 0;
    IDispatch* drawing = DrawingGetDispatch(d);
    const int called = HostFireAppEvent(app, u"DrawingDeactivate", kDrawingDeactivate, {Ref(VT_DISPATCH, &drawing)});
    if (drawing) drawing->Release();
    return called;
}

bool HostAddInDrawingBeforeClose(DrawingStruct* d, int* sinks) {
    // Set ahead of the early return: without an application the caller sees zero sinks and no
    // cancel.
    if (sinks) *sinks = 0;
    AppStruct* app = d ? DrawingGetApp(d) : nullptr;
    if (!app) return false;
    IDispatch* drawing = DrawingGetDispatch(d);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    const int called = HostFireAppEvent(app, u"DrawingBeforeClose", kDrawingBeforeClose,
                                        {Ref(VT_DISPATCH, &drawing), Ref(VT_BOOL, &cancel)});
    if (sinks) *sinks = called;
    if (drawing) drawing->Release();
    return cancel != VARIANT_FALSE;
}
