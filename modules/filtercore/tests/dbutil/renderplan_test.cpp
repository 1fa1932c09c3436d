// The fit of a drawing's extents to an image and the plan of its bands.
#include "dbutil/dbapiadd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(RenderFit, TheShortSideGrowsAboutItsMiddleThenOnePercentMargins) {
    struct Case {
        double x1, y1, x2, y2, width, height;
        double fx1, fy1, fx2, fy2;
    } cases[] = {
        {0, 0, 100, 50, 200, 200, -1, -26, 101, 76},      // taller image: Y grows about 25
        {0, 0, 10, 100, 100, 100, -46, -1, 56, 101},       // wider image: X grows about 5
        {0, 0, 400, 300, 1600, 1200, -4, -3, 404, 303},    // same aspect: margins only
        {5, 5, 5, 5, 100, 100, 4.49, 4.49, 5.51, 5.51},    // one point: one unit about it
        {0, 2, 10, 2, 100, 50, -0.1, -0.55, 10.1, 4.55},   // a flat box takes the image's aspect
    };
    for (const Case& c : cases) {
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_TRUE(FitExtentsToPixels(x1, y1, x2, y2, c.width, c.height));
        EXPECT_NEAR(x1, c.fx1, 1e-9);
        EXPECT_NEAR(y1, c.fy1, 1e-9);
        EXPECT_NEAR(x2, c.fx2, 1e-9);
        EXPECT_NEAR(y2, c.fy2, 1e-9);
    }
}

TEST(RenderFit, RefusesSizesBelowOneAndValuesThatAreNotFinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x1, x2, width, height;
    } cases[] = {{0, 1, 0, 100}, {0, 1, 100, 0.5}, {0, 1, nan, 100}, {nan, 1, 100, 100}, {0, inf, 100, 100},
                 {-1.7e308, 1.7e308, 100, 100}};
    for (const Case& c : cases) {
        double x1 = c.x1, y1 = 0, x2 = c.x2, y2 = 1;
        EXPECT_FALSE(FitExtentsToPixels(x1, y1, x2, y2, c.width, c.height)) << c.x1 << ' ' << c.width;
        EXPECT_EQ(y2, 1);
    }
}

// The plan as the divisor loop makes it, one step at a time.
int NaivePlan(int64_t width, int64_t total, int64_t limit) {
    double divisor = 1.5;
    int64_t band = total;
    while (width * band > limit) {
        band = static_cast<int64_t>(static_cast<double>(total) / divisor);
        divisor += 1;
        if (band < 1) return 0;
    }
    return static_cast<int>(band);
}

TEST(RenderBands, HeightsFollowTheDivisorsAndNeverFallBelowARow) {
    struct Case {
        int64_t width, total, limit;
        int band;
        double divisor;
    } cases[] = {
        {100, 1000, 100000, 1000, 1.5}, // fits whole
        {100, 1000, 99999, 666, 2.5},   // total / 1.5
        {100, 1000, 50000, 400, 3.5},   // total / 2.5
        {100, 1000, 100, 1, 501.5},     // one row: total / 500.5
        {100, 1000, 99, 0, 0},          // a row wider than the limit
        {0, 1000, 1000, 0, 0},
        {100, 0, 1000, 0, 0},
        {50000, 50000, 16'000'000, 319, 157.5}, // products past 32 bits: total / 156.5
    };
    for (const Case& c : cases) {
        double divisor = 0;
        EXPECT_EQ(PlanBandHeight(c.width, c.total, c.limit, &divisor), c.band) << c.width << 'x' << c.total;
        if (c.band > 0) {
            EXPECT_EQ(divisor, c.divisor) << c.width << 'x' << c.total;
        }
    }
    for (int64_t width : {1, 7, 64, 333})
        for (int64_t total : {1, 2, 3, 10, 97, 1000, 4099})
            for (int64_t limit : {1, 5, 64, 100, 999, 5000, 100000})
                if (width <= limit) {
                    EXPECT_EQ(PlanBandHeight(width, total, limit, nullptr), NaivePlan(width, total, limit))
                        << width << ' ' << total << ' ' << limit;
                }
}

} // namespace
