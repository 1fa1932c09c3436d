// Conversions between BSTRs and the text types of this code base: narrow ANSI text (Windows-1252),
// UTF-8 and UTF-16 strings.
#pragma once

#include "oleauto.h"

#include <string>
#include <string_view>

namespace gx {

// New BSTRs (the caller frees them with SysFreeString); null only when memory runs out. An empty
// text gives an empty BSTR, not a null one.
GX_API BSTR BstrFromAnsi(std::string_view text);
GX_API BSTR BstrFromUtf8(std::string_view text);
GX_API BSTR BstrFromU16(std::u16string_view text);

// The text of a BSTR (a null BSTR is empty). Characters that Windows-1252 lacks become '?'; an
// unpaired surrogate becomes U+FFFD in UTF-8, as does a malformed UTF-8 sequence on the way in.
GX_API std::string BstrToAnsi(BSTR text);
GX_API std::string BstrToUtf8(BSTR text);
GX_API std::u16string BstrToU16(BSTR text);

// The bytes a scalar VARIANT type keeps in the value union (1, 2, 4 or 8); 0 for any other type.
GX_API size_t VariantScalarSize(VARTYPE vt);

} // namespace gx
