/*
 * Writes characters, numbers and strings to a file or an attached buffer, and checks the stream
 * state after each write so that a failure is raised at once. COutStream formats numbers as text
 * in the classic locale. COutputStream adds a mode: in text mode it passes numbers on to that
 * formatting, in binary mode it writes them as raw bytes, with 16- and 32-bit integers in the
 * chosen byte order. The mode is looked up at each write, so it can change in the middle of a
 * stream.
 */
#include "streams/outstream.h"

#include "filterentry.h"
#include "filtererror.h"

#include <gxwin.h>

#include <cstdint>
#include <cstring>
#include <locale>

// ---- COutStream ---------------------------------------------------------------------------------

COutStream::COutStream() : m_out(nullptr) {
    // The stream base is unusable until init has run, so this comes before imbue. With no buffer,
    // m_out starts in a bad state, and a write before AttachBuffer is reported as an error.
    init(nullptr);
    imbue(std::locale::classic());
    m_out.imbue(std::locale::classic());
}

// A failed open raises nothing here: no buffer is attached, and the first write reports it.
// Because the delegated constructor has already finished, an exception while opening runs the
// destructor, which deletes m_file.
COutStream::COutStream(const char* path, std::ios_base::openmode mode) : COutStream() {
    m_path = path;
    m_file = new std::fstream;
    m_file->imbue(std::locale::classic());
    if (path != nullptr) m_file->open(gx::ToNativePath(path), mode);
    if (m_file->is_open()) {
        m_isOpen = 1;
        AttachFileBuffer();
    }
}

COutStream::~COutStream() {
    // The buffer belongs to m_file, so m_out lets go of it before the file is deleted.
    m_out.rdbuf(nullptr);
    delete m_file;
}

void COutStream::AttachBuffer(std::streambuf* buffer) {
    std::basic_ios<char>::rdbuf(buffer);
    // Setting a buffer also clears the error bits, which makes m_out usable after its start
    // without one.
    m_out.rdbuf(buffer);
}

void COutStream::AttachFileBuffer() {
    AttachBuffer(m_file->rdbuf());
}

int COutStream::CheckState() {
    if (m_out.rdstate() == std::ios_base::goodbit) return 0;
    // No return follows, so this relies on the raising call not coming back.
    FilterRaiseFileError(IsOpen() ? FILTER_ERR_WRITE : FILTER_ERR_NOT_OPEN, m_path);
}

void COutStream::WriteRaw(const char* data, std::streamsize count) {
    m_out.write(data, count);
    CheckState();
}

COutStream& COutStream::operator<<(char c) {
    m_out << c;
    CheckState();
    return *this;
}

COutStream& COutStream::operator<<(unsigned char c) {
    return *this << static_cast<char>(c);
}

COutStream& COutStream::operator<<(signed char c) {
    return *this << static_cast<char>(c);
}

COutStream& COutStream::operator<<(const char* text) {
    // An unformatted write, so a field width set on the stream does not pad the text. Null writes
    // nothing, but the state is still checked.
    if (text != nullptr) m_out.write(text, static_cast<std::streamsize>(std::strlen(text)));
    CheckState();
    return *this;
}

COutStream& COutStream::operator<<(unsigned int v) {
    m_out << v;
    CheckState();
    return *this;
}

COutStream& COutStream::operator<<(int v) {
    m_out << v;
    CheckState();
    return *this;
}

COutStream& COutStream::operator<<(unsigned short v) {
    m_out << v;
    CheckState();
    return *this;
}

COutStream& COutStream::operator<<(short v) {
    m_out << v;
    CheckState();
    return *this;
}

COutStream& COutStream::operator<<(unsigned long v) {
    m_out << v;
    CheckState();
    return *this;
}

COutStream& COutStream::operator<<(long v) {
    m_out << v;
    CheckState();
    return *this;
}

COutStream& COutStream::operator<<(float v) {
    m_out << v;
    CheckState();
    return *this;
}

COutStream& COutStream::operator<<(double v) {
    m_out << v;
    CheckState();
    return *this;
}

COutStream& COutStream::WriteByte(unsigned char v) {
    char b = static_cast<char>(v);
    WriteRaw(&b, 1);
    return *this;
}

COutStream& COutStream::WriteWord(unsigned short v) {
    // Low byte first whatever the byte order of a derived stream: 0x1234 is written as 34 12.
    char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    WriteRaw(b, 2);
    return *this;
}

COutStream& COutStream::WriteString(const CString& text) {
    WriteRaw(text.GetString(), text.GetLength());
    return *this;
}

COutStream& COutStream::Flush() {
    m_out.flush();
    CheckState();
    return *this;
}

// ---- COutputStream ------------------------------------------------------------------------------

COutputStream::COutputStream(const char* path, int binary, int bigEndian)
    : COutStream(path, std::ios_base::out | std::ios_base::binary), CInOutStrm(binary, bigEndian) {}

COutputStream::COutputStream(int binary, int bigEndian) : COutStream(), CInOutStrm(binary, bigEndian) {}

void COutputStream::WriteU16(unsigned v) {
    char hi = static_cast<char>((v >> 8) & 0xFF), lo = static_cast<char>(v & 0xFF);
    char b[2] = {lo, hi};
    if (IsBigEndian()) {
        b[0] = hi;
        b[1] = lo;
    }
    WriteRaw(b, 2);
}

void COutputStream::WriteU32(unsigned long v) {
    char b[4];
    for (int i = 0; i < 4; ++i) {
        char byte = static_cast<char>((v >> (8 * i)) & 0xFF);
        // For 0x11223344 the first byte taken is 0x44; it goes to b[0] in little-endian order and
        // to b[3] in big-endian order. Bits above the low 32 are dropped.
        b[IsBigEndian() ? 3 - i : i] = byte;
    }
    WriteRaw(b, 4);
}

COutputStream& COutputStream::operator<<(char c) {
    if (IsText())
        COutStream::operator<<(c);
    else
        WriteRaw(&c, 1);
    return *this;
}

COutputStream& COutputStream::operator<<(unsigned char v) {
    if (IsText())
        COutStream::operator<<(static_cast<unsigned int>(v));
    else
        WriteByte(v);
    return *this;
}

COutputStream& COutputStream::operator<<(signed char v) {
    if (IsText())
        COutStream::operator<<(static_cast<int>(v));
    else
        WriteByte(static_cast<unsigned char>(v));
    return *this;
}

COutputStream& COutputStream::operator<<(unsigned short v) {
    if (IsText())
        COutStream::operator<<(v);
    else
        WriteU16(v);
    return *this;
}

COutputStream& COutputStream::operator<<(short v) {
    if (IsText())
        COutStream::operator<<(v);
    else
        WriteU16(static_cast<unsigned short>(v));
    return *this;
}

COutputStream& COutputStream::operator<<(unsigned int v) {
    if (IsText())
        COutStream::operator<<(v);
    else
        WriteU32(v);
    return *this;
}

COutputStream& COutputStream::operator<<(int v) {
    if (IsText())
        COutStream::operator<<(v);
    else
        WriteU32(static_cast<std::uint32_t>(v));
    return *this;
}

COutputStream& COutputStream::operator<<(unsigned long v) {
    if (IsText())
        COutStream::operator<<(v);
    else
        WriteU32(v & 0xFFFFFFFFul);
    return *this;
}

COutputStream& COutputStream::operator<<(long v) {
    // Four bytes are written even where long has eight, so the file layout does not depend on the
    // platform; -1 becomes FF FF FF FF.
    if (IsText())
        COutStream::operator<<(v);
    else
        WriteU32(static_cast<unsigned long>(v) & 0xFFFFFFFFul);
    return *this;
}

COutputStream& COutputStream::operator<<(float v) {
    if (IsText()) {
        COutStream::operator<<(v);
    } else {
        char b[4];
        std::memcpy(b, &v, 4);
        WriteRaw(b, 4);
    }
    return *this;
}

COutputStream& COutputStream::operator<<(double v) {
    if (IsText()) {
        COutStream::operator<<(v);
    } else {
        char b[8];
        std::memcpy(b, &v, 8);
        WriteRaw(b, 8);
    }
    return *this;
}

COutputStream& COutputStream::operator<<(const char* text) {
    // The same in both modes, with no length or terminator added. The overload exists so that a
    // chain goes on with the mode-aware operators rather than the base ones.
    COutStream::operator<<(text);
    return *this;
}

COutputStream& BinaryMode(COutputStream& s) {
    s.SetBinary();
    return s;
}

COutputStream& TextMode(COutputStream& s) {
    s.SetText();
    return s;
}

COutputStream& EndLine(COutputStream& s) {
    // Binary output has no line structure, so nothing is written there.
    if (s.IsText()) s << "\r\n";
    return s;
}
