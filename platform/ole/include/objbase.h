// COM basics: the task allocator and GUIDs as text ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}").
#pragma once

#include "oaidl.h"

#define NOERROR S_OK
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)

extern "C" {

// The task allocator: memory that crosses an interface boundary and that the receiver frees.
GX_API LPVOID CoTaskMemAlloc(SIZE_T bytes);
GX_API LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes);
GX_API void CoTaskMemFree(LPVOID block);

// Writes the GUID's text form, upper-case hex in braces, and answers the characters written
// including the NUL (39), or 0 when the buffer holds fewer than 39 characters.
GX_API int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int bufferChars);
// Parse the braced text form (hex digits of either case). A null text gives GUID_NULL.
// A malformed text gives CO_E_CLASSSTRING (CLSIDFromString) or E_INVALIDARG (IIDFromString) and
// leaves the output unchanged.
GX_API HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
GX_API HRESULT IIDFromString(LPCOLESTR text, LPIID iid);

} // extern "C"
