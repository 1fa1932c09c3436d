// Arbitrary bytes as a gradient-fill style's block: checked, asked for its modes, brought up to date
// in a style and filled over a polygon through a frame the first bytes pick, on a small image.
#include <coredb.h>
#include <coredb/styles.h>
#include <hostapp.h>

#include <windows.h>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static HDC dc = [] {
        HDC memory = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 48;
        info.bmiHeader.biHeight = 48;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        SelectObject(memory, CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        return memory;
    }();
    static DrawingStruct* const drawing = HostDrawingNew(AppGetCurrentApp());
    // The first byte picks the frame's scale, the rest is the block.
    const double scale = size ? double(int(data[0]) - 128) / 4.0 : 1.0;
    const uint8_t* block = size ? data + 1 : data;
    const size_t bytes = size ? size - 1 : 0;
    // The block in memory of exactly its size, as a host block.
    void* copy = DBAPINewEx(bytes);
    if (!copy) return 0;
    if (bytes) std::memcpy(copy, block, bytes);
    const int valid = gdpIsGradientBrushDataValid(copy, int(bytes));
    for (int fit = -1; fit <= 2; ++fit)
        gdpIsGradBrushModeAvailable(copy, fit, fit < 2 ? fit : -1);
    const POINT ring[5] = {{4, 4}, {44, 6}, {40, 44}, {8, 40}, {24, 24}};
    const INT rings[2] = {4, 1};
    const double frame[6] = {scale * 10, 0, 24, 0, -scale * 10, 24};
    const int filled = gdpFillGradientBrush(dc, copy, int(bytes), ring, rings, 2, frame);
    if (filled && !valid) __builtin_trap(); // a refused block is never drawn
    TableStruct* table = BrushStyleGetHandle(drawing);
    const LONG id = BrushStyleNew(table, "Fuzz", BRUSH_KIND_GRADIENT);
    if (BrushStyleSetBitmap(table, id, copy, 0, 0, 0, 0)) BrushStyleGradientBrushDataUpdate(table, id);
    BrushStyleDispose(table, id);
    DBAPIDisposeEx(copy);
    return 0;
}
