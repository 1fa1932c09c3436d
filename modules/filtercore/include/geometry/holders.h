// Owners of the host's facet, viewport and extents records: each holds one handle and disposes of it.
// Copies are deep, so no two holders ever dispose of the same record. Host constructors that fail
// throw the MFC memory exception.
#pragma once

#include "geometry/matrix.h"
#include "geometry/vertex.h"

#include <coredb.h>

// One facet of a host surface. A facet the host has linked into a surface (first word of its record
// non-zero) belongs to the surface: the holder then forgets it instead of disposing of it.
class CHFacet {
public:
    // A new host facet.
    CHFacet();
    // A copy of the other's facet (empty stays empty).
    CHFacet(const CHFacet& other);
    CHFacet& operator=(const CHFacet& other);
    // Disposes the held facet; then holds a copy of `source`, or nothing for null.
    CHFacet& operator=(const FacetStruct* source);
    ~CHFacet() { Dispose(); }

    void Dispose();
    BOOL IsEmpty() const { return m_handle == nullptr; }
    FacetStruct* GetHandle() const { return m_handle; }

private:
    FacetStruct* m_handle = nullptr;
};

// One host viewport: space mode, matrix, camera and extents.
class CHViewport {
public:
    // A new empty host viewport.
    CHViewport();
    // A new viewport in model space (modelSpace non-zero) or paper space; when the matrix holder is
    // not empty, a copy of its matrix and the camera made from it; extents (x1, y1, z1)-(x2, y2, z2).
    CHViewport(const CHMatrix& matrix, double x1, double y1, double z1, double x2, double y2, double z2,
               int modelSpace);
    // A new viewport with the space mode, matrix, camera and extents of `source` (null: a new empty
    // viewport).
    explicit CHViewport(const ViewportStruct* source);
    CHViewport(const CHViewport& other);
    // Copies space mode, matrix, camera and extents into the held viewport (made first when empty).
    CHViewport& operator=(const CHViewport& other);
    ~CHViewport() { Dispose(); }

    void Dispose();
    ViewportStruct* GetHandle() const { return m_handle; }

private:
    static void CopySettings(ViewportStruct* target, const ViewportStruct* source);

    ViewportStruct* m_handle = nullptr;
};

// One host extents box.
class CHExtents {
public:
    // Holds nothing until Create, FromGraphic or GetExactExtents.
    CHExtents() = default;
    // New extents set from two corners.
    CHExtents(const CVertex& corner1, const CVertex& corner2);
    CHExtents(const CHExtents& other);
    CHExtents& operator=(const CHExtents& other);
    CHExtents(CHExtents&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    CHExtents& operator=(CHExtents&& other) noexcept;
    ~CHExtents() { Dispose(); }

    // Replaces the held extents by new, empty ones.
    void Create();
    // New extents holding the exact extents of a host graphic.
    static CHExtents FromGraphic(GraphicStruct* graphic);
    // New extents holding the exact extents of what the export writes of a host graphic: as
    // FromGraphic, without the graphics that hold a value that is not finite (GetFiniteExtents).
    static CHExtents FromFiniteGraphic(GraphicStruct* graphic);
    // Replaces the held extents by the exact extents of a host graphic.
    void GetExactExtents(GraphicStruct* graphic);

    void Dispose();
    ExtentsStruct* GetHandle() const { return m_handle; }

private:
    ExtentsStruct* m_handle = nullptr;
};
