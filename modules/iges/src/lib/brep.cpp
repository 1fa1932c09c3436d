// Boundary representation: 186, 502, 504, 508, 510 and 514.
#include "solidsimpl.h"

#include "factory.h"

namespace IgesLib {

namespace {

// Stores solids as a chain of entities: a solid holds shells, a shell faces, a face a surface and
// loops, a loop edge or vertex lists, and an edge list curves with their vertex lists. Parameters
// are addressed through m_nIndex, with a count in the head and groups of values after it; writing
// the count discards the old groups, so it must come first. The Add and Create methods make a
// child, take a reference for the slot and return the public object, or null if none was made. The
// loop's groups vary in length and are found with remembered walks, which must be reset whenever a
// length changes.
CIgesEntity* PublicOf(const CIgesEntityImpl* e) {
    return e ? e->GetEntity() : nullptr;
}

// Shared by the entities 502 to 514 below; the solid (186) sets a value of its own.
constexpr WORD kTopologyMask = 0xCCC9;

} // namespace

// ---- 186 manifold solid B-rep object --------------------------------------------------------------

CIgesMSBOImpl::CIgesMSBOImpl() : CIgesEntityImpl(186) {
    SetPublic(new CIgesMSBO(this));
    SetForm(0);
    m_wDEMask = 0xCCE9;
}

CIgesMSBOImpl::~CIgesMSBOImpl() {
    // Has to run in this destructor, because the base destructor can no longer dispatch to this
    // override. The same holds for the other classes here that own references.
    CIgesMSBOImpl::ReleaseReferences();
}

void CIgesMSBOImpl::ReleaseReferences() {
    ResetVoids(0);
    Assign(m_pShell, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

// Gives up the void shells from the last to the first and leaves count fresh slots. Each pointer
// is copied out and its entry removed before Release, so the array does not name a shell that may
// be gone.
void CIgesMSBOImpl::ResetVoids(INT_PTR count) {
    if (count < 0) ThrowInvalidArgument();
    while (!m_voids.IsEmpty()) {
        CIgesEntityImpl* shell = m_voids[m_voids.GetSize() - 1].pShell;
        m_voids.RemoveAt(m_voids.GetSize() - 1);
        Release(shell);
    }
    m_voids.SetSize(count);
}

// Only the shells are children, so void i is child i + 1, although it takes two parameters.
bool CIgesMSBOImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index == 0) return YieldChild(m_pShell, child);
    if (index >= 1 && index <= m_voids.GetSize()) return YieldChild(m_voids[index - 1].pShell, child);
    return CIgesEntityImpl::GetChild(index, child);
}

// The head is shell (1), orientation (2) and void count (3); then each void has a shell and an
// orientation. With two voids the pairs cover 4 to 7: parameter 7 gives (7 - 4) / 2 = 1 and an odd
// remainder, so it is the orientation of void 1. The entity's own count is then 2 * 2 + 4 = 8.
void CIgesMSBOImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_voids.GetSize();
    if (m_nIndex == 3) return PutInt(v, static_cast<int>(n));
    if (m_nIndex < 3) return GetFields(v, {FPtr(m_pShell), FInt(m_nOrientation)});
    if (m_nIndex < 2 * n + 4) {
        SVoidShell& s = m_voids[(m_nIndex - 4) / 2];
        return (m_nIndex - 4) % 2 == 0 ? PutPointer(v, s.pShell) : PutInt(v, s.nOrientation);
    }
    SetOwnCount(2 * n + 4);
}

bool CIgesMSBOImpl::SetParameter(const VARIANT& v) {
    const INT_PTR n = m_voids.GetSize();
    if (m_nIndex == 3) {
        int count;
        if (!TakeInt(v, count)) return false;
        // Each void needs two values, hence the 2. The count is checked before ResetVoids gives up
        // the old shells.
        ResetVoids(CheckCount(count, 2));
        return true;
    }
    if (m_nIndex < 3) return SetFields(v, {FPtr(m_pShell), FInt(m_nOrientation)});
    if (m_nIndex < 2 * n + 4) {
        SVoidShell& s = m_voids[(m_nIndex - 4) / 2];
        return (m_nIndex - 4) % 2 == 0 ? TakePointer(v, s.pShell) : TakeInt(v, s.nOrientation);
    }
    // Nothing is stored past the last pair, and the call still succeeds; the base learns where the
    // entity's own parameters end.
    SetOwnCount(2 * n + 4);
    return true;
}

CIgesMSBO::CIgesMSBO(CIgesMSBOImpl* impl) : CIgesEntity(impl) {}
CIgesShell* CIgesMSBO::CreateShell() {
    CIgesMSBOImpl* b = ImplAccess::Of<CIgesMSBOImpl>(this);
    // The old shell is released before the new one is made, so the solid is left without a shell
    // if MakeEntity gives null.
    CIgesEntityImpl::Assign(b->m_pShell, nullptr);
    CIgesEntityImpl* shell = b->MakeEntity(514);
    CIgesEntityImpl::Assign(b->m_pShell, shell);
    return static_cast<CIgesShell*>(PublicOf(shell));
}
void CIgesMSBO::SetShellOrientation(int flag) {
    ImplAccess::Of<CIgesMSBOImpl>(this)->m_nOrientation = flag;
}
int CIgesMSBO::GetShellOrientation() const {
    return ImplAccess::Of<CIgesMSBOImpl>(this)->m_nOrientation;
}
CIgesShell* CIgesMSBO::AddVoidShell() {
    CIgesMSBOImpl* b = ImplAccess::Of<CIgesMSBOImpl>(this);
    CIgesEntityImpl* shell = b->MakeEntity(514);
    if (!shell) return nullptr;
    // The array stores the bare pointer, so the reference it stands for is taken right after.
    // ResetVoids gives that reference back.
    b->m_voids.Add({shell, 0});
    shell->AddRef();
    return static_cast<CIgesShell*>(shell->GetEntity());
}
void CIgesMSBO::SetVoidShellOrientation(int index, int flag) {
    if (SVoidShell* s = ElementAt(ImplAccess::Of<CIgesMSBOImpl>(this)->m_voids, index)) s->nOrientation = flag;
}
int CIgesMSBO::GetVoidShellOrientation(int index) const {
    const SVoidShell* s = ElementAt(ImplAccess::Of<CIgesMSBOImpl>(this)->m_voids, index);
    // A missing void gives 0, which is also what a newly added void holds, so the answer does not
    // prove that the void exists.
    return s ? s->nOrientation : 0;
}
CIgesShell* CIgesMSBO::GetShell() const {
    return static_cast<CIgesShell*>(PublicOf(ImplAccess::Of<CIgesMSBOImpl>(this)->m_pShell));
}
int CIgesMSBO::GetVoidShellCount() const {
    return static_cast<int>(ImplAccess::Of<CIgesMSBOImpl>(this)->m_voids.GetSize());
}
CIgesShell* CIgesMSBO::GetVoidShell(int index) const {
    const SVoidShell* s = ElementAt(ImplAccess::Of<CIgesMSBOImpl>(this)->m_voids, index);
    return s ? static_cast<CIgesShell*>(PublicOf(s->pShell)) : nullptr;
}

// ---- 502 vertex list ------------------------------------------------------------------------------

CIgesVertexListImpl::CIgesVertexListImpl() : CIgesEntityImpl(502) {
    SetPublic(new CIgesVertexList(this));
    SetForm(1);
    m_wDEMask = kTopologyMask;
    MarkPhysicallyDependent();
}

// Vertex i takes the three parameters from 3 * i + 2. With two vertices they cover 2 to 7:
// parameter 6 gives 4 / 3 = 1 and 4 % 3 = 1, the y of vertex 1. The own count is 3 * 2 + 2 = 8.
void CIgesVertexListImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_vertices.GetSize();
    if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
    if (m_nIndex == 1) return PutInt(v, static_cast<int>(n));
    if (m_nIndex < 3 * n + 2) {
        const CIgesTriple& p = m_vertices[(m_nIndex - 2) / 3];
        const INT_PTR c = (m_nIndex - 2) % 3;
        return PutReal(v, c == 0 ? p.x : c == 1 ? p.y : p.z);
    }
    SetOwnCount(3 * n + 2);
}

bool CIgesVertexListImpl::SetParameter(const VARIANT& v) {
    const INT_PTR n = m_vertices.GetSize();
    if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
    if (m_nIndex == 1) {
        int count;
        if (!TakeInt(v, count)) return false;
        // The check stands before RemoveAll so that the old vertices are still there while the
        // count is being judged. Emptying the array before SetSize keeps old coordinates from
        // surviving in the new list.
        CheckCount(count, 3);
        m_vertices.RemoveAll();
        m_vertices.SetSize(count);
        return true;
    }
    if (m_nIndex < 3 * n + 2) {
        CIgesTriple& p = m_vertices[(m_nIndex - 2) / 3];
        const INT_PTR c = (m_nIndex - 2) % 3;
        // The conditional names the coordinate itself, not a copy, so TakeReal writes straight
        // into the vertex.
        return TakeReal(v, c == 0 ? p.x : c == 1 ? p.y : p.z);
    }
    SetOwnCount(3 * n + 2);
    return true;
}

CIgesVertexList::CIgesVertexList(CIgesVertexListImpl* impl) : CIgesEntity(impl) {}
void CIgesVertexList::AddVertex(const CIgesTriple& v) {
    ImplAccess::Of<CIgesVertexListImpl>(this)->m_vertices.Add(v);
}
int CIgesVertexList::GetVertexCount() const {
    return static_cast<int>(ImplAccess::Of<CIgesVertexListImpl>(this)->m_vertices.GetSize());
}
CIgesTriple CIgesVertexList::GetVertex(int index) const {
    const CIgesTriple* v = ElementAt(ImplAccess::Of<CIgesVertexListImpl>(this)->m_vertices, index);
    // A missing vertex gives a default triple; compare the index with GetVertexCount when the
    // difference matters.
    return v ? *v : CIgesTriple();
}

// ---- 504 edge list --------------------------------------------------------------------------------

CIgesEdgeImpl::CIgesEdgeImpl() : CIgesEntityImpl(504) {
    SetPublic(new CIgesEdge(this));
    SetForm(1);
    m_wDEMask = kTopologyMask;
    SetStatus(0, 1, 0, 1);
}

CIgesEdgeImpl::~CIgesEdgeImpl() {
    CIgesEdgeImpl::ReleaseReferences();
}

void CIgesEdgeImpl::ReleaseReferences() {
    ResetEdges(0);
    CIgesEntityImpl::ReleaseReferences();
}

// Gives up the curve and both vertex lists of every edge, from the last edge to the first, then
// leaves count fresh ones. The tuple is copied because a reference into the array would no longer
// be good after RemoveAt. Start and end lists are released separately: each slot holds its own
// reference, even if both name the same list.
void CIgesEdgeImpl::ResetEdges(INT_PTR count) {
    if (count < 0) ThrowInvalidArgument();
    while (!m_edges.IsEmpty()) {
        const SIgesEdgeTuple e = m_edges[m_edges.GetSize() - 1];
        m_edges.RemoveAt(m_edges.GetSize() - 1);
        Release(e.pCurve);
        Release(e.pStartList);
        Release(e.pEndList);
    }
    m_edges.SetSize(count);
}

// Makes the vertex list the first time it is asked for and keeps it in the slot, which takes the
// reference. Later calls return the same list. If none can be made, the slot stays null and the
// next call tries again.
CIgesEntityImpl* CIgesEdgeImpl::VertexList(CIgesEntityImpl*& slot) {
    if (!slot) Assign(slot, MakeEntity(502));
    return slot;
}

// Each edge has three children: curve, start list, end list. Child 7 is 7 / 3 = 2 and 7 % 3 = 1,
// the start list of edge 2. Asking for a list that is missing makes it, so walking the children
// can change the entity.
bool CIgesEdgeImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index < 0 || index >= 3 * m_edges.GetSize()) return CIgesEntityImpl::GetChild(index, child);
    SIgesEdgeTuple& e = m_edges[index / 3];
    switch (index % 3) {
    case 0:
        return YieldChild(e.pCurve, child);
    case 1:
        return YieldChild(VertexList(e.pStartList), child);
    default:
        return YieldChild(VertexList(e.pEndList), child);
    }
}

// Each edge takes five parameters from 5 * i + 2. With two edges they cover 2 to 11: parameter 11
// gives 9 / 5 = 1 and 9 % 5 = 4, the end index of edge 1. The list slots are given as they are;
// unlike GetChild, this makes no missing list.
void CIgesEdgeImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_edges.GetSize();
    if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
    if (m_nIndex == 1) return PutInt(v, static_cast<int>(n));
    if (m_nIndex < 5 * n + 2) {
        SIgesEdgeTuple& e = m_edges[(m_nIndex - 2) / 5];
        switch ((m_nIndex - 2) % 5) {
        case 0:
            return PutPointer(v, e.pCurve);
        case 1:
            return PutPointer(v, e.pStartList);
        case 2:
            return PutInt(v, e.nStart);
        case 3:
            return PutPointer(v, e.pEndList);
        default:
            return PutInt(v, e.nEnd);
        }
    }
    SetOwnCount(5 * n + 2);
}

bool CIgesEdgeImpl::SetParameter(const VARIANT& v) {
    const INT_PTR n = m_edges.GetSize();
    if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
    if (m_nIndex == 1) {
        int count;
        if (!TakeInt(v, count)) return false;
        // Five values follow for each edge. All old edges are dropped, even when the new count
        // equals the old one.
        ResetEdges(CheckCount(count, 5));
        return true;
    }
    if (m_nIndex < 5 * n + 2) {
        SIgesEdgeTuple& e = m_edges[(m_nIndex - 2) / 5];
        switch ((m_nIndex - 2) % 5) {
        case 0:
            return TakePointer(v, e.pCurve);
        case 1:
            return TakePointer(v, e.pStartList);
        case 2:
            return TakeInt(v, e.nStart);
        case 3:
            return TakePointer(v, e.pEndList);
        default:
            return TakeInt(v, e.nEnd);
        }
    }
    SetOwnCount(5 * n + 2);
    return true;
}

CIgesEdge::CIgesEdge(CIgesEdgeImpl* impl) : CIgesEntity(impl) {}

namespace {
SIgesEdgeTuple* Edge(const CIgesEdge* e, int index) {
    return ElementAt(ImplAccess::Of<CIgesEdgeImpl>(e)->m_edges, index);
}
} // namespace

CIgesEntity* CIgesEdge::AddEdge(int curveType) {
    CIgesEdgeImpl* self = ImplAccess::Of<CIgesEdgeImpl>(this);
    CIgesEntityImpl* curve = self->MakeCurve(curveType);
    if (!curve) return nullptr;
    // The vertex lists start empty and are made by VertexList on demand; both vertex indices start
    // at 0. The new edge is the last one, so its index is GetEdgeCount() - 1.
    self->m_edges.Add({curve, nullptr, 0, nullptr, 0});
    curve->AddRef();
    return curve->GetEntity();
}
void CIgesEdge::SetStartVertex(int index, int vertex) {
    // The vertex index is stored as given, with no comparison against the length of the vertex
    // list. A missing edge is ignored.
    if (SIgesEdgeTuple* e = Edge(this, index)) e->nStart = vertex;
}
void CIgesEdge::SetEndVertex(int index, int vertex) {
    if (SIgesEdgeTuple* e = Edge(this, index)) e->nEnd = vertex;
}
int CIgesEdge::GetStartVertex(int index) const {
    const SIgesEdgeTuple* e = Edge(this, index);
    // -1 marks a missing edge, as 0 is the index a new edge starts with.
    return e ? e->nStart : -1;
}
int CIgesEdge::GetEndVertex(int index) const {
    const SIgesEdgeTuple* e = Edge(this, index);
    return e ? e->nEnd : -1;
}
// Not const, because the first call for an edge may make its list. Start and end have separate
// slots, so the lists made on demand for one edge are two different entities.
CIgesVertexList* CIgesEdge::GetStartVertexList(int index) {
    SIgesEdgeTuple* e = Edge(this, index);
    return e ? static_cast<CIgesVertexList*>(PublicOf(ImplAccess::Of<CIgesEdgeImpl>(this)->VertexList(e->pStartList)))
             : nullptr;
}
CIgesVertexList* CIgesEdge::GetEndVertexList(int index) {
    SIgesEdgeTuple* e = Edge(this, index);
    return e ? static_cast<CIgesVertexList*>(PublicOf(ImplAccess::Of<CIgesEdgeImpl>(this)->VertexList(e->pEndList)))
             : nullptr;
}
CIgesEntity* CIgesEdge::GetCurve(int index) const {
    const SIgesEdgeTuple* e = Edge(this, index);
    return e ? PublicOf(e->pCurve) : nullptr;
}
int CIgesEdge::GetEdgeCount() const {
    return static_cast<int>(ImplAccess::Of<CIgesEdgeImpl>(this)->m_edges.GetSize());
}

// ---- 508 loop -------------------------------------------------------------------------------------

CIgesLoopImpl::CIgesLoopImpl() : CIgesEntityImpl(508) {
    SetPublic(new CIgesLoop(this));
    SetForm(0);
    m_wDEMask = kTopologyMask;
    MarkPhysicallyDependent();
}

CIgesLoopImpl::~CIgesLoopImpl() {
    CIgesLoopImpl::ReleaseReferences();
}

void CIgesLoopImpl::ReleaseReferences() {
    ResetEntries(0);
    CIgesEntityImpl::ReleaseReferences();
}

// Forgets the remembered positions, then gives up the edge and the parameter curves of every
// entry. The entries are swapped out first, so m_entries is already empty while the references go.
void CIgesLoopImpl::ResetEntries(INT_PTR count) {
    if (count < 0) ThrowInvalidArgument();
    InvalidateWalk();
    std::vector<SLoop> old;
    old.swap(m_entries);
    for (SLoop& entry : old) {
        Release(entry.pEdge);
        for (SEdgeCurve& c : entry.curves)
            Release(c.pCurve);
    }
    m_entries.resize(static_cast<size_t>(count));
}

// Finds the entry and the offset within it for a parameter number. An entry takes five values plus
// two for each curve. If entry 0 has one curve and entry 1 none, they cover 2 to 8 and 9 to 13, so
// parameter 10 is offset 1, the edge pointer, of entry 1.
bool CIgesLoopImpl::Locate(INT_PTR index, size_t& entry, INT_PTR& offset) const {
    return m_walk.Find(index - 2, m_entries.size(), [this](size_t e) { return 5 + 2 * static_cast<INT_PTR>(m_entries[e].curves.size()); }, entry, offset);
}

// Must use the same lengths as Locate, or the own count would not match the first number Locate
// fails to find. For one curve in entry 0 and none in entry 1 it is 2 + 7 + 5 = 14.
INT_PTR CIgesLoopImpl::GetOwnCount() const {
    INT_PTR count = 2;
    for (const SLoop& entry : m_entries)
        count += 5 + 2 * static_cast<INT_PTR>(entry.curves.size());
    return count;
}

// The edges of all entries come first, then all curves. With two entries that have 0 and 3 curves,
// children 0 and 1 are the edges and children 2 to 4 are the curves of entry 1; the entry without
// curves is skipped.
bool CIgesLoopImpl::GetChild(int index, CIgesEntityImpl*& child) {
    const INT_PTR n = static_cast<INT_PTR>(m_entries.size());
    if (index >= 0 && index < n) return YieldChild(m_entries[index].pEdge, child);
    // Then the curves of every entry in order.
    size_t e;
    INT_PTR k;
    if (m_curveWalk.Find(index - n, m_entries.size(), [this](size_t i) { return static_cast<INT_PTR>(m_entries[i].curves.size()); }, e, k))
        return YieldChild(m_entries[e].curves[static_cast<size_t>(k)].pCurve, child);
    return CIgesEntityImpl::GetChild(index, child);
}

void CIgesLoopImpl::GetParameter(VARIANT& v) {
    if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
    if (m_nIndex == 1) return PutInt(v, static_cast<int>(m_entries.size()));
    size_t e;
    INT_PTR offset;
    if (!Locate(m_nIndex, e, offset)) return SetOwnCount(GetOwnCount());
    SLoop& entry = m_entries[e];
    switch (offset) {
    case 0:
        // 1 for a vertex, 0 for an edge: as the entity pointed at is.
        return PutInt(v, entry.pEdge && entry.pEdge->m_nType != 504 ? 1 : 0);
    case 1:
        return PutPointer(v, entry.pEdge);
    case 2:
        return PutInt(v, entry.nIndex);
    case 3:
        return PutInt(v, entry.nOrientation);
    case 4:
        return PutInt(v, static_cast<int>(entry.curves.size()));
    default: {
        // From offset 5 on, flag and curve alternate. Offset 8 gives 3 / 2 = 1 and an odd
        // remainder, so it is the pointer of curve 1.
        const SEdgeCurve& c = entry.curves[static_cast<size_t>((offset - 5) / 2)];
        return (offset - 5) % 2 == 0 ? PutInt(v, c.nIsoparametric) : PutPointer(v, c.pCurve);
    }
    }
}

bool CIgesLoopImpl::SetParameter(const VARIANT& v) {
    int value;
    if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
    if (m_nIndex == 1) {
        if (!TakeInt(v, value)) return false;
        ResetEntries(CheckCount(value, 5));
        return true;
    }
    size_t e;
    INT_PTR offset;
    if (!Locate(m_nIndex, e, offset)) {
        SetOwnCount(GetOwnCount());
        return true;
    }
    SLoop& entry = m_entries[e];
    switch (offset) {
    case 0:
        // The value has to be an integer but is dropped, so writing the kind before the pointer
        // has no effect on what GetParameter later gives.
        return TakeInt(v, value); // the entity pointed at tells the kind
    case 1:
        return TakePointer(v, entry.pEdge);
    case 2:
        return TakeInt(v, entry.nIndex);
    case 3:
        return TakeInt(v, entry.nOrientation);
    case 4:
        if (!TakeInt(v, value)) return false;
        // Each curve takes two values, a flag and a pointer. The check precedes the releases, so
        // the old curves are still in place while the count is judged.
        CheckCount(value, 2);
        for (SEdgeCurve& c : entry.curves)
            Release(c.pCurve);
        entry.curves.assign(static_cast<size_t>(value), SEdgeCurve());
        // The entries after this one move: only the cursor's own start still holds.
        m_curveWalk.Reset();
        return true;
    default: {
        SEdgeCurve& c = entry.curves[static_cast<size_t>((offset - 5) / 2)];
        return (offset - 5) % 2 == 0 ? TakeInt(v, c.nIsoparametric) : TakePointer(v, c.pCurve);
    }
    }
}

CIgesLoop::CIgesLoop(CIgesLoopImpl* impl) : CIgesEntity(impl) {}

namespace {
SLoop* Entry(const CIgesLoop* l, int index) {
    return ElementAt(ImplAccess::Of<CIgesLoopImpl>(l)->m_entries, index);
}
SEdgeCurve* Curve(const CIgesLoop* l, int index, int curve) {
    SLoop* entry = Entry(l, index);
    // Tested after the entry has been looked up but whether or not it was found, so a negative
    // curve number throws even for a missing entry.
    if (curve < 0) ThrowInvalidArgument();
    return entry ? ElementAt(entry->curves, curve) : nullptr;
}
} // namespace

CIgesEntity* CIgesLoop::AddEdge(int kind) {
    // Kind 0 makes an edge list (504) and kind 1 a vertex list (502); any other kind adds nothing.
    // The numbers match those GetParameter gives for offset 0.
    if (kind != 0 && kind != 1) return nullptr;
    CIgesLoopImpl* self = ImplAccess::Of<CIgesLoopImpl>(this);
    CIgesEntityImpl* e = self->MakeEntity(kind == 0 ? 504 : 502);
    if (!e) return nullptr;
    SLoop entry;
    entry.pEdge = e;
    e->AddRef();
    self->m_entries.push_back(std::move(entry));
    // The walks remember positions among the entries, so they are reset after every change to the
    // list.
    self->InvalidateWalk();
    return e->GetEntity();
}
CIgesEntity* CIgesLoop::AddParameterCurve(int index, int curveType) {
    SLoop* entry = Entry(this, index);
    if (!entry) return nullptr;
    CIgesEntityImpl* c = ImplAccess::Of<CIgesLoopImpl>(this)->MakeCurve(curveType);
    if (!c) return nullptr;
    SEdgeCurve curve;
    curve.pCurve = c;
    c->AddRef();
    entry->curves.push_back(curve);
    // One more curve moves the parameters of all later entries by two and the curve children after
    // it by one, so a remembered position could point to the wrong entry.
    ImplAccess::Of<CIgesLoopImpl>(this)->InvalidateWalk();
    return c->GetEntity();
}
void CIgesLoop::SetIndex(int index, int value) {
    if (SLoop* e = Entry(this, index)) e->nIndex = value;
}
int CIgesLoop::GetIndex(int index) const {
    const SLoop* e = Entry(this, index);
    // -1 marks a missing entry. For the orientation below, a missing entry gives 0, the same as an
    // orientation set to false.
    return e ? e->nIndex : -1;
}
void CIgesLoop::SetOrientation(int index, bool same) {
    // This path stores just 0 or 1; SetParameter keeps whatever integer it is given.
    if (SLoop* e = Entry(this, index)) e->nOrientation = same ? 1 : 0;
}
int CIgesLoop::GetOrientation(int index) const {
    const SLoop* e = Entry(this, index);
    return e ? e->nOrientation : 0;
}
void CIgesLoop::SetIsoparametric(int index, int curve, bool on) {
    if (SEdgeCurve* c = Curve(this, index, curve)) c->nIsoparametric = on ? 1 : 0;
}
int CIgesLoop::IsIsoparametric(int index, int curve) const {
    const SEdgeCurve* c = Curve(this, index, curve);
    return c ? c->nIsoparametric : 0;
}
CIgesEntity* CIgesLoop::GetEdge(int index) const {
    const SLoop* e = Entry(this, index);
    return e ? PublicOf(e->pEdge) : nullptr;
}
CIgesEntity* CIgesLoop::GetParameterCurve(int index, int curve) const {
    const SEdgeCurve* c = Curve(this, index, curve);
    return c ? PublicOf(c->pCurve) : nullptr;
}
int CIgesLoop::GetParameterCurveCount(int index) const {
    const SLoop* e = Entry(this, index);
    return e ? static_cast<int>(e->curves.size()) : 0;
}
int CIgesLoop::GetEdgeCount() const {
    return static_cast<int>(ImplAccess::Of<CIgesLoopImpl>(this)->m_entries.size());
}

// ---- 510 face -------------------------------------------------------------------------------------

CIgesFaceImpl::CIgesFaceImpl() : CIgesEntityImpl(510) {
    SetPublic(new CIgesFace(this));
    SetForm(1);
    m_wDEMask = kTopologyMask;
    MarkPhysicallyDependent();
}

CIgesFaceImpl::~CIgesFaceImpl() {
    CIgesFaceImpl::ReleaseReferences();
}

void CIgesFaceImpl::ReleaseReferences() {
    ReleaseAll(m_loops);
    Assign(m_pSurface, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

// Child 0 is the surface and loop i is child i + 1, while in the parameters loop i is number i +
// 4.
bool CIgesFaceImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index == 0) return YieldChild(m_pSurface, child);
    if (index >= 1 && index <= m_loops.GetSize()) return YieldChild(m_loops[index - 1], child);
    return CIgesEntityImpl::GetChild(index, child);
}

void CIgesFaceImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_loops.GetSize();
    switch (m_nIndex) {
    case 0:
        return CIgesEntityImpl::GetParameter(v);
    case 1:
        return PutPointer(v, m_pSurface);
    case 2:
        return PutInt(v, static_cast<int>(n));
    case 3:
        // The outer loop flag sits between the count and the loops, which is why the list starts
        // at 4 and not at 3.
        return PutInt(v, m_nOuter);
    default:
        return GetPointerList(v, m_loops, 4);
    }
}

bool CIgesFaceImpl::SetParameter(const VARIANT& v) {
    int count;
    switch (m_nIndex) {
    case 0:
        return CIgesEntityImpl::SetParameter(v);
    case 1:
        return TakePointer(v, m_pSurface);
    case 2:
        if (!TakeInt(v, count)) return false;
        // The outer loop flag and N loops follow.
        ResetCounted(m_loops, CheckCount(count, 1, 1));
        return true;
    case 3:
        return TakeInt(v, m_nOuter);
    default:
        return SetPointerList(v, m_loops, 4);
    }
}

CIgesFace::CIgesFace(CIgesFaceImpl* impl) : CIgesEntity(impl) {}
CIgesEntity* CIgesFace::SetSurface(int type) {
    CIgesFaceImpl* f = ImplAccess::Of<CIgesFaceImpl>(this);
    // Unlike the trimmed surface, the face gives up its old surface before making the new one. A
    // type for which MakeSurface gives null therefore leaves the face without a surface.
    CIgesEntityImpl::Assign(f->m_pSurface, nullptr);
    CIgesEntityImpl* s = f->MakeSurface(type);
    CIgesEntityImpl::Assign(f->m_pSurface, s);
    return PublicOf(s);
}
CIgesLoop* CIgesFace::AddLoop() {
    CIgesFaceImpl* f = ImplAccess::Of<CIgesFaceImpl>(this);
    CIgesEntityImpl* loop = f->MakeEntity(508);
    if (!loop) return nullptr;
    f->m_loops.Add(loop);
    // The reference belongs to the slot in m_loops and is given back when the loops are reset or
    // the face lets go of its references.
    loop->AddRef();
    return static_cast<CIgesLoop*>(loop->GetEntity());
}
void CIgesFace::SetOuterLoopFlag(int flag) {
    ImplAccess::Of<CIgesFaceImpl>(this)->m_nOuter = flag;
}
int CIgesFace::GetOuterLoopFlag() const {
    return ImplAccess::Of<CIgesFaceImpl>(this)->m_nOuter;
}
CIgesEntity* CIgesFace::GetSurface() const {
    return PublicOf(ImplAccess::Of<CIgesFaceImpl>(this)->m_pSurface);
}
int CIgesFace::GetLoopCount() const {
    return static_cast<int>(ImplAccess::Of<CIgesFaceImpl>(this)->m_loops.GetSize());
}
CIgesLoop* CIgesFace::GetLoop(int index) const {
    CIgesEntityImpl** loop = ElementAt(ImplAccess::Of<CIgesFaceImpl>(this)->m_loops, index);
    // Null means either a missing loop or a slot that a new count has created but nothing has
    // filled yet.
    return loop ? static_cast<CIgesLoop*>(PublicOf(*loop)) : nullptr;
}

// ---- 514 shell ------------------------------------------------------------------------------------

CIgesShellImpl::CIgesShellImpl() : CIgesEntityImpl(514) {
    SetPublic(new CIgesShell(this));
    SetForm(1);
    m_wDEMask = kTopologyMask;
}

CIgesShellImpl::~CIgesShellImpl() {
    CIgesShellImpl::ReleaseReferences();
}

void CIgesShellImpl::ReleaseReferences() {
    ResetFaces(0);
    CIgesEntityImpl::ReleaseReferences();
}

// Works from the end and removes each entry before releasing its face, so the array holds no
// pointer to a face that may be gone. Afterwards there are count fresh slots.
void CIgesShellImpl::ResetFaces(INT_PTR count) {
    if (count < 0) ThrowInvalidArgument();
    while (!m_faces.IsEmpty()) {
        CIgesEntityImpl* face = m_faces[m_faces.GetSize() - 1].pFace;
        m_faces.RemoveAt(m_faces.GetSize() - 1);
        Release(face);
    }
    m_faces.SetSize(count);
}

bool CIgesShellImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index >= 0 && index < m_faces.GetSize()) return YieldChild(m_faces[index].pFace, child);
    return CIgesEntityImpl::GetChild(index, child);
}

// Each face takes a pointer and an orientation from 2 * i + 2. With three faces they cover 2 to 7:
// parameter 5 gives 3 / 2 = 1 and an odd remainder, the orientation of face 1. The own count is 2
// * 3 + 2 = 8.
void CIgesShellImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_faces.GetSize();
    if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
    if (m_nIndex == 1) return PutInt(v, static_cast<int>(n));
    if (m_nIndex < 2 * n + 2) {
        SFaces& f = m_faces[(m_nIndex - 2) / 2];
        return (m_nIndex - 2) % 2 == 0 ? PutPointer(v, f.pFace) : PutInt(v, f.nOrientation);
    }
    SetOwnCount(2 * n + 2);
}

bool CIgesShellImpl::SetParameter(const VARIANT& v) {
    const INT_PTR n = m_faces.GetSize();
    if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
    if (m_nIndex == 1) {
        int count;
        if (!TakeInt(v, count)) return false;
        // The faces now in the shell are dropped, and pointers and orientations for the new slots
        // must follow.
        ResetFaces(CheckCount(count, 2));
        return true;
    }
    if (m_nIndex < 2 * n + 2) {
        SFaces& f = m_faces[(m_nIndex - 2) / 2];
        return (m_nIndex - 2) % 2 == 0 ? TakePointer(v, f.pFace) : TakeInt(v, f.nOrientation);
    }
    SetOwnCount(2 * n + 2);
    return true;
}

CIgesShell::CIgesShell(CIgesShellImpl* impl) : CIgesEntity(impl) {}
int CIgesShell::GetFaceCount() const {
    return static_cast<int>(ImplAccess::Of<CIgesShellImpl>(this)->m_faces.GetSize());
}
CIgesFace* CIgesShell::GetFace(int index) const {
    const SFaces* f = ElementAt(ImplAccess::Of<CIgesShellImpl>(this)->m_faces, index);
    return f ? static_cast<CIgesFace*>(PublicOf(f->pFace)) : nullptr;
}
int CIgesShell::GetFaceOrientation(int index) const {
    const SFaces* f = ElementAt(ImplAccess::Of<CIgesShellImpl>(this)->m_faces, index);
    // A missing face gives 0, as does a face that AddFace has just made.
    return f ? f->nOrientation : 0;
}
void CIgesShell::SetFaceOrientation(int index, int flag) {
    if (SFaces* f = ElementAt(ImplAccess::Of<CIgesShellImpl>(this)->m_faces, index)) f->nOrientation = flag;
}
CIgesFace* CIgesShell::AddFace() {
    CIgesShellImpl* s = ImplAccess::Of<CIgesShellImpl>(this);
    CIgesEntityImpl* face = s->MakeEntity(510);
    if (!face) return nullptr;
    // The orientation starts at 0, so a caller that needs another value has to call
    // SetFaceOrientation with the index of the new face, GetFaceCount() - 1.
    s->m_faces.Add({face, 0});
    face->AddRef();
    return static_cast<CIgesFace*>(face->GetEntity());
}

} // namespace IgesLib
