// The section callout library's state and the helpers its exports share.
#pragma once

#include <coredb.h>

#include <string>

namespace section {

// The type name the library registers.
inline constexpr const char* kTypeName = "SectionCallout";

// The host's default property functions (fetched once for the process).
const HostPropertyFunctions& Defaults();
// The module texts come from: the language module, else the library itself.
HINSTANCE ResourceModule();
// A text of the string table (at most size - 1 bytes); empty when it has none.
std::string LoadText(UINT id, int size = 256);

// The base id of the type's properties in the current application: 0 without an application, a
// registered method or a base.
LONG BaseId();
// The own index (1 to 5) of a property id, 0 for a foreign id.
int OwnIndex(LONG id);
// Whether the graphic's regen method is the type's (in `app`).
bool IsSectionGraphic(AppStruct* app, GraphicStruct* graphic);

// The graphic's record (76 bytes): its data child, made on first need; null when no block can be had.
unsigned char* FindRecord(GraphicStruct* graphic);

} // namespace section

// The property exports, for the geometry's own reads and writes.
extern "C" {
GX_API void SectionCalloutGetProperty(GraphicStruct* graphic, LONG id, int reserved1, VARTYPE type, void* out,
                                      int reserved2, int reserved3);
GX_API int SectionCalloutSetProperty(GraphicStruct* graphic, LONG id, VARTYPE type, const void* value,
                                     int reserved);
}
