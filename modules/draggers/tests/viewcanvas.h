// A white bitmap that a drawing's active viewport draws into, for tests that look at the pixels
// tools draw and leave a PNG of them under the build's test-output/draggers.
#pragma once

#include <coredb.h>
#include <coredb/redraw.h>
#include <dibcanvas.h>
#include <gxwin.h>

#include <filesystem>
#include <string>

class ViewCanvas : public gxtest::DibCanvas {
public:
    // The drawing's active viewport shows (x1, y1) - (x2, y2) of the model on w x h pixels.
    ViewCanvas(DrawingStruct* drawing, double x1, double y1, double x2, double y2, int w, int h) : DibCanvas(w, h) {
        ViewportStruct* viewport = DrawingGetActiveViewport(drawing);
        const RECT rect{0, 0, w, h};
        ViewportSetRect(viewport, &rect);
        ViewportSetExtentsEx(viewport, x1, y1, 0, x2, y2, 0, VIEWPORT_EXTENTS_MODEL);
        ViewportSetDrawing(viewport, drawing);
        ViewportSetGDIStuff(viewport, nullptr, dc(), MM_TEXT);
    }
    // Saves the picture as test-output/draggers/NAME of the build folder; answers the path.
    std::string Save(const std::string& name) {
        const std::filesystem::path dir = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "draggers";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / name).string();
        GdiFlush();
        gx::SavePng(bitmap(), path);
        return path;
    }
};
