// The pixels of a raster stored in a DGN design as a palette PNG image in memory, through libpng.
#pragma once

#include "dgnlib/elements.h"

#include <cstdint>
#include <vector>

class BR2PngImage {
public:
    // Encodes the raster's width x height palette indexes (its data in form 1) with the 256-entry
    // palette (red, green, blue) into `png`, with a transparency chunk giving palette entry 0 the
    // low byte of the transparent colour when the raster is transparent. 87 for null arguments, 13
    // when the data is shorter than the pixels, 8 without memory, 1359 when libpng fails (its error
    // is caught; nothing is left allocated).
    static Dgn8::Error EncodePng(Dgn8::IDPRasterHeader2* raster, const uint8_t palette[256 * 3],
                                 std::vector<uint8_t>& png);
};
