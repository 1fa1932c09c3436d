// Surfaces and meshes: facets over the graphic's vertex list, and normals. Facets are listed in an
// array so that adding, counting and walking take constant time per call, whatever the size; those
// the surface makes itself live in its blocks, without an allocation each.
#include "records.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

FacetStruct* SurfaceData::NewFacet() {
    // Outside pool mode the facet must be listed in order too, so a full list doubles first, say
    // from 8 to 16.
    if (!inPool && order.size() == order.capacity()) order.reserve(2 * order.size());
    FacetStruct* facet = &pool.emplace_back();
    if (!inPool) order.push_back(facet);
    return facet;
}

// Puts a facet made elsewhere at the end of the order and keeps it in adopted.
void SurfaceData::Adopt(FacetStruct* facet) {
    // Room first, so that nothing fails once the facet is taken over.
    if (inPool) {
        // The pool alone can't express an order that includes a foreign facet, so its facets are
        // listed first, in pool order. With three in the pool, the adopted one becomes the fourth.
        // The list is built aside and swapped in, so a failed allocation leaves the surface as it
        // was.
        std::vector<FacetStruct*> listed;
        listed.reserve(2 * pool.size() + 1);
        for (FacetStruct& f : pool)
            listed.push_back(&f);
        order.swap(listed);
        inPool = false;
    }
    // The + 1 lets an empty list grow too: 0 becomes 1, 4 becomes 9.
    if (order.size() == order.capacity()) order.reserve(2 * order.size() + 1);
    if (adopted.size() == adopted.capacity()) adopted.reserve(2 * adopted.size() + 1);
    adopted.emplace_back(facet);
    order.push_back(facet);
}

// Replaces the walking order but leaves pool and adopted alone, so the pointers must be to facets
// that stay alive. Leaving pool mode makes NewFacet append to this list from now on.
void SurfaceData::SetOrder(std::vector<FacetStruct*> facets) {
    order = std::move(facets);
    inPool = false;
}

namespace {

bool IsSurfaceKind(const GraphicStruct* g) {
    return g && (g->kind == GRAPHIC_KIND_SURFACE || g->kind == GRAPHIC_KIND_MESH);
}

// Facet cursors hold index + 1; 0 is "before the first".
FacetStruct* FacetAtPos(GraphicStruct* g, HostPosition* pos, HostPosition index) {
    SurfaceData* s = g->surface.get();
    // Running off the end resets the cursor to 0, which SurfaceFacetNext treats as finished. With
    // two facets the cursor goes 1, 2, then 0 with a null result.
    if (!s || index < 0 || static_cast<size_t>(index) >= s->FacetCount()) {
        if (pos) *pos = 0;
        return nullptr;
    }
    if (pos) *pos = index + 1;
    return s->FacetAt(static_cast<size_t>(index));
}

} // namespace

namespace hostdb {

// Creates the data on first use. Code that merely reads tests g->surface itself, so a query
// allocates nothing.
SurfaceData& SurfaceOf(GraphicStruct* g) {
    if (!g->surface) g->surface = std::make_unique<SurfaceData>();
    return *g->surface;
}

} // namespace hostdb

extern "C" {

// ---- surfaces -----------------------------------------------------------------------------------
LONG SurfaceVertexCount(GraphicStruct* surface) {
    return surface ? static_cast<LONG>(surface->vertices.size()) : 0;
}

// With a null facet the surface makes one in its pool; otherwise it takes over the caller's. One
// that is already linked is refused, so it can't end up in two surfaces.
FacetStruct* SurfaceFacetAdd(GraphicStruct* surface, FacetStruct* facet) {
    bool ok = IsSurfaceKind(surface) && (!facet || !facet->linked);
    hostdb::SetResult(ok);
    if (!ok) return nullptr;
    SurfaceData& s = hostdb::SurfaceOf(surface);
    if (facet)
        s.Adopt(facet);
    else
        facet = s.NewFacet();
    // From here on FacetDispose won't delete it.
    facet->linked = 1;
    return facet;
}

FacetStruct* SurfaceFacetFirst(GraphicStruct* surface, HostPosition* pos) {
    return surface ? FacetAtPos(surface, pos, 0) : nullptr;
}

FacetStruct* SurfaceFacetNext(GraphicStruct* surface, HostPosition* pos) {
    if (!surface || !pos || *pos <= 0) return nullptr;
    // The cursor is the current index plus one, which is already the index of the next facet.
    return FacetAtPos(surface, pos, *pos);
}

LONG SurfaceFacetCount(GraphicStruct* surface, int) {
    return surface && surface->surface ? static_cast<LONG>(surface->surface->FacetCount()) : 0;
}

LONG SurfaceNormalCount(GraphicStruct* surface, DWORD) {
    return surface && surface->surface ? static_cast<LONG>(surface->surface->normals.size()) : 0;
}

VertexStruct* SurfaceNormalAdd(GraphicStruct* surface, const VertexStruct* normal) {
    if (!IsSurfaceKind(surface)) return nullptr;
    auto& normals = hostdb::SurfaceOf(surface).normals;
    normals.push_back(normal ? *normal : VertexStruct{});
    return &normals.back();
}

// A missing surface, missing data or an index out of range gives null.
VertexStruct* SurfaceNormalAt(GraphicStruct* surface, LONG index) {
    if (!surface || !surface->surface || index < 0) return nullptr;
    auto& normals = surface->surface->normals;
    return static_cast<size_t>(index) < normals.size() ? &normals[static_cast<size_t>(index)] : nullptr;
}

// Normal cursors hold index + 1, as facet cursors do.
VertexStruct* SurfaceNormalFirst(GraphicStruct* surface, HostPosition* pos) {
    VertexStruct* normal = SurfaceNormalAt(surface, 0);
    if (pos) *pos = normal ? 1 : 0;
    return normal;
}

// After the last normal the cursor is 0, so further calls keep giving null until
// SurfaceNormalFirst starts again.
VertexStruct* SurfaceNormalNext(GraphicStruct* surface, HostPosition* pos) {
    if (!pos || *pos <= 0) return nullptr;
    VertexStruct* normal = SurfaceNormalAt(surface, static_cast<LONG>(*pos));
    *pos = normal ? *pos + 1 : 0;
    return normal;
}

// ---- facets -------------------------------------------------------------------------------------
FacetStruct* FacetNewEx() {
    hostdb::SetResult(true);
    return new FacetStruct;
}

// Deletes the facet if no surface has linked it; the caller's pointer is cleared either way.
void FacetDispose(FacetStruct** facet) {
    if (!facet) return;
    if (*facet && !(*facet)->linked) delete *facet;
    *facet = nullptr;
}

FacetStruct* FacetCopy(const FacetStruct* facet) {
    if (!facet) return nullptr;
    auto* copy = new FacetStruct(*facet);
    // The copy belongs to the caller, who can add it to a surface or dispose of it.
    copy->linked = 0;
    return copy;
}

// Values are stored as given, including hidden edges: corner 5 with an invisible edge arrives as
// -6. Refused input leaves the facet unchanged.
int FacetSet(FacetStruct* facet, const int* indices, int count) {
    if (!facet || count < 0 || (count > 0 && !indices)) return 0;
    if (count == 3) { // the common case, without a call
        facet->inlineIndices[0] = indices[0];
        facet->inlineIndices[1] = indices[1];
        facet->inlineIndices[2] = indices[2];
        // A facet going from six corners to three drops its long list, leaving the inline words to
        // describe it.
        if (facet->extra) facet->extra->more.clear();
    } else if (count <= 4) {
        if (facet->extra) facet->extra->more.clear();
        // With no corners indices may be null, so the copy is skipped. Copying int as LONG relies
        // on both having the same width.
        if (count) std::memcpy(facet->inlineIndices, indices, sizeof(LONG) * static_cast<size_t>(count));
    } else {
        // An existing extra is reused because it also holds the facet's normals.
        if (!facet->extra) facet->extra = std::make_unique<FacetExtra>();
        facet->extra->more.assign(indices, indices + count);
    }
    facet->count = count;
    return 1;
}

LONG FacetGetIndexVertex(const FacetStruct* facet, int i) {
    if (!facet || i < 0 || i >= facet->count) return FACET_INDEX_END;
    const LONG v = facet->Indices()[i];
    // A stored -6 reads as 5, and -1 as 0; the offset of one is what lets vertex 0 carry a hidden
    // edge.
    return v < 0 ? -(v + 1) : v;
}

// Edge i shares its word with corner i. An index out of range gives 0, the same as a hidden edge.
int FacetEdgeGetIsVisible(const FacetStruct* facet, int i) {
    if (!facet || i < 0 || i >= facet->count) return 0;
    return facet->Indices()[i] >= 0 ? 1 : 0;
}

// Returns the full corner count even if max is smaller, so a null out asks for the size needed.
// Visibility is stripped; ask FacetEdgeGetIsVisible for it.
int FacetGetIndexes(const FacetStruct* facet, int* out, int max) {
    if (!facet) return 0;
    if (out && facet->count == 3 && max >= 3) { // the common case, without a loop
#if defined(__SSE2__)
        // The four inline words at once: -(v + 1) is ~v, so v ^ (v >> 31) drops the edge flag.
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(facet->inlineIndices));
        // For -6 the shift gives all ones and the xor gives 5; for 5 the mask is 0 and the value
        // stays.
        v = _mm_xor_si128(v, _mm_srai_epi32(v, 31));
        // Two words are stored here and the third separately, because out may have room for just
        // three.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v);
        out[2] = _mm_cvtsi128_si32(_mm_shuffle_epi32(v, 2));
#else
        for (int i = 0; i < 3; ++i) {
            const LONG v = facet->inlineIndices[i];
            out[i] = v < 0 ? -(v + 1) : v;
        }
#endif
        return 3;
    }
    if (out) {
        const LONG* indices = facet->Indices();
        // Five corners with max 3 write three values and still return 5.
        for (int i = 0; i < facet->count && i < max; ++i)
            out[i] = indices[i] < 0 ? -(indices[i] + 1) : indices[i];
    }
    return facet->count;
}

int FacetGetVertexCount(const FacetStruct* facet) {
    return FacetGetIndexes(facet, nullptr, 0);
}

int FacetSetNormals(FacetStruct* facet, const int* indices, int count) {
    if (!facet || count < 0 || (count > 0 && !indices)) return 0;
    // Nothing to clear, so no extra is allocated.
    if (count == 0 && !facet->extra) return 1;
    if (!facet->extra) facet->extra = std::make_unique<FacetExtra>();
    facet->extra->normals.assign(indices, indices + count);
    return 1;
}

// Like FacetGetIndexes, returns the full count even when fewer were copied.
int FacetGetNormalsIndexes(const FacetStruct* facet, int* out, int max) {
    if (!facet) return 0;
    const std::vector<LONG>& normals = facet->Normals();
    const int count = static_cast<int>(normals.size());
    if (out)
        for (int i = 0; i < count && i < max; ++i)
            out[i] = normals[static_cast<size_t>(i)];
    return count;
}

DWORD FacetRecLinked(const FacetStruct* facet) {
    return facet ? facet->linked : 0;
}

} // extern "C"

// ---- surface engine -----------------------------------------------------------------------------
int G3SurfaceEngine::HealNormals(GraphicStruct* surface) {
    // The result is the number of normals rescaled, 0 without surface data and -1 for other kinds
    // of graphic.
    if (!IsSurfaceKind(surface)) return -1;
    if (!surface->surface) return 0;
    int changed = 0;
    for (VertexStruct& n : surface->surface->normals) {
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // The negated test also skips NaN. Zero and infinite lengths have no usable direction, and
        // exact unit normals aren't counted. A normal (3, 0, 4) has length 5 and becomes (0.6, 0,
        // 0.8).
        if (!(length > 0.0) || !std::isfinite(length) || length == 1.0) continue;
        n.x /= length;
        n.y /= length;
        n.z /= length;
        ++changed;
    }
    return changed;
}

// Computes nothing here, just marks the graphic and its extents as out of date. Transform calls it
// last and passes on its result.
int G3SurfaceEngine::Update(GraphicStruct* surface, int) {
    if (!IsSurfaceKind(surface)) return 0;
    surface->dirty = true;
    surface->extentsDirty = true;
    return 1;
}
