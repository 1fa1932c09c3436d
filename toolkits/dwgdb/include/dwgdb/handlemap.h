// A map from handle values to 64-bit values, open addressing (no allocation per entry): the DXF
// reader's and writer's handle maps, and the index of programs that keep records by handle.
#pragma once

#include "dwgdb/hooks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class DWGDB_API TkHandleMap {
public:
    // The value for key, or 0 (the key 0 is never held).
    uint64_t Find(uint64_t key) const;
    // Sets the key's value (0 keeps the key with the value 0); the key 0 is ignored.
    void Set(uint64_t key, uint64_t value);
    size_t Size() const { return size_; }
    void Clear();

private:
    void Grow();
    std::vector<uint64_t> keys_;
    std::vector<uint64_t> values_;
    size_t size_ = 0;
};
