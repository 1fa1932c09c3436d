// The Akima cubic through a list of points, shared by the curve converters that write it as fit points
// and the solid converters' point streams: it runs from the third point to the third-last, the first
// two and last two shaping only its end tangents. Points and vectors are any types with x, y and z.
//
// Chords shorter than the caller's least chord are raised to it. With a least chord of 0 a chord of
// length 0 divides into the marker value 1.7976931348623157e308 in every coordinate instead.
#pragma once

#include <cmath>
#include <cstddef>

namespace akima {

inline constexpr double kMarker = 1.7976931348623157e308;
inline constexpr size_t kLeastPoints = 6;

// a / d, or the marker when d is exactly 0.
inline double Divide(double a, double d) {
    return d == 0 ? kMarker : a / d;
}

// The number of segments of a curve of m points (m >= 6).
inline size_t Segments(size_t m) {
    return m - 5;
}

// Fills, for m >= 6 points: lengths[m - 1] (the chords, at least `leastChord`), units[m - 1] (the unit
// chords), tangents[m - 4] (tangents[k] at point k + 2) and the quadratic and cubic coefficients c2 and
// c3 of the m - 5 segments, segment j running from point j + 2 to point j + 3.
template <class P, class V>
void Build(const P* points, size_t m, double leastChord, double* lengths, V* units, V* tangents, V* c2,
           V* c3) {
    for (size_t k = 0; k + 1 < m; ++k) {
        const double dx = points[k + 1].x - points[k].x, dy = points[k + 1].y - points[k].y,
                     dz = points[k + 1].z - points[k].z;
        double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (length < leastChord) length = leastChord;
        lengths[k] = length;
        units[k].x = Divide(dx, length);
        units[k].y = Divide(dy, length);
        units[k].z = Divide(dz, length);
    }
    // Per coordinate: the chord directions on either side weighted by how much the far ones turn.
    auto blend = [](double before2, double before, double after, double after2) {
        const double w1 = std::fabs(after2 - after), w2 = std::fabs(before - before2);
        return w1 + w2 == 0 ? (before + after) / 2 : (w1 * before + w2 * after) / (w1 + w2);
    };
    for (size_t i = 2; i + 2 < m; ++i) {
        const V& a = units[i - 2];
        const V& b = units[i - 1];
        const V& c = units[i];
        const V& d = units[i + 1];
        V& t = tangents[i - 2];
        t.x = blend(a.x, b.x, c.x, d.x);
        t.y = blend(a.y, b.y, c.y, d.y);
        t.z = blend(a.z, b.z, c.z, d.z);
    }
    for (size_t j = 0; j + 5 < m; ++j) {
        const double h = lengths[j + 2];
        const V& u = units[j + 2];
        const V& ta = tangents[j];
        const V& tb = tangents[j + 1];
        c2[j].x = Divide(3 * u.x - 2 * ta.x - tb.x, h);
        c2[j].y = Divide(3 * u.y - 2 * ta.y - tb.y, h);
        c2[j].z = Divide(3 * u.z - 2 * ta.z - tb.z, h);
        c3[j].x = Divide(ta.x + tb.x - 2 * u.x, h * h);
        c3[j].y = Divide(ta.y + tb.y - 2 * u.y, h * h);
        c3[j].z = Divide(ta.z + tb.z - 2 * u.z, h * h);
    }
}

// The curve's point at x in [0, 1] over its `segments` segments: point 2 at 0 (and below), the
// third-last point at 1 (and above).
template <class P, class V>
P PointAt(const P* points, const double* lengths, const V* tangents, const V* c2, const V* c3,
          size_t segments, double x) {
    const double b = x * static_cast<double>(segments);
    const double whole = std::trunc(b);
    if (whole >= static_cast<double>(segments)) return points[segments + 2];
    if (!(whole >= 0)) return points[2]; // below 0, or not a number
    const size_t j = static_cast<size_t>(whole);
    const double t = (b - whole) * lengths[j + 2];
    const P& p = points[j + 2];
    const V& ta = tangents[j];
    return P{p.x + t * ta.x + t * t * c2[j].x + t * t * t * c3[j].x,
             p.y + t * ta.y + t * t * c2[j].y + t * t * t * c3[j].y,
             p.z + t * ta.z + t * t * c2[j].z + t * t * t * c3[j].z};
}

} // namespace akima
