// The IUnknown of a small COM object that answers IUnknown and one interface: counted from 1 at
// construction, deleted when the count falls to 0.
#pragma once

#include "objbase.h"

#include <atomic>

namespace gx::ole {

// Derive an object from SingleInterface<Interface, IID_Interface>. Its destructor is virtual here (a
// slot after the interface's, so the interface's layout stays), so the object may keep its own
// destructor private: only Release ends it.
template <class Interface, const IID& InterfaceId>
class SingleInterface : public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, InterfaceId)) return E_NOINTERFACE;
        *ppv = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    SingleInterface() = default;
    virtual ~SingleInterface() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

} // namespace gx::ole
