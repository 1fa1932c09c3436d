// The text arrays of the kinds' vector properties.
#include "textarrays.h"

#include <gxole.h>

#include <cstdio>
#include <string>

// Stores texts and numbers in zero-based BSTR arrays and reads them back. The number functions add
// formatting or parsing on top of TextArrayPut and TextArrayGet, so a bad index ends as FALSE, an
// empty text or 0.0.
SAFEARRAY* CreateTextArray(std::initializer_list<const char*> texts) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    if (!array) return nullptr;
    LONG i = 0;
    for (const char* text : texts)
        if (!TextArrayPut(array, i++, text)) {
            SafeArrayDestroy(array);
            return nullptr;
        }
    return array;
}

CString TextArrayGet(SAFEARRAY* array, LONG i) {
    BSTR text = nullptr;
    if (!array || FAILED(SafeArrayGetElement(array, &i, &text))) return CString();
    const std::string narrow = gx::BstrToAnsi(text);
    SysFreeString(text);
    return CString(narrow.c_str());
}

BOOL TextArrayPut(SAFEARRAY* array, LONG i, LPCSTR text) {
    if (!array) return FALSE;
    BSTR value = gx::BstrFromAnsi(text ? text : "");
    const HRESULT hr = SafeArrayPutElement(array, &i, value);
    // SafeArrayPutElement stores its own copy, so the local string is freed on success and failure
    // alike.
    SysFreeString(value);
    return SUCCEEDED(hr);
}

double TextArrayNumber(SAFEARRAY* array, LONG i) {
    double value = 0.0;
    const CString text = TextArrayGet(array, i);
    if (std::sscanf(static_cast<LPCSTR>(text), "%lf", &value) != 1) return 0.0;
    return value;
}

BOOL TextArrayPutNumber(SAFEARRAY* array, LONG i, double value) {
    char text[64];
    // Twenty-one significant digits exceed the 17 a double needs to read back unchanged; 0.5 takes
    // 26 characters.
    std::snprintf(text, sizeof text, "%.20e", value);
    return TextArrayPut(array, i, text);
}
