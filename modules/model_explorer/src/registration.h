// The palette's kinds, properties and template objects registered with the named-object framework,
// in the order the palette lists them.
#pragma once

#include <uictrls.h>

// Registers the property table, the sixteen kinds and the template objects into the given tables
// (published through g_pPropertiesInfoStuff and g_pNamedObjectsTemplates); texts come from the
// current resource handle.
void RegisterModelExplorerKinds(CPropertiesInfo* properties, CNamedObjectsArray* templates);
// Forgets the kinds, empties both tables and clears the published pointers.
void UnregisterModelExplorerKinds(CPropertiesInfo* properties, CNamedObjectsArray* templates);
