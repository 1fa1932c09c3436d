// The C runtime's multibyte string functions over the ANSI page, and its case-insensitive comparison of
// wide strings. The page is Windows-1252, a
// single-byte page, so every character is one byte: the multibyte-aware steps of a caller run
// single-byte here.
#pragma once

#include "wintypes.h"

#include <cstddef>

extern "C" {

// The character before `current` (one byte back), or null when `current` is not after `start`.
GX_API unsigned char* _mbsdec(const unsigned char* start, const unsigned char* current);
// The last occurrence of character `c` in `str` (the terminator when c is 0), or null.
GX_API unsigned char* _mbsrchr(const unsigned char* str, unsigned int c);
// Copies at most `count` bytes of `src` and pads the rest of the `count` bytes with NULs, as strncpy
// does: a source of `count` bytes or more leaves `dest` unterminated. Answers `dest`.
GX_API unsigned char* _mbsnbcpy(unsigned char* dest, const unsigned char* src, size_t count);
// Compares case-insensitively (the page's letters folded to lower case): < 0, 0 or > 0.
GX_API int _mbsicmp(const unsigned char* a, const unsigned char* b);
// Compares UTF-16 strings case-insensitively (ASCII and Latin-1 letters folded to lower case): < 0, 0
// or > 0. A null string is an empty one.
GX_API int _wcsicmp(const char16_t* a, const char16_t* b);

// Character classes of one character of the page (a single byte): white space (tab, line feed,
// vertical tab, form feed, carriage return, space), an upper-case letter 'A' to 'Z', a digit '0' to
// '9'. Non-zero when it is of the class.
GX_API int _ismbcspace(unsigned int c);
GX_API int _ismbcupper(unsigned int c);
GX_API int _ismbcdigit(unsigned int c);

// The character after the one at `current` (one byte on), or null for null; the length in bytes of the
// character at `c` (1 on this page).
GX_API unsigned char* _mbsinc(const unsigned char* current);
GX_API size_t _mbclen(const unsigned char* c);

} // extern "C"
