// Pictures of the DWG object framework's drawings: every entity of model space drawn through its
// worldDraw, fitted into an image and painted through the platform's GDI.
#pragma once

#include "dwgobj/database.h"
#include "dwgobj/gi.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace gxhost {

// A recording draw that keeps the primitives of layers that are shown: a layer that is off or frozen
// keeps its primitives out (also those of an insert's entities on it).
class ShownLayersDraw : public OdGiRecordingDraw {
public:
    explicit ShownLayersDraw(OdDbDatabase* db) : m_db(db) {}
    // Whether the drawing's layer of the name is shown (one it lacks is).
    bool shown(const OdString& layer) const;

protected:
    void emit(const Shape& shape) override;

private:
    OdDbDatabase* m_db;
    mutable std::vector<signed char> m_shown;  // per layerIndex(): -1 not yet known, 0 hidden, 1 shown
    mutable OdString m_lastLayer;
    mutable bool m_lastKnown = false, m_lastShown = true;
};

// What a picture of model space leaves out: entities on layers that are off or frozen (an insert on
// one counted as one), and entities of kinds without a drawing here, by DXF name; those of a block
// counted once, however often it is inserted.
struct LeftOutOfDrawing {
    long hidden = 0;
    std::map<std::string, long> kinds;
    // " (not drawn: 2 on layers off or frozen, 1 MTEXT, 2 TEXT)", or "" when nothing was left out.
    std::string describe() const;
};

// The primitives of model space's entities in the order the space holds them. An entity whose drawing
// throws is left out, its handle and the error added to `failures` (one line each); what is not drawn
// is told in `leftOut`.
void RecordModelSpace(OdDbDatabase* db, ShownLayersDraw& draw, std::string* failures, LeftOutOfDrawing* leftOut);

// The recorded primitives seen from above, in the box (x1, y1)-(x2, y2) of the world, painted into a
// new 24-bit DIB section of width x height pixels on white (freed with DeleteObject); null when GDI
// refuses. Colours by layer take the layer's colour in the drawing; by block and index 7 (white) are
// black. A polyline that falls on one pixel is a dot of 3 x 3 pixels.
HBITMAP PaintPrimitives(OdDbDatabase* db, const OdGiRecordingDraw& draw, double x1, double y1, double x2, double y2,
                        int width, int height);

} // namespace gxhost
