// GDI objects in general: lookup by handle, type, description, deletion and the stock objects.
#include "gdiobject.h"

#include "fontmodel.h"

#include <cstring>

namespace gx::detail {

std::mutex& GdiMutex() {
    // Never destroyed: modules delete objects from their static destructors, after this library's.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

GdiObject* GdiLookup(const void* handle, DWORD type) {
    auto* object = static_cast<GdiObject*>(HandleGet(HandleValue(handle), HandleKind::GdiObject));
    if (!object || (type != 0 && object->type != type)) return nullptr;
    return object;
}

namespace {

// The stock objects by index (SYSTEM_FONT is the last), and the default bitmap after them.
constexpr int kStockCount = SYSTEM_FONT + 2;
// Filled by StockObject under GdiMutex(). The handle table owns the objects; these pointers stay
// valid because DeleteObject leaves stock objects alone.
GdiObject* g_stock[kStockCount] = {};

std::unique_ptr<GdiObject> MakeStock(int index) {
    auto brush = [](UINT style, COLORREF color) {
        auto b = std::make_unique<GdiBrush>();
        b->style = style;
        b->color = color;
        return b;
    };
    auto pen = [](UINT style, COLORREF color) {
        auto p = std::make_unique<GdiPen>(OBJ_PEN);
        p->style = style;
        p->color = color;
        return p;
    };
    switch (index) {
    case WHITE_BRUSH:
        return brush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH:
        return brush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH:
        return brush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH:
        return brush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH:
        return brush(BS_SOLID, 0);
    case NULL_BRUSH:
        return brush(BS_NULL, 0);
    case WHITE_PEN:
        return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN:
        return pen(PS_SOLID, 0);
    case NULL_PEN:
        return pen(PS_NULL, 0);
    case SYSTEM_FONT: {
        auto font = std::make_unique<GdiFont>();
        // The argument is the font's own zeroed logFont, so InitFont gets a reference to the very
        // field it fills in and must cope with that aliasing.
        InitFont(*font, font->logFont);
        return font;
    }
    case kStockCount - 1: { // the default bitmap: 1 x 1, one bit per pixel
        auto bitmap = std::make_unique<GdiBitmap>();
        bitmap->width = bitmap->height = 1;
        // One pixel of one bit, padded to 16 bits, is a row of 2 bytes, and the single row makes
        // that the whole buffer.
        bitmap->widthBytes = bitmap->stride = 2;
        bitmap->bitsPixel = 1;
        if (!bitmap->bits.Allocate(2)) return nullptr;
        return bitmap;
    }
    // An index may lie within the table and still have no object; StockObject then returns null
    // and stores nothing.
    default:
        return nullptr;
    }
}

} // namespace

GdiObject* StockObject(int index) {
    if (index < 0 || index >= kStockCount) return nullptr;
    if (!g_stock[index]) {
        std::unique_ptr<GdiObject> object = MakeStock(index);
        if (!object) return nullptr;
        object->stock = true;
        GdiObject* raw = object.get();
        // On failure GdiRegister has already freed the object, so `raw` is stored only after it
        // succeeds. The table entry stays null and the next call tries again.
        if (!GdiRegister<HGDIOBJ>(std::move(object))) return nullptr;
        g_stock[index] = raw;
    }
    return g_stock[index];
}

GdiBitmap* DefaultBitmap() {
    return static_cast<GdiBitmap*>(StockObject(kStockCount - 1));
}

} // namespace gx::detail

using namespace gx::detail;

int GetObjectA(HANDLE h, int c, LPVOID pv) {
    std::lock_guard lock(GdiMutex());
    GdiObject* object = GdiLookup(h);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (object->type == OBJ_BITMAP) {
        constexpr int kSize = static_cast<int>(sizeof(BITMAP));
        constexpr int kSectionSize = static_cast<int>(sizeof(DIBSECTION));
        const auto& bitmap = static_cast<const GdiBitmap&>(*object);
        // A null buffer asks for the size needed, which for a DIB section is that of the larger
        // DIBSECTION.
        if (!pv) return bitmap.dib ? kSectionSize : kSize;
        if (c < kSize) return 0;
        BITMAP bm{}; // padding included: the caller sees no stale bytes
        bm.bmType = 0;
        bm.bmWidth = bitmap.width;
        bm.bmHeight = bitmap.height;
        // The two row sizes can differ: a 24-bit row of 3 pixels has 9 bytes, padded to 10 in the
        // device-dependent layout and to 12 in a DIB section.
        bm.bmWidthBytes = bitmap.dib ? bitmap.stride : bitmap.widthBytes;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = bitmap.bitsPixel;
        bm.bmBits = bitmap.dib ? bitmap.bits.get() : nullptr;
        // A buffer with room for a BITMAP but not a DIBSECTION is no error: the code falls through
        // and fills in just the BITMAP part.
        if (bitmap.dib && c >= kSectionSize) {
            DIBSECTION section{};
            section.dsBm = bm;
            section.dsBmih = bitmap.header;
            std::memcpy(pv, &section, sizeof section);
            return kSectionSize;
        }
        std::memcpy(pv, &bm, sizeof bm);
        return kSize;
    }
    if (object->type == OBJ_FONT) {
        // The font's description: a control that makes a font like its own (bold, another face).
        constexpr int kSize = static_cast<int>(sizeof(LOGFONTA));
        if (!pv) return kSize;
        if (c < kSize) return 0;
        std::memcpy(pv, &static_cast<const GdiFont&>(*object).logFont, sizeof(LOGFONTA));
        return kSize;
    }
    if (object->type == OBJ_PAL) {
        constexpr int kSize = static_cast<int>(sizeof(WORD));
        if (!pv) return kSize;
        if (c < kSize) return 0;
        // A palette answers with its number of entries as one WORD, not with the entries
        // themselves.
        WORD count = static_cast<WORD>(static_cast<const GdiPalette&>(*object).entries.size());
        std::memcpy(pv, &count, sizeof count);
        return kSize;
    }
    // Kinds without a branch above, such as pens and brushes, give 0 and leave the last error as
    // it was.
    return 0;
}

DWORD GetObjectType(HGDIOBJ h) {
    std::lock_guard lock(GdiMutex());
    if (GdiObject* object = GdiLookup(h)) return object->type;
    // Device contexts are registered under a handle kind of their own, so GdiLookup does not find
    // them and a second lookup is needed before the handle counts as invalid.
    if (auto* dc = static_cast<GdiDc*>(gx::HandleGet(gx::HandleValue(h), gx::HandleKind::DeviceContext)))
        return dc->kind == GdiDc::Kind::Memory ? OBJ_MEMDC : OBJ_DC;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

BOOL DeleteObject(HGDIOBJ ho) {
    std::unique_lock lock(GdiMutex());
    GdiObject* object = GdiLookup(ho);
    if (!object) return FALSE;
    // Deleting a stock object reports success but frees nothing, so the shared object stays
    // usable.
    if (object->stock) return TRUE;
    if (object->selections > 0) return FALSE; // still selected into a device context
    // The handle goes while the lock is held, so no other call can look the object up once it is
    // about to be deleted.
    if (!gx::HandleFree(gx::HandleValue(ho), gx::HandleKind::GdiObject)) return FALSE;
    // Nothing can reach the object by its handle now, so its destructor runs without the lock.
    // GdiMutex() is not recursive: a destructor that took it while it was held here would
    // deadlock.
    lock.unlock();
    delete object;
    return TRUE;
}

HGDIOBJ GetStockObject(int i) {
    // The limit is tighter than StockObject's own, which also accepts the index after SYSTEM_FONT;
    // that one is the default bitmap, kept for internal use through DefaultBitmap.
    if (i < 0 || i > SYSTEM_FONT) return nullptr;
    std::lock_guard lock(GdiMutex());
    GdiObject* object = StockObject(i);
    return object ? gx::HandleFromValue<HGDIOBJ>(object->handle) : nullptr;
}
