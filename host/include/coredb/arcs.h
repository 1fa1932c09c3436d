// Arcs and ellipses (kind 2). An arc lies in the plane z = its centre's z: the point at parameter t
// is centre + r1 (cos t cos rot, cos t sin rot) + r2 (-sin t sin rot, sin t cos rot), for t from the
// start to the end parameter (counter-clockwise). A closed arc is a whole circle or ellipse.
#pragma once

#include "coredb.h"

// The arc record of ArcGetCRRSERotF (96 bytes).
struct ArcRecord {
    double cx, cy;     // centre
    double sx, sy;     // start point
    double ex, ey;     // end point
    double r1, r2;     // primary and secondary radius
    double start, end; // start and end parameter (radians), end > start
    double rotation;   // angle of the primary axis (radians)
    LONG flags;        // direction: ARC_FLAG_CLOCKWISE, or 0 for counter-clockwise
    LONG closed;       // non-zero: a whole circle or ellipse
    double cz;         // height of the arc's plane (the centre's z): the arc is parallel to z = 0
};

enum : LONG {
    ARC_FLAG_CLOCKWISE = 0x1, // the parameter range runs clockwise (never so for the stand-in's arcs)
};

extern "C" {

// Non-zero when an arc graphic sweeps a full turn (a circle or a whole ellipse).
GX_API int ArcIsComplete(GraphicStruct* graphic);
// The centre of an arc graphic in its own coordinates (any pointer may be null); 0, with the outputs
// untouched, for anything but an arc with geometry.
GX_API int ArcGetCenter(GraphicStruct* graphic, double* x, double* y, double* z);
// The major radius of an arc graphic (the larger of its two radii: a circle's radius); 0 for anything
// but an arc with geometry.
GX_API double ArcGetMajor(GraphicStruct* graphic);
// Fills the record with the arc as seen through `matrix` (null: in the arc's own coordinates); the
// arc's own matrix is not applied. A matrix that shears or mirrors the arc gives the principal axes
// and a counter-clockwise parameter range. Non-zero for an arc graphic with geometry.
GX_API int ArcGetCRRSERotF(GraphicStruct* graphic, const MatrixStruct* matrix, ArcRecord* record);
// Setters: a circle; a circular arc; an elliptical arc; a rotated elliptical arc. A sweep of a full
// turn or more, or of none (equal start and end), makes a closed arc. Non-zero on success; 0 for other kinds,
// radii that are not positive finite numbers, or parameters that are not finite.
GX_API int ArcSetXYR(GraphicStruct* graphic, double x, double y, double z, double r, int reserved = 0);
GX_API int ArcSetXYRSE(GraphicStruct* graphic, double x, double y, double z, double r, double start,
                       double end, int reserved = 0);
GX_API int ArcSetXYRRSE(GraphicStruct* graphic, double x, double y, double z, double r1, double r2,
                        double start, double end, int reserved = 0);
GX_API int ArcSetXYRRSERot(GraphicStruct* graphic, double x, double y, double z, double r1, double r2,
                           double start, double end, double rotation, int reserved = 0);

} // extern "C"
