// The host's graphics query library (loaded as "querydb"): a query text is compiled once into a
// handle, evaluated against graphics, and destroyed. C calling convention, unmangled names.
//
// The language: comparisons of a field with a value, joined by `and`, `or`, `not` and parentheses
// (`not` binds tightest, then `and`, then `or`); keywords and field names in any case.
//   Type     text: the graphic's type name as Graphic.Type gives it ("CIRCLE", "ARC", "TEXT", ...)
//   Layer    text: the name of the graphic's layer ("" without one)
//   Name     text: the graphic's name (its info string)
//   PenColor number
//   ID       number: the graphic's ID in its drawing
// Operators: `=`, `<>`, and `like` (text only; `*` any run of characters, `?` one character). Texts
// are quoted with " or ' (the quote doubled inside stands for itself) and compare without regard to
// ASCII case; numbers are decimal or 0x hexadecimal, with an optional sign. Parentheses and `not`
// nest at most QUERYDB_MAX_DEPTH deep. A null or empty text matches every graphic.
#pragma once

#include <oleauto.h>
#include <wintypes.h>

struct GraphicStruct;

#define QUERYDB_MAX_DEPTH 32

extern "C" {

// Compiles a query: S_OK and *handle set (non-zero); E_INVALIDARG for a text that does not parse,
// with *handle left alone; E_POINTER for a null handle pointer.
GX_API HRESULT SDKCompileQuery(BSTR query, LONG* handle);
// 0 when the graphic matches the compiled query, 1 when it does not, -1 for an unknown handle or a
// null graphic.
GX_API int SDKEvalQuery(LONG handle, GraphicStruct* graphic);
// Frees what compile made; an unknown handle is ignored.
GX_API void SDKDestroyQuery(LONG handle);

} // extern "C"
