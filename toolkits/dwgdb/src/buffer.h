// Data buffers: a chain of blocks from the buffer hooks; at most one writer at a time.
#pragma once

#include "dwgdb/dwgdb.h"
#include "dwgdb/handlemap.h"

#include <string>

struct TkBufferBlock {
    TkBufferBlock* next;
    size_t used;
    size_t capacity;
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

struct TkDataBuffer {
    size_t blockSize = 0;
    TkBufferBlock* first = nullptr;
    TkBufferBlock* last = nullptr;
    size_t size = 0;
    const void* owner = nullptr;   // the database that holds it, once a record names it
    TkDataWriter* writer = nullptr;
};

struct TkDataWriter {
    TkDataBuffer* buffer = nullptr;  // null once the buffer was freed under the writer
};

struct TkDataReader {
    const TkDataBuffer* buffer = nullptr;
    const TkBufferBlock* block = nullptr;
    size_t position = 0;  // within block
    std::string scratch;
};

namespace dwgdb {

// Frees the buffer and its blocks whoever holds it (the database's own release).
void DestroyBuffer(TkDataBuffer* buffer);
// In an extended-data buffer, each application handle (1001) that `to` holds becomes its value there,
// in place.
void MapApplicationHandles(TkDataBuffer* buffer, const TkHandleMap& to);

} // namespace dwgdb
