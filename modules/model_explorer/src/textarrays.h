// The text arrays of the kinds' vector properties: a SAFEARRAY of BSTR, one coordinate per element
// ("x", "y", "z" by position), read and written in the C numeric convention.
#pragma once

#include <afx.h>
#include <oleauto.h>

#include <initializer_list>

// A new array of the texts (the caller destroys it with SafeArrayDestroy); null when memory fails.
SAFEARRAY* CreateTextArray(std::initializer_list<const char*> texts);
// Element i as text ("" when missing).
CString TextArrayGet(SAFEARRAY* array, LONG i);
BOOL TextArrayPut(SAFEARRAY* array, LONG i, LPCSTR text);
// Element i as a number read with sscanf("%lf"); 0.0 when it does not read.
double TextArrayNumber(SAFEARRAY* array, LONG i);
// Element i as "%.20e" of the value.
BOOL TextArrayPutNumber(SAFEARRAY* array, LONG i, double value);
