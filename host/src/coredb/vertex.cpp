// Host vertices: a flag word and a point; the owner, wrapper and ID of a vertex; a graphic's own
// reference point and a drawing's map of vertex IDs.
#include "records.h"

#include <hostcom.h>

#include <cmath>
#include <unordered_map>
#include <vector>

namespace hostdb {
// VertexList::Box and Append compare this with the epoch saved beside a list's kept box. All lists
// share it, so one new value outdates every box kept before.
uint64_t g_listedVertexEpoch = 0;
// Raised before it is taken, so no list has stamp 0 and GraphicVertexStamp can answer 0 for a null
// graphic.
uint64_t g_vertexListStamp = 0;

namespace {

// What a vertex carries beside its record: its wrapper, its ID, and the drawing whose map of
// vertex IDs holds it. Keyed by the vertex's address; only live vertices are keys.
struct VertexSide {
    IWrapperNotifySink* sink = nullptr;
    // 0 means no ID.
    LONG id = 0;
    // The map is keyed by ID, so a mapped vertex must be unmapped before its ID changes.
    DrawingStruct* mapped = nullptr;
};

struct VertexTables {
    std::unordered_map<const VertexStruct*, VertexSide> sides;
    // A released slot holds null until its handle is given out again; the other lists never shift.
    std::vector<VertexList*> lists; // handle - 1 to list
    std::vector<uint32_t> freeHandles;
    std::unordered_map<DrawingStruct*, std::unordered_map<LONG, VertexStruct*>> maps;
};

VertexTables& T() {
    static VertexTables* t = new VertexTables; // outlives every record disposed at exit
    return *t;
}

// Null for a free vertex. Handles start at 1, so owner 3 reads lists[2].
VertexList* ListOf(const VertexStruct* v) {
    if (!(v->listed & kVertexListed) || v->owner == 0) return nullptr;
    const std::vector<VertexList*>& lists = T().lists;
    return v->owner <= lists.size() ? lists[v->owner - 1] : nullptr;
}

// The bit spares unmarked vertices a hash lookup. It is read from the record, so v must still be
// alive.
VertexSide* FindSide(const VertexStruct* v) {
    if (!v || !(v->listed & kVertexSide)) return nullptr;
    auto it = T().sides.find(v);
    return it == T().sides.end() ? nullptr : &it->second;
}

// The list's count rises only for a new entry. VertexList::Store sets the listed mark and the
// handle before it gives an ID, or ListOf would find no list to count in.
VertexSide& MakeSide(VertexStruct* v) {
    if (VertexSide* s = FindSide(v)) return *s;
    v->listed |= kVertexSide;
    if (VertexList* list = ListOf(v)) ++list->Sides();
    return T().sides[v];
}

void Unmap(const VertexStruct* v, VertexSide& s) {
    if (!s.mapped) return;
    auto m = T().maps.find(s.mapped);
    if (m != T().maps.end()) {
        auto e = m->second.find(s.id);
        // When two vertices of a drawing carry ID 7, the one added later holds the map entry. The
        // address check keeps the earlier one from removing it.
        if (e != m->second.end() && e->second == v) m->second.erase(e);
    }
    s.mapped = nullptr;
}

// A side entry with neither wrapper nor ID goes.
void DropIfEmpty(VertexStruct* v, VertexSide& s) {
    // TakeSide erases the entry, so s must not be used after this call.
    if (!s.sink && !s.id) TakeSide(v);
}

} // namespace

// The last released handle is reused first: with lists 1, 2 and 3, releasing 2 makes the next list
// 2 again, not 4.
uint32_t RegisterVertexList(VertexList* list) {
    VertexTables& t = T();
    if (!t.freeHandles.empty()) {
        const uint32_t h = t.freeHandles.back();
        t.freeHandles.pop_back();
        t.lists[h - 1] = list;
        return h;
    }
    t.lists.push_back(list);
    return static_cast<uint32_t>(t.lists.size());
}

// Give a handle back only once; a second time would queue it twice and two lists would then share
// it.
void UnregisterVertexList(uint32_t handle) {
    VertexTables& t = T();
    if (handle == 0 || handle > t.lists.size()) return;
    t.lists[handle - 1] = nullptr;
    t.freeHandles.push_back(handle);
}

LONG SideID(const VertexStruct* v) {
    const VertexSide* s = FindSide(v);
    return s ? s->id : 0;
}

// Leaves the drawing maps alone, so it suits new copies; VertexSetID also unmaps.
void GiveSideID(VertexStruct* v, LONG id) {
    MakeSide(v).id = id;
}

// Expects the record, side bit included, to be copied to its new place already. The list's count
// stays, since the entry only changes its key.
void MoveSide(VertexStruct* from, VertexStruct* to, std::vector<MovedVertex>& moved) {
    VertexTables& t = T();
    auto node = t.sides.extract(from);
    HostHandleRelease(from);
    if (node.empty()) return;
    node.key() = to;
    // An insert onto an existing key would keep the old entry. The lists shift vertices starting
    // beside the vacated place, so the entry of `to` has already gone.
    VertexSide& s = t.sides.insert(std::move(node)).position->second;
    // The drawing's map holds addresses and must follow the move.
    if (s.mapped) t.maps[s.mapped][s.id] = to;
    if (s.sink) moved.push_back({s.sink, to});
}

IWrapperNotifySink* TakeSide(VertexStruct* v) {
    VertexTables& t = T();
    auto it = t.sides.find(v);
    v->listed &= static_cast<WORD>(~kVertexSide);
    HostHandleRelease(v);
    if (it == t.sides.end()) return nullptr;
    if (VertexList* list = ListOf(v)) --list->Sides();
    // Sink and ID are read before the erase destroys the entry. The caller tells the wrapper once
    // the vertex is gone.
    IWrapperNotifySink* sink = it->second.sink;
    Unmap(v, it->second);
    t.sides.erase(it);
    return sink;
}

void TellMoved(const std::vector<MovedVertex>& moved) {
    for (const MovedVertex& m : moved)
        m.sink->SetObject(m.to);
}

void TellGone(IWrapperNotifySink* sink) {
    if (sink) sink->SetObject(nullptr);
}

void DropDrawingVertexMap(DrawingStruct* d) {
    VertexTables& t = T();
    auto m = t.maps.find(d);
    if (m == t.maps.end()) return;
    // Clears the back pointers so that no vertex keeps the address of a dropped drawing; IDs and
    // wrappers stay.
    for (auto& [id, v] : m->second)
        if (VertexSide* s = FindSide(v)) s->mapped = nullptr;
    t.maps.erase(m);
}

} // namespace hostdb

using hostdb::kVertexListed;
using hostdb::kVertexSide;

extern "C" {

GX_API VertexStruct* VertexNewEx(double x, double y, double z) {
    if (hostdb::FailsNow("VertexNewEx")) return nullptr;
    VertexStruct* v = new VertexStruct;
    v->x = x;
    v->y = y;
    v->z = z;
    return v;
}

GX_API VertexStruct* VertexNewFromEx(const VertexStruct* v) {
    VertexStruct* copy = v ? new VertexStruct(*v) : new VertexStruct;
    // The record copy brings the source's list mark and handle along. Left in place, they would
    // make VertexDispose search that list instead of freeing the copy. The ID is carried over, the
    // wrapper and the map entry are not.
    copy->listed = 0;
    copy->owner = 0;
    if (const LONG id = hostdb::SideID(v)) hostdb::GiveSideID(copy, id);
    return copy;
}

// A listed vertex leaves its graphic; a free one is freed. Either way its wrapper is told.
GX_API void VertexDispose(VertexStruct** pv) {
    if (!pv || !*pv) return;
    VertexStruct* v = *pv;
    *pv = nullptr;
    if (v->listed & kVertexListed) {
        if (hostdb::VertexList* list = hostdb::ListOf(v)) {
            const size_t i = list->IndexOf(v);
            // The list owns this memory, so nothing is deleted here. EraseAt tells the wrappers,
            // and the next vertex, if there is one, moves into this address.
            if (i != hostdb::VertexList::npos) list->EraseAt(i);
        }
        return;
    }
    IWrapperNotifySink* sink = (v->listed & kVertexSide) ? hostdb::TakeSide(v) : nullptr;
    delete v;
    hostdb::TellGone(sink);
}

GX_API void VertexSet(VertexStruct* v, double x, double y, double z) {
    if (!v) return;
    hostdb::ListedVertexChanges(v);
    v->x = x;
    v->y = y;
    v->z = z;
}

GX_API void VertexSetFrom(VertexStruct* dst, const VertexStruct* src) {
    if (!dst || !src) return;
    hostdb::ListedVertexChanges(dst);
    // The assignment below overwrites the whole record, but dst must keep its own list, handle and
    // side bit.
    const WORD listed = dst->listed;
    const uint32_t owner = dst->owner;
    const bool ids = ((listed | src->listed) & kVertexSide) != 0;
    const LONG id = ids ? hostdb::SideID(src) : 0;
    *dst = *src;
    dst->listed = listed;
    dst->owner = owner;
    // A source without ID clears the ID of dst; its wrapper stays.
    if (ids) VertexSetID(dst, id);
}

// The inline coordinate getters have an exported copy here too, for callers that bind by name.
[[gnu::used]] static double (*const kExportedGetters[])(const VertexStruct*) = {&VertexGetX, &VertexGetY, &VertexGetZ};
GX_API WORD VertexGetFlags(const VertexStruct* v) {
    return v ? v->flags : 0;
}

GX_API void VertexSetFlags(VertexStruct* v, WORD flags) {
    if (v) v->flags = flags;
}

GX_API void VertexTransform(VertexStruct* v, const MatrixStruct* m) {
    if (!v) return;
    hostdb::ListedVertexChanges(v);
    hostgeom::TransformPoint(m, v->x, v->y, v->z);
}

GX_API BOOL VertexEqual(const VertexStruct* a, const VertexStruct* b) {
    // Two nulls are equal, one null is not. Flags and IDs do not count.
    if (!a || !b) return a == b;
    return DoubleVsDouble(&a->x, &b->x) == 0 && DoubleVsDouble(&a->y, &b->y) == 0 &&
           DoubleVsDouble(&a->z, &b->z) == 0;
}

GX_API void VertexTransformAsVector(VertexStruct* v, const MatrixStruct* m) {
    if (!v || !m) return;
    hostdb::ListedVertexChanges(v);
    const double* a = m->m;
    // Each result needs all three old coordinates, so they are saved first. No constant term is
    // added: (1, 0, 0) becomes (a[0], a[1], a[2]).
    const double x = v->x, y = v->y, z = v->z;
    v->x = x * a[0] + y * a[4] + z * a[8];
    v->y = x * a[1] + y * a[5] + z * a[9];
    v->z = x * a[2] + y * a[6] + z * a[10];
}

GX_API int VertexNormalize(VertexStruct* v) {
    if (!v) return 0;
    const double len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    // The negated test also catches NaN. Zero, NaN or infinite lengths leave the vertex unchanged;
    // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    if (!(len > 0.0) || !std::isfinite(len)) return 0;
    hostdb::ListedVertexChanges(v);
    v->x /= len, v->y /= len, v->z /= len;
    return 1;
}

GX_API VertexStruct* VertexCopy(const VertexStruct* v, const MatrixStruct* m) {
    if (!v) return nullptr;
    VertexStruct* copy = VertexNewFromEx(v);
    hostgeom::TransformPoint(m, copy->x, copy->y, copy->z);
    return copy;
}

// ---- identity -------------------------------------------------------------------------------------

GX_API GraphicStruct* VertexGetOwner(const VertexStruct* v) {
    if (!v) return nullptr;
    hostdb::VertexList* list = hostdb::ListOf(v);
    return list ? list->Graphic() : nullptr;
}

GX_API void VertexSetWrapper(VertexStruct* v, IWrapperNotifySink* sink) {
    if (!v) return;
    if (sink) {
        hostdb::MakeSide(v).sink = sink;
        return;
    }
    // By address first: a wrapper that lets go of a vertex the host already took away finds no entry
    // and touches nothing.
    auto& sides = hostdb::T().sides;
    auto it = sides.find(v);
    if (it == sides.end()) return;
    it->second.sink = nullptr;
    // An entry that still has an ID stays.
    hostdb::DropIfEmpty(v, it->second);
}

GX_API IWrapperNotifySink* VertexGetWrapper(const VertexStruct* v) {
    auto& sides = hostdb::T().sides;
    if (!v || sides.empty()) return nullptr;
    // The address serves only as a key and is not read.
    auto it = sides.find(v);
    return it == sides.end() ? nullptr : it->second.sink;
}

GX_API LONG VertexGetID(const VertexStruct* v) {
    return hostdb::SideID(v);
}

GX_API void VertexSetID(VertexStruct* v, LONG id) {
    if (!v) return;
    hostdb::VertexSide* s = hostdb::FindSide(v);
    if (!s && !id) return;
    if (!s) s = &hostdb::MakeSide(v);
    // The vertex is not mapped again under its new ID; that takes another DrawingMapAddVertex.
    if (s->id != id) hostdb::Unmap(v, *s);
    s->id = id;
    hostdb::DropIfEmpty(v, *s);
}

GX_API VertexStruct* GraphicVertexInsert(GraphicStruct* g, const VertexStruct* after, const VertexStruct* v) {
    if (!g || !v) return nullptr;
    // Without `after` the copy goes first; after vertex 2 it goes to position 3. An `after` from
    // another graphic fails.
    size_t at = 0;
    if (after) {
        const size_t i = g->vertices.IndexOf(after);
        if (i == hostdb::VertexList::npos) return nullptr;
        at = i + 1;
    }
    return &g->vertices.Insert(at, *v);
}

GX_API void GraphicVertexReserve(GraphicStruct* g, LONG count) {
    // Room can only be reserved before the first vertex, and a negative count must not reach the
    // cast.
    if (g && count > 0 && g->vertices.empty()) g->vertices.Reserve(static_cast<size_t>(count));
}

GX_API unsigned long long GraphicVertexStamp(GraphicStruct* g) {
    return g ? g->vertices.Stamp() : 0;
}

GX_API void DrawingMapAddVertex(DrawingStruct* d, VertexStruct* v) {
    hostdb::VertexSide* s = hostdb::FindSide(v);
    if (!d || !s || !s->id) return;
    // Leaving the old map first keeps a vertex in one drawing's map at most.
    hostdb::Unmap(v, *s);
    hostdb::T().maps[d][s->id] = v;
    s->mapped = d;
}

GX_API VertexStruct* DrawingMapGetVertex(DrawingStruct* d, LONG id) {
    auto& maps = hostdb::T().maps;
    auto m = maps.find(d);
    if (m == maps.end()) return nullptr;
    auto e = m->second.find(id);
    return e == m->second.end() ? nullptr : e->second;
}

GX_API void GraphicSetReferencePoint(GraphicStruct* g, const VertexStruct* v) {
    if (!g) return;
    if (!v && !g->rare) return;
    // The graphic keeps its own copy, made before Reset disposes the old point, so v may even be
    // that old point.
    hostdb::RareOf(g).ownRefPoint.Reset(v ? VertexNewFromEx(v) : nullptr);
}

GX_API VertexStruct* GraphicGetOwnReferencePoint(GraphicStruct* g) {
    // The graphic still owns this vertex; setting another reference point disposes it.
    return g && g->rare ? g->rare->ownRefPoint.v : nullptr;
}

} // extern "C"
