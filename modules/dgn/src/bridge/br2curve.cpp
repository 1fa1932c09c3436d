#include "bridge/br2curve.h"

#include "bridge/br2main.h"

#include "akimacubic.h"

#include <algorithm>
#include <cmath>

using Dgn8::Error;
using Dgn8::Point3D;
using Dgn8::Ref;
using Dgn8::Vector3D;

namespace br2curve {

constexpr int kTypeCurve = 11;
// The largest block of a SPLINE's data buffer asked for at once.
constexpr size_t kLargestBlock = size_t{1} << 20;

bool Finite(const Point3D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace br2curve

Error BR2Curve::ReadPoints(Dgn8::IDPCurve2D* flat, Dgn8::IDPCurve3D* solid) {
    m_ready = false;
    m_segments = 0;
    if (!flat && !solid) return BR2_ERROR(br2::kNoInterface);
    const uint32_t count = flat ? flat->GetCount() : solid->GetCount();
    if (Error code = m_points.SetSize(count); code != br2::kSuccess) return code;
    for (uint32_t i = 0; i < count; ++i) {
        Point3D p{};
        if (flat) {
            Dgn8::Vector2D q;
            if (Error code = flat->GetPoint(i, q); code != br2::kSuccess) return code;
            p = {q.x, q.y, 0};
        } else if (Error code = solid->GetPoint(i, p); code != br2::kSuccess) {
            return code;
        }
        if (!br2curve::Finite(p)) return BR2_ERROR(br2::kInvalidData);
        m_points[i] = p;
    }
    return BR2_ERROR(br2::kSuccess);
}

Error BR2Curve::Prepare() {
    const size_t n = m_points.Size();
    if (n < akima::kLeastPoints) return BR2_ERROR(br2::kNoData);
    for (Error code : {m_lengths.SetSize(n - 1), m_units.SetSize(n - 1), m_tangents.SetSize(n - 4),
                       m_c2.SetSize(n - 5), m_c3.SetSize(n - 5)})
        if (code != br2::kSuccess) return code;
    akima::Build(m_points.Data(), n, kLeastChord, m_lengths.Data(), m_units.Data(), m_tangents.Data(),
                 m_c2.Data(), m_c3.Data());
    m_segments = akima::Segments(n);
    m_fitCount = kSamplesPerSegment * m_segments + 1;
    m_ready = true;
    return BR2_ERROR(br2::kSuccess);
}

Point3D BR2Curve::PointAt(double x) const {
    if (!m_ready) return {};
    return akima::PointAt(m_points.Data(), m_lengths.Data(), m_tangents.Data(), m_c2.Data(), m_c3.Data(),
                          m_segments, x);
}

Error BR2Curve::WriteSamples(TkSplineBody& body) {
    // One block that holds every fit point (up to a bound).
    TkDataBuffer* buffer = TkNewDataBuffer(
        std::min(static_cast<size_t>(m_fitCount) * 3 * sizeof(double), br2curve::kLargestBlock));
    TkDataWriter* writer = buffer ? TkOpenDataBuffer(buffer) : nullptr;
    if (!writer) {
        if (buffer) TkFreeDataBuffer(buffer);
        TkClearError();
        return BR2_ERROR(br2::kNotEnoughMemory);
    }
    const double s = static_cast<double>(m_segments);
    const double offsets[3] = {1 / (3 * (s + 1)), 1 / (7 * (s + 1)), 1 / (15 * (s + 1))};
    bool written = true;
    bool finite = true;
    auto sample = [&](double x) {
        const Point3D p = PointAt(x);
        const Point3D q = m_inverseRotation * Point3D{p.x - m_origin.x, p.y - m_origin.y, p.z - m_origin.z};
        finite = finite && br2curve::Finite(q);
        const double xyz[3] = {q.x, q.y, q.z};
        written = written && TkWriteData(writer, xyz, sizeof xyz);
    };
    for (size_t k = 0; k <= m_segments && written; ++k) {
        const double x = static_cast<double>(k) / s;
        if (k > 0)
            for (double offset : offsets)
                sample(x - offset);
        sample(x);
        if (k < m_segments)
            for (int i = 2; i >= 0; --i)
                sample(x + offsets[i]);
    }
    const bool closed = TkCloseDataBuffer(writer);
    if (!written || !closed) {
        TkFreeDataBuffer(buffer);
        return BR2_TOOLKIT_FAILURE();
    }
    if (!finite) {
        TkFreeDataBuffer(buffer);
        return BR2_ERROR(br2::kInvalidData);
    }
    body.data = buffer;
    return BR2_ERROR(br2::kSuccess);
}

Error BR2Curve::Build(Dgn8::IDPCurve2D* flat, Dgn8::IDPCurve3D* solid, TkSplineBody& body,
                      const Dgn8::Matrix3D& rotation, const Point3D& origin) {
    if (!flat && !solid) return BR2_ERROR(br2::kInvalidParameter);
    if (!rotation.GetInverse(m_inverseRotation)) return BR2_ERROR(br2::kInvalidData);
    m_origin = origin;
    if (Error code = ReadPoints(flat, solid); code != br2::kSuccess) return code;
    if (Error code = Prepare(); code != br2::kSuccess) return code;
    body.degree = 3;
    body.flags = 0;
    body.knotCount = 0;
    body.controlCount = 0;
    body.fitCount = static_cast<int32_t>(m_fitCount);
    body.knotTolerance = 0;
    body.controlTolerance = 0;
    body.fitTolerance = 0;
    body.data = nullptr;
    return WriteSamples(body);
}

Error BR2Main::ConvertCurve(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    if (element->GetType() != br2curve::kTypeCurve) return BR2_ERROR(br2::kInvalidData);
    TkEntityHeader header{};
    header.kind = TK_SPLINE;
    TkEntityBody body;
    if (!TkEntityDefaults(m_database, &header, &body)) return BR2_TOOLKIT_FAILURE();
    if (Error code = ApplyConverterHeader(element, &header, &body); code != br2::kSuccess) return code;
    Ref<Dgn8::IDPCurve2D> flat(Dgn8::Query<Dgn8::IDPCurve2D>(element));
    Ref<Dgn8::IDPCurve3D> solid(flat ? nullptr : Dgn8::Query<Dgn8::IDPCurve3D>(element));
    if (!flat && !solid) return BR2_ERROR(br2::kNoInterface);
    if (Error code = m_curve.Build(flat.Get(), solid.Get(), body.spline, m_wrapper.GetBlockRotation(),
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
