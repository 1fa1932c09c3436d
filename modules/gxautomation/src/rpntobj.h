// The reference-point object: a graphic's reference point as an IVertex, owned by its Graphic object
// (a QueryInterface it cannot answer goes to the Graphic). It shows either the point the graphic
// holds, changing it in place, or a point computed for the graphic (the centre of its extents, or
// the point at infinity without extents), which the first coordinate written installs as the
// graphic's reference point.
#pragma once

#include "gxmodule.h"
#include "vrtobj.h"

#include <coredb.h>

class CGraphicObject;

class CRefPointObject : public CGXRoot,
                        public CVertexHolder,
                        public IDispatchImpl<IVertex, &IID_IVertex, &LIBID_ZEMOGX, 4, 0>,
                        public IWrapperNotifySink,
                        public ISupportErrorInfoImpl<&IID_IVertex> {
public:
    ~CRefPointObject();

    BEGIN_COM_MAP(CRefPointObject)
    COM_INTERFACE_ENTRY2(IDispatch, IVertex)
    COM_INTERFACE_ENTRY(IVertex)
    COM_INTERFACE_ENTRY(IWrapperNotifySink)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // Binds the object to the vertex; without one, to a point of its own at infinity.
    HRESULT Init(VertexStruct* vertex);
    void SetWorld(bool world) { m_world = world; }
    bool World() const { return m_world; }
    bool Own() const { return m_own; }
    // The host graphic of the owning Graphic object, or null.
    GraphicStruct* GetOwnerGraphic();
    // The graphic of the owning Graphic object: S_OK with null without one, its failure (ObjectDeleted)
    // once that graphic is gone.
    HRESULT OwnerGraphic(GraphicStruct** out);

    // IWrapperNotifySink
    STDMETHODIMP Notify(LONG, LONG) override { return S_OK; }
    STDMETHODIMP SetObject(void* record) override;
    STDMETHODIMP GetUnknown(IUnknown** unknown) override;

    // IVertex
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Calculated(ZEMO_BOOL*) override { return Unsupported(); }
    STDMETHODIMP put_Calculated(ZEMO_BOOL) override { return Unsupported(); }
    STDMETHODIMP get_Editable(ZEMO_BOOL*) override { return Unsupported(); }
    STDMETHODIMP put_Editable(ZEMO_BOOL) override { return Unsupported(); }
    STDMETHODIMP get_Index(LONG*) override { return Unsupported(); }
    STDMETHODIMP get_Linkable(ZEMO_BOOL*) override { return Unsupported(); }
    STDMETHODIMP put_Linkable(ZEMO_BOOL) override { return Unsupported(); }
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get_PenDown(ZEMO_BOOL*) override { return Unsupported(); }
    STDMETHODIMP put_PenDown(ZEMO_BOOL) override { return Unsupported(); }
    STDMETHODIMP get_Selectable(ZEMO_BOOL*) override { return Unsupported(); }
    STDMETHODIMP put_Selectable(ZEMO_BOOL) override { return Unsupported(); }
    STDMETHODIMP get_Snappable(ZEMO_BOOL*) override { return Unsupported(); }
    STDMETHODIMP put_Snappable(ZEMO_BOOL) override { return Unsupported(); }
    STDMETHODIMP get_X(double* pVal) override { return GetCoordinate(pVal, 0); }
    STDMETHODIMP put_X(double value) override { return PutCoordinate(value, 0); }
    STDMETHODIMP get_Y(double* pVal) override { return GetCoordinate(pVal, 1); }
    STDMETHODIMP put_Y(double value) override { return PutCoordinate(value, 1); }
    STDMETHODIMP get_Z(double* pVal) override { return GetCoordinate(pVal, 2); }
    STDMETHODIMP put_Z(double value) override { return PutCoordinate(value, 2); }
    STDMETHODIMP get__Handle(LONG* pVal) override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP Duplicate(IVertex** pVal) override;
    STDMETHODIMP get_Bulge(ZEMO_BOOL*) override { return Unsupported(); }
    STDMETHODIMP put_Bulge(ZEMO_BOOL) override { return Unsupported(); }
    STDMETHODIMP get_StartWidth(ZEMO_BOOL*) override { return Unsupported(); }
    STDMETHODIMP put_StartWidth(ZEMO_BOOL) override { return Unsupported(); }
    STDMETHODIMP get_EndWidth(ZEMO_BOOL*) override { return Unsupported(); }
    STDMETHODIMP put_EndWidth(ZEMO_BOOL) override { return Unsupported(); }
    STDMETHODIMP get_ID(LONG*) override { return Unsupported(); }
    STDMETHODIMP put_ID(LONG) override { return Unsupported(); }

private:
    HRESULT Unsupported();
    HRESULT GetCoordinate(double* out, int axis);
    HRESULT PutCoordinate(double value, int axis);

    bool m_world = false; // coordinates in world coordinates
    bool m_own = false;   // the vertex is the object's (a point the graphic does not hold)
};

// The reference-point object of a host vertex without an added reference: the vertex's wrapper, else
// (with `create`) a new one owned by the Graphic object. Unexpected without `create` when there is none.
HRESULT RefPointObjectFromHost(VertexStruct* vertex, IVertex** out, CGraphicObject* owner, BOOL create);

namespace gxauto {

// The extents of a graphic's hot points in world coordinates; non-zero when valid.
int GraphicHotPointsExtents(GraphicStruct* graphic, ExtentsStruct* extents);
// A new vertex at the centre of the graphic's hot-point extents, in the graphic's own coordinates;
// null when the extents are not valid.
VertexStruct* ComputedReferencePoint(GraphicStruct* graphic);
// The reference-point object of a Graphic (with a reference): over the point the graphic holds, else
// over a computed one; world coordinates as asked.
HRESULT ReferencePointObject(CGraphicObject* graphic, bool world, IVertex** out);
// The world switch of the reference-point object over the point the graphic holds, when there is one.
void SetReferencePointWorld(GraphicStruct* graphic, bool world);

} // namespace gxauto
