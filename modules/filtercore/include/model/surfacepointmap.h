// CSurfacePointMap: the index of every point already added to a host surface (its vertex list or its
// normal list), found again by coordinates.
//
// A point matches a recorded one when x, y and z are each equal under the host tolerance and both
// have the same vertex-key hash (HashKey of CHVertexRef); among several matches the one recorded
// last wins. That is exactly what a CMap keyed by CHVertexRef answers, so surfaces number their
// points as such a map would. The vertex-key hash only takes 101 values and depends on the distance
// from the origin alone, so a map bucketed by it degrades to a linear scan on large meshes; this map
// buckets points by tolerance cells of their coordinates instead and looks a point up in expected
// constant time, checking the vertex-key hash only to keep the numbering.
#pragma once

#include <afx.h>

#include <cstdint>
#include <vector>

class CSurfacePointMap {
public:
    CSurfacePointMap() = default;
    CSurfacePointMap(const CSurfacePointMap&) = delete;
    CSurfacePointMap& operator=(const CSurfacePointMap&) = delete;

    // The index recorded for a point matching (x, y, z); FALSE when there is none.
    BOOL Lookup(double x, double y, double z, int& index) const;
    // Records `index` for the point: a matching point gets the new index, else the point is added.
    void SetAt(double x, double y, double z, int index);
    // Forgets every point.
    void RemoveAll();
    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_points.size()); }
    BOOL IsEmpty() const { return m_points.empty(); }
    // Makes room for `count` points without growing on the way.
    void Reserve(size_t count);

private:
    struct Point {
        double x, y, z;
        UINT hash;     // vertex-key hash
        int index;     // the recorded value
        uint32_t next; // previous point of the same cell + 1 (0: none)
    };
    struct Cell {
        int64_t cx, cy, cz;
    };
    // A slot of the cell table: the newest point of the cell + 1 (0: empty slot) and the cell's hash.
    struct Slot {
        uint32_t head;
        uint32_t hash;
    };

    // The point matching (x, y, z) with the given vertex-key hash, or -1.
    int64_t Find(double x, double y, double z, UINT hash) const;
    // The slot of a cell with hash h: its own, or the empty slot where it would go.
    size_t SlotOf(const Cell& c, uint32_t h) const;
    void Grow(size_t capacity);

    std::vector<Point> m_points;
    // Open-addressed table of the cells, at most half full.
    std::vector<Slot> m_slots;
    size_t m_usedSlots = 0;
};
