/*
 * Ties the group class's registration to the module's loading and unloading.
 */
#include "drxkvgroup.h"

DWGOBJ_MODULE_ENTRY_POINTS(DrxKvGroupModule)

void DrxKvGroupModule::initApp() {
    DrxKvGroup::rxInit();
}

void DrxKvGroupModule::uninitApp() {
    DrxKvGroup::rxUninit();
}
