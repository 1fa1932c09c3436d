// Typed output streams: COutStream inserts characters and decimal numbers into a file it opens (or a
// buffer it is given) and turns every stream failure into a CExceptionKvw; COutputStream adds writes of
// raw bytes in a byte order, or of decimal text, chosen by its mode flags.
//
// Numbers are written in the "C" convention whatever the global locale. The object's state and format
// members (good, clear, width, fill, precision, flags ...) act on the inner stream that does the
// writing; the basic_ios base only holds the buffer.
#pragma once

#include "streams/inoutstrm.h"

#include <afx.h>

#include <fstream>
#include <ios>
#include <ostream>

class COutStream : public std::basic_ios<char> {
public:
    // Opens `path` (either separator) with `mode`. When the file opened, IsOpen() is 1 and its buffer is
    // attached; otherwise the stream has no buffer and every write throws FILTER_ERR_NOT_OPEN.
    COutStream(const char* path, std::ios_base::openmode mode);
    // No file and no buffer.
    COutStream();
    // Closes and deletes the file stream it opened (an attached buffer is not deleted). A failure of
    // that last flush is not reported: call Flush() first to see it.
    virtual ~COutStream();

    COutStream(const COutStream&) = delete;
    COutStream& operator=(const COutStream&) = delete;

    // 1 when the constructor opened its file.
    int IsOpen() const { return m_isOpen; }
    // Installs a buffer to write to; the caller keeps ownership.
    void AttachBuffer(std::streambuf* buffer);

    // One character through the standard inserter: field width and fill honoured, width reset to 0.
    COutStream& operator<<(char c);
    COutStream& operator<<(unsigned char c);
    COutStream& operator<<(signed char c);
    // The characters as they are (a null pointer writes nothing).
    COutStream& operator<<(const char* text);
    // Decimal text in the stream's format (width, precision, flags of the inner stream).
    COutStream& operator<<(unsigned int v);
    COutStream& operator<<(int v);
    COutStream& operator<<(unsigned short v);
    COutStream& operator<<(short v);
    COutStream& operator<<(unsigned long v);
    COutStream& operator<<(long v);
    COutStream& operator<<(float v);
    COutStream& operator<<(double v);

    // One raw byte.
    COutStream& WriteByte(unsigned char v);
    // A 16-bit word, low byte first.
    COutStream& WriteWord(unsigned short v);
    // The bytes of the string, no terminator.
    COutStream& WriteString(const CString& text);
    // Pushes buffered bytes to the file, so that a failure to write them is reported.
    COutStream& Flush();

    // 0 while the stream state is clear; otherwise throws a new CExceptionKvw: FILTER_ERR_WRITE when
    // the constructor opened a file, else FILTER_ERR_NOT_OPEN.
    int CheckState();

    // The inner stream that does the writing (seekp, tellp ...).
    std::ostream& GetStream() { return m_out; }

    // State and format of the inner stream.
    std::ios_base::iostate rdstate() const { return m_out.rdstate(); }
    bool good() const { return m_out.good(); }
    bool eof() const { return m_out.eof(); }
    bool fail() const { return m_out.fail(); }
    bool bad() const { return m_out.bad(); }
    explicit operator bool() const { return !m_out.fail(); }
    bool operator!() const { return m_out.fail(); }
    void clear(std::ios_base::iostate state = std::ios_base::goodbit) { m_out.clear(state); }
    void setstate(std::ios_base::iostate state) { m_out.setstate(state); }
    std::streambuf* rdbuf() const { return m_out.rdbuf(); }
    fmtflags flags() const { return m_out.flags(); }
    fmtflags flags(fmtflags f) { return m_out.flags(f); }
    fmtflags setf(fmtflags f) { return m_out.setf(f); }
    fmtflags setf(fmtflags f, fmtflags mask) { return m_out.setf(f, mask); }
    void unsetf(fmtflags f) { m_out.unsetf(f); }
    std::streamsize width() const { return m_out.width(); }
    std::streamsize width(std::streamsize w) { return m_out.width(w); }
    std::streamsize precision() const { return m_out.precision(); }
    std::streamsize precision(std::streamsize p) { return m_out.precision(p); }
    char fill() const { return m_out.fill(); }
    char fill(char c) { return m_out.fill(c); }

protected:
    // Attaches the buffer of the file stream the constructor opened.
    void AttachFileBuffer();
    // Writes `count` raw bytes, then CheckState.
    void WriteRaw(const char* data, std::streamsize count);

    CString m_path;
    std::fstream* m_file = nullptr;
    int m_isOpen = 0;

private:
    std::ostream m_out;
};

// An output stream with mode flags. Binary mode writes raw bytes in the stream's byte order; text mode
// writes decimal text with no separators (the caller writes them).
class COutputStream : public COutStream, public CInOutStrm {
public:
    // Creates (or truncates) the file at `path` for binary output. A file that cannot be created still
    // gives a stream; its first write throws FILTER_ERR_NOT_OPEN.
    COutputStream(const char* path, int binary, int bigEndian);
    // No file: attach a buffer before writing.
    COutputStream(int binary, int bigEndian);

    // The character itself: a raw byte, or through the character inserter in text mode.
    COutputStream& operator<<(char c);
    // Binary: the byte. Text: its value as unsigned / signed decimal.
    COutputStream& operator<<(unsigned char v);
    COutputStream& operator<<(signed char v);
    // Binary: two bytes, high byte first when big-endian, else low byte first. Text: decimal.
    COutputStream& operator<<(unsigned short v);
    COutputStream& operator<<(short v);
    // Binary: four bytes, most significant first when big-endian, else least significant first; a
    // long or unsigned long writes its low 32 bits. Text: decimal.
    COutputStream& operator<<(unsigned int v);
    COutputStream& operator<<(int v);
    COutputStream& operator<<(unsigned long v);
    COutputStream& operator<<(long v);
    // Binary: the bytes of the value in memory order, no swap. Text: the stream's default format.
    COutputStream& operator<<(float v);
    COutputStream& operator<<(double v);
    // The characters as they are, in both modes.
    COutputStream& operator<<(const char* text);

    COutputStream& operator<<(COutputStream& (*manipulator)(COutputStream&)) { return manipulator(*this); }

private:
    void WriteU16(unsigned v);
    void WriteU32(unsigned long v);
};

COutputStream& BinaryMode(COutputStream& s);
COutputStream& TextMode(COutputStream& s);
// "\r\n" in text mode, nothing in binary mode.
COutputStream& EndLine(COutputStream& s);
