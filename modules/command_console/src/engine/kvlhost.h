// The host's private application interface as the engine reaches it: asked for at each use and
// released after it.
#pragma once

#include <hostcom.h>
#include <oaidl.h>

// IHostApplication of the current application (with a reference), null when there is none.
IHostApplication* kvlGetHostApplication();

// VARIANTs the engine hands the host: a number (VT_R8), a command id (VT_UI4) and a text (VT_BSTR,
// freed with VariantClear).
VARIANT kvlMakeR8(double value);
VARIANT kvlMakeUi4(UINT value);
VARIANT kvlMakeBstr(const char* text);
