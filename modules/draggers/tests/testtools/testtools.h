// The test tool module's table, shared by the module and the tests that link its tools directly.
#pragma once

#include "draggers/edbasedragger.h"
#include "draggers/tooltable.h"

#include <new>

inline constexpr int kTestPointsHelpId = 4242;

extern "C" GX_API int EDDIsSelector(int value);
extern "C" GX_API int EDDFindLocalTree(int value, int value2);
