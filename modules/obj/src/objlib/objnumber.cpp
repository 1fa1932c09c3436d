#include "objnumber.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace ObjLib {

namespace {

using u128 = unsigned __int128;

constexpr uint64_t kPowers10[] = {1ull,
                                  10ull,
                                  100ull,
                                  1000ull,
                                  10000ull,
                                  100000ull,
                                  1000000ull,
                                  10000000ull,
                                  100000000ull,
                                  1000000000ull,
                                  10000000000ull,
                                  100000000000ull,
                                  1000000000000ull,
                                  10000000000000ull,
                                  100000000000000ull,
                                  1000000000000000ull,
                                  10000000000000000ull,
                                  100000000000000000ull};

// "00" .. "99".
constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                          "8081828384858687888990919293949596979899";

// Writes the `count` last decimal digits of n, leading zeros included, ending at `end`.
void DigitsBackwards(char* end, uint64_t n, int count) {
    while (count >= 2) {
        const unsigned pair = static_cast<unsigned>(n % 100);
        n /= 100;
        end -= 2;
        std::memcpy(end, kPairs + 2 * pair, 2);
        count -= 2;
    }
    if (count) *--end = static_cast<char>('0' + n % 10);
}

} // namespace

bool RoundFixed(double v, int decimals, uint64_t* whole, uint64_t* fraction) {
    if (decimals < 0 || decimals > 17) return false;
    const uint64_t bits = std::bit_cast<uint64_t>(v) & ~(1ull << 63);
    const int biased = static_cast<int>(bits >> 52);
    if (biased == 0x7FF) return false; // infinite or NaN
    const uint64_t field = bits & ((1ull << 52) - 1);
    // v = mantissa * 2^exponent
    const uint64_t mantissa = biased ? field | (1ull << 52) : field;
    const int exponent = biased ? biased - 1075 : -1074;
    if (exponent >= 0) {
        if (exponent > 11) return false; // 2^64 and more (a normal mantissa has bit 52 set)
        *whole = mantissa << exponent;
        *fraction = 0;
        return true;
    }
    const int k = -exponent; // v = mantissa / 2^k, k >= 1
    uint64_t w = 0, f = mantissa;
    if (k < 64) {
        w = mantissa >> k;
        f = mantissa & ((1ull << k) - 1);
    }
    // The fraction f / 2^k in units of 10^-decimals: f * 10^decimals / 2^k, rounded. The product is
    // below 2^110; from k = 128 on it is below half a unit.
    const uint64_t scale = kPowers10[decimals];
    uint64_t q = 0;
    if (k < 128) {
        const u128 p = static_cast<u128>(f) * scale;
        const u128 quotient = p >> k;
        const u128 rest = p - (quotient << k);
        const u128 half = static_cast<u128>(1) << (k - 1);
        q = static_cast<uint64_t>(quotient);
        // The last digit written: the fraction's, or the whole part's without decimals.
        const bool odd = ((decimals > 0 ? q : w) & 1) != 0;
        if (rest > half || (rest == half && odd)) ++q;
        if (q == scale) {
            ++w;
            q = 0;
        }
    }
    *whole = w;
    *fraction = q;
    return true;
}

char* FormatFixed(char* out, double v, int decimals) {
    uint64_t whole = 0, fraction = 0;
    if (!RoundFixed(v, decimals, &whole, &fraction))
        return std::to_chars(out, out + kFixedTextMax, v, std::chars_format::fixed, decimals).ptr;
    if (std::signbit(v)) *out++ = '-';
    int digits = 1;
    for (uint64_t rest = whole; rest >= 10; rest /= 10)
        ++digits;
    DigitsBackwards(out + digits, whole, digits);
    out += digits;
    if (decimals > 0) {
        *out++ = '.';
        DigitsBackwards(out + decimals, fraction, decimals);
        out += decimals;
    }
    return out;
}

} // namespace ObjLib
