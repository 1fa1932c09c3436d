// The preview viewer: a private viewport and camera over one preview graphic, standard views, render
// modes through a render scene of the graphic, click zooms and drag navigation.
#include "smpreview.h"

#include "smviews.h"

#include <appapi.h>
#include <coredb/cameras.h>
#include <coredb/drawingdb.h>
#include <coredb/geometry.h>
#include <coredb/graphicprops.h>
#include <coredb/layouts.h>
#include <coredb/marks.h>
#include <coredb/properties.h>
#include <coredb/redraw.h>
#include <coredb/rendermodes.h>
#include <coredb/views.h>

#include <algorithm>
#include <cmath>

namespace smpreview {

// Bits of the camera's render-mode word and of its view word, and of the viewport's flags.
constexpr DWORD kRenderBits = 0x0F00;
// Exactly one of these four mode bits is meant to stand in the camera's render word: SetRenderMode
// clears the whole 0x0F00 group and then sets one, so a word ending in 0x0100 becomes 0x0400 for
// draft.
constexpr DWORD kRenderWireframe = 0x0100;
constexpr DWORD kRenderHiddenLine = 0x0200;
constexpr DWORD kRenderDraft = 0x0400;
constexpr DWORD kRenderQuality = 0x0800;
constexpr DWORD kRenderTypeBits = 0x3000;
constexpr DWORD kViewFollowsCamera = 0x0004;
constexpr DWORD kViewportRendered = 0x1000;
// The graphic record's flag of a graphic shown in a preview.
constexpr DWORD kGraphicPreviewed = 0x20000;
// The application variable holding the click zoom factor.
constexpr int kZoomFactorVariable = 20873;

// The modes that are drawn through a render scene. Wireframe is not one of them, and SetRenderMode
// does no more than record a mode that is neither.
bool IsRenderedMode(int mode) {
    return mode == SM_RENDER_DRAFT || mode == SM_RENDER_HIDDEN_LINE || mode == SM_RENDER_QUALITY;
}

// Vertices and matrices made here are given back on every way out.
struct VertexHolder {
    VertexStruct* v = nullptr;
    // Takes ownership of the vertex, which may be null after a failed allocation; users test `v`
    // before reading coordinates. Copying is deleted because two holders would dispose the same
    // vertex twice.
    explicit VertexHolder(VertexStruct* made) : v(made) {}
    ~VertexHolder() { VertexDispose(&v); }
    VertexHolder(const VertexHolder&) = delete;
    VertexHolder& operator=(const VertexHolder&) = delete;
};
struct MatrixHolder {
    MatrixStruct* m = nullptr;
    explicit MatrixHolder(MatrixStruct* made) : m(made) {}
    ~MatrixHolder() { MatrixDispose(&m); }
    MatrixHolder(const MatrixHolder&) = delete;
    MatrixHolder& operator=(const MatrixHolder&) = delete;
};
// Unlike the other two holders it allocates its own object, so `e` can be null and has to be
// tested before use.
struct ExtentsHolder {
    ExtentsStruct* e = ExtentsNewEx();
    ExtentsHolder() = default;
    ~ExtentsHolder() { ExtentsDispose(&e); }
    ExtentsHolder(const ExtentsHolder&) = delete;
    ExtentsHolder& operator=(const ExtentsHolder&) = delete;
};

// Keeps NaN and infinity, for instance from a degenerate view, out of the camera and the
// viewport's extents.
bool Finite(double a, double b) {
    return std::isfinite(a) && std::isfinite(b);
}

// The width and height of extents (0 for invalid ones).
void SizeOf(const ExtentsStruct* e, double& w, double& h) {
    w = h = 0.0;
    if (!ExtentsValid(e)) return;
    w = ExtentsGetX2(e) - ExtentsGetX1(e);
    h = ExtentsGetY2(e) - ExtentsGetY1(e);
}

} // namespace smpreview

using namespace smpreview;

// When no viewport can be made the viewer stays alive without one, so the other methods test
// m_viewport before they rely on it.
CSmPreviewViewer::CSmPreviewViewer(CSmPreview* window) : m_window(window) {
    m_viewport = ViewportNewEx(nullptr, 0);
    if (!m_viewport) return;
    ViewportSetSpaceMode(m_viewport, VIEWPORT_SPACE_MODEL);
    ViewportSetCamera(m_viewport, CameraNewEx(nullptr, 0));
    ViewportSetMultiView(m_viewport, 0);
    UpdateCamera(); // the new camera's default renderers
}

// The scene goes first, while the viewport and the graphic it was made for still exist. With a
// viewport, clearing the viewport's scene is what disposes it, so disposing m_scene as well would
// free it twice. The graphic belongs to the viewer and goes last.
CSmPreviewViewer::~CSmPreviewViewer() {
    if (m_viewport) {
        if (m_scene) ViewportSetRenderScene(m_viewport, nullptr); // disposes the scene it holds
        m_scene = nullptr;
        ViewportDispose(&m_viewport);
    } else if (m_scene) {
        RenderSceneDispose(&m_scene);
    }
    if (m_graphic) GraphicDispose(&m_graphic);
}

// Measures the graphic without a view matrix. Painting and zooming ask this first, so an empty
// graphic shows plain ground and ignores clicks; a failed allocation also answers false.
bool CSmPreviewViewer::HasValidExtents() {
    if (!m_graphic) return false;
    ExtentsHolder e;
    return e.e && GraphicGetExactExtents(m_graphic, e.e, nullptr, 1) && ExtentsValid(e.e);
}

// UpdateWindow makes the repaint happen before this returns, so callers must have finished
// changing the camera and the mode.
void CSmPreviewViewer::Redraw() {
    if (!m_window || !m_window->m_hWnd) return;
    ::InvalidateRect(m_window->m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_window->m_hWnd);
}

void CSmPreviewViewer::ClearClickFlags() {
    m_middlePressed = m_leftPressed = m_leftShiftPressed = m_rightPressed = 0;
}

// ---- the graphic and the render mode --------------------------------------------------------------

void CSmPreviewViewer::SetGraphic(GraphicStruct* graphic, int viewKind, int mode, BOOL reapply) {
    if (graphic != m_graphic) {
        // Must run while m_graphic is still the old one: leaving the rendered mode swaps the pen
        // colour back on that graphic and drops the scene built on it.
        SetRenderMode(SM_RENDER_WIREFRAME, FALSE);
        // Fitting needs a device context, so it is put off to the next Paint, which calls
        // SetUpView.
        m_needsSetup = true;
        if (m_viewport) ViewportSetDrawing(m_viewport, graphic ? GraphicGetDrawing(graphic) : nullptr);
        m_viewKind = graphic ? viewKind : SM_VIEW_WORLD_PLAN;
        GraphicStruct* old = m_graphic;
        m_graphic = graphic;
        if (old) GraphicDispose(&old);
        if (mode != SM_RENDER_WIREFRAME) SetRenderMode(mode, FALSE);
        return;
    }
    // The detour through wireframe is needed because SetRenderMode returns early for a mode that
    // already has its scene. A wireframe request here keeps the current mode: with hidden line
    // showing, the hidden line scene is rebuilt.
    if (reapply && (m_renderMode != SM_RENDER_WIREFRAME || mode != SM_RENDER_WIREFRAME)) {
        const int previous = m_renderMode;
        SetRenderMode(SM_RENDER_WIREFRAME, FALSE);
        SetRenderMode(mode != SM_RENDER_WIREFRAME ? mode : previous, FALSE);
    }
}

// Exchanges the graphic's pen colour with m_savedPen, so a second call restores the first state.
// m_penSwapped records which of the two is on the graphic; callers check it, since an unmatched
// call would leave the wrong colour there.
void CSmPreviewViewer::SwapPenColour() {
    if (!m_graphic) return;
    const COLORREF current = static_cast<COLORREF>(GraphicGetPenColor(m_graphic));
    const ULONG saved = m_savedPen;
    GraphicSetProperty(m_graphic, 1, VT_UI4, &saved, 0);
    m_savedPen = current;
    m_penSwapped = !m_penSwapped;
}

// Disposes the scene by whichever owner it has: the viewport, once there is one, or else the
// viewer itself. m_scene is cleared in both cases so that no stale pointer reaches Paint.
void CSmPreviewViewer::DropScene() {
    if (m_viewport) {
        if (m_scene) ViewportSetRenderScene(m_viewport, nullptr);
        ViewportRecSetFlags(m_viewport, ViewportRecFlags(m_viewport) & ~kViewportRendered);
    } else if (m_scene) {
        RenderSceneDispose(&m_scene);
    }
    m_scene = nullptr;
}

// Switches between wireframe and the scene modes. A rendered mode drops the old scene, sets the
// camera bits, swaps the pen colour in and builds a new scene; wireframe undoes this, but only
// when a scene exists. With `redraw` false the caller is responsible for the repaint.
void CSmPreviewViewer::SetRenderMode(int mode, BOOL redraw) {
    const int previous = m_renderMode;
    m_wireframe = mode == SM_RENDER_WIREFRAME;
    m_renderMode = mode;
    CameraStruct* camera = m_viewport ? ViewportGetCamera(m_viewport) : nullptr;
    if (IsRenderedMode(mode)) {
        // The same mode again changes nothing once it has its scene.
        if (mode == previous && m_scene) return;
        DropScene();
        // Makes Paint back out while there is no usable scene yet. Both exits below must reset it,
        // or the preview would never paint again.
        m_renderPending = true;
        CameraRenderTypes types;
        CameraGetRenderTypes(camera, &types);
        // The camera names one renderer per mode; UpdateCamera fills in defaults for draft and
        // quality but not for hidden line, so 0 remains possible here.
        const LONG type = mode == SM_RENDER_DRAFT         ? types.draftType
                          : mode == SM_RENDER_HIDDEN_LINE ? types.hiddenLineType
                                                          : types.qualityType;
        if (camera) CameraSetModeFlags(camera, CAMERA_MODES_RENDER,
                                       CameraGetModeFlags(camera, CAMERA_MODES_RENDER) & ~kRenderTypeBits);
        if (!camera || type == 0) {
            // No renderer for this mode: no scene. The preview stays on the wireframe road (its own pen
            // colour) until a rendered mode gets a scene.
            if (m_penSwapped) SwapPenColour();
            m_renderPending = false;
            if (redraw) Redraw();
            return;
        }
        const DWORD bit = mode == SM_RENDER_DRAFT ? kRenderDraft : mode == SM_RENDER_HIDDEN_LINE ? kRenderHiddenLine
                                                                                                 : kRenderQuality;
        CameraSetModeFlags(camera, CAMERA_MODES_RENDER,
                           (CameraGetModeFlags(camera, CAMERA_MODES_RENDER) & ~kRenderBits) | bit);
        CameraSetModeFlags(camera, CAMERA_MODES_VIEW, CameraGetModeFlags(camera, CAMERA_MODES_VIEW) & ~kViewFollowsCamera);
        // The rendered pen colour comes in once, whatever rendered mode came before.
        if (!m_penSwapped) SwapPenColour();
        DrawingStruct* drawing = m_graphic ? GraphicGetDrawing(m_graphic) : nullptr;
        m_scene = RenderSceneNew(m_viewport, drawing, type, 2, m_graphic, 1, 0);
        RenderSetAllowBkRender(m_scene, 0); // the preview's pixels are made while it paints
        RenderSceneSetBackground(m_scene, DrawingGetCurrentBackground(drawing), 0);
        // Invalidates just the viewport's rectangle, without erasing, so the margin is left alone
        // and the ground does not flash before the scene is drawn.
        if (m_window && m_window->m_hWnd) {
            RECT area;
            if (ViewportGetRect(m_viewport, &area)) ::InvalidateRect(m_window->m_hWnd, &area, FALSE);
        }
        CameraSetWireFramePerspective(camera, 1);
        // From here on the viewport holds the scene, which is why DropScene and the destructor
        // dispose it through the viewport.
        ViewportSetRenderScene(m_viewport, m_scene);
        m_renderPending = false;
        // Paint is called directly between begin and end. Its argument 1 lets a hidden line
        // preview take the scene branch, which an ordinary paint of that mode does not.
        if (redraw) {
            RenderSceneBeginRender(m_scene, m_viewport, drawing);
            Paint(1);
            RenderSceneEndRender(m_scene, 0);
        }
        return;
    }
    // Without a scene there is nothing to undo, so this mode change ends without touching the
    // camera and without a redraw, even if one was asked for.
    if (mode == SM_RENDER_WIREFRAME && m_scene) {
        if (m_penSwapped) SwapPenColour();
        CameraSetWireFramePerspective(camera, 0);
        if (camera) {
            CameraSetModeFlags(camera, CAMERA_MODES_RENDER,
                               (CameraGetModeFlags(camera, CAMERA_MODES_RENDER) & ~kRenderBits) | kRenderWireframe);
            CameraSetModeFlags(camera, CAMERA_MODES_VIEW,
                               CameraGetModeFlags(camera, CAMERA_MODES_VIEW) & ~kViewFollowsCamera);
        }
        DropScene();
        if (redraw) Redraw();
    }
}

// ---- painting ------------------------------------------------------------------------------------

void CSmPreviewViewer::Paint(int duringRender) {
    HWND hwnd = m_window ? m_window->m_hWnd : nullptr;
    if (!hwnd) return;
    // Stops re-entry, which can happen when SetUpView switches the render mode and that asks for a
    // redraw. Validating matters: an update region left in place would make Windows send WM_PAINT
    // again and again.
    if (m_painting || m_renderPending) {
        ::ValidateRect(hwnd, nullptr);
        return;
    }
    m_painting = true;
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    RECT client;
    ::GetClientRect(hwnd, &client);
    COLORREF ground = m_graphic && m_viewport ? ViewportGetBackgroundColor(m_viewport) : ::GetSysColor(COLOR_WINDOW);
    // On a palette device the brush gets a colour the device can show plainly instead of a
    // dithered one.
    if (IsPaletteSupported(dc)) ground = ::GetNearestColor(dc, ground);
    auto fill = [&] {
        HBRUSH brush = ::CreateSolidBrush(ground);
        ::FillRect(dc, &client, brush);
        ::DeleteObject(brush);
    };
    // A margin of 4 pixels on each side: a 200 by 100 client area gives the viewport 4,4 to
    // 196,96. The ground still fills the whole client area.
    RECT inner = client;
    inner.left += 4, inner.top += 4, inner.right -= 4, inner.bottom -= 4;
    if (!m_graphic || !m_viewport) {
        // Hidden line comes here on ordinary paints although it has a scene; the scene is then
        // fetched from the viewport below and rendered over the filled ground.
        fill();
    } else if (m_wireframe || (m_renderMode == SM_RENDER_HIDDEN_LINE && duringRender == 0) || !m_scene) {
        // The wireframe road, also for a rendered mode that has no scene.
        fill();
        ViewportSetRect(m_viewport, &inner);
        if (m_needsSetup) {
            SetUpView(dc);
        } else {
            // An image is fitted again after a resize; other graphics keep the extents the user
            // has zoomed or panned to.
            if (m_resized && GraphicRecKind(m_graphic) == GRAPHIC_KIND_IMAGE) ZoomExtents(FALSE);
            m_resized = 0;
            ViewportSetGDIStuff(m_viewport, hwnd, dc, 1, 1);
        }
        // A scene held by the viewport takes precedence over drawing the graphic directly. The
        // clip box limits the work to the part of the window being repainted.
        if (RenderSceneStruct* scene = ViewportGetRenderScene(m_viewport)) {
            RECT box;
            ::GetClipBox(dc, &box);
            RenderSceneDoRender(scene, m_viewport, 0, 0, &box);
        } else if (HasValidExtents()) {
            GraphicDrawEx2(m_graphic, nullptr, m_viewport, 1, 1, 0);
        }
    } else {
        // No fill first on this road: the scene is rendered over the whole client area, and the
        // ground is filled only when the graphic has no valid extents.
        ViewportSetRect(m_viewport, &inner);
        // A graphic shown rendered from the start is set up here as well, or it would never be fitted.
        if (m_needsSetup) SetUpView(dc);
        ViewportSetGDIStuff(m_viewport, hwnd, dc, 1, 1);
        if (HasValidExtents())
            RenderSceneDoRender(m_scene, m_viewport, 0, 0, &client);
        else
            fill();
    }
    ::EndPaint(hwnd, &ps);
    m_painting = false;
}

// Prepares a graphic at its first paint, when a device context is at hand: recomputes its extents,
// attaches the window to the viewport and applies the view kind chosen in SetGraphic. Paint must
// have set the viewport's rectangle before.
void CSmPreviewViewer::SetUpView(HDC dc) {
    // Both marks come before the extents are read, so that they are worked out afresh for this
    // viewport's matrix rather than taken from an earlier display.
    GraphicSetDirty(m_graphic, 1);
    GraphicSetExtentsDirty(m_graphic, 1);
    ExtentsStruct* e = GraphicGetExtents(m_graphic, ViewportGetMatrix(m_viewport));
    if (ExtentsValid(e)) ViewportSetExtents(m_viewport, e, VIEWPORT_EXTENTS_MODEL);
    ViewportSetGDIStuff(m_viewport, m_window->m_hWnd, dc, 1, 1);
    ViewportSetMultiView(m_viewport, 0);
    ViewportSetPaperSpace(m_viewport, 0);
    GraphicRecSetFlags(m_graphic, GraphicRecFlags(m_graphic) | kGraphicPreviewed);
    // Cleared before the view is applied, because that step can switch the render mode and lead
    // back towards painting; the setup must not count as outstanding then.
    m_needsSetup = false;
    // The view kind's view (a render mode as view kind switches the mode instead).
    SetStandardView(m_viewKind);
}

// ---- camera and views ----------------------------------------------------------------------------

void CSmPreviewViewer::UpdateCamera() {
    CameraStruct* camera = m_viewport ? ViewportGetCamera(m_viewport) : nullptr;
    if (!camera) return;
    CameraRenderTypes types;
    CameraGetRenderTypes(camera, &types);
    // Type 0 means no renderer is set. Only such gaps are filled, so a renderer the camera already
    // has is kept.
    if (types.draftType == 0) {
        types.draftType = RenderGetDefaultRender();
        types.draftMode = RenderGetDefaultMode(types.draftType);
    }
    if (types.qualityType == 0) {
        types.qualityType = RenderQualityGetDefaultTypeByMode(4);
        types.qualityMode = 4;
    }
    CameraSetRenderTypes(camera, &types);
    ViewportUpdatePerspectiveDataEx2(m_viewport, m_graphic ? GraphicGetDrawing(m_graphic) : nullptr);
    ViewportNormalize(m_viewport);
}

// Accepts view commands and render mode commands alike, as the popup menu and SetUpView pass both.
// A view places the camera and fits the graphic but does not repaint; a render mode repaints by
// itself.
void CSmPreviewViewer::SetStandardView(int command) {
    if (!m_viewport) return;
    CameraStruct* camera = ViewportGetCamera(m_viewport);
    if (!camera) {
        camera = CameraNewEx(nullptr, 0);
        ViewportSetCamera(m_viewport, camera);
        UpdateCamera();
    }
    // Relies on the render mode ids forming one unbroken range from wireframe to quality, with no
    // view command inside it.
    if (command >= SM_RENDER_WIREFRAME && command <= SM_RENDER_QUALITY) {
        SetRenderMode(command, TRUE);
        return;
    }
    const SmStandardView& view = SmStandardViewOf(command);
    VertexHolder position(VertexNewEx(view.position[0], view.position[1], view.position[2]));
    VertexHolder target(VertexNewEx(0, 0, 0));
    VertexHolder up(VertexNewEx(view.up[0], view.up[1], view.up[2]));
    if (!position.v || !target.v || !up.v) return;
    // Each standard view looks at the origin, so the position supplies the direction of sight;
    // ZoomExtents then brings a graphic lying elsewhere into the picture.
    CameraSetParameters(camera, position.v, target.v, up.v);
    UpdateCamera();
    ZoomExtents(FALSE);
}

// Fits the graphic to the viewport. The graphic's own extents are the fallback; the exact ones,
// measured through the current view matrix, replace them when they are valid.
void CSmPreviewViewer::ZoomExtents(BOOL redraw) {
    if (!m_graphic || !m_viewport) return;
    ExtentsHolder fit;
    if (!fit.e) return;
    ExtentsStruct* own = GraphicGetExtents(m_graphic);
    if (own) ExtentsCopyFrom(fit.e, own);
    if (MatrixStruct* matrix = ViewportGetMatrix(m_viewport)) {
        ExtentsHolder exact;
        if (exact.e && GraphicGetExactExtents(m_graphic, exact.e, matrix, 1, 0, 0) && ExtentsValid(exact.e))
            ExtentsCopyFrom(fit.e, exact.e);
    }
    // A graphic without valid extents leaves the view as it is.
    if (!ExtentsValid(fit.e)) return;
    ViewportSetExtents(m_viewport, fit.e, VIEWPORT_EXTENTS_MODEL);
    ViewportNormalize(m_viewport);
    if (redraw) Redraw();
}

// `point` is in client coordinates. The menu is built anew on each call and its command is
// returned instead of posted, so the choice is carried out here, after the menu has been
// destroyed.
void CSmPreviewViewer::ShowViewMenu(POINT point) {
    HWND hwnd = m_window ? m_window->m_hWnd : nullptr;
    if (!hwnd) return;
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return;
    int count = 0;
    const SmViewMenuRow* rows = SmViewMenuRows(&count);
    for (int i = 0; i < count; ++i) {
        CString text;
        text.LoadString(static_cast<UINT>(rows[i].text));
        ::AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(rows[i].command), text);
    }
    POINT screen = point;
    ::ClientToScreen(hwnd, &screen);
    const int command = static_cast<int>(::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                                          screen.x, screen.y, 0, hwnd, nullptr));
    ::DestroyMenu(menu);
    // 0 means the menu was dismissed without a choice.
    if (command == 0) return;
    SetStandardView(command);
    Redraw();
}

// ---- the mouse -----------------------------------------------------------------------------------

void CSmPreviewViewer::OnMouse(int x, int y, UINT message, UINT keyFlags, DWORD) {
    if (!m_graphic || !m_window || !m_window->m_hWnd) return;
    MSG next;
    // When the next queued mouse message is of the same kind with the same keys, this one is
    // skipped. The last position is not advanced, so the later move covers the whole distance and
    // slow redraws do not lag behind the mouse.
    if (::PeekMessageA(&next, m_window->m_hWnd, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE) && next.message == message &&
        next.wParam == keyFlags)
        return;
    switch (message) {
    case WM_LBUTTONDOWN:
        if (keyFlags & MK_SHIFT)
            m_leftShiftPressed = 1;
        else
            m_leftPressed = 1;
        return;
    case WM_LBUTTONUP:
        try {
            if (m_leftPressed || m_leftShiftPressed) {
                // Used when the application variable is absent, not finite or not positive.
                double factor = 2.0;
                double value = 0.0;
                if (TableGetNumericVar(AppGetTableEx(AppGetCurrentApp(), APP_TABLE_VARIABLES), kZoomFactorVariable,
                                       &value) &&
                    std::isfinite(value) && value > 0.0)
                    factor = value;
                // The factor scales the visible extents, so less than 1 zooms in: with 2.0 a plain
                // click passes 0.5 and a Shift click 2.0. At the limit the factor becomes 1.0, and
                // the click still centres the view.
                ZoomAtPoint(x, y, CheckZoomLimit(m_leftPressed ? 1.0 / factor : factor));
            }
        } catch (CMemoryException* e) {
            // Out of memory while zooming: the view stays as it was.
            e->Delete();
            ::MessageBeep(MB_ICONEXCLAMATION);
        }
        m_leftPressed = m_leftShiftPressed = 0;
        return;
    case WM_MBUTTONDOWN:
        m_middlePressed = 1;
        // The starting point for a drag, in window coordinates. The left button stores none, so it
        // cannot start one.
        m_lastX = x, m_lastY = y;
        return;
    case WM_RBUTTONDOWN:
        m_rightPressed = 1;
        m_lastX = x, m_lastY = y;
        return;
    case WM_MBUTTONUP:
        if (m_middlePressed) ZoomExtents(TRUE);
        m_middlePressed = 0;
        // -1,-1 marks that no drag is under way; the move handling below returns on it.
        m_lastX = m_lastY = -1;
        return;
    case WM_RBUTTONUP:
        if (m_rightPressed) ShowViewMenu(POINT{x, y});
        m_rightPressed = 0;
        m_lastX = m_lastY = -1;
        return;
    case WM_MOUSEMOVE: break;
    default: return;
    }
    ClearClickFlags();
    if (m_lastX == -1 && m_lastY == -1) return;
    VertexHolder last(VertexNewEx(m_lastX, m_lastY, 0));
    VertexHolder now(VertexNewEx(x, y, 0));
    if (!last.v || !now.v) return;
    // Both points are converted with the current view, since the previous step of the drag may
    // have moved the camera. That is why window positions are remembered and not view coordinates.
    ViewportWVtoEV(m_viewport, last.v, last.v);
    ViewportWVtoEV(m_viewport, now.v, now.v);
    const double x0 = VertexGetX(last.v), y0 = VertexGetY(last.v), x1 = VertexGetX(now.v), y1 = VertexGetY(now.v);
    if (x0 == x1 && y0 == y1) return;
    const bool m = (keyFlags & MK_MBUTTON) != 0, r = (keyFlags & MK_RBUTTON) != 0;
    const bool c = (keyFlags & MK_CONTROL) != 0, s = (keyFlags & MK_SHIFT) != 0, xb = (keyFlags & MK_XBUTTON1) != 0;
    // The order of the tests matters: Ctrl+Shift pans and must be recognised before Shift alone,
    // which spins. The middle button alone orbits, while the right one needs Ctrl for that; right
    // without a key does nothing.
    if ((m || r) && ((c && s) || xb))
        PanDrag(x0, y0, x1, y1);
    else if ((m || r) && s)
        SpinDrag(x0, y0, x1, y1);
    else if (m || (r && c))
        OrbitDrag(x0, y0, x1, y1);
    else
        return;
    m_lastX = x, m_lastY = y;
}

// ---- zooms ---------------------------------------------------------------------------------------

double CSmPreviewViewer::CheckZoomLimit(double k) {
    if (!m_graphic || !m_viewport) return k;
    ExtentsHolder seen;
    if (!seen.e || !GraphicGetExactExtents(m_graphic, seen.e, nullptr, 1) || !ExtentsValid(seen.e)) return k;
    ExtentsTransform(seen.e, ViewportGetMatrix(m_viewport));
    double gw, gh, vw, vh;
    SizeOf(seen.e, gw, gh);
    SizeOf(ViewportGetExtents(m_viewport), vw, vh);
    double g = std::max(gw, gh);
    // A graphic without measurable size counts as 1 unit, as limits of zero would forbid every
    // zoom out.
    if (!(g > 1e-7)) g = 1.0;
    const double v = k * std::max(vw, vh);
    if ((k <= 1.0 && g * 1e-5 > v) || (k > 1.0 && g * 500000.0 < v)) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return 1.0;
    }
    return k;
}

// Centres the view on a client point and scales it by `k`. Answers 1 when the zoom was carried out
// and 0 when it was ignored; running out of memory throws, which OnMouse catches.
int CSmPreviewViewer::ZoomAtPoint(int x, int y, double k) {
    HWND hwnd = m_window ? m_window->m_hWnd : nullptr;
    if (!hwnd || !m_viewport || !std::isfinite(k) || !(k > 0.0)) return 0;
    RECT client;
    ::GetClientRect(hwnd, &client);
    if (!::PtInRect(&client, POINT{x, y})) return 0;
    // A graphic without valid extents ignores zooms.
    if (!HasValidExtents()) return 0;
    // Ends any pan or orbit sequence, so the next such drag updates the camera's target points
    // again.
    m_dragMode = SM_DRAG_ZOOM;
    VertexHolder at(VertexNewEx(x, y, 0));
    if (!at.v) AfxThrowMemoryException();
    ViewportWVtoEV(m_viewport, at.v, at.v);
    ZoomAround(VertexGetX(at.v), VertexGetY(at.v), k);
    // The clicked point now lies in the middle of the view, so the cursor follows it there and
    // repeated clicks keep zooming on the same spot.
    POINT centre{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ::ClientToScreen(hwnd, &centre);
    ::SetCursorPos(centre.x, centre.y);
    ViewportNormalize(m_viewport);
    KVWViewUpdateCameraTargetPoint(m_viewport, 0);
    Redraw();
    return 1;
}

void CSmPreviewViewer::ZoomAround(double a, double b, double k) {
    HWND hwnd = m_window ? m_window->m_hWnd : nullptr;
    if (!hwnd || !m_viewport || !Finite(a, b) || !std::isfinite(k)) return;
    // The area the view shows its extents in (the client area inset by the margin), so that a zoom by k
    // scales the extents by k exactly and a zoom out undoes a zoom in.
    RECT shown;
    if (!ViewportGetRect(m_viewport, &shown)) ::GetClientRect(hwnd, &shown);
    // Window y grows downwards, so the lower left corner takes `bottom` and the upper right one
    // takes `top`.
    VertexHolder low(VertexNewEx(shown.left, shown.bottom, 0));
    VertexHolder high(VertexNewEx(shown.right, shown.top, 0));
    if (!low.v || !high.v) AfxThrowMemoryException();
    ViewportWVtoEV(m_viewport, low.v, low.v);
    ViewportWVtoEV(m_viewport, high.v, high.v);
    // Half the new size: a visible width of 40 with k 0.5 gives 10, so the extents run from a - 10
    // to a + 10.
    const double hw = std::fabs((VertexGetX(high.v) - VertexGetX(low.v)) * k) / 2;
    const double hh = std::fabs((VertexGetY(high.v) - VertexGetY(low.v)) * k) / 2;
    CameraStruct* camera = ViewportGetCamera(m_viewport);
    // A perspective view is not zoomed by its extents: the camera is aimed at the point and then
    // moved along its line of sight.
    if (camera && CameraIsPerspective(camera)) {
        // The view-plane depth: the target's distance along the line of sight.
        VertexHolder point(VertexNewEx(a, b, -ViewportGetFocus(m_viewport)));
        if (!point.v) AfxThrowMemoryException();
        AimCameraAt(camera, point.v);
        VertexHolder d(VertexNewEx(CameraGetDirectionX(camera), CameraGetDirectionY(camera), CameraGetDirectionZ(camera)));
        if (!d.v) AfxThrowMemoryException();
        VertexNormalize(d.v);
        // With a focus of 50, k 0.5 moves the camera 25 forward and k 2 moves it 50 back; k 1 only
        // aims it.
        const double s = ViewportGetFocus(m_viewport) * (1.0 - k);
        VertexHolder move(VertexNewEx(VertexGetX(d.v) * s, VertexGetY(d.v) * s, VertexGetZ(d.v) * s));
        if (!move.v) AfxThrowMemoryException();
        CameraWorldMove(camera, move.v);
        UpdateCamera();
        return;
    }
    if (!Finite(hw, hh) ||
        !ViewportSetExtentsEx(m_viewport, a - hw, b - hh, 0, a + hw, b + hh, 0, VIEWPORT_EXTENTS_PAPER))
        ::MessageBeep(MB_ICONEXCLAMATION);
}

// True when the world's z axis points clearly up on the screen without leaning sideways. Seen from
// 45 degrees above, its y part is about 0.71 and the answer is true; seen straight from above it
// is 0 and the answer is false.
bool CSmPreviewViewer::ZAxisUp(const MatrixStruct* cameraMatrix) {
    VertexHolder z(VertexNewEx(0, 0, 1));
    if (!z.v) return false;
    VertexTransformAsVector(z.v, cameraMatrix);
    return VertexGetY(z.v) > 0.5 && std::fabs(VertexGetX(z.v)) < 0.1;
}

// Turns the camera towards a point given in camera coordinates, without moving it. An upright view
// keeps its vertical upright; other views are turned directly. Input that yields no usable
// direction leaves the camera unchanged.
void CSmPreviewViewer::AimCameraAt(CameraStruct* camera, const VertexStruct* point) {
    if (!camera || !point) return;
    // Normalizing changes the vertex, so it works on a copy and the caller's point stays intact.
    VertexHolder dir(VertexNewFromEx(point));
    if (!dir.v || !VertexNormalize(dir.v)) return;
    MatrixHolder frame(CameraGetMatrix(camera));
    if (!frame.m) return;
    const double px = CameraGetPositionX(camera), py = CameraGetPositionY(camera), pz = CameraGetPositionZ(camera);
    if (ZAxisUp(frame.m)) {
        // Turn about the vertical through the position onto the direction, then tilt about the camera's
        // own x axis.
        VertexHolder world(VertexNewEx(VertexGetX(dir.v), VertexGetY(dir.v), -VertexGetZ(dir.v)));
        if (!world.v) return;
        VertexBackOrthoTransform(world.v, frame.m);
        const double toTarget = std::atan2(CameraGetPointY(camera) - py, CameraGetPointX(camera) - px);
        const double toPoint = std::atan2(VertexGetY(world.v) - py, VertexGetX(world.v) - px);
        VertexHolder centre(VertexNewEx(px, py, pz));
        if (!centre.v) return;
        MatrixHolder turn(MatrixRotateZEx(nullptr, toPoint - toTarget, centre.v));
        // The turn is tried on a copy, because the tilt axis is the x axis after the turn. The
        // real camera is touched only once both rotations are known, so the early returns cannot
        // leave it half turned.
        CameraStruct* turned = CameraCopyEx(camera);
        CameraRotate(turned, turn.m);
        MatrixHolder turnedFrame(CameraGetMatrix(turned));
        VertexHolder axis(CameraGetXVector(turned));
        CameraDispose(&turned);
        VertexHolder seen(VertexNewFromEx(world.v));
        if (!seen.v || !axis.v || !turnedFrame.m) return;
        VertexTransform(seen.v, turnedFrame.m);
        if (VertexGetZ(seen.v) == 0.0) return;
        const double tilt = -std::atan(VertexGetY(seen.v) / VertexGetZ(seen.v));
        VertexHolder second(VertexNewEx(px + VertexGetX(axis.v), py + VertexGetY(axis.v), pz + VertexGetZ(axis.v)));
        if (!second.v || !std::isfinite(tilt)) return;
        MatrixHolder lift(MatrixRotateAxis(centre.v, second.v, tilt));
        if (!turn.m || !lift.m) return;
        // Both rotations are joined into one matrix so that the camera is changed in a single
        // step.
        MatrixHolder both(MatrixMatrixMultiplyEx(lift.m, turn.m));
        CameraRotate(camera, both.m);
        return;
    }
    const double z = VertexGetZ(dir.v);
    if (z == 0.0) return;
    const double c = VertexGetX(dir.v) / z, d = VertexGetY(dir.v) / z;
    const double e = std::sqrt(c * c + d * d);
    // The point already lies on the line of sight, so there is no direction to roll to and nothing
    // to turn.
    if (!(e > 1e-7) || !std::isfinite(e)) return;
    // Rolls the camera so that the point lies along one axis, turns once, then rolls back. A
    // direction of (3, 4, -10) gives c -0.3, d -0.4 and e 0.5: a roll of about 53.1 degrees and a
    // turn of about 26.6.
    const double roll = std::atan2(-d, -c);
    CameraTurnOverZ(camera, -roll);
    CameraTurnOverYCentered(camera, std::atan(e));
    CameraTurnOverZ(camera, roll);
}

// ---- drags ---------------------------------------------------------------------------------------

void CSmPreviewViewer::PanBy(double a, double b) {
    if (!m_viewport || !Finite(a, b)) return;
    if (ViewportIsPaperSpace(m_viewport) || !ViewportIsModelSpace(m_viewport)) {
        const ExtentsStruct* e = ViewportGetExtents(m_viewport);
        if (!ExtentsValid(e)) return;
        const double cx = (ExtentsGetX1(e) + ExtentsGetX2(e)) / 2, cy = (ExtentsGetY1(e) + ExtentsGetY2(e)) / 2;
        // The offset is so small beside the centre's coordinates that adding it changes nothing,
        // so the redraw is spared.
        if (cx + a == cx && cy + b == cy) return;
        ZoomAround(cx + a, cy + b, 1.0);
    } else {
        CameraStruct* camera = ViewportGetCamera(m_viewport);
        if (!camera) camera = CameraNewEx(nullptr, 0);
        CameraMoveX(camera, a);
        CameraMoveY(camera, b);
        ViewportSetCamera(m_viewport, camera);
        UpdateCamera();
        KVWViewUpdateCameraTargetPoint(m_viewport, 0);
    }
    Redraw();
}

void CSmPreviewViewer::PanDrag(double x0, double y0, double x1, double y1) {
    // Done once, when a pan begins after some other action, and not at each mouse step.
    if (m_dragMode != SM_DRAG_PAN) {
        KVWViewUpdateCameraTargetPoint(m_viewport, 0);
        KVWViewUpdateCameraTargetPoint(m_viewport, 1);
    }
    m_dragMode = SM_DRAG_PAN;
    // The view moves against the mouse, so the graphic follows it: a drag 5 to the right shifts
    // the view 5 to the left.
    PanBy(-(x1 - x0), -(y1 - y0));
}

void CSmPreviewViewer::SpinDrag(double x0, double y0, double x1, double y1) {
    m_dragMode = SM_DRAG_SPIN;
    CameraStruct* camera = m_viewport ? ViewportGetCamera(m_viewport) : nullptr;
    // The angle swept around the view's origin: from (1, 0) to (0, 1) it is a quarter turn.
    // Crossing the negative x axis makes the difference jump by a full turn, which leaves the
    // resulting rotation the same.
    const double angle = std::atan2(y1, x1) - std::atan2(y0, x0);
    if (!camera || !std::isfinite(angle)) return;
    CameraTurnOverZ(camera, angle);
    UpdateCamera();
    Redraw();
}

// Turns the camera around its target: sideways movement about a vertical axis, up and down
// movement about the camera's x axis.
void CSmPreviewViewer::OrbitDrag(double x0, double y0, double x1, double y1) {
    if (m_dragMode != SM_DRAG_ORBIT) {
        KVWViewUpdateCameraTargetPoint(m_viewport, 0);
        KVWViewUpdateCameraTargetPoint(m_viewport, 1);
    }
    m_dragMode = SM_DRAG_ORBIT;
    CameraStruct* camera = m_viewport ? ViewportGetCamera(m_viewport) : nullptr;
    double w, h;
    SizeOf(ViewportGetExtents(m_viewport), w, h);
    const double span = std::max(w, h);
    if (!camera || !(span > 0.0) || !std::isfinite(span)) return;
    // Scales the drag to the view, so the feel does not depend on the zoom: across the larger
    // visible side it makes 5 radians. With a span of 50, a drag of 10 turns by 1 radian, about 57
    // degrees.
    const double s = 5.0 / span;
    const double dx = x1 - x0, dy = y1 - y0;
    if (!Finite(s * dx, s * dy)) return;
    MatrixHolder frame(CameraGetMatrix(camera));
    // While z is up on the screen, the turn goes about the world's vertical through the target,
    // which keeps the model from leaning. In other views the camera's own y axis takes its place.
    if (frame.m && ZAxisUp(frame.m)) {
        VertexHolder centre(VertexNewEx(CameraGetPointX(camera), CameraGetPointY(camera), CameraGetPointZ(camera)));
        MatrixHolder turn(centre.v ? MatrixRotateZEx(nullptr, -s * dx, centre.v) : nullptr);
        if (turn.m) CameraRotate(camera, turn.m);
    } else {
        CameraTurnOverYNotCentered(camera, -s * dx);
    }
    CameraTurnOverXNotCentered(camera, s * dy);
    UpdateCamera();
    Redraw();
}
