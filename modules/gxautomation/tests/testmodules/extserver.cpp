// A test extension server: one aggregatable class answering one interface (its Kind names the class),
// built twice (the tie methods, the renders). Requests for other interfaces go to the outer object.
#include "atlcom.h"
#include "atlproxy.h"

#include GX_TEST_EXT_HEADER

namespace {

class CExtension : public CComObjectRootEx<CComMultiThreadModel>,
                   public CComCoClass<CExtension, &GX_TEST_EXT_CLSID>,
                   public IDispatchImpl<GX_TEST_EXT_ITF, &GX_TEST_EXT_IID, &GX_TEST_EXT_LIBID>,
                   public ISupportErrorInfoImpl<&GX_TEST_EXT_IID> {
public:
    DECLARE_NO_REGISTRY()
    BEGIN_COM_MAP(CExtension)
    COM_INTERFACE_ENTRY_IID(GX_TEST_EXT_IID, GX_TEST_EXT_ITF)
    COM_INTERFACE_ENTRY2(IDispatch, GX_TEST_EXT_ITF)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    STDMETHODIMP get_Kind(BSTR* value) override {
        *value = SysAllocString(GX_TEST_EXT_KIND);
        return S_OK;
    }
};

} // namespace

#define GX_TEST_EXT_CLASS CExtension
#include "extmodule.h"
