// The GraphicSets collection: the sets of one Drawing object, listed in the order they were added
// (the states of a set are drawn in gsetobj.h).
#pragma once

#include "gxmodule.h"

#include <unordered_set>
#include <vector>

class CApplicationObject;
class CDrawingObject;
class CGraphicSetObject;

class CGraphicSetsObject : public CGXRoot,
                           public IDispatchImpl<GraphicSets, &IID_GraphicSets, &LIBID_ZEMOGX, 4, 0>,
                           public ISupportErrorInfoImpl<&IID_GraphicSets> {
public:
    BEGIN_COM_MAP(CGraphicSetsObject)
    COM_INTERFACE_ENTRY2(IDispatch, GraphicSets)
    COM_INTERFACE_ENTRY(GraphicSets)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    ~CGraphicSetsObject();
    // The first step of the destruction: every set made for the collection loses its owner and
    // Drawing links.
    void FinalRelease();

    HRESULT Init(CDrawingObject* drawing);
    // The Drawing object lets the collection go: neither it nor its sets reach the Drawing object.
    void DrawingGone();
    HRESULT ResolveIndex(VARIANT* index, LONG* position);

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_Item(VARIANT* Index, GraphicSet** pVal) override;
    STDMETHODIMP get_Parent(IDrawing** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP Add(VARIANT* Name, VARIANT* Temporary, GraphicSet** pVal) override;

private:
    friend class CGraphicSetObject;
    // One listed set: the entry of a temporary set holds no reference.
    struct Entry {
        CGraphicSetObject* set;
        bool counted;
    };
    // The entry of a set, searched from the newest; end() when none.
    std::vector<Entry>::iterator Find(CGraphicSetObject* set);
    void Detach(CGraphicSetObject* set);

    CApplicationObject* m_application = nullptr; // not counted
    CDrawingObject* m_drawing = nullptr;         // not counted; cleared by the Drawing object
    std::vector<Entry> m_sets;
    BOOL m_beingDestroyed = FALSE;
    std::unordered_set<CGraphicSetObject*> m_dependents; // uncounted
};
