// The operations the host registered for part scripts (hostapp.h's HostRegisterScriptOperation).
#pragma once

#include <string_view>

bool ExprIsHostOperation(std::string_view name);
