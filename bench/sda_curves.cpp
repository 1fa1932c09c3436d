// The SDA B-spline curve's evaluation beside Open CASCADE's Geom_BSplineCurve::D0 (10^6 points of a
// 1000-pole cubic, rational and not, in order), and the contour's vertex walk, whose time per vertex
// stays flat from 10^2 to 10^5 segments.
#include "convert/sdageometry.h"

#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kPoles = 1000;
constexpr int kOrder = 4;
constexpr int kPoints = 1000000;

double Weight(int i) {
    return 1 + 0.5 * std::sin(i * 0.37);
}
SDA::Vector Pole(int i) {
    return {i * 0.1, std::sin(i * 0.1), std::cos(i * 0.05)};
}

void SdaCubic(benchmark::State& state) {
    const bool rational = state.range(0) != 0;
    SDA::BSpline curve;
    curve.ResizePoles(kPoles);
    curve.SetOrder(kOrder);
    curve.SetRational(rational);
    for (int i = 0; i < kPoles; ++i) {
        curve.SetPole(i, Pole(i));
        if (rational) curve.SetWeight(i, Weight(i));
    }
    curve.MakeUniformKnots();
    curve.Prepare();
    for (auto _ : state) {
        SDA::Vector p, sum;
        for (int i = 0; i < kPoints; ++i)
            sum += curve.LocalPointAt(p, static_cast<double>(i) / (kPoints - 1));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(SdaCubic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void OcctCubic(benchmark::State& state) {
    const bool rational = state.range(0) != 0;
    TColgp_Array1OfPnt poles(1, kPoles);
    TColStd_Array1OfReal weights(1, kPoles);
    for (int i = 0; i < kPoles; ++i) {
        const SDA::Vector p = Pole(i);
        poles.SetValue(i + 1, gp_Pnt(p.x, p.y, p.z));
        weights.SetValue(i + 1, rational ? Weight(i) : 1.0);
    }
    const int distinct = kPoles - kOrder + 2;
    TColStd_Array1OfReal knots(1, distinct);
    TColStd_Array1OfInteger mults(1, distinct);
    for (int i = 0; i < distinct; ++i) {
        knots.SetValue(i + 1, static_cast<double>(i) / (distinct - 1));
        mults.SetValue(i + 1, i == 0 || i == distinct - 1 ? kOrder : 1);
    }
    Geom_BSplineCurve curve = rational ? Geom_BSplineCurve(poles, weights, knots, mults, kOrder - 1)
                                       : Geom_BSplineCurve(poles, knots, mults, kOrder - 1);
    for (auto _ : state) {
        gp_Pnt p;
        double sum = 0;
        for (int i = 0; i < kPoints; ++i) {
            curve.D0(static_cast<double>(i) / (kPoints - 1), p);
            sum += p.X() + p.Y() + p.Z();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(OcctCubic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The centroid of a closed polygon of n segments walks every vertex once.
void ContourCentroid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<SDA::Segment>> segments;
    SDA::Contour contour;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * SDA::kPi * i / n, b = 2 * SDA::kPi * (i + 1) / n;
        segments.push_back(std::make_unique<SDA::Segment>(SDA::Vector(std::cos(a), std::sin(a), 0),
                                                          SDA::Vector(std::cos(b), std::sin(b), 0)));
        contour.AddCurve(segments.back().get());
    }
    for (auto _ : state) {
        SDA::Vector c;
        benchmark::DoNotOptimize(contour.GetCentroid(c));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ContourCentroid)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond);

} // namespace
