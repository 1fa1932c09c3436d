// The test server rebuilt on the ATL subset: GxCalls (dual IGxMore over the dispatcher's test library,
// error info, a connection point for IGxEvents) and an aggregation-only item (IGxItem).
#include "atlcom.h"
#include "gxtestlib.h"

namespace {

// Not in the test library: the item is registered by its own script only.
DEFINE_GUID(CLSID_GxAtlItem, 0x6F1D2006, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);

// Implements a loadable COM server with two classes, one that refuses aggregation and one that can
// only be created aggregated. The exported functions hand their work to one module object, which
// finds classes through the object map and holds the lock count that decides whether the server
// may unload. CGxCalls offers its methods by vtable and by name, reports failures through an error
// object and calls its connected sinks back. Many of its methods are plain stubs that only report
// success.
class CGxCalls : public CComObjectRootEx<CComMultiThreadModel>,
                 public CComCoClass<CGxCalls, &CLSID_GxCalls>,
                 public IDispatchImpl<IGxMore, &IID_IGxMore, &LIBID_GXTESTLib>,
                 public ISupportErrorInfoImpl<&IID_IGxMore>,
                 public IConnectionPointContainerImpl<CGxCalls>,
                 public IConnectionPointImpl<CGxCalls, &DIID_IGxEvents> {
public:
    DECLARE_REGISTRY_RESOURCEID(101)
    DECLARE_NOT_AGGREGATABLE(CGxCalls)

    BEGIN_COM_MAP(CGxCalls)
    COM_INTERFACE_ENTRY(IGxMore)
    COM_INTERFACE_ENTRY(IGxCalls)
    COM_INTERFACE_ENTRY2(IDispatch, IGxMore)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()

    BEGIN_CONNECTION_POINT_MAP(CGxCalls)
    CONNECTION_POINT_ENTRY(DIID_IGxEvents)
    END_CONNECTION_POINT_MAP()

    STDMETHODIMP Add(LONG a, LONG b, LONG* sum) override {
        if (!sum) return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    STDMETHODIMP get_Name(BSTR* value) override { return m_name.CopyTo(value); }
    STDMETHODIMP put_Name(BSTR value) override {
        m_name = value;
        return S_OK;
    }
    STDMETHODIMP putref_Item(IGxItem* item) override {
        // The smart pointer takes a reference on the new item and releases the one it held; null
        // just clears it.
        m_item = item;
        return S_OK;
    }
    STDMETHODIMP put_Shade(GxShade) override { return S_OK; }
    STDMETHODIMP Options(LONG, VARIANT*, LONG, BSTR) override { return S_OK; }
    STDMETHODIMP Many(LONG, SAFEARRAY* rest, LONG* count) override {
        // These start values give a count of 0 if the bounds cannot be read; bounds 0 and 2 give
        // 3.
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(rest, 1, &lo);
        SafeArrayGetUBound(rest, 1, &hi);
        *count = hi - lo + 1;
        return S_OK;
    }
    STDMETHODIMP get_Build(LONG, BSTR* value) override {
        *value = SysAllocString(u"1");
        return S_OK;
    }
    STDMETHODIMP get_Cell(LONG row, LONG column, DOUBLE* value) override {
        *value = row * 10 + column;
        return S_OK;
    }
    STDMETHODIMP put_Cell(LONG, LONG, DOUBLE) override { return S_OK; }
    STDMETHODIMP Swap(LONG*, GX_BOOL*, VARIANT*) override { return S_OK; }
    STDMETHODIMP Take(IGxItem* item, IUnknown*, LONG* value) override {
        return item ? item->get_Value(value) : E_POINTER;
    }
    // Fails with an error object that names this class.
    STDMETHODIMP Fail(LONG code) override {
        // The error object is filled through ICreateErrorInfo but handed over as IErrorInfo, hence
        // the query between the two.
        ICreateErrorInfo* create = nullptr;
        CreateErrorInfo(&create);
        create->SetSource(const_cast<LPOLESTR>(u"GxAtl.Calls"));
        create->SetDescription(const_cast<LPOLESTR>(u"Fail was called"));
        IErrorInfo* info = nullptr;
        create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
        // Stores the error for the calling thread with a reference of its own, so both local
        // references are released afterwards.
        SetErrorInfo(0, info);
        info->Release();
        create->Release();
        // Zero would mean success, so it is replaced by E_FAIL; other codes are returned
        // unchanged.
        return code ? HRESULT(code) : E_FAIL;
    }
    // Fires IGxEvents.Fired by name to every sink with a Boolean the sinks may set, and answers it.
    STDMETHODIMP Flag(GX_BOOL* value) override {
        // One variable serves all sinks: a later sink sees what an earlier one set, and the last
        // value written is the answer.
        VARIANT_BOOL cancel = VARIANT_FALSE;
        for (IUnknown* sink : IConnectionPointImpl<CGxCalls, &DIID_IGxEvents>::Sinks()) {
            VARIANT arg;
            VariantInit(&arg);
            arg.vt = VT_BYREF | VT_BOOL;
            arg.pboolVal = &cancel;
            // The cast relies on the stored pointer being the sink's IDispatch. The result is
            // ignored, so a sink that fails does not stop the others.
            gx::ole::DispatchCall(static_cast<IDispatch*>(sink), u"Fired", DISPATCH_METHOD, {arg});
        }
        *value = cancel;
        return S_OK;
    }
    STDMETHODIMP get__NewEnum(IUnknown** enumerator) override {
        *enumerator = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP Plain(VARIANT, SHORT) override { return S_OK; }
    // Exposes the module's lock count, which lets a client watch objects and enumerators come and
    // go.
    STDMETHODIMP Extra(LONG* value) override {
        *value = _pAtlModule->GetLockCount();
        return S_OK;
    }

private:
    CComBSTR m_name;
    CComPtr<IGxItem> m_item;
};

// Created without an outer object it fails; its IUnknown as seen from outside is that of the outer
// object.
class CGxItem : public CComObjectRootEx<CComMultiThreadModel>,
                public CComCoClass<CGxItem, &CLSID_GxAtlItem>,
                public IDispatchImpl<IGxItem, &IID_IGxItem, &LIBID_GXTESTLib> {
public:
    DECLARE_REGISTRY_RESOURCEID(102)
    DECLARE_ONLY_AGGREGATABLE(CGxItem)

    BEGIN_COM_MAP(CGxItem)
    COM_INTERFACE_ENTRY(IGxItem)
    COM_INTERFACE_ENTRY2(IDispatch, IGxItem)
    END_COM_MAP()

    STDMETHODIMP get_Value(LONG* value) override {
        *value = m_value;
        return S_OK;
    }
    STDMETHODIMP put_Value(LONG value) override {
        m_value = value;
        return S_OK;
    }

private:
    LONG m_value = 42;
};

// Shared by both classes and the exports; it must be declared before moduleInit, whose constructor
// and destructor use it.
CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_GxCalls, CGxCalls)
OBJECT_ENTRY(CLSID_GxAtlItem, CGxItem)
END_OBJECT_MAP()

struct ModuleInit {
    // Runs while the module is being loaded, so the object map is in place before any export can
    // be called. As moduleInit is constructed after _Module, its destructor runs first and Term
    // still finds a live object.
    ModuleInit() { _Module.Init(ObjectMap, nullptr, &LIBID_GXTESTLib); }
    ~ModuleInit() { _Module.Term(); }
} const moduleInit;

} // namespace

GX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    return _Module.GetClassObject(clsid, riid, ppv);
}

GX_EXPORT HRESULT DllCanUnloadNow() {
    // Objects, enumerators and LockServer calls raise the count; a cached factory alone does not
    // keep the server loaded.
    return _Module.GetLockCount() == 0 ? S_OK : S_FALSE;
}

GX_EXPORT HRESULT DllRegisterServer() {
    // TRUE includes the type library along with the classes' scripts; unregistering passes it too,
    // so both are removed again.
    return _Module.RegisterServer(TRUE);
}

GX_EXPORT HRESULT DllUnregisterServer() {
    return _Module.UnregisterServer(TRUE);
}
