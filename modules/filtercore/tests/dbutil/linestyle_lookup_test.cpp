// Line styles found by pattern: the lookup answers what a walk of the whole table answers, however the
// table grows.
#include "dbutil/dbapiadd.h"
#include "dbutil/hostnumeric.h"
#include "hostfixture.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The walk: the first style of exactly the pattern; else the first of the same pattern up to one
// positive factor (the host's tolerance between the ratios, near-zero values only against near-zero
// ones).
LONG WalkFind(TableStruct* table, const std::vector<double>& wanted, double* scale) {
    // Each pass walks the whole table, so an exact style late in the table still beats a scaled
    // match that comes before it.
    const int count = static_cast<int>(wanted.size());
    double style[kMaxLineStyleItems];
    for (int pass = 0; pass < 2; ++pass) {
        HostPosition position = 0;
        for (LONG id = TableEntryFirst(table, &position); id; id = TableEntryNext(table, &position)) {
            if (LineStyleGetDLItems(table, id) != count) continue;
            if (count > 0 && LineStyleGetPattern(table, id, style, kMaxLineStyleItems) != count) continue;
            bool match = true, haveRatio = false;
            double ratio = 1.0;
            for (int i = 0; i < count && match; ++i) {
                if (pass == 0) {
                    // Plain equality without tolerance, so a pattern holding NaN never matches
                    // here, not even itself.
                    match = wanted[i] == style[i];
                    continue;
                }
                // Near-zero pairs are skipped before any division and set no ratio. For example
                // {5e-9, 2.0} against {5e-8, 1.0} takes its factor 2 from the second item alone.
                const bool wz = IsNearZero(wanted[i]), sz = IsNearZero(style[i]);
                if (wz && sz) continue;
                if (wz != sz) {
                    match = false;
                    continue;
                }
                const double r = wanted[i] / style[i];
                if (!haveRatio) {
                    // The first usable pair fixes the factor. A negative one would swap dashes and
                    // gaps, and a NaN, as from inf / inf, also fails this comparison.
                    match = r > 0.0;
                    ratio = r;
                    haveRatio = true;
                } else {
                    match = DoublesEqual(r, ratio) != 0;
                }
            }
            // When every pair was near zero no ratio exists, and the style is taken at scale 1.
            if (match) {
                *scale = pass == 0 ? 1.0 : (haveRatio ? ratio : 1.0);
                return id;
            }
        }
    }
    return 0;
}

// Expect runs the walk and the lookup on the same table and compares them; Add grows that table
// between calls, so an answer that was right for a smaller table may no longer do.
class LineStyleLookupTest : public DrawingTest {
protected:
    void Expect(const std::vector<double>& wanted) {
        TableStruct* table = LineStyleGetHandle(drawing_);
        double walkScale = -1, findScale = -1;
        const LONG walk = WalkFind(table, wanted, &walkScale);
        const LONG found =
            FindLineStyleByPattern(table, static_cast<int>(wanted.size()), wanted.data(), &findScale);
        ASSERT_EQ(found, walk) << Describe(wanted);
        // The scale is compared only on a match, and then bit for bit, so the lookup has to arrive
        // at the very ratio the walk does: that of the first pair not near zero.
        if (walk) {
            EXPECT_EQ(findScale, walkScale) << Describe(wanted);
        }
    }
    static std::string Describe(const std::vector<double>& v) {
        // std::to_string prints six decimals, so tiny values such as 1e-12 show up as 0.000000 in
        // a failure message.
        std::string s = "(";
        for (double d : v)
            s += std::to_string(d) + " ";
        return s + ")";
    }
    void Add(const std::vector<double>& pattern) {
        // The running number gives each added style its own name, even when its pattern repeats an
        // earlier one.
        LineStyleNew(LineStyleGetHandle(drawing_), ("S" + std::to_string(++made_)).c_str(), 0, 1,
                     static_cast<int>(pattern.size()), pattern.data());
    }
    int made_ = 0;
};

TEST_F(LineStyleLookupTest, EdgesOfTheFactorMatch) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // Styles whose matches need care: exact ones later than scaled ones, tiny and huge factors, zeros,
    // values that are no numbers.
    const std::vector<std::vector<double>> styles = {
        {1.0, -0.5},
        {0.5, -0.25},
        {2.0, -1.0},
        {1e6, -1e6},
        {1e6, -2e6},
        {0.0, -0.25},
        {0.0, 0.0},
        {1.0, 0.0, -1.0},
        {1.0, -1.0},
        {nan, 1.0},
        {inf, -1.0},
        {1.0, inf},
        {3.0, -1.0, 2.0},
        {3.0, -1.0, 2.0},
        {5e-8, 1.0},
        {-1.0, 0.5},
        {1e-300, 1.0},
        {1e300, 1e-300},
        {1.0, -0.5 * (1 + 5e-11)},
    };
    const std::vector<std::vector<double>> queries = {
        {1.0, -0.5},
        {4.0, -2.0},
        {2e-6, -2e-6},
        {1e-6, -2e-6},
        {2e-6, -5e-6},
        {0.0, -1.0},
        {0.0, 0.0},
        {2.0, 0.0, -2.0},
        {nan, 2.0},
        {inf, -2.0},
        {inf, inf},
        {2.0, inf},
        {6.0, -2.0, 4.0},
        {1.0},
        {},
        {5e-9, 2.0},
        {1.0, -0.5 * (1 + 2e-10)},
        {2.0, -1.0 * (1 + 5e-11)},
        {-2.0, 1.0},
        {1e-12, 2e-12},
    };
    for (const auto& q : queries)
        Expect(q); // against the drawing's own styles only
    // All queries run again after every single style, so a style that changes the answer to an
    // earlier query is noticed at the step that added it.
    for (const auto& style : styles) {
        Add(style);
        for (const auto& q : queries)
            Expect(q);
    }
}

TEST_F(LineStyleLookupTest, RandomTablesAgreeWithTheWalk) {
    // The fixed seed makes each run draw the same sequence, so a failing step can be repeated.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> count(1, 4), pick(0, 9);
    std::uniform_real_distribution<double> value(0.05, 3.0);
    // The factors just above 1 make copies that are no longer exactly equal, so they must be found
    // as scaled matches and not reported at scale 1.
    const double factors[] = {1.0, 2.0, 0.5, 1e-4, 1e4, 1.0 + 1e-11, 1.0 + 1e-9, 7.25};
    std::vector<std::vector<double>> patterns;
    auto randomPattern = [&] {
        std::vector<double> p(static_cast<size_t>(count(random)));
        for (size_t i = 0; i < p.size(); ++i) {
            const int kind = pick(random);
            // Values are rounded to quarters between 0 and 3, with dashes at even places and gaps
            // at odd ones. So coarse a grid makes equal and proportional patterns turn up often.
            p[i] = kind == 0 ? 0.0 : (i % 2 ? -1 : 1) * std::round(value(random) * 4) / 4;
        }
        return p;
    };
    for (int step = 0; step < 400; ++step) {
        // New styles: fresh patterns and scaled copies of earlier ones.
        std::vector<double> p =
            patterns.empty() || pick(random) < 5 ? randomPattern() : patterns[random() % patterns.size()];
        // Scaled copies go back into the pool, so factors compound: 0.25 scaled by 1e-4 twice is
        // 2.5e-9, which then counts as near zero.
        if (pick(random) < 5) {
            const double f = factors[random() % std::size(factors)];
            for (double& v : p)
                v *= f;
        }
        patterns.push_back(p);
        Add(p);
        // Queries: known patterns, scaled, and fresh ones.
        for (int q = 0; q < 3; ++q) {
            // Query 0 is a known pattern as it stands, query 1 a known one scaled, and query 2 a
            // fresh one that may match nothing.
            std::vector<double> wanted = q == 2 ? randomPattern() : patterns[random() % patterns.size()];
            if (q == 1) {
                const double f = factors[random() % std::size(factors)];
                for (double& v : wanted)
                    v *= f;
            }
            Expect(wanted);
        }
    }
}

} // namespace
