// A test render view: the aggregatable extension class a View makes for IRenderView. Its Refresh
// (slot 22) counts the calls, which the tests read through GxTestRenderViewRefreshes.
#include "atlcom.h"
#include "atlproxy.h"

#include "gxtestrenderview.h"

namespace {

int g_refreshes = 0;

class CRenderView : public CComObjectRootEx<CComMultiThreadModel>,
                    public CComCoClass<CRenderView, &CLSID_XRenderView>,
                    public IDispatchImpl<IRenderView, &IID_IRenderView, &LIBID_GXTESTRENDERVIEW>,
                    public ISupportErrorInfoImpl<&IID_IRenderView> {
public:
    DECLARE_NO_REGISTRY()
    BEGIN_COM_MAP(CRenderView)
    COM_INTERFACE_ENTRY(IRenderView)
    COM_INTERFACE_ENTRY2(IDispatch, IRenderView)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    STDMETHODIMP Slot7() override { return E_NOTIMPL; }
    STDMETHODIMP Slot8() override { return E_NOTIMPL; }
    STDMETHODIMP Slot9() override { return E_NOTIMPL; }
    STDMETHODIMP Slot10() override { return E_NOTIMPL; }
    STDMETHODIMP Slot11() override { return E_NOTIMPL; }
    STDMETHODIMP Slot12() override { return E_NOTIMPL; }
    STDMETHODIMP Slot13() override { return E_NOTIMPL; }
    STDMETHODIMP Slot14() override { return E_NOTIMPL; }
    STDMETHODIMP Slot15() override { return E_NOTIMPL; }
    STDMETHODIMP Slot16() override { return E_NOTIMPL; }
    STDMETHODIMP Slot17() override { return E_NOTIMPL; }
    STDMETHODIMP Slot18() override { return E_NOTIMPL; }
    STDMETHODIMP Slot19() override { return E_NOTIMPL; }
    STDMETHODIMP Slot20() override { return E_NOTIMPL; }
    STDMETHODIMP Slot21() override { return E_NOTIMPL; }
    STDMETHODIMP Refresh() override {
        ++g_refreshes;
        return S_OK;
    }
};

} // namespace

#define GX_TEST_EXT_CLASS CRenderView
#define GX_TEST_EXT_CLSID CLSID_XRenderView
#define GX_TEST_EXT_LIBID LIBID_GXTESTRENDERVIEW
#include "extmodule.h"

GX_EXPORT int GxTestRenderViewRefreshes() {
    return g_refreshes;
}
