// CSurface: a polyface surface (kind 18) built up directly in its host graphic: facets of vertex
// indices, with the vertices and normals numbered as they are first added.
#pragma once

#include "geometry/holders.h"
#include "model/commongr.h"
#include "model/hgraphic.h"
#include "model/propertygr.h"
#include "model/surfacepointmap.h"

class CSurface : public CCommonGr {
    DECLARE_DYNAMIC(CSurface)

public:
    // Wraps an existing host surface graphic.
    CSurface(GraphicStruct* graphic, const CBrushedPropertyGr& properties);
    // A new host surface graphic (kind 18); throws CMemoryException when the host makes none.
    explicit CSurface(const CBrushedPropertyGr& properties);
    ~CSurface() override;

    // Properties and the surface graphic (shared); the facet walk starts anew. The vertex and normal
    // maps stay as they were.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    CPropertyGr* GetProperties() override;
    // Adds the surface built so far under `parent` (pen and brush, normals healed, the transform as
    // its own matrix, not solid) and answers it (null when it could not be added); the object then
    // starts a new, empty surface of the same kind with empty vertex and normal maps.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    // Slot 11: with `start` the first facet of the surface, else the next one; `facet` disposes what
    // it held and holds a copy of the facet found, or nothing at the end. Answers `facet`.
    virtual CHFacet& NextFacet(CHFacet& facet, BOOL start);
    // Slot 12: adds one facet whose corners are the polyline's vertices, each looked up or added with
    // AddVertex.
    virtual void AddPolylineFacet(const CPolyLine3D& polyline);
    // Slot 13: the number of facets of the host surface.
    virtual int GetFacetCount();

    // The surface holder.
    CHGraphic& GetGraphic() { return m_surface; }
    const CHGraphic& GetGraphic() const { return m_surface; }

    // Adds a facet with `count` vertex indices to the host surface.
    void AddFacet(const int* indices, int count);
    // The index of the point in the surface's vertex list, added when it is not there yet.
    int AddVertex(const VertexStruct* vertex);
    // The index of the normal in the surface's normal list, added when it is not there yet.
    int AddNormal(const VertexStruct* normal);

    CSurfacePointMap& GetVertexMap() { return m_vertexMap; }
    CSurfacePointMap& GetNormalMap() { return m_normalMap; }

protected:
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    // The CSurface part of an assignment.
    void AssignSurface(const CSurface& source);

    CBrushedPropertyGr m_properties;
    CHGraphic m_surface;
    HostPosition m_facetPosition = 0;
    CSurfacePointMap m_vertexMap;
    CSurfacePointMap m_normalMap;
};
