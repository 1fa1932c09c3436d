/*
 * Converts numbers between their in-memory and stored forms: doubles to and from the eight-byte
 * D-float layout, scaled values to 32-bit integers, rotations between quaternion and matrix, and
 * accuracies to and from one-byte codes. The functions keep no state. Numbers that cannot be
 * stored raise an exception instead of being clipped, while tiny deviations are snapped to the
 * exact value they stand near.
 */
#include "v7/isffcodec.h"

#include "filtererror.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Throws a pointer, so a handler must catch the pointer type.
[[noreturn]] void ThrowIllegalValue() {
    throw new CExceptionKvw(FILTER_ERR_VALUE);
}

} // namespace

// The limit 2^127 keeps the exponent plus 128 within eight bits; magnitudes up to 1e-7 are stored
// as zero. For 1.0, frexp gives 0.5 and e = 1, so E is 129, b[1] is 0x40, b[0] is 0x80 and the
// rest are 0.
void EncodeDFloat(double x, unsigned char b[8]) {
    if (!std::isfinite(x) || std::fabs(x) >= 0x1p127) ThrowIllegalValue();
    if (std::fabs(x) <= 1e-7) {
        std::fill_n(b, 8, 0);
        return;
    }
    int e = 0;
    double m = std::frexp(x, &e); // 0.5 <= |m| < 1
    // 56 bits with the hidden one at bit 55; a double's 53 bits fit, so nothing is lost.
    uint64_t M = static_cast<uint64_t>(std::ldexp(std::fabs(m), 56));
    unsigned E = static_cast<unsigned>(e + 128);
    b[0] = static_cast<unsigned char>(((E & 1) << 7) | ((M >> 48) & 0x7F));
    b[1] = static_cast<unsigned char>((m < 0 ? 0x80 : 0) | ((E >> 1) & 0x7F));
    // Each 16-bit word is stored low byte first, but the words run from most to least significant,
    // hence the crossed indices.
    b[2] = static_cast<unsigned char>(M >> 32);
    b[3] = static_cast<unsigned char>(M >> 40);
    b[4] = static_cast<unsigned char>(M >> 16);
    b[5] = static_cast<unsigned char>(M >> 24);
    b[6] = static_cast<unsigned char>(M);
    b[7] = static_cast<unsigned char>(M >> 8);
}

double DecodeDFloat(const unsigned char b[8]) {
    unsigned E = (b[1] & 0x7Fu) * 2 + (b[0] >> 7);
    bool negative = (b[1] & 0x80) != 0;
    if (E == 0 && !negative) return 0.0;
    // The top mantissa bit is not stored, so 0x80 puts it back.
    uint64_t M = (static_cast<uint64_t>(b[0] | 0x80) << 48) | (static_cast<uint64_t>(b[3]) << 40) |
                 (static_cast<uint64_t>(b[2]) << 32) | (static_cast<uint64_t>(b[5]) << 24) |
                 (static_cast<uint64_t>(b[4]) << 16) | (static_cast<uint64_t>(b[7]) << 8) | b[6];
    // The integer converts with one rounding to nearest; the power of two scales exactly.
    double value = std::ldexp(static_cast<double>(M), static_cast<int>(E) - 128 - 56);
    return negative ? -value : value;
}

// Truncates toward zero unless the product is almost whole: 2.999999 becomes 3, but 2.9 becomes 2
// and -2.9 becomes -2. The range is tested after that step.
int32_t StoredInteger(double product) {
    if (!std::isfinite(product)) ThrowIllegalValue();
    double nearest = std::nearbyint(product);
    // A coordinate computed as a block's point plus its insertion point carries the rounding of the
    // larger operand: far more than an ulp of the product, far less than a unit.
    const double slack = std::max(1e-5, 4 * std::numeric_limits<double>::epsilon() * std::fabs(nearest));
    double stored = std::fabs(product - nearest) <= slack ? nearest : std::trunc(product);
    if (stored < -2147483648.0 || stored > 2147483647.0) ThrowIllegalValue();
    return static_cast<int32_t>(stored);
}

// Rounds where StoredInteger would truncate, so 2.9 becomes 3.
int32_t RoundedInteger(double product) {
    if (!std::isfinite(product)) ThrowIllegalValue();
    const double stored = std::nearbyint(product);
    if (stored < -2147483648.0 || stored > 2147483647.0) ThrowIllegalValue();
    return static_cast<int32_t>(stored);
}

// Looks for a quotient that multiplies back to exactly the stored value, trying the neighbouring
// doubles on either side. If none does, or the quotient is not finite, the plain quotient is
// returned.
double UnscaledDouble(double stored, double scale) {
    double y = stored / scale;
    if (y * scale == stored || !std::isfinite(y)) return y;
    for (double next : {std::nextafter(y, HUGE_VAL), std::nextafter(y, -HUGE_VAL)})
        if (next * scale == stored) return next;
    return y;
}

double SnapUnit(double v) {
    if (std::fabs(v) <= 1e-9) return 0.0;
    if (std::fabs(v - 1.0) <= 1e-9) return 1.0;
    if (std::fabs(v + 1.0) <= 1e-9) return -1.0;
    return v;
}

// The quaternion is not normalised, so its squared length scales the matrix. With w = z =
// sqrt(0.5), a quarter turn about z, row 0 is (0, 1, 0) and row 1 is (-1, 0, 0).
void QuaternionToMatrix(double w, double x, double y, double z, double m[9]) {
    m[0] = w * w + x * x - y * y - z * z;
    m[1] = 2 * (w * z + x * y);
    m[2] = 2 * (x * z - w * y);
    m[3] = 2 * (x * y - w * z);
    m[4] = w * w - x * x + y * y - z * z;
    m[5] = 2 * (w * x + y * z);
    m[6] = 2 * (x * z + w * y);
    m[7] = 2 * (y * z - w * x);
    m[8] = w * w - x * x - y * y + z * z;
    for (int i = 0; i < 9; ++i)
        m[i] = SnapUnit(m[i]);
}

void MatrixToQuaternion(const double m[9], double q[4]) {
    const double a = m[0], b = m[4], c = m[8];
    // Each term is four times the square of one component. They add up to 4, so the largest is at
    // least 1 and the divisors below are at least 2.
    const double tw = a + b + c + 1, tz = c - a - b + 1, ty = b - a - c + 1, tx = a - b - c + 1;
    const double t = std::max({tw, tz, ty, tx});
    double w = 1, x = 0, y = 0, z = 0;
    if (!(std::fabs(t) <= 1e-7)) {
        if (tx == t) {
            x = std::sqrt(tx / 4);
            y = (m[1] + m[3]) / (4 * x);
            z = (m[6] + m[2]) / (4 * x);
            w = (m[5] - m[7]) / (4 * x);
        } else if (ty == t) {
            y = std::sqrt(ty / 4);
            x = (m[1] + m[3]) / (4 * y);
            z = (m[5] + m[7]) / (4 * y);
            w = (m[6] - m[2]) / (4 * y);
        } else if (tz == t) {
            z = std::sqrt(tz / 4);
            x = (m[6] + m[2]) / (4 * z);
            y = (m[5] + m[7]) / (4 * z);
            w = (m[1] - m[3]) / (4 * z);
        } else {
            w = std::sqrt(tw / 4);
            x = (m[5] - m[7]) / (4 * w);
            y = (m[6] - m[2]) / (4 * w);
            z = (m[1] - m[3]) / (4 * w);
        }
        // A quaternion and its negative describe the same rotation; this settles on the one whose
        // z is not negative.
        if (z < 0) {
            w = -w;
            x = -x;
            y = -y;
            z = -z;
        }
    }
    q[0] = w;
    q[1] = x;
    q[2] = y;
    q[3] = z;
}

// Limits descend, so the first one reached wins: 0.05 gives 130, the code for 0.01. Values below
// 1e-7 give 128.
unsigned char AccuracyToCode(double value) {
    static const struct {
        double limit;
        unsigned char code;
    } table[] = {{1, 0}, {0.1, 129}, {0.01, 130}, {0.001, 132}, {0.0001, 136}, {0.00001, 144}, {1e-6, 160}, {1e-7, 192}};
    for (const auto& row : table)
        if (value >= row.limit) return row.code;
    return 128;
}

double CodeToAccuracy(unsigned char code) {
    switch (code) {
    case 1: case 2: case 4: case 8: case 16: case 32: return 0;
    case 128: return 1e-8;
    case 129: return 0.1;
    case 130: return 0.01;
    case 132: return 0.001;
    case 136: return 0.0001;
    case 144: return 0.00001;
    case 160: return 1e-6;
    case 192: return 1e-7;
    default: return 1;
    }
}
