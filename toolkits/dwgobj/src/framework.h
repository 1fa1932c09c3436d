// What the framework's sources share: its start state and the pieces the start makes.
#pragma once

#include "dwgobj/rxmodule.h"

namespace dwgobj {

// Between odInitialize and the last odUninitialize.
bool FrameworkRunning();
// While odInitialize registers the framework's own classes.
bool FrameworkStarting();

void MakeClassDictionary();
void DropClassDictionary();

} // namespace dwgobj

// Makes and drops the framework's singletons that have private constructors.
class OdRxFramework {
public:
    static OdRxDynamicLinker* MakeLinker();
};
