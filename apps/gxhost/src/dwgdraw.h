// Pictures of the DWG object framework's drawings: every entity of model space drawn through its
// worldDraw, fitted into an image and painted through the platform's GDI.
#pragma once

#include "dwgobj/database.h"
#include "dwgobj/gi.h"

#include <windows.h>

#include <string>

namespace gxhost {

// The primitives of model space's entities in the order the space holds them. An entity whose drawing
// throws is left out, its handle and the error added to `failures` (one line each).
void RecordModelSpace(OdDbDatabase* db, OdGiRecordingDraw& draw, std::string* failures);

// The recorded primitives seen from above, in the box (x1, y1)-(x2, y2) of the world, painted into a
// new 24-bit DIB section of width x height pixels on white (freed with DeleteObject); null when GDI
// refuses. Colours by layer take the layer's colour in the drawing; by block and index 7 (white) are
// black. A polyline that falls on one pixel is a dot of 3 x 3 pixels.
HBITMAP PaintPrimitives(OdDbDatabase* db, const OdGiRecordingDraw& draw, double x1, double y1, double x2, double y2,
                        int width, int height);

} // namespace gxhost
