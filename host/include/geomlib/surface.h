// The host's geometry library (geomlib.h): the surface object of a surface graphic (kind 18), over the
// drawing database's one surface model (coredb/surfaces.h, G3SurfaceEngine).
#pragma once

#include "../coredb.h"

// Bits of a surface object's flag word.
enum : DWORD {
    G3SURFACE_FLAG_CHECKED = 0x8000000, // set by its maker once the surface was brought up to date
};

// The surface object of a surface graphic: a handle standing for the graphic's surface, valid while
// the graphic lives. It is not made or freed on its own.
class GX_API G3Surface {
public:
    // The surface object of a surface graphic; null for another graphic.
    static G3Surface* Of(GraphicStruct* graphic);
    // The graphic whose surface this is.
    GraphicStruct* Graphic();
    // Brings the surface up to date after it was built piece by piece (G3SurfaceEngine::Update); the
    // check level is accepted as the host takes it. Non-zero on success.
    int Update(int level);
    // The flag word (0 for a new surface).
    DWORD GetFlags();
    void SetFlags(DWORD flags);

    G3Surface() = delete;
    G3Surface(const G3Surface&) = delete;
    G3Surface& operator=(const G3Surface&) = delete;
};
