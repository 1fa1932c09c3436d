// Bodies as text, for the host's own drawing file: Open CASCADE's BRep form, version 3, without
// meshes unless a face has nothing else. Open CASCADE's reader trusts its input (a count allocates
// before its items are read, a short text can leave it looping, an index past a table reads outside
// it, a knot vector it does not check is used later, and a loop that ends on a value read goes on
// for ever once a read fails and leaves the value as it was), so no text reaches it before a scanner
// has walked the whole of it token by token as the kernel reads it, in the form this host writes:
// every count and index checked against the tokens left and the tables read so far, every number
// finite, every direction, radius, knot vector, weight and trim one the kernel accepts, curves and
// surfaces nested at most kMaxGeometryDepth deep, shapes at most kMaxShapeDepth, and the work the
// kernel does beyond one step per token bounded by the text's size: the shapes the body spells out
// (each use of a shared shape, and each factor of the location it is used with, counted), the
// factors of products of locations squared, and the representations of each edge squared (the
// kernel walks what it holds for each one it adds) at most kWorkPerByte for each byte of the text.
// The kernel then reads from a stream that throws at the first read that fails, so that a mismatch
// the scanner missed ends the read rather than looping.
#include "occtmodel.h"

#include <BRepTools.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <locale>
#include <numbers>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace hostmodeler {

namespace {

constexpr std::string_view kHeader = "\nCASCADE Topology V3, (c) Open Cascade\n";
constexpr int kMaxGeometryDepth = 16;
constexpr int kMaxShapeDepth = 256;
constexpr uint64_t kWorkPerByte = 16;
constexpr int kMaxLocationFactors = 256; // the kernel recurses once per factor
constexpr size_t kMaxLine = 255;          // the longest line the kernel reads whole
constexpr size_t kMaxToken = 64; // longer tokens overrun the kernel's read buffers
constexpr double kParameterTolerance = 1e-9; // the kernel's confusion of parameters

// A parameter range of a curve or of one direction of a surface.
struct Range {
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    bool periodic = false;
};

Range Periodic() {
    return {0.0, 2 * std::numbers::pi, true};
}

// What the scanner keeps of a surface: its parameter ranges.
struct SurfaceRange {
    Range u, v;
};

enum ShapeKind { kVertex, kEdge, kWire, kFace, kShell, kSolid, kCompSolid, kCompound };

struct ShapeInfo {
    ShapeKind kind;
    uint64_t spelled; // the shapes its explorers meet, itself included, and their factors of location (saturated)
    int depth;
};

class Scanner {
public:
    explicit Scanner(std::string_view text) : t_(text) {}

    bool Run(std::string& why) {
        if (t_.substr(0, kHeader.size()) != kHeader) return Fail(why, "it is no BRep text of version 3");
        at_ = kHeader.size();
        limit_ = std::max<uint64_t>(4096, kWorkPerByte * t_.size());
        if (!Locations() || !Curves2d() || !Curves3d() || !Polygons3d() || !PolygonsOnTriangulation() ||
            !Surfaces() || !Triangulations() || !Shapes() || !Root())
            return Fail(why, why_.empty() ? "it ends early" : why_);
        SkipSpace();
        if (at_ != t_.size()) return Fail(why, "more follows the body");
        return true;
    }

private:
    static bool Fail(std::string& why, const std::string& reason) {
        why = reason;
        return false;
    }
    bool Bad(const char* reason) {
        if (why_.empty()) why_ = reason;
        return false;
    }

    // ---- tokens ----
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void SkipSpace() {
        while (at_ < t_.size() && IsSpace(t_[at_]))
            ++at_;
    }
    // The next token (empty at the end or when it is too long, which marks the text bad).
    std::string_view Token() {
        SkipSpace();
        const size_t start = at_;
        while (at_ < t_.size() && !IsSpace(t_[at_]))
            ++at_;
        if (at_ - start > kMaxToken) {
            Bad("a word too long");
            return {};
        }
        return t_.substr(start, at_ - start);
    }
    // The rest of the current line, without its end; the scanner moves past the line's end.
    std::string_view RestOfLine() {
        const size_t start = at_;
        while (at_ < t_.size() && t_[at_] != '\n')
            ++at_;
        std::string_view line = t_.substr(start, at_ - start);
        if (at_ < t_.size()) ++at_;
        return line;
    }
    static std::string_view Trim(std::string_view s) {
        while (!s.empty() && IsSpace(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && IsSpace(s.back()))
            s.remove_suffix(1);
        return s;
    }
    static bool ParseInt(std::string_view s, int& v) {
        if (!s.empty() && s[0] == '+') s.remove_prefix(1);
        if (s.empty() || s.size() > 11) return false;
        int64_t x = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
        if (ec != std::errc() || end != s.data() + s.size() || x < INT32_MIN || x > INT32_MAX) return false;
        v = static_cast<int>(x);
        return true;
    }
    bool Int(int& v) {
        if (!ParseInt(Token(), v)) return Bad("a whole number expected");
        return true;
    }
    // A whole number from low to high.
    bool Int(int& v, int low, int high) {
        if (!Int(v)) return false;
        if (v < low || v > high) return Bad("a number out of range");
        return true;
    }
    bool Bool(bool& v) {
        int i = 0;
        if (!Int(i, 0, 1)) return false;
        v = i != 0;
        return true;
    }
    bool Real(double& v) {
        const std::string_view s = Token();
        // Digits with an optional sign, point and exponent, as the kernel writes them.
        size_t i = s.empty() || s[0] != '-' ? 0 : 1;
        bool digits = false;
        for (; i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'); ++i)
            digits = digits || s[i] != '.';
        if (!digits) return Bad("a number expected");
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
        if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return Bad("a number expected");
        return true;
    }
    bool Reals(double* v, int n) {
        for (int i = 0; i < n; ++i)
            if (!Real(v[i])) return false;
        return true;
    }
    bool Word(std::string_view expected) {
        if (Token() != expected) return Bad("the sections of the body are not in their order");
        return true;
    }
    // A count of items that take at least `each` bytes each: no more than the bytes left can hold.
    bool Count(int& n, size_t each) {
        if (!Int(n, 0, INT32_MAX)) return false;
        if (static_cast<size_t>(n) > (t_.size() - at_) / each) return Bad("a count larger than the text");
        return true;
    }

    // ---- geometry pieces ----
    static double Norm(const double* v, int n) {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            s += v[i] * v[i];
        return std::sqrt(s);
    }
    bool Direction(int n, double* out = nullptr) {
        double v[3];
        if (!Reals(v, n)) return false;
        if (!(Norm(v, n) > 1e-12)) return Bad("a direction of no length");
        if (out) std::copy(v, v + n, out);
        return true;
    }
    // A point and the axes of a frame in space: location, main direction, x and y directions.
    bool Frame3d() {
        double p[3], n[3], x[3];
        if (!Reals(p, 3) || !Direction(3, n) || !Direction(3, x) || !Direction(3)) return false;
        const double c[3] = {n[1] * x[2] - n[2] * x[1], n[2] * x[0] - n[0] * x[2], n[0] * x[1] - n[1] * x[0]};
        if (!(Norm(c, 3) > 1e-9 * Norm(n, 3) * Norm(x, 3))) return Bad("a frame whose axes are parallel");
        return true;
    }
    bool Frame2d() {
        double p[2];
        return Reals(p, 2) && Direction(2) && Direction(2);
    }
    bool NotNegative(double v) {
        if (!(v >= 0.0)) return Bad("a negative radius");
        return true;
    }
    // Poles of `dim` coordinates, each with a positive weight when rational.
    bool Poles(int64_t count, int dim, bool rational) {
        for (int64_t i = 0; i < count; ++i) {
            double v[4];
            if (!Reals(v, dim + (rational ? 1 : 0))) return false;
            if (rational && !(v[dim] > 0.0)) return Bad("a weight that is not positive");
        }
        return true;
    }
    // Knots and multiplicities of a B-spline of `poles` poles; its range.
    bool Knots(int count, int degree, int poles, bool periodic, Range& range) {
        double previous = 0.0;
        int first = 0, last = 0, sigma = 0;
        for (int i = 0; i < count; ++i) {
            double k = 0.0;
            int m = 0;
            if (!Real(k) || !Int(m, 1, degree + 1)) return false;
            if (i > 0 && !(k > previous && k - previous > 4 * std::numeric_limits<double>::epsilon() * std::fabs(previous)))
                return Bad("knots that do not increase");
            if (i == 0) {
                range.low = k;
                first = m;
            } else if (i + 1 < count) {
                if (m > degree) return Bad("a knot repeated too often");
                sigma += m;
            }
            last = m;
            range.high = k;
            previous = k;
        }
        // As the kernel counts the poles of a knot vector.
        if (periodic) {
            if (first > degree || first != last) return Bad("the end knots of a periodic B-spline differ");
            sigma += first;
        } else {
            sigma += first + last - (degree + 1);
        }
        if (sigma != poles) return Bad("knots that do not match the poles");
        range.periodic = periodic;
        return true;
    }
    bool BSpline(int dim, Range& range) {
        bool rational = false, periodic = false;
        int degree = 0, poles = 0, knots = 0;
        if (!Bool(rational) || !Bool(periodic) || !Int(degree, 1, Geom_BSplineCurve::MaxDegree()) || !Count(poles, 2) ||
            !Count(knots, 4))
            return false;
        if (poles < 2 || knots < 2) return Bad("a B-spline without enough poles");
        return Poles(poles, dim, rational) && Knots(knots, degree, poles, periodic, range);
    }
    bool Bezier(int dim, Range& range) {
        bool rational = false;
        int degree = 0;
        if (!Bool(rational) || !Int(degree, 1, Geom_BezierCurve::MaxDegree())) return false;
        range = {0.0, 1.0, false};
        return Poles(degree + 1, dim, rational);
    }
    // A trimmed range within `basis` (as the kernel's trimmed curves and surfaces check it).
    bool Trim(double a, double b, const Range& basis, Range& out) {
        if (!(std::fabs(a - b) > 1e-12 * std::max(1.0, std::fabs(a)))) return Bad("a trim of no length");
        const double low = std::min(a, b), high = std::max(a, b);
        if (!basis.periodic && (basis.low - low > kParameterTolerance || high - basis.high > kParameterTolerance))
            return Bad("a trim outside its curve or surface");
        out = {low, high, false};
        return true;
    }
    // A curve in the plane (dim 2) or in space (dim 3).
    bool Curve(int dim, int depth, Range& range) {
        if (depth > kMaxGeometryDepth) return Bad("curves nested too deep");
        int type = 0;
        if (!Int(type, 1, 9)) return false;
        double v[4];
        range = Range();
        switch (type) {
        case 1: // line: point, direction
            return Reals(v, dim) && Direction(dim);
        case 2: // circle: frame, radius
            range = Periodic();
            return (dim == 3 ? Frame3d() : Frame2d()) && Real(v[0]) && NotNegative(v[0]);
        case 3: // ellipse: frame, major and minor radius
            range = Periodic();
            if (!(dim == 3 ? Frame3d() : Frame2d()) || !Reals(v, 2)) return false;
            if (!(v[1] >= 0.0 && v[0] >= v[1])) return Bad("an ellipse of bad radii");
            return true;
        case 4: // parabola: frame, focal length
            return (dim == 3 ? Frame3d() : Frame2d()) && Real(v[0]) && NotNegative(v[0]);
        case 5: // hyperbola: frame, radii
            return (dim == 3 ? Frame3d() : Frame2d()) && Reals(v, 2) && NotNegative(v[0]) && NotNegative(v[1]);
        case 6:
            return Bezier(dim, range);
        case 7:
            return BSpline(dim, range);
        case 8: { // trimmed: its range, then its basis
            Range basis;
            return Reals(v, 2) && Curve(dim, depth + 1, basis) && Trim(v[0], v[1], basis, range);
        }
        default: // offset: distance (and in space a direction), then its basis
            return Real(v[0]) && (dim == 2 || Direction(3)) && Curve(dim, depth + 1, range);
        }
    }
    bool Surface(int depth, SurfaceRange& range) {
        if (depth > kMaxGeometryDepth) return Bad("surfaces nested too deep");
        int type = 0;
        if (!Int(type, 1, 11)) return false;
        double v[4];
        range = SurfaceRange();
        switch (type) {
        case 1: // plane
            return Frame3d();
        case 2: // cylinder: radius
            range.u = Periodic();
            return Frame3d() && Real(v[0]) && NotNegative(v[0]);
        case 3: // cone: radius, half angle
            range.u = Periodic();
            if (!Frame3d() || !Reals(v, 2) || !NotNegative(v[0])) return false;
            if (!(std::fabs(v[1]) > 1e-12 && std::fabs(v[1]) < std::numbers::pi / 2 - 1e-12))
                return Bad("a cone of a bad angle");
            return true;
        case 4: // sphere: radius
            range.u = Periodic();
            range.v = {-std::numbers::pi / 2, std::numbers::pi / 2, false};
            return Frame3d() && Real(v[0]) && NotNegative(v[0]);
        case 5: // torus: radii
            range.u = range.v = Periodic();
            return Frame3d() && Reals(v, 2) && NotNegative(v[0]) && NotNegative(v[1]);
        case 6: // extrusion: direction, curve
            return Direction(3) && Curve(3, depth + 1, range.u);
        case 7: // revolution: axis point and direction, curve
            range.u = Periodic();
            return Reals(v, 3) && Direction(3) && Curve(3, depth + 1, range.v);
        case 8: { // Bezier: rational in u and v, degrees, poles
            bool ru = false, rv = false;
            int du = 0, dv = 0;
            if (!Bool(ru) || !Bool(rv) || !Int(du, 1, Geom_BezierSurface::MaxDegree()) ||
                !Int(dv, 1, Geom_BezierSurface::MaxDegree()))
                return false;
            range.u = range.v = {0.0, 1.0, false};
            return Poles(int64_t(du + 1) * (dv + 1), 3, ru || rv);
        }
        case 9: { // B-spline: flags, degrees, pole and knot counts, poles, u knots, v knots
            bool ru = false, rv = false, pu = false, pv = false;
            int du = 0, dv = 0, nu = 0, nv = 0, ku = 0, kv = 0;
            if (!Bool(ru) || !Bool(rv) || !Bool(pu) || !Bool(pv) || !Int(du, 1, Geom_BSplineSurface::MaxDegree()) ||
                !Int(dv, 1, Geom_BSplineSurface::MaxDegree()) || !Count(nu, 2) || !Count(nv, 2) || !Count(ku, 4) ||
                !Count(kv, 4))
                return false;
            if (nu < 2 || nv < 2 || ku < 2 || kv < 2) return Bad("a B-spline without enough poles");
            if (int64_t(nu) * nv > int64_t(t_.size() - at_) / 6) return Bad("a count larger than the text");
            return Poles(int64_t(nu) * nv, 3, ru || rv) && Knots(ku, du, nu, pu, range.u) &&
                   Knots(kv, dv, nv, pv, range.v);
        }
        case 10: { // trimmed: u and v ranges, basis
            SurfaceRange basis;
            return Reals(v, 4) && Surface(depth + 1, basis) && Trim(v[0], v[1], basis.u, range.u) &&
                   Trim(v[2], v[3], basis.v, range.v);
        }
        default: // offset: distance, basis
            return Real(v[0]) && Surface(depth + 1, range);
        }
    }

    // ---- sections ----
    // The kernel keeps a location only when it differs from every one before (its chain of factors
    // compared) and is no identity, merging neighbouring factors of one elementary location as it
    // multiplies: so each product has factors, none of power 0, no two neighbours alike, and is
    // neither a single factor of power 1 (the elementary location itself) nor a product given before;
    // otherwise the table would be shorter than its count and the indices after it off.
    bool Locations() {
        int n = 0;
        if (!Word("Locations") || !Count(n, 2)) return false;
        std::set<std::vector<std::pair<int, int>>> products;
        std::vector<std::pair<int, int>> factors;
        for (int i = 1; i <= n; ++i) {
            int type = 0;
            if (!Int(type, 1, 2)) return false;
            if (type == 1) { // a similarity as three rows of four
                double m[12];
                if (!Reals(m, 12)) return false;
                const double det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                                   m[2] * (m[4] * m[9] - m[5] * m[8]);
                if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return Bad("a location that flattens");
                const double s2 = std::cbrt(det * det);
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) {
                        const double dot = m[4 * r] * m[4 * c] + m[4 * r + 1] * m[4 * c + 1] + m[4 * r + 2] * m[4 * c + 2];
                        if (std::fabs(dot - (r == c ? s2 : 0.0)) > 1e-6 * s2) return Bad("a location that is no similarity");
                    }
                locations_.push_back({1, true, std::log(std::fabs(det)) / 3});
                continue;
            }
            // A product of powers of elementary locations before it.
            factors.clear();
            double logScale = 0.0;
            for (;;) {
                int l = 0, power = 0;
                if (!Int(l, 0, i - 1)) return false;
                if (l == 0) break;
                if (!locations_[size_t(l) - 1].elementary)
                    return Bad("a location made of locations that are not elementary");
                if (!Int(power, -1024, 1024)) return false;
                if (power == 0 || (!factors.empty() && factors.back().first == l))
                    return Bad("a location whose factors the kernel merges");
                if (factors.size() == size_t(kMaxLocationFactors)) return Bad("a location of too many factors");
                factors.emplace_back(l, power);
                logScale += std::fabs(power * locations_[size_t(l) - 1].logScale);
            }
            if (factors.empty() || (factors.size() == 1 && factors[0].second == 1))
                return Bad("a location whose factors the kernel merges");
            // Scaled so far that points would leave the numbers.
            if (logScale > 100 * std::numbers::ln10) return Bad("a location that scales too far");
            if (!products.insert(factors).second) return Bad("a location given twice");
            if (!Work(uint64_t(factors.size()) * factors.size(), "locations of more factors than the text justifies"))
                return false;
            locations_.push_back({int(factors.size()), false, logScale});
        }
        return true;
    }
    // Work the kernel does beyond a step per token, against the budget of the text.
    bool Work(uint64_t amount, const char* reason) {
        work_ += amount;
        if (work_ > limit_) return Bad(reason);
        return true;
    }
    bool Curves2d() {
        int n = 0;
        if (!Word("Curve2ds") || !Count(n, 2)) return false;
        for (int i = 0; i < n; ++i) {
            Range r;
            if (!Curve(2, 0, r)) return false;
        }
        curves2d_ = n;
        return true;
    }
    bool Curves3d() {
        int n = 0;
        if (!Word("Curves") || !Count(n, 2)) return false;
        for (int i = 0; i < n; ++i) {
            Range r;
            if (!Curve(3, 0, r)) return false;
        }
        curves3d_ = n;
        return true;
    }
    bool Polygons3d() {
        int n = 0;
        if (!Word("Polygon3D") || !Count(n, 4)) return false;
        for (int i = 0; i < n; ++i) {
            int nodes = 0;
            bool parameters = false;
            double d = 0.0;
            if (!Count(nodes, 6) || !Bool(parameters) || !Real(d)) return false;
            if (nodes < 2) return Bad("a polygon of fewer than two nodes");
            if (!Poles(nodes, 3, false) || (parameters && !Poles(nodes, 1, false))) return false;
        }
        polygons3d_ = n;
        return true;
    }
    bool PolygonsOnTriangulation() {
        int n = 0;
        if (!Word("PolygonOnTriangulations") || !Count(n, 4)) return false;
        for (int i = 0; i < n; ++i) {
            int nodes = 0, highest = 0;
            if (!Count(nodes, 2)) return false;
            if (nodes < 2) return Bad("a polygon of fewer than two nodes");
            for (int k = 0; k < nodes; ++k) {
                int node = 0;
                if (!Int(node, 1, INT32_MAX)) return false;
                highest = std::max(highest, node);
            }
            bool parameters = false;
            double d = 0.0;
            if (!Word("p") || !Real(d) || !Bool(parameters) || (parameters && !Poles(nodes, 1, false))) return false;
            polygonNodes_.push_back(highest);
        }
        return true;
    }
    bool Triangulations() {
        int n = 0;
        if (!Word("Triangulations") || !Count(n, 8)) return false;
        for (int i = 0; i < n; ++i) {
            int nodes = 0, triangles = 0;
            bool uv = false, normals = false;
            double d = 0.0;
            if (!Count(nodes, 6) || !Count(triangles, 6) || !Bool(uv) || !Bool(normals) || !Real(d)) return false;
            if (nodes < 1) return Bad("a triangulation without nodes");
            if (!Poles(nodes, 3, false) || (uv && !Poles(nodes, 2, false))) return false;
            for (int k = 0; k < 3 * triangles; ++k) {
                int node = 0;
                if (!Int(node, 1, nodes)) return false;
            }
            if (normals && !Poles(nodes, 3, false)) return false;
            triangulationNodes_.push_back(nodes);
        }
        return true;
    }
    bool Surfaces() {
        int n = 0;
        if (!Word("Surfaces") || !Count(n, 2)) return false;
        for (int i = 0; i < n; ++i) {
            SurfaceRange r;
            if (!Surface(0, r)) return false;
        }
        surfaces_ = n;
        return true;
    }

    // Indices into the tables read (locations from 0, the identity).
    bool Location() {
        int factors = 0;
        return Location(factors);
    }
    // A location, and the factors of its chain.
    bool Location(int& factors) {
        int l = 0;
        if (!Int(l, 0, int(locations_.size()))) return false;
        factors = l == 0 ? 0 : locations_[size_t(l) - 1].factors;
        return true;
    }
    bool IntIn(int low, int high) {
        int v = 0;
        return Int(v, low, high);
    }
    static bool IsContinuity(std::string_view s) {
        static constexpr std::string_view kNames[] = {"C0", "C1", "C2", "C3", "CN", "G1", "G2"};
        return std::find(std::begin(kNames), std::end(kNames), s) != std::end(kNames);
    }
    bool Continuity() {
        if (!IsContinuity(Token())) return Bad("an unknown continuity");
        return true;
    }
    // A curve index and a continuity, which the kernel writes without a space between them.
    bool CurveAndContinuity() {
        const std::string_view s = Token();
        const size_t digits = s.find_first_not_of("0123456789");
        int index = 0;
        if (digits == std::string_view::npos) {
            if (!ParseInt(s, index)) return Bad("a whole number expected");
            if (!Continuity()) return false;
        } else if (!ParseInt(s.substr(0, digits), index) || !IsContinuity(s.substr(digits))) {
            return Bad("an unknown continuity");
        }
        if (index < 1 || index > curves2d_) return Bad("a number out of range");
        return true;
    }
    // A polygon on a triangulation whose nodes lie in it.
    bool PolygonOn() {
        int polygon = 0;
        if (!Int(polygon, 1, int(polygonNodes_.size()))) return false;
        polygonsOn_.push_back(polygon);
        return true;
    }
    bool TriangulationFor(size_t polygons) {
        int triangulation = 0;
        if (!Int(triangulation, 1, int(triangulationNodes_.size()))) return false;
        for (size_t i = polygonsOn_.size() - polygons; i < polygonsOn_.size(); ++i)
            if (polygonNodes_[size_t(polygonsOn_[i]) - 1] > triangulationNodes_[size_t(triangulation) - 1])
                return Bad("a polygon past the nodes of its triangulation");
        return true;
    }
    bool Edge() {
        double v[2];
        bool b = false;
        if (!Real(v[0]) || !Bool(b) || !Bool(b) || !Bool(b)) return false;
        for (uint64_t reps = 0;; ++reps) {
            int rep = 0;
            if (!Int(rep, 0, 7)) return false;
            switch (rep) {
            case 0:
                return Work(reps * reps, "edges of more representations than the text justifies");
            case 1: // curve, location, range
                if (!IntIn(1, curves3d_) || !Location() || !Reals(v, 2)) return false;
                break;
            case 2: // curve on a surface, surface, location, range
                if (!IntIn(1, curves2d_) || !IntIn(1, surfaces_) || !Location() || !Reals(v, 2)) return false;
                break;
            case 3: // the two curves of a seam, continuity, surface, location, range
                if (!IntIn(1, curves2d_) || !CurveAndContinuity() || !IntIn(1, surfaces_) ||
                    !Location() || !Reals(v, 2))
                    return false;
                break;
            case 4: // continuity between two surfaces with their locations
                if (!Continuity() || !IntIn(1, surfaces_) || !Location() || !IntIn(1, surfaces_) || !Location())
                    return false;
                break;
            case 5: // polygon, location
                if (!IntIn(1, polygons3d_) || !Location()) return false;
                break;
            case 6: // polygon on a triangulation, triangulation, location
                if (!PolygonOn() || !TriangulationFor(1) || !Location()) return false;
                break;
            default: // the two polygons of a seam on a triangulation, triangulation, location
                if (!PolygonOn() || !PolygonOn() || !TriangulationFor(2) || !Location()) return false;
                break;
            }
        }
    }
    bool Face() {
        double tolerance = 0.0;
        int surface = 0;
        bool natural = false;
        if (!Bool(natural) || !Real(tolerance) || !Int(surface, 0, surfaces_) || !Location()) return false;
        // The kernel reads what follows as two lines of at most kMaxLine characters: the rest of this
        // one, then an empty line or the triangulation's "2 index" (from its first character on).
        const std::string_view rest = RestOfLine();
        if (!Trim(rest).empty()) return Bad("a face line that goes on");
        const std::string_view line = RestOfLine();
        if (rest.size() > kMaxLine || line.size() > kMaxLine) return Bad("a face line too long");
        bool meshed = false;
        if (!Trim(line).empty()) {
            int index = 0;
            if (line.size() < 3 || line.substr(0, 2) != "2 " || !ParseInt(Trim(line.substr(2)), index) || index < 1 ||
                index > int(triangulationNodes_.size()))
                return Bad("a face with a bad triangulation");
            meshed = true;
        }
        if (surface == 0 && !meshed) return Bad("a face without a surface");
        return true;
    }
    static int KindOf(std::string_view s) {
        static constexpr std::string_view kNames[] = {"Ve", "Ed", "Wi", "Fa", "Sh", "So", "CS", "Co"};
        const auto it = std::find(std::begin(kNames), std::end(kNames), s);
        return it == std::end(kNames) ? -1 : int(it - std::begin(kNames));
    }
    // Whether a shape of kind `parent` may hold one of kind `child`.
    static bool Holds(ShapeKind parent, ShapeKind child) {
        switch (parent) {
        case kCompound:
            return true;
        case kCompSolid:
            return child == kSolid;
        case kSolid:
            return child == kShell || child == kEdge || child == kVertex;
        case kShell:
            return child == kFace;
        case kFace:
            return child == kWire || child == kEdge || child == kVertex;
        case kWire:
            return child == kEdge || child == kVertex;
        case kEdge:
            return child == kVertex;
        default:
            return false;
        }
    }
    // A reference "+k loc" to a shape read before (k counts back from the last shape of the table), and
    // the factors of the location it is used with.
    bool Reference(std::string_view s, const ShapeInfo*& shape, int& factors) {
        if (s.empty() || (s[0] != '+' && s[0] != '-' && s[0] != 'i' && s[0] != 'e')) return Bad("a bad shape reference");
        int k = 0;
        if (!ParseInt(s.substr(1), k) || s.size() < 2 || s[1] == '+' || s[1] == '-') return Bad("a bad shape reference");
        const int64_t index = int64_t(shapeCount_) - k; // 0-based
        if (k < 1 || index < 0 || index >= int64_t(shapes_.size())) return Bad("a reference to a shape not read yet");
        shape = &shapes_[size_t(index)];
        return Location(factors);
    }
    bool Shapes() {
        int n = 0;
        if (!Word("TShapes") || !Count(n, 8)) return false;
        shapeCount_ = n;
        for (int i = 0; i < n; ++i) {
            const int kind = KindOf(Token());
            if (kind < 0) return Bad("an unknown kind of shape");
            if (kind == kVertex) {
                double v[5];
                int rep = 0;
                // Tolerance, point, then its points on curves and surfaces, each a parameter and a
                // kind, ended by a parameter and the kind 0; this host writes none: "0 0".
                if (!Reals(v, 5) || !Int(rep)) return false;
                if (rep != 0) return Bad("a vertex with points on curves or surfaces");
            } else if (kind == kEdge && !Edge()) {
                return false;
            } else if (kind == kFace && !Face()) {
                return false;
            }
            const std::string_view flags = Token();
            if (flags.size() != 7 || flags.find_first_not_of("01") != std::string_view::npos)
                return Bad("a shape without its flags");
            ShapeInfo info{ShapeKind(kind), 1, 0};
            for (;;) {
                const std::string_view s = Token();
                if (s == "*") break;
                const ShapeInfo* child = nullptr;
                int factors = 0;
                if (!Reference(s, child, factors)) return false;
                if (!Holds(info.kind, child->kind)) return Bad("a shape holding one of a kind it cannot hold");
                info.spelled = std::min(limit_ + 1, info.spelled + child->spelled + uint64_t(factors));
                info.depth = std::max(info.depth, child->depth + 1);
            }
            if (info.depth > kMaxShapeDepth) return Bad("shapes nested too deep");
            if (info.spelled > limit_) return Bad("shapes shared more often than the text justifies");
            shapes_.push_back(info);
        }
        return true;
    }
    bool Root() {
        const ShapeInfo* root = nullptr;
        int factors = 0;
        return Reference(Token(), root, factors);
    }

    std::string_view t_;
    size_t at_ = 0;
    std::string why_;
    uint64_t limit_ = 0;
    struct LocationInfo {
        int factors;     // in its chain
        bool elementary; // a similarity of its own, not a product
        double logScale; // the logarithm of its largest scale
    };
    std::vector<LocationInfo> locations_;
    uint64_t work_ = 0;
    int curves2d_ = 0, curves3d_ = 0, surfaces_ = 0, polygons3d_ = 0;
    std::vector<int> polygonNodes_;      // the highest node of each polygon on a triangulation
    std::vector<int> polygonsOn_;        // the polygons on triangulations an edge names, in turn
    std::vector<int> triangulationNodes_;
    int shapeCount_ = 0;
    std::vector<ShapeInfo> shapes_;
};

// Whether any face of the shape has no surface (its mesh is then all it has).
bool HasFaceWithoutSurface(const TopoDS_Shape& shape) {
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
        TopLoc_Location location;
        if (BRep_Tool::Surface(TopoDS::Face(ex.Current()), location).IsNull()) return true;
    }
    return false;
}

std::string Write(const TopoDS_Shape& shape) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    const bool meshes = HasFaceWithoutSurface(shape);
    BRepTools::Write(shape, out, meshes, Standard_False, TopTools_FormatVersion_VERSION_3);
    return out.str();
}

// Keeps the kernel's messages about what it reads off the standard output while it reads.
class QuietOutput {
public:
    QuietOutput() : saved_(std::cout.rdbuf(nullptr)) {}
    ~QuietOutput() { std::cout.rdbuf(saved_); }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    std::streambuf* saved_;
};

} // namespace

namespace kernel {

bool BodyIsGroup(const ModelerBody* body) {
    return body && body->group;
}

void SetBodyGroup(ModelerBody* body, bool group) {
    if (body) body->group = group;
}

bool CheckBodyText(std::string_view text, std::string* why) {
    std::string reason;
    const bool ok = Scanner(text).Run(reason);
    if (why) *why = reason;
    return ok;
}

ModelerBody* ReadBodyText(std::string_view text, std::string* why) {
    std::string reason;
    if (!Scanner(text).Run(reason)) {
        if (why) *why = reason;
        return nullptr;
    }
    TopoDS_Shape shape;
    const bool read = Guard(
        [&] {
            QuietOutput quiet;
            std::istringstream in{std::string(text)};
            in.imbue(std::locale::classic());
            in.exceptions(std::ios::failbit | std::ios::badbit);
            BRep_Builder builder;
            BRepTools::Read(shape, in, builder);
            return !shape.IsNull();
        },
        false);
    if (!read) {
        if (why) *why = "the kernel does not read it";
        return nullptr;
    }
    auto* body = new ModelerBody;
    body->shape = shape;
    body->text = text;
    return body;
}

bool WriteBodyText(const ModelerBody* body, std::string& out, std::string* why) {
    out.clear();
    if (!body || body->shape.IsNull()) {
        if (why) *why = "no body";
        return false;
    }
    // A body read from text writes that text again; another is written, and read back, so that no
    // text is given out that would not read.
    if (!body->text.empty()) {
        out = body->text;
        return true;
    }
    if (!Guard([&] { return out = Write(body->shape), true; }, false)) {
        if (why) *why = "the kernel does not write it";
        return false;
    }
    if (!BodyPtr(ReadBodyText(out, why))) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace kernel

} // namespace hostmodeler
