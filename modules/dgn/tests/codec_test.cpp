#include "dgntest.h"

#include "v7/isffcodec.h"

#include <cmath>
#include <cstring>

#ifdef DGN_HAVE_RAPIDCHECK
#include <rapidcheck/gtest.h>
#endif

namespace {

using namespace dgntest;

TEST(Codecs, LongNativeAndRangeEncodings) {
    Writer w;
    w.out.WriteIsffLong(0x01020304);
    w.out.WriteNativeLong(0x01020304);
    w.out.WriteRangeLong(0);
    w.out.WriteRangeLong(-1);
    w.out.WriteIsffLong(-2);
    Bytes bytes = w.Bytes_();
    EXPECT_EQ(Hex(bytes), "02 01 04 03 04 03 02 01 00 80 00 00 FF 7F FF FF FF FF FE FF");
    Reader r(bytes);
    EXPECT_EQ(r.in.ReadIsffLong(), 0x01020304);
    EXPECT_EQ(r.in.ReadNativeLong(), 0x01020304);
    EXPECT_EQ(r.in.ReadRangeLong(), 0);
    EXPECT_EQ(r.in.ReadRangeLong(), -1);
    EXPECT_EQ(r.in.ReadIsffLong(), -2);
}

TEST(Codecs, DFloatBytes) {
    struct Case {
        double value;
        const char* hex;
    };
    const Case cases[] = {
        {1.0, "80 40 00 00 00 00 00 00"},  {-1.0, "80 C0 00 00 00 00 00 00"}, {0.5, "00 40 00 00 00 00 00 00"},
        {1e-7, "00 00 00 00 00 00 00 00"}, {-1e-7, "00 00 00 00 00 00 00 00"}, {0.0, "00 00 00 00 00 00 00 00"},
        {3.0, "40 41 00 00 00 00 00 00"},  {1000.0, "7A 45 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        unsigned char b[8];
        EncodeDFloat(c.value, b);
        EXPECT_EQ(Hex(Bytes(b, b + 8)), c.hex) << c.value;
        EXPECT_EQ(DecodeDFloat(b), std::fabs(c.value) <= 1e-7 ? 0.0 : c.value);
    }
    unsigned char b[8];
    EncodeDFloat(2e-7, b);
    EXPECT_NE(Hex(Bytes(b, b + 8)), "00 00 00 00 00 00 00 00");
    EXPECT_EQ(DecodeDFloat(b), 2e-7);
    // Sign set with exponent 128: -0.5.
    Bytes minusHalf = HexBytes("00 C0 00 00 00 00 00 00");
    EXPECT_EQ(DecodeDFloat(minusHalf.data()), -0.5);
    // The 56-bit fraction is rounded to the nearest double.
    Bytes fine = HexBytes("80 40 00 00 00 00 FF 00");
    EXPECT_EQ(DecodeDFloat(fine.data()), 1.0 + std::ldexp(255.0, -55));
}

TEST(Codecs, DFloatRefusesWhatHasNoForm) {
    unsigned char b[8];
    for (double v : {0x1p127, -0x1p127, 1e300, HUGE_VAL, std::nan("")})
        EXPECT_EQ(FilterCode([&] { EncodeDFloat(v, b); }), FILTER_ERR_VALUE) << v;
    EXPECT_EQ(FilterCode([&] { EncodeDFloat(std::nextafter(0x1p127, 0), b); }), 0);
}

#ifdef DGN_HAVE_RAPIDCHECK
RC_GTEST_PROP(Codecs, EveryDoubleInRangeSurvivesItsDFloat, ()) {
    // Any sign, exponent of the range and 52 fraction bits.
    const int exponent = *rc::gen::inRange(-24, 128);
    const uint64_t fraction = *rc::gen::arbitrary<uint64_t>() & ((uint64_t(1) << 52) - 1);
    const bool negative = *rc::gen::arbitrary<bool>();
    double x = std::ldexp(1.0 + std::ldexp(static_cast<double>(fraction), -52), exponent - 1);
    if (negative) x = -x;
    RC_PRE(std::fabs(x) > 1e-7 && std::fabs(x) < 0x1p127);
    unsigned char b[8];
    EncodeDFloat(x, b);
    RC_ASSERT(DecodeDFloat(b) == x);
}
#endif

TEST(Codecs, StoredIntegersGoBackToTheIntegerTheyCameFrom) {
    struct Case {
        double product;
        int32_t stored;
    };
    const Case cases[] = {
        {57.0 / 100 * 100, 57}, {0.0015 * 1000, 1}, {-2.5 * 1000, -2500}, {-0.9, 0},
        {1.9999, 1},            {2147483647.0, 2147483647}, {-2147483648.0, -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoredInteger(c.product), c.stored) << c.product;
    // Every integer read from a field and divided by the units comes back.
    for (int32_t n = -3000; n <= 3000; ++n)
        for (double uor : {100.0, 1000.0, 10000.0, 254.0})
            ASSERT_EQ(StoredInteger(n / uor, uor), n) << n << " / " << uor;
    // A point of a block moved by its insertion point and back: -4.98 + 5 is a little below 0.02.
    for (double uor : {100.0, 10000.0})
        EXPECT_EQ(StoredInteger(-4.98 + 5, uor), static_cast<int32_t>(0.02 * uor)) << uor;
    EXPECT_EQ(StoredInteger(12.99998), 12); // a real fraction is still cut
    for (double v : {2147483648.0, -2147483649.0, HUGE_VAL, std::nan("")})
        EXPECT_EQ(FilterCode([&] { StoredInteger(v); }), FILTER_ERR_VALUE) << v;
}

TEST(Codecs, ScaledDoublesComeBackExactly) {
    // A D-float written as design value x units is read so that writing it again gives the same.
    for (double design : {0.1, 1.2345678, 1e-3, 7.0 / 3, 123456.789, 0.3})
        for (double uor : {3.0, 10000.0, 254.0, 0.1, 304.8}) {
            double stored = design * uor;
            EXPECT_EQ(UnscaledDouble(stored, uor) * uor, stored) << design << " x " << uor;
        }
}

TEST(Codecs, QuaternionsOfRotationMatrices) {
    // 90 degrees about z: tz and tw tie at 2, tz is tested first.
    const double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    double q[4];
    MatrixToQuaternion(turn, q);
    EXPECT_NEAR(q[0], -std::sqrt(0.5), 1e-15);
    EXPECT_EQ(q[1], 0.0);
    EXPECT_EQ(q[2], 0.0);
    EXPECT_NEAR(q[3], std::sqrt(0.5), 1e-15);
    double back[9];
    QuaternionToMatrix(q[0], q[1], q[2], q[3], back);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(back[i], turn[i]) << i; // snapped to exact units

    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    MatrixToQuaternion(identity, q);
    EXPECT_EQ(q[0], 1.0);
    // The written quaternion fields.
    Writer w(1);
    CIsffRotation rotation;
    w.out.WriteRotation(rotation);
    std::copy(turn, turn + 9, rotation.m);
    w.out.WriteRotation(rotation);
    Reader r(w.Bytes_(), 1);
    EXPECT_EQ(r.in.ReadIsffLong(), 2147483647);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.in.ReadIsffLong(), 0);
    EXPECT_EQ(r.in.ReadIsffLong(), static_cast<int32_t>(-std::sqrt(0.5) * 2147483647));
    EXPECT_EQ(r.in.ReadIsffLong(), 0);
    EXPECT_EQ(r.in.ReadIsffLong(), 0);
    EXPECT_EQ(r.in.ReadIsffLong(), static_cast<int32_t>(std::sqrt(0.5) * 2147483647));
    // Half a turn about x: tx wins, and z < 0 never occurs there.
    const double halfTurnX[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    MatrixToQuaternion(halfTurnX, q);
    EXPECT_EQ(q[1], 1.0);
    EXPECT_EQ(SnapUnit(1 + 1e-10), 1.0);
    EXPECT_EQ(SnapUnit(-1 - 1e-10), -1.0);
    EXPECT_EQ(SnapUnit(1e-10), 0.0);
    EXPECT_EQ(SnapUnit(0.5), 0.5);
}

TEST(Codecs, DimensionAccuracyCodes) {
    struct Case {
        double value;
        unsigned char code;
        double readBack;
    };
    const Case cases[] = {{2.0, 0, 1},         {0.5, 129, 0.1},        {0.005, 132, 0.001},
                          {0.01, 130, 0.01},   {0.0001, 136, 0.0001},  {0.00005, 144, 0.00001},
                          {1e-6, 160, 1e-6},   {1e-7, 192, 1e-7},      {1e-9, 128, 1e-8}};
    for (const Case& c : cases) {
        EXPECT_EQ(AccuracyToCode(c.value), c.code) << c.value;
        EXPECT_EQ(CodeToAccuracy(c.code), c.readBack) << int(c.code);
    }
    for (unsigned char fraction : {1, 2, 4, 8, 16, 32})
        EXPECT_EQ(CodeToAccuracy(fraction), 0.0);
    EXPECT_EQ(CodeToAccuracy(7), 1.0);
}

} // namespace
