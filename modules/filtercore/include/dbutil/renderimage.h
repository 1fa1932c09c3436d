// A drawing drawn into an image file, band by band: the loop over RenderDrawingBand through which
// gxhost's render and chart write their pictures.
#pragma once

#include "dbutil/dbapiadd.h"
#include "gxpng.h"

#include <functional>
#include <string>

// What to draw and where: the active space of `drawing` (with `whereTheDrawingIs`, paper space also
// when model space is empty and paper space holds the drawing: RenderSpaceIsPaper) at width x height
// pixels into `path` through `writer` (not yet open). An empty space gives a picture of the background
// colour.
struct RenderImageRequest {
    AppStruct* app = nullptr;
    DrawingStruct* drawing = nullptr;
    std::string path;
    unsigned width = 0;
    unsigned height = 0;
    bool shaded = false; // through the active viewport's render scene
    // A picture of the drawing as a whole (gxhost's render) rather than of the space the user chose.
    bool whereTheDrawingIs = false;
    // Told the share of the height done, in percent, after each band (may be empty).
    std::function<void(int)> progress;
};

// Whether a render of the drawing draws its paper space: the active one, or model space holds no
// graphic while paper space holds some.
bool RenderSpaceIsPaper(DrawingStruct* drawing);

// Opens the writer on the path, hands it the bands top down and finishes it. Empty on success, else
// why in words (the writer's reason, or that the drawing could not be drawn); the writer then holds no
// file.
std::string RenderDrawingImage(const RenderImageRequest& request, gx::ImageWriter& writer);
