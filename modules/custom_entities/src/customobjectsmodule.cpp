/*
 * Hooks the four custom classes into the runtime class system when the module starts and takes
 * them out when it ends, through the generated entry points.
 */
#include "customobjectsmodule.h"

#include "kvextendedentity.h"
#include "kvnexus.h"
#include "kvoptionaldata.h"
#include "kvpointentity.h"

DWGOBJ_MODULE_ENTRY_POINTS(CustomObjectsModule)

void CustomObjectsModule::initApp() {
    KvPointEntity::rxInit();
    KvExtendedEntity::rxInit();
    KvOptionalData::rxInit();
    KvNexus::rxInit();
}

void CustomObjectsModule::uninitApp() {
    KvPointEntity::rxUninit();
    KvExtendedEntity::rxUninit();
    KvOptionalData::rxUninit();
    KvNexus::rxUninit();
}
