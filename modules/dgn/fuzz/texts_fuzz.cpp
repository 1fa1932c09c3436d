// The bridge's text conversions from arbitrary 8-bit and UTF-16 strings: frame texts within their
// budget, Unicode escapes within their count, value texts within their limits, whatever the buffer
// size; each result is a whole sequence of pieces (no escape cut in two) as long as it says.
#include "bridge/br2text.h"

#include "gx_fuzz.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every "\U+" in the text is followed by four hexadecimal digits.
bool EscapesWhole(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '\\' || i + 1 >= length || text[i + 1] != 'U') continue;
        if (i + 7 > length || text[i + 2] != '+') return false;
        for (size_t k = 3; k < 7; ++k)
            if (!std::isxdigit(static_cast<unsigned char>(text[i + k]))) return false;
    }
    return true;
}

void Check(bool ok, const char* what, const std::string& text) {
    if (!ok) gxfuzz::Finding(what, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gxfuzz::ByteReader reader(data, size);
    const uint8_t how = reader.Byte();
    const size_t rest = size ? size - 1 : 0;
    const uint8_t* bytes = size ? data + 1 : data;
    std::vector<char16_t> units(rest / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    // Narrow input: every byte widened (as a narrow string object gives its text).
    std::vector<char16_t> widened(bytes, bytes + rest);
    const std::vector<char16_t>& in = (how & 1) ? units : widened;
    // Buffers from one byte to beyond every limit.
    const size_t capacities[] = {1, 8, 22, 1025, 2049, 3000, static_cast<size_t>(how) * 13 + 1};
    std::vector<char> out(4096);
    for (size_t capacity : capacities) {
        out.assign(capacity + 1, '\x7f');
        const size_t n = br2text::FrameText(in.data(), in.size(), out.data(), capacity);
        const std::string frame(out.data(), n);
        Check(n < capacity && n <= br2text::kFrameBudget && out[n] == 0 && std::strlen(out.data()) == n,
              "frame length", frame);
        Check(EscapesWhole(out.data(), n), "frame escape cut", frame);
        Check(out[capacity] == '\x7f', "frame wrote past its buffer", frame);

        const size_t e = br2text::UnicodeEscapes(in.data(), in.size(), out.data(), capacity);
        Check(e % 7 == 0 && e / 7 <= br2text::kMaxEscapes && e < capacity && std::strlen(out.data()) == e,
              "escape count", std::string(out.data(), e));
        Check(EscapesWhole(out.data(), e), "escape cut", std::string(out.data(), e));

        const std::string narrow(reinterpret_cast<const char*>(bytes), rest);
        for (size_t limit : {br2text::kTextBytes, br2text::kAttribBytes, br2text::kNameBytes}) {
            const size_t c = br2text::CopyBytes(narrow.c_str(), limit, out.data(), capacity);
            Check(c <= limit && c < capacity && std::strlen(out.data()) == c &&
                      std::memcmp(out.data(), narrow.data(), c) == 0,
                  "copy", narrow);
        }
        Check(out[capacity] == '\x7f', "wrote past its buffer", frame);
    }
    // A frame that met fewer than seven separators ends in its closing ones.
    out.assign(2048, 0);
    const size_t n = br2text::FrameText(in.data(), in.size(), out.data(), out.size());
    size_t separators = 0;
    size_t first = 0;
    while (first < in.size() && (in[first] == u'[' || in[first] == u'|' || in[first] == u']'))
        ++first;
    for (size_t i = first; i < in.size(); ++i)
        if (in[i] == u'[' || in[i] == u'|' || in[i] == u']') ++separators;
    if (separators <= 6 && (n < 3 || std::memcmp(out.data() + n - 3, "%%v", 3) != 0))
        gxfuzz::Finding("frame without its closing separators", out.data());
    return 0;
}
