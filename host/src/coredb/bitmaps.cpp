// Device-independent bitmaps: checking packed DIBs and reading .bmp files into host blocks.
#include "records.h"

#include <gxwin.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr size_t kFileHeader = 14; // "BM", file size, two reserved words, offset of the pixels
constexpr size_t kInfoHeader = 40;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;

// Assembles the value byte by byte, lowest first, so p needs no alignment: bytes 28 00 00 00 give
// 40.
uint32_t U32(const BYTE* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const BYTE* p) {
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

namespace hostdb {

// Works out the sizes from the header fields alone. Only the header itself is checked against
// size, so callers must still compare head and bits with the data they hold. On false, layout is
// left untouched.
bool ReadDibLayout(const BYTE* h, size_t size, DibLayout* layout) {
    if (!h || size < kInfoHeader) return false;
    const uint32_t headerSize = U32(h);
    const auto width = static_cast<int32_t>(U32(h + 4));
    const auto height = static_cast<int32_t>(U32(h + 8));
    const uint16_t planes = U16(h + 12);
    const uint16_t bitCount = U16(h + 14);
    const uint32_t compression = U32(h + 16);
    const uint32_t coloursUsed = U32(h + 32);
    if (headerSize < kInfoHeader || headerSize > size || width <= 0 || height == 0 || height == INT32_MIN ||
        planes != 1)
        return false;
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (compression != kRgb) return false;
        break;
    case 16:
    case 32:
        if (compression != kRgb && compression != kBitFields) return false;
        break;
    default:
        return false;
    }
    // Up to 8 bits per pixel, a count of zero means a full table, so 8 bits give 256 entries. At
    // higher depths zero means no table.
    uint64_t colours = coloursUsed;
    if (bitCount <= 8) {
        const uint64_t most = uint64_t(1) << bitCount;
        if (colours == 0) colours = most;
        if (colours > most) return false;
    } else if (colours > 256) {
        return false;
    }
    // With a plain 40-byte header the three 4-byte channel masks follow it and count towards head;
    // a longer header already includes them.
    const uint64_t masks = compression == kBitFields && headerSize == kInfoHeader ? 12 : 0;
    // Rows are padded to whole 4-byte units: 3 pixels at 24 bits are 72 bits, which take 12 bytes.
    const uint64_t stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
    // A negative height marks rows stored top-down; only its magnitude matters for the size.
    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    const uint64_t bits = stride * rows;
    if (bits > (uint64_t(1) << 40)) return false;
    layout->head = static_cast<size_t>(headerSize + masks + colours * 4);
    layout->bits = static_cast<size_t>(bits);
    return true;
}

size_t PackedDibSize(const BYTE* p, size_t size) {
    DibLayout layout;
    if (!ReadDibLayout(p, size, &layout)) return 0;
    // Testing head first keeps the subtraction from wrapping below zero.
    if (layout.head > size || layout.bits > size - layout.head) return 0;
    return layout.head + layout.bits;
}

} // namespace hostdb

extern "C" {

// Returns a newly allocated packed DIB, or null when the file can't be read or fails a check.
void* CreateMemBlockFromFileBMP(const char* path) {
    if (!path || !*path) return nullptr;
    std::ifstream in(gx::ToNativePath(path), std::ios::binary);
    if (!in) return nullptr;
    const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < kFileHeader + kInfoHeader || file[0] != 'B' || file[1] != 'M') return nullptr;
    // Counted from the start of the file, whereas layout.head counts from the info header, hence
    // the added kFileHeader below.
    const size_t pixels = U32(file.data() + 10);
    const size_t infoSize = file.size() - kFileHeader;
    hostdb::DibLayout layout;
    if (!hostdb::ReadDibLayout(file.data() + kFileHeader, infoSize, &layout)) return nullptr;
    // The header and colour table lie before the pixels, which must lie wholly in the file.
    if (layout.head > infoSize || pixels < kFileHeader + layout.head || pixels > file.size() ||
        layout.bits > file.size() - pixels)
        return nullptr;
    auto* block = static_cast<BYTE*>(DBAPINewEx(layout.head + layout.bits));
    if (!block) return nullptr;
    std::memcpy(block, file.data() + kFileHeader, layout.head);
    // Any gap between the colour table and the pixels is dropped here, since a packed DIB has its
    // pixels directly after head.
    std::memcpy(block + layout.head, file.data() + pixels, layout.bits);
    return block;
}

} // extern "C"
