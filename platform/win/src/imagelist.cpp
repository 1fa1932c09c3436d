// Image lists: rows of equal-sized images with an optional transparency mask, kept as 32-bit pixels
// and drawn straight onto a device context's image, so drawing one allocates nothing.
#include "commctrl.h"
#include "gdicanvas.h"
#include "imagelist.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace gx::imagelist {

namespace {

// Stores the images of a list end to end in one pixel buffer, with a parallel mask buffer when the
// list has a mask, and finds image i at i times the pixels per image. Bitmaps are first converted
// to a common pixel form and then cut into images, so the list keeps its own copy and the source
// bitmap can go. Drawing clips an image against the target canvas and writes its pixels there
// directly. One mutex guards the lists and the set of live ones; the exported functions take it,
// directly or through one another, and the helpers that touch a list expect it to be held.
struct ImageList {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int grow = 1;
    int capacity = 0; // images the buffers have room for
    int count = 0;
    COLORREF bk = CLR_NONE;
    int overlays[15] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}; // image of overlay n + 1
    std::vector<uint32_t> pixels; // count images of cy rows of cx pixels, 0x00RRGGBB
    std::vector<uint8_t> mask;    // 1: transparent (lists with ILC_MASK only)

    // Decides whether the mask buffer is in use; when false, mask stays empty and must not be
    // indexed.
    bool Masked() const { return (flags & ILC_MASK) != 0; }
    size_t ImagePixels() const { return static_cast<size_t>(cx) * static_cast<size_t>(cy); }
};

// Allocated once and not destroyed, so it still works during static destruction. It is not
// recursive: a function that holds it must not call an exported function that locks it.
std::mutex& Mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// The lists that exist now. Handles of kind Other do not say which type of object lies behind
// them, so membership here is what proves that a pointer is an ImageList.
std::unordered_set<ImageList*>& Live() {
    static auto* live = new std::unordered_set<ImageList*>;
    return *live;
}

// The list behind a handle (Mutex() held), else null with ERROR_INVALID_HANDLE.
ImageList* Lookup(HIMAGELIST himl) {
    void* object = HandleGet(HandleValue(himl), HandleKind::Other);
    auto* list = static_cast<ImageList*>(object);
    // Only the pointer value is looked up; the object is not touched until it is known to be a
    // live list.
    if (!object || !Live().count(list)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return list;
}

// Room for `images` images, grown in steps of the list's grow count.
void Reserve(ImageList& list, int images) {
    if (images <= list.capacity) return;
    // Rounds up to whole steps: with capacity 4 and grow 4, room for 10 images takes 2 steps and
    // gives 12. The division relies on grow being at least 1.
    const int steps = (images - list.capacity + list.grow - 1) / list.grow;
    list.capacity += steps * list.grow;
    // Only memory is reserved. The vectors keep their size, and callers resize them together with
    // count.
    list.pixels.reserve(static_cast<size_t>(list.capacity) * list.ImagePixels());
    if (list.Masked()) list.mask.reserve(static_cast<size_t>(list.capacity) * list.ImagePixels());
}

// A bitmap's pixels as 0x00RRGGBB, top row first: 1-bit (set bits white), 24- and 32-bit bitmaps.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
    }
};

bool ReadPicture(HBITMAP bitmap, Picture& picture) {
    DIBSECTION ds{};
    // The bitmap is flushed before its bits are read, and the call also fills the description that
    // the rest of the function relies on.
    if (!bitmap || !FlushBitmap(bitmap, &ds) || !ds.dsBm.bmBits) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const int bpp = ds.dsBm.bmBitsPixel;
    if (bpp != 1 && bpp != 24 && bpp != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    picture.width = ds.dsBm.bmWidth;
    picture.height = ds.dsBm.bmHeight;
    picture.pixels.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height), 0);
    // A filled-in info header with positive height means that the last row is stored first;
    // without such a header the rows are read from the top.
    const bool bottomUp = ds.dsBmih.biSize != 0 && ds.dsBmih.biHeight > 0;
    const auto* bits = static_cast<const BYTE*>(ds.dsBm.bmBits);
    for (int y = 0; y < picture.height; ++y) {
        const int row = bottomUp ? picture.height - 1 - y : y;
        // The stride comes from the bitmap, since its rows may end in padding that width alone
        // does not account for.
        const BYTE* in = bits + static_cast<size_t>(row) * static_cast<size_t>(ds.dsBm.bmWidthBytes);
        uint32_t* out = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width);
        for (int x = 0; x < picture.width; ++x) {
            if (bpp == 1) {
                // The leftmost pixel is the highest bit: x = 10 tests 0x20 in byte 1.
                out[x] = (in[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFu : 0u;
            } else {
                const BYTE* p = in + static_cast<size_t>(x) * static_cast<size_t>(bpp / 8);
                // Bytes lie in the order blue, green, red. The fourth byte of a 32-bit pixel is
                // dropped, so its alpha has no effect.
                out[x] = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
            }
        }
    }
    return true;
}

// Swaps red and blue between the two layouts: RGB(255, 128, 0), held as 0x000080FF, becomes
// 0x00FF8000, which can be compared with stored pixels.
uint32_t PixelOfColor(COLORREF color) {
    return (uint32_t{GetRValue(color)} << 16) | (uint32_t{GetGValue(color)} << 8) | GetBValue(color);
}

// Writes image `index` from the picture's images starting at column `fromX`: with a mask picture its
// white pixels are transparent, else with a mask colour the pixels of that colour (which turn black),
// else none.
void StoreImage(ImageList& list, int index, const Picture& image, int fromX, const Picture* mask,
                bool useColor, uint32_t maskColor) {
    const size_t base = static_cast<size_t>(index) * list.ImagePixels();
    for (int y = 0; y < list.cy; ++y)
        for (int x = 0; x < list.cx; ++x) {
            const size_t at =
                base + static_cast<size_t>(y) * static_cast<size_t>(list.cx) + static_cast<size_t>(x);
            // A picture smaller than the image leaves cells with no source pixel; they become
            // black, and transparent if the list has a mask.
            const bool inside = y < image.height && fromX + x < image.width;
            uint32_t pixel = inside ? image.At(fromX + x, y) : 0;
            bool transparent = !inside;
            // A mask picture wins over a mask colour. Where the mask picture is smaller than the
            // image, the uncovered pixels stay opaque.
            if (inside && mask)
                transparent = fromX + x < mask->width && y < mask->height && mask->At(fromX + x, y) != 0;
            else if (inside && useColor)
                transparent = pixel == maskColor;
            // This must follow the colour comparison above, which needs the original pixel. A list
            // without a mask keeps the colour, as it has no other way to record the pixel.
            if (transparent && list.Masked()) pixel = 0;
            list.pixels[at] = pixel;
            if (list.Masked()) list.mask[at] = transparent ? 1 : 0;
        }
}

// Appends the images of the picture (as many whole images as it is wide); -1 when none fits.
int AddImages(ImageList& list, const Picture& image, const Picture* mask, bool useColor, uint32_t maskColor) {
    // Leftover columns are ignored: a picture 70 wide gives 4 images of 16, and the last 6 columns
    // are dropped.
    const int images = image.width / list.cx;
    if (images < 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const int first = list.count;
    // Room is reserved by the grow count first, then the buffers are resized, because StoreImage
    // writes by index and needs the elements to exist.
    Reserve(list, first + images);
    list.count += images;
    list.pixels.resize(static_cast<size_t>(list.count) * list.ImagePixels());
    if (list.Masked()) list.mask.resize(static_cast<size_t>(list.count) * list.ImagePixels());
    for (int i = 0; i < images; ++i)
        StoreImage(list, first + i, image, i * list.cx, mask, useColor, maskColor);
    return first;
}

// Draws image i at (x, y), at most dx x dy of it, onto the context's image.
BOOL DrawImage(const ImageList& list, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
               UINT style) {
    if (i < 0 || i >= list.count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    using namespace gx::detail;
    // Taken while the image-list mutex is already held. Code that needs both must keep this order,
    // or two threads could block each other.
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return FALSE;
    Canvas canvas;
    const CanvasState state = BeginCanvas(*dc, canvas);
    // A context without pixels counts as drawn, while the other states that are not ready report
    // failure.
    if (state != CanvasState::Ready) return state == CanvasState::NoPixels;
    // A size of zero or less means the whole image, and a larger one is cut to it: nothing is
    // stretched.
    const int width = dx > 0 ? std::min(dx, list.cx) : list.cx;
    const int height = dy > 0 ? std::min(dy, list.cy) : list.cy;
    // The loops run over target coordinates inside the clip. With x = -4 and a clip starting at 0,
    // the first column drawn is column 4 of the image.
    const LONG left = std::max<LONG>(x, canvas.clip.left), top = std::max<LONG>(y, canvas.clip.top);
    const LONG right = std::min<LONG>(x + width, canvas.clip.right);
    const LONG bottom = std::min<LONG>(y + height, canvas.clip.bottom);
    // Being clipped away entirely is a success, and it returns before any pixel write begins.
    if (left >= right || top >= bottom) return TRUE;
    const bool maskOnly = (style & ILD_MASK) != 0;
    const bool imageOnly = (style & ILD_IMAGE) != 0;
    // Without a background colour, holes leave the target as it is; with one, they are filled with
    // it.
    const bool transparent = (style & ILD_TRANSPARENT) || bk == CLR_NONE;
    const uint32_t background = PixelOfColor(bk);
    // ILD_BLEND25 / ILD_BLEND50 mix the image with the foreground (CLR_DEFAULT: the highlight).
    const int blend = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
    const uint32_t tint = PixelOfColor(fg == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : fg);
    const size_t base = static_cast<size_t>(i) * list.ImagePixels();
    // Must be paired with EndPixelWrites below, so no return may be added between the two.
    BeginPixelWrites(canvas);
    for (LONG row = top; row < bottom; ++row) {
        // The pitch counts pixels, not bytes, because it is added to a 32-bit pixel pointer.
        uint32_t* out = canvas.pixels + static_cast<ptrdiff_t>(row) * canvas.pitch;
        const size_t in = base + static_cast<size_t>(row - y) * static_cast<size_t>(list.cx);
        for (LONG col = left; col < right; ++col) {
            const size_t at = in + static_cast<size_t>(col - x);
            const bool hole = list.Masked() && list.mask[at];
            if (maskOnly) {
                // Mask drawing shows the mask itself, white for holes and black for solid pixels,
                // and ignores colours and blending.
                out[col] = hole ? 0xFFFFFFFFu : 0xFF000000u;
                continue;
            }
            // With ILD_IMAGE the holes are not skipped, so their stored pixels are painted too.
            if (hole && !imageOnly) {
                if (!transparent) out[col] = 0xFF000000u | background;
                continue;
            }
            uint32_t pixel = list.pixels[at];
            if (blend && fg != CLR_NONE) {
                uint32_t mixed = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t a = (pixel >> shift) & 0xFF, b = (tint >> shift) & 0xFF;
                    // Mixes one channel at a time: image 200 and tint 100 at weight 64 give (200 *
                    // 192 + 100 * 64) >> 8 = 175.
                    mixed |= ((a * (256 - blend) + b * blend) >> 8) << shift;
                }
                pixel = mixed;
            }
            out[col] = 0xFF000000u | pixel;
        }
    }
    EndPixelWrites(canvas);
    return TRUE;
}

// Draws the image, then the overlay its style names (through its own mask) over it.
BOOL DrawWithOverlay(const ImageList& list, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk,
                     COLORREF fg, UINT style) {
    if (!DrawImage(list, i, hdc, x, y, dx, dy, bk, fg, style & ~static_cast<UINT>(ILD_OVERLAYMASK))) return FALSE;
    // The overlay number sits in four bits above the low byte: 0 is none, and 1 to 15 select slots
    // 0 to 14.
    const UINT overlay = (style & ILD_OVERLAYMASK) >> 8;
    if (overlay == 0 || (style & ILD_MASK)) return TRUE;
    const int image = list.overlays[overlay - 1];
    // The slot may hold -1, or an index that is now past the end because the list shrank after it
    // was set; both mean no overlay. The overlay is always drawn transparently, so that the image
    // beneath shows, and its own result does not change the return value.
    if (image >= 0 && image < list.count)
        DrawImage(list, image, hdc, x, y, dx, dy, CLR_NONE, fg,
                  (style & ~static_cast<UINT>(ILD_OVERLAYMASK)) | ILD_TRANSPARENT);
    return TRUE;
}

} // namespace

// A new masked list of one image: image `a` of the first list with image `b` of the second (none
// when null) over it, its top-left corner at (dx, dy) of the first; as large as both together.
HIMAGELIST Merge(HIMAGELIST first, int a, HIMAGELIST second, int b, int dx, int dy) {
    std::lock_guard lock(Mutex());
    const ImageList* one = Lookup(first);
    const ImageList* two = second ? Lookup(second) : nullptr;
    // Refuses a null result for the first list, and a second handle that was given but does not
    // resolve; only a null second handle means "none".
    if (!one || a < 0 || a >= one->count || (second && (!two || b < 0 || b >= two->count))) return nullptr;
    // The bounds of both images, relative to the first. Two images 16 wide with dx = -4 span -4 to
    // 16, so the result is 20 wide, with the first at column 4 and the second at column 0.
    const int left = two ? std::min(0, dx) : 0, top = two ? std::min(0, dy) : 0;
    const int right = two ? std::max(one->cx, dx + two->cx) : one->cx;
    const int bottom = two ? std::max(one->cy, dy + two->cy) : one->cy;
    auto* merged = new ImageList;
    merged->cx = right - left;
    merged->cy = bottom - top;
    merged->flags = ILC_COLOR32 | ILC_MASK;
    merged->count = merged->capacity = 1;
    merged->pixels.assign(merged->ImagePixels(), 0);
    // Starts fully transparent, so corners that neither image covers stay holes.
    merged->mask.assign(merged->ImagePixels(), 1);
    // Copies image `index` of the list with its top-left corner at (ox, oy) of the merged image.
    const auto put = [&](const ImageList& from, int index, int ox, int oy) {
        const size_t base = static_cast<size_t>(index) * from.ImagePixels();
        for (int y = 0; y < from.cy; ++y)
            for (int x = 0; x < from.cx; ++x) {
                const size_t in = base + static_cast<size_t>(y) * static_cast<size_t>(from.cx) + static_cast<size_t>(x);
                // Holes are not copied, so in the second pass they leave the first image's pixel
                // in place.
                if (from.Masked() && from.mask[in]) continue;
                const size_t out = static_cast<size_t>(oy + y) * static_cast<size_t>(merged->cx) +
                                   static_cast<size_t>(ox + x);
                merged->pixels[out] = from.pixels[in];
                merged->mask[out] = 0;
            }
    };
    // The order matters: the second image is put last and overwrites the first where both are
    // solid. Subtracting left and top keeps the positions from being negative.
    put(*one, a, -left, -top);
    if (two) put(*two, b, dx - left, dy - top);
    const uint32_t value = gx::HandleAlloc(gx::HandleKind::Other, merged);
    if (!value) {
        delete merged;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Without this entry Lookup would reject the new handle.
    Live().insert(merged);
    return gx::HandleFromValue<HIMAGELIST>(value);
}

} // namespace gx::imagelist

using gx::imagelist::ImageList;
using gx::imagelist::Lookup;
using gx::imagelist::Mutex;
using gx::imagelist::Picture;

extern "C" {

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
    // The side limit keeps one image at no more than 4096 * 4096 pixels.
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096 || initial < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* list = new ImageList;
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    // At least 1, because Reserve divides by it.
    list->grow = std::clamp(grow, 1, 65536);
    std::lock_guard lock(Mutex());
    // The initial count only reserves memory; the new list still has no images.
    gx::imagelist::Reserve(*list, std::min(initial, 65536));
    const uint32_t value = gx::HandleAlloc(gx::HandleKind::Other, list);
    if (!value) {
        delete list;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    gx::imagelist::Live().insert(list);
    return gx::HandleFromValue<HIMAGELIST>(value);
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
    std::lock_guard lock(Mutex());
    ImageList* list = Lookup(himl);
    if (!list) return FALSE;
    // The list leaves the live set and the handle table before it is deleted, all under the lock,
    // so no other call can look it up halfway.
    gx::imagelist::Live().erase(list);
    gx::HandleFree(gx::HandleValue(himl), gx::HandleKind::Other);
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
    std::lock_guard lock(Mutex());
    ImageList* list = Lookup(himl);
    return list ? list->count : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT count) {
    std::lock_guard lock(Mutex());
    ImageList* list = Lookup(himl);
    if (!list) return FALSE;
    if (count > 65536) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    gx::imagelist::Reserve(*list, static_cast<int>(count));
    list->count = static_cast<int>(count);
    // Shrinking drops images from the end. Growing adds black images, which are fully transparent
    // in a masked list; existing images keep their content.
    list->pixels.resize(static_cast<size_t>(count) * list->ImagePixels(), 0);
    if (list->Masked()) list->mask.resize(static_cast<size_t>(count) * list->ImagePixels(), 1);
    return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask) {
    std::lock_guard lock(Mutex());
    ImageList* list = Lookup(himl);
    if (!list) return -1;
    Picture picture, maskPicture;
    if (!gx::imagelist::ReadPicture(image, picture)) return -1;
    // Both bitmaps are read before the list is changed, so an unreadable mask adds nothing.
    if (mask && !gx::imagelist::ReadPicture(mask, maskPicture)) return -1;
    return gx::imagelist::AddImages(*list, picture, mask ? &maskPicture : nullptr, false, 0);
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF mask) {
    std::lock_guard lock(Mutex());
    ImageList* list = Lookup(himl);
    if (!list) return -1;
    Picture picture;
    if (!gx::imagelist::ReadPicture(image, picture)) return -1;
    // CLR_NONE switches the colour test off, and the converted colour is then ignored.
    return gx::imagelist::AddImages(*list, picture, nullptr, mask != CLR_NONE,
                                    gx::imagelist::PixelOfColor(mask));
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask) {
    std::lock_guard lock(Mutex());
    ImageList* list = Lookup(himl);
    if (!list) return FALSE;
    if (i < 0 || i >= list->count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Picture picture, maskPicture;
    if (!gx::imagelist::ReadPicture(image, picture)) return FALSE;
    if (mask && !gx::imagelist::ReadPicture(mask, maskPicture)) return FALSE;
    // Only the leftmost image of the bitmap is used, however wide it is; the list's count stays
    // the same.
    gx::imagelist::StoreImage(*list, i, picture, 0, mask ? &maskPicture : nullptr, false, 0);
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
    std::lock_guard lock(Mutex());
    ImageList* list = Lookup(himl);
    if (!list) return FALSE;
    // -1 empties the list. The capacity field stays valid, as clearing a vector keeps its memory.
    if (i == -1) {
        list->count = 0;
        list->pixels.clear();
        list->mask.clear();
        return TRUE;
    }
    if (i < 0 || i >= list->count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto from = static_cast<ptrdiff_t>(static_cast<size_t>(i) * list->ImagePixels());
    const auto size = static_cast<ptrdiff_t>(list->ImagePixels());
    // Later images move down by one place, so their indexes drop by 1: after removing image 2, the
    // former image 3 is found at 2.
    list->pixels.erase(list->pixels.begin() + from, list->pixels.begin() + from + size);
    if (list->Masked()) list->mask.erase(list->mask.begin() + from, list->mask.begin() + from + size);
    --list->count;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdc, int x, int y, UINT style) {
    // The mutex is left to the called function, since locking it here too would block. Zero sizes
    // ask for the whole image.
    return ImageList_DrawEx(himl, i, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
    std::lock_guard lock(Mutex());
    ImageList* list = Lookup(himl);
    if (!list) return FALSE;
    // CLR_DEFAULT picks the list's own background. That is CLR_NONE until one is set, which makes
    // masked images draw transparently.
    if (bk == CLR_DEFAULT) bk = list->bk;
    return gx::imagelist::DrawWithOverlay(*list, i, hdc, x, y, dx, dy, bk, fg, style);
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    std::lock_guard lock(Mutex());
    ImageList* list = Lookup(himl);
    // Both outputs are required; if either is null, neither is written.
    if (!list || !cx || !cy) return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk) {
    std::lock_guard lock(Mutex());
    ImageList* list = Lookup(himl);
    // The same value as for a list without a background, so the result alone does not show a bad
    // handle.
    if (!list) return CLR_NONE;
    const COLORREF previous = list->bk;
    list->bk = bk;
    return previous;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int image, int overlay) {
    std::lock_guard lock(Mutex());
    ImageList* list = Lookup(himl);
    if (!list) return FALSE;
    // An image of -1 is accepted and clears the slot; overlay numbers start at 1, hence the shift
    // below.
    if (overlay < 1 || overlay > 15 || image < -1 || image >= list->count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    list->overlays[overlay - 1] = image;
    return TRUE;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl) {
    std::lock_guard lock(Mutex());
    ImageList* list = Lookup(himl);
    return list ? list->bk : CLR_NONE;
}

HIMAGELIST ImageList_LoadImageA(HINSTANCE instance, LPCSTR name, int cx, int grow, COLORREF mask, UINT type,
                                UINT flags) {
    // Only the module's own bitmap resources: never a file.
    if (type != IMAGE_BITMAP || (flags & LR_LOADFROMFILE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP bitmap = LoadBitmapA(instance, name);
    if (!bitmap) return nullptr;
    Picture picture;
    HIMAGELIST himl = nullptr;
    if (gx::imagelist::ReadPicture(bitmap, picture)) {
        // Without a width the images are taken as square: a 64 x 16 bitmap gives images 16 wide,
        // four in all.
        if (cx <= 0) cx = picture.height;
        // CLR_DEFAULT takes the top-left pixel as the transparent colour. It is packed as a
        // COLORREF here because ImageList_AddMasked converts it back.
        if (mask == CLR_DEFAULT && !picture.pixels.empty()) {
            const uint32_t corner = picture.pixels[0];
            mask = RGB((corner >> 16) & 0xFF, (corner >> 8) & 0xFF, corner & 0xFF);
        }
        const int images = cx > 0 ? picture.width / cx : 0;
        himl = ImageList_Create(cx, picture.height, ILC_COLOR24 | (mask != CLR_NONE ? ILC_MASK : 0), images,
                                grow);
        // The calls here each take the mutex themselves, so this function must not hold it. If
        // nothing could be added, the new list is destroyed rather than returned empty.
        if (himl && ImageList_AddMasked(himl, bitmap, mask) < 0) {
            ImageList_Destroy(himl);
            himl = nullptr;
        }
    }
    // Reached whether or not a list was made; the list has copied the pixels and no longer needs
    // the bitmap.
    DeleteObject(bitmap);
    return himl;
}

} // extern "C"
