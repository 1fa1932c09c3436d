// The node-edit driver of the tests: the host's side of a node edit, from the request for the entity
// to the release of the handles.
#include <entityext.h>
#include <hostapp.h>

// Plays the host's part in a node edit. The constructor requests the edit entity, which may stay
// null, and the methods allow for that. Build comes next, then Select, Drag as often as needed,
// and Release, which ends the drag but keeps the entity until the destructor.
HostNodeEditDriver::HostNodeEditDriver(GraphicStruct* graphic) : m_graphic(graphic) {
    RegenNodeEditRequest request;
    AppStruct* app = graphic ? GraphicGetApp(graphic) : nullptr;
    m_start = RegenMethodRequest(app ? app : AppGetCurrentApp(), graphic, kRegenRequestNodeEdit, &request);
    m_entity = request.entity;
}

HostNodeEditDriver::~HostNodeEditDriver() {
    if (m_dragging && m_entity) m_entity->DragEnd();
    if (m_entity) m_entity->Release();
}

int HostNodeEditDriver::Build() {
    // -1 means that the request gave no entity.
    return m_entity ? m_entity->BuildInternalEEs() : -1;
}

std::vector<CBaseEditEntity*> HostNodeEditDriver::Handles() const {
    std::vector<CBaseEditEntity*> handles;
    auto* entity = static_cast<CBaseEditEntity*>(m_entity);
    if (!entity) return handles;
    // The pointers carry no reference of their own and hold only until the next Build or Release.
    for (size_t i = 0; i < entity->InternalEEs().Count(); ++i)
        handles.push_back(entity->InternalEEs().At(i));
    return handles;
}

CBaseEditEntity* HostNodeEditDriver::HandleOfType(int type) const {
    for (CBaseEditEntity* handle : Handles())
        if (handle->GetEEType() == type) return handle;
    return nullptr;
}

void HostNodeEditDriver::Select(CBaseEditEntity* handle, bool add) {
    // Without add the old selection goes first, so a null handle then simply deselects everything.
    if (!add)
        for (CBaseEditEntity* h : Handles())
            h->SetSelected(FALSE);
    if (handle) handle->SetSelected(TRUE);
}

int HostNodeEditDriver::Drag(double dx, double dy, double dz) {
    auto* entity = static_cast<CBaseEditEntity*>(m_entity);
    if (!entity) return 0;
    // DragBegin runs once per drag, so later offsets count from the same start: 1 and then 3 leave
    // the vertex 3 away, not 4.
    if (!m_dragging) {
        VertexStruct start{};
        for (CBaseEditEntity* h : Handles())
            if (h->IsSelected() && (h->GetEEClass() & EE_CLASS_VERTEX)) {
                // The first selected vertex is copied, so that turning it into world coordinates
                // does not move the graphic's own vertex.
                VertexSetFrom(&start, static_cast<CEEVertex*>(h)->GetSourceVertex());
                break;
            }
        entity->VertexLocalToWorld(&start);
        entity->DragBegin(start.x, start.y, start.z);
        m_dragging = true;
    }
    VertexStruct offset{};
    VertexSet(&offset, dx, dy, dz);
    return entity->Drag(&offset);
}

int HostNodeEditDriver::LockFlag(WORD lock, WORD* after) {
    const int answer = m_entity ? m_entity->GetLockFlag(&lock) : 0;
    if (after) *after = lock;
    return answer;
}

BOOL HostNodeEditDriver::CanOrthoOrigin() {
    return m_entity ? m_entity->CanEntityOrthoOrigin() : FALSE;
}

VertexStruct* HostNodeEditDriver::OrthoOrigin() {
    return m_entity ? m_entity->GetEntityOrthoOrigin() : nullptr;
}

void HostNodeEditDriver::Release() {
    if (!m_entity) return;
    m_entity->DragEnd();
    m_dragging = false;
    if (m_graphic && GraphicGetDirty(m_graphic)) GraphicRegen(m_graphic);
    // The handles are built again from the vertices as they are after the regeneration.
    m_entity->BuildInternalEEs();
}
