// A graphic's vertex list: vertices that never move (StableVector), marked as listed, with the box
// of their points kept while it holds. Appending a known point grows the box; any other change
// through the list (a non-const access) drops it, and so does a change through a vertex handle
// (the listed-vertex epoch). The extents of large surfaces then need no pass over their points.
#pragma once

#include "coredb/geometry_records.h"
#include "stablevector.h"

#include <utility>

namespace hostdb {

class VertexList {
    using Base = StableVector<VertexStruct>;

public:
    size_t size() const { return m_list.size(); }
    bool empty() const { return m_list.empty(); }

    const VertexStruct& operator[](size_t i) const { return m_list[i]; }
    const VertexStruct& front() const { return m_list.front(); }
    const VertexStruct& back() const { return m_list.back(); }
    Base::const_iterator begin() const { return m_list.begin(); }
    Base::const_iterator end() const { return m_list.end(); }
    template <class F>
    void ForEachRun(F&& f) const {
        m_list.ForEachRun(std::forward<F>(f));
    }

    // Access that may change vertices: the box is dropped.
    VertexStruct& operator[](size_t i) {
        m_box.valid = false;
        return m_list[i];
    }
    VertexStruct& front() { return (*this)[0]; }
    VertexStruct& back() { return (*this)[size() - 1]; }
    Base::iterator begin() {
        m_box.valid = false;
        return m_list.begin();
    }
    Base::iterator end() { return m_list.end(); }
    template <class... Args>
    VertexStruct& emplace_back(Args&&... args) {
        m_box.valid = false;
        return Store(m_list.emplace_back(std::forward<Args>(args)...));
    }
    void push_back(const VertexStruct& v) { emplace_back(v); }
    void clear() {
        m_box.valid = false;
        m_list.clear();
    }
    // Removes vertex i: the later vertices move down one place (as in an array), the earlier ones
    // keep their addresses.
    void EraseAt(size_t i) {
        if (i >= size()) return;
        m_box.valid = false;
        for (size_t k = i; k + 1 < size(); ++k)
            m_list[k] = m_list[k + 1];
        m_list.pop_back();
    }

    // The handle of vertex i for a caller of the host: the box stays, since a change through a handle
    // goes through the vertex functions, which count it.
    VertexStruct* Handle(size_t i) const { return const_cast<VertexStruct*>(&m_list[i]); }

    // Appends a copy of v, growing the box by its point. Later changes go through the vertex's handle.
    VertexStruct& Append(const VertexStruct& v) {
        VertexStruct& stored = Store(m_list.emplace_back(v));
        BoxData& b = m_box;
        if (m_list.size() == 1) {
            b = BoxData{{v.x, v.y, v.z}, {v.x, v.y, v.z}, g_listedVertexEpoch, true};
        } else if (b.valid && b.epoch == g_listedVertexEpoch) {
            // The same comparisons, in the same order, as a pass over the list.
            const double x = v.x, y = v.y, z = v.z;
            b.lo[0] = x < b.lo[0] ? x : b.lo[0];
            b.hi[0] = x > b.hi[0] ? x : b.hi[0];
            b.lo[1] = y < b.lo[1] ? y : b.lo[1];
            b.hi[1] = y > b.hi[1] ? y : b.hi[1];
            b.lo[2] = z < b.lo[2] ? z : b.lo[2];
            b.hi[2] = z > b.hi[2] ? z : b.hi[2];
        } else {
            b.valid = false;
        }
        return stored;
    }

    // The box of the points (each coordinate's minimum and maximum, taken from the first vertex
    // on), from the kept box when it holds, else from a pass that is kept. For a non-empty list.
    void Box(double lo[3], double hi[3]) const {
        if (!m_box.valid || m_box.epoch != g_listedVertexEpoch) {
            double lx = front().x, ly = front().y, lz = front().z, hx = lx, hy = ly, hz = lz;
            m_list.ForEachRun([&](const VertexStruct* v, size_t n) {
                for (size_t i = 0; i < n; ++i) {
                    const double x = v[i].x, y = v[i].y, z = v[i].z;
                    lx = x < lx ? x : lx;
                    hx = x > hx ? x : hx;
                    ly = y < ly ? y : ly;
                    hy = y > hy ? y : hy;
                    lz = z < lz ? z : lz;
                    hz = z > hz ? z : hz;
                }
            });
            m_box = BoxData{{lx, ly, lz}, {hx, hy, hz}, g_listedVertexEpoch, true};
        }
        for (int k = 0; k < 3; ++k) {
            lo[k] = m_box.lo[k];
            hi[k] = m_box.hi[k];
        }
    }

private:
    struct BoxData {
        double lo[3] = {0.0, 0.0, 0.0};
        double hi[3] = {0.0, 0.0, 0.0};
        uint64_t epoch = 0;
        bool valid = false;
    };
    static VertexStruct& Store(VertexStruct& v) {
        v.listed = 1;
        return v;
    }

    Base m_list;
    mutable BoxData m_box;
};

} // namespace hostdb
