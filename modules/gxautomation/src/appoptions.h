// ApplicationOptions: the host's program options as automation properties. Only the coordinate style
// is wired to the host (bits 0xF000 of its mode word); every other option reports Unimplemented.
#pragma once

#include "gxmodule.h"

class CApplicationObject;

class CAppOptionsObject : public CGXRoot,
                          public IDispatchImpl<ApplicationOptions, &IID_ApplicationOptions, &LIBID_ZEMOGX, 4, 0>,
                          public ISupportErrorInfoImpl<&IID_ApplicationOptions> {
public:
    BEGIN_COM_MAP(CAppOptionsObject)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ApplicationOptions)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // The given Application, else the process's (made when there is none); DbapiFail without one.
    HRESULT Bind(CApplicationObject* application);
    // The Application goes first: the object stays, without it.
    void Unbind() { m_application = nullptr; }

    STDMETHODIMP get_ColorButtons(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_ColorButtons(ZEMO_BOOL value) override;
    STDMETHODIMP get_CoordinateStyle(ZemoCoordinateStyle* pVal) override;
    STDMETHODIMP put_CoordinateStyle(ZemoCoordinateStyle value) override;
    STDMETHODIMP get_CreateBackup(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_CreateBackup(ZEMO_BOOL value) override;
    STDMETHODIMP get_DefaultFilePath(BSTR* pVal) override;
    STDMETHODIMP put_DefaultFilePath(BSTR value) override;
    STDMETHODIMP get_DisplayAlerts(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_DisplayAlerts(ZEMO_BOOL value) override;
    STDMETHODIMP get_LargeButtons(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_LargeButtons(ZEMO_BOOL value) override;
    STDMETHODIMP get_PromptForSummaryInfo(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_PromptForSummaryInfo(ZEMO_BOOL value) override;
    STDMETHODIMP get_ReplaceSelection(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_ReplaceSelection(ZEMO_BOOL value) override;
    STDMETHODIMP get_UpdateLinksAtOpen(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_UpdateLinksAtOpen(ZEMO_BOOL value) override;
    STDMETHODIMP get_UpdateLinksAtPrint(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_UpdateLinksAtPrint(ZEMO_BOOL value) override;

private:
    // The host's mode word through IHostApplication; E_FAIL without an Application.
    HRESULT ReadModeWord(IHostApplication** host, INT* word);

    CApplicationObject* m_application = nullptr; // not counted
};
