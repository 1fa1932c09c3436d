// The toolkit's one process state, shared by every caller of the library.
#pragma once

#include "dwgdb/dwgdb.h"

namespace dwgdb {

struct State {
    bool hooksSet = false;
    TkHooks hooks{};
    bool initialised = false;
    int16_t lastError = TK_OK;
    long errorLine = 0;
    TkHandle errorHandle{};
    bool acceptAll = false;
    uint32_t optionWord = 0;
    TkProgressCallback loadProgress = nullptr;
    TkProgressCallback saveProgress = nullptr;
    bool standardLoadCallbacks = false;
    TkCounters counters{};
    long failNthAdd = 0;  // the add that fails, counted down; 0 off
};

State& GetState();

// Sets the last error and answers 0 (the failing result of most operations).
int Fail(int16_t error);
// An add of an entity or block record: false (with TK_ERR_NO_MEMORY) when the test control says
// this one fails.
bool AddAllowed();

} // namespace dwgdb
