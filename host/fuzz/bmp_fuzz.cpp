// Reads arbitrary bytes as a .bmp file. A bitmap that is accepted must come back as one block of
// exactly the packed DIB's size, every byte of it readable.
#include <coredb.h>
#include <coredb/styles.h>

#include "gx_fuzz.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const std::string& path = gxfuzz::WriteScratchFile("fuzz.bmp", data, size);
    void* block = CreateMemBlockFromFileBMP(path.c_str());
    if (!block) return 0;
    const size_t n = DBAPIGetSize(block);
    if (n + 14 > size) std::abort(); // the DIB is the file without its 14-byte header, at most
    const auto* bytes = static_cast<const uint8_t*>(block);
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum = sum + bytes[i];
    DBAPIDisposeEx(block);
    return 0;
}
