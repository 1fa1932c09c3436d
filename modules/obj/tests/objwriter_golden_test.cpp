// The writer's bytes and the merging of vertices on values that are hard to print: halfway cases of
// the 16th decimal, neighbours a unit in the last place apart, -0.0, the 1e-6 limit of "0", denormals,
// numbers of hundreds of digits, infinities and NaN, random bit patterns. The file written must stay
// byte for byte what data/awkward.obj holds.
#include "objfixture.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace objtest {
namespace {

using namespace ObjLib;

// The awkward values: each is also followed by its neighbours, so that both merging and printing meet
// values whose 16 decimals agree or differ by one.
std::vector<double> AwkwardValues() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> base = {
        0.0, -0.0, 1e-6, -1e-6, 1e-7, 1.0000000000000002e-6, 0.3, 0.30000000000000004, 0.1, 0.7, 0.5,
        1.0, 0.9999999999999999, 1.0000000000000002, 2.5, 123456.789, -98765.4321, 1e15, 1e16, 1e17,
        1e20, 1e22, 1e23, 18446744073709551616.0, 18446744073709549568.0, 9007199254740993.0, 1e300,
        -1.7976931348623157e308, 4.9406564584124654e-324, -2.2250738585072014e-308, 1e-320, inf, -inf,
        std::nan(""), -std::nan(""),
        // Exactly halfway between two 16-decimal texts: odd multiples of 2^-17.
        std::ldexp(1.0, -17), std::ldexp(3.0, -17), std::ldexp(5.0, -17), std::ldexp(12345.0, -17),
        std::ldexp(131071.0, -17), 1.0 + std::ldexp(1.0, -17), 2.0 + std::ldexp(3.0, -17),
        -(1.0 + std::ldexp(5.0, -17)), 1000.0 + std::ldexp(7.0, -17),
        // Halfway for 17 decimals (the surface's ranges): odd multiples of 2^-18.
        std::ldexp(1.0, -18), std::ldexp(7.0, -18), 0.5 + std::ldexp(1.0, -18),
    };
    std::mt19937_64 random(20261212);
    for (int i = 0; i < 40; ++i) // every exponent
        base.push_back(std::bit_cast<double>(random()));
    for (int i = 0; i < 40; ++i) { // below 1, where 16 decimals hold fewer digits than a double
        const double m = std::bit_cast<double>((random() >> 12) | 0x3FF0000000000000ull) - 1.0;
        base.push_back(std::ldexp(m, -static_cast<int>(random() % 22)));
    }
    for (int i = 0; i < 20; ++i)
        base.push_back(static_cast<double>(static_cast<int64_t>(random() % 2000001) - 1000000) / 1024.0);
    std::vector<double> out;
    for (double v : base) {
        out.push_back(v);
        if (std::isfinite(v)) {
            out.push_back(std::nextafter(v, inf));
            out.push_back(std::nextafter(v, -inf));
        }
    }
    return out;
}

TEST_F(ObjTest, AwkwardValuesAreWrittenAsBefore) {
    const std::vector<double> values = AwkwardValues();
    const size_t n = values.size();
    CObjDB db;
    db.AddGroup("Mesh");
    // Triangles over the values in three orders: many vertices meet again, some only once.
    for (size_t i = 0; i < n; ++i) {
        const double xyz[] = {values[i], values[(i + 1) % n], values[(i + 2) % n],
                              values[(i + 1) % n], values[(i + 2) % n], values[(i + 3) % n],
                              values[i], values[(i + 1) % n], values[(i + 2) % n]};
        db.AddFace(xyz, 3);
    }
    db.AddGroup("Line");
    std::vector<double> line;
    for (size_t i = 0; i < n; ++i)
        line.insert(line.end(), {values[i], 0.0, values[n - 1 - i]});
    db.AddLine(line.data(), static_cast<int>(n));
    db.AddPoint(values[5], values[6], values[7]);
    // A rational curve: its weights and knots are the values.
    db.AddGroup("Curve");
    std::vector<double> weights(values.begin(), values.begin() + 12);
    std::vector<double> knots(values.begin() + 12, values.begin() + 27);
    db.AddCurve(line.data(), 12, 1, weights.data(), 2, knots.data(), static_cast<int>(knots.size()), values[3],
                values[40], 0);
    // A surface whose ranges, knots and trimming curves take the values too.
    db.AddGroup("Surface");
    std::vector<int> outer;
    for (size_t i = 0; i + 4 <= 40; i += 4) {
        const double uv[] = {values[i], values[i + 1], values[i + 2], values[i + 3]};
        const double w[] = {values[i + 50], 1.0};
        const double k[] = {values[i], values[i], values[i + 60], values[i + 60]};
        outer.push_back(db.AddParamCurve(1, 1, 2, uv, w, 4, k, static_cast<int>(i % 8 == 0)));
    }
    std::vector<double> grid;
    std::vector<double> gridWeights;
    for (size_t i = 0; i < 9; ++i) {
        grid.insert(grid.end(), {values[70 + i], values[80 + i], values[90 + i]});
        gridWeights.push_back(values[100 + i]);
    }
    const double ku[] = {0, 0, values[45], 1, 1}, kv[] = {values[47], values[47], values[48], 2, 2};
    db.AddSurface(grid.data(), gridWeights.data(), 3, 3, 1, 1, 1, values[41], values[42], values[43],
                  values[44], ku, 5, kv, 5, outer.data(), static_cast<int>(outer.size()), nullptr, 0);
    db.MergeVertices();
    ASSERT_EQ(db.Write(File("awkward.obj").c_str()), 0);
    const std::string written = ReadFile(File("awkward.obj"));
    const std::string golden = ReadFile(std::string(GX_TEST_DATA_DIR) + "/awkward.obj");
    EXPECT_EQ(written.size(), golden.size());
    // The first line that differs, for a readable failure.
    size_t at = 0;
    while (at < written.size() && at < golden.size() && written[at] == golden[at])
        ++at;
    if (at < written.size() || at < golden.size()) {
        const size_t from = written.rfind('\n', at) == std::string::npos ? 0 : written.rfind('\n', at) + 1;
        ADD_FAILURE() << "written differs at byte " << at << ":\n  written " << written.substr(from, 120)
                      << "\n  golden  " << golden.substr(from, 120);
    }
}

} // namespace
} // namespace objtest
