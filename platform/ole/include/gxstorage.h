// Compound files held in memory: the same storages as StgCreateDocfile and StgOpenStorage give, over
// a byte buffer instead of a file (for tests, fuzzing and callers that keep a file's bytes).
#pragma once

#include "objidl.h"

#include <cstddef>
#include <vector>

namespace gx::ole {

// A new empty compound file in memory, read/write.
GX_API HRESULT StgCreateDocfileInMemory(IStorage** ppstgOpen);
// The compound file in these bytes (copied), with StgOpenStorage's answers and modes.
GX_API HRESULT StgOpenStorageInMemory(const void* bytes, size_t size, DWORD grfMode, IStorage** ppstgOpen);
// The bytes of a root storage made by the two calls above, as its last Commit wrote them (call Commit
// first). E_INVALIDARG for any other storage.
GX_API HRESULT StgGetMemoryImage(IStorage* root, std::vector<unsigned char>* bytes);

} // namespace gx::ole
