// Helpers shared by the BSTR, VARIANT and SAFEARRAY sources of the OLE library.
#pragma once

#include "oleauto.h"

namespace gx::ole {

// Duplicates a BSTR with its byte count, so a BSTR of ANSI bytes with an odd length survives a copy.
// A null BSTR copies as null (and succeeds); `ok` is false only when memory ran out.
inline BSTR CopyBstr(BSTR text, bool& ok) {
    ok = true;
    if (!text) return nullptr;
    BSTR copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), SysStringByteLen(text));
    ok = copy != nullptr;
    return copy;
}

} // namespace gx::ole

namespace gx::ole {

// Whether vt is a type a VARIANT may hold.
bool IsValidVariantType(VARTYPE vt);

// A shallow view of src with one level of VT_BYREF resolved: the value that a VT_BYREF VARIANT
// points at, with the VT_BYREF bit removed. The view owns nothing. A VARIANT that is not by
// reference is its own view.
HRESULT Dereference(const VARIANT* src, VARIANT* view);

} // namespace gx::ole
