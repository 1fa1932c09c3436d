// Random trim loops and knot vectors (values that may be NaN or huge) through the trim-loop cell
// splitter alone, single spans or not, loops bounding the kept region or cut out of it. Every
// output loop must be finite, and closed when the input loops are. (Loops that cross themselves
// make no region; their pieces may run outside the cells, but never out of memory.)
#include "surfacefuzz.h"
#include "convert/bss.h"
#include "convert/trimcellsplitter.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gxfuzz::LoopInput in(data, size);
    SDA::BSS surface;
    const uint8_t flags = in.Byte();
    surface.SetRectangleLoop(flags & 1);
    const unsigned uKnots = in.Byte() % 12, vKnots = in.Byte() % 12;
    surface.ResizeUKnots(uKnots);
    surface.ResizeVKnots(vKnots);
    for (unsigned i = 0; i < uKnots; ++i)
        surface.UKnots()[i] = (flags & 8) ? in.Real() : static_cast<double>(i) / (uKnots > 1 ? uKnots - 1 : 1);
    for (unsigned i = 0; i < vKnots; ++i)
        surface.VKnots()[i] = (flags & 16) ? in.Real() : static_cast<double>(i) / (vKnots > 1 ? vKnots - 1 : 1);
    const unsigned loops = in.Byte() % 4;
    surface.ResizeLoops(loops);
    for (unsigned k = 0; k < loops; ++k) {
        const unsigned n = in.Byte() % 64;
        surface.ResizeLoop(k, n);
        for (unsigned q = 0; q < n; ++q)
            surface.GetLoop(k)->points[q] = {in.Real(), in.Real()};
        // Most loops close on their first point, as trim loops do.
        if (n > 0 && !(flags & 32)) surface.GetLoop(k)->points[n - 1] = surface.GetLoop(k)->points[0];
    }
    SDA::TrimCellSplitter splitter;
    splitter.SetSingleSpanU(flags & 2);
    splitter.SetSingleSpanV(flags & 4);
    try {
        splitter.Split(&surface);
    } catch (int) {
        return 0;
    } catch (SDA::Error) {
        return 0;
    }
    for (size_t i = 0; i < splitter.OutputCount(); ++i) {
        const SDA::TrimLoop& loop = *splitter.Output(i);
        const unsigned n = loop.Count();
        if (n == 0) __builtin_trap();
        for (unsigned q = 0; q < n; ++q) {
            const SDA::ParamPoint& p = loop.points[q];
            if (!std::isfinite(p.u) || !std::isfinite(p.v)) __builtin_trap();
        }
        // Output loops close (whole input loops are copied as they are: closed when they are).
        const bool closed = loop.points[0].u == loop.points[n - 1].u && loop.points[0].v == loop.points[n - 1].v;
        if (!closed && !(flags & 32)) __builtin_trap();
    }
    return 0;
}
