// PageSetup: a drawing's print layout for scripts. The object keeps its own CPageLayout, loaded once
// from the host drawing and the default printer, and writes the whole layout back after every
// successful put: through the host's drawing object (IHostDrawing) when the Drawing sits on it, else
// into the host drawing directly.
#pragma once

#include "gxmodule.h"
#include "pagelayout.h"

#include <memory>

class CApplicationObject;

class CPageSetupObject : public CGXRoot,
                         public IDispatchImpl<PageSetup, &IID_PageSetup, &LIBID_ZEMOGX, 4, 0>,
                         public ISupportErrorInfoImpl<&IID_PageSetup> {
public:
    BEGIN_COM_MAP(CPageSetupObject)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(PageSetup)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // Binds the object to its Drawing (not counted; its _Handle gives the host drawing) and the
    // Application (the process's, made when none is given; DbapiFail without one), and loads the
    // layout from the drawing.
    HRESULT Init(IDrawing* drawing, CApplicationObject* application);
    // The Drawing lets the object go: the object stays, without it.
    void ClearDrawing() { m_drawing = nullptr; }
    // Writes the layout back (IHostDrawing's page-setup slot, else the host drawing); Unexpected
    // without a Drawing.
    HRESULT Apply();
    // scale x unit factor, 1 without a layout or when it is not positive.
    double GetScaleFactor() const;
    const CPageLayout* Layout() const { return m_layout.get(); }

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_BottomMargin(DOUBLE* pVal) override;
    STDMETHODIMP put_BottomMargin(DOUBLE value) override;
    STDMETHODIMP get_Columns(SHORT* pVal) override;
    STDMETHODIMP put_Columns(SHORT value) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_LeftMargin(DOUBLE* pVal) override;
    STDMETHODIMP put_LeftMargin(DOUBLE value) override;
    STDMETHODIMP get_Parent(IDrawing** pVal) override;
    STDMETHODIMP get_PrinterHeight(DOUBLE* pVal) override;
    STDMETHODIMP put_PrinterHeight(DOUBLE value) override;
    STDMETHODIMP get_PrinterOrientation(ZemoOrientation* pVal) override;
    STDMETHODIMP put_PrinterOrientation(ZemoOrientation value) override;
    STDMETHODIMP put_PrinterSize(BSTR value) override;
    STDMETHODIMP get_PrinterWidth(DOUBLE* pVal) override;
    STDMETHODIMP put_PrinterWidth(DOUBLE value) override;
    STDMETHODIMP get_RightMargin(DOUBLE* pVal) override;
    STDMETHODIMP put_RightMargin(DOUBLE value) override;
    STDMETHODIMP get_Rows(SHORT* pVal) override;
    STDMETHODIMP put_Rows(SHORT value) override;
    STDMETHODIMP get_Scale(DOUBLE* pVal) override;
    STDMETHODIMP put_Scale(VARIANT* value) override;
    STDMETHODIMP get_SheetHeight(DOUBLE* pVal) override;
    STDMETHODIMP put_SheetHeight(DOUBLE value) override;
    STDMETHODIMP get_SheetOrientation(ZemoOrientation* pVal) override;
    STDMETHODIMP put_SheetOrientation(ZemoOrientation value) override;
    STDMETHODIMP get_SheetWidth(DOUBLE* pVal) override;
    STDMETHODIMP put_SheetWidth(DOUBLE value) override;
    STDMETHODIMP get_TopMargin(DOUBLE* pVal) override;
    STDMETHODIMP put_TopMargin(DOUBLE value) override;
    STDMETHODIMP FitOnOnePage(DOUBLE Width, DOUBLE Height) override;
    STDMETHODIMP GetPrinterSizes(VARIANT* Sizes) override;

private:
    // The host drawing of the Drawing (its _Handle); null without one.
    DrawingStruct* HostDrawing() const;
    HRESULT GetMargin(double CPageLayout::*margin, DOUBLE* out) const;
    HRESULT PutMargin(double CPageLayout::*margin, DOUBLE value);
    HRESULT PutTiles(int CPageLayout::*count, SHORT value);
    HRESULT PutPaperSize(bool width, DOUBLE value);
    HRESULT GetDrawing(IDrawing** out) const;
    template <class T, class F>
    HRESULT Read(T* out, F value) const;

    CApplicationObject* m_application = nullptr; // not counted
    IDrawing* m_drawing = nullptr;               // not counted
    std::unique_ptr<CPageLayout> m_layout;
};
