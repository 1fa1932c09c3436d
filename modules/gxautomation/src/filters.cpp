// The Filters collection and Filter: the records of the host's filter table, read afresh on every call.
#include "filters.h"

#include <cstring>

namespace {

// Serves each Filter property by finding the host's record again and reading or changing it in
// place; of the record itself, only the read and write bits are remembered between calls. Simple
// getters go through ReadRecord, which clears the out value and hands the record to a small
// lambda, while setters call Record themselves. The capability and hidden members call
// TakeCapability first, because the remembered bits must be taken before put_Capability alters the
// flags they come from. Members that would add, delete or run a filter report Unimplemented.
std::string FieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// N is deduced from the array, so the bound follows the field's declared size. A field filled to
// its last byte needs no terminator: a char[4] holding "abcd" gives four characters, and the
// std::string supplies the zero that c_str() ends with.
template <size_t N>
BSTR FieldBstr(const char (&field)[N]) {
    return gxauto::AnsiToBstr(FieldText(field, N).c_str(), -1);
}

} // namespace

// The owner argument is ignored; the table is that of whichever application is current at this
// call.
HRESULT CreateFiltersObject(IApplication*, Filters** out) {
    return CreateTableCollection<CFiltersObject>(CLSID_XApplication, AppGetTableEx(AppGetCurrentApp(), APP_TABLE_FILTERS), out);
}

STDMETHODIMP CFiltersObject::Add(BSTR Filename, VARIANT*) {
    if (!Filename) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, __FILE__);
}

// Writes *hr only when it returns null, so callers leave theirs uninitialised and must not read it
// after success. The pointer leads into the host's record, so a write through it changes the
// filter itself.
HostFilterRecord* CFilterObject::Record(HRESULT* hr) {
    if (!Table()) {
        *hr = Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
        return nullptr;
    }
    auto* record = static_cast<HostFilterRecord*>(Data());
    if (!record) *hr = Err_Report_DbapiFail(CLSID_XApplication, __LINE__, __FILE__);
    return record;
}

// The out value is cleared before the record is sought, so a failure leaves a null string, 0 or
// VARIANT_FALSE. What `read` returns becomes the result of the call.
template <class T, class F>
HRESULT CFilterObject::ReadRecord(T* out, F read) {
    if (!out) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *out = T{};
    HRESULT hr;
    const HostFilterRecord* r = Record(&hr);
    if (!r) return hr;
    return read(*r, *out);
}

STDMETHODIMP CFilterObject::get_Description(BSTR* pVal) {
    return ReadRecord(pVal, [](const HostFilterRecord& r, BSTR& out) {
        out = FieldBstr(r.description);
        return S_OK;
    });
}

// The record is still looked up first, so an entry whose table is gone answers ObjectDeleted
// rather than Unimplemented.
STDMETHODIMP CFilterObject::get_Error(BSTR* pVal) {
    return ReadRecord(pVal, [](const HostFilterRecord&, BSTR&) {
        return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, __FILE__);
    });
}

// A filter has one extension, whatever index is asked for.
STDMETHODIMP CFilterObject::get_Extension(VARIANT*, BSTR* pVal) {
    return ReadRecord(pVal, [](const HostFilterRecord& r, BSTR& out) {
        out = FieldBstr(r.extension);
        return S_OK;
    });
}

STDMETHODIMP CFilterObject::get_ExtensionCount(LONG* pVal) {
    return ReadRecord(pVal, [](const HostFilterRecord&, LONG& out) {
        out = 1;
        return S_OK;
    });
}

STDMETHODIMP CFilterObject::get_FilterString(BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = nullptr;
    AppStruct* app = AppGetCurrentApp();
    if (!app) return Err_Report_Unexpected(CLSID_XApplication, __LINE__, __FILE__);
    // Looked up by the entry's id instead of through Record, since the text is no field of the
    // record.
    const char* text = FilterGetFilterString(app, m_id); // the host's
    if (!text) return gxauto::Bare(E_OUTOFMEMORY);
    *pVal = gxauto::AnsiToBstr(text, -1);
    return S_OK;
}

// Flat and stream are opposite answers to one test. If "*.abc" names storage files, stream = true
// gives VARIANT_TRUE and stream = false gives VARIANT_FALSE; otherwise the two swap.
HRESULT CFilterObject::Storage(ZEMO_BOOL* out, bool stream) {
    return ReadRecord(out, [stream](const HostFilterRecord& r, ZEMO_BOOL& answer) {
        // "*." and the extension, however long it is.
        const std::string pattern = "*." + FieldText(r.extension, sizeof r.extension);
        const bool storage = AppIsStorageFile(AppGetCurrentApp(), pattern.c_str()) != FALSE;
        answer = storage == stream ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

STDMETHODIMP CFilterObject::get_OpenFlat(ZEMO_BOOL* pVal) {
    return Storage(pVal, false);
}
STDMETHODIMP CFilterObject::get_OpenStream(ZEMO_BOOL* pVal) {
    return Storage(pVal, true);
}
// Saving answers exactly as opening does: only the extension is tested, not the read and write
// flags.
STDMETHODIMP CFilterObject::get_SaveFlat(ZEMO_BOOL* pVal) {
    return Storage(pVal, false);
}
STDMETHODIMP CFilterObject::get_SaveStream(ZEMO_BOOL* pVal) {
    return Storage(pVal, true);
}

STDMETHODIMP CFilterObject::get_Priority(SHORT* pVal) {
    return ReadRecord(pVal, [](const HostFilterRecord& r, SHORT& out) {
        out = r.priority;
        return S_OK;
    });
}

STDMETHODIMP CFilterObject::put_Priority(SHORT value) {
    HRESULT hr;
    HostFilterRecord* r = Record(&hr);
    if (!r) return hr;
    r->priority = value;
    return S_OK;
}

// The out value is set even though the call fails, so a caller that ignores the result reads
// false.
HRESULT CFilterObject::NotOffered(ZEMO_BOOL* out) {
    if (!out) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *out = VARIANT_FALSE;
    return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, __FILE__);
}

STDMETHODIMP CFilterObject::Check(VARIANT*, VARIANT*, ZEMO_BOOL* pVal) {
    return NotOffered(pVal);
}
STDMETHODIMP CFilterObject::Open(Graphics*, VARIANT*, VARIANT*, ZEMO_BOOL* pVal) {
    return NotOffered(pVal);
}
STDMETHODIMP CFilterObject::OpenSetupDialog(ZEMO_BOOL* pVal) {
    return NotOffered(pVal);
}
STDMETHODIMP CFilterObject::Save(Graphics*, VARIANT*, VARIANT*, ZEMO_BOOL* pVal) {
    return NotOffered(pVal);
}
STDMETHODIMP CFilterObject::SaveSetupDialog(ZEMO_BOOL* pVal) {
    return NotOffered(pVal);
}
STDMETHODIMP CFilterObject::Delete() {
    return Err_Report_Unimplemented(CLSID_XApplication, __LINE__, __FILE__);
}

// The capability record remembers what the filter could do when it was first looked at; without data
// it is not taken yet.
HRESULT CFilterObject::TakeCapability() {
    if (m_taken) return S_OK;
    // Until the bits are taken, a missing table ends here as Unexpected; afterwards the early
    // return lets Record report it as ObjectDeleted.
    if (!Table()) return Err_Report_Unexpected(CLSID_XApplication, __LINE__, __FILE__);
    // Without data m_taken stays false, so the next call tries again; the caller's own Record then
    // reports the failure.
    if (const auto* r = static_cast<const HostFilterRecord*>(Data())) {
        m_canRead = (r->flags & FILTER_FLAG_READ) != 0;
        m_canWrite = (r->flags & FILTER_FLAG_WRITE) != 0;
        m_taken = true;
    }
    return S_OK;
}

STDMETHODIMP CFilterObject::get_Capability(ZemoFilterCapability* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = zemoRead;
    HRESULT hr = TakeCapability();
    if (FAILED(hr)) return hr;
    const HostFilterRecord* r = Record(&hr);
    if (!r) return hr;
    const bool read = (r->flags & FILTER_FLAG_READ) != 0, write = (r->flags & FILTER_FLAG_WRITE) != 0;
    // No enum value stands for neither bit, so that state is an error and the out value stays
    // zemoRead.
    if (!read && !write) return Err_Report_DbapiFail(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = read && write ? zemoReadWrite : read ? zemoRead : zemoWrite;
    return S_OK;
}

// A capability narrows to what was remembered, and widens back to it, never beyond.
STDMETHODIMP CFilterObject::put_Capability(ZemoFilterCapability value) {
    HRESULT hr = TakeCapability();
    if (FAILED(hr)) return hr;
    HostFilterRecord* r = Record(&hr);
    if (!r) return hr;
    if (value == zemoRead && m_canRead)
        r->flags = (r->flags & ~FILTER_FLAG_WRITE) | FILTER_FLAG_READ;
    else if (value == zemoWrite && m_canWrite)
        r->flags = (r->flags & ~FILTER_FLAG_READ) | FILTER_FLAG_WRITE;
    else if (value == zemoReadWrite && m_canRead && m_canWrite)
        r->flags |= FILTER_FLAG_READ | FILTER_FLAG_WRITE;
    else
        return Err_Report_DbapiFail(CLSID_XApplication, __LINE__, __FILE__);
    return S_OK;
}

STDMETHODIMP CFilterObject::get_Hidden(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = VARIANT_FALSE;
    // Hidden does not use the remembered bits, but this call may be the first look that fixes
    // them.
    HRESULT hr = TakeCapability();
    if (FAILED(hr)) return hr;
    const HostFilterRecord* r = Record(&hr);
    if (!r) return hr;
    *pVal = (r->flags & FILTER_FLAG_HIDDEN) ? 1 : 0; // 1, not VARIANT_TRUE
    return S_OK;
}

STDMETHODIMP CFilterObject::put_Hidden(ZEMO_BOOL value) {
    HRESULT hr = TakeCapability();
    if (FAILED(hr)) return hr;
    HostFilterRecord* r = Record(&hr);
    if (!r) return hr;
    // Any nonzero value hides the filter, and the other flag bits are kept.
    if (value)
        r->flags |= FILTER_FLAG_HIDDEN;
    else
        r->flags &= ~FILTER_FLAG_HIDDEN;
    return S_OK;
}
