// What the B-spline surface and trim-loop fuzz targets share: a surface filled from the input in the
// bridge's order (orders, closure, rationality, rule counts, knots, poles, weights, trim loops;
// values that may be NaN or huge) with a converter of its kind on a fresh target, and the reader of
// trim-loop values.
#pragma once

#include "convert/bss.h"
#include "convert/sdaconverter.h"

#include "fuzztoolkit.h"

#include <memory>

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

// Trim-loop values: small ones on a grid around the unit square.
class LoopInput : public ByteReader {
public:
    using ByteReader::ByteReader;
    double Real() {
        return ByteReader::Real([](unsigned v) { return v / 8.0 / 8.0 - 0.125; });
    }
};

// One run of a surface target: the toolkit started once, a surface of the converter kind filled
// from the input, and a converter of that kind on a fresh target.
struct SurfaceRun {
    bool started = StartedOnce(); // before the target's database
    SDA::BSplineSurface* surface = nullptr;
    FreshTarget target;
    std::unique_ptr<SDA::SDAConverter> converter;

    static bool StartedOnce() {
        static const bool started = [] {
            StartToolkit();
            return true;
        }();
        return started;
    }
    SurfaceRun(int kind, SurfaceInput& in) {
        if (SDA::CreateSurfaceConverter(kind, &surface) != 0) Finding("no surface");
        FillSurface(in, surface);
        SDA::SDAConverter* made = nullptr;
        if (SDA::CreateConverter(kind, target.db, &made) != 0) Finding("no converter");
        converter.reset(made);
    }
    SurfaceRun(const SurfaceRun&) = delete;
    SurfaceRun& operator=(const SurfaceRun&) = delete;
    ~SurfaceRun() {
        converter.reset();
        if (SDA::DestroySurfaceConverter(&surface) != 0) Finding("surface not destroyed");
    }
};

} // namespace gxfuzz
