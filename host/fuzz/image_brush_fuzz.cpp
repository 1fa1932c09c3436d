// Writes arbitrary bytes as an image file and gives it to a bitmap brush style at a size taken from the
// input's first bytes (BrushStyleSetBitmap's image form): no crash, no hang, no leak; an accepted file
// leaves a packed DIB of exactly that size, a refused one leaves the style as it was.
#include <coredb.h>
#include <coredb/styles.h>
#include <hostapp.h>

#include "gx_fuzz.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bitmap(TableStruct* table, LONG id) {
    void* block = nullptr;
    const int size = BrushStyleGetBitmap(table, id, &block);
    const auto* bytes = static_cast<const uint8_t*>(block);
    return bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DrawingStruct* const drawing = HostDrawingNew(AppGetCurrentApp());
    TableStruct* table = BrushStyleGetHandle(drawing);
    static const LONG id = BrushStyleNew(table, "Picture", BRUSH_KIND_BITMAP);
    if (size < 2) return 0;
    // Sizes of -8 to 489, and the ends of what is accepted (1 to 4096) with the values around them.
    auto side = [](uint8_t b) {
        constexpr int kEnds[6] = {0, 1, 4096, 4097, -1, 1 << 20};
        return b < 250 ? int(b) * 2 - 8 : kEnds[b - 250];
    };
    const int width = side(data[0]), height = side(data[1]);
    if (int64_t{width} * height > int64_t{1} << 20) return 0; // bitmaps of more pixels only cost time
    const std::string& path = gxfuzz::WriteScratchFile("input.img", data + 2, size - 2);
    const std::vector<uint8_t> before = Bitmap(table, id);
    const int set = BrushStyleSetBitmap(table, id, const_cast<char*>(path.c_str()), 0, 0, width, height);
    const std::vector<uint8_t> after = Bitmap(table, id);
    if (set) {
        if (width < 1 || height < 1 || width > 4096 || height > 4096) gxfuzz::Finding("a size out of range accepted");
        const size_t row = (size_t(width) * 3 + 3) & ~size_t(3);
        if (after.size() != 40 + row * size_t(height)) gxfuzz::Finding("a bitmap of another size");
        int32_t w, h;
        std::memcpy(&w, after.data() + 4, 4);
        std::memcpy(&h, after.data() + 8, 4);
        if (w != width || h != height) gxfuzz::Finding("a header of another size");
    } else if (after != before) {
        gxfuzz::Finding("a refused image changed the style");
    }
    return 0;
}
