// What a call raises, for tests of code that reports failures as the framework's exceptions: the code
// of a filter error, or whether it is the class library's invalid-argument or memory exception. The
// exception is released either way.
#pragma once

#include "filtererror.h"

#include <afx.h>

namespace raisetest {

// Runs `f`; the code of the CExceptionKvw it throws, or 0.
template <class F>
int FilterCode(F&& f) {
    try {
        f();
    } catch (CExceptionKvw* e) {
        const int code = e->GetCode();
        e->Delete();
        return code;
    }
    return 0;
}

// Whether `f` throws CInvalidArgException (another MFC exception answers false).
template <class F>
bool ThrowsInvalidArg(F&& f) {
    try {
        f();
    } catch (CException* e) {
        const bool invalid = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
        e->Delete();
        return invalid;
    }
    return false;
}

// Whether `f` throws CMemoryException.
template <class F>
bool ThrowsMemoryException(F&& f) {
    try {
        f();
    } catch (CMemoryException* e) {
        e->Delete();
        return true;
    }
    return false;
}

} // namespace raisetest
