// The exact fixed-point text of doubles against the C library's printf, and vertex merging against
// the text the writer gives each coordinate.
#include "objfixture.h"
#include "objnumber.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace objtest {
namespace {

using namespace ObjLib;

std::string Printf(double v, int decimals) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

std::string Formatted(double v, int decimals) {
    char buffer[kFixedTextMax];
    return std::string(buffer, FormatFixed(buffer, v, decimals));
}

// Values that test every branch of the rounding: random bit patterns over the whole range, denormals,
// values halfway between two texts of `decimals` places and their neighbours, values about 2^64.
std::vector<double> Values(int decimals, std::mt19937_64& random) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> out = {0.0, -0.0, 1.0, -1.0, 0.5, 1e-300, -1e-300, 5e-324, -5e-324,
                               std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                               18446744073709551616.0, 18446744073709549568.0, 9223372036854775808.0,
                               1e19, 9999999999999999999.0, 1e-17, 5e-17, 4.9999999999999996e-17, 0.05,
                               0.95, 9.5, 99.5, 0.125, 0.375, 2.5, 3.5, inf, -inf};
    for (int i = 0; i < 6000; ++i)
        out.push_back(std::bit_cast<double>(random())); // all exponents, NaN among them
    for (int i = 0; i < 1000; ++i)
        out.push_back(std::bit_cast<double>(random() & ((1ull << 52) - 1)) * (i % 2 ? -1 : 1)); // denormals
    for (int i = 0; i < 3000; ++i) {
        // Below 2^20 with every fraction bit: the coordinates of drawings.
        const double m = std::bit_cast<double>((random() >> 12) | 0x3FF0000000000000ull) - 1.0;
        out.push_back(std::ldexp(m, static_cast<int>(random() % 44) - 23) * (i % 2 ? -1 : 1));
    }
    for (int i = 0; i < 3000; ++i) {
        // Halfway: an odd multiple of 2^-(decimals + 1), on whole parts of any size below 2^52.
        const double unit = std::ldexp(1.0, -(decimals + 1));
        const double whole = std::ldexp(static_cast<double>(random() % 1000003), static_cast<int>(random() % 30));
        const double tie = whole + static_cast<double>(2 * (random() % 4096) + 1) * unit;
        for (double v : {tie, std::nextafter(tie, inf), std::nextafter(tie, -inf)})
            out.push_back(i % 2 ? -v : v);
    }
    for (double v = 18446744073709551616.0, i = 0; i < 40; ++i) { // about 2^64, both sides
        out.push_back(v);
        out.push_back(-v);
        v = std::nextafter(v, i < 20 ? inf : 0.0);
        if (i == 19) v = 18446744073709551616.0;
    }
    return out;
}

TEST(ObjNumber, FixedTextIsPrintfs) {
    std::mt19937_64 random(1234);
    for (int decimals = 0; decimals <= 17; ++decimals)
        for (double v : Values(decimals, random))
            ASSERT_EQ(Formatted(v, decimals), Printf(v, decimals))
                << "decimals " << decimals << ", bits " << std::hex << std::bit_cast<uint64_t>(v);
    // Beyond 17 places the C++ library writes it, still as printf does.
    for (double v : {0.1, -2.5e-30, 1e300})
        EXPECT_EQ(Formatted(v, 40), Printf(v, 40));
}

TEST(ObjNumber, RoundingIsExactForEveryPart) {
    struct Case {
        double value;
        int decimals;
        uint64_t whole, fraction;
        bool ok;
    } cases[] = {
        {std::ldexp(1.0, -17), 16, 0, 76293945312ull, true},       // 76293945312.5: down to even
        {std::ldexp(3.0, -17), 16, 0, 228881835938ull, true},      // 228881835937.5: up to even
        {0.5, 0, 0, 0, true},                                      // halfway to 0 and 1: even
        {1.5, 0, 2, 0, true},                                      //
        {2.5, 0, 2, 0, true},                                      //
        {0.9999999999999999, 16, 0, 9999999999999999ull, true},    //
        {0.99999999999999999, 15, 1, 0, true},                     // carried into the whole part
        {-7.25, 1, 7, 2, true},                                    // the magnitude; 72.5 to even
        {18446744073709549568.0, 3, 18446744073709549568ull, 0, true},
        {18446744073709551616.0, 3, 0, 0, false},                  // 2^64
        {std::numeric_limits<double>::infinity(), 3, 0, 0, false}, //
        {std::nan(""), 3, 0, 0, false},                            //
        {5e-324, 17, 0, 0, true},                                  //
        {0.5, 18, 0, 0, false},                                    // more places than handled
    };
    for (const Case& c : cases) {
        uint64_t whole = 99, fraction = 99;
        ASSERT_EQ(RoundFixed(c.value, c.decimals, &whole, &fraction), c.ok) << c.value;
        if (!c.ok) continue;
        EXPECT_EQ(whole, c.whole) << c.value;
        EXPECT_EQ(fraction, c.fraction) << c.value;
    }
}

// The text a coordinate's key stands for: "0" up to 1e-6 in magnitude, else "%.16f".
std::string KeyText(double v) {
    return std::fabs(v) > 1e-6 ? Printf(v, 16) : "0";
}

TEST(ObjNumber, VerticesMergeWhenTheirTextsAgree) {
    // Pairs of values: a value and a neighbour some units in the last place away, or a value and one
    // that differs in its sign or is the same number written otherwise.
    std::mt19937_64 random(99);
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::pair<double, double>> pairs = {
        {0.0, -0.0},
        {1e-6, -1e-6},
        {1e-6, std::nextafter(1e-6, inf)},
        {std::nextafter(1e-6, inf), std::nextafter(std::nextafter(1e-6, inf), inf)},
        {0.3, 0.30000000000000004},
        {0.3, -0.3},
        {0.9999999999999999, 1.0},
        {1.0, 1.0000000000000002},
        {inf, inf},
        {inf, -inf},
        {5e-324, 0.0},
        {std::ldexp(1.0, -17), std::nextafter(std::ldexp(1.0, -17), inf)},
        {std::ldexp(1.0, -17), std::nextafter(std::ldexp(1.0, -17), 0.0)},
        {std::ldexp(3.0, -17), std::nextafter(std::ldexp(3.0, -17), inf)},
    };
    for (int i = 0; i < 20000; ++i) {
        double a;
        switch (i % 4) {
        case 0: // below 1: 16 decimals tell apart fewer values than a double holds
            a = std::ldexp(std::bit_cast<double>((random() >> 12) | 0x3FF0000000000000ull) - 1.0, -static_cast<int>(random() % 22));
            break;
        case 1: // halfway cases of the 16th decimal
            a = static_cast<double>(2 * (random() % 65536) + 1) * std::ldexp(1.0, -17);
            break;
        case 2:
            a = std::bit_cast<double>(random());
            break;
        default: // about the limits 1e-6 and 1
            a = (random() % 2 ? 1e-6 : 1.0) * (1.0 + static_cast<double>(static_cast<int>(random() % 41) - 20) * 1e-16);
            break;
        }
        if (random() % 2) a = -a;
        double b = a;
        for (int steps = static_cast<int>(random() % 4); steps > 0; --steps)
            b = std::nextafter(b, random() % 2 ? inf : -inf);
        pairs.emplace_back(a, b);
    }
    CObjDB db;
    for (const auto& [a, b] : pairs) {
        db.NewVertex(a, 0.5, 1.0, 1.0);
        db.NewVertex(b, 0.5, 1.0, 1.0);
        // The same pair in y and in the weight.
        db.NewVertex(0.5, a, 1.0, a);
        db.NewVertex(0.5, b, 1.0, b);
    }
    db.MergeVertices();
    int n = 1;
    for (const auto& [a, b] : pairs) {
        const bool same = !std::isnan(a) && !std::isnan(b) && KeyText(a) == KeyText(b);
        EXPECT_EQ(db.Vertex(n).index == db.Vertex(n + 1).index, same) << KeyText(a) << " " << KeyText(b);
        EXPECT_EQ(db.Vertex(n + 2).index == db.Vertex(n + 3).index, same) << KeyText(a) << " " << KeyText(b);
        EXPECT_TRUE(!same || db.Vertex(n + 1).emitted); // a number of the first's: no line of its own
        n += 4;
    }
}

} // namespace
} // namespace objtest
