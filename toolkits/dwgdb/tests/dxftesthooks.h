// Hooks for the DXF tests, the fuzz target and the benchmark: stdio file functions over real files
// and over in-memory files (paths starting "mem:"), a read stream over either, and allocation hooks
// that count, and fail or raise on request.
#pragma once

#include "dwgdb/hooks.h"

#include <cstdint>
#include <map>
#include <string>

namespace dxftest {

// What a hook raises when told to (thrown by pointer, as the program's own exception is).
struct HookError {
    int code;
};

struct HookCounts {
    int64_t opens = 0, closes = 0, puts = 0, reads = 0, seeks = 0, tells = 0, writes = 0;
    int64_t streamOpens = 0, streamCloses = 0, getLines = 0, streamReads = 0;
    int64_t allocations = 0, frees = 0, copies = 0;
};

struct HookControl {
    HookCounts counts;
    int64_t failAllocation = 0;  // the n-th allocation from now answers null (0: none)
    int64_t raiseAllocation = 0; // the n-th allocation from now raises HookError (0: none)
    int64_t raiseGetLine = 0;    // the n-th get line from now raises HookError (0: none)
    int64_t failWrite = 0;       // the n-th write or puts from now fails (0: none)
    int64_t liveAllocations = 0;
};

HookControl& Control();

// The in-memory files, by path ("mem:name").
std::map<std::string, std::string>& MemoryFiles();

// The hook table; withStream false leaves the read stream out (the toolkit then reads through the
// stdio functions).
TkHooks Hooks(bool withStream = true);

// Installs Hooks(withStream) and resets the control.
void Install(bool withStream = true);

} // namespace dxftest
