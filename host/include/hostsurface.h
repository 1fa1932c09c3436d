// The host's surface object: the in-process class that the automation Graphic aggregates and hands
// out as its Surface. It works on the surface graphic of its outer Graphic (found through the
// outer's _Handle) and records every call of its operations, for the host's own tests.
#pragma once

#include "coredb.h"

#include <objbase.h>
#include <oaidl.h>

#include <vector>

DEFINE_GUID(CLSID_HostSurface, 0x6A481810, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(IID_IHostSurface, 0x6A481153, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);

// The operations after IDispatch's, in this order. The counts answer 0 for an outer graphic that is
// no surface.
struct IHostSurface : public IDispatch {
    STDMETHOD(get_VertexCount)(LONG* count) PURE;            // 1
    STDMETHOD(get_FacetCount)(LONG* count) PURE;             // 2
    STDMETHOD(get_NormalCount)(LONG* count) PURE;            // 3
    STDMETHOD(HealNormals)(LONG* changed) PURE;              // 4: G3SurfaceEngine::HealNormals
    STDMETHOD(Triangulate)(LONG* facets) PURE;               // 5: G3SurfaceEngine::Triangulate
    STDMETHOD(Update)(LONG level) PURE;                      // 6: G3SurfaceEngine::Update
    STDMETHOD(get_EdgeCount)(LONG* count) PURE;              // 7: the sides of all facets
    STDMETHOD(get_VisibleEdgeCount)(LONG* count) PURE;       // 8
    // 9: marks the surface as one whose geometry is its shell's (non-zero) or its own (0); the mark
    // is what HostSurfaceGetMark answers.
    STDMETHOD(MarkShellSource)(LONG fromShell) PURE;
};

// One recorded call: the operation's number (1 to 9), its 32-bit argument (0 for those without one)
// and the outer's graphic (null when the outer has none).
struct HostSurfaceCall {
    int operation;
    LONG argument;
    GraphicStruct* graphic;
};

// Registers the class with the platform's activation (calls nest: the last revoke removes it).
GX_API void HostRegisterSurfaceClass();
GX_API void HostRevokeSurfaceClass();
// The calls recorded since the last clear.
GX_API std::vector<HostSurfaceCall> HostSurfaceCalls();
GX_API void HostSurfaceClearCalls();
// The mark operation 9 left on a graphic (0 when none).
GX_API LONG HostSurfaceGetMark(GraphicStruct* graphic);
