#include "bridge/br2bspline.h"

#include "bridge/br2errors.h"
#include "bridge/br2knots.h"
#include "bridge/br2main.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using Dgn8::Error;
using Dgn8::Point3D;
using Dgn8::Ref;
using Dgn8::Vector3D;

namespace br2bspline {

// The largest block of a SPLINE's data buffer asked for at once.
constexpr size_t kLargestBlock = size_t{1} << 20;

constexpr int16_t kPolyline3D = 8;
constexpr int16_t kVertex3D = 32;
// Counts the SPLINE record holds in 32 bits: orders and pole counts beyond are refused.
constexpr uint64_t kMaxCount = INT32_MAX / 4;

bool Finite(const Point3D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

void Put(double* out, const Point3D& p) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

} // namespace br2bspline

Error BR2BSpline::Init() {
    m_ready = false;
    const int order = m_curve->GetOrder();
    m_poleCount = m_curve->GetPoleCount();
    m_weightCount = m_curve->GetWeightCount();
    m_knotCount = m_curve->GetKnotCount();
    m_rational = m_curve->IsRational() != 0;
    m_closed = m_curve->IsClosed() != 0;
    m_interpolation = m_curve->GetInterpolation() == 1;
    m_fullKnots = m_curve->HasFullKnots() != 0;
    if (m_poleCount < 2 || order < 2 || static_cast<uint64_t>(order) > br2bspline::kMaxCount ||
        m_poleCount > br2bspline::kMaxCount || m_knotCount > br2bspline::kMaxCount)
        return BR2_ERROR(br2::kInvalidData);
    m_order = static_cast<uint32_t>(order);
    m_fullKnotCount = m_poleCount + m_order;
    if (m_weightCount != (m_rational ? m_poleCount : 0)) return BR2_ERROR(br2::kInvalidData);
    m_start = 0;
    m_end = 1;
    if (m_fullKnots && m_knotCount > 0) {
        if (m_knotCount != m_fullKnotCount) return BR2_ERROR(br2::kInvalidData);
        if (m_curve->GetKnot(0, m_start) != br2::kSuccess ||
            m_curve->GetKnot(m_knotCount - 1, m_end) != br2::kSuccess)
            return BR2_ERROR(br2::kInvalidData);
        if (!std::isfinite(m_start) || !std::isfinite(m_end) || !(m_start < m_end))
            return BR2_ERROR(br2::kInvalidData);
    }
    m_ready = true;
    return BR2_ERROR(br2::kSuccess);
}

void BR2BSpline::SetHeader(TkSplineBody& body) const {
    body.degree = static_cast<int16_t>(m_order - 1);
    body.flags = 0;
    if (m_closed) body.flags |= kClosed | kPeriodic;
    if (m_rational) body.flags |= kRational;
    body.knotTolerance = body.controlTolerance = body.fitTolerance = 0;
    for (int i = 0; i < 3; ++i)
        body.startTangent[i] = body.endTangent[i] = 0;
    body.data = nullptr;
    if (m_interpolation) {
        body.fitCount = static_cast<int32_t>(m_poleCount - 2);
        body.knotCount = 0;
        body.controlCount = 0;
        return;
    }
    body.fitCount = 0;
    if (m_closed) {
        // The periodic form, whether the knots are stored or not: the first order - 1 poles once more.
        body.knotCount = static_cast<int32_t>(m_poleCount + 2 * m_order - 1);
        body.controlCount = static_cast<int32_t>(m_poleCount + m_order - 1);
    } else {
        body.knotCount = static_cast<int32_t>(m_fullKnotCount);
        body.controlCount = static_cast<int32_t>(m_poleCount);
    }
}

Error BR2BSpline::Pole(uint32_t index, double out[4]) const {
    Point3D p;
    if (Error code = m_curve->GetPole(index, p); code != br2::kSuccess) return code;
    if (!br2bspline::Finite(p)) return BR2_ERROR(br2::kInvalidData);
    const Point3D q = m_inverseRotation * Point3D{p.x - m_origin.x, p.y - m_origin.y, p.z - m_origin.z};
    if (!br2bspline::Finite(q)) return BR2_ERROR(br2::kInvalidData);
    br2bspline::Put(out, q);
    out[3] = 1;
    if (m_rational) {
        if (Error code = m_curve->GetPoleWeight(index, out[3]); code != br2::kSuccess) return code;
        if (!std::isfinite(out[3])) return BR2_ERROR(br2::kInvalidData);
    }
    return BR2_ERROR(br2::kSuccess);
}

Error BR2BSpline::WriteFitPoints(TkDataWriter* writer, TkSplineBody& body) const {
    if (m_poleCount < 4) return BR2_ERROR(br2::kInternalError);
    const uint32_t n = m_poleCount;
    for (uint32_t i = 0; i + 2 < n; ++i) {
        double p[4];
        if (Error code = Pole(i, p); code != br2::kSuccess) return code;
        if (!TkWriteData(writer, p, 3 * sizeof(double))) return BR2_TOOLKIT_FAILURE();
    }
    // The last two poles give the end tangents, directions turned into the block as the poles are.
    Point3D at[4];
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t index = k == 0 ? 0 : n - 4 + k; // pole 0, n - 3, n - 2, n - 1
        if (Error code = m_curve->GetPole(index, at[k]); code != br2::kSuccess) return code;
    }
    Vector3D start = at[2] - at[0];
    Vector3D end = at[3] - at[1];
    start.Normalize();
    end.Normalize();
    end = end * -1.0;
    start = m_inverseRotation * start;
    end = m_inverseRotation * end;
    if (!br2bspline::Finite(Point3D{start.x, start.y, start.z}) ||
        !br2bspline::Finite(Point3D{end.x, end.y, end.z}))
        return BR2_ERROR(br2::kInvalidData);
    body.startTangent[0] = start.x;
    body.startTangent[1] = start.y;
    body.startTangent[2] = start.z;
    body.endTangent[0] = end.x;
    body.endTangent[1] = end.y;
    body.endTangent[2] = end.z;
    return BR2_ERROR(br2::kSuccess);
}

Error BR2BSpline::WriteKnots(TkDataWriter* writer) const {
    if (m_poleCount < m_order) return BR2_ERROR(br2::kInternalError);
    bool finite = true;
    // Failures of the writes themselves show when the buffer is closed.
    auto put = [&](double knot) {
        finite = finite && std::isfinite(knot);
        TkWriteData(writer, &knot, sizeof knot);
    };
    auto stored = [&](uint32_t i) {
        double knot = 0;
        if (m_curve->GetKnot(i, knot) != br2::kSuccess || !std::isfinite(knot)) finite = false;
        return knot;
    };
    if (m_knotCount == 0) {
        if (m_closed)
            br2knots::ClosedUniform(m_poleCount, m_order, m_start, m_end, put);
        else
            br2knots::OpenUniform(m_poleCount, m_order, m_start, m_end, put);
    } else if (m_closed) {
        // One period's interior knots: there must be one fewer than poles.
        BR2Array<double>& interior = m_scratch;
        if (Error code = interior.SetSize(m_poleCount - 1); code != br2::kSuccess) return code;
        uint32_t count = 0;
        br2knots::ClosedInterior(m_knotCount, m_start, m_end, stored, [&](double knot) {
            if (count < interior.Size()) interior[count] = knot;
            ++count;
        });
        if (count != m_poleCount - 1) return BR2_ERROR(br2::kCallNotImplemented);
        br2knots::ClosedPeriodic(
            m_poleCount, m_order, m_start, m_end, [&](uint32_t i) { return interior[i]; }, put);
    } else {
        uint32_t ends = 0;
        if (m_knotCount == m_poleCount - m_order)
            ends = m_order;
        else if (m_knotCount == m_fullKnotCount && m_fullKnots)
            ends = 0;
        else
            return BR2_ERROR(br2::kCallNotImplemented);
        br2knots::OpenStored(m_poleCount, m_order, m_knotCount, ends, m_start, m_end, stored, put);
    }
    return finite ? BR2_ERROR(br2::kSuccess) : BR2_ERROR(br2::kInvalidData);
}

Error BR2BSpline::WriteControlPoints(TkDataWriter* writer) const {
    const size_t per = m_rational ? 4 : 3;
    const uint32_t count = m_closed ? m_poleCount + m_order - 1 : m_poleCount;
    for (uint32_t i = 0; i < count; ++i) {
        double p[4];
        if (Error code = Pole(i % m_poleCount, p); code != br2::kSuccess) return code;
        if (!TkWriteData(writer, p, per * sizeof(double))) return BR2_TOOLKIT_FAILURE();
    }
    return BR2_ERROR(br2::kSuccess);
}

Error BR2BSpline::Convert(Dgn8::IDPBSpline* curve, TkSplineBody& body, const Dgn8::Matrix3D& rotation,
                          const Point3D& origin) {
    if (!curve) return BR2_ERROR(br2::kInvalidParameter);
    m_curve = curve;
    if (!rotation.GetInverse(m_inverseRotation)) return BR2_ERROR(br2::kInvalidData);
    m_origin = origin;
    if (Error code = Init(); code != br2::kSuccess) return code;
    if (m_order < 3) return BR2_ERROR(br2::kInvalidData);
    if (m_interpolation && m_poleCount < 3) return BR2_ERROR(br2::kInvalidData);
    SetHeader(body);

    // One block that holds every value announced (up to a bound: the counts are not checked yet).
    const size_t per = m_rational ? 4 : 3;
    const size_t expected =
        (static_cast<size_t>(body.knotCount) + static_cast<size_t>(body.controlCount) * per +
         static_cast<size_t>(body.fitCount) * 3) *
        sizeof(double);
    TkDataBuffer* buffer = TkNewDataBuffer(std::min(expected, br2bspline::kLargestBlock));
    TkDataWriter* writer = buffer ? TkOpenDataBuffer(buffer) : nullptr;
    if (!writer) {
        if (buffer) TkFreeDataBuffer(buffer);
        TkClearError();
        return BR2_ERROR(br2::kNotEnoughMemory);
    }
    Error code = BR2_ERROR(br2::kSuccess);
    if (m_interpolation) {
        code = WriteFitPoints(writer, body);
    } else {
        code = WriteKnots(writer);
        if (code == br2::kSuccess) code = WriteControlPoints(writer);
    }
    const bool closed = TkCloseDataBuffer(writer);
    if (code == br2::kSuccess && !closed) code = BR2_TOOLKIT_FAILURE();
    // Every value announced must be there: a write that failed leaves the buffer short.
    if (code == br2::kSuccess && TkDataBufferSize(buffer) != expected) code = BR2_TOOLKIT_FAILURE();
    if (code != br2::kSuccess) {
        TkFreeDataBuffer(buffer);
        return code;
    }
    body.data = buffer;
    return code;
}

Error BR2Main::ConvertBSplineCurve(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    Ref<Dgn8::IDPBSpline> curve(Dgn8::Query<Dgn8::IDPBSpline>(element));
    if (!curve) return BR2_ERROR(br2::kNoInterface);
    const int order = curve->GetOrder();
    if (order <= 1) return BR2_ERROR(br2::kInvalidData);
    const bool is3D = element->Is3D() != 0;

    if (order == 2) {
        // A POLYLINE through the poles; a closed curve repeats its first pole (no closed flag).
        const uint32_t poles = curve->GetPoleCount();
        if (poles < 2) return BR2_ERROR(br2::kInvalidData);
        const uint32_t count = curve->IsClosed() ? poles + 1 : poles;
        m_points.clear();
        m_points.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            Point3D p;
            if (Error code = curve->GetPole(i % poles, p); code != br2::kSuccess) return code;
            Point3D mapped;
            m_wrapper.ToBlockPoint(mapped, p);
            if (!br2bspline::Finite(p) || !br2bspline::Finite(mapped)) return BR2_ERROR(br2::kInvalidData);
            m_points.push_back(mapped);
        }
        TkEntityHeader header{};
        header.kind = TK_POLYLINE;
        TkEntityBody body;
        if (!TkEntityDefaults(m_database, &header, &body)) return BR2_TOOLKIT_FAILURE();
        body.polyline.flags = is3D ? br2bspline::kPolyline3D : 0;
        // Without its header the POLYLINE is not written, so no VERTEX follows none.
        if (Error code = ApplyConverterHeader(element, &header, &body); code != br2::kSuccess) return code;
        if (m_wrapper.AddEntity(&header, &body) != br2::kSuccess) {
            TkClearError();
            return BR2_ERROR(br2::kSuccess);
        }
        WriteVertices(element, is3D ? br2bspline::kVertex3D : 0);
        TkClearError();
        return BR2_ERROR(br2::kSuccess);
    }

    TkEntityHeader header{};
    header.kind = TK_SPLINE;
    TkEntityBody body;
    if (!TkEntityDefaults(m_database, &header, &body)) return BR2_TOOLKIT_FAILURE();
    if (Error code = ApplyConverterHeader(element, &header, &body); code != br2::kSuccess) return code;
    if (curve->GetInterpolation() > 1) return BR2_ERROR(br2::kNotSupported);
    BR2BSpline writer(m_knotScratch);
    if (Error code = writer.Convert(curve.Get(), body.spline, m_wrapper.GetBlockRotation(),
                                    m_wrapper.GetBlockOrigin());
        code != br2::kSuccess)
        return code;
    const Error added = m_wrapper.AddEntity(&header, &body);
    if (added != br2::kSuccess) {
        TkFreeDataBuffer(body.spline.data);
        TkClearError();
    }
    return added;
}
