// The test tool module's table, shared by the module and the tests that link its tools directly.
#pragma once

#include "draggers/edbasedragger.h"
#include "draggers/exports.h"
#include "draggers/tooltable.h"

#include <new>

inline constexpr int kTestPointsHelpId = 4242;

