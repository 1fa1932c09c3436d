// A graphic's vertex list: vertices that never move (StableVector), marked as listed, with the box
// of their points kept while it holds. Appending a known point grows the box; any other change
// through the list (a non-const access) drops it, and so does a change through a vertex handle
// (the listed-vertex epoch). The extents of large surfaces then need no pass over their points.
//
// Each listed vertex carries the 32-bit handle of its list (VertexGetOwner finds the graphic through
// it). Vertices with a wrapper or an ID have an entry in the side table of vertex.cpp, marked by a bit
// of the record; when the list moves such a vertex's data (an erase or an insert in the middle) the
// entry moves with it and the wrapper is told the new address, and when the list drops a vertex its
// wrapper is told SetObject(null). A list without such vertices (m_sides 0) pays nothing for it.
#pragma once

#include "coredb/geometry_records.h"
#include "stablevector.h"

#include <cstdint>
#include <utility>
#include <vector>

struct GraphicStruct;
struct IWrapperNotifySink;

namespace hostdb {

class VertexList;

// The registry of lists that hold vertices: handle (1-based) to list.
uint32_t RegisterVertexList(VertexList* list);
void UnregisterVertexList(uint32_t handle);
// The ID a vertex carries (its side entry), 0 when none.
LONG SideID(const VertexStruct* v);
// The same, with the record's bit tested first (no call for a vertex without side entry).
inline LONG CarriedID(const VertexStruct& v) {
    return (v.listed & kVertexSide) ? SideID(&v) : 0;
}
// Gives a vertex an ID (its side entry made when missing).
void GiveSideID(VertexStruct* v, LONG id);
// A vertex with a side entry whose data moved from `from` to `to`: the entry follows; its wrapper,
// when there is one, is collected to be told the new address once the list is in order again.
struct MovedVertex {
    IWrapperNotifySink* sink;
    VertexStruct* to;
};
void MoveSide(VertexStruct* from, VertexStruct* to, std::vector<MovedVertex>& moved);
// Drops the side entry of a vertex that goes; answers its wrapper, to be told SetObject(null).
IWrapperNotifySink* TakeSide(VertexStruct* v);
// Tells the wrappers (SetObject(new address or null)).
void TellMoved(const std::vector<MovedVertex>& moved);
void TellGone(IWrapperNotifySink* sink);
// A counter shared by all lists: a list takes a new value at each change of its order.
extern uint64_t g_vertexListStamp;

class VertexList {
    using Base = StableVector<VertexStruct>;

public:
    explicit VertexList(GraphicStruct* graphic = nullptr) : m_graphic(graphic), m_stamp(++g_vertexListStamp) {}
    VertexList(const VertexList&) = delete;
    // Copies points, flags and IDs (not wrappers) and the kept box; the graphic stays this list's.
    VertexList& operator=(const VertexList& other) {
        if (this == &other) return *this;
        clear();
        other.m_list.ForEachRun([this](const VertexStruct* data, size_t n) {
            for (size_t k = 0; k < n; ++k)
                push_back(data[k]);
        });
        m_box = other.m_box;
        return *this;
    }
    ~VertexList() {
        DropSides();
        if (m_handle) UnregisterVertexList(m_handle);
    }

    GraphicStruct* Graphic() const { return m_graphic; }
    // Changes whenever vertices are inserted before others, removed or cleared (not on appends).
    uint64_t Stamp() const { return m_stamp; }
    // The number of vertices with a side entry (kept by vertex.cpp).
    uint32_t& Sides() { return m_sides; }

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
        return Store(m_list.emplace_back(std::forward<Args>(args)...), 0);
    }
    // Appends a copy of v with v's ID.
    void push_back(const VertexStruct& v) {
        m_box.valid = false;
        const LONG id = CarriedID(v);
        Store(m_list.emplace_back(v), id);
    }
    void clear() {
        m_box.valid = false;
        m_stamp = ++g_vertexListStamp;
        DropSides();
        m_list.clear();
    }
    // Removes vertex i: the later vertices move down one place (as in an array), the earlier ones
    // keep their addresses.
    void EraseAt(size_t i) {
        if (i >= size()) return;
        m_box.valid = false;
        m_stamp = ++g_vertexListStamp;
        if (m_sides == 0) {
            for (size_t k = i; k + 1 < size(); ++k)
                m_list[k] = m_list[k + 1];
            m_list.pop_back();
            return;
        }
        VertexStruct& gone = m_list[i];
        IWrapperNotifySink* goneSink = (gone.listed & kVertexSide) ? TakeSide(&gone) : nullptr;
        std::vector<MovedVertex> moved;
        for (size_t k = i; k + 1 < size(); ++k) {
            VertexStruct& to = m_list[k];
            to = m_list[k + 1];
            if (to.listed & kVertexSide) MoveSide(&m_list[k + 1], &to, moved);
        }
        m_list.pop_back();
        TellGone(goneSink);
        TellMoved(moved);
    }
    // Inserts a copy of v (with v's ID) at position i (at the end for i >= size()): the later vertices
    // move up one place. Answers the inserted vertex.
    VertexStruct& Insert(size_t i, const VertexStruct& v) {
        if (i >= size()) return Append(v);
        const VertexStruct copy = v; // v may be one of this list's
        const LONG id = CarriedID(v);
        m_box.valid = false;
        m_stamp = ++g_vertexListStamp;
        std::vector<MovedVertex> moved;
        {
            VertexStruct& to = m_list.emplace_back(m_list.back());
            if (m_sides && (to.listed & kVertexSide)) MoveSide(&m_list[size() - 2], &to, moved);
        }
        for (size_t k = size() - 2; k > i; --k) {
            VertexStruct& to = m_list[k];
            to = m_list[k - 1];
            if (m_sides && (to.listed & kVertexSide)) MoveSide(&m_list[k - 1], &to, moved);
        }
        VertexStruct& stored = m_list[i];
        stored = copy;
        Store(stored, id);
        TellMoved(moved);
        return stored;
    }
    // The position of a vertex of this list, or npos.
    static constexpr size_t npos = static_cast<size_t>(-1);
    size_t IndexOf(const VertexStruct* v) const {
        size_t base = 0, found = npos;
        m_list.ForEachRun([&](const VertexStruct* data, size_t n) {
            if (found == npos && v >= data && v < data + n) found = base + static_cast<size_t>(v - data);
            base += n;
        });
        return found;
    }

    // Before the first vertex: room for `n` vertices in one block (a reader that knows the length).
    void Reserve(size_t n) { m_list.ReserveFirst(n); }

    // The handle of vertex i for a caller of the host: the box stays, since a change through a handle
    // goes through the vertex functions, which count it.
    VertexStruct* Handle(size_t i) const { return const_cast<VertexStruct*>(&m_list[i]); }

    // Appends a copy of v (with v's ID), growing the box by its point. Later changes go through the
    // vertex's handle.
    VertexStruct& Append(const VertexStruct& v) {
        VertexStruct& stored = Store(m_list.emplace_back(v), CarriedID(v));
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
    // A vertex taken into the list: listed, with the list's handle, and with the ID given (its data's
    // side entry, if any, stayed with the source).
    VertexStruct& Store(VertexStruct& v, LONG id) {
        if (!m_handle) m_handle = RegisterVertexList(this);
        v.listed = kVertexListed;
        v.owner = m_handle;
        if (id) GiveSideID(&v, id);
        return v;
    }
    // Every side entry of the list's vertices goes; their wrappers are told SetObject(null).
    void DropSides() {
        if (m_sides == 0) return;
        std::vector<IWrapperNotifySink*> sinks;
        for (size_t i = 0; i < size() && m_sides; ++i) {
            VertexStruct& v = m_list[i];
            if (v.listed & kVertexSide)
                if (IWrapperNotifySink* sink = TakeSide(&v)) sinks.push_back(sink);
        }
        for (IWrapperNotifySink* sink : sinks)
            TellGone(sink);
    }

    Base m_list;
    mutable BoxData m_box;
    GraphicStruct* m_graphic = nullptr;
    uint64_t m_stamp = 0;
    uint32_t m_handle = 0; // in the registry, from the first vertex on
    uint32_t m_sides = 0;
};

// A free-standing vertex a record owns (a graphic's own reference point): disposed with the record,
// copied with it.
struct OwnedVertex {
    VertexStruct* v = nullptr;
    OwnedVertex() = default;
    OwnedVertex(const OwnedVertex& other) : v(other.v ? VertexNewFromEx(other.v) : nullptr) {}
    OwnedVertex& operator=(const OwnedVertex& other) {
        if (this != &other) Reset(other.v ? VertexNewFromEx(other.v) : nullptr);
        return *this;
    }
    ~OwnedVertex() { Reset(nullptr); }
    void Reset(VertexStruct* next) {
        VertexStruct* old = v;
        v = next;
        if (old) VertexDispose(&old);
    }
};

} // namespace hostdb
