// The built-in properties of graphics by name, for the name lookups of regen.cpp.
#pragma once

#include <coredb.h>

#include <string_view>

namespace hostdb {

// The ID of a built-in property name (case-insensitive), 0 for another name.
LONG BuiltinPropertyId(std::string_view name);

} // namespace hostdb
