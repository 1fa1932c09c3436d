// Takes arbitrary bytes as the packed DIB of an image graphic and draws its picture. An image the host
// accepts must be drawn, every pixel of its rows read within the bytes it kept.
#include <coredb.h>
#include <coredb/images.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!dib) return 0;
    if (size) {
        std::memcpy(GlobalLock(dib), data, size);
        GlobalUnlock(dib);
    }
    GraphicStruct* image = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_IMAGE, 0, 1);
    if (OleGraphicSetBitmap(image, dib, 0, 0, 3, 2)) {
        HGLOBAL picture = GraphicMakeDIB(image, nullptr, SIZE{7, 5}, 1, 0, nullptr, 0);
        if (!picture) std::abort(); // an accepted image always has a picture
        GlobalFree(picture);
        // The image inside a group is drawn through the group's fitting.
        GraphicStruct* group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
        GraphicAdd(group, image);
        image = nullptr;
        if (HGLOBAL inside = GraphicMakeDIB(group, nullptr, SIZE{9, 9}, 1, 0, nullptr, 0)) GlobalFree(inside);
        GraphicDispose(&group);
    }
    GraphicDispose(&image);
    GlobalFree(dib);
    return 0;
}
