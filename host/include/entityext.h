// The host's node-edit entities: the objects through which the user drags a graphic's points. An edit
// entity stands for a graphic (CEEGraphic and what derives from it) and holds internal edit entities,
// its handles (CEEVertex, CEEArrow), which the host selects and drags. Entities are counted references
// (IUnknown); a collection holds one reference to each entity it holds.
#pragma once

#include "coredb.h"

#include <vector>

class CBaseEditEntity;
class CEEVertex;

// {5E0C7A31-2B1D-4C8E-9A40-3D617B12C408}
DEFINE_GUID(IID_IBaseEditEntity, 0x5E0C7A31, 0x2B1D, 0x4C8E, 0x9A, 0x40, 0x3D, 0x61, 0x7B, 0x12, 0xC4, 0x08);

// What GetEEType answers: a graphic's entity; a handle's handle type (its Init's), where the vertex
// handles of a polyline have the type their entity gives them and arrows their own.
enum : int {
    EE_TYPE_GRAPHIC = 1,
    EE_TYPE_POINT = 2,  // a vertex handle of a polyline entity by default
    EE_TYPE_VERTEX = 3, // a vertex handle of a polyline entity that asks for this type
    EE_TYPE_ARROW = 6,
};

// Classes an entity belongs to, for the filters of CEECIterator.
enum : int {
    EE_CLASS_OTHER = 0x1,
    EE_CLASS_HANDLE = 0x2, // CEEHandle and what derives from it
    EE_CLASS_VERTEX = 0x8, // CEEVertex and what derives from it
};

// The entity as the host holds it, in slot order after IUnknown's (the destructor first).
struct IBaseEditEntity : public IUnknown {
    virtual ~IBaseEditEntity() = default;
    // Starts the entity on a graphic: 0 on success.
    virtual int Init(GraphicStruct* graphic) = 0;
    // Builds the internal edit entities anew (DoBuildInternalEEs); 0 on success.
    virtual int BuildInternalEEs() = 0;
    // Builds the internal edit entities; 0 on success.
    virtual int DoBuildInternalEEs() = 0;
    virtual int GetEEType() = 0;
    virtual BOOL IsSelected() = 0;
    virtual void SetSelected(BOOL selected) = 0;
    virtual BOOL IsDragging() = 0;
    // Starts a drag at a point of the drawing (world): the selected internal entities drag.
    virtual void DragBegin(double x, double y, double z) = 0;
    // Drags the selected internal entities by `offset` from where the drag began; the answer of the last
    // DoDragEEVertex_Direct (0 when none drags).
    virtual int Drag(const VertexStruct* offset) = 0;
    virtual void DragEnd() = 0;
    virtual BOOL CanEntityOrthoOrigin() = 0;
    // The point an orthogonal drag keeps to (borrowed), or null.
    virtual VertexStruct* GetEntityOrthoOrigin() = 0;
    virtual BOOL supportsEntityOrthoOrigin() = 0;
    // Adjusts the lock word (16 bits) of a drag; non-zero when the entity set it.
    virtual int GetLockFlag(WORD* lock) = 0;
    virtual BOOL WantsChangeZ() = 0;
    // Drags one handle by `offset` from where the drag began; what the drag changed (0: nothing).
    virtual int DoDragEEVertex_Direct(CEEVertex* handle, const VertexStruct* offset) = 0;
};

// The internal edit entities of an entity, in the order they were added; each holds one reference.
class GX_API CEECollection {
public:
    CEECollection() = default;
    CEECollection(const CEECollection&) = delete;
    CEECollection& operator=(const CEECollection&) = delete;
    ~CEECollection();
    // Takes a reference to the entity; false for null.
    bool Add(CBaseEditEntity* entity);
    // Releases every entity.
    void Clear();
    size_t Count() const { return m_entities.size(); }
    CBaseEditEntity* At(size_t i) const { return i < m_entities.size() ? m_entities[i] : nullptr; }

private:
    std::vector<CBaseEditEntity*> m_entities;
};

class GX_API CBaseEditEntity : public IBaseEditEntity {
public:
    CBaseEditEntity();
    ~CBaseEditEntity() override;
    CBaseEditEntity(const CBaseEditEntity&) = delete;
    CBaseEditEntity& operator=(const CBaseEditEntity&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    int Init(GraphicStruct* graphic) override;
    int BuildInternalEEs() override;
    int GetEEType() override { return m_type; }
    BOOL IsSelected() override { return m_selected; }
    void SetSelected(BOOL selected) override { m_selected = selected ? TRUE : FALSE; }
    BOOL IsDragging() override { return m_dragging; }
    void DragBegin(double x, double y, double z) override;
    int Drag(const VertexStruct* offset) override;
    void DragEnd() override;
    BOOL CanEntityOrthoOrigin() override { return FALSE; }
    VertexStruct* GetEntityOrthoOrigin() override { return nullptr; }
    BOOL supportsEntityOrthoOrigin() override { return FALSE; }
    int GetLockFlag(WORD*) override { return 0; }
    BOOL WantsChangeZ() override { return FALSE; }

    // None here.
    int DoBuildInternalEEs() override { return 0; }
    // Nothing here: 0.
    int DoDragEEVertex_Direct(CEEVertex* handle, const VertexStruct* offset) override;

    // Adds an internal edit entity (a reference is taken); 0 on success, non-zero for none.
    int AddInternalEE(CBaseEditEntity* entity);
    CEECollection& InternalEEs() { return m_internalEEs; }
    // The classes the entity belongs to (EE_CLASS_...).
    virtual int GetEEClass() { return EE_CLASS_OTHER; }
    // How the host may move the entity: along x, y and z (stored).
    void SetBehaviour(int x, int y, int z);
    void GetBehaviour(int* x, int* y, int* z) const;
    void SetDragging(BOOL dragging) { m_dragging = dragging ? TRUE : FALSE; }
    GraphicStruct* GetGraphic() const { return m_graphic; }
    // In place: a point of the drawing into the coordinates of the entity's graphic (through the inverse
    // of its own matrix and its parents'); unchanged without a graphic or for a matrix with no inverse.
    void VertexWorldToLocal(VertexStruct* vertex) const;
    // The same the other way: the graphic's coordinates into the drawing's.
    void VertexLocalToWorld(VertexStruct* vertex) const;

    // Where the drag began, in the drawing's coordinates.
    double m_dDragBeginX = 0.0;
    double m_dDragBeginY = 0.0;
    double m_dDragBeginZ = 0.0;

protected:
    GraphicStruct* m_graphic = nullptr;
    int m_type = EE_TYPE_GRAPHIC;

private:
    LONG m_refs = 0;
    BOOL m_selected = FALSE;
    BOOL m_dragging = FALSE;
    int m_behaviour[3] = {0, 0, 0};
    CEECollection m_internalEEs;
};

// A handle: an internal edit entity the host draws and lets the user pick, in its own look or in a
// custom shape.
class GX_API CEEHandle : public CBaseEditEntity {
public:
    // The shape drawn for the handle (borrowed: its maker keeps it), null for the standard look.
    void SetCustomShape(GraphicStruct* shape) { m_shape = shape; }
    GraphicStruct* GetCustomShape() const { return m_shape; }
    int GetEEClass() override { return EE_CLASS_HANDLE; }

private:
    GraphicStruct* m_shape = nullptr;
};

// A handle on a point: its source vertex is the point it moves (borrowed).
class GX_API CEEVertex : public CEEHandle {
public:
    ~CEEVertex() override;
    using CEEHandle::Init;
    // 0 on success; non-zero without a position.
    int Init(VertexStruct* position, int handleType, COLORREF colour, int drawMode);
    VertexStruct* GetSourceVertex() const { return m_source; }
    // The source vertex as it was where the current (or last) drag began, else where Init found it.
    VertexStruct* GetOriginalSourceVertex() const { return m_original; }
    // Takes the source vertex as the drag's start.
    void KeepOriginal();
    COLORREF GetColour() const { return m_colour; }
    int GetDrawMode() const { return m_drawMode; }
    int GetEEClass() override { return EE_CLASS_HANDLE | EE_CLASS_VERTEX; }

private:
    VertexStruct* m_source = nullptr;
    VertexStruct* m_original = nullptr; // owned
    COLORREF m_colour = 0;
    int m_drawMode = 0;
};

// A handle drawn as an arrow along a direction.
class GX_API CEEArrow : public CEEVertex {
public:
    ~CEEArrow() override;
    using CEEVertex::Init;
    // 0 on success; non-zero without a position or direction.
    int Init(VertexStruct* position, const VertexStruct* direction, const VertexStruct* perpendicular,
             COLORREF colour);
    const VertexStruct* GetDirection() const { return m_direction; }
    const VertexStruct* GetPerpendicular() const { return m_perpendicular; }

private:
    VertexStruct* m_direction = nullptr;     // owned
    VertexStruct* m_perpendicular = nullptr; // owned
};

// The entity of a graphic: Init needs a graphic; a handle dragged moves its source vertex.
class GX_API CEEGraphic : public CBaseEditEntity {
public:
    // 0 on success; 1 without a graphic.
    int Init(GraphicStruct* graphic) override;
    // Moves the handle's source vertex to its start plus the offset and marks the graphic for
    // regeneration: 1; 0 for a handle without a source vertex.
    int DoDragEEVertex_Direct(CEEVertex* handle, const VertexStruct* offset) override;
};

// The entity of a polyline: a vertex handle on each editable vertex (flag 0x80) of the graphic.
class GX_API CEEGraphicPolyline : public CEEGraphic {
public:
    // The vertex handles: one CEEVertex per editable vertex, of type m_nVertexHandleType; 0 on success,
    // else the failing AddInternalEE's answer.
    int DoBuildInternalEEs() override;

protected:
    // The handle type (GetEEType) its vertex handles get.
    int m_nVertexHandleType = EE_TYPE_POINT;
};

// Walks the entities of a collection whose classes meet the filter (EE_CLASS_... bits).
class GX_API CEECIterator {
public:
    CEECIterator(CEECollection& collection, int filter) : m_collection(collection), m_filter(filter) {}
    CBaseEditEntity* First();
    CBaseEditEntity* Next();

private:
    CBaseEditEntity* From(size_t at);
    CEECollection& m_collection;
    int m_filter;
    size_t m_at = 0;
};
