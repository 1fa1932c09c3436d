// Bitmap resources: the DIB the resource compiler kept (the file without its file header) copied
// into a new DIB section, every size checked against the resource's bytes.
#include <windows.h>

#include <cstring>

extern "C" {

// Returns a new bitmap that the caller must free with DeleteObject, or null on failure.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    HRSRC found = FindResourceA(instance, name, RT_BITMAP);
    if (!found) return nullptr;
    const DWORD size = SizeofResource(instance, found);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
    BITMAPINFOHEADER header{};
    if (!bytes || size < sizeof header) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    std::memcpy(&header, bytes, sizeof header);
    // Uncompressed 24-bit data needs no colour table, so pixels are taken to start right after the
    // header. Top-down images, which have negative height, are refused.
    if (header.biSize < sizeof header || header.biSize > size || header.biBitCount != 24 ||
        header.biCompression != BI_RGB || header.biWidth < 1 || header.biHeight < 1 || header.biWidth > 32767 ||
        header.biHeight > 32767) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // Rows are padded to four bytes: width 5 gives 15 bytes, stored as 16. The 32767 limits keep
    // the product below 2^32, so it fits even a 32-bit size_t.
    const size_t stride = (size_t(header.biWidth) * 3 + 3) & ~size_t(3);
    const size_t pixels = stride * size_t(header.biHeight);
    // The subtraction cannot wrap because biSize was already checked against size.
    if (pixels > size - header.biSize) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader = header;
    // A longer header was cut to its first 40 bytes, so its size must say so.
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) return bitmap;
    // Uses the resource's own biSize to skip the full stored header.
    std::memcpy(bits, bytes + header.biSize, pixels);
    return bitmap;
}

} // extern "C"
