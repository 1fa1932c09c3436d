#include "stlwrite.h"

#include "filtererror.h"

#include <charconv>
#include <cstring>

namespace {

// Output goes through a large buffer: one write per megabyte.
constexpr size_t kBufferSize = 1 << 20;

void PutFloatLE(unsigned char* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    p[0] = static_cast<unsigned char>(bits);
    p[1] = static_cast<unsigned char>(bits >> 8);
    p[2] = static_cast<unsigned char>(bits >> 16);
    p[3] = static_cast<unsigned char>(bits >> 24);
}

} // namespace

// ---- StlWrite -----------------------------------------------------------------------------------

StlWrite::~StlWrite() {
    if (m_file) std::fclose(m_file);
}

void StlWrite::Open(const char* path) {
    m_file = path ? std::fopen(path, "wb") : nullptr;
    if (!m_file) throw new CExceptionKvw(FILTER_ERR_NOT_OPEN);
    std::setvbuf(m_file, nullptr, _IOFBF, kBufferSize);
}

void StlWrite::Put(const void* data, size_t size) {
    if (std::fwrite(data, 1, size, m_file) != size) throw new CExceptionKvw(FILTER_ERR_WRITE);
}

void StlWrite::Flush() {
    if (std::fflush(m_file) != 0 || std::ferror(m_file)) throw new CExceptionKvw(FILTER_ERR_WRITE);
}

// ---- ASCII --------------------------------------------------------------------------------------

StlAsciiWrite::StlAsciiWrite(const char* path) {
    Open(path);
}

void StlAsciiWrite::WriteHeader(const char* text) {
    std::strncpy(m_name, text ? text : "", sizeof m_name - 1);
    Put("solid ", 6);
    Put(m_name, std::strlen(m_name));
    Put("\r\n", 2);
}

void StlAsciiWrite::StlWriteFloats(const char* lead, float x, float y, float z) {
    char line[128];
    size_t n = std::strlen(lead);
    std::memcpy(line, lead, n);
    char* p = line + n;
    char* const end = line + sizeof line;
    for (float v : {x, y, z}) {
        if (p != line + n) *p++ = ' ';
        // The %g conversion: six significant digits, as the C library writes them.
        p = std::to_chars(p, end, v, std::chars_format::general, 6).ptr;
    }
    *p++ = '\r';
    *p++ = '\n';
    Put(line, static_cast<size_t>(p - line));
}

void StlAsciiWrite::WriteNormal(float x, float y, float z) {
    StlWriteFloats("  facet normal ", x, y, z);
}

void StlAsciiWrite::WriteVertex(float x, float y, float z) {
    StlWriteFloats("      vertex ", x, y, z);
}

void StlAsciiWrite::WriteFacet(float nx, float ny, float nz, float x1, float y1, float z1, float x2, float y2,
                               float z2, float x3, float y3, float z3, COLORREF) {
    WriteNormal(nx, ny, nz);
    Put("    outer loop\r\n", 16);
    WriteVertex(x1, y1, z1);
    WriteVertex(x2, y2, z2);
    WriteVertex(x3, y3, z3);
    Put("    endloop\r\n", 13);
    Put("  endfacet\r\n", 12);
}

void StlAsciiWrite::WriteEnd() {
    Put("endsolid ", 9);
    Put(m_name, std::strlen(m_name));
    Flush();
}

// ---- binary -------------------------------------------------------------------------------------

StlBinWrite::StlBinWrite(const char* path) {
    Open(path);
}

StlBinWrite::~StlBinWrite() {
    if (m_file && m_count != m_written) {
        try {
            PutCount(m_written);
            std::fflush(m_file);
        } catch (CExceptionKvw* e) {
            e->Delete(); // a file that cannot be written keeps what it has
        }
    }
}

void StlBinWrite::WriteHeader(const char* text) {
    Put(text, 80);
}

void StlBinWrite::PutCount(int count) {
    unsigned char bytes[4] = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                              static_cast<unsigned char>(count >> 16), static_cast<unsigned char>(count >> 24)};
    if (std::fseek(m_file, 80, SEEK_SET) != 0) throw new CExceptionKvw(FILTER_ERR_WRITE);
    Put(bytes, 4);
    if (std::fseek(m_file, 0, SEEK_END) != 0) throw new CExceptionKvw(FILTER_ERR_WRITE);
}

void StlBinWrite::AddFacetCount(int n) {
    m_count += n;
    PutCount(m_count);
}

void StlBinWrite::WriteNormal(float x, float y, float z) {
    unsigned char bytes[12];
    PutFloatLE(bytes, x);
    PutFloatLE(bytes + 4, y);
    PutFloatLE(bytes + 8, z);
    Put(bytes, 12);
}

void StlBinWrite::WriteVertex(float x, float y, float z) {
    WriteNormal(x, y, z);
}

void StlBinWrite::WriteFacet(float nx, float ny, float nz, float x1, float y1, float z1, float x2, float y2,
                             float z2, float x3, float y3, float z3, COLORREF attribute) {
    // One record of 50 bytes: the attribute word goes through WriteAttribute.
    unsigned char record[48];
    const float values[12] = {nx, ny, nz, x1, y1, z1, x2, y2, z2, x3, y3, z3};
    for (int i = 0; i < 12; ++i)
        PutFloatLE(record + 4 * i, values[i]);
    Put(record, sizeof record);
    WriteAttribute(attribute);
    ++m_written;
}

void StlBinWrite::WriteEnd() {
    Flush();
}

void StlBinWrite::WriteAttribute(COLORREF) {
    Put("\0\0", 2);
}

StlColWrite::StlColWrite(const char* path) : StlBinWrite(path) {}

WORD StlPackColor(COLORREF colour) {
    if (static_cast<int32_t>(colour) < 0) return 0;
    auto five = [](unsigned c) { return static_cast<unsigned>(static_cast<double>(c) / 8.225806451612904); };
    const unsigned r = five(colour & 0xFF), g = five((colour >> 8) & 0xFF), b = five((colour >> 16) & 0xFF);
    return static_cast<WORD>(((r | 0x20) << 10) | (g << 5) | b);
}

void StlColWrite::WriteAttribute(COLORREF colour) {
    const WORD word = StlPackColor(colour);
    const unsigned char bytes[2] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8)};
    Put(bytes, 2);
}
