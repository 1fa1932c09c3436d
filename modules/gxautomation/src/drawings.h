// The Drawings collection: the host application's open drawings, each seen through its Drawing object.
// It keeps no list of its own; every member walks the host's drawings. It makes new drawings, opens them
// from files and from http and ftp addresses, and closes them all: through the host's application object
// when the Application lives in one, else through coredb alone.
#pragma once

#include "drawing.h"

class CDrawingsObject : public CGXRoot,
                        public IDispatchImpl<Drawings, &IID_Drawings, &LIBID_ZEMOGX, 4, 0>,
                        public ISupportErrorInfoImpl<&IID_Drawings> {
public:
    BEGIN_COM_MAP(CDrawingsObject)
    COM_INTERFACE_ENTRY2(IDispatch, Drawings)
    COM_INTERFACE_ENTRY(Drawings)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    HRESULT Bind(CApplicationObject* application) {
        m_application = application;
        return S_OK;
    }
    void Unbind() { m_application = nullptr; }
    CApplicationObject* ApplicationObject() const { return m_application; }
    // The host application record, or null.
    AppStruct* HostApp() const { return m_application ? m_application->HostApplication() : nullptr; }

    // A new plain Drawing over a new host drawing made from the template (null: none); handed out
    // without a reference.
    HRESULT AddDrawing(const char* templateName, int templateFlag, CDrawingObject** out);

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Item(VARIANT* Index, IDrawing** pVal) override;
    STDMETHODIMP get_Parent(IApplication** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP Add(VARIANT* Template, IDrawing** pVal) override;
    STDMETHODIMP Close() override;
    STDMETHODIMP Open(BSTR Filename, VARIANT* ReadOnly, VARIANT* Filter, IDrawing** pVal) override;
    STDMETHODIMP _FindIndex(LONG hDrawing, LONG* pVal) override;

private:
    // Opens a local file into a new Drawing without the host's application object; what the reader
    // had to tell goes to `notices`.
    HRESULT OpenThroughHost(const char* name, IDrawing** out, std::string& notices);

    CApplicationObject* m_application = nullptr; // not counted: the Application keeps the collection
};

// The enumerator of the Drawings collection: a position among the host's drawings (-1 before the
// first), the collection kept with a reference.
class CEnumDrawings : public CGXRoot, public IEnumVARIANT {
public:
    BEGIN_COM_MAP(CEnumDrawings)
    COM_INTERFACE_ENTRY(IEnumVARIANT)
    END_COM_MAP()

    ~CEnumDrawings();
    void Bind(CDrawingsObject* collection, HostPosition position);

    STDMETHODIMP Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override;
    STDMETHODIMP Skip(ULONG celt) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumVARIANT** ppEnum) override;

private:
    // The drawing after the position (the first from -1), moving the position onto it; null at the end.
    DrawingStruct* Advance(AppStruct* app);

    CDrawingsObject* m_collection = nullptr; // counted
    HostPosition m_position = -1;
};
