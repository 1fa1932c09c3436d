// The edge search against plain loops over every edge: the same relations, crossing lists, point
// locations, traced loops and start points on random figures, degenerate ones included.
#include "regionanswers.h"
#include "regionfigures.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace regionbool;

// A contour of n points on a small integer grid: repeated points, zero-length and collinear edges,
// spikes and vertices on the other contour's edges are common.
Contour GridContour(std::mt19937_64& rng, int n, int span) {
    std::uniform_int_distribution<int> coordinate(-span, span);
    std::vector<regionfigures::Pt> points;
    for (int i = 0; i < n; ++i)
        points.push_back({double(coordinate(rng)), double(coordinate(rng))});
    return regionfigures::Loop(points);
}

void ExpectSameAnswers(const Contour& a, const Contour& b, double eps, const std::string& what) {
    for (const int32_t treeFrom : {1, 32}) {
        const regionanswers::PlainAndSearched r = regionanswers::AnswersBothWays(a, b, eps, treeFrom);
        ASSERT_EQ(r.plain, r.searched) << what << ", tree from " << treeFrom << " edges";
        EXPECT_EQ(r.plain.find("UNCLOSED"), std::string::npos) << what;
    }
}

TEST(RegionEdgeSearch, AnswersEqualPlainLoopsOnGridFigures) {
    std::mt19937_64 rng(20240611);
    for (int round = 0; round < 300; ++round) {
        const int span = round % 3 == 0 ? 3 : 8;
        const Contour a = GridContour(rng, 3 + round % 29, span), b = GridContour(rng, 3 + (round * 7) % 41, span);
        ExpectSameAnswers(a, b, round % 2 ? 1e-9 : 1e-7, "grid round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

TEST(RegionEdgeSearch, AnswersEqualPlainLoopsOnStarsAndCombs) {
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> offset(-0.6, 0.6);
    for (int round = 0; round < 20; ++round) {
        const int n = 40 + round * 20;
        const Contour a = regionfigures::RandomStar(rng, n, 0, 0, 1, 1.0 / 1024, 0.3, 0.1);
        const Contour b = regionfigures::RandomStar(rng, n / 2 + 3, offset(rng), offset(rng), 0.8, 1.0 / 1024, 0.2, 0.2);
        ExpectSameAnswers(a, b, 1e-7, "stars round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
    const Contour comb = regionfigures::Comb(40, 0, 0, 1, 10);
    ExpectSameAnswers(comb, regionfigures::Loop({{-1, 4}, {200, 4}, {200, 5}, {-1, 5}}), 1e-7, "comb and bar");
    ExpectSameAnswers(comb, regionfigures::Comb(40, 0.5, 5, 1, 10), 1e-7, "interleaved combs");
}

} // namespace
