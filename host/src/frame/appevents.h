// The application object's IVbtEvents connection point (appevents.cpp).
#pragma once

#include <coredb.h>

namespace hostdb {

// A new IConnectionPointContainer of the application in *out (one reference); `automation` is the
// automation module's aggregate, whose container answers the other interface ids (may be null).
HRESULT QueryAppEventContainer(AppStruct* app, IUnknown* automation, void** out);
// The application goes: its sinks are released.
void DropAppEventSinks(AppStruct* app);

} // namespace hostdb
