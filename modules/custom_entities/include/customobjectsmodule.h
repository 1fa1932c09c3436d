// CustomEntities: the DWG module that defines the host's own DWG objects. Its module class registers
// the four classes in initApp and removes them, in the same order, in uninitApp.
#pragma once

#include "dwgobj/rxmodule.h"

// The module's classes are exported by their C++ names.
#define CUSTOMENTITIES_API __attribute__((visibility("default")))

class CustomObjectsModule : public OdRxModule {
public:
    // KvPointEntity, KvExtendedEntity, KvOptionalData, KvNexus, each by its rxInit; a throw stops
    // the sequence (nothing is caught).
    void initApp() override;
    // Their rxUninit in the same order (not reversed).
    void uninitApp() override;
};

// The application name of the module's classes: the module name, a bar, then the description.
#define KV_APP_NAME(description) u"CustomEntities|Description: " description
// The one description of the two data objects.
#define KV_DATA_OBJECT_DESCRIPTION u"Korvan extension data object"
