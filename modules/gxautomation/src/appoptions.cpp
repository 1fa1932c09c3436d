// ApplicationOptions: the coordinate style in the host's mode word, the other options Unimplemented.
#include "appoptions.h"

#include "application.h"

namespace {

// The library's Application class is the source of these errors.
const GUID& kOptionsSource = CLSID_Application;

// Bits 12 to 15 of the mode word. The low twelve bits of the same word hold the snap modes, so a
// write of the style must go through this mask.
constexpr INT kStyleBits = 0xF000;

// An option not provided: its value written, then Unimplemented. A null out is refused first.
template <class T>
HRESULT UnprovidedOption(T* out, T value) {
    if (!out) return Err_Report_InvalidPointer(kOptionsSource, __LINE__, __FILE__);
    *out = value;
    return Err_Report_Unimplemented(kOptionsSource, __LINE__, __FILE__);
}

// The setters' overload: there is no result to preset, and the value given is ignored.
HRESULT UnprovidedOption() {
    return Err_Report_Unimplemented(kOptionsSource, __LINE__, __FILE__);
}

} // namespace

// KeptChild passes its own Application here. The pointer is stored without a reference, because
// the Application holds this object in a slot and a counted pointer back would keep both alive.
HRESULT CAppOptionsObject::Bind(CApplicationObject* application) {
    m_application = application ? application : GetApplicationObject(TRUE);
    if (!m_application) return Err_Report_DbapiFail(kOptionsSource, __LINE__, __FILE__);
    return S_OK;
}

// On success the caller owns the reference in *host and must release it; on failure *host is null
// and there is nothing to release.
HRESULT CAppOptionsObject::ReadModeWord(IHostApplication** host, INT* word) {
    *host = nullptr;
    if (!m_application) return E_FAIL;
    HRESULT hr = m_application->HostInterface(host);
    if (FAILED(hr)) return hr;
    hr = (*host)->GetModeWord(word);
    // The callers return at once on a failure, so the reference from HostInterface has to be given
    // back here.
    if (FAILED(hr)) {
        (*host)->Release();
        *host = nullptr;
    }
    return hr;
}

STDMETHODIMP CAppOptionsObject::get_CoordinateStyle(ZemoCoordinateStyle* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kOptionsSource, __LINE__, __FILE__);
    *pVal = zemoCartesianAbsolute;
    IHostApplication* host = nullptr;
    INT word = 0;
    const HRESULT hr = ReadModeWord(&host, &word);
    if (FAILED(hr)) return hr;
    // Reading needs just the word, so the interface goes before the style is decoded.
    host->Release();
    switch (word & kStyleBits) {
    // A word with no style bits set reads as absolute, the same as an explicit absolute style.
    case 0:
    case zemoCartesianAbsolute: return S_OK;
    case zemoCartesianRelative: *pVal = zemoCartesianRelative; return S_OK;
    case zemoPolarRelative: *pVal = zemoPolarRelative; return S_OK;
    // Any other bit pattern is an error, with *pVal left at the absolute style set above.
    default: return E_FAIL;
    }
}

STDMETHODIMP CAppOptionsObject::put_CoordinateStyle(ZemoCoordinateStyle value) {
    IHostApplication* host = nullptr;
    INT word = 0;
    HRESULT hr = ReadModeWord(&host, &word);
    if (FAILED(hr)) return hr;
    // Replaces the style and keeps the other bits: word 0x1023 with value 0x2000 gives 0x0023,
    // then 0x2023. Bits of the value outside the mask are dropped.
    hr = host->SetModeWord(LONG((word & ~kStyleBits) | (INT(value) & kStyleBits)));
    host->Release();
    return hr;
}

STDMETHODIMP CAppOptionsObject::get_ColorButtons(ZEMO_BOOL* pVal) {
    // The caller finds True (-1) in the result although the call itself fails.
    return UnprovidedOption<ZEMO_BOOL>(pVal, -1);
}

STDMETHODIMP CAppOptionsObject::put_ColorButtons(ZEMO_BOOL) {
    return UnprovidedOption();
}

STDMETHODIMP CAppOptionsObject::get_CreateBackup(ZEMO_BOOL* pVal) {
    return UnprovidedOption<ZEMO_BOOL>(pVal, 0);
}

STDMETHODIMP CAppOptionsObject::put_CreateBackup(ZEMO_BOOL) {
    return UnprovidedOption();
}

STDMETHODIMP CAppOptionsObject::get_DefaultFilePath(BSTR* pVal) {
    // The null string leaves the caller nothing to free.
    return UnprovidedOption<BSTR>(pVal, nullptr);
}

STDMETHODIMP CAppOptionsObject::put_DefaultFilePath(BSTR) {
    return UnprovidedOption();
}

STDMETHODIMP CAppOptionsObject::get_DisplayAlerts(ZEMO_BOOL* pVal) {
    return UnprovidedOption<ZEMO_BOOL>(pVal, 0);
}

STDMETHODIMP CAppOptionsObject::put_DisplayAlerts(ZEMO_BOOL) {
    return UnprovidedOption();
}

STDMETHODIMP CAppOptionsObject::get_LargeButtons(ZEMO_BOOL* pVal) {
    return UnprovidedOption<ZEMO_BOOL>(pVal, 0);
}

STDMETHODIMP CAppOptionsObject::put_LargeButtons(ZEMO_BOOL) {
    return UnprovidedOption();
}

STDMETHODIMP CAppOptionsObject::get_PromptForSummaryInfo(ZEMO_BOOL* pVal) {
    return UnprovidedOption<ZEMO_BOOL>(pVal, 0);
}

STDMETHODIMP CAppOptionsObject::put_PromptForSummaryInfo(ZEMO_BOOL) {
    return UnprovidedOption();
}

STDMETHODIMP CAppOptionsObject::get_ReplaceSelection(ZEMO_BOOL* pVal) {
    return UnprovidedOption<ZEMO_BOOL>(pVal, 0);
}

STDMETHODIMP CAppOptionsObject::put_ReplaceSelection(ZEMO_BOOL) {
    return UnprovidedOption();
}

STDMETHODIMP CAppOptionsObject::get_UpdateLinksAtOpen(ZEMO_BOOL* pVal) {
    return UnprovidedOption<ZEMO_BOOL>(pVal, 0);
}

STDMETHODIMP CAppOptionsObject::put_UpdateLinksAtOpen(ZEMO_BOOL) {
    return UnprovidedOption();
}

STDMETHODIMP CAppOptionsObject::get_UpdateLinksAtPrint(ZEMO_BOOL* pVal) {
    return UnprovidedOption<ZEMO_BOOL>(pVal, 0);
}

STDMETHODIMP CAppOptionsObject::put_UpdateLinksAtPrint(ZEMO_BOOL) {
    return UnprovidedOption();
}
