// The name a DGN level without a name of its own gets as a layer, and its number read back from such
// a name: the import names the layer, the V7 export gives the layer its level again.
#pragma once

#include <cstdio>
#include <cstring>

inline constexpr const char* kUnnamedLevelFormat = "Unnamed Level %ld";

// The level number of a layer named by kUnnamedLevelFormat with a level of a V7 file (0-63), else -1.
inline int UnnamedLevelNumber(const char* name) {
    static constexpr char kPrefix[] = "Unnamed Level ";
    constexpr size_t n = sizeof kPrefix - 1;
    if (!name || std::strncmp(name, kPrefix, n) != 0) return -1;
    const char* digits = name + n;
    int number = 0;
    int count = 0;
    for (; digits[count] >= '0' && digits[count] <= '9'; ++count) {
        number = number * 10 + (digits[count] - '0');
        if (number > 63) return -1;
    }
    // Exactly the digits the format writes: no sign, no leading zero, nothing after them.
    if (count == 0 || digits[count] != '\0' || (count > 1 && digits[0] == '0')) return -1;
    return number;
}
