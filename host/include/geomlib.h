// The host's geometry library: shells and their edges, and the surface object (geomlib/surface.h). A
// shell is the geometry of a surface graphic (kind 18): its vertices, its facets (each a loop of vertex
// indices) and the edges of the facets, each visible or not. It is counted: whoever keeps a shell (a
// surface graphic, a DWG entity) adds a reference and releases it, and the last release frees it.
#pragma once

#include "coredb.h"
#include "geomlib/surface.h"

#include <cstdint>
#include <vector>

class G3Shell;
struct FacetStruct;

// One side of a facet: from corner `Corner()` to the next corner of facet `Facet()`.
class GX_API G3Edge {
public:
    int Facet() const { return m_facet; }
    int Corner() const { return m_corner; }
    bool IsVisible() const;
    // Shows or hides the edge in its shell and in every surface graphic that holds the shell.
    void SetVisible(bool visible);

private:
    friend class G3Shell;
struct FacetStruct;
    G3Edge(G3Shell* shell, int facet, int corner) : m_shell(shell), m_facet(facet), m_corner(corner) {}
    G3Shell* m_shell;
    int m_facet;
    int m_corner;
};

// A collection of pointers the library hands out (borrowed): a count and the item at an index, null
// past either end.
class GX_API GArrayCollection {
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    void* get(int index) const;

private:
    friend class G3Shell;
struct FacetStruct;
    std::vector<void*> m_items;
};

class GX_API G3Shell {
public:
    // A new empty shell with one reference (the caller's).
    static G3Shell* Create();
    // A new shell with the vertices, facets and edge visibility of a surface graphic, one reference;
    // null for a graphic that is no surface.
    static G3Shell* FromSurface(GraphicStruct* surface);

    void AddRef();
    void Release();
    long RefCount() const { return m_refs; }

    // Appends a vertex; answers its index.
    int AddVertex(double x, double y, double z);
    int VertexCount() const { return static_cast<int>(m_vertices.size() / 3); }
    // The coordinates of a vertex; false out of range.
    bool GetVertex(int index, double xyz[3]) const;
    // Appends a facet of `count` corners (vertex indices), every edge visible unless `visible` says
    // otherwise (one flag per corner: the edge from that corner to the next). Refused (-1) with fewer
    // than three corners or a corner that names no vertex; else the facet's index.
    int AddFacet(const int* corners, int count, const bool* visible = nullptr);
    int FacetCount() const { return static_cast<int>(m_facetStart.size()) - 1; }
    // The number of corners of a facet (0 out of range); the first min(count, max) corner indices go
    // to `out` when given.
    int GetFacet(int facet, int* out = nullptr, int max = 0) const;
    bool IsEdgeVisible(int facet, int corner) const;
    void SetEdgeVisible(int facet, int corner, bool visible);
    // Reserves room for what a reader knows is coming.
    void Reserve(int vertices, int facets, int corners);

    // The edges, one per side of each facet in facet order (owned by the shell, valid until its
    // facets change or it is freed).
    GArrayCollection* GetEdgeList();

    // The shell's geometry into a surface graphic: its vertices and facets replaced by the shell's.
    // False for a graphic that is no surface.
    bool FillSurface(GraphicStruct* surface) const;
    // Surface graphics showing the shell: their facets follow the shell's edge visibility. A holder
    // leaves before it lets its reference go.
    void AddHolder(GraphicStruct* surface);
    void RemoveHolder(GraphicStruct* surface);

private:
    G3Shell();
    ~G3Shell();
    G3Shell(const G3Shell&) = delete;
    G3Shell& operator=(const G3Shell&) = delete;
    bool validCorner(int facet, int corner) const;

    long m_refs = 1;
    std::vector<double> m_vertices;      // x, y, z per vertex
    std::vector<int> m_corners;          // the facets' corners, one after the other
    std::vector<uint8_t> m_visible;      // per corner: the edge to the next corner is visible
    std::vector<int> m_facetStart{0};    // where each facet's corners begin; one more than the facets
    std::vector<G3Edge> m_edges;         // made on the first GetEdgeList after a change
    GArrayCollection m_edgeList;
    bool m_edgesStale = true;
    struct Holder {
        GraphicStruct* surface;
        std::vector<FacetStruct*> facets; // its facets in order, listed on first use
    };
    std::vector<Holder> m_holders;
};

extern "C" {
// The number of shells alive (made and not yet freed): for tests that check the counting.
GX_API long G3ShellLiveCount();
}
