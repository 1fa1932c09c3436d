// Image files (bmp, gif, jpeg, png, tiff) decoded through gdk-pixbuf into packed DIBs: the reader
// behind bitmap brush styles and the picture editor. No Windows header here: glib's macros and the
// Windows types stay apart (imagedecode.cpp compiles alone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hostimage {

// Limits on what is read: the file's bytes, a side and the pixels of the image it holds, and a side
// of a bitmap made from it. Beyond kFreeImagePixels an image needs a byte of the file for every
// kPixelsPerFileByte pixels: a few bytes that claim a huge picture (a GIF's screen, a flat PNG) are
// not decoded into it.
inline constexpr int64_t kMaxFileBytes = int64_t{64} << 20;
inline constexpr int kMaxImageSide = 1 << 15;
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 26;
inline constexpr int64_t kFreeImagePixels = int64_t{1} << 22;
inline constexpr int64_t kPixelsPerFileByte = 1024;
inline constexpr int kMaxBitmapSide = 4096;

// The most pixels an image of a file of `bytes` bytes may have.
inline constexpr int64_t MaxImagePixels(size_t bytes) {
    const int64_t earned =
        int64_t(bytes > size_t(kMaxFileBytes) ? size_t(kMaxFileBytes) : bytes) * kPixelsPerFileByte;
    return earned < kFreeImagePixels ? kFreeImagePixels : earned > kMaxImagePixels ? kMaxImagePixels : earned;
}

enum class ImageError {
    None = 0,
    Unreadable, // missing, a folder, no permission, or larger than kMaxFileBytes
    Format,     // not one of the formats read, or corrupt or truncated
    Size,       // 0 x 0, or beyond kMaxImageSide / MaxImagePixels of the file's bytes
};

// A decoded image: 8-bit RGB rows, top row first, with alpha composited on white.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3
};

// Decodes an image file (the format told by its first bytes, not by its name).
ImageError ReadImage(const char* path, Image& image);
// Decodes image bytes in memory.
ImageError DecodeImage(const uint8_t* data, size_t size, Image& image);

// A packed DIB (BITMAPINFOHEADER, then 24-bit bottom-up rows padded to 4 bytes) of width x height
// made from the rectangle [left, right] x [top, bottom] of the image (inclusive, clamped to it) by
// bilinear scaling. False, with `dib` empty, for a size outside [1, kMaxBitmapSide] or an empty image.
bool MakeDib(const Image& image, int left, int top, int right, int bottom, int width, int height,
             std::vector<uint8_t>& dib);

} // namespace hostimage
