// COM objects for the tests: IDispatch without type information, and a reference-counted object that
// answers IUnknown, and IDispatch when asked to.
#pragma once

#include "oleauto.h"

namespace oletest {

// IDispatch of an object that a test calls directly: no type information, no names, no late calls.
struct UntypedDispatch : IDispatch {
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

class CountedObject : public UntypedDispatch {
public:
    explicit CountedObject(bool dispatch = true) : dispatch_(dispatch) {}

    ULONG refs() const { return refs_; }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || (dispatch_ && riid == IID_IDispatch)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override { return --refs_; }

private:
    bool dispatch_;
    ULONG refs_ = 1;
};

// Owns a VARIANT for the length of a test.
struct Var : VARIANT {
    Var() { VariantInit(this); }
    ~Var() { VariantClear(this); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

} // namespace oletest
