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

// The description of a test record {LONG number; BSTR text;}: copies duplicate the text, clears free
// it, so a record copied or cleared the wrong way leaks or double-frees under ASan. It counts the
// records it made that are not destroyed yet.
struct TestRecord {
    LONG number;
    BSTR text;
};
class TestRecordInfo : public IRecordInfo {
public:
    ULONG refs() const { return refs_; }
    int liveRecords() const { return live_; }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IRecordInfo) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override { return --refs_; }

    STDMETHODIMP RecordInit(PVOID record) override {
        *static_cast<TestRecord*>(record) = {};
        return S_OK;
    }
    STDMETHODIMP RecordClear(PVOID record) override {
        auto* r = static_cast<TestRecord*>(record);
        SysFreeString(r->text);
        *r = {};
        return S_OK;
    }
    STDMETHODIMP RecordCopy(PVOID existing, PVOID copy) override {
        const auto* from = static_cast<const TestRecord*>(existing);
        auto* to = static_cast<TestRecord*>(copy);
        to->number = from->number;
        to->text = from->text ? SysAllocStringLen(from->text, SysStringLen(from->text)) : nullptr;
        return S_OK;
    }
    STDMETHODIMP GetGuid(GUID* guid) override {
        *guid = GUID{};
        return S_OK;
    }
    STDMETHODIMP GetName(BSTR* name) override {
        *name = SysAllocString(u"TestRecord");
        return S_OK;
    }
    STDMETHODIMP GetSize(ULONG* size) override {
        *size = sizeof(TestRecord);
        return S_OK;
    }
    STDMETHODIMP_(PVOID) RecordCreate() override {
        ++live_;
        return new TestRecord{};
    }
    STDMETHODIMP RecordDestroy(PVOID record) override {
        RecordClear(record);
        delete static_cast<TestRecord*>(record);
        --live_;
        return S_OK;
    }

private:
    ULONG refs_ = 1;
    int live_ = 0;
};

// Owns a VARIANT for the length of a test.
struct Var : VARIANT {
    Var() { VariantInit(this); }
    ~Var() { VariantClear(this); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

} // namespace oletest
