// The graphic properties "Thickness" (the graphic's extrusion), "Info" (the text a generated child
// carries, such as "Line_Width_Cosmetic" on the outline of a wide line) and "Selected" (1 while the
// graphic is selected), read and written by name.
#pragma once

#include <coredb.h>

#include <string_view>

namespace hostdb {

// The property IDs of the two names; they lie apart from the built-in, extra, schema and added ones.
inline constexpr LONG kThicknessPropertyId = 0x3FFF0001;
inline constexpr LONG kInfoPropertyId = 0x3FFF0002;
inline constexpr LONG kSelectedPropertyId = 0x3FFF0003;

// The ID of "Thickness", "Info" or "Selected" (case-insensitive), 0 for another name.
LONG OutlinePropertyId(std::string_view name);
// The value of property `id` of g (a double for "Thickness", a text for "Info", 0 or 1 for
// "Selected") into *out; false for another id, with *answer left alone.
bool OutlinePropertyGet(GraphicStruct* g, LONG id, VARIANT* out, int* answer);
// Sets property `id` of g from a value that converts to its type; false for another id.
bool OutlinePropertySet(GraphicStruct* g, LONG id, const VARIANT* value, int* answer);

} // namespace hostdb
