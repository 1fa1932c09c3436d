// The node-edit entities: reference counting, internal edit entities, drags and the vertex handles of
// polylines.
#include <coredb/drawingdb.h>
#include <entityext.h>
#include <hostapp.h>

#include <atomic>

namespace {

// Gives a graphic editable handles and moves its vertices through them. An entity builds its
// handles into a collection that holds a reference to each; a drag then records the start
// positions of the selected handles, writes start plus offset into the graphic's own vertices, and
// finally clears the drag flags. Handles point at vertices they do not own, so they have to be
// rebuilt when the graphic's vertices are replaced. The counter here follows the construction and
// destruction of entities.
std::atomic<LONG> g_liveEntities{0};

// The product of the graphic's own matrix and its parents' (its coordinates into the drawing's).
MatrixStruct* WorldMatrix(GraphicStruct* graphic) {
    MatrixStruct* world = MatrixNewEx();
    for (GraphicStruct* g = graphic; g; g = GraphicRecParent(g)) {
        if (const MatrixStruct* own = GraphicGetMatrix(g)) {
            // The product is a new matrix, so the previous one is disposed of at each step. A
            // parent without a matrix leaves the product as it is.
            MatrixStruct* next = MatrixMatrixMultiplyEx(own, world); // world first, then the parent's
            MatrixDispose(&world);
            world = next;
        }
    }
    return world;
}

} // namespace

LONG HostEditEntityCount() {
    return g_liveEntities.load();
}

// ---- collection ---------------------------------------------------------------------------------------
CEECollection::~CEECollection() {
    Clear();
}

bool CEECollection::Add(CBaseEditEntity* entity) {
    if (!entity) return false;
    // The collection takes a reference of its own; the caller keeps its own and still has to
    // release it.
    entity->AddRef();
    m_entities.push_back(entity);
    return true;
}

void CEECollection::Clear() {
    std::vector<CBaseEditEntity*> entities;
    // The list is emptied before the releases, so code that runs while an entity is destroyed
    // finds the collection already empty.
    entities.swap(m_entities);
    for (CBaseEditEntity* e : entities)
        e->Release();
}

CBaseEditEntity* CEECIterator::From(size_t at) {
    // The filter is a bit mask, and one shared bit is enough. m_at stays on the entity found, from
    // where Next goes on.
    for (m_at = at; m_at < m_collection.Count(); ++m_at)
        if (CBaseEditEntity* e = m_collection.At(m_at); e && (e->GetEEClass() & m_filter)) return e;
    return nullptr;
}

CBaseEditEntity* CEECIterator::First() {
    return From(0);
}

CBaseEditEntity* CEECIterator::Next() {
    return From(m_at + 1);
}

// ---- base entity --------------------------------------------------------------------------------------
CBaseEditEntity::CBaseEditEntity() {
    ++g_liveEntities;
}

CBaseEditEntity::~CBaseEditEntity() {
    m_internalEEs.Clear();
    --g_liveEntities;
}

HRESULT STDMETHODCALLTYPE CBaseEditEntity::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only these two interfaces are answered; for others the caller's pointer is already null.
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IBaseEditEntity)) return E_NOINTERFACE;
    *out = static_cast<IBaseEditEntity*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CBaseEditEntity::AddRef() {
    return static_cast<ULONG>(++m_refs);
}

ULONG STDMETHODCALLTYPE CBaseEditEntity::Release() {
    // The count is copied because the member is gone once the object has deleted itself.
    const LONG refs = --m_refs;
    if (refs == 0) delete this;
    return static_cast<ULONG>(refs);
}

int CBaseEditEntity::Init(GraphicStruct* graphic) {
    m_graphic = graphic;
    return 0;
}

int CBaseEditEntity::BuildInternalEEs() {
    // Clearing first makes a second build replace the handles instead of doubling them. Handle
    // pointers fetched earlier are no longer valid unless their holder has a reference.
    m_internalEEs.Clear();
    return DoBuildInternalEEs();
}

void CBaseEditEntity::DragBegin(double x, double y, double z) {
    m_dDragBeginX = x, m_dDragBeginY = y, m_dDragBeginZ = z;
    CEECIterator it(m_internalEEs, EE_CLASS_VERTEX);
    for (CBaseEditEntity* e = it.First(); e; e = it.Next()) {
        if (!e->IsSelected()) continue;
        // The start position is taken anew, so the offsets of this drag count from where the last
        // one ended. The cast relies on the class filter letting through only CEEVertex objects.
        static_cast<CEEVertex*>(e)->KeepOriginal();
        e->SetDragging(TRUE);
    }
    m_dragging = TRUE;
}

int CBaseEditEntity::Drag(const VertexStruct* offset) {
    int answer = 0;
    CEECIterator it(m_internalEEs, EE_CLASS_VERTEX);
    for (CBaseEditEntity* e = it.First(); e; e = it.Next())
        if (e->IsSelected() && e->IsDragging()) answer = DoDragEEVertex_Direct(static_cast<CEEVertex*>(e), offset);
    return answer;
}

void CBaseEditEntity::DragEnd() {
    // All handles are cleared, selected or not, since the selection may have changed during the
    // drag.
    for (size_t i = 0; i < m_internalEEs.Count(); ++i)
        m_internalEEs.At(i)->SetDragging(FALSE);
    m_dragging = FALSE;
}

int CBaseEditEntity::DoDragEEVertex_Direct(CEEVertex*, const VertexStruct*) {
    return 0;
}

int CBaseEditEntity::AddInternalEE(CBaseEditEntity* entity) {
    return m_internalEEs.Add(entity) ? 0 : 1;
}

void CBaseEditEntity::SetBehaviour(int x, int y, int z) {
    m_behaviour[0] = x, m_behaviour[1] = y, m_behaviour[2] = z;
}

void CBaseEditEntity::GetBehaviour(int* x, int* y, int* z) const {
    if (x) *x = m_behaviour[0];
    if (y) *y = m_behaviour[1];
    if (z) *z = m_behaviour[2];
}

void CBaseEditEntity::VertexWorldToLocal(VertexStruct* vertex) const {
    if (!vertex || !m_graphic) return;
    MatrixStruct* world = WorldMatrix(m_graphic);
    MatrixStruct* local = MatrixInvert(world);
    // Without an inverse the vertex keeps its world coordinates.
    if (local) VertexTransform(vertex, local);
    MatrixDispose(&local);
    MatrixDispose(&world);
}

void CBaseEditEntity::VertexLocalToWorld(VertexStruct* vertex) const {
    if (!vertex || !m_graphic) return;
    MatrixStruct* world = WorldMatrix(m_graphic);
    VertexTransform(vertex, world);
    MatrixDispose(&world);
}

// ---- handles ------------------------------------------------------------------------------------------
CEEVertex::~CEEVertex() {
    // Only the copy is freed; the source vertex belongs to whoever passed it to Init.
    VertexDispose(&m_original);
}

int CEEVertex::Init(VertexStruct* position, int handleType, COLORREF colour, int drawMode) {
    if (!position) return 1;
    m_source = position;
    m_type = handleType;
    m_colour = colour;
    m_drawMode = drawMode;
    KeepOriginal();
    return 0;
}

void CEEVertex::KeepOriginal() {
    if (!m_source) return;
    // The copy is allocated once and overwritten by later drags.
    if (!m_original) m_original = VertexNewEx();
    VertexSetFrom(m_original, m_source);
}

CEEArrow::~CEEArrow() {
    VertexDispose(&m_direction);
    VertexDispose(&m_perpendicular);
}

int CEEArrow::Init(VertexStruct* position, const VertexStruct* direction, const VertexStruct* perpendicular,
                   COLORREF colour) {
    // Checked before anything is freed, so a refused call leaves the arrow as it was.
    if (!position || !direction) return 1;
    // Init may be called again, so the vectors of an earlier call go first.
    VertexDispose(&m_direction);
    VertexDispose(&m_perpendicular);
    m_direction = VertexNewFromEx(direction);
    m_perpendicular = perpendicular ? VertexNewFromEx(perpendicular) : nullptr;
    return CEEVertex::Init(position, EE_TYPE_ARROW, colour, 1);
}

// ---- graphic entities ---------------------------------------------------------------------------------
int CEEGraphic::Init(GraphicStruct* graphic) {
    if (!graphic) return 1;
    return CBaseEditEntity::Init(graphic);
}

int CEEGraphic::DoDragEEVertex_Direct(CEEVertex* handle, const VertexStruct* offset) {
    VertexStruct* source = handle ? handle->GetSourceVertex() : nullptr;
    if (!source) return 0;
    const VertexStruct* from = handle->GetOriginalSourceVertex();
    // The offset is added to the kept start and not to the current position. With a start x of 10,
    // offsets of 3 and then 5 give 13 and then 15, not 18.
    VertexSetFrom(source, from, VertexGetX(offset), VertexGetY(offset), VertexGetZ(offset));
    // The mark tells the end of the node edit that the graphic has to be regenerated.
    if (m_graphic) GraphicSetDirty(m_graphic, 1);
    return 1;
}

int CEEGraphicPolyline::DoBuildInternalEEs() {
    if (!m_graphic) return 0;
    HostPosition pos = 0;
    for (VertexStruct* v = GraphicVertexFirst(m_graphic, &pos); v; v = GraphicVertexNext(m_graphic, &pos)) {
        if (!(VertexGetFlags(v) & VERTEX_FLAG_DIM4)) continue; // not editable
        auto* handle = new CEEVertex;
        // This reference keeps the handle alive while it is set up and added. After the Release
        // below the collection is its only owner, or the handle is destroyed if it was not added.
        handle->AddRef();
        handle->Init(v, m_nVertexHandleType, RGB(0, 0, 255), 0);
        const int added = AddInternalEE(handle);
        handle->Release();
        if (added != 0) return added;
    }
    return 0;
}
