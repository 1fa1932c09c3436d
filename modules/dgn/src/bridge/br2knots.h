// The knot vectors the bridge writes for B-spline curves (and the spline edges of hatch boundaries):
// uniform knots for curves that store none, and stored knots completed and made increasing. Each rule
// hands its values one by one to `put`, a callable taking a double.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace br2knots {

// A stored knot not above the one written before it is written this much above that one.
inline constexpr double kKnotStep = 1e-11;

// An open curve of `poles` poles (at least `order`) without stored knots: order copies of start, the
// poles - order interior knots evenly spaced, order copies of end.
template <class Put>
void OpenUniform(uint32_t poles, uint32_t order, double start, double end, Put&& put) {
    const double step = (end - start) / static_cast<double>(poles - order + 1);
    for (uint32_t i = 0; i < order; ++i)
        put(start);
    for (uint32_t k = 1; k <= poles - order; ++k)
        put(start + k * step);
    for (uint32_t i = 0; i < order; ++i)
        put(end);
}

// A closed curve without stored knots, in its periodic form: poles + 2 order - 1 knots k (end - start)
// / poles, k = 0, 1, ...
template <class Put>
void ClosedUniform(uint32_t poles, uint32_t order, double start, double end, Put&& put) {
    const double step = (end - start) / static_cast<double>(poles);
    const uint64_t count = uint64_t{poles} + 2 * uint64_t{order} - 1;
    for (uint64_t k = 0; k < count; ++k)
        put(static_cast<double>(k) * step);
}

// The value a stored knot is written as after `previous` (none before the first): one not above the
// previous is moved kKnotStep above it, so the knots written always increase.
inline double Increasing(double knot, bool hasPrevious, double previous) {
    return hasPrevious && !(knot > previous) ? previous + kKnotStep : knot;
}

// An open curve's stored knots: `ends` copies of start, the stored ones (made increasing, lowered to
// end when above it), `ends` copies of end, then end again until poles + order values are written.
// `knot(i)` gives stored knot i of `stored`.
template <class Knot, class Put>
void OpenStored(uint32_t poles, uint32_t order, uint32_t stored, uint32_t ends, double start, double end,
                Knot&& knot, Put&& put) {
    const uint64_t total = uint64_t{poles} + order;
    uint64_t written = 0;
    double previous = 0;
    auto emit = [&](double value) {
        if (written >= total) return;
        put(value);
        previous = value;
        ++written;
    };
    for (uint32_t i = 0; i < ends; ++i)
        emit(start);
    for (uint32_t i = 0; i < stored; ++i) {
        double value = Increasing(knot(i), written > 0, previous);
        if (value > end) value = end;
        emit(value);
    }
    for (uint32_t i = 0; i < ends; ++i)
        emit(end);
    while (written < total)
        emit(end);
}

// The interior knots of a closed curve's stored ones: knots at or below start are skipped, one at or
// above end ends them, the rest made increasing. Each goes to `put`; the count is answered.
template <class Knot, class Put>
uint32_t ClosedInterior(uint32_t stored, double start, double end, Knot&& knot, Put&& put) {
    uint32_t count = 0;
    double previous = start;
    for (uint32_t i = 0; i < stored; ++i) {
        const double value = knot(i);
        if (!(value > start)) continue;
        if (!(value < end)) break;
        const double written = Increasing(value, true, previous);
        if (!(written < end)) break;
        put(written);
        previous = written;
        ++count;
    }
    return count;
}

// A closed curve's periodic knots from its knots over one period, u(0) = start < u(1) < ... < u(poles -
// 1) < u(poles) = end: the poles + 2 order - 1 values U(j - order + 1), U continuing u with the period
// end - start on both sides. `interior(i)` gives u(i + 1).
template <class Interior, class Put>
void ClosedPeriodic(uint32_t poles, uint32_t order, double start, double end, Interior&& interior,
                    Put&& put) {
    const double period = end - start;
    auto u = [&](int64_t i) {
        const int64_t n = poles;
        int64_t wraps = i >= 0 ? i / n : -((-i + n - 1) / n);
        const int64_t at = i - wraps * n;
        const double base = at == 0 ? start : interior(static_cast<uint32_t>(at - 1));
        return base + static_cast<double>(wraps) * period;
    };
    const int64_t count = int64_t{poles} + 2 * int64_t{order} - 1;
    for (int64_t j = 0; j < count; ++j)
        put(u(j - (int64_t{order} - 1)));
}

} // namespace br2knots
