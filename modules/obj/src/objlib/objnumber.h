// Fixed-point decimal text of doubles, exact and fast: what printf's "%.<d>f" writes (the value
// rounded to d decimals, halfway cases to even), computed with integer arithmetic from the double's
// bits. The writer prints coordinates with it and vertex merging keys on the same rounding.
#pragma once

#include <cstdint>

namespace ObjLib {

// The longest text FormatFixed writes: a sign, 309 digits, a point and up to 48 decimals.
constexpr int kFixedTextMax = 360;

// |v| rounded to `decimals` (0 .. 17) places as whole + fraction / 10^decimals, halfway cases to an
// even last digit: false for a value that is not finite or of 2^64 and more.
bool RoundFixed(double v, int decimals, uint64_t* whole, uint64_t* fraction);

// Writes v as "%.<decimals>f" does (decimals 0 .. 17 directly, up to 48 through the C++ library) at
// `out`, which holds kFixedTextMax bytes; answers the end of the text.
char* FormatFixed(char* out, double v, int decimals);

} // namespace ObjLib
