// The multibyte string functions over the single-byte ANSI page.
#include "mbstring.h"
#include "internal.h"

#include <cstring>

extern "C" {

// Treats each byte of a multibyte string as one character, so stepping back or forward moves the
// pointer by one and the length of a character is 1. The two comparisons fold case unit by unit
// and return the difference of the first unequal pair, or 0 when both strings end together.
unsigned char* _mbsdec(const unsigned char* start, const unsigned char* current) {
    if (!start || !current || current <= start) return nullptr;
    return const_cast<unsigned char*>(current - 1);
}

unsigned char* _mbsrchr(const unsigned char* str, unsigned int c) {
    if (!str || c > 0xFF) return nullptr; // no character of the page is wider than a byte
    return reinterpret_cast<unsigned char*>(
        const_cast<char*>(std::strrchr(reinterpret_cast<const char*>(str), int(c & 0xFF))));
}

unsigned char* _mbsnbcpy(unsigned char* dest, const unsigned char* src, size_t count) {
    if (!dest || !src) return dest;
    // The strncpy rules hold: a short source is padded with NULs up to count, and a source of
    // count or more bytes leaves dest without a terminator.
    std::strncpy(reinterpret_cast<char*>(dest), reinterpret_cast<const char*>(src), count);
    return dest;
}

int _mbsicmp(const unsigned char* a, const unsigned char* b) {
    for (;; ++a, ++b) {
        const int x = gx::detail::FoldCase(char(*a)), y = gx::detail::FoldCase(char(*b));
        if (x != y || !x) return x - y;
    }
}

int _wcsicmp(const char16_t* a, const char16_t* b) {
    const auto fold = [](char16_t c) -> int {
        // 0xD7 is the multiplication sign amid the accented capitals and has no lower case.
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
        return c;
    };
    // A null string compares as an empty one.
    static const char16_t empty[] = u"";
    if (!a) a = empty;
    if (!b) b = empty;
    for (;; ++a, ++b) {
        const int x = fold(*a), y = fold(*b);
        if (x != y || !x) return x - y;
    }
}

int _ismbcspace(unsigned int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int _ismbcupper(unsigned int c) {
    return c >= 'A' && c <= 'Z';
}

int _ismbcdigit(unsigned int c) {
    return c >= '0' && c <= '9';
}

unsigned char* _mbsinc(const unsigned char* current) {
    return current ? const_cast<unsigned char*>(current + 1) : nullptr;
}

size_t _mbclen(const unsigned char*) {
    return 1;
}

} // extern "C"
