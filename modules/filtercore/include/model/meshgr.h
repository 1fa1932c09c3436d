// C3DMesh: a host polygon mesh (kind 3), an M x N grid of vertices whose facets are the grid's quads
// (and, for a capped mesh closed in one direction, its two end caps).
#pragma once

#include "model/surfacegr.h"

class C3DMesh : public CSurface {
    DECLARE_DYNAMIC(C3DMesh)

public:
    // Wraps an existing host mesh.
    C3DMesh(const CBrushedPropertyGr& properties, GraphicStruct* graphic);
    // A new, empty host mesh (Reset).
    explicit C3DMesh(const CBrushedPropertyGr& properties);
    ~C3DMesh() override;

    // Forwards to operator=.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    // The surface steps for the mesh, then the facet walk starts anew; answers the mesh added.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    // Slot 11: the next facet of the mesh grid (the first with `start`): the start cap, the quads
    // row by row within each column, the end cap; `facet` is emptied at the end.
    CHFacet& NextFacet(CHFacet& facet, BOOL start) override;
    // Slot 12: a mesh takes no polyline facets; nothing changes.
    void AddPolylineFacet(const CPolyLine3D& polyline) override;
    // Slot 13: always 0; callers walk the facets with NextFacet.
    int GetFacetCount() override;

    // The CSurface assignment, then the facet walk starts anew; nothing for the same object.
    C3DMesh& operator=(const C3DMesh& other);

    // Empties the vertex and normal maps and holds a new, empty host mesh (releasing the previous).
    void Reset();

    // Writes the start cap (`start` set) or the end cap into `facet`: 1 when one was written, 0 when
    // the mesh has none (not capped, not closed in exactly one direction, or fewer than 2 rows or
    // columns) or it has fewer than 3 distinct corners.
    int GetCapFacet(CHFacet& facet, BOOL start);

private:
    // The facet cursor: row j and column i of the grid quad last written; i < 0 when the walk ended.
    int m_row = 0;
    int m_column = 0;
};
