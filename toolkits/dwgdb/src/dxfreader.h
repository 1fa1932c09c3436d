// The DXF tokenizer: group code / value pairs of an ASCII DXF file, read through the program's hooks
// (the buffered read stream's get line when the standard load callbacks are installed, else the stdio
// functions). Lines end in LF, CR LF or CR; a value longer than one get-line buffer is read on until
// its line ends. One line buffer, grown through the allocation hooks and reused for every pair.
#pragma once

#include "dwgdb/hooks.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dwgdb::dxf {

// The toolkit's error numbers the DXF code answers.
inline constexpr int kErrRead = 1;
inline constexpr int kErrNoMemory = 2;
inline constexpr int kErrFileNotFound = 182;
inline constexpr int kErrNotDrawing = 302;
inline constexpr int kErrBinaryInput = 303;
inline constexpr int kErrDxfSyntax = 304;
inline constexpr int kErrWrite = 305;

// What a file's first bytes say it is.
enum class FileKind { Ascii, BinaryDxf, Dwg };

// How a group code's value is stored.
enum class ValueType { String, Double, Int16, Int32, Int64, Bool, Handle, Binary };

// The value type of a group code; false for a code DXF does not define.
bool TypeOfCode(int code, ValueType& type);

struct Group {
    int code = 0;
    std::string_view value; // valid until the next call of Next
    int64_t line = 0;       // line of the group code, from 1
};

// A number or handle in a value: surrounding blanks allowed, nothing else.
bool ParseDouble(std::string_view text, double& value);
bool ParseInt(std::string_view text, int64_t& value);
bool ParseHandle(std::string_view text, uint64_t& value);

// A string value as the database keeps it (Windows-1252 bytes): control characters written as ^ and
// the character + 64 are decoded ("^ " is the caret itself); with utf8 (files from AC1021 on) the
// text is converted, and a character Windows-1252 has not becomes \U+XXXX.
void DecodeText(std::string_view text, bool utf8, std::string& out);

class Reader {
public:
    explicit Reader(const TkHooks& hooks);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Opens the file (through the read stream when useStream). 0, or the toolkit's error: file not
    // found, read failure, no memory. kind tells what the first bytes are; version is the DWG
    // file's "AC10xx" when kind is Dwg.
    int Open(const char* path, bool useStream);
    FileKind Kind() const { return kind_; }
    const std::string& DwgVersion() const { return dwgVersion_; }

    // The next pair: 1, 0 at the end of the input (a lone last line is no pair), or an error (the
    // DXF syntax error for a group code that is no number, with ErrorLine()).
    int Next(Group& group);
    int64_t ErrorLine() const { return errorLine_; }

    // Percentage of the file read so far (0..100).
    int Percent();

    void Close();

private:
    bool ReadLine(std::string_view& line); // false at the end of the input
    bool ReadLineStream(std::string_view& line);
    bool ReadLineFile(std::string_view& line);
    bool FillChunk();
    void Reserve(size_t bytes);
    void Append(const char* bytes, size_t n, size_t& len);

    TkHooks hooks_;
    void* stream_ = nullptr;
    void* file_ = nullptr;
    FileKind kind_ = FileKind::Ascii;
    std::string dwgVersion_;
    int64_t length_ = 0;
    int64_t consumed_ = 0; // bytes of the file behind the stdio road's chunk
    int64_t line_ = 0;
    int64_t errorLine_ = 0;
    char* buffer_ = nullptr; // the line buffer
    size_t capacity_ = 0;
    char* chunk_ = nullptr; // the stdio road's read buffer
    size_t chunkPos_ = 0;
    size_t chunkEnd_ = 0;
    bool chunkEof_ = false;
    bool skipLf_ = false;
};

} // namespace dwgdb::dxf
