// A test add-on library whose registration fails.
#include "wintypes.h"

GX_EXPORT HRESULT DllRegisterServer() {
    return E_FAIL;
}
