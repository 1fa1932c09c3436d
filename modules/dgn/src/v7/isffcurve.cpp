/*
 * Holds, streams and evaluates B-spline curves, and reads and writes surface, cone and multi-line
 * records. A curve owns three components, for knots, poles and weights, which follow it in the
 * stream as records of their own. Drawing runs from AppendPolyline through GetBases to
 * GetUniformKnot, which derives knots from the pole count, the order and the closed state; the
 * stored knot values take no part in it. Each Read expects the record header to have been consumed
 * already. Element counts from the stream go through Fitting before an array is sized by them.
 */
#include "v7/isffcurve.h"

#include "v7/isffcodec.h"
#include "v7/isffstream.h"

#include "filtererror.h"
#include "model/polylinegr.h"

#include <algorithm>
#include <vector>

namespace {
// One less than the largest 32-bit integer, so a knot or weight of 1.0 is stored as 2147483646 and
// still fits. A value of 2.0 would make StoredInteger throw.
constexpr double kKnotScale = 2147483646.0;
} // namespace

// ---- poles, knots and weights -------------------------------------------------------------------

CIsffPoles::CIsffPoles() {
    SetType(21);
    SetComplex(1);
}

void CIsffPoles::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteWord(static_cast<unsigned short>(m_poles.GetSize()));
    for (INT_PTR i = 0; i < m_poles.GetSize(); ++i)
        out.WriteVertex(m_poles[i]);
}

void CIsffPoles::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    // A vertex takes 12 bytes in a 3D file, three four-byte coordinates, and 8 in a 2D one.
    int count = in.Fitting(in.ReadShort(), in.Is3D() ? 12 : 8);
    m_poleCount = static_cast<short>(count);
    m_poles.SetSize(count);
    for (int i = 0; i < count; ++i)
        m_poles[i] = in.ReadVertex();
}

CIsffKnotsNWeights::CIsffKnotsNWeights(int type) {
    SetType(type);
    SetComplex(1);
}

void CIsffKnotsNWeights::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    for (INT_PTR i = 0; i < m_values.GetSize(); ++i)
        out.WriteIsffLong(m_values[i]);
}

// The record holds no count of its own, so the caller passes the one from the curve record: the
// knot count for knots, the pole count for weights.
void CIsffKnotsNWeights::Read(CIsffStream& in, int count) {
    in.ReadDispHeader(*this);
    count = in.Fitting(count, 4);
    m_values.SetSize(count);
    for (int i = 0; i < count; ++i)
        m_values[i] = in.ReadIsffLong();
}

// ---- B-spline curves ----------------------------------------------------------------------------

CIsffBSplineCurve::CIsffBSplineCurve() {
    SetType(27);
}

CIsffBSplineCurve::CIsffBSplineCurve(const CRecHeader& header) : CDispHeader(header) {
    m_curveFlags = 0;
}

// Keeps the count field and the array in step. Knots and weights are not resized here.
void CIsffBSplineCurve::SetPoleCount(int n) {
    m_poles.m_poleCount = static_cast<short>(n);
    m_poles.m_poles.SetSize(n);
}

// With five entries, wrapping turns -1 into 4 and 7 into 2, while clamping turns them into 0 and
// 4. A count of 0 would divide by zero or clamp to an empty range, so the callers return before
// that.
int CIsffBSplineCurve::Index(int index, int count, bool wrap) const {
    if (wrap) return ((index % count) + count) % count;
    return std::clamp(index, 0, count - 1);
}

// Does nothing while the curve has no poles, so SetPoleCount has to come first. An index outside
// the range overwrites an existing pole; it does not add one.
void CIsffBSplineCurve::SetPole(int index, const CVertex& pole) {
    int count = GetPoleCount();
    if (count == 0) return;
    m_poles.m_poles[Index(index, count, IsClosed())] = pole;
}

CVertex CIsffBSplineCurve::GetPole(int index) const {
    int count = GetPoleCount();
    if (count == 0) return CVertex();
    return m_poles.m_poles[Index(index, count, IsClosed())];
}

// Knot indices are clamped even on a closed curve, unlike those of poles and weights.
void CIsffBSplineCurve::SetKnot(int index, double value) {
    int count = GetKnotCount();
    if (count == 0) return;
    m_knots.m_values[Index(index, count, false)] = StoredInteger(value * kKnotScale);
}

void CIsffBSplineCurve::SetWeight(int index, double value) {
    int count = GetWeightCount();
    if (count == 0) return;
    m_weights.m_values[Index(index, count, IsClosed())] = StoredInteger(value * kKnotScale);
}

// A curve without weights reports 1.0, so AppendPolyline can use one formula for rational and
// plain curves.
double CIsffBSplineCurve::GetWeight(int index) const {
    int count = GetWeightCount();
    if (count == 0) return 1.0;
    return m_weights.m_values[Index(index, count, IsClosed())] / kKnotScale;
}

// Knots are evenly spaced, and k / 2 is an integer division. An open curve with 4 poles and order
// 4 has the divisor 4 + 4 - 2 - 1 = 5, so knot 0 is 2 / 5 and knot 2 is 4 / 5. Negative indices
// are valid and simply continue the spacing.
double CIsffBSplineCurve::GetUniformKnot(int n) const {
    const int p = GetPoleCount(), k = GetOrder();
    if (IsClosed()) return static_cast<double>(n) / (p + k);
    return static_cast<double>(n + k / 2) / (p + k - k / 2 - 1);
}

void CIsffBSplineCurve::GetBases(int level, int first, int count, double t, double* out) const {
    // N(0, first + j) for j = 0 .. level + count - 1, then each level from the one below, in place:
    // the value of a level at j needs j and j + 1 of the level below, so an ascending sweep reads
    // them before they are overwritten. A term whose knot span is empty counts 0.
    const int width = level + count;
    constexpr int kStack = 64;
    double stack[kStack];
    std::vector<double> heap;
    double* n = stack;
    // The order limit of 17 stated in AppendPolyline gives a width of 17 + 18 = 35, so its calls
    // stay on the stack and the heap serves larger requests.
    if (width > kStack) {
        heap.resize(static_cast<size_t>(width));
        n = heap.data();
    }
    // The spans are half open, so a t that lies on a knot belongs to the span starting there and
    // is not counted twice.
    for (int j = 0; j < width; ++j)
        n[j] = GetUniformKnot(first + j) <= t && t < GetUniformKnot(first + j + 1) ? 1.0 : 0.0;
    for (int a = 1; a <= level; ++a) {
        for (int j = 0; j < width - a; ++j) {
            const int b = first + j;
            const double ub = GetUniformKnot(b), ub1 = GetUniformKnot(b + 1);
            const double uab = GetUniformKnot(a + b), uab1 = GetUniformKnot(a + b + 1);
            // Take knots 0, 0.25 and 0.5 and t = 0.125 at level 1: the level below is 1 and 0, so
            // the value is 0.125 / 0.25 * 1 + 0 = 0.5.
            const double left = uab != ub ? (t - ub) / (uab - ub) * n[j] : 0.0;
            const double right = uab1 != ub1 ? (uab1 - t) / (uab1 - ub1) * n[j + 1] : 0.0;
            n[j] = left + right;
        }
    }
    std::copy(n, n + count, out);
}

// Evaluates a single basis function through the same triangle. A negative level yields 0.
double CIsffBSplineCurve::GetBasis(int level, int index, double t) const {
    if (level < 0) return 0.0;
    double value = 0;
    GetBases(level, index, 1, t, &value);
    return value;
}

// Adds 21 vertices per knot span. A span uses the k + 1 poles from i on, and GetPole wraps or
// clamps the indices that fall outside, so a closed curve runs on into its first poles and an open
// one repeats its end poles.
void CIsffBSplineCurve::AppendPolyline(CPolyLine3D& polyline) const {
    const int p = GetPoleCount(), k = GetOrder();
    if (p == 0) return;
    // An open curve with p = k = 4 starts from n = 5 and ends with s = -2 and n = 2, which makes
    // four spans. The first uses pole indices -2 to 2, clamped to 0, 0, 0, 1, 2, and the last 1 to
    // 5, clamped to 1, 2, 3, 3, 3.
    int n = p + (p == k ? 1 : 0);
    int s = 0;
    if (!IsClosed()) {
        n -= 1;
        s = -(k / 2);
        n += s;
    }
    constexpr int kSamples = 20;
    // The order is at most 17: the k + 1 bases of a sample fit.
    double bases[32];
    for (int i = s; i < n; ++i) {
        const double t0 = GetUniformKnot(k + i), t1 = GetUniformKnot(k + i + 1);
        for (int step = 0; step <= kSamples; ++step) {
            // Both ends of the span are sampled, so the parameter where two spans meet is
            // evaluated once for each.
            const double t = t0 + (t1 - t0) * step / kSamples;
            // N(k, r, t) for the poles r = i .. k + i, in one triangle.
            GetBases(k, i, k + 1, t, bases);
            double x = 0, y = 0, z = 0, weights = 0;
            for (int r = i; r <= k + i; ++r) {
                const double w = GetWeight(r) * bases[r - i];
                const CVertex pole = GetPole(r);
                x += pole.GetX() * w;
                y += pole.GetY() * w;
                z += pole.GetZ() * w;
                weights += w;
            }
            // Dividing by the summed weights gives the rational point. A sum of zero skips the
            // division, which would otherwise yield NaN or infinity.
            if (weights != 0) {
                x /= weights;
                y /= weights;
                z /= weights;
            }
            polyline.AddVertex(CVertex3D(x, y, z));
        }
    }
}

// Gives the three components the range and display attributes of the curve. Write does not call
// this, so it has to run after the last change to them and before writing.
void CIsffBSplineCurve::SyncComponents() {
    for (CDispHeader* part : {static_cast<CDispHeader*>(&m_knots), static_cast<CDispHeader*>(&m_poles),
                              static_cast<CDispHeader*>(&m_weights)}) {
        std::copy(m_range, m_range + 6, part->m_range);
        part->SetColor(GetColor());
        part->SetLineStyle(GetLineStyle());
        // The qualification is needed because this class's GetWeight(int), which returns a pole
        // weight, hides the line weight of the base.
        part->SetWeight(CDispHeader::GetWeight());
    }
}

void CIsffBSplineCurve::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    const long afterHeader = out.GetPosition();
    out.WriteIsffLong(m_descWords);
    out.WriteWord(m_curveFlags);
    out.WriteWord(static_cast<unsigned short>(GetPoleCount()));
    out.WriteWord(static_cast<unsigned short>(GetKnotCount()));
    // Knots, poles, weights is the order Read looks for. Poles are written even when there are
    // none, while the other two are left out when not needed.
    if (GetKnotCount() > 0) m_knots.Write(out);
    m_poles.Write(out);
    if (IsRational()) m_weights.Write(out);
    out.FinishElement();
    long words = (out.GetPosition() - afterHeader - 4) / 2;
    m_descWords = static_cast<int32_t>(words);
    out.PatchLong(afterHeader + 4, m_descWords);
}

// Looks ahead one record header at a time. A header that is not the expected component is handed
// back to the stream, so the next reader sees it again.
void CIsffBSplineCurve::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    m_descWords = in.ReadIsffLong();
    m_curveFlags = in.ReadWord();
    m_poleCountWord = in.ReadWord();
    m_knotCountWord = in.ReadWord();
    const CRecHeader* next = &in.ReadRecordHeader();
    if (next->GetType() == 26 && next->GetHeaderWord() != 0xFFFF) {
        // Assigns just the record-header part; the component's own Read fills in the rest.
        static_cast<CRecHeader&>(m_knots) = *next;
        m_knots.Read(in, m_knotCountWord);
        next = &in.ReadRecordHeader();
    }
    // Knots may be absent, but without poles the read ends here and weights are not looked for.
    if (next->GetType() != 21 || next->GetHeaderWord() == 0xFFFF) {
        in.UnreadRecordHeader();
        return;
    }
    static_cast<CRecHeader&>(m_poles) = *next;
    m_poles.Read(in);
    if (!IsRational()) return;
    next = &in.ReadRecordHeader();
    if (next->GetType() == 28 && next->GetHeaderWord() != 0xFFFF) {
        static_cast<CRecHeader&>(m_weights) = *next;
        // The count is the one in the curve record, as there is one weight per pole.
        m_weights.Read(in, m_poleCountWord);
    } else {
        in.UnreadRecordHeader();
    }
}

// ---- surfaces and cones -------------------------------------------------------------------------

CIsffSurface3D::CIsffSurface3D(int type) {
    SetType(type);
}

void CIsffSurface3D::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteWordWithMark(m_totalLength, m_totalLength.m_words);
    out.WriteWord(m_elementCount);
    out.WriteByte(m_surfaceType);
    out.WriteByte(m_boundaryCount);
    for (INT_PTR i = 0; i < 4; ++i)
        out.WriteShort(m_reserved[i]);
    out.WriteLinkages(*this);
}

// Takes in the surface record alone; the elements counted in m_elementCount are not read here.
void CIsffSurface3D::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    in.ReadWordWithPosition(m_totalLength);
    m_elementCount = in.ReadWord();
    m_surfaceType = in.ReadByte();
    m_boundaryCount = in.ReadByte();
    for (INT_PTR i = 0; i < 4; ++i)
        m_reserved[i] = in.ReadShort();
}

CIsffCone3D::CIsffCone3D() {
    SetType(23);
}

void CIsffCone3D::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteShort(m_coneType);
    out.WriteRotation(m_rotation);
    out.WriteDPoint(m_center1);
    out.WriteScaledDFloat(m_radius1);
    out.WriteDPoint(m_center2);
    out.WriteScaledDFloat(m_radius2);
    out.WriteLinkages(*this);
}

void CIsffCone3D::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    m_coneType = in.ReadShort();
    in.ReadRotation(m_rotation);
    m_center1 = in.ReadDPoint();
    m_radius1 = in.ReadScaledDFloat();
    m_center2 = in.ReadDPoint();
    m_radius2 = in.ReadScaledDFloat();
}

// ---- multi-lines --------------------------------------------------------------------------------

CIsffMultiLine::CIsffMultiLine() {
    SetType(36);
    m_bytes[2] = 2;
    m_data[7] = 128;
    m_data[16] = m_data[17] = m_data[18] = 255;
    m_data[19] = 127;
}

// Rewrites one bit field and its override bit, leaving the other bits of the word alone. The mask
// is given unshifted. On a zero word, shift 4, mask 7, override bit 0 and value 5 give 0x51;
// without the override the field receives cleared and the bit is 0. Bits of the value beyond the
// mask are dropped.
void CIsffMultiLine::SetField(int32_t& word, int shift, int mask, int overrideBit, BOOL override, int value,
                              int cleared) {
    // Unsigned arithmetic keeps shifts into the top bit well defined.
    uint32_t u = static_cast<uint32_t>(word);
    u = (u & ~(1u << overrideBit)) | ((override ? 1u : 0u) << overrideBit);
    u = (u & ~(static_cast<uint32_t>(mask) << shift)) | (static_cast<uint32_t>((override ? value : cleared) & mask) << shift);
    word = static_cast<int32_t>(u);
}

void CIsffMultiLine::SetLineCount(int n) {
    m_lineCount = static_cast<unsigned char>(n);
    m_lines.SetSize(n);
}

void CIsffMultiLine::SetPointCount(int n) {
    m_pointCount = static_cast<unsigned char>(n);
    m_points.SetSize(n);
}

// Needs SetPointCount first, as i must lie within the array. Kinds 1 and 3 are stored unscaled
// through StoredInteger: with a factor of 1000, an x of 3 is stored as 3000 for kind 0 and as 3
// for kind 1.
void CIsffMultiLine::SetPoint(int i, const CVertex& v, int kind, int byte1, int byte2) {
    // Points (kinds 0 and 2) are coordinates, rounded to the nearest unit of resolution.
    const bool point = kind == 0 || kind == 2;
    const double f = point ? GetUorFactor() : 1.0;
    auto stored = [&](double c) { return point ? RoundedInteger(c * f) : StoredInteger(c); };
    MLPoint& p = m_points[i];
    p.m_x = stored(v.GetX());
    p.m_y = stored(v.GetY());
    p.m_z = stored(v.GetZ());
    // Only the two lowest bits hold the kind; the other flags of the point are kept.
    p.m_flags = static_cast<unsigned short>((p.m_flags & ~3u) | (kind & 3));
    p.m_breakCount = static_cast<unsigned char>(byte1);
    p.m_byte = static_cast<unsigned char>(byte2);
}

CVertex CIsffMultiLine::GetPoint(int i) const {
    const MLPoint& p = m_points.GetAt(i);
    const CVertex v(p.m_x, p.m_y, p.m_z);
    const int kind = p.m_flags & 3;
    // Reverses the scaling of SetPoint for kinds 0 and 2. A factor of 0 counts as 1, which avoids
    // a division by zero.
    return kind == 0 || kind == 2 ? v * (1.0 / (GetUorFactor() != 0 ? GetUorFactor() : 1.0)) : v;
}

void CIsffMultiLine::Write(CIsffOutStream& out) {
    // The counts come from the arrays and not from m_lineCount and m_pointCount. They are capped
    // at 255 because each takes one byte in the record.
    const INT_PTR lines = std::min<INT_PTR>(m_lines.GetSize(), 255);
    const INT_PTR points = std::min<INT_PTR>(m_points.GetSize(), 255);
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteDFloat(m_originCapAngle);
    out.WriteDFloat(m_endCapAngle);
    out.WriteBytes(m_bytes.GetData(), 3);
    out.WriteByte(static_cast<unsigned char>(lines));
    out.WriteByte(static_cast<unsigned char>(points));
    out.WriteWord(m_word);
    out.WriteByte(m_fillColor);
    out.WriteByte(m_flags);
    out.WriteBytes(m_reserved.GetData(), 11);
    out.WriteNativeLong(m_originCap);
    out.WriteNativeLong(m_endCap);
    out.WriteNativeLong(m_joint);
    out.WriteBytes(m_data.GetData(), 20);
    out.WriteNativeLong(m_long);
    for (INT_PTR i = 0; i < lines; ++i) {
        // Offsets are held in drawing units and scaled on the way out. The points below are
        // already scaled integers, so they go out unchanged.
        out.WriteNativeLong(out.ToUor(m_lines[i].m_offset));
        out.WriteNativeLong(m_lines[i].m_word);
    }
    INT_PTR breaks = 0;
    for (INT_PTR i = 0; i < points; ++i) {
        const MLPoint& p = m_points[i];
        out.WriteNativeLong(p.m_x);
        out.WriteNativeLong(p.m_y);
        out.WriteNativeLong(p.m_z);
        out.WriteWord(p.m_flags);
        out.WriteByte(p.m_breakCount);
        out.WriteByte(p.m_byte);
        breaks += p.m_breakCount;
    }
    // The breaks held, at most as many as the points count (a record read short holds fewer).
    breaks = std::min(breaks, m_breaks.GetSize());
    for (INT_PTR i = 0; i < breaks; ++i) {
        const MLBreak& b = m_breaks[i];
        out.WriteWord(b.m_words[0]);
        out.WriteWord(b.m_words[1]);
        out.WriteNativeLong(out.ToUor(b.m_offset));
        out.WriteNativeLong(out.ToUor(b.m_length));
    }
    out.WriteLinkages(*this);
}

void CIsffMultiLine::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    m_originCapAngle = in.ReadDFloat();
    m_endCapAngle = in.ReadDFloat();
    in.ReadBytes(m_bytes.GetData(), 3);
    int lines = in.ReadByte();
    int points = in.ReadByte();
    m_word = in.ReadWord();
    m_fillColor = in.ReadByte();
    m_flags = in.ReadByte();
    in.ReadBytes(m_reserved.GetData(), 11);
    m_originCap = in.ReadNativeLong();
    m_endCap = in.ReadNativeLong();
    m_joint = in.ReadNativeLong();
    in.ReadBytes(m_data.GetData(), 20);
    m_long = in.ReadNativeLong();
    const double uor = in.GetUorFactor();
    // A line takes 8 bytes, two four-byte values. If Fitting returns a smaller count, the array
    // and m_lineCount both take it.
    lines = in.Fitting(lines, 8);
    SetLineCount(lines);
    for (int i = 0; i < lines; ++i) {
        m_lines[i].m_offset = in.ReadNativeLong() / uor;
        m_lines[i].m_word = in.ReadNativeLong();
    }
    // A point takes 16 bytes: three four-byte coordinates, a two-byte word and two single bytes.
    points = in.Fitting(points, 16);
    SetPointCount(points);
    long breaks = 0;
    for (int i = 0; i < points; ++i) {
        MLPoint& p = m_points[i];
        p.m_x = in.ReadNativeLong();
        p.m_y = in.ReadNativeLong();
        p.m_z = in.ReadNativeLong();
        p.m_flags = in.ReadWord();
        p.m_breakCount = in.ReadByte();
        p.m_byte = in.ReadByte();
        // The record has no total for the breaks, so it is summed from the points, and the points
        // must be read first.
        breaks += p.m_breakCount;
    }
    // A break takes 12 bytes: two words and two four-byte lengths. The breaks of all points lie in
    // one run, in point order.
    breaks = in.Fitting(breaks, 12);
    m_breaks.SetSize(breaks);
    for (long i = 0; i < breaks; ++i) {
        MLBreak& b = m_breaks[i];
        b.m_words[0] = in.ReadWord();
        b.m_words[1] = in.ReadWord();
        b.m_offset = in.ReadNativeLong() / uor;
        b.m_length = in.ReadNativeLong() / uor;
    }
}
