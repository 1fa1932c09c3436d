// Rendering a drawing into a device-independent bitmap, whole or band by band, through a temporary
// host viewport; the fit of the drawing's extents to the image and the plan of the bands.
#include "dbutil/dbapiadd.h"

#include <coredb/redraw.h>
#include <tracelib.h>

#include <gxwin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

bool FitExtentsToPixels(double& x1, double& y1, double& x2, double& y2, double width, double height) {
    if (!(width >= 1) || !(height >= 1) || !std::isfinite(width) || !std::isfinite(height)) return false;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
    double w = x2 - x1;
    double h = y2 - y1;
    if (!std::isfinite(w) || !std::isfinite(h)) return false;
    if (w <= 0 && h <= 0) {
        // One point (or a box turned inside out): one drawing unit about its centre.
        const double cx = x1 + w / 2, cy = y1 + h / 2;
        x1 = cx - 0.5;
        x2 = cx + 0.5;
        y1 = cy - 0.5;
        y2 = cy + 0.5;
        w = h = 1;
    }
    if (h / height < w / width) {
        const double grown = height * w / width;
        const double cy = (y1 + y2) / 2;
        y1 = cy - grown / 2;
        y2 = cy + grown / 2;
        h = grown;
    } else {
        const double grown = width * h / height;
        const double cx = (x1 + x2) / 2;
        x1 = cx - grown / 2;
        x2 = cx + grown / 2;
        w = grown;
    }
    x1 -= w / 100;
    x2 += w / 100;
    y1 -= h / 100;
    y2 += h / 100;
    return std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2);
}

int PlanBandHeight(int64_t width, int64_t totalHeight, int64_t pixelLimit, double* divisor) {
    if (width < 1 || totalHeight < 1 || width > pixelLimit) return 0;
    if (width * totalHeight <= pixelLimit) {
        if (divisor != nullptr) *divisor = 1.5;
        return static_cast<int>(totalHeight);
    }
    // The divisors run 1.5, 2.5, 3.5 ...: start a little before the first one that fits, so a limit
    // of a few rows does not step through millions of them.
    const auto total = static_cast<double>(totalHeight);
    const int64_t rows = pixelLimit / width; // at least 1
    const double estimate = std::floor(total / static_cast<double>(rows + 1) - 1.5) - 1;
    int64_t k = estimate > 0 ? static_cast<int64_t>(estimate) : 0;
    auto band = [&](int64_t step) { return static_cast<int64_t>(total / (1.5 + static_cast<double>(step))); };
    while (band(k) > rows) ++k;
    if (divisor != nullptr) *divisor = 2.5 + static_cast<double>(k);
    return static_cast<int>(band(k) < 1 ? 1 : band(k));
}

void CameraSetFromDrawing(CameraStruct* camera, DrawingStruct* drawing) {
    TableStruct* vars = DrawingGetTableEx(drawing, DRAWING_TABLE_VARIABLES);
    VertexStruct* position = VertexNewEx();
    VertexStruct* target = VertexNewEx();
    VertexStruct* up = VertexNewEx();
    TableGetVertexVar(vars, DRAWING_VAR_CAMERA_POSITION, position);
    TableGetVertexVar(vars, DRAWING_VAR_CAMERA_TARGET, target);
    const bool hasUp = TableGetVertexVar(vars, DRAWING_VAR_CAMERA_UP, up) != 0;
    CameraSetParameters(camera, position, target, hasUp ? up : nullptr);
    VertexDispose(&up);
    VertexDispose(&target);
    VertexDispose(&position);
}

// The memory context and the 24-bit DIB section a render draws on. RenderViewToBitmap makes one for its
// picture; the bands of an image share one while their size stays, so that neither the bitmap nor the
// drawing surface that comes with it is made afresh for every band.
struct RenderBandCanvas {
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr; // what the context held before the bitmap; null while it is not selected
    int width = 0;
    int rows = 0;
    // The DIB last made of the bitmap for the caller, and its header as made.
    HGLOBAL dib = nullptr;
    BITMAPINFOHEADER dibHeader{};

    RenderBandCanvas() = default;
    ~RenderBandCanvas() { Release(); }
    RenderBandCanvas(const RenderBandCanvas&) = delete;
    RenderBandCanvas& operator=(const RenderBandCanvas&) = delete;

    // The bitmap deselected and deleted, the context deleted.
    void Release() {
        if (memory != nullptr) {
            if (previous != nullptr) SelectObject(memory, previous);
            DeleteDC(memory);
        }
        if (bitmap != nullptr) DeleteObject(bitmap);
        memory = nullptr;
        bitmap = nullptr;
        previous = nullptr;
        width = rows = 0;
    }

    // A width x rows bitmap selected into a context compatible with `screen`: the one held when it has
    // that size, else a new one, the old one let go first. False when one cannot be had.
    bool Ready(HDC screen, int w, int h) {
        if (previous != nullptr && width == w && rows == h) return true;
        Release();
        memory = CreateCompatibleDC(screen);
        if (memory == nullptr) return false;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h; // bottom-up
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr) return false;
        previous = SelectObject(memory, bitmap);
        if (previous == nullptr) return false;
        width = w;
        rows = h;
        return true;
    }

    // The bitmap handed over, deselected (its pixels in its rows); the context is deleted.
    HBITMAP Take() {
        if (previous != nullptr) SelectObject(memory, previous);
        previous = nullptr;
        HBITMAP taken = std::exchange(bitmap, nullptr);
        Release();
        return taken;
    }

    // The bitmap as a packed DIB: `last` (the caller's last one, null for none) refilled when it is the
    // DIB made here for a bitmap of this size, else freed and a new one made (DibFromBitmap). Null when
    // none can be had.
    HGLOBAL Dib(HGLOBAL last) {
        if (last != nullptr && last == dib && Refill(last)) return last;
        if (last != nullptr) GlobalFree(last);
        dib = nullptr;
        HGLOBAL made = nullptr;
        if (DibFromBitmap(bitmap, 0, 0, 0, &made) == nullptr) return nullptr;
        if (const void* header = GlobalLock(made)) {
            std::memcpy(&dibHeader, header, sizeof dibHeader);
            GlobalUnlock(made);
            dib = made;
        }
        return made;
    }

private:
    // The bitmap's rows into a DIB made for a bitmap of its size (its header written back as made);
    // false, leaving it, when the sizes differ.
    bool Refill(HGLOBAL target) {
        DIBSECTION section{};
        if (!gx::FlushBitmap(bitmap, &section)) return false;
        const BITMAP& bm = section.dsBm;
        const size_t stride = (size_t(bm.bmWidth) * 3 + 3) & ~size_t{3};
        if (bm.bmBits == nullptr || bm.bmBitsPixel != 24 || size_t(bm.bmWidthBytes) != stride ||
            dibHeader.biWidth != bm.bmWidth || dibHeader.biHeight != bm.bmHeight ||
            GlobalSize(target) != sizeof dibHeader + stride * size_t(bm.bmHeight))
            return false;
        auto* out = static_cast<BYTE*>(GlobalLock(target));
        if (out == nullptr) return false;
        std::memcpy(out, &dibHeader, sizeof dibHeader);
        // Row by row, as DibFromBitmap copies them: the padding stays as it was made.
        const auto* in = static_cast<const BYTE*>(bm.bmBits);
        const size_t bytes = size_t(bm.bmWidth) * 3;
        for (size_t y = 0; y < size_t(bm.bmHeight); ++y)
            std::memcpy(out + sizeof dibHeader + y * stride, in + y * stride, bytes);
        GlobalUnlock(target);
        return true;
    }
};

namespace {

// What a render changes and must give back on every path: the drawing's render setting (variable
// 20579), the temporary viewport, extents and camera, the device contexts and the bitmap's selection.
class RenderSession {
public:
    explicit RenderSession(DrawingStruct* drawing) : m_drawing(drawing) {
        m_vars = DrawingGetTableEx(drawing, DRAWING_TABLE_VARIABLES);
        m_hadSetting = TableGetIntVar(m_vars, DRAWING_VAR_RENDER_SETTING, &m_setting) != 0;
        TableSetIntVar(m_vars, DRAWING_VAR_RENDER_SETTING, 0);
        m_active = DrawingGetActiveViewport(drawing);
    }
    ~RenderSession() {
        if (m_screen != nullptr && m_releaseScreen) ReleaseDC(m_screenWindow, m_screen);
        if (m_active != nullptr) ViewportSetDrawing(m_active, m_drawing);
        ExtentsDispose(&m_extents);
        ViewportDispose(&m_viewport);
        if (m_hadSetting) TableSetIntVar(m_vars, DRAWING_VAR_RENDER_SETTING, m_setting);
    }
    RenderSession(const RenderSession&) = delete;
    RenderSession& operator=(const RenderSession&) = delete;

    // Steps up to the fitted extents: the temporary viewport with the active viewport's and the
    // drawing's display settings, its camera in model space, a device context to be compatible with,
    // and the extents of what it draws of the drawing fitted to width x height. False when one of them
    // cannot be had.
    // `fitted` (x1, y1, z1, x2, y2, z2), when given, are the fitted extents of an earlier band of the
    // same image: the drawing is not measured again.
    // With `emptyIsGround`, a space with nothing to measure is drawn as a unit square of background.
    bool Prepare(int /*redrawFlags*/, int useViewExtents, int useRenderScene, double width, double height,
                 const double* fitted = nullptr, bool emptyIsGround = false) {
        m_viewport = ViewportNewEx(nullptr, 0);
        if (m_viewport == nullptr) return false;
        ViewportSetMultiView(m_viewport, 0);
        DWORD display = ViewportGetDisplayFlags(m_viewport) & ~DWORD{VIEWPORT_DISPLAY_FILLS};
        if (m_active != nullptr)
            display = (display & ~DWORD{VIEWPORT_DISPLAY_LINE_WIDTHS}) |
                      (ViewportGetDisplayFlags(m_active) & VIEWPORT_DISPLAY_LINE_WIDTHS);
        if (DrawingGetDisplayFlags(m_drawing) & DRAWING_DISPLAY_FILLS) display |= VIEWPORT_DISPLAY_FILLS;
        ViewportSetDisplayFlags(m_viewport, display);
        GraphicStruct* root = DrawingGetSpaceMode(m_drawing) != 0 ? DrawingGetModelRoot(m_drawing)
                                                                   : DrawingGetPaperRoot(m_drawing);
        GraphicSetExtentsDirty(root, 1);
        m_model = DrawingGetSpaceMode(m_drawing) != 0;
        ViewportSetSpaceMode(m_viewport, DrawingGetSpaceMode(m_drawing));
        if (m_model) SetCamera(useRenderScene);

        if (m_active != nullptr) {
            m_screen = ViewportGetDC(m_active);
            if (m_screen == nullptr) m_screenWindow = ViewportGetWindow(m_active);
        }
        if (m_screen == nullptr) {
            m_screen = GetDC(m_screenWindow);
            m_releaseScreen = m_screen != nullptr;
        }

        m_extents = ExtentsNewEx();
        if (m_extents == nullptr) return false;
        if (fitted != nullptr) {
            m_x1 = fitted[0], m_y1 = fitted[1], m_z1 = fitted[2];
            m_x2 = fitted[3], m_y2 = fitted[4], m_z2 = fitted[5];
            return true;
        }
        const ExtentsStruct* activeExtents = m_active != nullptr ? ViewportGetExtents(m_active) : nullptr;
        if (useViewExtents && activeExtents != nullptr) {
            ExtentsCopyFrom(m_extents, activeExtents);
        } else {
            GraphicGetDrawnExtents(root, m_extents, ViewportGetMatrix(m_viewport));
            if (!ExtentsValid(m_extents) && activeExtents != nullptr) ExtentsCopyFrom(m_extents, activeExtents);
        }
        if (!ExtentsValid(m_extents)) {
            if (!emptyIsGround) return false;
            ExtentsSet(m_extents, 0, 0, 0, 1, 1, 0);
        }
        m_x1 = ExtentsGetX1(m_extents);
        m_y1 = ExtentsGetY1(m_extents);
        m_x2 = ExtentsGetX2(m_extents);
        m_y2 = ExtentsGetY2(m_extents);
        m_z1 = ExtentsGetZ1(m_extents);
        m_z2 = ExtentsGetZ2(m_extents);
        return FitExtentsToPixels(m_x1, m_y1, m_x2, m_y2, width, height);
    }

    // Renders rows [lower, upper) of the fitted extents' height (fractions, 0 the bottom) into the
    // canvas's DIB section of width x rows pixels (made when it has another size), on the background
    // colour; the bitmap stays selected in the canvas's context. `index` (null: none) keeps where the
    // drawing's graphics lie from one band of an image to the next.
    bool Render(RenderBandCanvas& canvas, int flags, int width, int rows, double lower, double upper,
                RedrawIndexStruct* index = nullptr) {
        const double height = m_y2 - m_y1;
        const double y1 = lower <= 0 ? m_y1 : m_y1 + height * lower;
        const double y2 = upper >= 1 ? m_y2 : m_y1 + height * upper;
        RECT rect{0, 0, width, rows};
        ViewportSetLOGPIXELSX(m_viewport, static_cast<int>(std::sqrt(double(width) * width + double(rows) * rows) / 12));
        ViewportSetRect(m_viewport, &rect);
        if (!ViewportSetExtentsEx(m_viewport, m_x1, y1, m_z1, m_x2, y2, m_z2,
                                  m_model ? VIEWPORT_EXTENTS_MODEL : VIEWPORT_EXTENTS_PAPER))
            return false;
        if (m_model) ViewportNormalizeEx(m_viewport);

        if (!canvas.Ready(m_screen, width, rows)) return false;
        HDC memory = canvas.memory;
        ViewportSetDrawing(m_viewport, m_drawing);
        ViewportSetRedrawIndex(m_viewport, index);
        HBRUSH ground = CreateSolidBrush(ViewportGetBackgroundColor(m_viewport));
        if (ground == nullptr) return false;
        // The context as it is now comes back after the drawing, for the next band.
        const int level = SaveDC(memory);
        HGDIOBJ brush = SelectObject(memory, ground);
        PatBlt(memory, 0, 0, width, rows, PATCOPY);
        SelectObject(memory, brush);
        DeleteObject(ground);

        ViewportSetGDIStuff(m_viewport, m_screenWindow, memory, m_active ? ViewportGetMapMode(m_active) : MM_TEXT);
        if (m_scene != nullptr) {
            RenderScene();
        } else {
            ViewportAttachDC(m_viewport, memory);
            DrawingRedraw(m_drawing, m_viewport, &rect, flags == 1 ? 1 | 4 : flags, 0, 0);
            ViewportDetachDC(m_viewport);
        }
        GdiFlush();
        if (level > 0) RestoreDC(memory, level);
        return true;
    }

    // The fitted extents: x1, y1, z1, x2, y2, z2.
    void Fitted(double out[6]) const {
        const double values[6] = {m_x1, m_y1, m_z1, m_x2, m_y2, m_z2};
        std::copy(values, values + 6, out);
    }

private:
    // The viewport's camera from the drawing's view variables: its own camera, else a copy of the
    // active viewport's when a render scene is asked for and the active viewport has both (the render
    // path), else a new one.
    void SetCamera(int useRenderScene) {
        CameraStruct* camera = ViewportGetCamera(m_viewport);
        if (camera == nullptr) {
            CameraStruct* active = m_active != nullptr ? ViewportGetCamera(m_active) : nullptr;
            RenderSceneStruct* scene = m_active != nullptr ? ViewportGetRenderScene(m_active) : nullptr;
            if (useRenderScene && active != nullptr && scene != nullptr) {
                camera = CameraCopyEx(active);
                m_scene = scene;
            } else {
                camera = CameraNewEx(nullptr, 0);
            }
            if (camera == nullptr) return;
            ViewportSetCamera(m_viewport, camera);
        }
        CameraSetFromDrawing(camera, m_drawing);
        ViewportSetMatrix(m_viewport, CameraGetMatrix(camera));
    }

    // The active viewport's render scene draws, with background rendering off while it does.
    void RenderScene() {
        const int allowed = RenderGetAllowBkRender(m_scene);
        if (allowed) RenderSetAllowBkRender(m_scene, 0);
        if (g_bKVDebugEnable && RenderGetBusy(m_scene))
            KVDebugLine(__FILE__, __LINE__, "RenderViewToBitmap: the render scene is busy; rendering anyway");
        RenderSceneBeginRender(m_scene, m_viewport, m_drawing);
        RenderSceneDoRender(m_scene);
        RenderSceneEndRender(m_scene);
        if (allowed) RenderSetAllowBkRender(m_scene, 1);
    }

    DrawingStruct* m_drawing;
    TableStruct* m_vars = nullptr;
    int m_setting = 0;
    bool m_hadSetting = false;
    ViewportStruct* m_active = nullptr;
    ViewportStruct* m_viewport = nullptr;
    RenderSceneStruct* m_scene = nullptr;
    bool m_model = true;
    HWND m_screenWindow = nullptr;
    HDC m_screen = nullptr;
    bool m_releaseScreen = false;
    ExtentsStruct* m_extents = nullptr;
    double m_x1 = 0, m_y1 = 0, m_z1 = 0, m_x2 = 0, m_y2 = 0, m_z2 = 0;
};

} // namespace

HBITMAP RenderViewToBitmap(DrawingStruct* drawing, int redrawFlags, int useViewExtents, int useRenderScene,
                           void* /*unused*/, int width, int height) {
    if (drawing == nullptr || width < 1 || height < 1) return nullptr;
    RenderBandCanvas canvas;
    RenderSession session(drawing);
    if (!session.Prepare(redrawFlags, useViewExtents, useRenderScene, width, height)) return nullptr;
    if (!session.Render(canvas, redrawFlags, width, height, 0, 1)) return nullptr;
    return canvas.Take();
}

int RenderDrawingBand(RenderBandState* state) {
    if (state == nullptr) return 0;
    // The last band's DIB: refilled when this band has its size, else freed.
    struct Last {
        HGLOBAL dib;
        ~Last() {
            if (dib != nullptr) GlobalFree(dib);
        }
    } last{std::exchange(state->dib, nullptr)};
    const int64_t total = state->totalHeight;
    if (state->drawing == nullptr || state->width < 1 || total < 1) return 0;
    if (state->divisor == 0) {
        double divisor = 0;
        const int band = PlanBandHeight(state->width, total, state->pixelLimit, &divisor);
        if (band == 0) return 0;
        state->divisor = divisor;
        state->bandHeight = band;
        state->rowsDone = 0;
        state->percent = 0;
        state->fitted = 0;
        state->index.reset(RedrawIndexNew(), [](RedrawIndexStruct* index) { RedrawIndexDispose(&index); });
    }
    if (state->rowsDone >= total) {
        state->percent = 100;
        return 1;
    }
    // Whole rows: a band starts where the last one ended, counted from the bottom or from the top.
    const int64_t rows = std::min<int64_t>(state->bandHeight, total - state->rowsDone);
    const int64_t bottom = state->direction ? state->rowsDone : total - state->rowsDone - rows;
    state->lower = static_cast<double>(bottom) / static_cast<double>(total);
    state->upper = static_cast<double>(bottom + rows) / static_cast<double>(total);

    // The drawing is measured for the first band; the others take its fitted extents.
    RenderSession session(state->drawing);
    if (!session.Prepare(state->redrawFlags, state->useViewExtents, state->useRenderScene, state->width,
                         static_cast<double>(total), state->fitted ? state->fit : nullptr, true))
        return 0;
    session.Fitted(state->fit);
    state->fitted = 1;
    if (!state->canvas) state->canvas = std::make_shared<RenderBandCanvas>();
    if (!session.Render(*state->canvas, state->redrawFlags, state->width, static_cast<int>(rows),
                        state->lower, state->upper, state->index.get()))
        return 0;
    state->dib = state->canvas->Dib(std::exchange(last.dib, nullptr));
    if (state->dib == nullptr) return 0;
    state->rowsDone += static_cast<int>(rows);
    state->percent = state->rowsDone >= total ? 100 : static_cast<int>(state->rowsDone * int64_t{100} / total);
    // The image is done: its bitmap goes.
    if (state->percent == 100) state->canvas.reset();
    return 1;
}
