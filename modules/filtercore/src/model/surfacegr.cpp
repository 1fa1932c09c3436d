/*
 * Builds a surface in a host graphic held by m_surface and then hands that graphic to a parent.
 * Vertices and normals go in first, each through a map that returns the index of an equal point
 * already stored, and facets then refer to those indices. CreateGraphic applies the properties,
 * links the graphic and starts a fresh, empty surface, so the object can be filled again.
 */
#include "model/surfacegr.h"

#include "model/polylinegr.h"

#include "creation.h"

#include <vector>

IMPLEMENT_DYNAMIC(CSurface, CCommonGr)

namespace {

// The update level a surface is brought to once built.
constexpr int kSurfaceUpdateLevel = 1002;

} // namespace

CSurface::CSurface(GraphicStruct* graphic, const CBrushedPropertyGr& properties)
    : m_properties(properties), m_surface(graphic) {}

CSurface::CSurface(const CBrushedPropertyGr& properties)
    : m_properties(properties), m_surface(GRAPHIC_KIND_SURFACE, -1) {}

CSurface::~CSurface() = default;

void CSurface::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CSurface*>(&source);
    if (!other) AfxThrowInvalidArgException();
    AssignSurface(*other);
}

void CSurface::AssignSurface(const CSurface& source) {
    if (&source == this) return;
    m_properties = source.m_properties;
    m_surface = source.m_surface;
    // A position from the replaced graphic would mean nothing in the new one.
    m_facetPosition = 0;
}

CCommonGr* CSurface::CreateDefault() const {
    return new CSurface(CBrushedPropertyGr());
}

BYTE CSurface::GetKind() const {
    return GRAPHIC_KIND_SURFACE;
}

CPropertyGr* CSurface::GetProperties() {
    return &m_properties;
}

// The walk keeps its place in m_facetPosition, so a surface supports one walk at a time. Pass a
// nonzero start for the first call, then 0 until the facet comes back empty.
CHFacet& CSurface::NextFacet(CHFacet& facet, BOOL start) {
    GraphicStruct* surface = m_surface.GetGraphic();
    const FacetStruct* found =
        start ? SurfaceFacetFirst(surface, &m_facetPosition) : SurfaceFacetNext(surface, &m_facetPosition);
    facet = found; // disposes what it held; a copy of the facet, or nothing at the end
    return facet;
}

// Corners equal to stored vertices share their index: a second triangle on an existing edge adds
// one vertex, not three.
void CSurface::AddPolylineFacet(const CPolyLine3D& polyline) {
    const int count = polyline.GetVertexCount();
    std::vector<int> indices;
    indices.reserve(static_cast<size_t>(count));
    CHVertex point(0.0, 0.0, 0.0);
    for (int i = 0; i < count; ++i) {
        const CVertex3D& v = polyline.GetVertex(i);
        VertexSet(point.GetHandle(), v.GetX(), v.GetY(), v.GetZ());
        indices.push_back(AddVertex(point.GetHandle()));
    }
    AddFacet(indices.data(), count);
}

int CSurface::GetFacetCount() {
    return SurfaceFacetCount(m_surface.GetGraphic(), 0);
}

void CSurface::AddFacet(const int* indices, int count) {
    CHFacet facet;
    // Once linked the facet belongs to the surface, and the holder only forgets it.
    if (FacetStruct* stored = SurfaceFacetAdd(m_surface.GetGraphic(), facet.GetHandle())) {
        FacetSet(stored, indices, count);
    }
}

// The index is the vertex count before the add, so the first vertex gets 0. The map learns the
// point only after the add succeeds, and so never names a vertex that was not stored.
int CSurface::AddVertex(const VertexStruct* vertex) {
    const double x = VertexGetX(vertex), y = VertexGetY(vertex), z = VertexGetZ(vertex);
    int index;
    if (m_vertexMap.Lookup(x, y, z, index)) return index;
    GraphicStruct* surface = m_surface.GetGraphic();
    index = GraphicVertexCount(surface, 0, 0xFFFF);
    if (!GraphicVertexAdd(surface, vertex)) AfxThrowMemoryException();
    m_vertexMap.SetAt(x, y, z, index);
    return index;
}

// Normals are numbered from their own count, apart from the vertices.
int CSurface::AddNormal(const VertexStruct* normal) {
    const double x = VertexGetX(normal), y = VertexGetY(normal), z = VertexGetZ(normal);
    int index;
    if (m_normalMap.Lookup(x, y, z, index)) return index;
    GraphicStruct* surface = m_surface.GetGraphic();
    index = SurfaceNormalCount(surface, 0xFFFF);
    if (!SurfaceNormalAdd(surface, normal)) AfxThrowMemoryException();
    m_normalMap.SetAt(x, y, z, index);
    return index;
}

GraphicStruct* CSurface::CreateGraphic(AppStruct*, GraphicStruct* parent, DrawingStruct* drawing) {
    GraphicStruct* graphic = m_surface.GetGraphic();
    m_properties.ApplyTo(graphic, drawing);
    // A derived kind skips the healing and the update.
    if (GetKind() == GRAPHIC_KIND_SURFACE) {
        G3SurfaceEngine::HealNormals(graphic);
        G3SurfaceEngine::Update(graphic, kSurfaceUpdateLevel);
    }
    // The result is kept because m_surface.Create below lets go of the graphic; without a parent
    // the pointer must not be returned.
    const bool added = GraphicAdd(parent, graphic) != nullptr;
    GraphicSetMatrix(graphic, m_properties.GetMatrix().GetHandle(), 0);
    GraphicSetSolid(graphic, 0);
    // A new surface starts from nothing: both maps refer to the graphic just handed over.
    m_vertexMap.RemoveAll();
    m_normalMap.RemoveAll();
    m_facetPosition = 0;
    m_surface.Create(GetKind(), -1); // releases the graphic: disposed when it found no parent
    return added ? graphic : nullptr;
}
