// The host's property-page library: the controls of the property pages that regen types show.
#pragma once

#include "wintypes.h"

extern "C" {
// Readies the property-page controls for a module that shows pages. The stand-in shows none: it
// counts the calls (HostPropPageInitCalls).
GX_API void PropPageInit();
}
