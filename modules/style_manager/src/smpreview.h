// The style preview: a child window that shows one preview graphic in a private viewport with its own
// camera, from standard directions or rendered, with click zooms and drag navigation.
#pragma once

#include <afxwin.h>
#include <coredb.h>

struct RenderSceneStruct;
class CSmPreview;

// Commands of the view menu: standard views and render modes share one number space.
enum : int {
    SM_VIEW_WORLD_PLAN = 1,
    SM_VIEW_LEFT = 4,
    SM_VIEW_FRONT = 5,
    SM_VIEW_RIGHT = 6,
    SM_VIEW_BOTTOM = 7,
    SM_VIEW_BACK = 8,
    SM_VIEW_ISO_SW = 9,
    SM_VIEW_ISO_SE = 10,
    SM_VIEW_ISO_NE = 11,
    SM_VIEW_ISO_NW = 12,
    SM_RENDER_WIREFRAME = 23,
    SM_RENDER_DRAFT = 24,
    SM_RENDER_HIDDEN_LINE = 25,
    SM_RENDER_QUALITY = 26,
};

// Drag modes: the last drag or zoom performed.
enum : int {
    SM_DRAG_NONE = 0,
    SM_DRAG_PAN = 1,
    SM_DRAG_SPIN = 2,
    SM_DRAG_ORBIT = 3,
    SM_DRAG_ZOOM = 5,
};

// The pen colour a rendered mode gives the graphic (swapped back on return to wireframe).
constexpr COLORREF SM_RENDER_PEN_COLOUR = 0x0096FF;

// The work of the preview window: the graphic, the viewport and camera, the render scene and the
// mouse state.
class CSmPreviewViewer {
public:
    explicit CSmPreviewViewer(CSmPreview* window);
    ~CSmPreviewViewer();
    CSmPreviewViewer(const CSmPreviewViewer&) = delete;
    CSmPreviewViewer& operator=(const CSmPreviewViewer&) = delete;

    // Shows `graphic` (taken over; null: none) from view kind `viewKind` in render mode `mode`; with
    // `reapply` the same graphic goes through wireframe and back to its mode.
    void SetGraphic(GraphicStruct* graphic, int viewKind, int mode, BOOL reapply);
    // Paints the window; `duringRender` is 1 while a render scene renders into it.
    void Paint(int duringRender);
    void SetRenderMode(int mode, BOOL redraw);
    // Camera defaults (render types) and the viewport's perspective data after a camera change.
    void UpdateCamera();
    // A command of the view menu: a standard view (fitted, without redraw) or a render mode.
    void SetStandardView(int command);
    // Fits the view to the graphic.
    void ZoomExtents(BOOL redraw);
    // The view menu at a client point; the chosen command is applied and the window redrawn.
    void ShowViewMenu(POINT point);
    void OnMouse(int x, int y, UINT message, UINT keyFlags, DWORD time);
    // The zoom factor k, or 1 (with a warning beep) when it passes the zoom limits.
    double CheckZoomLimit(double k);
    // Zooms by k about a client point and moves the cursor to the centre; 0 outside the client area.
    int ZoomAtPoint(int x, int y, double k);
    // Zooms by k about the view point (a, b).
    void ZoomAround(double a, double b, double k);
    // Turns the camera so that it looks towards `point` (a view direction).
    static void AimCameraAt(CameraStruct* camera, const VertexStruct* point);
    // Moves the view by (a, b) view units.
    void PanBy(double a, double b);
    // The drags, from the last point to (x1, y1) in view coordinates.
    void PanDrag(double x0, double y0, double x1, double y1);
    void SpinDrag(double x0, double y0, double x1, double y1);
    void OrbitDrag(double x0, double y0, double x1, double y1);
    // WM_SIZE: the next paint refits a graphic that asks for it.
    void OnResized() { m_resized = 1; }

    GraphicStruct* GetGraphic() const { return m_graphic; }
    ViewportStruct* GetViewport() const { return m_viewport; }
    int GetRenderMode() const { return m_renderMode; }
    int GetDragMode() const { return m_dragMode; }
    bool IsWireframe() const { return m_wireframe; }
    bool PenSwapped() const { return m_penSwapped; }
    bool NeedsSetup() const { return m_needsSetup; }
    RenderSceneStruct* GetRenderScene() const { return m_scene; }
    COLORREF GetSavedPenColour() const { return m_savedPen; }

private:
    bool HasValidExtents();
    void Redraw();
    // Swaps the graphic's pen colour with the saved one (the rendered colour comes in or goes out).
    void SwapPenColour();
    // Detaches and disposes the render scene and clears the viewport's rendered flag.
    void DropScene();
    // The first paint of a graphic: its extents, the device, the preview flag and the view kind's view.
    void SetUpView(HDC dc);
    void ClearClickFlags();
    static bool ZAxisUp(const MatrixStruct* cameraMatrix);

    GraphicStruct* m_graphic = nullptr;
    LONG m_resized = 0;
    CSmPreview* m_window = nullptr;
    ViewportStruct* m_viewport = nullptr;
    LONG m_viewKind = SM_VIEW_WORLD_PLAN;
    bool m_needsSetup = true;
    LONG m_dragMode = SM_DRAG_NONE;
    LONG m_lastX = -1;
    LONG m_lastY = -1;
    BYTE m_middlePressed = 0;
    BYTE m_leftPressed = 0;
    BYTE m_leftShiftPressed = 0;
    BYTE m_rightPressed = 0;
    bool m_wireframe = true;
    bool m_renderPending = false;
    RenderSceneStruct* m_scene = nullptr;
    LONG m_renderMode = SM_RENDER_WIREFRAME;
    bool m_painting = false;
    COLORREF m_savedPen = SM_RENDER_PEN_COLOUR;
    bool m_penSwapped = false; // the graphic shows the rendered pen colour
};

// The preview window (control 106 of the information panel).
class CSmPreview : public CWnd {
public:
    CSmPreview();
    ~CSmPreview() override;

    // Creates the window as a bordered child of `parent` over `rect` with the control id.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Forwards to the viewer (a graphic passed while there is no window is disposed).
    void SetGraphic(GraphicStruct* graphic, int viewKind, int mode, BOOL reapply);
    int GetRenderMode() const;
    CSmPreviewViewer* GetViewer() const { return m_viewer; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CSmPreviewViewer* m_viewer = nullptr;
};
