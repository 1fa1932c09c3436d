#include "stlread.h"

#include "filtererror.h"
#include "streams/numberfield.h"

#include <gxwin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 1 << 18;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The powers of ten that a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The number at the start of s when it is short enough to be exact in one operation: at most 19
// digits making at most 2^53, scaled by a power of ten up to 10^22. Then the product or quotient of
// two exact doubles is the correctly rounded value, as from_chars answers it. False otherwise
// (the caller asks from_chars).
inline bool FastNumber(const char* p, const char* end, double& value, const char*& stop) {
    uint64_t mantissa = 0;
    const char* const first = p;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    std::ptrdiff_t digits = p - first;
    std::ptrdiff_t scale = 0;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        while (p != end && static_cast<unsigned char>(*p - '0') < 10)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        scale = fraction - p;
        digits += p - fraction;
    }
    // (More than 19 digits may have wrapped the mantissa: never used then.)
    if (digits == 0 || digits > 19) return false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negative = false;
        if (q != end && (*q == '+' || *q == '-')) negative = *q++ == '-';
        if (q != end && IsDigit(*q)) {
            int exponent = 0;
            while (q != end && IsDigit(*q)) {
                if (exponent > 1000) return false;
                exponent = exponent * 10 + (*q++ - '0');
            }
            scale += negative ? -exponent : exponent;
            p = q;
        }
    }
    if (mantissa > (uint64_t{1} << 53) || scale < -22 || scale > 22) return false;
    const double m = static_cast<double>(mantissa);
    value = scale < 0 ? m / kExactTens[-scale] : m * kExactTens[scale];
    stop = p;
    return true;
}

// line.find(keyword), quick where the keyword follows the line's leading blanks: as every keyword
// begins with a letter, no earlier place can hold it.
template <size_t N>
size_t FindKeyword(std::string_view line, const char (&keyword)[N]) {
    constexpr size_t length = N - 1;
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = begin;
    while (p != end && (*p == ' ' || *p == '\t'))
        ++p;
    if (static_cast<size_t>(end - p) >= length && std::memcmp(p, keyword, length) == 0)
        return static_cast<size_t>(p - begin);
    return line.find(std::string_view(keyword, length));
}

float ToFloat(double v) {
    return static_cast<float>(v);
}

float FloatLE(const unsigned char* p) {
    const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

COLORREF DecodeColor(unsigned word) {
    if (!(word & 0x8000)) return 0;
    const unsigned r = ((word >> 10) & 31) * 255 / 31, g = ((word >> 5) & 31) * 255 / 31, b = (word & 31) * 255 / 31;
    return r + g * 256 + b * 65536;
}

// The three numbers of a line when each is plain: blanks, a sign, digits with a point and an
// exponent, each ending at a blank or the line's end, and nothing but blanks after the third. Each is
// read exactly as from_chars reads it. False for anything else (the field by field reading decides).
bool PlainNumbers(const char* p, const char* end, float out[3]) {
    for (int k = 0; k < 3; ++k) {
        while (p != end && IsSpace(*p))
            ++p;
        bool negative = false;
        if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
        double value = 0.0;
        if (p == end || !(IsDigit(*p) || *p == '.') || !FastNumber(p, end, value, p)) return false;
        if (p != end && !IsSpace(*p)) return false;
        out[k] = ToFloat(negative ? -value : value);
    }
    while (p != end && IsSpace(*p))
        ++p;
    return p == end;
}

// The field of a line that starts at `i` (after blanks): up to the next blank.
std::string_view FieldAt(std::string_view text, size_t i) {
    size_t j = i;
    while (j < text.size() && !IsSpace(text[j]))
        ++j;
    return text.substr(i, j - i);
}

} // namespace

bool StlParseNumbers(std::string_view text, StlVector& out, StlNumberFault& fault) {
    float v[3];
    if (PlainNumbers(text.data(), text.data() + text.size(), v)) {
        out = StlVector{v[0], v[1], v[2]};
        return true;
    }
    size_t i = 0;
    for (int k = 0; k < 3; ++k) {
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        if (i == text.size()) {
            fault = StlNumberFault{StlNumberFault::Missing, k + 1, {}};
            return false;
        }
        const std::string_view field = FieldAt(text, i);
        double value = 0.0;
        if (!FilterFieldNumber(field, value)) {
            fault = StlNumberFault{StlNumberFault::NotANumber, k + 1, field};
            return false;
        }
        v[k] = ToFloat(value);
        i += field.size();
    }
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    if (i < text.size()) {
        fault = StlNumberFault{StlNumberFault::Extra, 4, FieldAt(text, i)};
        return false;
    }
    out = StlVector{v[0], v[1], v[2]};
    return true;
}

StlFacetFault StlCheckFacet(const StlVector c[3]) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(c[i].x) || !std::isfinite(c[i].y) || !std::isfinite(c[i].z)) return StlFacetFault::NonFinite;
    auto same = [](const StlVector& a, const StlVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return same(c[0], c[1]) && same(c[1], c[2]) ? StlFacetFault::Degenerate : StlFacetFault::None;
}

StlRead::~StlRead() {
    Close();
}

void StlRead::Open(const char* path) {
    Close();
    m_file = path ? gx::OpenFile(path, "rb") : nullptr;
    if (!m_file) throw new CExceptionKvw(FILTER_ERR_NOT_OPEN);
    m_buffer.resize(kBufferSize);
    m_pos = m_end = m_clean = 0;
    m_eof = false;
    m_consumed = 0;
    m_lines = 0;
    m_endOfSolid = false;
}

void StlRead::OpenText(const char* path) {
    Open(path);
}

void StlRead::OpenBinary(const char* path) {
    Open(path);
}

void StlRead::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

uint64_t StlRead::GetFileSize() {
    const long here = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    const long size = std::ftell(m_file);
    std::fseek(m_file, here, SEEK_SET);
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

bool StlRead::Fill() {
    if (m_eof) return false;
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_clean = m_clean > m_pos ? m_clean - m_pos : 0;
        m_pos = 0;
    }
    // A line longer than the buffer grows it, up to the longest line taken (NextLine).
    if (m_end == m_buffer.size()) m_buffer.resize(m_buffer.size() * 2);
    const size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file);
    if (got == 0) {
        if (std::ferror(m_file)) throw new CExceptionKvw(FILTER_ERR_READ);
        m_eof = true;
        return false;
    }
    m_end += got;
    return true;
}

bool StlRead::NextLine(std::string_view& line) {
    if (m_clean < m_pos) m_clean = m_pos;
    size_t scanned = m_pos;
    for (;;) {
        const void* nl = std::memchr(m_buffer.data() + scanned, '\n', m_end - scanned);
        // No text file holds a NUL byte: the bytes up to the line end (or all there are) must have
        // none. The buffer is searched for one ahead of the lines, once per byte.
        const size_t stop = nl ? static_cast<size_t>(static_cast<const char*>(nl) - m_buffer.data()) : m_end;
        if (stop > m_clean) {
            const void* nul = std::memchr(m_buffer.data() + m_clean, '\0', m_end - m_clean);
            m_clean = nul ? static_cast<size_t>(static_cast<const char*>(nul) - m_buffer.data()) : m_end;
            if (stop > m_clean) throw GenError("binary data", GenError::Cause::Binary);
        }
        if (nl) {
            size_t length = stop - m_pos;
            if (length > 0 && m_buffer[stop - 1] == '\r') --length;
            line = std::string_view(m_buffer.data() + m_pos, length);
            m_consumed += stop + 1 - m_pos;
            m_pos = stop + 1;
            ++m_lines;
            return true;
        }
        const size_t offset = m_end - m_pos;
        if (offset >= StlMaxLine) throw GenError(StlLongLine, GenError::Cause::LongLine);
        if (!Fill()) {
            if (m_pos == m_end) return false;
            // The last line has no line end.
            line = std::string_view(m_buffer.data() + m_pos, m_end - m_pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            m_consumed += m_end - m_pos;
            m_pos = m_end;
            ++m_lines;
            return true;
        }
        scanned = m_pos + offset;
    }
}

template <size_t L, size_t U>
std::string_view StlRead::Expect(const char (&lower)[L], const char (&upper)[U], const char* error) {
    if (!NextLine(m_line)) throw GenError(error, GenError::Cause::EndOfFile, lower);
    size_t at = FindKeyword(m_line, lower);
    if (at == std::string_view::npos) at = m_line.find(std::string_view(upper, U - 1));
    if (at == std::string_view::npos) throw GenError(error, GenError::Cause::Keyword, lower);
    const size_t after = at + (L - 1) + 1;
    return after < m_line.size() ? m_line.substr(after) : std::string_view();
}

std::string StlRead::ReadSolid() {
    m_endOfSolid = false;
    return std::string(Expect("solid", "SOLID", "Error format: szSOLID - ? "));
}

std::string_view StlRead::NormalLine() {
    if (!NextLine(m_line))
        throw GenError("Error format: szNORMAL - ?", GenError::Cause::EndOfFile, "facet normal");
    size_t at = FindKeyword(m_line, "facet normal");
    if (at == std::string_view::npos) at = FindKeyword(m_line, "FACET NORMAL");
    if (at != std::string_view::npos) {
        const size_t after = at + std::strlen("facet normal") + 1;
        return after < m_line.size() ? m_line.substr(after) : std::string_view("", 0);
    }
    if (m_line.find("endsolid") != std::string_view::npos || m_line.find("ENDSOLID") != std::string_view::npos) {
        m_endOfSolid = true;
        return std::string_view();
    }
    throw GenError("Error format: szNORMAL - ?", GenError::Cause::Keyword, "facet normal");
}

StlVector StlRead::ReadNormal() {
    const std::string_view numbers = NormalLine();
    return m_endOfSolid ? StlVector{} : Numbers(numbers);
}

void StlRead::SkipNormal() {
    NormalLine();
}

void StlRead::ReadOuterLoop() {
    Expect("outer loop", "OUTER LOOP", "Error format: szOUTER - ?");
}

StlVector StlRead::ReadVertex() {
    return Numbers(Expect("vertex", "VERTEX", "Error format: szVERTEX - ?"));
}

StlVector StlRead::Numbers(std::string_view text) const {
    StlVector v;
    StlNumberFault fault;
    if (!StlParseNumbers(text, v, fault)) throw GenError("Error format: number - ?", fault);
    return v;
}

void StlRead::ReadEndLoop() {
    Expect("endloop", "ENDLOOP", "Error format: szENDLOOP - ?");
}

void StlRead::ReadEndFacet() {
    Expect("endfacet", "ENDFACET", "Error format: szENDFACET - ?");
}

void StlRead::ReadFacet(StlVector corners[3]) {
    ReadOuterLoop();
    for (int i = 0; i < 3; ++i)
        corners[i] = ReadVertex();
    ReadEndLoop();
    ReadEndFacet();
}

bool StlRead::NextSolid() {
    for (;;) {
        // Text after the last solid is ignored, whatever it holds.
        try {
            if (!NextLine(m_line)) return false;
        } catch (const GenError&) {
            return false;
        }
        if (m_line.find_first_not_of(" \t\r\f\v") == std::string_view::npos) continue;
        const bool solid = m_line.find("solid") != std::string_view::npos || m_line.find("SOLID") != std::string_view::npos;
        if (!solid) return false;
        // Give the line back to ReadSolid.
        m_consumed -= static_cast<uint64_t>(m_buffer.data() + m_pos - m_line.data());
        m_pos = static_cast<size_t>(m_line.data() - m_buffer.data());
        --m_lines;
        return true;
    }
}

void StlRead::ReadBytes(void* out, size_t size) {
    while (m_end - m_pos < size)
        if (!Fill()) throw new CExceptionKvw(FILTER_ERR_EOF);
    std::memcpy(out, m_buffer.data() + m_pos, size);
    m_pos += size;
    m_consumed += size;
}

void StlRead::ReadHeader(char header[80]) {
    ReadBytes(header, 80);
}

int32_t StlRead::ReadCount() {
    unsigned char b[4];
    ReadBytes(b, 4);
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

StlVector StlRead::ReadVector() {
    unsigned char b[12];
    ReadBytes(b, 12);
    return StlVector{FloatLE(b), FloatLE(b + 4), FloatLE(b + 8)};
}

void StlRead::ReadTriangle(StlVector corners[3]) {
    for (int i = 0; i < 3; ++i)
        corners[i] = ReadVector();
}

COLORREF StlRead::ReadColor() {
    unsigned char b[2];
    ReadBytes(b, 2);
    return DecodeColor(b[0] | b[1] << 8);
}

void StlRead::ReadRecord(StlVector corners[3], COLORREF& colour) {
    while (m_end - m_pos < 50)
        if (!Fill()) throw new CExceptionKvw(FILTER_ERR_EOF);
    const auto* b = reinterpret_cast<const unsigned char*>(m_buffer.data() + m_pos);
    m_pos += 50;
    m_consumed += 50;
    for (int i = 0; i < 3; ++i)
        corners[i] = StlVector{FloatLE(b + 12 + 12 * i), FloatLE(b + 16 + 12 * i), FloatLE(b + 20 + 12 * i)};
    colour = DecodeColor(b[48] | b[49] << 8);
}
