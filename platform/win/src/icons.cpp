// Icons: the images of a module's ICON resources read into pixels and a mask, the system icons, and
// their drawing.
#include "dibsource.h"
#include "window.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gx::win {
namespace {

// Turns a module's icon resources into plain pixel arrays and paints them onto device contexts.
// Loading first picks the entry of the icon group that fits the wanted size, then parses that one
// image into an IconImage, which is published through the shared handle table. Later calls turn
// the handle back into the IconImage before reading, drawing or deleting it. A null instance leads
// instead to a small set of built-in icons, made on first use and shared by the callers, so
// destroying one leaves it alive.
constexpr WORD kRtIcon = 3;
constexpr WORD kRtGroupIcon = 14;
constexpr int kSystemIconSize = 32;

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> colors; // row by row from the top
    std::vector<uint8_t> opaque;  // 1 where the mask lets the colour show
    bool system = false;
};

uint32_t Le32(const BYTE* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const BYTE* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// Reads an RT_ICON image: a BITMAPINFOHEADER whose height covers both masks, the palette, the colour
// rows and the AND mask rows, each row bottom-up and padded to 4 bytes. False for anything else (a
// PNG-compressed image included) or bytes too short for what the header names.
bool ReadImage(const BYTE* data, size_t size, IconImage* out) {
    // The size test comes first because the fixed header fields below are read up to byte 36.
    if (size < 40 || Le32(data) < 40) return false;
    const uint32_t headerSize = Le32(data);
    const int32_t width = static_cast<int32_t>(Le32(data + 4));
    const int32_t height2 = static_cast<int32_t>(Le32(data + 8));
    const int bits = Le16(data + 14);
    const uint32_t compression = Le32(data + 16);
    uint32_t used = Le32(data + 32);
    if (width <= 0 || width > 1024 || height2 <= 0 || height2 > 2048 || compression != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    // The stored height counts the colour rows and the mask rows, so 64 means a 32-row icon. A
    // stored height of 1 halves to 0 and is refused below.
    const int height = height2 / 2;
    if (height <= 0) return false;
    // A count of zero, or one too large for the depth, means a full palette: 16 entries at 4 bits,
    // 256 at 8.
    if (bits <= 8 && (used == 0 || used > (1u << bits))) used = 1u << bits;
    if (bits > 8) used = 0;
    const size_t paletteAt = headerSize;
    const size_t colorsAt = paletteAt + size_t{used} * 4;
    // Rows are rounded up to whole 32-bit units. A 32 x 32 icon at 4 bits has 16-byte colour rows
    // and 4-byte mask rows; with a 40-byte header and 64 palette bytes its colours start at 104
    // and its mask at 616, and it needs 744 bytes in all.
    const size_t colorStride = ((size_t(width) * size_t(bits) + 31) / 32) * 4;
    const size_t maskStride = ((size_t(width) + 31) / 32) * 4;
    const size_t maskAt = colorsAt + colorStride * size_t(height);
    // maskAt is compared with size before the subtraction, which is unsigned and would wrap if the
    // mask started past the end.
    if (headerSize > size || maskAt > size || maskStride * size_t(height) > size - maskAt) return false;
    // The colour rows as a bitmap of half the height, its palette after the header.
    static_assert(sizeof(BITMAPINFOHEADER) == 40);
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof header);
    // The copy is cut to the plain 40-byte header. A longer header in the data is still skipped
    // correctly, because the palette pointer was computed from the stored size.
    header.biSize = sizeof header;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biClrUsed = used;
    gx::detail::DibSource source;
    source.alpha = true;
    if (!source.Init(header, data + paletteAt, data + colorsAt)) return false;
    out->width = width;
    out->height = height;
    out->colors.assign(size_t(width) * size_t(height), 0);
    out->opaque.assign(size_t(width) * size_t(height), 0);
    for (int row = 0; row < height; ++row) {
        const BYTE* colorRow = source.Row(row);
        // Mask rows are flipped by hand here: row 0 of the result reads the last mask row stored.
        const BYTE* maskRow = data + maskAt + maskStride * size_t(height - 1 - row);
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = source.At(colorRow, x);
            // The leftmost pixel is the highest bit of a byte, so x = 10 reads bit 5 of byte 1.
            const bool masked = (maskRow[x / 8] >> (7 - x % 8)) & 1;
            const size_t at = size_t(row) * size_t(width) + size_t(x);
            // COLORREF keeps red in its low byte, the reverse of the pixel value, so the channels
            // are swapped.
            out->colors[at] = RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
            // Visibility is all or nothing: the mask bit must be clear and the alpha at least 128.
            // Partial alpha is not kept for blending.
            out->opaque[at] = !masked && (pixel >> 24) >= 128 ? 1 : 0;
        }
    }
    return true;
}

// The group's image nearest to cx x cy (the smallest sum of the size differences), the deepest
// colours among equals; 0 when the group has none.
WORD ChooseImage(const BYTE* dir, size_t size, int cx, int cy) {
    if (size < 6) return 0;
    const size_t count = Le16(dir + 4);
    WORD best = 0;
    int bestDistance = 0, bestBits = 0;
    // The loop is held by the stored count and by the bytes present: 34 bytes have room for two
    // 14-byte entries after the 6-byte header, whatever the count says.
    for (size_t k = 0; k < count && 6 + 14 * (k + 1) <= size; ++k) {
        const BYTE* e = dir + 6 + 14 * k;
        // A size byte cannot hold 256, so 0 stands for it.
        const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        const int bits = Le16(e + 6);
        const int distance = std::abs(w - cx) + std::abs(h - cy);
        // For a 32 x 32 request, 16 x 16 and 48 x 48 both have distance 32, and the greater bit
        // depth decides. On a full tie the earlier entry stays.
        if (!best || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
            best = Le16(e + 12);
            bestDistance = distance;
            bestBits = bits;
        }
    }
    return best;
}

// Takes ownership of the image even on failure, so a caller that gets null must not delete it
// again.
HICON Issue(IconImage* image) {
    const uint32_t value = gx::HandleAlloc(gx::HandleKind::Icon, image);
    if (!value) {
        delete image;
        return nullptr;
    }
    return gx::HandleFromValue<HICON>(value);
}

// Resolves an icon in two lookups: the group resource by name, then the single image by the
// numeric id that the group entry holds.
HICON LoadModuleIcon(HINSTANCE instance, LPCSTR name, int cx, int cy) {
    HRSRC group = FindResourceA(instance, name, MAKEINTRESOURCEA(kRtGroupIcon));
    if (!group) return nullptr;
    const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(instance, group)));
    // Id 0 serves as "no image", both for a group that cannot be locked and for one with no usable
    // entry; either way the lookup below is skipped and the error set.
    const WORD id = dir ? ChooseImage(dir, SizeofResource(instance, group), cx, cy) : 0;
    HRSRC found = id ? FindResourceA(instance, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(kRtIcon)) : nullptr;
    if (!found) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
    auto* image = new IconImage;
    if (!bytes || !ReadImage(bytes, SizeofResource(instance, found), image)) {
        delete image;
        return nullptr;
    }
    return Issue(image);
}

// The system icons: a 32 x 32 white square with a black frame, one handle each, never freed.
struct SystemIcon {
    WORD id;
    // Null until the first request. It is atomic because several threads may ask for the same icon
    // at once.
    std::atomic<HICON> handle;
};
SystemIcon g_systemIcons[] = {{32512, nullptr}, {32513, nullptr}, {32514, nullptr}, {32515, nullptr}, {32516, nullptr}};

HICON SystemIconOf(LPCSTR name) {
    for (SystemIcon& s : g_systemIcons) {
        // The name is compared as a pointer value and never read as a string; callers check
        // IS_INTRESOURCE first.
        if (name != MAKEINTRESOURCEA(s.id)) continue;
        if (!s.handle) {
            auto* image = new IconImage;
            image->system = true;
            image->width = image->height = kSystemIconSize;
            image->colors.assign(kSystemIconSize * kSystemIconSize, RGB(255, 255, 255));
            image->opaque.assign(kSystemIconSize * kSystemIconSize, 1);
            // Each k sets one pixel on the top, bottom, left and right edge. For k = 5 the indexes
            // are 5, 997, 160 and 191.
            for (int k = 0; k < kSystemIconSize; ++k)
                for (int at : {k, (kSystemIconSize - 1) * kSystemIconSize + k, k * kSystemIconSize,
                               k * kSystemIconSize + kSystemIconSize - 1})
                    image->colors[size_t(at)] = RGB(0, 0, 0);
            HICON made = Issue(image);
            HICON none = nullptr;
            // If another thread stored its handle first, this one withdraws its own handle and
            // image, and the return below hands out the stored one, so one icon has one handle.
            if (made && !s.handle.compare_exchange_strong(none, made)) {
                gx::HandleFree(gx::HandleValue(made), gx::HandleKind::Icon);
                delete image;
            }
        }
        return s.handle;
    }
    return nullptr;
}

// Null for an unknown value and for a handle of another kind, since the table checks the kind. The
// table still owns nothing: the pointer is valid until DestroyIcon deletes the image.
IconImage* ImageOf(HICON icon) {
    return static_cast<IconImage*>(gx::HandleGet(gx::HandleValue(icon), gx::HandleKind::Icon));
}

} // namespace
} // namespace gx::win

using gx::win::IconImage;

// A null size is allowed and turns the call into a test of the handle.
bool gx::IconSize(HICON icon, SIZE* size) {
    const IconImage* image = gx::win::ImageOf(icon);
    if (!image) return false;
    if (size) *size = SIZE{image->width, image->height};
    return true;
}

extern "C" {

HICON LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    if (!instance) return IS_INTRESOURCE(iconName) ? gx::win::SystemIconOf(iconName) : nullptr;
    return gx::win::LoadModuleIcon(instance, iconName, gx::win::kSystemIconSize, gx::win::kSystemIconSize);
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT) {
    switch (type) {
    case IMAGE_BITMAP:
        return LoadBitmapA(instance, name);
    case IMAGE_CURSOR:
        return LoadCursorA(instance, name);
    case IMAGE_ICON:
        if (!instance) return IS_INTRESOURCE(name) ? gx::win::SystemIconOf(name) : nullptr;
        // A width or height of zero or less falls back to 32, each on its own. The size only
        // steers the choice of image; the pixels are not scaled here.
        return gx::win::LoadModuleIcon(instance, name, cx > 0 ? cx : gx::win::kSystemIconSize,
                                       cy > 0 ? cy : gx::win::kSystemIconSize);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

BOOL DestroyIcon(HICON icon) {
    IconImage* image = gx::win::ImageOf(icon);
    if (!image) return FALSE;
    // System icons report success but stay alive, because their one handle is shared by everyone
    // who loaded them.
    if (image->system) return TRUE;
    gx::HandleFree(gx::HandleValue(icon), gx::HandleKind::Icon);
    delete image;
    return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH flickerFree, UINT flags) {
    const IconImage* image = gx::win::ImageOf(icon);
    if (!image || !dc) return FALSE;
    if (cx <= 0 || (flags & DI_DEFAULTSIZE)) cx = image->width;
    if (cy <= 0 || (flags & DI_DEFAULTSIZE)) cy = image->height;
    // With neither drawing bit set, the icon is drawn as usual, image through mask.
    if (!(flags & (DI_MASK | DI_IMAGE))) flags |= DI_NORMAL;
    // The brush covers the whole target first, so it shows wherever the icon is transparent.
    if (flickerFree) {
        const RECT all{x, y, x + cx, y + cy};
        FillRect(dc, &all, flickerFree);
    }
    // Runs of equal colour along each destination row, each pixel taken from its nearest source pixel.
    for (int row = 0; row < cy; ++row) {
        // The product is taken in 64 bits so that it cannot overflow an int. Drawing 32 rows at
        // height 64, row 5 reads source row 2.
        const int sy = static_cast<int>(int64_t{row} * image->height / cy);
        int runStart = 0;
        COLORREF runColor = 0;
        bool inRun = false;
        // The loop goes one column past the end, where paint stays false, so a run touching the
        // right edge is still flushed.
        for (int col = 0; col <= cx; ++col) {
            bool paint = false;
            COLORREF color = 0;
            if (col < cx) {
                const int sx = static_cast<int>(int64_t{col} * image->width / cx);
                const size_t at = size_t(sy) * size_t(image->width) + size_t(sx);
                const bool opaque = image->opaque[at] != 0;
                // DI_NORMAL is DI_MASK and DI_IMAGE together, so both bits must be set; a plain
                // nonzero test would also accept either one alone.
                if ((flags & DI_NORMAL) == DI_NORMAL) {
                    paint = opaque;
                    color = image->colors[at];
                } else if (flags & DI_IMAGE) {
                    paint = true;
                    color = image->colors[at];
                } else {
                    paint = true;
                    color = opaque ? RGB(0, 0, 0) : RGB(255, 255, 255);
                }
            }
            // The old run is closed before a new one may open, so a change of colour ends one run
            // and starts the next at the same column.
            if (inRun && (!paint || color != runColor)) {
                gx::win::FillSolid(dc, RECT{x + runStart, y + row, x + col, y + row + 1}, runColor);
                inRun = false;
            }
            if (paint && !inRun) {
                inRun = true;
                runStart = col;
                runColor = color;
            }
        }
    }
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

} // extern "C"
