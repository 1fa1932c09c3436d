// What the DXF reader and writer share: numbers that survive the trip through DXF text, the SAT text
// coding of 3DSOLID data, and a small handle map.
#pragma once

#include "dwgdb/dwgdb.h"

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

// Handle to handle, open addressing (no allocation per entry).
class HandleMap {
public:
    // The value for key, or 0.
    uint64_t Find(uint64_t key) const;
    void Set(uint64_t key, uint64_t value);
    size_t Size() const { return size_; }
    void Clear();

private:
    void Grow();
    std::vector<uint64_t> keys_;
    std::vector<uint64_t> values_;
    size_t size_ = 0;
};

} // namespace dwgdb::dxf
