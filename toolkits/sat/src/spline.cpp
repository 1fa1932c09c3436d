// Exact rational B-spline data (its checks and its SAT fields), the surface of revolution made
// exact, and the spline-surface entity.
#include "satio.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ACIS {

namespace {


// The data checks below fail through this with kBadGeometry; RestoreSurfaceData catches that and
// reports it again as kBadData through the reader.
[[noreturn]] void Bad(const char* what) {
    throw Exception(kBadGeometry, what);
}

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The control point count of one direction: the sum of the multiplicities (ends given as the degree)
// less the degree, plus 1; 0 when the knots make no B-spline.
size_t CountOf(int degree, const std::vector<double>& knots, const std::vector<int>& mults) {
    // A cubic with knots 0 and 1, each of multiplicity 3, gives 3 + 3 + 1 - 3 = 4 control points.
    if (degree < 1 || knots.size() < 2 || knots.size() != mults.size()) return 0;
    size_t sum = 0;
    for (int m : mults) {
        if (m < 1) return 0;
        sum += static_cast<size_t>(m);
    }
    // The comparison comes before the subtraction because the sizes are unsigned: degree 5 with a
    // sum of 2 would wrap around instead of giving 0.
    return sum + 1 > static_cast<size_t>(degree) ? sum + 1 - static_cast<size_t>(degree) : 0;
}

void CheckKnots(int degree, const std::vector<double>& knots, const std::vector<int>& mults) {
    if (degree < 1 || degree > 64) Bad("a B-spline degree out of range");
    if (knots.size() < 2) Bad("a B-spline needs at least two knots");
    // Must precede the loop, which indexes both vectors by the knot count.
    if (knots.size() != mults.size()) Bad("knots and multiplicities disagree");
    for (size_t i = 0; i < knots.size(); ++i) {
        if (!std::isfinite(knots[i])) Bad("a knot that is not finite");
        // Equal knots fail as well: a repeated knot has to be given once, with its multiplicity.
        if (i > 0 && !(knots[i] > knots[i - 1])) Bad("knots that do not increase");
        if (mults[i] < 1 || mults[i] > degree) Bad("a knot multiplicity out of range");
    }
    if (CountOf(degree, knots, mults) < 2) Bad("too few control points");
}

void CheckWeights(const std::vector<double>& weights, size_t count) {
    if (weights.size() != count) Bad("weights and control points disagree");
    // The negated test also catches NaN; infinity passes it and is caught by the second.
    for (double w : weights)
        if (!(w > 0) || !std::isfinite(w)) Bad("a weight that is not positive");
}

std::string_view FormWord(SplineForm form) {
    switch (form) {
    case SplineForm::kClosed:
        return "closed";
    case SplineForm::kPeriodic:
        return "periodic";
    default:
        return "open";
    }
}

// The inverse of FormWord; any other word fails the record.
SplineForm ReadForm(Reader& in) {
    const std::string_view w = in.Word();
    if (w == "open") return SplineForm::kOpen;
    if (w == "closed") return SplineForm::kClosed;
    if (w == "periodic") return SplineForm::kPeriodic;
    in.Fail(kBadData, "a spline form expected");
}

void SaveKnots(Writer& out, const std::vector<double>& knots, const std::vector<int>& mults) {
    for (size_t i = 0; i < knots.size(); ++i) {
        out.Real(knots[i]);
        out.Int(mults[i]);
    }
}

// n distinct knots with their multiplicities; n is bounded by what the record still holds.
void RestoreKnots(Reader& in, long n, std::vector<double>& knots, std::vector<int>& mults) {
    // Each knot takes two tokens, a value and a multiplicity, so ten tokens left allow at most
    // five knots. Testing this before the resize keeps a corrupt count from causing a huge
    // allocation, and the sign is tested before the cast to unsigned.
    if (n < 0 || static_cast<size_t>(n) > in.Remaining() / 2) in.Fail(kBadData, "a knot count past the record");
    knots.resize(static_cast<size_t>(n));
    mults.resize(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        knots[static_cast<size_t>(i)] = in.Real();
        const long m = in.Int();
        // Tested before the narrowing to int. The tighter limit, the degree, is left to the Check
        // that follows the reading.
        if (m < 1 || m > 64) in.Fail(kBadData, "a knot multiplicity out of range");
        mults[static_cast<size_t>(i)] = static_cast<int>(m);
    }
}

// The rational quadratic arc of a point turned about the axis (point o on it, unit direction d)
// from angle a0 by `sweep` in `spans` spans: 2 spans + 1 points, the middle ones with weight
// cos(half the span).
struct Arc {
    // step is the signed-free angle of one span in radians, and w the weight of a span's middle
    // point.
    double a0, step, w;
    int spans;
};

// Spans are at most about a quarter turn, so w stays near 0.707 or above and can be divided by. A
// sweep of 100 degrees gives two spans of 50. The 1e-9 keeps rounding in a full turn from adding a
// fifth span, and the lower bound of 1 covers a sweep so small that the ceiling gives 0.
Arc ArcOf(double a0, double a1) {
    const double sweep = a1 - a0;
    Arc arc;
    arc.a0 = a0;
    arc.spans = std::max(1, static_cast<int>(std::ceil(sweep / (kTwoPi / 4) - 1e-9)));
    arc.step = sweep / arc.spans;
    arc.w = std::cos(arc.step / 2);
    return arc;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Data

size_t NurbsCurveData::Count() const {
    return CountOf(degree, knots, mults);
}

void NurbsCurveData::Check() const {
    CheckKnots(degree, knots, mults);
    if (points.size() != Count()) Bad("control points and knots disagree");
    for (const Vec3& p : points)
        if (!Finite(p)) Bad("a control point that is not finite");
    if (rational) CheckWeights(weights, points.size());
}

size_t SplineSurfaceData::CountU() const {
    return CountOf(degreeU, knotsU, multsU);
}

size_t SplineSurfaceData::CountV() const {
    return CountOf(degreeV, knotsV, multsV);
}

void SplineSurfaceData::Check() const {
    CheckKnots(degreeU, knotsU, multsU);
    CheckKnots(degreeV, knotsV, multsV);
    const size_t u = CountU(), v = CountV();
    // Tested by division, since the product u * v itself could wrap and then match a wrong point
    // count.
    if (v != 0 && u > std::numeric_limits<size_t>::max() / v) Bad("a control net too large");
    if (points.size() != u * v) Bad("control points and knots disagree");
    for (const Vec3& p : points)
        if (!Finite(p)) Bad("a control point that is not finite");
    if (Rational()) CheckWeights(weights, points.size());
}

void SaveSurfaceData(Writer& out, const SplineSurfaceData& d) {
    // Checked before the first word goes out, so bad data throws with none of its fields written.
    d.Check();
    out.Word("exactsur");
    out.Word("full");
    out.Word(d.Rational() ? "nurbs" : "nubs");
    out.Int(d.degreeU);
    out.Int(d.degreeV);
    // Present only after "nurbs"; RestoreSurfaceData expects the word under the same condition.
    if (d.Rational()) out.Word(d.rationalU && d.rationalV ? "both" : (d.rationalU ? "u" : "v"));
    out.Word(FormWord(d.formU));
    out.Word(FormWord(d.formV));
    out.Word("none");
    out.Word("none");
    // Both counts go ahead of both knot lists, and the reader depends on that order.
    out.Int(static_cast<long>(d.knotsU.size()));
    out.Int(static_cast<long>(d.knotsV.size()));
    SaveKnots(out, d.knotsU, d.multsU);
    SaveKnots(out, d.knotsV, d.multsV);
    // Points go out as stored, with the v index running fastest (see the index in
    // Rot_spl_sur::Nurbs).
    for (size_t i = 0; i < d.points.size(); ++i) {
        out.Vector(d.points[i]);
        if (d.Rational()) out.Real(d.weights[i]);
    }
    out.Real(0); // fit tolerance: the data is exact
}

// Fills d as it reads, so a failure leaves it partly filled; Spline::Restore clears its data in
// that case.
void RestoreSurfaceData(Reader& in, SplineSurfaceData& d) {
    if (in.Word() != "exactsur") in.Fail(kBadData, "a spline surface of a kind the kit does not read");
    if (in.Word() != "full") in.Fail(kBadData, "a spline surface without its data");
    const std::string_view type = in.Word();
    if (type != "nurbs" && type != "nubs") in.Fail(kBadData, "a spline type expected");
    const long du = in.Int(), dv = in.Int();
    if (du < 1 || du > 64 || dv < 1 || dv > 64) in.Fail(kBadData, "a spline degree out of range");
    d.degreeU = static_cast<int>(du);
    d.degreeV = static_cast<int>(dv);
    // Cleared first because d may hold flags from earlier data, and "nubs" sets neither.
    d.rationalU = d.rationalV = false;
    if (type == "nurbs") {
        const std::string_view r = in.Word();
        if (r == "both")
            d.rationalU = d.rationalV = true;
        else if (r == "u")
            d.rationalU = true;
        else if (r == "v")
            d.rationalV = true;
        else
            in.Fail(kBadData, "a rational direction expected");
    }
    d.formU = ReadForm(in);
    d.formV = ReadForm(in);
    in.Word(); // singularities
    in.Word();
    const long nu = in.Int(), nv = in.Int();
    RestoreKnots(in, nu, d.knotsU, d.multsU);
    RestoreKnots(in, nv, d.knotsV, d.multsV);
    const size_t cu = d.CountU(), cv = d.CountV();
    const size_t per = d.Rational() ? 4 : 3;
    // Bounds the net before it is allocated, dividing so that cu * cv cannot overflow; the zero
    // tests come first because cv is a divisor. With 40 tokens left, four per rational point and
    // cv = 3, cu may be at most 40 / 4 / 3 = 3.
    if (cu == 0 || cv == 0 || cu > in.Remaining() / per / cv) in.Fail(kBadData, "a control net past the record");
    d.points.resize(cu * cv);
    d.weights.clear();
    if (d.Rational()) d.weights.resize(cu * cv);
    for (size_t i = 0; i < d.points.size(); ++i) {
        d.points[i] = in.Vector();
        if (d.Rational()) d.weights[i] = in.Real();
    }
    in.Real(); // fit tolerance
    // Catches what the reading let through, such as knots that do not increase or a multiplicity
    // above the degree.
    try {
        d.Check();
    } catch (const Exception& e) {
        in.Fail(kBadData, e.what());
    }
}

// ---------------------------------------------------------------------------------------------
// Surface of revolution

Rot_spl_sur::Rot_spl_sur(const CurveDef* curve, bool owned, const Vec3& axisPoint, const Vec3& axisDirection)
    : curve(curve), ownsCurve(false), axisPoint(axisPoint), axisDirection(axisDirection.Unit()) {
    if (!curve) throw Exception(kBadArgument, "a surface of revolution needs its curve");
    // An owned curve is taken over only once the surface is made.
    ownsCurve = owned;
}

// A curve that is not owned must outlive the surface, because Nurbs reads it at each call.
Rot_spl_sur::~Rot_spl_sur() {
    if (ownsCurve) delete curve;
}

void Rot_spl_sur::SetURange(double low, double high) {
    // The negated comparison rejects NaN too, and the old range stays in place when this throws.
    if (!(low < high) || !std::isfinite(high - low)) throw Exception(kBadArgument, "an empty u range");
    uLow = low;
    uHigh = high;
}

void Rot_spl_sur::SetVRange(double low, double high) {
    // The range may start at any angle; only its width is limited, with a small slack for a full
    // turn computed with rounding.
    if (!(low < high) || !(high - low <= kTwoPi * (1 + 1e-12)))
        throw Exception(kBadArgument, "a v range beyond one turn");
    vLow = low;
    vHigh = high;
}

// Builds the net as a product: u takes degree, knots and weights from the profile curve, v is a
// quadratic arc, and each profile point is swept into one row of nv points.
void Rot_spl_sur::Nurbs(SplineSurfaceData& out) const {
    NurbsCurveData profile;
    curve->Piece(uLow, uHigh, profile);
    const Arc arc = ArcOf(vLow, vHigh);
    const Vec3& d = axisDirection;
    const size_t nu = profile.points.size();
    const size_t nv = 2 * static_cast<size_t>(arc.spans) + 1;
    out.degreeU = profile.degree;
    out.degreeV = 2;
    out.rationalU = profile.rational;
    out.rationalV = true;
    // Closed in u only when the end points agree exactly, without tolerance.
    out.formU = profile.points.front().x == profile.points.back().x &&
                        profile.points.front().y == profile.points.back().y &&
                        profile.points.front().z == profile.points.back().z
                    ? SplineForm::kClosed
                    : SplineForm::kOpen;
    out.formV = vHigh - vLow >= kTwoPi * (1 - 1e-12) ? SplineForm::kClosed : SplineForm::kOpen;
    out.knotsU = profile.knots;
    out.multsU = profile.mults;
    out.knotsV.resize(static_cast<size_t>(arc.spans) + 1);
    // Multiplicity 2 throughout matches the point count: a full turn has 5 knots, so 10 + 1 - 2 =
    // 9 = 2 * 4 + 1.
    out.multsV.assign(out.knotsV.size(), 2);
    for (int s = 0; s <= arc.spans; ++s)
        out.knotsV[static_cast<size_t>(s)] = s == arc.spans ? vHigh : vLow + arc.step * s;
    out.points.resize(nu * nv);
    out.weights.resize(nu * nv);
    for (size_t i = 0; i < nu; ++i) {
        const Vec3& p = profile.points[i];
        const double w = profile.rational ? profile.weights[i] : 1.0;
        // The point's foot on the axis, its radial vector and the radial vector turned by 90 degrees.
        const Vec3 o = axisPoint + d * (p - axisPoint).Dot(d);
        // Perpendicular to the axis. For a profile point on the axis it is zero, and the whole row
        // falls on that point.
        const Vec3 r = p - o;
        // As long as r, because the axis direction is of unit length; without that the arc would
        // not be circular.
        const Vec3 q = d.Cross(r);
        for (size_t j = 0; j < nv; ++j) {
            const bool middle = j % 2 == 1;
            const double a = arc.a0 + arc.step * (static_cast<double>(j) / 2);
            // Middle points lie where the end tangents of the span meet, farther out by 1 / w. For
            // a quarter turn from angle 0 that is 45 degrees at 1.4142 times the radius, which
            // gives o + r + q.
            const double scale = middle ? 1 / arc.w : 1;
            const size_t k = i * nv + j;
            out.points[k] = o + (r * std::cos(a) + q * std::sin(a)) * scale;
            // The profile weight times the arc weight, which makes the net exact in both
            // directions at once.
            out.weights[k] = w * (middle ? arc.w : 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Spline surface entity

Spline::Spline(std::unique_ptr<Rot_spl_sur> surface) : revolution(std::move(surface)) {
    // Tests the member, since the parameter has already been moved from.
    if (!revolution) throw Exception(kBadArgument, "a spline surface needs its definition");
}

Spline::Spline(SplineSurfaceData surface) : data(std::move(surface)) {
    data.Check();
}

Spline::Spline() = default;

Spline::~Spline() = default;

bool Spline::WritableIn(int layout) const {
    return !m_kept || m_kept->WritableIn(layout);
}

// Returns a copy; for a surface of revolution the net is computed anew at each call.
SplineSurfaceData Spline::Data() const {
    if (m_kept) throw Exception(kUnwritable, "a spline surface of a kind the kit does not read");
    if (!revolution) return data;
    SplineSurfaceData d;
    revolution->Nurbs(d);
    return d;
}

void Spline::Save(Writer& out) const {
    SavePattern(out);
    out.Bool(reversed, "reversed", "forward");
    // The kept record starts at its own "{" and runs to the end of the record, so nothing may be
    // added around it.
    if (m_kept) {
        m_kept->Save(out);
        return;
    }
    out.Word("{");
    // A revolution is written as exact data, so it is restored as plain data and not as a
    // revolution.
    if (revolution) {
        SplineSurfaceData d;
        revolution->Nurbs(d);
        SaveSurfaceData(out, d);
    } else {
        SaveSurfaceData(out, data);
    }
    out.Word("}");
    // Restore reads four such words, and an "I" there has no number after it, unlike an "F".
    for (int i = 0; i < 4; ++i)
        out.Word("I");
}

void Spline::Restore(Reader& in) {
    RestorePattern(in);
    reversed = in.Bool("reversed", "forward");
    // Save and Data prefer a revolution or a kept record over the data, so old ones must go before
    // the new definition is read.
    revolution.reset();
    m_kept.reset();
    // The kit's own exact data; any other definition (another kind of spline, or data the kit does
    // not read as its own) is kept as read.
    m_kept = in.DefinitionOrKept(TypeName(), [&] {
        data = SplineSurfaceData();
        RestoreSurfaceData(in, data);
        // A throw in here does not fail the restore: DefinitionOrKept goes back to the "{" and
        // keeps the definition as read. Tokens left over after the four words have the same
        // effect.
        if (in.Take().kind != Reader::Token::kSubtypeEnd) in.Fail(kBadData, "spline data not ended");
        for (int i = 0; i < 4; ++i)
            if (in.Bool("F", "I")) in.Real();
    });
    // A parse that failed midway may have left fields behind.
    if (m_kept) data = SplineSurfaceData();
}

} // namespace ACIS
