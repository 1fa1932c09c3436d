// Builds a B-spline surface from the input (orders, counts, flags, knots, poles, weights, rule counts,
// trim loops; values that may be NaN or huge), fills it in the bridge's order, evaluates it and
// converts it through the wireframe converter into a fresh toolkit database, which must hold nothing
// the database check refuses.
#include "convert/bss.h"
#include "convert/sdaconverter.h"
#include "import/toolkitio.h"

#include "dwgdb/dwgdb.h"

#include "fuzztoolkit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The input's values: small ones on a grid of the cases that matter.
class SurfaceInput : public gxfuzz::ByteReader {
public:
    using ByteReader::ByteReader;
    double Real() {
        return ByteReader::Real([](unsigned v) { return v / 84.0 - 0.25; });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        gxfuzz::StartToolkit();
        return true;
    }();
    (void)started;
    SurfaceInput in(data, size);

    SDA::BSplineSurface* surface = nullptr;
    if (SDA::CreateSurfaceConverter(1, &surface) != 0) gxfuzz::Finding("no surface");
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

    TkDatabase* db = TkNewDatabase(nullptr, nullptr, 0, 7);
    if (!db) gxfuzz::Finding("no database");
    SDA::ConversionInfo info;
    InitConversionInfo(&info);
    info.database = db;
    TkSpaceBlockHandle(db, &info.owner, 1);
    TkBlockRecord model{};
    TkGetBlockRecord(db, info.owner, &model);
    info.entities = model.entities;
    SDA::SDAConverter* made = nullptr;
    if (SDA::CreateConverter(SDA::kWireframe, db, &made) != 0) gxfuzz::Finding("no converter");
    std::unique_ptr<SDA::SDAConverter> converter(made);
    const SDA::Transform placement;
    converter->ConvertBSplineSurface(surface, &placement, &info);
    if (TkCheck(db) != 0) gxfuzz::Finding("the surface left a database the check refuses");
    converter.reset();
    TkCloseDatabase(db);
    if (SDA::DestroySurfaceConverter(&surface) != 0) gxfuzz::Finding("surface not destroyed");
    return 0;
}
