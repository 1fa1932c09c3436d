// The UndoRecord object: a script's view of the drawing's open undo record. It keeps nothing but its
// Drawing; every member works on the record the host has open on that drawing, however it was
// opened. It lives inside its Drawing as an aggregate, so it counts on the Drawing and answers the
// Drawing's interfaces.
#pragma once

#include "gxmodule.h"
#include "gxobject.h"

class CDrawingObject;

class CUndoRecordObject : public CGXRoot,
                          public IDispatchImpl<UndoRecord, &IID_UndoRecord, &LIBID_ZEMOGX, 4, 0>,
                          public ISupportErrorInfoImpl<&IID_UndoRecord> {
public:
    BEGIN_COM_MAP(CUndoRecordObject)
    COM_INTERFACE_ENTRY(UndoRecord)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // Stores the Drawing (not counted: the Drawing owns this object); an unbound or null Drawing is
    // refused.
    HRESULT Init(CDrawingObject* drawing);
    // The drawing's open record, or null.
    void* GetCurrentRecord() const;

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_MenuText(BSTR* pVal) override;
    STDMETHODIMP put_MenuText(BSTR value) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP AddGraphic(IGraphic* Graphic) override;
    STDMETHODIMP AddGraphicForModify(IGraphic* Graphic) override;
    STDMETHODIMP Close() override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP DeleteGraphic(IGraphic* Graphic) override;
    STDMETHODIMP DeleteGraphics(Graphics* pGrs, VARIANT* pvarFlags) override;
    STDMETHODIMP CustomAction(VARIANT* pvarUndoSink) override;

private:
    DrawingStruct* Host() const;
    HRESULT Error(UINT id, int line) const;
    // The report when no record is open (S_OK when one is).
    HRESULT NeedRecord(int line) const;
    // The host graphic of a Graphic argument that must be top-level.
    HRESULT TopLevelGraphic(IGraphic* graphic, GraphicStruct** out) const;
    bool IsTopLevel(GraphicStruct* graphic) const;

    CDrawingObject* m_drawing = nullptr;
};
