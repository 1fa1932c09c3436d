// What the gradient page's tests share: gradient blocks made byte by byte and gradient-fill styles
// holding them.
#pragma once

#include <coredb.h>
#include <coredb/styles.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace gradienttest {

struct Pt {
    float x, y;
    DWORD colour; // red in the low byte
};

// A gradient block: the header's fields, the points and, when flagged, the trailing 128 bytes (filled
// with 0xA5).
inline std::vector<BYTE> Block(LONG type, const std::vector<Pt>& points, LONG fit = 0, WORD flags = 0,
                               float focus = 0.5f) {
    std::vector<BYTE> b(28 + points.size() * 12 + ((flags & GRADIENT_FLAG_TRAILER) ? 128 : 0), 0);
    std::memcpy(&b[0], &flags, 2);
    std::memcpy(&b[4], &fit, 4);
    std::memcpy(&b[8], &type, 4);
    std::memcpy(&b[16], &focus, 4);
    const float size = 1.0f;
    std::memcpy(&b[20], &size, 4);
    const SHORT count = SHORT(points.size());
    std::memcpy(&b[24], &count, 2);
    for (size_t i = 0; i < points.size(); ++i)
        std::memcpy(&b[28 + 12 * i], &points[i], 12);
    if (flags & GRADIENT_FLAG_TRAILER) std::memset(&b[28 + 12 * points.size()], 0xA5, 128);
    return b;
}

// A new gradient-fill style of the table holding the block (its size field brought up to date).
inline LONG AddGradient(TableStruct* table, const char* name, const std::vector<BYTE>& block) {
    const LONG id = BrushStyleNew(table, name, BRUSH_KIND_SOLID);
    EXPECT_GT(id, 1);
    void* copy = DBAPINewEx(block.size());
    std::memcpy(copy, block.data(), block.size());
    EXPECT_NE(BrushStyleSetBitmap(table, id, copy, 0, 0, 0, 0), 0);
    BrushStyleGradientBrushDataUpdate(table, id);
    DBAPIDisposeEx(copy);
    return id;
}

} // namespace gradienttest
