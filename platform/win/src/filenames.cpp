// File names between the file system's bytes and UTF-16, each byte that is no UTF-8 carried as one
// code unit of U+DC80..U+DCFF.
#include "gxfilenames.h"

namespace {

// The length of the well-formed UTF-8 character at the start of `bytes`; 0 when none starts there.
size_t Utf8SequenceLength(std::string_view bytes) {
    const auto at = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    const unsigned c = at(0);
    if (c < 0x80) return 1;
    size_t length = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c >= 0xE0 && c <= 0xEF) length = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4) length = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    if (at(1) < lo || at(1) > hi) return 0;
    for (size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    return length;
}

} // namespace

namespace gx {

std::string FileNameBytes(std::u16string_view name) {
    std::string bytes;
    size_t run = 0; // start of the text not yet converted
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
            ++i; // a pair: one character
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            bytes += WideToUtf8(name.substr(run, i - run));
            bytes += char(c - 0xDC00);
            run = i + 1;
        }
    }
    return bytes + WideToUtf8(name.substr(run));
}

std::u16string FileNameWide(std::string_view bytes) {
    std::u16string wide;
    wide.reserve(bytes.size());
    size_t run = 0;
    for (size_t i = 0; i < bytes.size();) {
        if (const size_t length = Utf8SequenceLength(bytes.substr(i)); length > 0) {
            i += length;
            continue;
        }
        wide += Utf8ToWide(bytes.substr(run, i - run));
        wide += char16_t(0xDC00 + static_cast<unsigned char>(bytes[i]));
        run = ++i;
    }
    return wide + Utf8ToWide(bytes.substr(run));
}

} // namespace gx
