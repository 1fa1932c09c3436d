/*
 * Builds the lines of a DXF file in one memory buffer and sends them out through the file hooks.
 * Open must succeed before any value is written, since the value methods use the buffer unchecked.
 * Each value method writes the code line first and then the value line: numbers are formatted in
 * place after reserving room, while strings go through Put and may span several flushes. A failed
 * write only sets a flag, which stops further output and is reported by Close.
 */
#include "dxfwriter.h"

#include "dxfreader.h"

#include "dwgdb/dwgdb.h"

#include <charconv>
#include <cstring>

namespace dwgdb::dxf {

Writer::Writer(const TkHooks& hooks) : hooks_(hooks) {}

// Bytes still in the buffer are dropped here, so Close must be called to get the end of the file
// written. Close leaves the buffer allocated; it is freed here.
Writer::~Writer() {
    if (file_) {
        void* f = file_;
        file_ = nullptr;
        hooks_.file.close(f);
    }
    if (buffer_) {
        char* b = buffer_;
        buffer_ = nullptr;
        hooks_.memory.free(b);
    }
}

// Call once per Writer, because buffer_ and file_ are overwritten without releasing earlier ones.
// If the file can't be opened, the buffer stays until the destructor.
int Writer::Open(const char* path) {
    buffer_ = static_cast<char*>(hooks_.memory.allocate(kSize + 1));
    if (!buffer_) return kErrNoMemory;
    file_ = hooks_.file.open(path, "wb");
    if (!file_) return kErrWrite;
    used_ = 0;
    written_ = 0;
    failed_ = false;
    return 0;
}

void Writer::Flush() {
    if (used_ == 0) return;
    // After a failure the buffer is still emptied and counted below, so callers always get room
    // and Put's loop ends.
    if (!failed_ && hooks_.file.write(buffer_, 1, used_, file_) != used_) failed_ = true;
    written_ += static_cast<int64_t>(used_);
    used_ = 0;
}

void Writer::Put(const char* bytes, size_t n) {
    while (n > 0) {
        if (used_ == kSize) Flush();
        // With 65530 bytes used and 10 to add, 6 are copied, the full buffer is flushed, and the
        // other 4 follow.
        size_t take = std::min(n, kSize - used_);
        std::memcpy(buffer_ + used_, bytes, take);
        used_ += take;
        bytes += take;
        n -= take;
    }
}

void Writer::Code(int code) {
    // Group codes right-aligned in three columns, as DXF writers do.
    Reserve(16);
    // Taken after Reserve, because a flush there sets used_ back to 0.
    char* p = buffer_ + used_;
    if (code >= 0 && code < 10) {
        p[0] = ' ';
        p[1] = ' ';
        p[2] = static_cast<char>('0' + code);
        p[3] = '\n';
        used_ += 4;
        return;
    }
    // The pad is counted in used_ at once and p moves past it, so the sum at the end adds only
    // digits and newline: 62 gives " 62", while 330 and 1071 get no pad.
    if (code >= 10 && code < 100) {
        p[0] = ' ';
        p += 1;
        ++used_;
    }
    auto [end, ec] = std::to_chars(p, p + 12, code);
    (void)ec;
    *end++ = '\n';
    used_ += static_cast<size_t>(end - p);
}

void Writer::Text(int code, std::string_view text) {
    Code(code);
    size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    // Runs of plain bytes are copied at once; control characters and the caret are escaped.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!EscapedAt(text, i)) continue;
        Put(text.data() + start, i - start);
        // Escaping a line break as "^J" keeps the value on one line, which the code/value pairing
        // relies on.
        char escaped[2] = {'^', EscapeOf(text[i])};
        Put(escaped, 2);
        start = i + 1;
    }
    Put(text.data() + start, text.size() - start);
    Put("\n", 1);
}

// Nothing is escaped, so the value must hold no line break, or the following pairs would shift.
void Writer::Raw(int code, std::string_view value) {
    Code(code);
    Put(value.data(), value.size());
    Put("\n", 1);
}

void Writer::Real(int code, double value) {
    Code(code);
    Reserve(32);
    char* p = buffer_ + used_;
    char* end = p + TkFormatReal(value, p);
    *end++ = '\n';
    used_ += static_cast<size_t>(end - p);
}

void Writer::Int(int code, int64_t value) {
    Code(code);
    Reserve(24);
    char* p = buffer_ + used_;
    // The longest value, -9223372036854775808, has 20 characters, so it and the newline fit the
    // reserved 24.
    auto [end, ec] = std::to_chars(p, p + 22, value);
    (void)ec;
    *end++ = '\n';
    used_ += static_cast<size_t>(end - p);
}

void Writer::Handle(int code, uint64_t handle) {
    Code(code);
    Reserve(24);
    char* p = buffer_ + used_;
    auto [end, ec] = std::to_chars(p, p + 20, handle, 16);
    (void)ec;
    // Only letters are changed: 0x1F is formatted as "1f" and becomes "1F".
    for (char* q = p; q != end; ++q)
        if (*q >= 'a') *q = static_cast<char>(*q - 32);
    *end++ = '\n';
    used_ += static_cast<size_t>(end - p);
}

int Writer::Close() {
    if (!file_) return kErrWrite;
    // The last part goes through puts: the text holds no NUL byte (Text stops at one and Raw values
    // come from text lines).
    if (used_ > 0 && !failed_) {
        // A NUL would end the string early for puts, so such a remainder goes through the counted
        // write instead.
        if (std::memchr(buffer_, '\0', used_)) {
            Flush();
        } else {
            buffer_[used_] = '\0';
            if (hooks_.file.puts(buffer_, file_) < 0) failed_ = true;
            written_ += static_cast<int64_t>(used_);
            used_ = 0;
        }
    }
    void* f = file_;
    file_ = nullptr;
    // A failing close counts as a write failure, since stdio may report lost output only then.
    // With file_ already null, the destructor won't close again, and a second Close returns
    // kErrWrite.
    if (hooks_.file.close(f) != 0) failed_ = true;
    return failed_ ? kErrWrite : 0;
}

} // namespace dwgdb::dxf
