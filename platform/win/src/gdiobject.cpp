// GDI objects in general: lookup by handle, type, description and deletion.
#include "gdiobject.h"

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
        if (!pv) return kSize;
        if (c < kSize) return 0;
        const auto& bitmap = static_cast<const GdiBitmap&>(*object);
        BITMAP bm{}; // padding included: the caller sees no stale bytes
        bm.bmType = 0;
        bm.bmWidth = bitmap.width;
        bm.bmHeight = bitmap.height;
        bm.bmWidthBytes = bitmap.widthBytes;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = bitmap.bitsPixel;
        bm.bmBits = nullptr;
        std::memcpy(pv, &bm, sizeof bm);
        return kSize;
    }
    if (object->type == OBJ_PAL) {
        constexpr int kSize = static_cast<int>(sizeof(WORD));
        if (!pv) return kSize;
        if (c < kSize) return 0;
        WORD count = static_cast<WORD>(static_cast<const GdiPalette&>(*object).entries.size());
        std::memcpy(pv, &count, sizeof count);
        return kSize;
    }
    return 0;
}

DWORD GetObjectType(HGDIOBJ h) {
    std::lock_guard lock(GdiMutex());
    GdiObject* object = GdiLookup(h);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return object->type;
}

BOOL DeleteObject(HGDIOBJ ho) {
    std::unique_lock lock(GdiMutex());
    GdiObject* object = GdiLookup(ho);
    if (!object || !gx::HandleFree(gx::HandleValue(ho), gx::HandleKind::GdiObject)) return FALSE;
    lock.unlock();
    delete object;
    return TRUE;
}
