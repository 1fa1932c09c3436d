// Inside the host: the standard property functions that regen modules defer to, and the binding of
// module-backed regen classes.
#pragma once

#include "records.h"

#include <string>

namespace hostdb {

// A VARIANT from a typed value in the layouts of RegenMethodSetProperty; false for a type it cannot
// carry or a null value.
bool TypedToVariant(VARTYPE type, const void* value, int flag, VARIANT& v);
// Converts v to `type` and writes it into `out` (those layouts); false when it does not convert.
bool VariantToTyped(const VARIANT& v, VARTYPE type, void* out);

// The host's own property functions: the built-in properties, the schema of the graphic's class and
// the properties added by name, never routed to a regen module.
bool StandardSetProperty(AppStruct* app, LONG regenId, GraphicStruct* g, LONG propId, VARTYPE type,
                         const void* value, int flag);
bool StandardGetProperty(AppStruct* app, GraphicStruct* g, LONG propId, VARTYPE type, void* out);
LONG StandardIdOfName(GraphicStruct* g, const char* name);
// A property of the schema of the class `regenId`, null for another id.
const HostPropertyDef* SchemaProperty(AppStruct* app, LONG regenId, LONG propId);
// A schema property's fallback number (0 for an id outside the schema).
double SchemaFallback(AppStruct* app, LONG regenId, LONG propId);
// What a schema property of the graphic's class reads while the graphic holds no value of it (see
// HostPropertyDef; a feature control frame's, the value it is drawn with) into *out, cleared first;
// false for an id outside the schema.
bool SchemaDefault(AppStruct* app, GraphicStruct* g, LONG propId, VARIANT* out);
WORD StandardPropertyType(GraphicStruct* g, LONG id);
std::string StandardPropertyName(GraphicStruct* g, LONG id);

// The operations of a graphic's class when a regen module gave it, else null.
const HostRegenModuleOps* ModuleOpsOf(const GraphicStruct* g);
const HostRegenModuleOps* ModuleOpsOf(AppStruct* app, LONG regenId);
// Registers the types of the regen modules loaded so far in a new application.
void RegisterLoadedRegenModules(AppStruct* app);
// Whether the bytes of a file hold `word` (read in blocks; false for a file that cannot be read).
bool FileMentions(const std::string& path, std::string_view word);
// Forget the recorded calls of RegenMakeDefaultTree and PropPageInit.
void ClearDefaultTreeCalls();
void ClearPropPageCalls();

} // namespace hostdb
