#include "dxfreader.h"

#include "windows.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace dwgdb::dxf {

namespace {

constexpr size_t kFirstLine = 4096;
constexpr size_t kChunk = 65536;

// A UTF-8 sequence at the start of `text` as Windows-1252, through the platform's conversions: the
// byte the page has for it into `out`, else "\U+XXXX"; its length, or 0 when it is malformed.
size_t AppendUtf8Char(std::string_view text, std::string& out) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length > text.size()) return 0;
    WCHAR units[2];
    const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(length),
                                          reinterpret_cast<LPWSTR>(units), 2);
    if (count <= 0) return 0;
    char byte = 0;
    BOOL missing = FALSE;
    if (WideCharToMultiByte(1252, 0, reinterpret_cast<LPCWSTR>(units), count, &byte, 1, nullptr, &missing) == 1 &&
        !missing) {
        out.push_back(byte);
        return length;
    }
    const uint32_t u = count == 2 ? 0x10000 + ((uint32_t(units[0]) - 0xD800) << 10) + (uint32_t(units[1]) - 0xDC00)
                                  : uint32_t(units[0]);
    char hex[16];
    auto [end, ec] = std::to_chars(hex, hex + sizeof hex, u, 16);
    (void)ec;
    out += "\\U+";
    for (size_t pad = static_cast<size_t>(end - hex); pad < 4; ++pad) out.push_back('0');
    for (char* p = hex; p != end; ++p) out.push_back(*p >= 'a' ? static_cast<char>(*p - 32) : *p);
    return length;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

} // namespace

bool TypeOfCode(int code, ValueType& type) {
    if (code < 0) return false;
    if (code <= 9) type = code == 5 ? ValueType::Handle : ValueType::String;
    else if (code <= 59) type = ValueType::Double;
    else if (code <= 79) type = ValueType::Int16;
    else if (code <= 89) return false;
    else if (code <= 99) type = ValueType::Int32;
    else if (code <= 104) type = ValueType::String;
    else if (code == 105) type = ValueType::Handle;
    else if (code <= 109) return false;
    else if (code <= 149) type = ValueType::Double;
    else if (code <= 159) return false;
    else if (code <= 169) type = ValueType::Int64;
    else if (code <= 179) type = ValueType::Int16;
    else if (code <= 209) return false;
    else if (code <= 239) type = ValueType::Double;
    else if (code <= 269) return false;
    else if (code <= 289) type = ValueType::Int16;
    else if (code <= 299) type = ValueType::Bool;
    else if (code <= 309) type = ValueType::String;
    else if (code <= 319) type = ValueType::Binary;
    else if (code <= 369) type = ValueType::Handle;
    else if (code <= 389) type = ValueType::Int16;
    else if (code <= 399) type = ValueType::Handle;
    else if (code <= 409) type = ValueType::Int16;
    else if (code <= 419) type = ValueType::String;
    else if (code <= 429) type = ValueType::Int32;
    else if (code <= 439) type = ValueType::String;
    else if (code <= 449) type = ValueType::Int32;
    else if (code <= 459) type = ValueType::Int32;
    else if (code <= 469) type = ValueType::Double;
    else if (code <= 479) type = ValueType::String;
    else if (code <= 481) type = ValueType::Handle;
    else if (code == 999) type = ValueType::String;
    else if (code < 1000) return false;
    else if (code <= 1009) type = code == 1004 ? ValueType::Binary : code == 1005 ? ValueType::Handle : ValueType::String;
    else if (code <= 1059) type = ValueType::Double;
    else if (code <= 1070) type = ValueType::Int16;
    else if (code == 1071) type = ValueType::Int32;
    else return false;
    return true;
}

bool ParseDouble(std::string_view text, double& value) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool ParseInt(std::string_view text, int64_t& value) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ParseHandle(std::string_view text, uint64_t& value) {
    text = Trim(text);
    if (text.empty() || text.size() > 16) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

void DecodeText(std::string_view text, bool utf8, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '^' && i + 1 < text.size()) {
            unsigned char n = static_cast<unsigned char>(text[i + 1]);
            if (n == ' ') {
                out.push_back('^');
                ++i;
                continue;
            }
            if (n >= '@' && n <= '_') {
                out.push_back(static_cast<char>(n - 64));
                ++i;
                continue;
            }
        }
        if (!utf8 || c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // A UTF-8 sequence; a malformed one keeps its bytes.
        const size_t length = AppendUtf8Char(text.substr(i), out);
        if (length == 0)
            out.push_back(static_cast<char>(c));
        else
            i += length - 1;
    }
}

Reader::Reader(const TkHooks& hooks) : hooks_(hooks) {}

Reader::~Reader() {
    Close();
}

void Reader::Close() {
    if (stream_) {
        void* s = stream_;
        stream_ = nullptr;
        hooks_.stream.close(s);
    }
    if (file_) {
        void* f = file_;
        file_ = nullptr;
        hooks_.file.close(f);
    }
    if (buffer_) {
        char* b = buffer_;
        buffer_ = nullptr;
        capacity_ = 0;
        hooks_.memory.free(b);
    }
    if (chunk_) {
        char* c = chunk_;
        chunk_ = nullptr;
        hooks_.memory.free(c);
    }
}

void Reader::Reserve(size_t bytes) {
    if (bytes <= capacity_) return;
    size_t capacity = capacity_ ? capacity_ : kFirstLine;
    while (capacity < bytes) capacity *= 2;
    char* grown = static_cast<char*>(hooks_.memory.allocate(capacity));
    if (!grown) throw kErrNoMemory;
    if (buffer_) {
        hooks_.memory.copyInto(grown, buffer_, capacity_);
        hooks_.memory.free(buffer_);
    }
    buffer_ = grown;
    capacity_ = capacity;
}

int Reader::Open(const char* path, bool useStream) {
    Close();
    kind_ = FileKind::Ascii;
    dwgVersion_.clear();
    line_ = 0;
    errorLine_ = 0;
    consumed_ = 0;
    chunkPos_ = chunkEnd_ = 0;
    chunkEof_ = false;
    skipLf_ = false;
    try {
        Reserve(kFirstLine);
    } catch (int e) {
        return e;
    }
    char head[32] = {};
    size_t got = 0;
    if (useStream) {
        stream_ = hooks_.stream.open(path);
        if (!stream_) {
            // Null for a missing file and for an empty one: the stdio open tells them apart.
            void* f = hooks_.file.open(path, "rb");
            if (!f) return kErrFileNotFound;
            hooks_.file.close(f);
            return kErrNotDrawing;
        }
        length_ = hooks_.stream.length(stream_);
        got = hooks_.stream.read(stream_, head, 1, sizeof head);
        hooks_.stream.seek(stream_, 0, 0);
    } else {
        file_ = hooks_.file.open(path, "rb");
        if (!file_) return kErrFileNotFound;
        if (hooks_.file.seek(file_, 0, SEEK_END) != 0) return kErrRead;
        length_ = hooks_.file.tell(file_);
        if (length_ < 0 || hooks_.file.seek(file_, 0, SEEK_SET) != 0) return kErrRead;
        chunk_ = static_cast<char*>(hooks_.memory.allocate(kChunk));
        if (!chunk_) return kErrNoMemory;
        if (!FillChunk()) return kErrRead;
        got = std::min(chunkEnd_, sizeof head);
        std::memcpy(head, chunk_, got);
    }
    if (got == 0) return kErrNotDrawing;
    std::string_view h(head, got);
    if (h.substr(0, 18) == "AutoCAD Binary DXF") {
        kind_ = FileKind::BinaryDxf;
    } else if (got >= 6 && h.substr(0, 2) == "AC" && h[2] >= '0' && h[2] <= '9' && h[3] >= '0' && h[3] <= '9' &&
               h[4] >= '0' && h[4] <= '9' && h[5] >= '0' && h[5] <= '9') {
        kind_ = FileKind::Dwg;
        dwgVersion_.assign(head, 6);
    }
    return 0;
}

bool Reader::FillChunk() {
    // Keeps what is left of the chunk, then reads on behind it.
    size_t left = chunkEnd_ - chunkPos_;
    if (left && chunkPos_) std::memmove(chunk_, chunk_ + chunkPos_, left);
    consumed_ += static_cast<int64_t>(chunkPos_);
    chunkPos_ = 0;
    chunkEnd_ = left;
    if (chunkEof_) return true;
    size_t n = hooks_.file.read(chunk_ + left, 1, kChunk - left, file_);
    if (n < kChunk - left) chunkEof_ = true;
    chunkEnd_ += n;
    return true;
}

void Reader::Append(const char* bytes, size_t n, size_t& len) {
    Reserve(len + n + 1);
    std::memcpy(buffer_ + len, bytes, n);
    len += n;
}

bool Reader::ReadLineFile(std::string_view& line) {
    size_t len = 0; // bytes gathered in the line buffer when a line spans chunks
    bool spanning = false;
    for (;;) {
        if (chunkPos_ == chunkEnd_) {
            if (chunkEof_) {
                if (!spanning) return false;
                line = std::string_view(buffer_, len);
                return true;
            }
            FillChunk();
            continue;
        }
        if (skipLf_) {
            // The LF of a CR LF pair (it may start the next chunk).
            skipLf_ = false;
            if (chunk_[chunkPos_] == '\n') {
                ++chunkPos_;
                continue;
            }
        }
        const char* begin = chunk_ + chunkPos_;
        const char* end = chunk_ + chunkEnd_;
        const char* lf = static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(end - begin)));
        const char* stop = lf ? lf : end;
        const char* cr = static_cast<const char*>(std::memchr(begin, '\r', static_cast<size_t>(stop - begin)));
        const char* eol = cr ? cr : lf;
        if (!eol) {
            // No line end in the chunk: move the line to the chunk's start and read on; a line longer
            // than a chunk gathers in the line buffer.
            if (!spanning && chunkPos_ > 0 && !chunkEof_) {
                FillChunk();
                continue;
            }
            Append(begin, static_cast<size_t>(end - begin), len);
            spanning = true;
            chunkPos_ = chunkEnd_;
            continue;
        }
        size_t n = static_cast<size_t>(eol - begin);
        chunkPos_ += n + 1;
        skipLf_ = *eol == '\r';
        if (!spanning) {
            line = std::string_view(begin, n);
            return true;
        }
        Append(begin, n, len);
        line = std::string_view(buffer_, len);
        return true;
    }
}

bool Reader::ReadLineStream(std::string_view& line) {
    size_t len = 0;
    bool any = false;
    for (;;) {
        if (capacity_ - len < 2) Reserve(capacity_ * 2);
        size_t room = capacity_ - len;
        if (!hooks_.stream.getLine(stream_, buffer_ + len, room)) break;
        any = true;
        size_t n = std::strlen(buffer_ + len);
        len += n;
        if (n > 0 && (buffer_[len - 1] == '\n' || buffer_[len - 1] == '\r')) {
            --len;
            break;
        }
        // A full buffer: the line goes on. A shorter piece without a line end: the file ended there,
        // or the line holds a NUL byte, which no DXF line has.
        if (n + 1 != room) {
            if (!hooks_.stream.endOfFile(stream_)) {
                errorLine_ = line_ + 1;
                throw kErrDxfSyntax;
            }
            break;
        }
    }
    if (!any) return false;
    line = std::string_view(buffer_, len);
    return true;
}

bool Reader::ReadLine(std::string_view& line) {
    bool got = stream_ ? ReadLineStream(line) : ReadLineFile(line);
    if (!got) return false;
    ++line_;
    if (std::memchr(line.data(), '\0', line.size())) {
        // No DXF line holds a NUL byte (and the read stream's lines end at one).
        errorLine_ = line_;
        throw kErrDxfSyntax;
    }
    return true;
}

int Reader::Next(Group& group) {
    try {
        std::string_view code;
        if (!ReadLine(code)) return 0;
        group.line = line_;
        code = Trim(code);
        int64_t value = 0;
        if (!ParseInt(code, value) || value < -32768 || value > 32767) {
            // A trailing empty line or blanks at the end of a file are no pair.
            if (code.empty()) {
                std::string_view rest;
                while (ReadLine(rest))
                    if (!Trim(rest).empty()) {
                        errorLine_ = group.line;
                        return kErrDxfSyntax;
                    }
                return 0;
            }
            errorLine_ = group.line;
            return kErrDxfSyntax;
        }
        group.code = static_cast<int>(value);
        std::string_view text;
        if (!ReadLine(text)) {
            errorLine_ = group.line;
            return kErrDxfSyntax;
        }
        group.value = text;
        return 1;
    } catch (int e) {
        if (e == kErrDxfSyntax && errorLine_ == 0) errorLine_ = line_;
        return e;
    }
}

int Reader::Percent() {
    if (length_ <= 0) return 0;
    int64_t at = stream_ ? hooks_.stream.tell(stream_) : consumed_ + static_cast<int64_t>(chunkPos_);
    if (at <= 0) return 0;
    if (at >= length_) return 100;
    return static_cast<int>(at * 100 / length_);
}

} // namespace dwgdb::dxf
