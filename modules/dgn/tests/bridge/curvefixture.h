// Helpers of the curve tests: the SPLINEs of a database (model space or a block) with their buffers
// read out, and the parameters at which the curve converter samples a curve of s segments.
#pragma once

#include "bridgefixture.h"

#include <string>
#include <vector>

namespace curvetest {

// A SPLINE's fields and its buffer split into knots, control points (with weights) and fit points.
struct Spline {
    TkEntityHeader header{};
    TkSplineBody body{};
    std::vector<double> knots;
    std::vector<Dgn8::Point3D> controls;
    std::vector<double> weights;
    std::vector<Dgn8::Point3D> fits;
    size_t bufferBytes = 0;
};

inline Spline ReadSpline(const bridgetest::Entity& e) {
    Spline s;
    s.header = e.header;
    s.body = e.body->spline;
    s.bufferBytes = TkDataBufferSize(s.body.data);
    std::vector<double> all(s.bufferBytes / sizeof(double));
    TkDataReader* reader = TkOpenDataBufferForReading(s.body.data);
    TkReadData(reader, all.data(), all.size() * sizeof(double));
    TkCloseDataBuffer(reader);
    size_t at = 0;
    auto next = [&] { return at < all.size() ? all[at++] : 0.0; };
    for (int i = 0; i < s.body.knotCount; ++i)
        s.knots.push_back(next());
    for (int i = 0; i < s.body.controlCount; ++i) {
        const double x = next(), y = next(), z = next();
        s.controls.push_back({x, y, z});
        if (s.body.flags & 4) s.weights.push_back(next());
    }
    for (int i = 0; i < s.body.fitCount; ++i) {
        const double x = next(), y = next(), z = next();
        s.fits.push_back({x, y, z});
    }
    return s;
}

// The entities of the block records whose names begin with `name` (model space for "").
inline std::vector<bridgetest::Entity> BlockEntities(TkDatabase* db, const std::string& name) {
    if (name.empty()) return bridgetest::ModelEntities(db);
    std::vector<bridgetest::Entity> out;
    TkRewindBlockRecords(db);
    TkBlockRecord record{};
    while (TkNextBlockRecord(db, &record)) {
        if (std::string(record.name).rfind(name, 0) != 0) continue; // names begin with the cell's
        TkRewindEntities(db, record.entities);
        for (;;) {
            bridgetest::Entity e{};
            e.body = std::make_shared<TkEntityBody>();
            if (!TkNextEntity(db, record.entities, &e.header, e.body.get())) break;
            out.push_back(e);
        }
    }
    return out;
}

inline std::vector<Spline> Splines(TkDatabase* db, const std::string& block = "") {
    std::vector<Spline> out;
    for (const bridgetest::Entity& e : BlockEntities(db, block))
        if (e.header.kind == TK_SPLINE) out.push_back(ReadSpline(e));
    return out;
}

// The curve parameters of the fit points of a curve of s segments, in order.
inline std::vector<double> SampleParameters(size_t s) {
    const double d = static_cast<double>(s);
    const double offsets[3] = {1 / (3 * (d + 1)), 1 / (7 * (d + 1)), 1 / (15 * (d + 1))};
    std::vector<double> out;
    for (size_t k = 0; k <= s; ++k) {
        const double x = static_cast<double>(k) / d;
        if (k > 0)
            for (double o : offsets)
                out.push_back(x - o);
        out.push_back(x);
        if (k < s)
            for (int i = 2; i >= 0; --i)
                out.push_back(x + offsets[i]);
    }
    return out;
}

} // namespace curvetest
