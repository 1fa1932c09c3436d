// The Cox-de Boor basis values shared by the B-spline curve and the surface evaluator.
#pragma once

#include <cmath>

namespace SDA {

// basis[i] = B(span - order + 1 + i, order) at u, i = 0 .. order - 1, where B(i, 1) is 1 on the span
// and B(i, q) = (u - k(i)) / (k(i+q-1) - k(i)) B(i, q-1) + (k(i+q) - u) / (k(i+q) - k(i+1)) B(i+1, q-1).
// A divisor whose magnitude is below 1e-8 becomes 1e-8. knot(i) gives k(i); only the knots of
// non-zero terms are read, k(span - order + 2) .. k(span + order - 1).
template <class KnotAt>
inline void BasisValues(double* basis, long span, long order, double u, const KnotAt& knot) {
    auto divisor = [](double d) { return std::fabs(d) < 1e-8 ? 1e-8 : d; };
    for (long i = 0; i + 1 < order; ++i)
        basis[i] = 0;
    basis[order - 1] = 1;
    // Level by level: at level q only the last q values are non-zero.
    for (long q = 2; q <= order; ++q) {
        for (long i = order - q; i < order; ++i) {
            const long index = span - order + 1 + i;
            const double left = basis[i];
            const double right = i + 1 < order ? basis[i + 1] : 0.0;
            double value = 0;
            if (left != 0) {
                const double ki = knot(index);
                value += (u - ki) / divisor(knot(index + q - 1) - ki) * left;
            }
            if (right != 0) {
                const double kq = knot(index + q);
                value += (kq - u) / divisor(kq - knot(index + 1)) * right;
            }
            basis[i] = value;
        }
    }
}

} // namespace SDA
