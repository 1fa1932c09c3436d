// The result of a pick: the View that picked, the entries found in the order found, the pick figure
// (a one-vertex polyline for a point, the rectangle for a rectangle) and the pick point.
#pragma once

#include "application.h"
#include "gxobject.h"

#include <vector>

class CPickEntryObject;
class CViewObject;

class CPickResultObject : public CGXRoot,
                          public IDispatchImpl<PickResult, &IID_PickResult, &LIBID_ZEMOGX, 4, 0>,
                          public ISupportErrorInfoImpl<&IID_PickResult> {
public:
    CPickResultObject() = default;
    ~CPickResultObject();

    BEGIN_COM_MAP(CPickResultObject)
    COM_INTERFACE_ENTRY2(IDispatch, PickResult)
    COM_INTERFACE_ENTRY(PickResult)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // Binds the result to its View (counted), takes the pick figure (its Graphic object owns it from
    // now on, also on failure) and keeps a copy of the pick point (null: none).
    HRESULT Init(CViewObject* view, GraphicStruct* pick, const VertexStruct* point, LONG snapModes, LONG flags);
    // Appends an entry for what was hit: its Graphic is `top` when given (the graphic of the drawing
    // that holds the hit, an insert for what its block holds), else the hit graphic's top-level
    // ancestor; the entry takes the child graphic and the closest vertex (both may be null). 0 when
    // added, 1 when the entry could not be made (the child and the vertex are then disposed).
    int AddEntry(GraphicStruct* child, GraphicStruct* hit, VertexStruct* closest, double distance,
                 GraphicStruct* top = nullptr);
    LONG EntryCount() const { return LONG(m_entries.size()); }
    // The View that picked (no reference), or null.
    CViewObject* ViewObject() const { return m_view; }

    // PickResult
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Item(VARIANT* Index, PickEntry** pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get_SnapModes(LONG* pVal) override;
    STDMETHODIMP get_Vertices(Vertices** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP get_PickVertex(IVertex** pVal) override;

private:
    CViewObject* m_view = nullptr; // counted
    std::vector<CComObject<CPickEntryObject>*> m_entries; // each counted
    IVertex* m_pickVertex = nullptr;   // counted
    IGraphic* m_pickGraphic = nullptr; // counted
    LONG m_snapModes = 0;
    LONG m_flags = 0;
};

// The flags word of a point pick for the application's snap modes.
LONG PickFlagsFromSnapModes(LONG snap);
// A closed pick rectangle (a free polyline of five vertices, corners ordered), or null.
GraphicStruct* NewPickRectangle(double x1, double y1, double x2, double y2);
// A new empty result with one reference.
HRESULT NewPickResult(CComObject<CPickResultObject>** out);
