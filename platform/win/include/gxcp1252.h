// Windows-1252, the ANSI code page, as UTF-16: the one table of the platform, header-only so that
// build tools without the platform's libraries read text as the platform does. The five bytes the
// page leaves undefined map to the C1 control of the same value, so every byte survives a round trip
// through UTF-16.
#pragma once

namespace gx {

inline constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The UTF-16 unit of a Windows-1252 byte.
inline char16_t Cp1252ToWide(unsigned char c) {
    return (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : char16_t(c);
}

// The Windows-1252 byte of a UTF-16 unit, -1 when the page has none.
inline int WideToCp1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return 0x80 + i;
    return -1;
}

} // namespace gx
