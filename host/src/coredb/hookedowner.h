// The host's COM object for one record (a drawing, a viewport) that owns the application module's
// automation object of that record: it hooks the module's object into itself through the module's
// hook export, answers its own interface and passes every other request to the hooked object, once
// (the hooked object passes back to its owner what it does not answer). The record holds one
// reference; the hooked object holds another as its owner until the record lets it go.
#pragma once

#include <objbase.h>
#include <windows.h>

#include <utility>

namespace hostdb {

// Derived is the object's class, Itf its own interface (kIid), Record the host record.
template <class Derived, class Itf, const IID& kIid, class Record>
class HookedOwner : public Itf {
public:
    // The record is going: the hooked object is let go.
    void Detach() {
        m_record = nullptr;
        if (IUnknown* inner = std::exchange(m_inner, nullptr)) inner->Release();
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIid)) {
            *ppv = static_cast<Itf*>(this);
            AddRef();
            return S_OK;
        }
        if (!m_inner || m_forwarding) return E_NOINTERFACE;
        m_forwarding = true;
        const HRESULT hr = m_inner->QueryInterface(riid, ppv);
        m_forwarding = false;
        return hr;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(__atomic_add_fetch(&m_refs, 1, __ATOMIC_SEQ_CST)); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG left = __atomic_sub_fetch(&m_refs, 1, __ATOMIC_SEQ_CST);
        if (left == 0) delete static_cast<Derived*>(this);
        return ULONG(left);
    }

    // Makes the object of `record`, kept in `slot` (the record's reference), and hooks the module's
    // object through the export `hookName`. A module without the export leaves the object when
    // `withoutHook` says so; a failed hook (or a refused missing one) leaves none. The object, or null.
    static Derived* Make(Record* record, IUnknown*& slot, HINSTANCE module, const char* hookName,
                         bool withoutHook) {
        auto* object = new Derived(record);
        slot = static_cast<Itf*>(object);
        const int hooked = object->HookThrough(module, hookName);
        if (hooked > 0 || (hooked < 0 && withoutHook)) return object;
        slot = nullptr;
        object->Detach();
        object->Release();
        return nullptr;
    }

protected:
    explicit HookedOwner(Record* record) : m_record(record) {}
    // The hooked object's last calls through its owner must not come back to end it again.
    ~HookedOwner() {
        m_refs = 1;
        Detach();
    }

    Record* m_record;
    IUnknown* m_inner = nullptr; // the hooked object

private:
    // -1 when there is no module or it lacks the export; else 1 when the hook gave an object, 0 when not.
    int HookThrough(HINSTANCE module, const char* hookName) {
        using HookFn = HRESULT (*)(Record*, IUnknown*, IUnknown**);
        auto hook = module ? reinterpret_cast<HookFn>(reinterpret_cast<void*>(GetProcAddress(module, hookName)))
                           : nullptr;
        if (!hook) return -1;
        AddRef(); // the module's calls through the owner cannot end the object meanwhile
        const HRESULT hr = hook(m_record, static_cast<Itf*>(this), &m_inner);
        Release();
        return SUCCEEDED(hr) && m_inner ? 1 : 0;
    }

    LONG m_refs = 1; // the record's
    bool m_forwarding = false;
};

} // namespace hostdb
