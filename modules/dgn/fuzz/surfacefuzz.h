// What the B-spline surface fuzz targets share: a surface filled from the input in the bridge's
// order (orders, closure, rationality, rule counts, knots, poles, weights, trim loops; values that
// may be NaN or huge), and a fresh toolkit database with a record on its model space.
#pragma once

#include "convert/bss.h"
#include "convert/sdaconverter.h"

#include "fuzztoolkit.h"

namespace gxfuzz {

// The input's values: small ones on a grid of the cases that matter.
class SurfaceInput : public ByteReader {
public:
    using ByteReader::ByteReader;
    double Real() {
        return ByteReader::Real([](unsigned v) { return v / 84.0 - 0.25; });
    }
};

inline void FillSurface(SurfaceInput& in, SDA::BSplineSurface* surface) {
    // Orders, closure, rationality and rule counts (small, so that a run stays short).
    surface->SetUOrder(in.Byte() % 9);
    surface->SetVOrder(in.Byte() % 9);
    const uint8_t flags = in.Byte();
    surface->SetUClosed(flags & 1);
    surface->SetVClosed(flags & 2);
    surface->SetRational(flags & 4);
    surface->SetRectangleLoop(flags & 8);
    surface->SetURuleCount(in.Byte() % 12);
    surface->SetVRuleCount(in.Byte() % 12);
    // Knots, poles, weights.
    const unsigned uKnots = in.Byte() % 24, vKnots = in.Byte() % 24;
    surface->ResizeUKnots(uKnots);
    surface->ResizeVKnots(vKnots);
    for (unsigned i = 0; i < uKnots; ++i)
        surface->UKnots()[i] = in.Real();
    for (unsigned i = 0; i < vKnots; ++i)
        surface->VKnots()[i] = in.Real();
    const unsigned nu = in.Byte() % 16, nv = in.Byte() % 16;
    surface->ResizePoles(nu, nv);
    const bool rational = surface->IsRational();
    for (unsigned i = 0; i < nu; ++i)
        for (unsigned j = 0; j < nv; ++j) {
            const uint8_t how = in.Byte();
            SDA::Vector p =
                how & 1 ? SDA::Vector(in.Real(), in.Real(), in.Real()) : SDA::Vector(i, j, how >> 4);
            // Repeated rows or columns make directions closed at their ends.
            if ((how & 2) && i > 0) p = surface->Poles().At(0, j);
            if ((how & 4) && j > 0) p = surface->Poles().At(i, 0);
            surface->Poles().At(i, j) = p;
            if (rational) surface->Weights().At(i, j) = how & 8 ? in.Real() : 1.0;
        }
    // Trim loops.
    const unsigned loops = in.Byte() % 4;
    surface->ResizeLoops(loops);
    for (unsigned k = 0; k < loops; ++k) {
        const unsigned n = in.Byte() % 40;
        surface->ResizeLoop(k, n);
        SDA::TrimLoop* loop = surface->GetLoop(k);
        for (unsigned q = 0; q < n && loop; ++q)
            loop->points[q] = {in.Real(), in.Real()};
    }
    surface->PrepareKnots();
    SDA::Vector point;
    for (int k = 0; k < 4; ++k)
        surface->Evaluate(in.Real(), in.Real(), &point);
}

// A fresh database and a record on its model space.
struct FreshTarget {
    TkDatabase* db = TkNewDatabase(nullptr, nullptr, 0, 7);
    SDA::ConversionInfo info;
    FreshTarget() {
        if (!db) Finding("no database");
        InitConversionInfo(&info);
        info.database = db;
        TkSpaceBlockHandle(db, &info.owner, 1);
        TkBlockRecord model{};
        TkGetBlockRecord(db, info.owner, &model);
        info.entities = model.entities;
    }
    FreshTarget(const FreshTarget&) = delete;
    FreshTarget& operator=(const FreshTarget&) = delete;
    ~FreshTarget() { TkCloseDatabase(db); }
};

} // namespace gxfuzz
