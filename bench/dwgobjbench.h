// The DWG object framework as its benchmarks run it: started once, with CustomEntities loaded through
// the dynamic linker as the provider loads it.
#pragma once

#include "dwgobj/dwgobj.h"

#include <cstdlib>

inline void StartDwgObj() {
    static const bool started = [] {
        if (odInitialize() != eOk) std::abort();
        if (odrxDynamicLinker()->loadModule(OdString(u"CustomEntities.drx"), false).isNull()) std::abort();
        return true;
    }();
    (void)started;
}
