// Error reports: the thread's error information with the class's ProgID as source, and the fixed
// kinds of GxSupport's string table.
#include "gxsupport.h"
#include "module.h"

#include <objbase.h>

#include <cstring>
#include <string>

namespace {

constexpr UINT kNoDescription = 101;

// Makes an error object of the interface, source and description the thread's error information;
// nothing is set when no error object can be made.
void Publish(const GUID& iid, const OLECHAR* source, const OLECHAR* description) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)) || !create) return;
    create->SetGUID(iid);
    if (source) create->SetSource(const_cast<OLECHAR*>(source));
    create->SetDescription(const_cast<OLECHAR*>(description));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

// ANSI text in the thread's code page as UTF-16.
std::u16string Wide(const char* text) {
    const int units = MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, nullptr, 0);
    std::u16string wide(size_t(units > 0 ? units : 1), u'\0');
    if (units > 0) MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide.data(), units);
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    return wide;
}

// Sets the thread's error information: the class's ProgID as source (none when it has none).
void SetError(const GUID& clsid, const char* text, const GUID& iid) {
    LPOLESTR progId = nullptr;
    if (ProgIDFromCLSID(clsid, &progId) != S_OK) progId = nullptr;
    Publish(iid, progId, Wide(text).c_str());
    CoTaskMemFree(progId);
}

// A kind of report: its string and the HRESULT it answers, and the one GXError is given.
HRESULT Report(const GUID& clsid, UINT id, HRESULT reported, HRESULT answered, int line, const char* file) {
    GXError(gxsupport::LanguageModule(), clsid, id, GUID_NULL, reported, line, file);
    return answered;
}

} // namespace

HRESULT GXError(HINSTANCE module, const GUID& clsid, UINT id, const GUID& iid, HRESULT hr, int, const char*) {
    char text[1024];
    if (LoadStringA(module, id, text, sizeof text) <= 0) {
        // The fallback comes from GxSupport's own strings, whatever the language module holds.
        char fallback[260];
        if (LoadStringA(gxsupport::OwnModule(), kNoDescription, fallback, sizeof fallback) <= 0)
            fallback[0] = '\0';
        std::memcpy(text, fallback, std::strlen(fallback) + 1);
    }
    SetError(clsid, text, iid);
    return hr ? hr : HRESULT(0x80040000u | id);
}

HRESULT GXError(const GUID& clsid, const char* text, const GUID& iid, HRESULT hr, int, const char*) {
    char copy[1024];
    const size_t n = text ? strnlen(text, sizeof copy - 1) : 0;
    std::memcpy(copy, text ? text : "", n);
    copy[n] = '\0';
    SetError(clsid, copy, iid);
    return hr ? hr : DISP_E_EXCEPTION;
}

extern "C" HRESULT Err_Detail(HRESULT hr, const char* detail) {
    char copy[1024];
    const size_t n = detail ? strnlen(detail, sizeof copy - 1) : 0;
    std::memcpy(copy, detail ? detail : "", n);
    copy[n] = '\0';
    const std::u16string added = Wide(copy);
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) {
        Publish(GUID_NULL, nullptr, added.c_str());
        return hr;
    }
    GUID iid = GUID_NULL;
    BSTR source = nullptr, text = nullptr;
    info->GetGUID(&iid);
    info->GetSource(&source);
    info->GetDescription(&text);
    info->Release();
    std::u16string description(text ? text : u"", text ? SysStringLen(text) : 0);
    // A text that ends a sentence is followed by the next one; any other by a colon.
    if (!description.empty() && !added.empty()) description += description.back() == u'.' ? u" " : u": ";
    description += added;
    Publish(iid, source, description.c_str());
    SysFreeString(source);
    SysFreeString(text);
    return hr;
}

extern "C" {

#define GX_REPORT(kind, id, reported, answered)                                                              \
    HRESULT Err_Report_##kind(const GUID& clsid, int line, const char* file) {                               \
        return Report(clsid, id, reported, answered, line, file);                                            \
    }

constexpr HRESULT kBlank = HRESULT(0x80040007u); // OLE_E_BLANK

GX_REPORT(InvalidPointer, 105, E_POINTER, E_POINTER)
GX_REPORT(InvalidArg, 106, E_INVALIDARG, E_INVALIDARG)
GX_REPORT(MissingOptParams, 107, E_INVALIDARG, E_INVALIDARG)
GX_REPORT(ConflictingOptParams, 108, E_INVALIDARG, E_INVALIDARG)
GX_REPORT(NotInCollection, 109, DISP_E_BADINDEX, DISP_E_BADINDEX)
GX_REPORT(DbapiFail, 110, E_FAIL, E_FAIL)
GX_REPORT(DbapiIoFail, 111, E_FAIL, E_FAIL)
GX_REPORT(CanotDeleteObject, 112, E_FAIL, E_FAIL)
GX_REPORT(ObjectDeleted, 113, kBlank, kBlank)
GX_REPORT(ArrayOutOfBounds, 115, DISP_E_BADINDEX, DISP_E_BADINDEX)
GX_REPORT(WrongVariantType, 116, DISP_E_TYPEMISMATCH, DISP_E_TYPEMISMATCH)
GX_REPORT(CannotBelongs2Collections, 117, kBlank, kBlank)
GX_REPORT(MatrixIsNotOrthiogonal, 118, E_FAIL, E_FAIL)
// These two tell GXError the closer cause but answer E_FAIL.
GX_REPORT(Unsupported, 119, E_NOTIMPL, E_FAIL)
GX_REPORT(AlreadyInCollection, 120, E_INVALIDARG, E_INVALIDARG)
GX_REPORT(NoInterface, 121, E_NOINTERFACE, E_FAIL)
GX_REPORT(Unimplemented, 102, E_NOTIMPL, E_NOTIMPL)
GX_REPORT(Unexpected, 104, E_UNEXPECTED, E_UNEXPECTED)
GX_REPORT(OutOfMemory, 103, E_OUTOFMEMORY, E_OUTOFMEMORY)

#undef GX_REPORT

} // extern "C"
