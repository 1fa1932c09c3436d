// Error objects and the per-thread slot that holds the last one. The objects live in this library,
// never in a module that may unload while one is still referenced.
#include "objbase.h"

#include <atomic>
#include <new>

namespace {

class ErrorObject final : public IErrorInfo, public ICreateErrorInfo {
public:
    // IUnknown (one identity for both interfaces)
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IErrorInfo))
            *object = static_cast<IErrorInfo*>(this);
        else if (IsEqualIID(riid, IID_ICreateErrorInfo))
            *object = static_cast<ICreateErrorInfo*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    // IErrorInfo
    STDMETHODIMP GetGUID(GUID* guid) override {
        if (!guid) return E_INVALIDARG;
        *guid = m_guid;
        return S_OK;
    }
    STDMETHODIMP GetSource(BSTR* text) override { return Copy(m_source, text); }
    STDMETHODIMP GetDescription(BSTR* text) override { return Copy(m_description, text); }
    STDMETHODIMP GetHelpFile(BSTR* text) override { return Copy(m_helpFile, text); }
    STDMETHODIMP GetHelpContext(DWORD* context) override {
        if (!context) return E_INVALIDARG;
        *context = m_helpContext;
        return S_OK;
    }

    // ICreateErrorInfo
    STDMETHODIMP SetGUID(REFGUID guid) override {
        m_guid = guid;
        return S_OK;
    }
    STDMETHODIMP SetSource(LPOLESTR text) override { return Set(m_source, text); }
    STDMETHODIMP SetDescription(LPOLESTR text) override { return Set(m_description, text); }
    STDMETHODIMP SetHelpFile(LPOLESTR text) override { return Set(m_helpFile, text); }
    STDMETHODIMP SetHelpContext(DWORD context) override {
        m_helpContext = context;
        return S_OK;
    }

private:
    ~ErrorObject() {
        SysFreeString(m_source);
        SysFreeString(m_description);
        SysFreeString(m_helpFile);
    }
    static HRESULT Copy(BSTR from, BSTR* to) {
        if (!to) return E_INVALIDARG;
        *to = from ? SysAllocStringLen(from, SysStringLen(from)) : nullptr;
        return from && !*to ? E_OUTOFMEMORY : S_OK;
    }
    static HRESULT Set(BSTR& field, LPOLESTR text) {
        BSTR copy = text ? SysAllocString(text) : nullptr;
        if (text && !copy) return E_OUTOFMEMORY;
        SysFreeString(field);
        field = copy;
        return S_OK;
    }

    std::atomic<ULONG> m_refs{1};
    GUID m_guid = GUID_NULL;
    BSTR m_source = nullptr;
    BSTR m_description = nullptr;
    BSTR m_helpFile = nullptr;
    DWORD m_helpContext = 0;
};

// The thread's slot; the reference it holds is released when the thread ends.
struct ErrorSlot {
    IErrorInfo* info = nullptr;
    ~ErrorSlot() {
        if (info) info->Release();
    }
};
thread_local ErrorSlot t_slot;

} // namespace

extern "C" {

HRESULT CreateErrorInfo(ICreateErrorInfo** result) {
    if (!result) return E_INVALIDARG;
    *result = new (std::nothrow) ErrorObject;
    return *result ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
    if (reserved != 0) return E_INVALIDARG;
    if (info) info->AddRef();
    IErrorInfo* old = t_slot.info;
    t_slot.info = info;
    if (old) old->Release();
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (reserved != 0) return E_INVALIDARG;
    *info = t_slot.info;
    t_slot.info = nullptr;
    return *info ? S_OK : S_FALSE;
}

} // extern "C"
