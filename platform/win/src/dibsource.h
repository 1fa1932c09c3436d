// Reading the pixels of a device-independent bitmap in memory (not exported): the drawing calls'
// packed DIBs and the images of icon resources.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace gx::detail {

// The rows of a BI_RGB bitmap of 1, 4, 8, 24 or 32 bits a pixel, each padded to 4 bytes.
struct DibSource {
    const BYTE* bits = nullptr;
    size_t stride = 0;
    LONG width = 0;
    LONG height = 0; // rows
    bool bottomUp = true;
    WORD bitCount = 0;
    bool alpha = false; // a 32-bit pixel keeps its fourth byte as alpha (else it is opaque)
    uint32_t palette[256] = {};

    // A header followed by its colour table.
    bool Init(const BITMAPINFO& info, const void* rows) {
        return Init(info.bmiHeader, reinterpret_cast<const BYTE*>(info.bmiColors), rows);
    }

    // A header with its colour table (RGBQUADs) at `colors`; false for a bitmap it cannot read.
    bool Init(const BITMAPINFOHEADER& h, const BYTE* colors, const void* rows) {
        const WORD b = h.biBitCount;
        if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB ||
            h.biWidth < 1 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
            (b != 1 && b != 4 && b != 8 && b != 24 && b != 32))
            return false;
        bits = static_cast<const BYTE*>(rows);
        width = h.biWidth;
        height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        bottomUp = h.biHeight > 0;
        bitCount = b;
        stride = (static_cast<size_t>(width) * b + 31) / 32 * 4;
        if (b <= 8) {
            const size_t entries =
                std::min<size_t>(h.biClrUsed ? h.biClrUsed : size_t{1} << b, size_t{1} << b);
            for (size_t i = 0; i < entries; ++i) {
                const BYTE* q = colors + i * 4; // blue, green, red, reserved
                palette[i] = 0xFF000000u | (uint32_t{q[2]} << 16) | (uint32_t{q[1]} << 8) | q[0];
            }
            for (size_t i = entries; i < 256; ++i)
                palette[i] = 0xFF000000u;
        }
        return true;
    }

    // The row that shows `top` rows from the image's top.
    const BYTE* Row(LONG top) const {
        const LONG row = bottomUp ? height - 1 - top : top;
        return bits + static_cast<size_t>(row) * stride;
    }

    // The pixel as 0xAARRGGBB.
    uint32_t At(const BYTE* row, LONG x) const {
        switch (bitCount) {
        case 1:
            return palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
        case 4:
            return palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
        case 8:
            return palette[row[x]];
        default: {
            const BYTE* p = row + static_cast<size_t>(x) * (bitCount / 8);
            const uint32_t a = alpha && bitCount == 32 ? p[3] : 0xFFu;
            return (a << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        }
        }
    }
};

} // namespace gx::detail
