// The View's drawing members: Refresh, invalidation, the window or device context it draws on,
// rendering into an off-screen bitmap or a metafile and handing the result back, and rubber-band
// outlines drawn with an inverting pen (drawn twice, an outline leaves the pixels as they were).
#include "vptobj.h"

#include <gxsupport.h>

#include <coredb/drawings.h>
#include <coredb/geometry.h>

#include <olectl.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

using namespace gxauto;

namespace {

// Marks m_invalid[0] while no view rectangle waits to be redrawn. Refresh stores it there and
// InvalidateViewRect tests for it with == before merging, which works because the same constant is
// stored and compared.
constexpr double kEmpty = 1.7976931348623157e308;
// Outlines are clipped to this square of screen units before they are drawn.
constexpr double kOutlineLimit = 16000.0;

// A double as a 32-bit integer: truncated toward zero after clamping to the integer's range.
LONG ClampToLong(double v) {
    // std::clamp hands NaN back unchanged and converting NaN to an integer is undefined, so NaN is
    // answered as 0 first. Other values saturate: 1e12 gives 2147483647 and -3.7 gives -3.
    if (std::isnan(v)) return 0;
    return static_cast<LONG>(std::clamp(v, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

template <class H>
H HandleOfI4(LONG value) {
    // The step through uint32_t widens the number without its sign: -16 becomes 0xFFFFFFF0, with
    // no further ones above bit 31 where a pointer is wider than 32 bits.
    return reinterpret_cast<H>(static_cast<uintptr_t>(static_cast<uint32_t>(value)));
}

LONG I4OfHandle(const void* handle) {
    return static_cast<LONG>(reinterpret_cast<uintptr_t>(handle));
}

// Tells the host's own drawing windows from foreign ones by window class. The comparison is exact,
// including case, and GetClassNameA cuts the name at 31 characters here, so kDrawingWindowClass
// must not be longer than that.
bool IsDrawingWindow(HWND window) {
    if (!IsWindow(window)) return false;
    char name[32] = {};
    if (GetClassNameA(window, name, sizeof name) <= 0) return false;
    return lstrcmpA(name, kDrawingWindowClass) == 0;
}

// The coordinate array of the drag members: a one-dimensional array of VT_R8 (as the VARIANT and the
// array itself say), by value or by reference, whose count is a multiple of 3 and whose values are
// finite.
HRESULT VarGetDoubleArray(VARIANT* coords, SAFEARRAY** out, size_t* points) {
    *out = nullptr;
    *points = 0;
    if (!coords) return E_INVALIDARG;
    SAFEARRAY* array = nullptr;
    // These two forms are the ones taken: the array itself or a reference to it. With another
    // type, such as a reference to a VARIANT that holds an array, the pointer stays null and the
    // call ends in E_INVALIDARG.
    if (coords->vt == (VT_ARRAY | VT_R8))
        array = coords->parray;
    else if (coords->vt == (VT_BYREF | VT_ARRAY | VT_R8) && coords->pparray)
        array = *coords->pparray;
    if (!gxauto::HoldsElements(array, VT_R8) || SafeArrayGetDim(array) != 1) return E_INVALIDARG;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return E_INVALIDARG;
    // Counted in 64 bits because the bounds may span the whole LONG range. Bounds 0 and 5 give 6
    // values, so 2 points; an empty array has its upper bound one below the lower, gives 0 and
    // passes with no points.
    const int64_t count = int64_t{upper} - lower + 1;
    if (count < 0 || count % 3 != 0) return E_INVALIDARG;
    double* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)))) return E_INVALIDARG;
    // The result is kept in a variable rather than returned at once, because the array stays
    // locked until SafeArrayUnaccessData and a locked array cannot be destroyed by its owner.
    const bool finite = std::all_of(data, data + count, [](double v) { return std::isfinite(v); });
    SafeArrayUnaccessData(array);
    if (!finite) return E_INVALIDARG;
    *out = array;
    *points = static_cast<size_t>(count / 3);
    // The array handed out is still the caller's: nothing was copied, so it must not be destroyed
    // here and is good only as long as the VARIANT it came from.
    return S_OK;
}

// A present DragState as a number (VT_I4); `present` false for an omitted one.
HRESULT VarGetDragState(VARIANT* state, LONG* value, bool* present) {
    *present = false;
    // Automation passes an omitted optional argument as VT_ERROR. Leaving `present` false lets
    // DragCommon choose the state itself.
    if (!state || (state->vt == VT_ERROR)) return S_OK;
    VARIANT copy;
    VariantInit(&copy);
    HRESULT hr = VariantCopyInd(&copy, state);
    // The conversion runs on the copy, so the caller's VARIANT keeps its type. The string "2"
    // becomes 2, and VT_EMPTY becomes 0 and counts as a state that was given.
    if (SUCCEEDED(hr)) hr = VariantChangeType(&copy, &copy, 0, VT_I4);
    if (SUCCEEDED(hr)) {
        *value = copy.lVal;
        *present = true;
    }
    VariantClear(&copy);
    return hr;
}

// The segment clipped to the square 0 ... kOutlineLimit by the parametric (Cyrus-Beck) test, with y
// negated so that the square's edges taken clockwise have outward normals; the part left is drawn with
// MoveToEx and LineTo, its coordinates truncated.
void DrawClippedLine(HDC dc, double x1, double y1, double x2, double y2) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    // Works on the segment as start + t * direction with t from 0 to 1, and narrows that range
    // edge by edge. From (-100, 50) to (300, 50) dx is 400; the left edge gives t = -100 / -400 =
    // 0.25, the right edge 16100 / 400 = 40.25, and the two others are parallel. So t runs from
    // 0.25 to 1 and the line is drawn from (0, 50) to (300, 50).
    const double ny1 = -y1, dx = x2 - x1, dy = -y2 - ny1;
    // Each edge as (outward normal . direction, distance of the start inside the edge).
    const double edges[4][2] = {{-dx, x1}, {dx, kOutlineLimit - x1}, {-dy, ny1 + kOutlineLimit}, {dy, -ny1}};
    double t0 = 0, t1 = 1;
    for (const auto& [p, q] : edges) {
        // A segment parallel to the edge has no crossing, and dividing by p would be a division by
        // zero. It is either wholly outside, which ends the work, or not limited by this edge.
        if (p == 0) {
            if (q < 0) return; // parallel to the edge, on its outer side
            continue;
        }
        const double t = q / p;
        if (p < 0)
            t0 = std::max(t0, t); // enters there
        else
            t1 = std::min(t1, t); // leaves there
    }
    // The segment would leave the square before it enters it, so no part of it lies inside.
    if (t0 > t1) return;
    MoveToEx(dc, ClampToLong(x1 + t0 * dx), ClampToLong(-(ny1 + t0 * dy)), nullptr);
    // LineTo leaves out its last pixel. In a chain of segments the shared corner is therefore
    // drawn by the next segment alone, which matters with an inverting pen: a second pass over the
    // corner would undo the first.
    LineTo(dc, ClampToLong(x1 + t1 * dx), ClampToLong(-(ny1 + t1 * dy)));
}

} // namespace

// ---- redraw -------------------------------------------------------------------------------------------

bool CViewObject::HostRefresh() {
    // Asks the controlling unknown, not this object, so that an aggregated View reaches the host
    // object around it. The answer says only whether a host view was there to be told; the outcome
    // of its Refresh is not looked at.
    IHostView* host = nullptr;
    if (FAILED(GetControllingUnknown()->QueryInterface(IID_IHostView, reinterpret_cast<void**>(&host))) || !host)
        return false;
    host->Refresh();
    host->Release();
    return true;
}

// Applies the pending parameters and redraws by one of two ways: external and rendered views leave
// the drawing to the host or to their render view, other views are redrawn here according to the
// window or device context they have.
STDMETHODIMP CViewObject::Refresh() {
    if (!m_viewport) return Deleted();
    HRESULT rc = S_OK;
    if (m_externalView || IsRenderView()) {
        // An external view that is not rendered has nothing to redraw here, and a refresh already
        // under way is not entered again; both answer S_OK.
        if (!IsRenderView() || m_refreshing) return rc;
        // Set before SetPending, which otherwise calls Refresh itself once the parameters are
        // applied, and the two would call each other without end.
        m_refreshing = TRUE;
        // ApplyParameters does nothing while m_update is off, so an explicit Refresh turns it on.
        // It stays on afterwards, and later puts reach the host at once.
        if (!m_update) {
            m_update = TRUE;
            rc = SetPending(0, TRUE);
        }
        if (SUCCEEDED(rc) && !HostRefresh()) {
            IUnknown* render = nullptr;
            if (SUCCEEDED(GetControllingUnknown()->QueryInterface(IID_IRenderView, reinterpret_cast<void**>(&render))) &&
                render) {
                using Slot22 = HRESULT(STDMETHODCALLTYPE*)(IUnknown*);
                // Calls the method by its place in the interface's method table, counted from 0,
                // with the interface pointer as the first argument as COM methods expect. A change
                // in the order of that interface's methods would break this at run time without
                // any compile error.
                reinterpret_cast<Slot22>((*reinterpret_cast<void***>(render))[22])(render);
                render->Release();
            }
        }
        m_refreshing = FALSE;
        return rc;
    }
    if (m_refreshing) return S_OK;
    m_refreshing = TRUE;
    if (!m_update) {
        m_update = TRUE;
        rc = SetPending(0, TRUE);
    }
    DrawingStruct* drawing = m_viewport ? ViewportGetDrawing(m_viewport) : nullptr;
    if (SUCCEEDED(rc) && drawing) {
        // Where the redraw goes depends on what the viewport has: a drawing window is left to the
        // host, another window or a bare device context is drawn on directly, and with neither
        // nothing is drawn.
        HWND window = ViewportGetWindow(m_viewport);
        HDC dc = ViewportGetDC(m_viewport);
        RECT rect{};
        ViewportGetRect(m_viewport, &rect);
        RECT clip{};
        bool clipped = false, draw = false, attached = false;
        if (IsWindow(window)) {
            if (IsDrawingWindow(window)) {
                if (!HostRefresh()) {
                    // Without a host view the parent window is marked for repainting instead, and
                    // UpdateWindow makes it paint now rather than when the message queue gets to
                    // it.
                    HWND parent = GetParent(window);
                    InvalidateRect(parent, nullptr, TRUE);
                    UpdateWindow(parent);
                }
            } else {
                // With AutoRedraw on, the whole client area is redrawn. With it off, `clipped`
                // stays false and the rectangle gathered by InvalidateViewRect decides below.
                if (m_autoRedraw) clipped = GetClientRect(window, &clip) != FALSE;
                draw = true;
                // Remembered in `attached` because a context that was already on the viewport must
                // stay there after the redraw.
                if (!dc) attached = ViewportAttachDC(m_viewport, nullptr) != 0;
            }
        } else if (dc) {
            draw = true;
            clipped = GetClipBox(dc, &clip) != ERROR;
        }
        // Reached by a foreign window with AutoRedraw off, or by a device context whose clip box
        // could not be read. If no area was invalidated, there is nothing to draw.
        if (draw && !clipped && !m_autoRedraw) {
            if (m_invalid[0] == kEmpty) {
                draw = false;
            } else {
                double sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
                ViewToScreen(m_invalid[0], m_invalid[1], &sx1, &sy1, nullptr);
                ViewToScreen(m_invalid[3], m_invalid[4], &sx2, &sy2, nullptr);
                // View y grows upward and screen y downward, so the lower left view corner does
                // not become the upper left one on screen; min and max put the edges in the order
                // a RECT needs.
                clip = RECT{ClampToLong(std::min(sx1, sx2)), ClampToLong(std::min(sy1, sy2)),
                            ClampToLong(std::max(sx1, sx2)), ClampToLong(std::max(sy1, sy2))};
                clipped = true;
            }
        }
        if (draw) {
            // A clip that starts exactly at the viewport's left edge is widened by one unit: left
            // 0 becomes -1. The test against INT32_MIN keeps the decrement from overflowing.
            if (clipped && clip.left == rect.left && clip.left > INT32_MIN) --clip.left;
            const int drawingSpace = DrawingGetSpaceMode(drawing);
            const int viewSpace = ViewportGetSpaceMode(m_viewport);
            // The viewport and the drawing must be in the same space for the redraw. A view that
            // follows its drawing takes over the drawing's mode; otherwise the drawing is switched
            // to the view's mode for the moment. The branch after DrawingRedraw has to mirror this
            // one, so that only what was changed is put back.
            if (m_followDrawingSpace)
                ViewportSetSpaceMode(m_viewport, drawingSpace);
            else
                DrawingSetSpaceMode(drawing, viewSpace, 0, 0);
            DrawingUpdateCurrentRoot(drawing);
            DrawingRedraw(drawing, m_viewport, clipped ? &clip : nullptr, 1, 0, 0);
            if (m_followDrawingSpace) {
                ViewportSetSpaceMode(m_viewport, viewSpace);
            } else {
                DrawingSetSpaceMode(drawing, drawingSpace, 0, 0);
                // The drawing's current root depends on its space mode, so it is brought up to
                // date again once the old mode is back.
                DrawingUpdateCurrentRoot(drawing);
            }
        }
        if (attached) ViewportDetachDC(m_viewport);
    }
    // Emptied whichever way was taken, also when SetPending failed, so an old rectangle does not
    // add to the next redraw.
    m_invalid[0] = kEmpty;
    m_refreshing = FALSE;
    return rc;
}

// Takes a rectangle in view units with its Top at the larger y. On a drawing window it is passed
// to Windows at once; in other cases it is merged into m_invalid and waits for the next Refresh.
STDMETHODIMP CViewObject::InvalidateViewRect(DOUBLE Left, DOUBLE Top, DOUBLE Width, DOUBLE Height) {
    if (!m_viewport) return Deleted();
    if (!std::isfinite(Left) || !std::isfinite(Top) || !std::isfinite(Width) || !std::isfinite(Height) ||
        !(Width > 0) || !(Height > 0))
        return E_INVALIDARG;
    // Left 2, Top 10, Width 5 and Height 4 give right 7 and bottom 6. The sums are tested again
    // because two finite numbers can still add up to infinity.
    const double right = Left + Width, bottom = Top - Height;
    if (!std::isfinite(right) || !std::isfinite(bottom)) return E_INVALIDARG;
    HWND window = ViewportGetWindow(m_viewport);
    if (IsWindow(window) && IsDrawingWindow(window)) {
        double sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
        ViewToScreen(Left, Top, &sx1, &sy1, nullptr);
        ViewToScreen(right, bottom, &sx2, &sy2, nullptr);
        if (!std::isfinite(sx1) || !std::isfinite(sy1) || !std::isfinite(sx2) || !std::isfinite(sy2))
            return E_INVALIDARG;
        // Adds a half before the truncation, which rounds positive values to the nearest pixel,
        // and then moves the edge outward by one so that lines on the border are repainted too:
        // 100.6 with -1 gives 100, 200.2 with +1 gives 201. The 64-bit sum keeps the extra pixel
        // from overflowing at the ends of the range.
        auto edge = [](double v, int grow) {
            return static_cast<LONG>(std::clamp<int64_t>(int64_t{ClampToLong(v + 0.5)} + grow, INT32_MIN, INT32_MAX));
        };
        const RECT r{edge(sx1, -1), edge(sy1, -1), edge(sx2, 1), edge(sy2, 1)};
        InvalidateRect(window, &r, TRUE);
        return S_OK;
    }
    if (m_invalid[0] == kEmpty) {
        m_invalid[0] = Left;
        m_invalid[1] = bottom;
        m_invalid[3] = right;
        m_invalid[4] = Top;
    } else {
        // Keeps the one rectangle that covers all requests since the last Refresh. (0, 0) to (10,
        // 10) joined with (5, -5) to (20, 3) gives (0, -5) to (20, 10), so areas between the
        // requests are redrawn as well.
        m_invalid[0] = std::min(m_invalid[0], Left);
        m_invalid[1] = std::min(m_invalid[1], bottom);
        m_invalid[3] = std::max(m_invalid[3], right);
        m_invalid[4] = std::max(m_invalid[4], Top);
    }
    m_invalid[2] = m_invalid[5] = 0;
    return S_OK;
}

STDMETHODIMP CViewObject::InvalidateScreenRect(DOUBLE Left, DOUBLE Top, DOUBLE Width, DOUBLE Height) {
    if (!m_viewport) return Deleted();
    if (!std::isfinite(Left) || !std::isfinite(Top) || !(Width > 0) || !(Height > 0) || !std::isfinite(Width) ||
        !std::isfinite(Height))
        return E_INVALIDARG;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    HRESULT hr = ScreenToView(Left, Top, &x1, &y1);
    // Two opposite corners are converted and sorted afterwards, since the direction of y differs
    // between screen and view. Position and size then fit what InvalidateViewRect expects, with
    // the larger y as Top.
    if (SUCCEEDED(hr)) hr = ScreenToView(Left + Width, Top + Height, &x2, &y2);
    if (FAILED(hr)) return hr;
    return InvalidateViewRect(std::min(x1, x2), std::max(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1));
}

namespace {

// X, Y and Z of a vertex object.
HRESULT ReadVertex(IVertex* v, double* x, double* y, double* z) {
    HRESULT hr = v->get_X(x);
    if (SUCCEEDED(hr)) hr = v->get_Y(y);
    if (SUCCEEDED(hr)) hr = v->get_Z(z);
    return hr;
}

// Min and Max of a bounding box.
HRESULT ReadBox(BoundingBox* box, double min[3], double max[3]) {
    // Both getters hand out counted references. Starting from null lets the end release exactly
    // what was received, whichever step failed.
    IVertex* lo = nullptr;
    IVertex* hi = nullptr;
    HRESULT hr = box->get_Min(&lo);
    if (SUCCEEDED(hr)) hr = box->get_Max(&hi);
    // A getter that succeeds without giving a vertex is turned into a failure, before the null
    // pointer is used.
    if (SUCCEEDED(hr) && (!lo || !hi)) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = ReadVertex(lo, &min[0], &min[1], &min[2]);
    if (SUCCEEDED(hr)) hr = ReadVertex(hi, &max[0], &max[1], &max[2]);
    if (lo) lo->Release();
    if (hi) hi->Release();
    return hr;
}

// One step in a chain of guesses about what the object is. An unsupported interface answers S_OK
// with `answered` still false, so the next type is tried; once one type has answered, later steps
// do nothing, even if its calculation failed.
template <class T>
HRESULT CalcBoxOf(IDispatch* object, REFIID iid, VARIANT* transform, BoundingBox** box, bool* answered) {
    T* itf = nullptr;
    if (*answered || FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&itf))) || !itf) return S_OK;
    *answered = true;
    const HRESULT hr = itf->CalcBoundingBox(transform, box);
    itf->Release();
    return hr;
}

} // namespace

// Finds the object's rectangle in view coordinates and passes it to InvalidateViewRect. A
// BoundingBox holds world coordinates and is converted here; a graphic, a collection or a
// selection is asked for a box already calculated through the view's matrix.
STDMETHODIMP CViewObject::InvalidateObject(IDispatch* Object) {
    if (!Object) return E_INVALIDARG;
    if (!m_viewport) return Deleted();
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    HRESULT hr = S_OK;
    BoundingBox* box = nullptr;
    if (SUCCEEDED(Object->QueryInterface(IID_BoundingBox, reinterpret_cast<void**>(&box))) && box) {
        double lo[3] = {}, hi[3] = {};
        hr = ReadBox(box, lo, hi);
        box->Release();
        box = nullptr;
        if (FAILED(hr)) return hr;
        const double corners[4][3] = {
            {lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}, {lo[0], hi[1], lo[2]}, {hi[0], lo[1], hi[2]}};
        for (int i = 0; i < 4 && SUCCEEDED(hr); ++i) {
            double x = 0, y = 0, z = 0;
            hr = WorldToView(corners[i][0], corners[i][1], corners[i][2], &x, &y, &z);
            // The first corner sets the limits, so that the zeros they start with do not stretch
            // the rectangle to the origin.
            minX = i ? std::min(minX, x) : x;
            maxX = i ? std::max(maxX, x) : x;
            minY = i ? std::min(minY, y) : y;
            maxY = i ? std::max(maxY, y) : y;
        }
    } else {
        IMatrix* matrix = nullptr;
        hr = get__Matrix(&matrix);
        if (FAILED(hr)) return hr;
        VARIANT transform;
        VariantInit(&transform);
        transform.vt = VT_DISPATCH;
        // The VARIANT takes over the reference from get__Matrix, and VariantClear below gives it
        // back; a separate Release would be one too many.
        transform.pdispVal = matrix;
        bool answered = false;
        hr = CalcBoxOf<IGraphic>(Object, IID_IGraphic, &transform, &box, &answered);
        if (SUCCEEDED(hr)) hr = CalcBoxOf<Graphics>(Object, IID_Graphics, &transform, &box, &answered);
        if (SUCCEEDED(hr)) hr = CalcBoxOf<Selection>(Object, IID_Selection, &transform, &box, &answered);
        VariantClear(&transform);
        // None of the three interfaces was there, so the argument is of the wrong kind. A missing
        // box after a successful answer is a plain failure instead.
        if (SUCCEEDED(hr) && !answered) hr = E_INVALIDARG;
        if (SUCCEEDED(hr) && !box) hr = E_FAIL;
        double lo[3] = {}, hi[3] = {};
        if (SUCCEEDED(hr)) hr = ReadBox(box, lo, hi);
        if (box) box->Release();
        minX = lo[0];
        minY = lo[1];
        maxX = hi[0];
        maxY = hi[1];
    }
    if (FAILED(hr)) return hr;
    return InvalidateViewRect(minX, maxY, maxX - minX, maxY - minY);
}

// ---- the window or device context drawn on -----------------------------------------------------------

STDMETHODIMP CViewObject::put_DC(LONG value) {
    if (!m_viewport) return Deleted();
    // While an off-screen bitmap or metafile is open, its device context is the viewport's only
    // one and the former device waits in the m_saved members. Setting another would lose the open
    // device and be overwritten by the later close.
    if (m_dcMode != 0) return Err_Report_Unexpected(kViewSource, __LINE__, __FILE__);
    HDC dc = HandleOfI4<HDC>(value);
    if (dc == ViewportGetDC(m_viewport)) return S_OK;
    // A mapping mode that was put but not yet applied wins over the viewport's present one.
    if (!(m_pending & kPendMappingMode)) m_mappingMode = ViewportGetMapMode(m_viewport);
    ViewportSetGDIStuff(m_viewport, nullptr, dc, m_mappingMode, dc ? 1 : 0);
    POINT origin{};
    SIZE extent{};
    // The context's own origin and extent become the view's screen rectangle, and without a
    // context it is all zero. The values go to the host through SetPending, so with Update off
    // they wait.
    if (!dc || !GetViewportOrgEx(dc, &origin)) origin = POINT{0, 0};
    if (!dc || !GetViewportExtEx(dc, &extent)) extent = SIZE{0, 0};
    m_screenLeft = origin.x;
    m_screenTop = origin.y;
    m_screenWidth = extent.cx;
    m_screenHeight = extent.cy;
    return SetPending(kPendScreenRect | kPendMappingMode, FALSE);
}

STDMETHODIMP CViewObject::put_HWND(LONG value) {
    if (!m_viewport) return Deleted();
    if (m_dcMode != 0) return E_FAIL;
    HWND window = HandleOfI4<HWND>(value);
    if (!IsWindow(window)) return E_INVALIDARG;
    if (window == ViewportGetWindow(m_viewport)) return S_OK;
    // The mapping mode is the one the window's own context has, with MM_TEXT if no context can be
    // had. The context is borrowed for this question only and must be given back.
    m_mappingMode = MM_TEXT;
    if (HDC dc = GetDC(window)) {
        m_mappingMode = GetMapMode(dc);
        ReleaseDC(window, dc);
    }
    ViewportSetGDIStuff(m_viewport, window, nullptr, m_mappingMode, 0);
    RECT client{};
    GetClientRect(window, &client);
    m_screenLeft = client.left;
    m_screenTop = client.top;
    m_screenWidth = client.right - client.left;
    m_screenHeight = client.bottom - client.top;
    return SetPending(kPendScreenRect | kPendMappingMode, FALSE);
}

// ---- bitmaps and metafiles ---------------------------------------------------------------------------

namespace {

// E_FAIL, telling what the view's drawing device is: `open` is the device open now and `wanted` the one
// the call needs (0 none, 1 a bitmap, 2 a metafile).
HRESULT DeviceRefused(int open, int wanted) {
    // Builds the sentence from the two device numbers. (0, 1) gives "No bitmap is open:
    // OpenBitmapDC opens one first."; (2, 1) gives "A metafile is open: CloseMetafileDC (or its
    // Bits or Pict form) closes it first."
    static const char* const kinds[] = {"", "bitmap", "metafile"};
    static const char* const opens[] = {"", "OpenBitmapDC", "OpenMetafileDC"};
    static const char* const closes[] = {"", "CloseBitmapDC", "CloseMetafileDC"};
    const std::string text =
        open == 0 ? std::string("No ") + kinds[wanted] + " is open: " + opens[wanted] + " opens one first."
                  : std::string("A ") + kinds[open] + " is open: " + closes[open] +
                        " (or its Bits or Pict form) closes it first.";
    return Said(Bare(E_FAIL), text);
}

} // namespace

// Gives the viewport back the device it had before the off-screen one. Callers must fetch the
// off-screen context first, since the viewport no longer knows it afterwards. m_savedBitmap is
// left alone because the callers still need it to free the bitmap.
void CViewObject::RestoreSavedDevice(BOOL lastFlag) {
    ViewportSetGDIStuff(m_viewport, m_savedWindow, m_savedDC, m_savedMappingMode, lastFlag);
    m_savedWindow = nullptr;
    m_savedDC = nullptr;
    m_savedMappingMode = MM_TEXT;
    m_dcMode = 0;
}

// Throws away an open bitmap or metafile without handing out a result. The destructor calls it
// while the viewport is still attached, because the context is read from there.
void CViewObject::AbandonOpenDC() {
    if (m_dcMode == 0) return;
    HDC dc = m_viewport ? ViewportGetDC(m_viewport) : nullptr;
    // Kept aside because RestoreSavedDevice sets m_dcMode to 0, and the way to free the device
    // depends on it.
    const int mode = m_dcMode;
    if (m_viewport) {
        RestoreSavedDevice(mode == 1 ? m_savedDC != nullptr : m_savedWindow == nullptr);
    } else {
        m_dcMode = 0;
    }
    if (!dc) return;
    if (mode == 1) {
        // A bitmap cannot be deleted while it is selected into a context. Selecting the former one
        // back returns ours and frees it for DeleteObject.
        HGDIOBJ bitmap = SelectObject(dc, m_savedBitmap);
        DeleteDC(dc);
        if (bitmap) DeleteObject(bitmap);
    } else if (HMETAFILE metafile = CloseMetaFile(dc)) {
        DeleteMetaFile(metafile);
    }
    m_savedBitmap = nullptr;
}

STDMETHODIMP CViewObject::OpenBitmapDC(LONG* pVal) {
    HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    if (m_dcMode != 0) return DeviceRefused(m_dcMode, 1);
    RECT r{};
    ViewportGetRect(m_viewport, &r);
    // Subtracted as doubles, as the difference of two LONGs can be too large for a LONG.
    const int w = ClampToLong(double(r.right) - r.left), h = ClampToLong(double(r.bottom) - r.top);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the new memory context, which starts with a
    // monochrome bitmap of one pixel and would yield a monochrome result.
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, w, h) : nullptr;
    ReleaseDC(nullptr, screen);
    if (bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        if (previous) {
            // A new bitmap has undefined contents, so it is painted white before the view draws on
            // it.
            PatBlt(memory, 0, 0, w, h, WHITENESS);
            // From here on nothing can fail: the former device is saved before the viewport is
            // switched, and m_dcMode is set only now. Failures above leave the View unchanged and
            // free what was made.
            m_savedWindow = ViewportGetWindow(m_viewport);
            m_savedDC = ViewportGetDC(m_viewport);
            m_savedMappingMode = ViewportGetMapMode(m_viewport);
            m_savedBitmap = previous;
            m_dcMode = 1;
            ViewportSetGDIStuff(m_viewport, nullptr, memory, MM_TEXT, 1);
            *pVal = I4OfHandle(memory);
            return S_OK;
        }
        DeleteObject(bitmap);
    }
    if (memory) DeleteDC(memory);
    return Err_Report_OutOfMemory(kViewSource, __LINE__, __FILE__);
}

STDMETHODIMP CViewObject::CloseBitmapDC(LONG* pVal) {
    HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    if (m_dcMode != 1) return DeviceRefused(m_dcMode, 1);
    HDC dc = ViewportGetDC(m_viewport);
    RestoreSavedDevice(m_savedDC != nullptr);
    if (!dc) return E_OUTOFMEMORY;
    // Selecting the former bitmap back yields the drawn one. The context is deleted first, then
    // the bitmap is turned into a device-independent copy and deleted itself; the caller receives
    // the global memory block and has to free it.
    HGDIOBJ bitmap = SelectObject(dc, std::exchange(m_savedBitmap, nullptr));
    DeleteDC(dc);
    if (!bitmap) return E_OUTOFMEMORY;
    HGLOBAL dib = DibFromBitmap(static_cast<HBITMAP>(bitmap), 0, 0, 0, nullptr);
    DeleteObject(bitmap);
    if (!dib) return E_OUTOFMEMORY;
    *pVal = I4OfHandle(dib);
    return S_OK;
}

STDMETHODIMP CViewObject::OpenMetafileDC(LONG* pVal) {
    HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    if (m_dcMode != 0) return DeviceRefused(m_dcMode, 2);
    // Without a file name the metafile is recorded in memory.
    HDC dc = CreateMetaFileA(nullptr);
    if (!dc) return E_OUTOFMEMORY;
    m_savedWindow = ViewportGetWindow(m_viewport);
    m_savedDC = ViewportGetDC(m_viewport);
    m_savedMappingMode = ViewportGetMapMode(m_viewport);
    m_dcMode = 2;
    ViewportSetGDIStuff(m_viewport, nullptr, dc, MM_TEXT, 1);
    *pVal = I4OfHandle(dc);
    return S_OK;
}

STDMETHODIMP CViewObject::CloseMetafileDC(LONG* pVal) {
    HRESULT hr = Checked(pVal);
    if (FAILED(hr)) return hr;
    if (m_dcMode != 2) return DeviceRefused(m_dcMode, 2);
    HDC dc = ViewportGetDC(m_viewport);
    RestoreSavedDevice(m_savedWindow == nullptr);
    if (!dc) return E_OUTOFMEMORY;
    // Ends the recording. The context is gone after this call, and the metafile handle passes to
    // the caller, who has to delete it.
    HMETAFILE metafile = CloseMetaFile(dc);
    if (!metafile) return E_OUTOFMEMORY;
    *pVal = I4OfHandle(metafile);
    return S_OK;
}

namespace {

// A VT_ARRAY|VT_UI1 VARIANT of the bytes.
HRESULT BytesToVariant(const void* bytes, size_t count, VARIANT* out) {
    if (count > ULONG_MAX) return E_OUTOFMEMORY;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(count));
    if (!array) return E_OUTOFMEMORY;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        return E_OUTOFMEMORY;
    }
    if (count) std::memcpy(data, bytes, count);
    SafeArrayUnaccessData(array);
    // Written only on success, so on a failure the caller's VARIANT is as it was. The VARIANT owns
    // the array from here.
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = array;
    return S_OK;
}

} // namespace

STDMETHODIMP CViewObject::CloseBitmapBitsDC(VARIANT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    if (!m_viewport) return Deleted();
    // The result is stored without clearing what was there, so the VARIANT must be empty. Testing
    // this before CloseBitmapDC leaves the bitmap open after a wrong argument, and the caller can
    // try again.
    if (pVal->vt != VT_EMPTY) return Err_Report_InvalidArg(kViewSource, __LINE__, __FILE__);
    LONG handle = 0;
    HRESULT hr = CloseBitmapDC(&handle);
    if (FAILED(hr)) return hr;
    HGLOBAL dib = HandleOfI4<HGLOBAL>(handle);
    const void* bytes = GlobalLock(dib);
    // GlobalSize may report more than was asked for when the block was allocated, so the array can
    // have a few bytes after the image.
    hr = bytes ? BytesToVariant(bytes, GlobalSize(dib), pVal) : E_OUTOFMEMORY;
    if (bytes) GlobalUnlock(dib);
    // The block is freed whether or not the copy succeeded; after a failure the picture is lost,
    // as the device is already closed.
    GlobalFree(dib);
    return hr;
}

STDMETHODIMP CViewObject::CloseMetafileBitsDC(VARIANT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    if (!m_viewport) return Deleted();
    if (pVal->vt != VT_EMPTY) return Err_Report_InvalidArg(kViewSource, __LINE__, __FILE__);
    LONG handle = 0;
    HRESULT hr = CloseMetafileDC(&handle);
    if (FAILED(hr)) return hr;
    HMETAFILE metafile = HandleOfI4<HMETAFILE>(handle);
    // Called without a buffer, it answers the number of bytes needed; the second call fills them
    // in.
    const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    if (size == 0) {
        hr = E_FAIL;
    } else {
        std::vector<BYTE> bytes(size);
        GetMetaFileBitsEx(metafile, size, bytes.data());
        hr = BytesToVariant(bytes.data(), bytes.size(), pVal);
    }
    DeleteMetaFile(metafile);
    return hr;
}

STDMETHODIMP CViewObject::CloseBitmapPictDC(IDispatch** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_viewport) return Deleted();
    LONG handle = 0;
    HRESULT hr = CloseBitmapDC(&handle);
    if (FAILED(hr)) return hr;
    HGLOBAL dib = HandleOfI4<HGLOBAL>(handle);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = nullptr;
    if (header && GlobalSize(dib) >= sizeof(BITMAPINFOHEADER)) {
        // The pixels follow the header and the colour table. With 8 bits and biClrUsed 0 the table
        // has 256 entries of 4 bytes, so after a 40-byte header the pixels start at 1064; with 24
        // bits and no colours given they start at 40.
        const DWORD colours =
            header->biClrUsed ? header->biClrUsed : (header->biBitCount < 24 ? DWORD{1} << header->biBitCount : 0);
        const auto* bits = reinterpret_cast<const BYTE*>(header) + header->biSize + 4 * size_t{colours};
        const int width = header->biWidth & 0xFFFF, height = header->biHeight & 0xFFFF;
        bitmap = CreateCompatibleBitmap(screen, width, height);
        if (bitmap)
            SetDIBits(screen, bitmap, 0, static_cast<UINT>(height), bits,
                      reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
    }
    // SetDIBits has copied the pixels into the new bitmap, so the block can go before the picture
    // is made.
    if (header) GlobalUnlock(dib);
    GlobalFree(dib);
    if (!bitmap) {
        ReleaseDC(nullptr, screen);
        return E_OUTOFMEMORY;
    }
    PICTDESC desc{};
    desc.cbSizeofstruct = 20;
    desc.picType = PICTYPE_BITMAP;
    desc.bmp.hbitmap = bitmap;
    hr = OleCreatePictureIndirect(&desc, IID_IDispatch, TRUE, reinterpret_cast<void**>(pVal));
    ReleaseDC(nullptr, screen);
    // The picture is created as owner of the bitmap and deletes it later. Only when there is no
    // picture does the bitmap still belong to this method.
    if (FAILED(hr)) DeleteObject(bitmap);
    return hr;
}

STDMETHODIMP CViewObject::CloseMetafilePictDC(IDispatch** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kViewSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_viewport) return Deleted();
    RECT r{};
    ViewportGetRect(m_viewport, &r);
    HDC screen = GetDC(nullptr);
    // Turns pixels into hundredths of a millimetre, 2540 to the inch: 960 pixels at 96 per inch
    // give 25400. MulDiv keeps the product in 64 bits and rounds the quotient.
    const int xExt = MulDiv(ClampToLong(double(r.right) - r.left), 2540, GetDeviceCaps(screen, LOGPIXELSX));
    const int yExt = MulDiv(ClampToLong(double(r.bottom) - r.top), 2540, GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    LONG handle = 0;
    HRESULT hr = CloseMetafileDC(&handle);
    if (FAILED(hr)) return hr;
    HMETAFILE metafile = HandleOfI4<HMETAFILE>(handle);
    PICTDESC desc{};
    desc.cbSizeofstruct = 20;
    desc.picType = PICTYPE_METAFILE;
    desc.wmf.hmeta = metafile;
    desc.wmf.xExt = xExt;
    desc.wmf.yExt = yExt;
    hr = OleCreatePictureIndirect(&desc, IID_IDispatch, TRUE, reinterpret_cast<void**>(pVal));
    if (FAILED(hr)) DeleteMetaFile(metafile);
    return hr;
}

// ---- drag outlines ---------------------------------------------------------------------------------------

HRESULT CViewObject::DrawOutline(HDC dc, VertexStruct* scratch, SAFEARRAY* coords, size_t points) {
    double* data = nullptr;
    HRESULT hr = SafeArrayAccessData(coords, reinterpret_cast<void**>(&data));
    if (FAILED(hr)) return hr;
    const double ox = m_drag[0], oy = m_drag[1], oz = m_drag[2];
    const double cx = m_drag[3], cy = m_drag[4], cz = m_drag[5], angle = m_drag[6];
    const double c = std::cos(angle), s = std::sin(angle);
    double px = 0, py = 0;
    // Runs one step past the last point, and the modulo leads back to the first, which closes the
    // outline. Three points give the indices 0, 1, 2, 0. With no points nothing is drawn.
    for (size_t i = 0; points && i <= points; ++i) {
        const double* p = data + 3 * (i % points);
        double x = 0, y = 0;
        const double z = p[2] + cz - oz;
        if (angle == 0) {
            // Start (10, 10) and present position (13, 14) move the point (0, 0) to (3, 4).
            x = p[0] + cx - ox;
            y = p[1] + cy - oy;
        } else {
            // Turns the point about the start of the drag and then moves it. Start and position
            // (10, 10) with a quarter turn take (11, 10) to (10, 11).
            const double dx = p[0] - ox, dy = p[1] - oy;
            x = dx * c - dy * s + cx;
            y = dx * s + dy * c + cy;
        }
        VertexSet(scratch, x, y, z);
        ViewportEVtoWV(m_viewport, scratch, scratch, 0);
        const double sx = VertexGetX(scratch), sy = VertexGetY(scratch);
        if (i > 0) DrawClippedLine(dc, px, py, sx, sy);
        px = sx;
        py = sy;
    }
    SafeArrayUnaccessData(coords);
    return S_OK;
}

// Runs a drag as states: 0 starts it and draws the outline, 1 erases and redraws it at the new
// place, 2 erases it and ends the drag.
HRESULT CViewObject::DragCommon(VARIANT* coords, VARIANT* stateArg, double x, double y, double angle, bool rotate) {
    if (!m_viewport) return Deleted();
    if (rotate && !m_dragging) return E_FAIL;
    SAFEARRAY* array = nullptr;
    size_t points = 0;
    HRESULT hr = VarGetDoubleArray(coords, &array, &points);
    if (FAILED(hr)) return hr;
    // With no state given, the first call starts the drag and later ones move it. The end is not
    // guessed: it needs an explicit 2.
    LONG state = rotate || m_dragging ? 1 : 0;
    bool present = false;
    LONG given = 0;
    hr = VarGetDragState(stateArg, &given, &present);
    if (FAILED(hr)) return rotate ? E_INVALIDARG : hr;
    if (present) state = given;
    // A rotation cannot start a drag, as it brings no point to start from.
    if (state < (rotate ? 1 : 0) || state > 2) return E_INVALIDARG;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle)) return E_INVALIDARG;
    if (state != 0 && !m_dragging) return E_INVALIDARG;
    VertexStruct* p = VertexNewEx(x, y, 0);
    if (!p) return Err_Report_OutOfMemory(kViewSource, __LINE__, __FILE__);
    ViewportAttachDC(m_viewport, nullptr);
    HDC dc = ViewportGetDC(m_viewport);
    if (!dc) {
        hr = E_FAIL;
        // The context the outline was drawn on is gone: the end still ends the drag and lets its
        // reference go, else the View could never be freed.
        if (state == 2) {
            m_dragging = FALSE;
            VertexDispose(&p);
            GetControllingUnknown()->Release();
            return hr;
        }
    } else {
        // This mode inverts the pixels under the line, which is what lets a second pass remove the
        // outline.
        SetROP2(dc, R2_NOTXORPEN);
        if (state == 0) {
            // A drag holds one reference, also when it starts again before it ended.
            if (!m_dragging) GetControllingUnknown()->AddRef();
            m_dragging = TRUE;
            VertexSet(p, x, y, 0);
            ViewportWVtoEV(m_viewport, p, p, 0);
            // Start and present position are the same at first, so the outline appears exactly
            // where its coordinates say.
            m_drag[0] = m_drag[3] = VertexGetX(p);
            m_drag[1] = m_drag[4] = VertexGetY(p);
            m_drag[2] = m_drag[5] = VertexGetZ(p);
            m_drag[6] = 0;
        } else {
            // The old position in m_drag is still in place here, so the caller must pass the same
            // coordinates as in the call before; others would leave the old outline on the screen.
            hr = DrawOutline(dc, p, array, points); // erases the last outline
        }
        if (SUCCEEDED(hr)) {
            if (state == 2) {
                m_dragging = FALSE;
                ViewportDetachDC(m_viewport);
                VertexDispose(&p);
                GetControllingUnknown()->Release(); // may be the last reference
                return S_OK;
            }
            // A rotation changes the angle alone and a move the position alone, so both kinds of
            // call can be mixed within one drag.
            if (state == 1 && rotate) {
                m_drag[6] = angle;
            } else if (state == 1) {
                VertexSet(p, x, y, 0);
                ViewportWVtoEV(m_viewport, p, p, 0);
                m_drag[3] = VertexGetX(p);
                m_drag[4] = VertexGetY(p);
                m_drag[5] = VertexGetZ(p);
            }
            hr = DrawOutline(dc, p, array, points);
        }
    }
    ViewportDetachDC(m_viewport);
    VertexDispose(&p);
    return hr;
}

STDMETHODIMP CViewObject::DragOutline(VARIANT* Coords, DOUBLE XScreen, DOUBLE YScreen, VARIANT* DragState) {
    return DragCommon(Coords, DragState, XScreen, YScreen, 0, false);
}

// The two zeros for the screen point are not used: a rotation never has state 0, and in state 1
// only the angle is read.
STDMETHODIMP CViewObject::RotateDragOutline(VARIANT* Coords, DOUBLE Angle, VARIANT* DragState) {
    return DragCommon(Coords, DragState, 0, 0, Angle, true);
}
