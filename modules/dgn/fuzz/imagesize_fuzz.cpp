// The raster size probe on any bytes: saved under a .bmp and a .jpg name (the first byte chooses), read
// by GetImageFileSize. It answers a size or none; it never reads past the file.
#include "bridge/br2rasterheader.h"

#include "gx_fuzz.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool jpeg = size > 0 && (data[0] & 1);
    const std::string path = gxfuzz::WriteScratchFile(jpeg ? "probe.jpg" : "probe.bmp", size ? data + 1 : data,
                                                      size ? size - 1 : 0);
    uint32_t width = 0, height = 0;
    if (BR2RasterHeader::GetImageFileSize(path, width, height, "") && (width == 0 && height == 0) && !jpeg)
        gxfuzz::Finding("a BMP size of nothing");
    return 0;
}
