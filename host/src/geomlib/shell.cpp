/*
 * Keeps a polygon mesh in flat arrays and carries it to and from surface graphics. FromSurface
 * reads a surface into a new shell through AddVertex and AddFacet, and FillSurface writes the
 * shell back out. Edge objects are handles into the shell, listed on demand and rebuilt after a
 * facet is added. Surfaces registered as holders get each later change of an edge's visibility.
 * Shells are counted by reference and delete themselves on the last release.
 */
#include "geomlib.h"

#include "coredb/geometry.h"
#include "coredb/records.h"
#include "coredb/surfaces.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace geomlib {

// Raised in the constructor and lowered in the destructor, so a count that stays up after the last
// release shows a leaked shell.
std::atomic<long> g_liveShells{0};

} // namespace geomlib

long G3ShellLiveCount() {
    return geomlib::g_liveShells.load();
}

// Asks the shell each time, so an edge taken from the list earlier still sees later changes of the
// flag.
bool G3Edge::IsVisible() const {
    return m_shell->IsEdgeVisible(m_facet, m_corner);
}

void G3Edge::SetVisible(bool visible) {
    m_shell->SetEdgeVisible(m_facet, m_corner, visible);
}

void* GArrayCollection::get(int index) const {
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

G3Shell::G3Shell() {
    ++geomlib::g_liveShells;
}

G3Shell::~G3Shell() {
    --geomlib::g_liveShells;
}

G3Shell* G3Shell::Create() {
    return new G3Shell();
}

G3Shell* G3Shell::FromSurface(GraphicStruct* surface) {
    if (!surface || GraphicRecKind(surface) != GRAPHIC_KIND_SURFACE) return nullptr;
    G3Shell* shell = Create();
    const LONG vertices = SurfaceVertexCount(surface);
    const LONG facets = SurfaceFacetCount(surface);
    // Three corners a facet is only an estimate; facets with more corners simply make the arrays
    // grow.
    shell->Reserve(vertices, facets, 3 * facets);
    HostPosition pos = 0;
    for (VertexStruct* v = SurfaceVertexFirst(surface, &pos); v; v = SurfaceVertexNext(surface, &pos))
        shell->AddVertex(VertexGetX(v), VertexGetY(v), VertexGetZ(v));
    std::vector<int> corners;
    // Bytes rather than bools, because std::vector<bool> packs its bits and has no array of bool
    // to pass on.
    std::vector<uint8_t> visible;
    pos = 0;
    for (FacetStruct* f = SurfaceFacetFirst(surface, &pos); f; f = SurfaceFacetNext(surface, &pos)) {
        const int n = FacetGetVertexCount(f);
        corners.resize(static_cast<size_t>(n));
        visible.resize(static_cast<size_t>(n));
        FacetGetIndexes(f, corners.data(), n);
        for (int i = 0; i < n; ++i) visible[static_cast<size_t>(i)] = FacetEdgeGetIsVisible(f, i) ? 1 : 0;
        // A facet naming a vertex the surface lacks is left out rather than carried as a wrong one.
        static_assert(sizeof(bool) == sizeof(uint8_t));
        // When a facet is refused, those after it get lower numbers in the shell than in the
        // surface.
        shell->AddFacet(corners.data(), n, reinterpret_cast<const bool*>(visible.data()));
    }
    return shell;
}

void G3Shell::AddRef() {
    ++m_refs;
}

void G3Shell::Release() {
    // Nothing may touch the object after this. It also requires shells to live on the heap, as
    // Create makes them.
    if (--m_refs == 0) delete this;
}

int G3Shell::AddVertex(double x, double y, double z) {
    // Three doubles a vertex, so vertex i starts at 3 * i. Equal points are not merged, which
    // keeps the numbering in the order of the calls.
    m_vertices.insert(m_vertices.end(), {x, y, z});
    return VertexCount() - 1;
}

bool G3Shell::GetVertex(int index, double xyz[3]) const {
    if (index < 0 || index >= VertexCount()) return false;
    std::copy_n(m_vertices.begin() + 3 * index, 3, xyz);
    return true;
}

int G3Shell::AddFacet(const int* corners, int count, const bool* visible) {
    // Every corner is checked before anything is stored, so a refused facet leaves the arrays
    // unchanged.
    if (!corners || count < 3) return -1;
    const int vertices = VertexCount();
    for (int i = 0; i < count; ++i)
        if (corners[i] < 0 || corners[i] >= vertices) return -1;
    m_corners.insert(m_corners.end(), corners, corners + count);
    for (int i = 0; i < count; ++i) m_visible.push_back(!visible || visible[i] ? 1 : 0);
    // Facet f owns the corners from m_facetStart[f] up to, but without, m_facetStart[f + 1]: a
    // triangle and then a quad give 0, 3, 7. m_visible runs parallel to m_corners, a flag for each
    // corner's edge.
    m_facetStart.push_back(static_cast<int>(m_corners.size()));
    m_edgesStale = true;
    return FacetCount() - 1;
}

int G3Shell::GetFacet(int facet, int* out, int max) const {
    if (facet < 0 || facet >= FacetCount()) return 0;
    const int begin = m_facetStart[static_cast<size_t>(facet)];
    const int n = m_facetStart[static_cast<size_t>(facet) + 1] - begin;
    // The full count is returned even when fewer corners fit: a quad with max 3 copies three and
    // returns 4. Without a buffer the call just asks for the count.
    if (out && max > 0) std::copy_n(m_corners.begin() + begin, std::min(n, max), out);
    return n;
}

bool G3Shell::validCorner(int facet, int corner) const {
    return facet >= 0 && facet < FacetCount() && corner >= 0 &&
           corner < m_facetStart[static_cast<size_t>(facet) + 1] - m_facetStart[static_cast<size_t>(facet)];
}

bool G3Shell::IsEdgeVisible(int facet, int corner) const {
    return validCorner(facet, corner) &&
           m_visible[static_cast<size_t>(m_facetStart[static_cast<size_t>(facet)] + corner)] != 0;
}

void G3Shell::SetEdgeVisible(int facet, int corner, bool visible) {
    if (!validCorner(facet, corner)) return;
    m_visible[static_cast<size_t>(m_facetStart[static_cast<size_t>(facet)] + corner)] = visible ? 1 : 0;
    // The holders' facets were made from this shell in its order.
    // The holders' facets were made from this shell in its order; each holder's facets are listed
    // once (again when their number changed), so that setting every edge stays linear.
    for (Holder& holder : m_holders) {
        if (static_cast<LONG>(holder.facets.size()) != SurfaceFacetCount(holder.surface)) {
            holder.facets.clear();
            HostPosition pos = 0;
            for (FacetStruct* f = SurfaceFacetFirst(holder.surface, &pos); f; f = SurfaceFacetNext(holder.surface, &pos))
                holder.facets.push_back(f);
        }
        // A holder with fewer facets than the shell is passed over for the missing ones.
        if (static_cast<size_t>(facet) < holder.facets.size())
            FacetEdgeSetIsVisible(holder.facets[static_cast<size_t>(facet)], corner, visible ? 1 : 0);
    }
}

void G3Shell::Reserve(int vertices, int facets, int corners) {
    if (vertices > 0) m_vertices.reserve(m_vertices.size() + 3 * static_cast<size_t>(vertices));
    if (facets > 0) m_facetStart.reserve(m_facetStart.size() + static_cast<size_t>(facets));
    if (corners > 0) {
        m_corners.reserve(m_corners.size() + static_cast<size_t>(corners));
        m_visible.reserve(m_visible.size() + static_cast<size_t>(corners));
    }
}

// Makes one edge for each corner of each facet, so a side shared by two facets is listed twice.
// Rebuilding invalidates edge pointers handed out before a facet was added.
GArrayCollection* G3Shell::GetEdgeList() {
    if (m_edgesStale) {
        m_edges.clear();
        m_edges.reserve(m_corners.size());
        for (int f = 0; f < FacetCount(); ++f)
            for (int c = 0; c < GetFacet(f); ++c) m_edges.push_back(G3Edge(this, f, c));
        m_edgeList.m_items.clear();
        m_edgeList.m_items.reserve(m_edges.size());
        // Addresses are taken only after m_edges is complete, since growing it would move the
        // edges and leave the list dangling.
        for (G3Edge& e : m_edges) m_edgeList.m_items.push_back(&e);
        m_edgesStale = false;
    }
    return &m_edgeList;
}

bool G3Shell::FillSurface(GraphicStruct* surface) const {
    if (!surface || GraphicRecKind(surface) != GRAPHIC_KIND_SURFACE) return false;
    // The surface's old vertices and surface data go first, so its content is replaced, not
    // extended.
    GraphicVertexClear(surface);
    surface->surface.reset();
    VertexStruct* v = VertexNewEx();
    for (int i = 0; i < VertexCount(); ++i) {
        const double* p = &m_vertices[3 * static_cast<size_t>(i)];
        VertexSet(v, p[0], p[1], p[2]);
        GraphicVertexAdd(surface, v);
    }
    VertexDispose(&v);
    std::vector<int> indices;
    for (int f = 0; f < FacetCount(); ++f) {
        const int begin = m_facetStart[static_cast<size_t>(f)];
        const int n = GetFacet(f);
        indices.resize(static_cast<size_t>(n));
        // An invisible edge's corner is given as -(v + 1).
        for (int c = 0; c < n; ++c) {
            const int vertex = m_corners[static_cast<size_t>(begin + c)];
            // The + 1 is needed because vertex 0 has no negative of its own: hidden, 0 becomes -1
            // and 4 becomes -5.
            indices[static_cast<size_t>(c)] = m_visible[static_cast<size_t>(begin + c)] ? vertex : -(vertex + 1);
        }
        FacetSet(SurfaceFacetAdd(surface, nullptr), indices.data(), n);
    }
    // Runs last, when all vertices and facets are in place.
    G3SurfaceEngine::Update(surface, 0);
    return true;
}

// Registering a surface twice has no effect. The shell keeps a bare pointer that SetEdgeVisible
// follows, so a surface must be removed before it is destroyed. Its facet list starts empty and is
// filled at the first visibility change.
void G3Shell::AddHolder(GraphicStruct* surface) {
    if (!surface) return;
    for (const Holder& h : m_holders)
        if (h.surface == surface) return;
    m_holders.push_back(Holder{surface, {}});
}

void G3Shell::RemoveHolder(GraphicStruct* surface) {
    m_holders.erase(std::remove_if(m_holders.begin(), m_holders.end(),
                                   [surface](const Holder& h) { return h.surface == surface; }),
                    m_holders.end());
}
