// One graphic a pick found: its top-level Graphic, the part hit, the closest point (view
// coordinates) and the distance. The entry points back to its result without a reference; the result
// clears that pointer when it goes, and the entry then answers as one without a result.
#pragma once

#include "application.h"
#include "gxobject.h"

class CPickResultObject;

class CPickEntryObject : public CGXRoot,
                         public IDispatchImpl<PickEntry, &IID_PickEntry, &LIBID_ZEMOGX, 4, 0>,
                         public ISupportErrorInfoImpl<&IID_PickEntry> {
public:
    CPickEntryObject() = default;
    ~CPickEntryObject();

    BEGIN_COM_MAP(CPickEntryObject)
    COM_INTERFACE_ENTRY2(IDispatch, PickEntry)
    COM_INTERFACE_ENTRY(PickEntry)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // Wraps the child (a free graphic the entry's Graphic object owns from now on), the top-level
    // graphic and the closest vertex (owned likewise). On failure the host records not yet wrapped
    // are disposed.
    HRESULT Init(CPickResultObject* result, GraphicStruct* child, GraphicStruct* top, VertexStruct* closest,
                 double distance, CApplicationObject* application);
    // The result is going.
    void ResultGone() { m_result = nullptr; }

    // PickEntry
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_ClosestChildGraphic(IGraphic** pVal) override;
    STDMETHODIMP get_ClosestFace(IGraphic** pVal) override;
    STDMETHODIMP get_ClosestVertex(IVertex** pVal) override;
    STDMETHODIMP get_ClosestSegmentVertex(IVertex** pVal) override;
    STDMETHODIMP get_Depth(DOUBLE* pVal) override;
    STDMETHODIMP get_Distance(DOUBLE* pVal) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_Graphic(IGraphic** pVal) override;
    STDMETHODIMP get_Index(LONG* pVal) override;
    STDMETHODIMP get_OtherSegmentVertex(IVertex** pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get_RayPoint(IVertex** pVal) override;

private:
    CPickResultObject* m_result = nullptr; // not counted
    IGraphic* m_childGraphic = nullptr;    // counted
    IGraphic* m_graphic = nullptr;         // counted
    IVertex* m_vertex = nullptr;           // counted
    double m_distance = 0.0;
};
