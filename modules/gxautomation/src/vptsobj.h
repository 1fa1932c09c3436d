// The Views collection of a Drawing: the host drawing's viewports as View objects, in the host's
// order, with Add, Refresh and InvalidateObject over all of them, and its enumerator.
#pragma once

#include "drawing.h"

class CViewsObject : public CGXRoot,
                     public IDispatchImpl<Views, &IID_Views, &LIBID_ZEMOGX, 4, 0>,
                     public ISupportErrorInfoImpl<&IID_Views> {
public:
    BEGIN_COM_MAP(CViewsObject)
    COM_INTERFACE_ENTRY2(IDispatch, Views)
    COM_INTERFACE_ENTRY(Views)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // Binds the collection to its Drawing (not counted: the Drawing owns the collection).
    HRESULT Init(CDrawingObject* drawing);
    // The Drawing is going: the collection answers as one without drawing from now on.
    void DrawingGone() {
        m_drawing = nullptr;
        m_application = nullptr;
    }
    CDrawingObject* DrawingObject() const { return m_drawing; }
    CApplicationObject* ApplicationObject() const { return m_application; }
    // A new enumerator over the collection, with one reference.
    HRESULT CreateEnumerator(IEnumVARIANT** out);

    // Views
    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Item(VARIANT* Index, View** pVal) override;
    STDMETHODIMP get_Parent(IDrawing** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP Add(VARIANT* HWND, VARIANT* hDC, View** pVal) override;
    STDMETHODIMP Refresh() override;
    STDMETHODIMP _FindIndex(LONG vp, LONG* pVal) override;
    STDMETHODIMP InvalidateObject(IDispatch* Object) override;

private:
    // Calls `each` on every View, walking with a new enumerator.
    template <class Each>
    void ForEachView(Each each);

    CApplicationObject* m_application = nullptr; // not counted
    CDrawingObject* m_drawing = nullptr;         // not counted
};

// The enumerator of a Views collection: a host walk cursor over the drawing's viewports.
class CEnumViews : public CGXRoot, public IEnumVARIANT {
public:
    ~CEnumViews();

    BEGIN_COM_MAP(CEnumViews)
    COM_INTERFACE_ENTRY(IEnumVARIANT)
    END_COM_MAP()

    // Keeps the Drawing and the collection (both counted).
    HRESULT Init(CDrawingObject* drawing, CViewsObject* views);

    STDMETHODIMP Next(ULONG count, VARIANT* items, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumVARIANT** out) override;

private:
    DrawingStruct* HostDrawing() const { return m_drawing ? m_drawing->HostDrawing() : nullptr; }

    CDrawingObject* m_drawing = nullptr; // counted
    CViewsObject* m_views = nullptr;     // counted
    CApplicationObject* m_application = nullptr;
    HostPosition m_position = -1;
};

// The Drawing's Views collection, without a reference.
HRESULT CreateViewsObject(CDrawingObject* drawing, CViewsObject** out);
