/*
 * Draws a B-spline surface as curves: lines of constant u, then lines of constant v, then the trim
 * loops. Convert keeps the target in members and lets SetUp fix the steps and the scratch array
 * before anything is drawn. For one direction the trimmer finds where its lines cross the loops,
 * and DrawPiece samples what lies between the gaps into m_fit, which WriteSpline or WritePolyline
 * turns into entities. Because m_fit and the current line are shared, lines are drawn one after
 * another. What was added before a failure stays in the list.
 */
#include "convert/bsswireframe.h"

#include <algorithm>
#include <cmath>

namespace SDA {

namespace {

bool OnBorder(const ParamPoint& p) {
    return p.u <= 0 || p.u >= 1 || p.v <= 0 || p.v >= 1;
}

// Both points lie on one side line of the parameter square (exact comparisons).
bool OnSameSide(const ParamPoint& a, const ParamPoint& b) {
    // (0, 0.2) and (0, 0.8) share the side u = 0; (0, 0.5) and (0.5, 0) are both on the border but
    // share none, so the line between them is drawn.
    return (a.u == 0 && b.u == 0) || (a.u == 1 && b.u == 1) || (a.v == 0 && b.v == 0) ||
           (a.v == 1 && b.v == 1);
}

} // namespace

void BSSWireframe::Stamp(TkEntityHeader* header) {
    if (m_hook) m_hook->ApplyProperties(m_db, header);
    TkNextHandle(m_db, &header->handle);
}

int BSSWireframe::Convert(ConversionInfo* record) {
    if (!record || !record->database || !record->entities) return kNullArgument;
    m_db = record->database;
    m_list = record->entities;
    m_hook = record->hook;
    // This header is a template: the properties are applied to it once, and WriteSpline copies it
    // for each spline.
    m_splineHeader = TkEntityHeader{};
    m_splineHeader.kind = TK_SPLINE;
    TkEntityDefaults(m_db, &m_splineHeader, &m_splineData);
    if (m_hook) m_hook->ApplyProperties(m_db, &m_splineHeader);
    if (int r = SetUp()) return r;
    if (int r = DrawIsolines(false)) return r;
    if (int r = DrawIsolines(true)) return r;
    return DrawBoundaries();
}

int BSSWireframe::SetUp() {
    // One line in an open direction would make the step 1 / 0. The raised count is written back to
    // the surface.
    if (GetURuleCount() < 2) SetURuleCount(2);
    if (GetVRuleCount() < 2) SetVRuleCount(2);
    const unsigned nU = GetURuleCount(), nV = GetVRuleCount();
    // With 4 lines a closed direction gets 0, 0.25, 0.5, 0.75, since the line at 1 would repeat
    // the one at 0; an open one gets 0, 1/3, 2/3, 1.
    m_stepU = GetUClosed() ? 1.0 / nU : 1.0 / (nU - 1);
    m_stepV = GetVClosed() ? 1.0 / nV : 1.0 / (nV - 1);
    uint64_t fitU = 2 * static_cast<uint64_t>(GetUPoleCount());
    uint64_t fitV = 2 * static_cast<uint64_t>(GetVPoleCount());
    // With 0 or 1 pole the doubled count gives no usable step; 4 poles give 8 fit points and a
    // step of 1/7.
    if (fitU <= 2) fitU = 4;
    if (fitV <= 2) fitV = 4;
    m_fitStepU = 1.0 / static_cast<double>(fitU - 1);
    m_fitStepV = 1.0 / static_cast<double>(fitV - 1);
    // One scratch for every line: the fit points of a spline (at most the fit count and both ends),
    // or the knots of a linear line with both ends.
    const uint64_t knots = std::max(GetUKnotCount(), GetVKnotCount());
    const uint64_t size = std::max(std::max(fitU, fitV), knots) + 3;
    if (size > tArr<Vector>::kMaxCount || m_fit.Resize(static_cast<size_t>(size))) return kNoMemory;
    return 0;
}

int BSSWireframe::FinitePoint(double u, double v, Vector* out) {
    if (int r = Evaluate(u, v, out)) return r;
    // Poles or weights out of range (from a file) give points no drawing can hold.
    return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->z) ? 0 : kInvalidData;
}

int BSSWireframe::LinePoint(bool constV, double t, Vector* out) {
    return constV ? FinitePoint(t, m_currentV, out) : FinitePoint(m_currentU, t, out);
}

int BSSWireframe::DrawIsolines(bool constV) {
    try {
        if (constV)
            m_trimmer.SplitVLines(this);
        else
            m_trimmer.SplitULines(this);
    } catch (Error e) {
        return e;
    } catch (...) {
        return kInternal;
    }
    const unsigned lines = constV ? GetVRuleCount() : GetURuleCount();
    const double step = constV ? m_stepV : m_stepU;
    for (unsigned i = 0; i < lines; ++i) {
        (constV ? m_currentV : m_currentU) = step * i;
        // A piece that fails is missing; the drawing goes on.
        if (!m_trimmer.HasCrossings(i)) {
            DrawPiece(constV, 0, 1);
            continue;
        }
        const CrossingList& c = m_trimmer.GetCrossings(i);
        double a = 0;
        // Crossings are taken in pairs that bound a gap: 0.2, 0.4, 0.7, 0.9 leave the pieces 0 to
        // 0.2, 0.4 to 0.7 and 0.9 to 1. A gap that starts at 0 or ends at 1 gives an empty piece,
        // which DrawPiece skips.
        for (size_t j = 0; j + 1 < c.size(); j += 2) {
            DrawPiece(constV, a, c[j]);
            a = c[j + 1];
        }
        DrawPiece(constV, a, 1);
    }
    return 0;
}

int BSSWireframe::DrawPiece(bool constV, double a, double b) {
    // The negated tests refuse NaN as well. The scratch array and the current line must have been
    // set before this call.
    if (!(a <= b) || !(a >= 0) || !(b <= 1)) return kNullArgument;
    if (a == b) return 0;
    const unsigned order = constV ? GetUOrder() : GetVOrder();
    m_fitCount = 0;
    Vector* fit = m_fit.data();
    const size_t room = m_fit.size();
    Vector p;
    if (order == 2) {
        // Linear along the line: a polyline through its ends and the knots between them.
        const tArr<double>& knots = constV ? UKnots() : VKnots();
        if (int r = LinePoint(constV, a, &p)) return r;
        fit[m_fitCount++] = p;
        bool any = false;
        double last = 0;
        for (size_t i = 0; i < knots.size(); ++i) {
            const double k = knots[i];
            // Only knots strictly inside the piece count, once each: knots 0 0 0.25 0.5 0.5 1 1
            // and the piece 0.1 to 0.8 give points at 0.1, 0.25, 0.5 and 0.8.
            if (!(k > a && k < b) || (any && k <= last)) continue;
            // One place is held back for the end point, which is stored without a test.
            if (m_fitCount + 1 >= room) return kNoMemory;
            if (int r = LinePoint(constV, k, &p)) return r;
            fit[m_fitCount++] = p;
            any = true;
            last = k;
        }
        if (int r = LinePoint(constV, b, &p)) return r;
        fit[m_fitCount++] = p;
        return WritePolyline(fit, m_fitCount);
    }
    const double fitStep = constV ? m_fitStepU : m_fitStepV;
    if (int r = LinePoint(constV, a, &p)) return r;
    fit[m_fitCount++] = p;
    auto take = [&](double t) {
        if (int r = LinePoint(constV, t, &p)) return r;
        if (p.IsSame(fit[m_fitCount - 1])) return 0;
        if (m_fitCount >= room) return static_cast<int>(kNoMemory);
        fit[m_fitCount++] = p;
        return 0;
    };
    // The inner points lie on a grid common to the whole line. With a step of 1/7 and the piece
    // 0.2 to 0.8, k0 is 1 and k1 is 5: the points are at 0.2, 2/7 to 5/7, and 0.8.
    const uint64_t k0 = static_cast<uint64_t>(a / fitStep), k1 = static_cast<uint64_t>(b / fitStep);
    for (uint64_t k = k0 + 1; k <= k1; ++k)
        if (int r = take(static_cast<double>(k) * fitStep)) return r;
    if (b != static_cast<double>(k1) * fitStep)
        if (int r = take(b)) return r;
    if (m_fitCount < 2) return kTooFewPoints;
    // Only a whole line may be closed, and only when the direction it runs in is periodic.
    const bool closed = a == 0 && b == 1 && (constV ? GetUClosed() : GetVClosed());
    return WriteSpline(closed);
}

int BSSWireframe::WriteSpline(bool closed) {
    TkEntityHeader header = m_splineHeader;
    TkEntityHeader defaults{};
    defaults.kind = TK_SPLINE;
    // The body is a member still filled from the spline before, so its defaults are set again; a
    // throwaway header takes the rest, which keeps the properties copied from m_splineHeader.
    TkEntityDefaults(m_db, &defaults, &m_splineData);
    header.handle = TkHandle{};
    TkNextHandle(m_db, &header.handle);
    TkSplineBody& s = m_splineData.spline;
    s.degree = 3;
    s.flags = static_cast<int16_t>(closed ? (s.flags | 1) : (s.flags & ~1));
    s.knotCount = 0;
    s.controlCount = 0;
    s.fitCount = static_cast<int32_t>(m_fitCount);
    s.knotTolerance = s.controlTolerance = s.fitTolerance = 0.0;
    TkDataBuffer* buffer = TkNewDataBuffer(4096);
    if (!buffer) {
        TkClearError();
        return kNoMemory;
    }
    TkDataWriter* writer = TkOpenDataBuffer(buffer);
    bool written = writer != nullptr;
    for (size_t i = 0; written && i < m_fitCount; ++i)
        written = TkWritePoint(writer, m_fit[i].x, m_fit[i].y, m_fit[i].z) != 0;
    if (writer && !TkCloseDataBuffer(writer)) written = false;
    s.data = buffer;
    // The buffer goes with the entity once it is added; if that fails it must be freed here.
    if (!written || !TkAddEntity(m_db, m_list, &header, &m_splineData)) {
        TkFreeDataBuffer(buffer);
        return kRefused;
    }
    return 0;
}

int BSSWireframe::WritePolyline(const Vector* points, size_t count) {
    m_vertexHeader = TkEntityHeader{};
    m_vertexHeader.kind = TK_VERTEX;
    TkEntityDefaults(m_db, &m_vertexHeader, &m_vertexData);
    if (m_hook) m_hook->ApplyProperties(m_db, &m_vertexHeader);

    TkEntityHeader header{};
    TkEntityBody data;
    header.kind = TK_POLYLINE;
    TkEntityDefaults(m_db, &header, &data);
    // Bit 8 marks a 3D polyline and bit 32 below its vertices, as in DXF. The vertices follow
    // their polyline as separate entities and a SEQEND ends the run.
    data.polyline.flags = static_cast<int16_t>(data.polyline.flags | 8);
    Stamp(&header);
    if (!TkAddEntity(m_db, m_list, &header, &data)) return kRefused;
    for (size_t i = 0; i < count; ++i) {
        header = m_vertexHeader;
        header.handle = TkHandle{};
        TkNextHandle(m_db, &header.handle);
        data = m_vertexData;
        data.vertex.position[0] = points[i].x;
        data.vertex.position[1] = points[i].y;
        data.vertex.position[2] = points[i].z;
        data.vertex.flags = static_cast<int16_t>(data.vertex.flags | 32);
        if (!TkAddEntity(m_db, m_list, &header, &data)) return kRefused;
    }
    header = TkEntityHeader{};
    header.kind = TK_SEQEND;
    TkEntityDefaults(m_db, &header, &data);
    TkNextHandle(m_db, &header.handle);
    return TkAddEntity(m_db, m_list, &header, &data) ? 0 : kRefused;
}

int BSSWireframe::DrawBoundaries() {
    const unsigned loops = GetLoopCount();
    for (unsigned i = 0; i < loops; ++i) {
        const TrimLoop* loop = GetLoop(i);
        const size_t n = loop ? loop->points.size() : 0;
        if (n < 3) return kInvalidData;
        // Each step adds its end point, and the previous one to an empty piece.
        if (m_piecePoints.Resize(2 * n + 2) || m_pieceStarts.Resize(n + 3)) return kNoMemory;
        // SetUp sized the scratch for isolines; a loop may have more points than that.
        if (m_fit.size() < 2 * n + 2 && m_fit.Resize(2 * n + 2)) return kNoMemory;
        const ParamPoint* p = loop->points.data();
        ParamPoint* points = m_piecePoints.data();
        size_t* starts = m_pieceStarts.data();
        size_t pieces = 1, total = 0;
        starts[0] = 0;
        ParamPoint prev = p[n - 1];
        // Cuts the loop where it runs along the square's sides. For (0, 0.2) (0.5, 0.5) (0, 0.8)
        // (0, 0.2) the stretch on u = 0 is dropped and one piece of 3 points remains.
        for (size_t j = 0; j <= n; ++j) {
            const ParamPoint cur = p[j % n];
            if (OnBorder(prev) && OnBorder(cur) && OnSameSide(prev, cur)) {
                // A stretch along a side line of the square is left out.
                if (total > starts[pieces - 1]) starts[pieces++] = total;
            } else {
                if (total == starts[pieces - 1]) points[total++] = prev;
                points[total++] = cur;
            }
            prev = cur;
        }
        // This marks the end of the last piece, so that piece k runs from starts[k] to starts[k +
        // 1]; the last may be empty and is then skipped.
        starts[pieces] = total;
        for (size_t k = 0; k < pieces; ++k) {
            const size_t count = starts[k + 1] - starts[k];
            if (count < 2) continue;
            for (size_t q = 0; q < count; ++q) {
                const ParamPoint& at = points[starts[k] + q];
                if (int r = FinitePoint(at.u, at.v, &m_fit[q])) return r;
            }
            if (int r = WritePolyline(m_fit.data(), count)) return r;
        }
    }
    return 0;
}

} // namespace SDA
