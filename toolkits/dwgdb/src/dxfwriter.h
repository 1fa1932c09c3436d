// The DXF writer: group code / value pairs of an ASCII DXF file, through the program's stdio hooks.
// One buffer (from the allocation hooks) gathers the text and goes out through write when full; the
// last part goes through puts. Numbers in the C convention, doubles as the shortest text that reads
// back to the same value; text as Windows-1252 bytes with control characters as ^ and the character
// + 64 (a caret that would read as such an escape as "^ ").
#pragma once

#include "dwgdb/hooks.h"

#include <cstdint>
#include <string_view>

namespace dwgdb::dxf {

// Whether the byte at i of a string value is written escaped (^ and the character + 64; a caret as
// "^ "): control characters, and a caret that would read as such an escape.
inline bool EscapedAt(std::string_view text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20) return true;
    return c == '^' && i + 1 < text.size() && ((text[i + 1] >= '@' && text[i + 1] <= '_') || text[i + 1] == ' ');
}
inline char EscapeOf(char c) {
    return c == '^' ? ' ' : static_cast<char>(c + 64);
}

class Writer {
public:
    explicit Writer(const TkHooks& hooks);
    ~Writer(); // closes a file still open (what was written is left as it is)
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Creates the file. 0 or the toolkit's error (write failure, no memory).
    int Open(const char* path);

    void Text(int code, std::string_view text); // up to a NUL byte, as C strings are
    void Real(int code, double value);
    void Int(int code, int64_t value);
    void Handle(int code, uint64_t handle); // upper-case hex, no leading zeros
    void Raw(int code, std::string_view value); // the value as it is (hex data, kept tags)

    // Bytes handed to the writer so far.
    int64_t Written() const { return written_ + static_cast<int64_t>(used_); }

    // Writes what is left and closes the file: 0, or the write failure when any write failed.
    int Close();

private:
    void Code(int code);
    void Reserve(size_t bytes) {
        if (used_ + bytes > kSize) Flush();
    }
    void Put(const char* bytes, size_t n);
    void Flush();

    static constexpr size_t kSize = 1 << 16;
    TkHooks hooks_;
    void* file_ = nullptr;
    char* buffer_ = nullptr; // kSize + 1 bytes: room for the terminating NUL puts needs
    size_t used_ = 0;
    int64_t written_ = 0;
    bool failed_ = false;
};

} // namespace dwgdb::dxf
