// Named-value arrays: the framework's arrays of (name, value) text pairs that a property shows as a
// list of named fields, and radio arrays, whose values mark one chosen element with "1".
//
// A named-value array is a two-dimensional SAFEARRAY of BSTR: one row per element (first dimension),
// column 0 the name and column 1 the value. Texts are narrow (ANSI) on this side, at most 255
// characters each. Every call checks the shape and refuses another one without reading past it.
#pragma once

#include <afx.h>
#include <oleauto.h>

#define NARRAY_MAX_TEXT 255

// A new array of `count` elements with empty names and values (the caller destroys it with
// SafeArrayDestroy); null for a negative count or when memory fails.
GX_API SAFEARRAY* CreateNArray(int count);
// The number of elements of a named-value array; -1 for null or another shape (not BSTR, not two
// dimensions, not two columns).
GX_API int NArrayGetCount(SAFEARRAY* array);
// Writes element i's name and value (a null text leaves that one as it is); texts are cut at 255
// characters. FALSE for another shape or an index out of range.
GX_API BOOL NArrayPutElement(SAFEARRAY* array, int index, LPCSTR name, LPCSTR value);
// Reads element i's name and value (either output may be null). FALSE, outputs emptied, for another
// shape or an index out of range.
GX_API BOOL NArrayGetElement(SAFEARRAY* array, int index, CString* name, CString* value);
// Copies names and values from `source` into `target`; FALSE (nothing copied) unless both are
// named-value arrays of the same count.
GX_API BOOL NArrayCopyData(SAFEARRAY* source, SAFEARRAY* target);
// Chooses element `index`: its value becomes "1" and every other "0"; an index out of range (-1)
// chooses none. FALSE for another shape.
GX_API BOOL NRadioArraySetSelection(SAFEARRAY* array, int index);
// The first element whose value is "1"; -1 when none is chosen or the shape is another.
GX_API int NRadioArrayGetSelection(SAFEARRAY* array);
