// The recording of tie-method calls in place of their servers (HostRecordTieMethods).
#pragma once

#include <coredb.h>

namespace tierecord {
bool Recording();
void Add(AppStruct* app, TableEntry method, LONG subject, LONG subordinate, WORD flags);
} // namespace tierecord
