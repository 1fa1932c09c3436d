// The result that DBAPIResult reports, set by the functions of modules that report through it.
#pragma once

#include "coredb.h"

extern "C" {

// Sets the result of the last call: 0 success, any other code a failure. The stand-in keeps only
// whether it failed: DBAPIResult then answers 1 whatever the code.
GX_API void DBAPISetResult(int code);

} // extern "C"
