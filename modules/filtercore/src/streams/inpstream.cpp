/*
 * Reads characters, numbers and raw bytes from an attached buffer and turns stream failures into
 * CExceptionKvw. CInpStream does the reading through m_in and owns either the buffer or a whole
 * stream. CInputStream adds the choice between text and binary: text values are parsed as numbers
 * and checked against the range of their type, while binary values are put together from bytes in
 * ReadRaw's buffer. A buffer must be attached before the first read.
 */
#include "streams/inpstream.h"

#include "filtererror.h"
#include "numtext.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <locale>

// ---- CInpStream ---------------------------------------------------------------------------------

CInpStream::CInpStream() : m_in(nullptr) {
    init(nullptr);
    imbue(std::locale::classic());
    m_in.imbue(std::locale::classic());
    // Blanks and line ends count as data for character reads.
    m_in.unsetf(std::ios_base::skipws);
}

// With an owned stream, the buffer is left to that stream; otherwise it is deleted here. Deleting
// both would risk freeing the buffer twice.
CInpStream::~CInpStream() {
    if (m_owned)
        delete m_owned;
    else
        delete m_in.rdbuf();
    m_in.rdbuf(nullptr);
}

// The base and m_in must share one buffer. Setting it also clears the error state of both, so
// reading can start afresh. The previous buffer is deleted only when no owned stream is set and it
// is not the same one being attached again.
void CInpStream::AttachBuffer(std::streambuf* buffer) {
    std::streambuf* previous = m_in.rdbuf();
    std::basic_ios<char>::rdbuf(buffer);
    m_in.rdbuf(buffer);
    if (!m_owned && previous != buffer) delete previous;
}

// Takes ownership of the stream; passing the one already held changes nothing.
void CInpStream::SetOwnedStream(std::ios_base* stream) {
    if (m_owned != stream) delete m_owned;
    m_owned = stream;
}

void CInpStream::CheckState() {
    std::ios_base::iostate state = m_in.rdstate();
    if (state == std::ios_base::goodbit) return;
    int code = FILTER_ERR_FORMAT;
    // End of data is tested first, because a read that runs out sets failbit as well and would
    // otherwise count as a format error.
    if (state & std::ios_base::eofbit)
        code = FILTER_ERR_EOF;
    else if (state & std::ios_base::badbit)
        code = FILTER_ERR_READ;
    throw new CExceptionKvw(code);
}

// A number that ends exactly at the end of the data may leave eofbit set without failbit. That
// read succeeded, so eofbit alone must not throw here.
void CInpStream::CheckNumber() {
    if (m_in.fail()) CheckState();
}

// Takes bytes straight from the buffer, without any formatting, and returns only when all of them
// arrived. If 4 are wanted and 2 are left, it throws FILTER_ERR_EOF; an exception from the buffer
// becomes FILTER_ERR_READ.
void CInpStream::ReadRaw(char* dst, std::streamsize count) {
    if (m_in.good()) {
        std::streamsize got = 0;
        try {
            got = m_in.rdbuf()->sgetn(dst, count);
        } catch (...) {
            m_in.setstate(std::ios_base::badbit);
        }
        if (got == count) return;
        if (!m_in.bad()) m_in.setstate(std::ios_base::eofbit | std::ios_base::failbit);
    } else {
        // The stream had already failed or ended, so CheckState is certain to throw.
        m_in.setstate(std::ios_base::failbit);
    }
    CheckState();
}

CInpStream& CInpStream::operator>>(char& c) {
    m_in >> c;
    CheckState();
    return *this;
}

CInpStream& CInpStream::operator>>(unsigned char& c) {
    char ch = 0;
    *this >> ch;
    // The caller's variable is written only after a successful read.
    c = static_cast<unsigned char>(ch);
    return *this;
}

CInpStream& CInpStream::operator>>(signed char& c) {
    char ch = 0;
    *this >> ch;
    c = static_cast<signed char>(ch);
    return *this;
}

CInpStream& CInpStream::operator>>(unsigned int& v) {
    filterstreams::ExtractInteger(m_in, v);
    CheckNumber();
    return *this;
}

CInpStream& CInpStream::operator>>(int& v) {
    filterstreams::ExtractInteger(m_in, v);
    CheckNumber();
    return *this;
}

CInpStream& CInpStream::operator>>(unsigned long& v) {
    filterstreams::ExtractInteger(m_in, v);
    CheckNumber();
    return *this;
}

CInpStream& CInpStream::operator>>(long& v) {
    filterstreams::ExtractInteger(m_in, v);
    CheckNumber();
    return *this;
}

CInpStream& CInpStream::operator>>(float& v) {
    filterstreams::ExtractFloat(m_in, v);
    CheckNumber();
    return *this;
}

CInpStream& CInpStream::operator>>(double& v) {
    filterstreams::ExtractFloat(m_in, v);
    CheckNumber();
    return *this;
}

// ---- CInputStream -------------------------------------------------------------------------------

namespace {

[[noreturn]] void ThrowIllegalValue() {
    throw new CExceptionKvw(FILTER_ERR_VALUE);
}

} // namespace

CInputStream::CInputStream(int binary, int bigEndian) : CInpStream(), CInOutStrm(binary, bigEndian) {}

// The bytes 12 34 (hex) give 0x1234 in big-endian order and 0x3412 otherwise, whatever the byte
// order of the machine.
unsigned CInputStream::ReadU16() {
    unsigned char b[2];
    ReadRaw(reinterpret_cast<char*>(b), 2);
    return IsBigEndian() ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
}

unsigned long CInputStream::ReadU32() {
    unsigned char b[4];
    ReadRaw(reinterpret_cast<char*>(b), 4);
    // The bytes are widened before the shift, since a top byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    if (IsBigEndian())
        return static_cast<unsigned long>(b[0]) << 24 | static_cast<unsigned long>(b[1]) << 16 |
               static_cast<unsigned long>(b[2]) << 8 | b[3];
    return static_cast<unsigned long>(b[3]) << 24 | static_cast<unsigned long>(b[2]) << 16 |
           static_cast<unsigned long>(b[1]) << 8 | b[0];
}

// A decimal text read as double and truncated toward zero (the text of a 32-bit value may carry a
// fraction).
double CInputStream::ReadTruncated() {
    double d = 0;
    CInpStream::operator>>(d);
    return std::trunc(d);
}

// Even in text mode this reads one character, whereas the signed and unsigned char forms parse a
// number.
CInputStream& CInputStream::operator>>(char& c) {
    if (IsText())
        CInpStream::operator>>(c);
    else
        ReadRaw(&c, 1);
    return *this;
}

CInputStream& CInputStream::operator>>(unsigned char& v) {
    if (IsText()) {
        // Parsing into a wider type makes the text 65 the value 65 rather than the character 6,
        // and lets 256 be refused instead of wrapping to 0.
        unsigned int u = 0;
        CInpStream::operator>>(u);
        if (u > 255) ThrowIllegalValue();
        v = static_cast<unsigned char>(u);
    } else {
        ReadRaw(reinterpret_cast<char*>(&v), 1);
    }
    return *this;
}

CInputStream& CInputStream::operator>>(signed char& v) {
    if (IsText()) {
        int i = 0;
        CInpStream::operator>>(i);
        if (i < -128 || i > 127) ThrowIllegalValue();
        v = static_cast<signed char>(i);
    } else {
        ReadRaw(reinterpret_cast<char*>(&v), 1);
    }
    return *this;
}

CInputStream& CInputStream::operator>>(unsigned short& v) {
    if (IsText()) {
        unsigned int u = 0;
        CInpStream::operator>>(u);
        if (u > 65535) ThrowIllegalValue();
        v = static_cast<unsigned short>(u);
    } else {
        v = static_cast<unsigned short>(ReadU16());
    }
    return *this;
}

CInputStream& CInputStream::operator>>(short& v) {
    if (IsText()) {
        int i = 0;
        CInpStream::operator>>(i);
        if (i < -32768 || i > 32767) ThrowIllegalValue();
        v = static_cast<short>(i);
    } else {
        // The cast restores the sign: 0xFFFE becomes -2.
        v = static_cast<short>(ReadU16());
    }
    return *this;
}

CInputStream& CInputStream::operator>>(unsigned long& v) {
    if (IsText()) {
        double t = ReadTruncated();
        // Only the upper bound is a range check; negative values wrap to their low 32 bits. NaN and
        // values no 64-bit integer holds have no such bits.
        if (!(t <= 4294967295.0) || t < -9223372036854775808.0) ThrowIllegalValue();
        // The text -1 gives 4294967295. The step through a signed 64-bit integer is needed because
        // converting a negative double straight to an unsigned type is undefined.
        v = static_cast<std::uint32_t>(static_cast<std::int64_t>(t));
    } else {
        v = ReadU32();
    }
    return *this;
}

CInputStream& CInputStream::operator>>(long& v) {
    if (IsText()) {
        double t = ReadTruncated();
        // Written as a negated range test so that NaN, for which every comparison is false, is
        // refused too.
        if (!(t <= 2147483647.0 && t >= -2147483647.0)) ThrowIllegalValue();
        v = static_cast<long>(t);
    } else {
        // Going through 32 bits keeps the sign where long has 64: 0xFFFFFFFF becomes -1, not
        // 4294967295.
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadU32()));
    }
    return *this;
}

// Shares the unsigned long form, and with it the wrapping of negative texts.
CInputStream& CInputStream::operator>>(unsigned int& v) {
    unsigned long u = 0;
    *this >> u;
    v = static_cast<unsigned int>(u);
    return *this;
}

CInputStream& CInputStream::operator>>(int& v) {
    long i = 0;
    *this >> i;
    v = static_cast<int>(i);
    return *this;
}

CInputStream& CInputStream::operator>>(float& v) {
    if (IsText()) {
        CInpStream::operator>>(v);
    } else {
        unsigned char b[4];
        ReadRaw(reinterpret_cast<char*>(b), 4);
        std::uint32_t bits;
        std::memcpy(&bits, b, 4);
        // Denormals (and -0) read as +0.
        if ((bits & 0x7F800000u) == 0) bits = 0;
        std::memcpy(&v, &bits, 4);
    }
    return *this;
}

CInputStream& CInputStream::operator>>(double& v) {
    if (IsText()) {
        CInpStream::operator>>(v);
    } else {
        unsigned char b[8];
        ReadRaw(reinterpret_cast<char*>(b), 8);
        // Unlike the float form, this keeps denormals and -0 as they are.
        std::memcpy(&v, b, 8);
    }
    return *this;
}

// The mode and the skipping of blanks change together, because in binary data a byte that looks
// like a blank is a value.
CInputStream& BinaryMode(CInputStream& s) {
    s.SetBinary();
    s.unsetf(std::ios_base::skipws);
    return s;
}

CInputStream& TextMode(CInputStream& s) {
    s.SetText();
    s.setf(std::ios_base::skipws);
    return s;
}
