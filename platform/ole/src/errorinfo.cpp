// Error objects and the per-thread slot that holds the last one. The objects live in this library,
// never in a module that may unload while one is still referenced.
#include "gxerrortext.h"
#include "objbase.h"
#include "oleauto.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Builds error objects that are filled through ICreateErrorInfo and read through IErrorInfo, and
// passes them from a setter to a getter on the same thread. CreateErrorInfo returns an object with
// one reference for the caller, who fills it and hands its IErrorInfo side to SetErrorInfo, which
// stores it in the thread's slot under a reference of the slot's own. GetErrorInfo empties the
// slot and passes that reference on, so a stored error is fetched once. SystemErrorText stands
// apart: it maps an HRESULT to English text and doesn't touch the slot.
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
        // The count is kept in a local because the object may be gone after the delete, when
        // m_refs can no longer be read.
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
    // Private, so that the object can end only through Release. SysFreeString accepts null, so
    // fields never set need no test.
    ~ErrorObject() {
        SysFreeString(m_source);
        SysFreeString(m_description);
        SysFreeString(m_helpFile);
    }
    // The caller gets a BSTR of its own to free. A field never set gives null with S_OK; null
    // counts as out of memory only when there was text to copy.
    static HRESULT Copy(BSTR from, BSTR* to) {
        if (!to) return E_INVALIDARG;
        *to = from ? SysAllocStringLen(from, SysStringLen(from)) : nullptr;
        return from && !*to ? E_OUTOFMEMORY : S_OK;
    }
    // Copies before freeing, so a failed allocation keeps the old text and `text` may even point
    // into the field itself. Null clears the field.
    static HRESULT Set(BSTR& field, LPOLESTR text) {
        BSTR copy = text ? SysAllocString(text) : nullptr;
        if (text && !copy) return E_OUTOFMEMORY;
        SysFreeString(field);
        field = copy;
        return S_OK;
    }

    // Starts at 1 because CreateErrorInfo hands the pointer out without an AddRef.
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
    // Taken before the old object is released: if the same object is set again, releasing first
    // could destroy it.
    if (info) info->AddRef();
    IErrorInfo* old = t_slot.info;
    t_slot.info = info;
    // Released last, when the slot already holds its new value, so code run by this Release finds
    // no stale pointer there. A null `info` just empties the slot.
    if (old) old->Release();
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (reserved != 0) return E_INVALIDARG;
    *info = t_slot.info;
    // The slot's reference moves to the caller without an AddRef, so the slot must forget the
    // pointer or it would be released twice. A second call in a row returns S_FALSE and null.
    t_slot.info = nullptr;
    return *info ? S_OK : S_FALSE;
}

} // extern "C"

namespace gx::ole {

std::u16string SystemErrorText(HRESULT hr) {
    struct Known {
        HRESULT hr;
        const char16_t* text;
    };
    static const Known kTexts[] = {
        {E_UNEXPECTED, u"Catastrophic failure"},
        {E_NOTIMPL, u"Not implemented"},
        {E_OUTOFMEMORY, u"Not enough storage is available to complete this operation."},
        {E_INVALIDARG, u"The parameter is incorrect."},
        {E_NOINTERFACE, u"No such interface supported"},
        {E_POINTER, u"Invalid pointer"},
        {E_ABORT, u"Operation aborted"},
        {E_FAIL, u"Unspecified error"},
        {E_ACCESSDENIED, u"General access denied error"},
        {DISP_E_UNKNOWNINTERFACE, u"Unknown interface."},
        {DISP_E_MEMBERNOTFOUND, u"Member not found."},
        {DISP_E_PARAMNOTFOUND, u"Parameter not found."},
        {DISP_E_TYPEMISMATCH, u"Type mismatch."},
        {DISP_E_UNKNOWNNAME, u"Unknown name."},
        {DISP_E_NONAMEDARGS, u"No named arguments."},
        {DISP_E_BADVARTYPE, u"Bad variable type."},
        {DISP_E_EXCEPTION, u"Exception occurred."},
        {DISP_E_OVERFLOW, u"Out of present range."},
        {DISP_E_BADINDEX, u"Invalid index."},
        {DISP_E_ARRAYISLOCKED, u"Memory is locked."},
        {DISP_E_BADPARAMCOUNT, u"Invalid number of parameters."},
        {DISP_E_PARAMNOTOPTIONAL, u"Parameter not optional."},
        {REGDB_E_CLASSNOTREG, u"Class not registered"},
        {CLASS_E_NOAGGREGATION, u"Class does not support aggregation (or class object is remote)"},
        {HRESULT(0x80040007), u"Uninitialized object"},
    };
    for (const Known& k : kTexts)
        if (k.hr == hr) return k.text;
    char text[32];
    // Codes not in the table, S_OK included, end here: 0x80070002 gives "Error 0x80070002.", 17
    // characters plus the terminator, well within the buffer.
    std::snprintf(text, sizeof text, "Error 0x%08X.", unsigned(hr));
    return std::u16string(text, text + std::strlen(text));
}

} // namespace gx::ole
