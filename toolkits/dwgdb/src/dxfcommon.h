// What the DXF reader and writer share: numbers that survive the trip through DXF text, the SAT text
// coding of 3DSOLID data, and a small handle map.
#pragma once

#include "dwgdb/dwgdb.h"
#include "dwgdb/handlemap.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dwgdb::dxf {

// Degrees to radians and back as the reader and writer convert angles.
double DegreesToRadians(double degrees);
double RadiansToDegrees(double radians);

// The shortest text of an angle in degrees that the reader turns back into exactly `radians`
// (so that save, load, save writes the same bytes); at most 32 bytes, not terminated.
size_t AngleText(double radians, char* out);

// 3DSOLID SAT text as R2000 DXF holds it: each printable character c (but the blank) becomes
// 159 - c, every other byte is flipped with 0x5F. On printable text it is its own inverse.
void CodeSatText(std::string_view in, std::string& out);

// A buffer read whose end comes whatever happens on the way (a hook may raise).
struct ReaderGuard {
    TkDataReader* reader;
    explicit ReaderGuard(const TkDataBuffer* buffer) : reader(buffer ? TkOpenDataBufferForReading(buffer) : nullptr) {}
    ~ReaderGuard() {
        if (reader) TkCloseDataBuffer(reader);
    }
    ReaderGuard(const ReaderGuard&) = delete;
    ReaderGuard& operator=(const ReaderGuard&) = delete;
};

// Handle to handle (no allocation per entry).
using HandleMap = ::TkHandleMap;

} // namespace dwgdb::dxf
