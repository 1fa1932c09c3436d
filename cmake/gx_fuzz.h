// Helpers for fuzz targets: a reader of values from the input's bytes, and a scratch file for readers
// that take a file name rather than bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <stdlib.h>

namespace gxfuzz {

// A finding: what went wrong (and, when given, the two texts that should have been equal) on
// standard error, then abort, which libFuzzer reports with the input.
[[noreturn]] inline void Finding(const std::string& what, const std::string& a = "", const std::string& b = "") {
    if (a.empty() && b.empty())
        std::fprintf(stderr, "%s\n", what.c_str());
    else
        std::fprintf(stderr, "%s\n----\n%s\n----\n%s\n", what.c_str(), a.c_str(), b.c_str());
    std::abort();
}

// Values taken from the input in order; past its end every byte reads 0.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // For a first byte with bit 0 set, a double of any bit pattern from the next eight (NaN,
    // infinities and extremes included); otherwise `small` of the first byte's upper seven bits.
    template <class Small>
    double Real(Small small) {
        const uint8_t how = Byte();
        if ((how & 1) == 0) return small(how >> 1);
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | Byte();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    bool AtEnd() const { return m_pos >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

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
