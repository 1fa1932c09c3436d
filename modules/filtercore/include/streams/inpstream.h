// Typed input streams: CInpStream extracts characters and decimal numbers and turns every stream failure
// into a CExceptionKvw; CInputStream adds range-checked reads of raw bytes in a byte order, or of decimal
// text, chosen by its mode flags.
//
// Numbers are read in the "C" convention ('.' decimal point, no grouping) whatever the global locale,
// and the process locale is never touched. The object's state and format members (good, eof, clear,
// flags, setf ...) act on the inner stream that does the reading; the basic_ios base only holds
// the buffer.
#pragma once

#include "streams/inoutstrm.h"

#include <afx.h>

#include <ios>
#include <istream>

class CInpStream : public std::basic_ios<char> {
public:
    // No buffer (reads fail with FILTER_ERR_READ until one is attached); white space is read as data.
    CInpStream();
    // Deletes the owned stream object when one is set, else the attached buffer.
    virtual ~CInpStream();

    CInpStream(const CInpStream&) = delete;
    CInpStream& operator=(const CInpStream&) = delete;

    // Installs `buffer` (allocated with new) for reading. Unless a derived class has set an owned stream
    // object, the stream owns the buffer from then on: it is deleted with the stream, or when another
    // buffer replaces it.
    void AttachBuffer(std::streambuf* buffer);

    // One character through the standard single-character extractor (white space is skipped only when
    // the skip-white-space flag is set).
    CInpStream& operator>>(char& c);
    CInpStream& operator>>(unsigned char& c);
    CInpStream& operator>>(signed char& c);
    // Decimal numbers. An optional sign, then digits (and for floating values a '.' fraction and an
    // exponent); the first other character ends the number and stays unread. No digits, or a value
    // outside the type, fails with FILTER_ERR_FORMAT; a '-' before an unsigned value negates it modulo
    // the type's range. Floating values too small for the type become zero.
    CInpStream& operator>>(unsigned int& v);
    CInpStream& operator>>(int& v);
    CInpStream& operator>>(unsigned long& v);
    CInpStream& operator>>(long& v);
    CInpStream& operator>>(float& v);
    CInpStream& operator>>(double& v);

    // Returns while the stream is good. Otherwise throws a new CExceptionKvw: FILTER_ERR_EOF when the end
    // of data was hit, else FILTER_ERR_READ when the stream is bad (no buffer, the buffer failed), else
    // FILTER_ERR_FORMAT. The number extractors accept the end of data right behind a complete number
    // (the next read fails).
    void CheckState();

    // The inner stream that does the reading (seeks, ignore, gcount ...).
    std::istream& GetStream() { return m_in; }

    // State and format of the inner stream.
    std::ios_base::iostate rdstate() const { return m_in.rdstate(); }
    bool good() const { return m_in.good(); }
    bool eof() const { return m_in.eof(); }
    bool fail() const { return m_in.fail(); }
    bool bad() const { return m_in.bad(); }
    explicit operator bool() const { return !m_in.fail(); }
    bool operator!() const { return m_in.fail(); }
    void clear(std::ios_base::iostate state = std::ios_base::goodbit) { m_in.clear(state); }
    void setstate(std::ios_base::iostate state) { m_in.setstate(state); }
    std::streambuf* rdbuf() const { return m_in.rdbuf(); }
    fmtflags flags() const { return m_in.flags(); }
    fmtflags flags(fmtflags f) { return m_in.flags(f); }
    fmtflags setf(fmtflags f) { return m_in.setf(f); }
    fmtflags setf(fmtflags f, fmtflags mask) { return m_in.setf(f, mask); }
    void unsetf(fmtflags f) { m_in.unsetf(f); }

protected:
    // Hands the stream an object it owns and deletes in its destructor (in place of the buffer).
    void SetOwnedStream(std::ios_base* stream);
    // Reads `count` raw bytes whatever the skip-white-space flag; throws as CheckState when fewer are
    // there (FILTER_ERR_EOF at the first missing byte).
    void ReadRaw(char* dst, std::streamsize count);
    // CheckState after a number: throws only when the extraction failed.
    void CheckNumber();

    CString m_path;

private:
    std::ios_base* m_owned = nullptr;
    std::istream m_in;
};

// An input stream with mode flags. Binary mode reads raw bytes in the stream's byte order; text mode
// reads decimal text, range-checked: a value outside the target type throws CExceptionKvw
// (FILTER_ERR_VALUE). The 32-bit readers (unsigned int, int, and unsigned long, long as 32-bit file
// values) read text through a double truncated toward zero.
class CInputStream : public CInpStream, public CInOutStrm {
public:
    CInputStream(int binary, int bigEndian);

    // A character: the raw byte in binary mode, the standard extractor in text mode.
    CInputStream& operator>>(char& c);
    // Binary: one byte. Text: 0..255 / -128..127.
    CInputStream& operator>>(unsigned char& v);
    CInputStream& operator>>(signed char& v);
    // Binary: two bytes in the byte order. Text: 0..65535 (through a 32-bit unsigned value, so "-1" is
    // refused) / -32768..32767.
    CInputStream& operator>>(unsigned short& v);
    CInputStream& operator>>(short& v);
    // Binary: four bytes in the byte order. Text: a double truncated toward zero; unsigned values keep
    // the low 32 bits and refuse anything above 4294967295 (so "-1" gives 4294967295); signed values
    // refuse anything outside -2147483647..2147483647.
    CInputStream& operator>>(unsigned int& v);
    CInputStream& operator>>(int& v);
    CInputStream& operator>>(unsigned long& v);
    CInputStream& operator>>(long& v);
    // Binary: the bytes copied in file order, no swap; a float whose exponent bits are all 0 becomes +0.
    // Text: a decimal number.
    CInputStream& operator>>(float& v);
    CInputStream& operator>>(double& v);

    CInputStream& operator>>(CInputStream& (*manipulator)(CInputStream&)) { return manipulator(*this); }

private:
    unsigned ReadU16();
    unsigned long ReadU32();
    double ReadTruncated();
};

// Binary mode and the skip-white-space flag cleared.
CInputStream& BinaryMode(CInputStream& s);
// Text mode and the skip-white-space flag set.
CInputStream& TextMode(CInputStream& s);
