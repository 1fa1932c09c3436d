// Helpers for fuzz targets whose reader takes a file name rather than bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <stdlib.h>

namespace gxfuzz {

// Writes the input to one scratch file of this process (in a fresh temporary folder, named `name`)
// and answers its path. Aborts when the file cannot be written: that is no finding of the reader.
inline const std::string& WriteScratchFile(const char* name, const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        char path[] = "/tmp/gx-fuzz-XXXXXX";
        if (!mkdtemp(path)) std::abort();
        return std::string(path);
    }();
    static std::string path;
    path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
    return path;
}

} // namespace gxfuzz
