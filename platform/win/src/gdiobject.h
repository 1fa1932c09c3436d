// GDI objects behind handles (not exported): the base every kind derives from, and bitmaps.
#pragma once

#include "gxwin.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gx::detail {

struct GdiObject {
    explicit GdiObject(DWORD type) : type(type) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const DWORD type; // OBJ_BITMAP ...
};

// A device-dependent bitmap: rows top to bottom, each widthBytes long (padded to 16 bits).
struct GdiBitmap : GdiObject {
    GdiBitmap() : GdiObject(OBJ_BITMAP) {}

    LONG width = 0;
    LONG height = 0;
    LONG widthBytes = 0;
    WORD bitsPixel = 0;
    std::unique_ptr<BYTE[]> bits; // height x widthBytes bytes

    size_t Size() const { return static_cast<size_t>(height) * static_cast<size_t>(widthBytes); }
};

// A logical palette: its entries in order.
struct GdiPalette : GdiObject {
    GdiPalette() : GdiObject(OBJ_PAL) {}

    std::vector<PALETTEENTRY> entries;
};

// Gives a new object its handle; the handle table owns it from then on. Null, with the last error
// set (and the object freed), when no handle can be had.
template <class H>
H GdiRegister(std::unique_ptr<GdiObject> object) {
    uint32_t value = HandleAlloc(HandleKind::GdiObject, object.get());
    if (value == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    object.release();
    return HandleFromValue<H>(value);
}

// Serialises the GDI calls: an object looked up under the lock stays alive until it is released.
std::mutex& GdiMutex();

// The object behind a handle (of any GDI kind, or of the given type when type is not 0), else null.
// Call with GdiMutex() held.
GdiObject* GdiLookup(const void* handle, DWORD type = 0);

} // namespace gx::detail
