// The enumerator of the host's collections of objects.
#pragma once

#include <gxunknown.h>
#include <oaidl.h>

#include <vector>

namespace hosttools {

// An enumerator over a snapshot of objects (VT_UNKNOWN), each held with a reference.
class UnknownEnum final : public gx::ole::SingleInterface<IEnumVARIANT, IID_IEnumVARIANT> {
public:
    // Adds a reference to each object, so the caller keeps its own. Clone passes the current
    // position as the start.
    explicit UnknownEnum(std::vector<IUnknown*> items, size_t at = 0) : m_items(std::move(items)), m_at(at) {
        for (IUnknown* u : m_items)
            u->AddRef();
    }
    STDMETHODIMP Next(ULONG count, VARIANT* items, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (!items) return E_POINTER;
        ULONG got = 0;
        for (; got < count && m_at < m_items.size(); ++got, ++m_at) {
            VariantInit(&items[got]);
            items[got].vt = VT_UNKNOWN;
            items[got].punkVal = m_items[m_at];
            // Each returned variant carries its own reference, which the caller gives back with
            // VariantClear.
            m_items[m_at]->AddRef();
        }
        if (fetched) *fetched = got;
        // With three objects, position 2 and a count of 5, one object is returned, fetched is 1
        // and the result is S_FALSE.
        return got == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        // The position never passes the size, so this can't wrap below zero. With 2 left, skipping
        // 5 moves to the end and returns S_FALSE.
        const size_t left = m_items.size() - m_at;
        m_at += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_at = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumVARIANT** copy) override {
        if (!copy) return E_POINTER;
        *copy = new UnknownEnum(m_items, m_at);
        return S_OK;
    }

private:
    ~UnknownEnum() {
        for (IUnknown* u : m_items)
            u->Release();
    }
    std::vector<IUnknown*> m_items;
    size_t m_at;
};

} // namespace hosttools
