/*
 * Copies the caller's hooks into the toolkit state; null clears them.
 */
#include "dwgdb/hooks.h"

#include "state.h"

void TkSetHooks(const TkHooks* hooks) {
    dwgdb::State& state = dwgdb::GetState();
    state.hooksSet = hooks != nullptr;
    state.hooks = hooks ? *hooks : TkHooks{};
}
