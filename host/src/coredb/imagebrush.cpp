// Bitmap brush styles made from image files: the file is decoded, scaled and stored as a packed DIB.
#include "imagebrush.h"
#include "imagedecode.h"

#include "coredb/styles.h"
#include "records.h"

#include <cstring>
#include <string>

namespace hostdb {

int SetBitmapFromImageFile(TableStruct* table, LONG id, void* path, int width, int height) {
    // The path's text; a host block is the host's from here on.
    std::string text;
    if (const size_t size = DBAPIGetSize(path)) {
        const auto* chars = static_cast<const char*>(path);
        text.assign(chars, strnlen(chars, size));
        DBAPIDisposeEx(path);
    } else if (path) {
        text = static_cast<const char*>(path);
    }
    hostimage::Image image;
    std::vector<uint8_t> dib;
    const bool made = !text.empty() &&
                      hostimage::ReadImage(text.c_str(), image) == hostimage::ImageError::None &&
                      hostimage::MakeDib(image, 0, 0, image.width - 1, image.height - 1, width, height, dib);
    void* block = made ? DBAPINewEx(dib.size()) : nullptr;
    const bool ok = block != nullptr;
    if (ok) std::memcpy(block, dib.data(), dib.size());
    SetResult(ok);
    return ok && BrushStyleSetBitmapData(table, id, block) ? 1 : 0;
}

} // namespace hostdb
