// Builds a B-spline surface from the input (orders, counts, flags, knots, poles, weights, rule counts,
// trim loops; values that may be NaN or huge), fills it in the bridge's order, evaluates it and
// converts it through the wireframe converter into a fresh toolkit database, which must hold nothing
// the database check refuses.
#include "convert/bss.h"
#include "convert/sdaconverter.h"
#include "import/toolkitio.h"

#include "dwgdb/dwgdb.h"

#include "gx_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

class SurfaceInput {
public:
    SurfaceInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A raw double for a byte with bit 0 set (any bit pattern), else a value in [-0.25, 1.25].
    double Real() {
        const uint8_t how = Byte();
        if (how & 1) {
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = (bits << 8) | Byte();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        return (how >> 1) / 84.0 - 0.25;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

[[noreturn]] void SurfaceFinding(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        TkHooks hooks{};
        FillToolkitHooks(hooks);
        TkSetHooks(&hooks);
        const uint8_t adinit[] = "adinit";
        const std::string path = gxfuzz::WriteScratchFile("adinit.dat", adinit, sizeof adinit - 1);
        int16_t error = 0;
        if (!TkInitialize(path.c_str(), &error) || error != 0) std::abort();
        return true;
    }();
    (void)started;
    SurfaceInput in(data, size);

    SDA::BSplineSurface* surface = nullptr;
    if (SDA::CreateSurfaceConverter(1, &surface) != 0) SurfaceFinding("no surface");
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
    if (!db) SurfaceFinding("no database");
    SDA::ConversionInfo info;
    InitConversionInfo(&info);
    info.database = db;
    TkSpaceBlockHandle(db, &info.owner, 1);
    TkBlockRecord model{};
    TkGetBlockRecord(db, info.owner, &model);
    info.entities = model.entities;
    SDA::SDAConverter* made = nullptr;
    if (SDA::CreateConverter(SDA::kWireframe, db, &made) != 0) SurfaceFinding("no converter");
    std::unique_ptr<SDA::SDAConverter> converter(made);
    const SDA::Transform placement;
    converter->ConvertBSplineSurface(surface, &placement, &info);
    if (TkCheck(db) != 0) SurfaceFinding("the surface left a database the check refuses");
    converter.reset();
    TkCloseDatabase(db);
    if (SDA::DestroySurfaceConverter(&surface) != 0) SurfaceFinding("surface not destroyed");
    return 0;
}
