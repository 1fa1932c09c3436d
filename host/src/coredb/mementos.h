// The counting every memento of this library shares: born with the one reference the undo engine
// takes over, deleted with the last.
#pragma once

#include "undo.h"

#include <atomic>

namespace hostdb {

class CountedMemento : public UndoMemento {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
        *out = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_refs;
        if (!left) delete this;
        return left;
    }

protected:
    virtual ~CountedMemento() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

} // namespace hostdb
