// The calling thread's last-error code and floating-point status word.
#include "windows.h"

#include <cfenv>

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

extern "C" {

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD code) {
    t_lastError = code;
}

unsigned int _clearfp() {
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    // The FE_ values differ between processors, so each flag is translated on its own: an overflow
    // that was also inexact gives 0x4 | 0x1 = 0x5.
    unsigned int word = 0;
    if (raised & FE_INEXACT) word |= 0x1;
    if (raised & FE_UNDERFLOW) word |= 0x2;
    if (raised & FE_OVERFLOW) word |= 0x4;
    if (raised & FE_DIVBYZERO) word |= 0x8;
    if (raised & FE_INVALID) word |= 0x10;
    // Cleared only after the read, so a second call with no arithmetic in between returns 0.
    std::feclearexcept(FE_ALL_EXCEPT);
    return word;
}

} // extern "C"
