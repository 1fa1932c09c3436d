// The toolkit's one process state, shared by every caller of the library.
#pragma once

#include "dwgdb/hooks.h"

namespace dwgdb {

struct State {
    bool hooksSet = false;
    TkHooks hooks{};
};

State& GetState();

} // namespace dwgdb
