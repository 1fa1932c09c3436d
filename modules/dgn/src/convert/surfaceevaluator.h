// The point of a polynomial or rational B-spline surface by the Cox-de Boor recursion: open
// directions clamp their parameter to [0, 1], closed (periodic) ones take it modulo 1 with knots and
// poles continued periodically. The knot span of each direction survives between calls, so points
// along a line advance it instead of searching from the start.
#pragma once

#include "convert/bsplinesurface.h"

namespace SDA {

class SurfaceEvaluator {
public:
    explicit SurfaceEvaluator(BSplineSurface* surface) : m_surface(surface) {}

    // Reads the surface: its validation code, the rational flag, then each direction. Throws
    // SDA::Error (the validation code, 15 without poles, 3 for an order below 2 or above the poles).
    void Setup();
    // The point at (u, v); throws SDA::Error (3 when the arrays no longer match the set-up,
    // 0x7FFFFFFF for a first pole index below 0).
    Vector Evaluate(double u, double v);

private:
    struct Direction {
        bool closed = false;
        long order = 0;
        long poles = 0;
        long knotCount = 0;
        const double* knots = nullptr;
        long span = 0;
        double low = 0, high = 0;
        double rangeEnd = 1.0;
        double parameter = 0;
        bool basisValid = false; // basis holds the values at parameter
        tArr<double> basis;

        double Knot(long i) const;
        void Restart();
        // Normalises x, moves the span onto it and computes the basis values.
        void Locate(double x);
        // The first pole index; throws 0x7FFFFFFF when it is below 0.
        long FirstPole() const;
    };
    void SetupDirection(Direction& d, unsigned poles, unsigned order, bool closed, const tArr<double>& knots);

    BSplineSurface* m_surface;
    bool m_rational = false;
    Direction m_u, m_v;
    double m_inputU = 0, m_inputV = 0;
    double m_weightSum = 0;
    Vector m_result;
};

} // namespace SDA
