// Random trim loops (values that may be NaN or huge) through the loop operations (bounds, bounds
// containment, point containment) and the isoline crossings of both directions.
#include "surfacefuzz.h"
#include "convert/bss.h"
#include "convert/isolinetrimmer.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gxfuzz::LoopInput in(data, size);
    SDA::BSS surface;
    const uint8_t flags = in.Byte();
    surface.SetUClosed(flags & 1);
    surface.SetVClosed(flags & 2);
    surface.SetRectangleLoop(flags & 4);
    surface.SetURuleCount(in.Byte() % 20);
    surface.SetVRuleCount(in.Byte() % 20);
    // At least one loop, because the containment test below always compares against loop 0.
    const unsigned loops = 1 + in.Byte() % 3;
    surface.ResizeLoops(loops);
    for (unsigned k = 0; k < loops; ++k) {
        const unsigned n = in.Byte() % 64;
        surface.ResizeLoop(k, n);
        for (unsigned q = 0; q < n; ++q)
            surface.GetLoop(k)->points[q] = {in.Real(), in.Real()};
    }
    for (unsigned k = 0; k < loops; ++k) {
        SDA::TrimLoop& loop = *surface.GetLoop(k);
        // A thrown int ends the checks of this loop only; the next loop still runs.
        try {
            SDA::IsolineTrimmer::UpdateBounds(loop);
            // Loop 0 comes first, so its bounds have been through UpdateBounds before later loops
            // are compared with it; on the first pass it is compared with itself.
            SDA::IsolineTrimmer::BoundsContain(loop, *surface.GetLoop(0));
            for (int p = 0; p < 8 && !in.AtEnd(); ++p)
                SDA::IsolineTrimmer::ContainsPoint(loop, in.Real(), in.Real());
        } catch (int) {
        }
    }
    SDA::IsolineTrimmer trimmer;
    // U lines first, then V lines, through the same trimmer. The try sits inside, so an SDA::Error
    // in one direction does not skip the other.
    for (bool constV : {false, true}) {
        try {
            constV ? trimmer.SplitVLines(&surface) : trimmer.SplitULines(&surface);
            for (unsigned k = 0; k < trimmer.LineSlots(); ++k)
                if (trimmer.HasCrossings(k)) {
                    const SDA::CrossingList& c = trimmer.GetCrossings(k);
                    // Crossings must ascend within 0 to 1; equal neighbours pass. The negated
                    // comparison also traps on NaN, which the two range tests alone would let
                    // through.
                    for (size_t i = 1; i < c.size(); ++i)
                        if (!(c[i - 1] <= c[i]) || c[i] < 0 || c[i] > 1) __builtin_trap();
                }
        } catch (SDA::Error) {
        }
    }
    return 0;
}
