// GxSupport's two module handles: its own and its language resource module.
#pragma once

#include <windows.h>

namespace gxsupport {

// The module this code is linked into.
HINSTANCE OwnModule();
// The language resource module found at process attach: what "langpack"'s LoadResExtDLL answered for
// the own module, else the own module. Found on first use when the module was linked at load time
// and so never told of its attach.
HINSTANCE LanguageModule();

} // namespace gxsupport
