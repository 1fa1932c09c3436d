/*
 * Writes triangles as STL text or as 50-byte binary records, with or without a colour in each
 * record's last two bytes. Output gathers in a one-megabyte buffer; m_drained is the file offset
 * where the buffer begins and m_used is how many bytes it holds, so a later patch can be aimed at
 * the buffer or at the disk. A caller writes the header, then the facets, singly or in blocks,
 * then the end. The binary form also needs its first facet count between header and facets,
 * because those four bytes take their place in the file only then.
 */
#include "stlwrite.h"

#include "stlfacets.h"

#include "filterentry.h"
#include "filtererror.h"

#include <gxwin.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Output goes through a large buffer: one write per megabyte.
constexpr size_t kBufferSize = 1 << 20;
// Where the binary facet count sits.
constexpr uint64_t kCountOffset = 80;

void PutFloatLE(unsigned char* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    p[0] = static_cast<unsigned char>(bits);
    p[1] = static_cast<unsigned char>(bits >> 8);
    p[2] = static_cast<unsigned char>(bits >> 16);
    p[3] = static_cast<unsigned char>(bits >> 24);
}

// n floats, little-endian.
void PutFloatsLE(unsigned char* p, const float* v, size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, v, 4 * n);
    } else {
        for (size_t i = 0; i < n; ++i)
            PutFloatLE(p + 4 * i, v[i]);
    }
}

// The fixed form of the %g conversion (six significant digits, trailing zeros and point dropped)
// for 1e-4 <= |v| < 1e6, computed exactly: the float is m * 2^-s, so m * 10^k for the right k,
// shifted by s, holds the six digits and a remainder that decides the rounding (half to even, as
// the C library rounds). Answers null elsewhere and where the rounded value reaches 1e6.
char* FixedG(char* p, float v) {
    const float a = std::fabs(v);
    // The negated test also turns away NaN, for which both comparisons are false.
    if (!(a >= 1e-4f && a < 1e6f)) return nullptr;
    uint32_t bits;
    std::memcpy(&bits, &a, 4);
    // The range check leaves only normal floats, so the implicit leading bit can be put back. For
    // 0.5, m is 2^23 and s is 24.
    const uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
    const int s = 150 - static_cast<int>(bits >> 23); // a = m * 2^-s, s > 0 here
    static constexpr double kPowers[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5};
    int exponent = 5;
    while (exponent > -4 && static_cast<double>(a) < kPowers[exponent + 4])
        --exponent;
    static constexpr uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
                                         10000000000};
    uint64_t q = 0, r = 0;
    // The first exponent can be one off at the lower limit. 1e-4f is slightly below 1e-4: exponent
    // -4 gives q = 99999, so the next pass takes -5 and gets 999999, which rounds up to 1000000
    // and comes out as 0.0001.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = 5 - exponent;
        if (k < 0 || k > 10) return nullptr;
        // Fits in 64 bits: m is below 2^24 and the largest power, 10^10, is below 2^34.
        const uint64_t n = m * kTens[k];
        q = n >> s;
        r = n & ((uint64_t{1} << s) - 1);
        if (q >= 1000000) {
            ++exponent;
        } else if (q < 100000) {
            --exponent;
        } else {
            break;
        }
    }
    if (q < 100000 || q >= 1000000) return nullptr;
    const uint64_t half = uint64_t{1} << (s - 1);
    // A tie goes to the even digit: 100000.5 stays 100000, while 100001.5 becomes 100002.
    if (r > half || (r == half && (q & 1))) ++q;
    // Rounding carried into a seventh digit, so the value is now the next power of ten. 999999.5
    // ends with exponent 6 and is left to the library, which writes 1e+06.
    if (q == 1000000) {
        q = 100000;
        ++exponent;
    }
    if (exponent >= 6 || exponent < -4) return nullptr;
    char digits[6];
    for (int i = 5; i >= 0; --i, q /= 10)
        digits[i] = static_cast<char>('0' + q % 10);
    // Only trailing zeros go, and one digit is kept. 1234.5 has the digits 123450 and exponent 3,
    // so n becomes 5 and the text is 1234.5.
    int n = 6;
    while (n > 1 && digits[n - 1] == '0')
        --n;
    if (std::signbit(v)) *p++ = '-';
    if (exponent >= 0) {
        // Zeros dropped above are put back where they belong to the integer part: 100000 keeps one
        // digit and gets five zeros here.
        for (int i = 0; i <= exponent; ++i)
            *p++ = i < n ? digits[i] : '0';
        if (n > exponent + 1) {
            *p++ = '.';
            for (int i = exponent + 1; i < n; ++i)
                *p++ = digits[i];
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        // The zeros between the point and the first digit: none for exponent -1 (0.5), three for
        // -4.
        for (int i = -1; i > exponent; --i)
            *p++ = '0';
        for (int i = 0; i < n; ++i)
            *p++ = digits[i];
    }
    return p;
}

// v as the %g conversion writes it: zero and the fixed form here, the rest by the library.
char* FormatG(char* p, char* end, float v) {
    // Zero lies below FixedG's range; its sign is kept, so -0.0f is written as "-0".
    if (v == 0.0f && end - p >= 2) {
        if (std::signbit(v)) *p++ = '-';
        *p++ = '0';
        return p;
    }
    // FixedG does no bounds checks of its own. Its longest result, such as -0.000123456, takes 12
    // characters.
    if (end - p >= 16)
        if (char* q = FixedG(p, v)) return q;
    return std::to_chars(p, end, v, std::chars_format::general, 6).ptr;
}

} // namespace

// ---- StlWrite -----------------------------------------------------------------------------------

StlWrite::~StlWrite() {
    // When Open failed there is neither a descriptor to close nor anything to drain. For binary
    // output the derived destructor has already run and corrected the count.
    if (m_fd < 0) return;
    try {
        Drain();
    } catch (CExceptionKvw* e) {
        e->Delete(); // a file that cannot be written keeps what it has
    }
    ::close(m_fd);
}

void StlWrite::Open(const char* path) {
    m_path = path ? path : "";
    m_fd = path ? gx::OpenFileDescriptor(path, O_WRONLY | O_CREAT | O_TRUNC) : -1;
    if (m_fd < 0) FilterRaiseFileError(FILTER_ERR_NOT_OPEN, path);
    m_buffer.reset(new unsigned char[kBufferSize]);
    m_capacity = kBufferSize;
}

// Writes at an explicit offset, so patching the count never disturbs where later output goes. A
// partial write continues with the rest, an interrupted one is repeated, and a write that makes no
// progress raises.
void StlWrite::WriteOut(const void* data, size_t size, uint64_t offset) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) FilterRaiseFileError(FILTER_ERR_WRITE, m_path.c_str());
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
}

// The state moves on before the write: should it raise, the buffer already counts as empty and the
// destructor does not try the same bytes again.
void StlWrite::Drain() {
    if (m_used == 0) return;
    const size_t used = m_used;
    m_used = 0;
    const uint64_t at = m_drained;
    m_drained += used;
    WriteOut(m_buffer.get(), used, at);
}

// Draining first keeps the bytes in order. Data that fits then starts a fresh buffer; anything
// larger goes straight to the file without a copy.
void StlWrite::PutLarge(const void* data, size_t size) {
    Drain();
    if (size <= m_capacity) {
        std::memcpy(m_buffer.get(), data, size);
        m_used = size;
        return;
    }
    const uint64_t at = m_drained;
    m_drained += size;
    WriteOut(data, size, at);
}

// True only when the whole range lies in the buffer; a range partly on disk or partly past the end
// answers false.
bool StlWrite::Buffered(uint64_t offset, size_t size) const {
    return offset >= m_drained && offset + size <= m_drained + m_used;
}

void StlWrite::PutAt(uint64_t offset, const void* data, size_t size) {
    if (Buffered(offset, size)) {
        std::memcpy(m_buffer.get() + (offset - m_drained), data, size);
        return;
    }
    // Bytes still waiting in the buffer could overlap the range and would later overwrite the
    // patch, so they go out first.
    Drain();
    WriteOut(data, size, offset);
    // Bytes past the end lengthen the file: the buffer goes on from its new end.
    if (offset + size > m_drained) m_drained = offset + size;
}

void StlWrite::Flush() {
    Drain();
}

// The block holds one array per coordinate: b.x[c][i] is the x of corner c of facet i.
void StlWrite::WriteFacets(const StlFacetBlock& b, COLORREF attribute) {
    for (size_t i = 0; i < b.count; ++i)
        WriteFacet(b.nx[i], b.ny[i], b.nz[i], b.x[0][i], b.y[0][i], b.z[0][i], b.x[1][i], b.y[1][i], b.z[1][i],
                   b.x[2][i], b.y[2][i], b.z[2][i], attribute);
}

// ---- ASCII --------------------------------------------------------------------------------------

StlAsciiWrite::StlAsciiWrite(const char* path) {
    Open(path);
}

void StlAsciiWrite::WriteHeader(const char* text) {
    // The last byte of m_name is not touched, so a text that fills the field relies on that byte
    // being zero already. The name is kept because WriteEnd repeats it.
    std::strncpy(m_name, text ? text : "", sizeof m_name - 1);
    Put("solid ", 6);
    Put(m_name, std::strlen(m_name));
    Put("\r\n", 2);
}

void StlAsciiWrite::StlWriteFloats(const char* lead, float x, float y, float z) {
    // Room enough: the longest lead has 15 characters and each number at most 12, as in
    // -1.23457e+10.
    char line[128];
    size_t n = std::strlen(lead);
    std::memcpy(line, lead, n);
    char* p = line + n;
    char* const end = line + sizeof line;
    for (float v : {x, y, z}) {
        if (p != line + n) *p++ = ' ';
        // The %g conversion: six significant digits, as the C library writes them.
        p = FormatG(p, end, v);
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
    // The lengths given to Put count the CR and LF but not the terminating NUL, and must change
    // with the text.
    Put("    outer loop\r\n", 16);
    WriteVertex(x1, y1, z1);
    WriteVertex(x2, y2, z2);
    WriteVertex(x3, y3, z3);
    Put("    endloop\r\n", 13);
    Put("  endfacet\r\n", 12);
}

void StlAsciiWrite::WriteFacets(const StlFacetBlock& b, COLORREF attribute) {
    for (size_t i = 0; i < b.count; ++i)
        StlAsciiWrite::WriteFacet(b.nx[i], b.ny[i], b.nz[i], b.x[0][i], b.y[0][i], b.z[0][i], b.x[1][i], b.y[1][i],
                                  b.z[1][i], b.x[2][i], b.y[2][i], b.z[2][i], attribute);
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
    // After a failure or a cancel the count says how many records the file holds.
    if (m_fd >= 0 && (m_count != m_written || m_countStale)) {
        try {
            PutCount(m_written);
            Drain();
        } catch (CExceptionKvw* e) {
            e->Delete(); // a file that cannot be written keeps what it has
        }
    }
}

// Takes exactly 80 bytes whatever they hold, so the caller's array must be that long.
void StlBinWrite::WriteHeader(const char* text) {
    Put(text, 80);
}

void StlBinWrite::PutCount(int count) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                                    static_cast<unsigned char>(count >> 16), static_cast<unsigned char>(count >> 24)};
    PutAt(kCountOffset, bytes, 4);
    m_countStale = false;
}

// Must be called once between the header and the first record. With 80 bytes buffered, PutAt
// drains them, writes the count at 80 and moves m_drained to 84, where the records begin. Were a
// record written first, the count would overwrite its first four bytes.
void StlBinWrite::AddFacetCount(int n) {
    m_count += n;
    // Once the count has gone to the file it is set there at the end, not by a seek per solid.
    if (Buffered(kCountOffset, 4) || Length() < kCountOffset + 4)
        PutCount(m_count);
    else
        m_countStale = true;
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
    const float values[12] = {nx, ny, nz, x1, y1, z1, x2, y2, z2, x3, y3, z3};
    PutFloatsLE(Reserve(48), values, 12);
    Advance(48);
    WriteAttribute(attribute);
    ++m_written;
}

void StlBinWrite::WriteFacets(const StlFacetBlock& b, COLORREF attribute) {
    static_assert(StlFacetBlock::kCapacity * 50 <= kBufferSize, "a block's records fit in the buffer");
    // One colour holds for the whole block, so the word is worked out once.
    const WORD word = AttributeWord(attribute);
    unsigned char* p = Reserve(50 * b.count);
    size_t i = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        // Four records at a time: the twelve columns of four triangles turned into their rows.
        const float* columns[12] = {b.nx,   b.ny,   b.nz,   b.x[0], b.y[0], b.z[0],
                                    b.x[1], b.y[1], b.z[1], b.x[2], b.y[2], b.z[2]};
        // Ten facets take two passes here and leave two for the loop below.
        for (; i + 4 <= b.count; i += 4, p += 200) {
            for (int part = 0; part < 3; ++part) {
                __m128 r0 = _mm_loadu_ps(columns[4 * part] + i), r1 = _mm_loadu_ps(columns[4 * part + 1] + i);
                __m128 r2 = _mm_loadu_ps(columns[4 * part + 2] + i), r3 = _mm_loadu_ps(columns[4 * part + 3] + i);
                // After the transpose each register holds four consecutive floats of one facet.
                // Three parts of 16 bytes fill bytes 0 to 47 of a record, so no store reaches its
                // attribute word or the next record.
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_storeu_ps(reinterpret_cast<float*>(p + 16 * part), r0);
                _mm_storeu_ps(reinterpret_cast<float*>(p + 50 + 16 * part), r1);
                _mm_storeu_ps(reinterpret_cast<float*>(p + 100 + 16 * part), r2);
                _mm_storeu_ps(reinterpret_cast<float*>(p + 150 + 16 * part), r3);
            }
            for (int k = 0; k < 4; ++k) {
                p[50 * k + 48] = static_cast<unsigned char>(word);
                p[50 * k + 49] = static_cast<unsigned char>(word >> 8);
            }
        }
    }
#endif
    for (; i < b.count; ++i, p += 50) {
        const float values[12] = {b.nx[i],    b.ny[i],    b.nz[i],    b.x[0][i], b.y[0][i], b.z[0][i],
                                  b.x[1][i], b.y[1][i], b.z[1][i], b.x[2][i], b.y[2][i], b.z[2][i]};
        PutFloatsLE(p, values, 12);
        p[48] = static_cast<unsigned char>(word);
        p[49] = static_cast<unsigned char>(word >> 8);
    }
    Advance(50 * b.count);
    m_written += static_cast<int>(b.count);
}

void StlBinWrite::WriteEnd() {
    // Needed when facets were announced after the count had left the buffer; the file still holds
    // an earlier total until now.
    if (m_countStale) PutCount(m_count);
    Flush();
}

void StlBinWrite::WriteAttribute(COLORREF) {
    Put("\0\0", 2);
}

// WriteFacets takes its word from here and WriteFacet goes through WriteAttribute; a class that
// changes one must change the other alike.
WORD StlBinWrite::AttributeWord(COLORREF) const {
    return 0;
}

StlColWrite::StlColWrite(const char* path) : StlBinWrite(path) {}

// A colour with its top bit set counts as none and gives 0. Otherwise each component is scaled
// from 0..255 to 0..31 and cut off, and 0x20 << 10 sets bit 15, so that black (0x8000) differs
// from no colour. Colour 0x008000 has green 128, which becomes 15, and the word is 0x81E0.
WORD StlPackColor(COLORREF colour) {
    if (static_cast<int32_t>(colour) < 0) return 0;
    auto five = [](unsigned c) { return static_cast<unsigned>(static_cast<double>(c) / 8.225806451612904); };
    const unsigned r = five(colour & 0xFF), g = five((colour >> 8) & 0xFF), b = five((colour >> 16) & 0xFF);
    return static_cast<WORD>(((r | 0x20) << 10) | (g << 5) | b);
}

WORD StlColWrite::AttributeWord(COLORREF colour) const {
    return StlPackColor(colour);
}

void StlColWrite::WriteAttribute(COLORREF colour) {
    const WORD word = StlPackColor(colour);
    const unsigned char bytes[2] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8)};
    Put(bytes, 2);
}
