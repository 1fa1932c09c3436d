// Owners of host facets, viewports and extents.
#include "geometry/holders.h"

#include "dbutil/finitevalues.h"

#include <afx.h>

// ---- CHFacet ------------------------------------------------------------------------------------

CHFacet::CHFacet() : m_handle(FacetNewEx()) {
    if (!m_handle) AfxThrowMemoryException();
}

// The assignment disposes of the current handle first, so m_handle must already be null at this
// point.
CHFacet::CHFacet(const CHFacet& other) {
    *this = other.m_handle;
}

CHFacet& CHFacet::operator=(const CHFacet& other) {
    if (this != &other) *this = other.m_handle;
    return *this;
}

CHFacet& CHFacet::operator=(const FacetStruct* source) {
    // The copy is made first, so a holder may copy from the facet it holds.
    FacetStruct* copy = source ? FacetCopy(source) : nullptr;
    Dispose();
    m_handle = copy;
    // Checked after the swap, so a failed copy leaves the holder empty. A null source also empties
    // it, but without an exception.
    if (source && !copy) AfxThrowMemoryException();
    return *this;
}

void CHFacet::Dispose() {
    // A facet linked into a surface belongs to the surface.
    if (m_handle && FacetRecLinked(m_handle) == 0) FacetDispose(&m_handle);
    m_handle = nullptr;
}

// ---- CHViewport ---------------------------------------------------------------------------------

namespace {
// Makes the exception the only failure path, so callers never store a null handle.
ViewportStruct* NewViewport() {
    ViewportStruct* viewport = ViewportNewEx();
    if (!viewport) AfxThrowMemoryException();
    return viewport;
}
} // namespace

CHViewport::CHViewport() : m_handle(NewViewport()) {}

CHViewport::CHViewport(const CHMatrix& matrix, double x1, double y1, double z1, double x2, double y2,
                       double z2, int modelSpace)
    : m_handle(NewViewport()) {
    try {
        // The two flags are set as opposites: a nonzero modelSpace turns paper space off and model
        // space on.
        ViewportSetPaperSpace(m_handle, !modelSpace);
        ViewportSetModelSpace(m_handle, modelSpace);
        if (!matrix.IsEmpty()) {
            // The viewport receives its own copy, so the caller's matrix keeps its handle. An
            // empty matrix skips this block, and both matrix and camera stay as the host created
            // them.
            MatrixStruct* copy = MatrixCopyEx(matrix.GetHandle());
            if (!copy) AfxThrowMemoryException();
            ViewportSetMatrix(m_handle, copy);
            ViewportSetCamera(m_handle, CameraFromMatrix(matrix.GetHandle()));
        }
        ExtentsSet(ViewportGetExtents(m_handle), x1, y1, z1, x2, y2, z2);
    } catch (...) {
        // A destructor doesn't run for an object whose constructor throws, so the viewport must be
        // released here.
        Dispose();
        throw;
    }
}

CHViewport::CHViewport(const ViewportStruct* source) : m_handle(NewViewport()) {
    try {
        // A null source is allowed and leaves a newly created viewport.
        if (source) CopySettings(m_handle, source);
    } catch (...) {
        Dispose();
        throw;
    }
}

CHViewport::CHViewport(const CHViewport& other) : CHViewport(other.m_handle) {}

CHViewport& CHViewport::operator=(const CHViewport& other) {
    // This holder may be empty after Dispose, and CopySettings needs a target.
    if (!m_handle) m_handle = NewViewport();
    // An empty source changes nothing, unlike CHExtents, where assigning an empty holder empties
    // the target.
    if (other.m_handle) CopySettings(m_handle, other.m_handle);
    return *this;
}

void CHViewport::CopySettings(ViewportStruct* target, const ViewportStruct* source) {
    // Without this test the target's matrix and camera would be replaced by copies of themselves.
    if (target == source) return;
    // The host's getters take a non-const handle but only read.
    ViewportStruct* from = const_cast<ViewportStruct*>(source);
    ViewportSetSpaceMode(target, ViewportGetSpaceMode(from));

    MatrixStruct* matrix = ViewportGetMatrix(from);
    MatrixStruct* matrixCopy = matrix ? MatrixCopyEx(matrix) : nullptr;
    // A null copy is an error only if the source has a matrix; otherwise null is passed on and the
    // target ends up without one too.
    if (matrix && !matrixCopy) AfxThrowMemoryException();
    ViewportSetMatrix(target, matrixCopy);

    CameraStruct* camera = ViewportGetCamera(from);
    CameraStruct* cameraCopy = camera ? CameraCopyEx(camera) : nullptr;
    // Space mode and matrix are already replaced when this throws. A constructor discards the
    // half-filled viewport, while an assignment keeps those changes.
    if (camera && !cameraCopy) AfxThrowMemoryException();
    ViewportSetCamera(target, cameraCopy);

    // Extents are filled in place, so the target keeps its own extents object.
    ExtentsCopyFrom(ViewportGetExtents(target), ViewportGetExtents(from));
}

void CHViewport::Dispose() {
    if (m_handle) ViewportDispose(&m_handle);
    m_handle = nullptr;
}

// ---- CHExtents ----------------------------------------------------------------------------------

CHExtents::CHExtents(const CVertex& corner1, const CVertex& corner2) {
    // ExtentsSet writes into an existing object, so the handle has to be made first.
    Create();
    ExtentsSet(m_handle, corner1.GetX(), corner1.GetY(), corner1.GetZ(), corner2.GetX(), corner2.GetY(),
               corner2.GetZ());
}

CHExtents::CHExtents(const CHExtents& other) {
    *this = other;
}

CHExtents& CHExtents::operator=(const CHExtents& other) {
    if (this == &other) return *this;
    // Copying an empty holder makes this one empty as well, not zero-sized.
    if (!other.m_handle) {
        Dispose();
        return *this;
    }
    // An existing handle is reused, so pointers obtained from it earlier stay valid.
    if (!m_handle) Create();
    ExtentsCopyFrom(m_handle, other.m_handle);
    return *this;
}

CHExtents& CHExtents::operator=(CHExtents&& other) noexcept {
    if (this != &other) {
        Dispose();
        m_handle = other.m_handle;
        // Clearing the source leaves a single owner, so the handle isn't disposed of twice.
        other.m_handle = nullptr;
    }
    return *this;
}

void CHExtents::Create() {
    // Releases any earlier extents, so repeated calls don't leak.
    Dispose();
    m_handle = ExtentsNewEx();
    if (!m_handle) AfxThrowMemoryException();
}

CHExtents CHExtents::FromGraphic(GraphicStruct* graphic) {
    CHExtents extents;
    extents.GetExactExtents(graphic);
    return extents;
}

CHExtents CHExtents::FromFiniteGraphic(GraphicStruct* graphic) {
    CHExtents extents;
    // GetFiniteExtents fills a handle it is given, whereas GetExactExtents makes its own.
    extents.Create();
    GetFiniteExtents(graphic, extents.GetHandle());
    return extents;
}

void CHExtents::GetExactExtents(GraphicStruct* graphic) {
    // Begins with new extents on each call, so bounds from an earlier graphic aren't carried over.
    Create();
    GraphicGetExactExtents(graphic, m_handle);
}

void CHExtents::Dispose() {
    if (m_handle) ExtentsDispose(&m_handle);
}
