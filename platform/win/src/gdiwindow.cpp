// The surfaces windows are painted on, one per top-level window, their pixels handed out as bitmaps,
// and bitmaps written as PNG files.
#include "gdiobject.h"
#include "gxpng.h"

#include "window.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

using namespace gx::detail;

namespace {

// The largest surface side: what a DIB section can hold.
constexpr LONG kMaxSide = 32767;

// The map is allocated once and never deleted, so no destructor tears it down at exit while other
// code may still use it. It is shared state: take the GDI mutex before using it.
std::unordered_map<uint32_t, std::unique_ptr<GdiBitmap>>& Surfaces() {
    static auto* surfaces = new std::unordered_map<uint32_t, std::unique_ptr<GdiBitmap>>;
    return *surfaces;
}

std::unique_ptr<GdiBitmap> NewSurface(LONG width, LONG height) {
    auto surface = std::make_unique<GdiBitmap>();
    surface->width = width;
    surface->height = height;
    surface->bitsPixel = 32;
    // Four bytes a pixel always end on a 32-bit boundary, so the rows need no padding and both
    // sizes are equal.
    surface->widthBytes = surface->stride = width * 4;
    if (!surface->bits.Allocate(surface->BufferSize())) return nullptr;
    return surface;
}

// The pixel at (x, y) of a 24- or 32-bit bitmap's rows as blue, green, red.
const BYTE* RowOf(const GdiBitmap& bitmap, LONG y) {
    const LONG row = bitmap.dib ? bitmap.height - 1 - y : y;
    return bitmap.bits.get() + static_cast<size_t>(row) * static_cast<size_t>(bitmap.stride);
}

} // namespace

namespace gx::detail {

// Creates the surface on first use and replaces it when the window's size has changed. The caller
// must hold the GDI mutex, and a returned pointer is good only until the next size change or
// DropWindowSurface.
GdiBitmap* WindowSurface(HWND top) {
    gx::win::Window* w = gx::win::Find(top);
    if (!w) return nullptr;
    const LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
    // The lookup inserts an empty slot for a new window. If the allocation below fails the slot
    // stays as it was, and the next call tries again.
    std::unique_ptr<GdiBitmap>& slot = Surfaces()[HandleValue(top)];
    if (slot && slot->width == width && slot->height == height) return slot.get();
    std::unique_ptr<GdiBitmap> surface = NewSurface(width, height);
    if (!surface) return nullptr;
    if (slot) {
        // The window changed its size: what still fits stays.
        FlushBitmapImage(*slot, true);
        // From 100 x 50 to 120 x 40, this copies 400 bytes of each of the first 40 rows. The two
        // strides differ, so each row is placed on its own.
        const size_t bytes = static_cast<size_t>(std::min(width, slot->width)) * 4;
        for (LONG y = 0; y < std::min(height, slot->height); ++y)
            std::memcpy(surface->bits.get() + static_cast<size_t>(y) * surface->stride,
                        slot->bits.get() + static_cast<size_t>(y) * slot->stride, bytes);
    }
    slot = std::move(surface);
    return slot.get();
}

void DropWindowSurface(HWND window) {
    // Locks for itself, unlike WindowSurface, so it must not be called with the mutex held. A
    // window that never had a surface is simply not found.
    std::lock_guard lock(GdiMutex());
    Surfaces().erase(HandleValue(window));
}

} // namespace gx::detail

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    int bits = 32;
    {
        // The lock covers only the look at the context and is released at the end of this block,
        // before CreateBitmap is called.
        std::lock_guard lock(GdiMutex());
        GdiDc* dc = DcLookup(hdc);
        if (!dc) return nullptr;
        // A memory context's bitmaps are like the one it holds: one bit per pixel to begin with.
        if (dc->kind == GdiDc::Kind::Memory && dc->state.bitmap) bits = dc->state.bitmap->bitsPixel;
    }
    return CreateBitmap(cx, cy, 1, static_cast<UINT>(bits), nullptr);
}

namespace gx {

// Copies a window's client area out of the surface of its top-level window into a new 24-bit
// bitmap, which the caller owns.
HBITMAP WindowSnapshot(HWND window) {
    HWND top = nullptr;
    POINT origin{};
    RECT visible{};
    RECT client{};
    if (!gx::win::SurfacePlace(window, &top, &origin, &visible) || !GetClientRect(window, &client) ||
        client.right < 1 || client.bottom < 1)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    BYTE* rows = nullptr;
    // Created before the lock is taken. The positive height makes it a bottom-up DIB, with rows
    // pointing at the bottom line of the picture.
    HBITMAP snapshot = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&rows), nullptr, 0);
    if (!snapshot) return nullptr;
    std::lock_guard lock(GdiMutex());
    GdiBitmap* surface = WindowSurface(top);
    // Without a surface the caller still gets a bitmap of the right size.
    if (!surface) return snapshot;
    FlushBitmapImage(*surface, false);
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
    const size_t stride = (static_cast<size_t>(client.right) * 3 + 3) & ~size_t{3};
    // The client area's pixels that lie on the surface; the rest stays black.
    for (LONG y = 0; y < client.bottom; ++y) {
        const LONG sy = origin.y + y;
        if (sy < 0 || sy >= surface->height) continue;
        // The first client row goes to the last stored row, as the bitmap is bottom-up.
        BYTE* out = rows + static_cast<size_t>(client.bottom - 1 - y) * stride;
        const BYTE* in = RowOf(*surface, sy);
        for (LONG x = 0; x < client.right; ++x) {
            const LONG sx = origin.x + x;
            if (sx < 0 || sx >= surface->width) continue;
            // Takes blue, green and red from the 4-byte surface pixel and leaves its fourth byte
            // behind.
            std::memcpy(out + static_cast<size_t>(x) * 3, in + static_cast<size_t>(sx) * 4, 3);
        }
    }
    return snapshot;
}

// Writes the rows from the top down, one at a time. The GDI mutex is held throughout, so the
// bitmap stays in place, but other GDI calls wait until the file is done.
bool SavePng(HBITMAP bitmap, std::string_view path, std::string* error) {
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    std::lock_guard lock(GdiMutex());
    auto* object = static_cast<GdiBitmap*>(GdiLookup(bitmap, OBJ_BITMAP));
    if (!object) return fail("not a bitmap");
    if (!object->Drawable()) return fail("only bitmaps of 24 or 32 bits per pixel are written");
    // Drawing still pending in the bitmap's image has to be in its rows before they are read.
    FlushBitmapImage(*object, false);
    PngWriter png;
    if (!png.Open(path, static_cast<uint32_t>(object->width), static_cast<uint32_t>(object->height)))
        return fail(png.Error());
    // One buffer of packed blue, green, red triples serves all rows, so 24- and 32-bit bitmaps
    // reach the writer in the same layout.
    std::vector<BYTE> row(static_cast<size_t>(object->width) * 3);
    const int bytes = object->bitsPixel / 8;
    for (LONG y = 0; y < object->height; ++y) {
        const BYTE* in = RowOf(*object, y);
        for (LONG x = 0; x < object->width; ++x)
            std::memcpy(&row[static_cast<size_t>(x) * 3], in + static_cast<size_t>(x) * bytes, 3);
        if (!png.WriteRows(row.data(), 0, 1)) return fail(png.Error());
    }
    // Finishing can fail too, so success is reported only after it.
    if (!png.Finish()) return fail(png.Error());
    return true;
}

} // namespace gx
