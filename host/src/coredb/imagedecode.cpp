// Image files decoded through gdk-pixbuf, with the limits checked before any pixel is allocated.
#include "imagedecode.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace hostimage {

namespace {

// The gdk-pixbuf loader of the format the bytes start with, or null.
const char* FormatOf(const uint8_t* data, size_t size) {
    // The length is tested before memcmp, so input shorter than a signature is never read past its
    // end. The explicit count also lets the TIFF signatures include their zero byte.
    auto starts = [&](const char* magic, size_t n) { return size >= n && std::memcmp(data, magic, n) == 0; };
    if (starts("BM", 2)) return "bmp";
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
    if (starts("\xFF\xD8\xFF", 3)) return "jpeg";
    if (starts("\x89PNG\r\n\x1A\n", 8)) return "png";
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return "tiff";
    return nullptr;
}

// Assembled byte by byte, so neither alignment nor the host's byte order matters: 28 00 00 00
// (hex) gives 40.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The fields of a BMP file that its loader sizes buffers by before it tells the image's size: the
// offset of the pixels and the information header's size, which must lie within the file's bytes.
bool BmpHeaderFits(const uint8_t* data, size_t size) {
    // 18 bytes are the 14-byte file header and the 4-byte size field after it, which covers both
    // reads below.
    if (size < 18) return false;
    const uint32_t pixels = Le32(data + 10), header = Le32(data + 14);
    constexpr uint32_t kHeaderSizes[] = {12, 16, 40, 52, 56, 64, 108, 124};
    // A 40-byte header needs a file of at least 54 bytes. The sum is made in size_t.
    return pixels <= size &&
           std::find(std::begin(kHeaderSizes), std::end(kHeaderSizes), header) != std::end(kHeaderSizes) &&
           14 + size_t(header) <= size;
}

struct Probe {
    int64_t maxPixels = 0;
    bool refused = false;
};

// The image's size is known before its pixels are: a size beyond the limits stops the loader (a
// requested size of 0 makes every loader give up).
void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    // `data` is the Probe on DecodeImage's stack, which outlives the loader.
    auto* probe = static_cast<Probe*>(data);
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
        int64_t{width} * height > probe->maxPixels) {
        // The flag lets DecodeImage report Size; the loader's own failure alone would look like a
        // corrupt file.
        probe->refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
    if (!path || !*path) return false;
    std::string native(path);
    // Paths may come with Windows separators, which open() would take as ordinary characters of a
    // name.
    std::replace(native.begin(), native.end(), '\\', '/');
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the check for a regular
    // file could turn it down.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // The open descriptor is examined rather than the path, so the file measured is the file read,
    // and the size limit holds before the buffer is allocated.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileBytes;
    bool ok = regular;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        // read() may return less than asked for, so it repeats until the buffer is full, the file
        // ends or a read fails.
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        // A file that shrank after fstat leaves only the bytes really read; the decoder then
        // judges them.
        bytes.resize(done);
    }
    ::close(fd);
    return ok;
}

} // namespace

// The image is reset first and filled only after the last check, so every error leaves it empty.
// Null data counts as Format.
ImageError DecodeImage(const uint8_t* data, size_t size, Image& image) {
    image = Image{};
    const char* format = data ? FormatOf(data, size) : nullptr;
    if (!format || (std::strcmp(format, "bmp") == 0 && !BmpHeaderFits(data, size))) return ImageError::Format;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format, nullptr);
    if (!loader) return ImageError::Format;
    Probe probe;
    // 10,000 bytes allow 10,240,000 pixels, so 3200 x 3200 just passes; 3,000 bytes would earn
    // fewer than kFreeImagePixels and get that minimum instead.
    probe.maxPixels = MaxImagePixels(size);
    // Connected before the first write, because the signal is emitted while the loader is being
    // fed.
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &probe);
    // Fed in pieces, so that a refused size stops the reading early.
    constexpr size_t kPiece = 1 << 16;
    bool written = true;
    // 150,000 bytes go in as 65,536, 65,536 and 18,928.
    for (size_t at = 0; at < size && written && !probe.refused; at += kPiece)
        written = gdk_pixbuf_loader_write(loader, data + at, std::min(kPiece, size - at), nullptr);
    // The loader must be closed before its last reference goes, even after a refusal or a failed
    // write. Closing also brings out errors that show only at the end of the data.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    // The loader owns this pixbuf, so its pixels are copied out before the unref below.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    ImageError error = ImageError::None;
    // Tested first, since a refusal can make the write or the close fail too.
    if (probe.refused) {
        error = ImageError::Size;
    } else if (!written || !closed || !pixbuf) {
        error = ImageError::Format;
    } else {
        const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
        // The limit is applied again to the pixbuf actually produced, before the RGB buffer is
        // sized from it.
        if (w <= 0 || h <= 0 || int64_t{w} * h > probe.maxPixels) {
            error = ImageError::Size;
        } else if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < (alpha ? 4 : 3)) {
            error = ImageError::Format;
        } else {
            // Rows may be padded, so each is found by the stride and not by w * channels.
            const int stride = gdk_pixbuf_get_rowstride(pixbuf);
            const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
            image.width = w;
            image.height = h;
            image.rgb.resize(size_t(w) * size_t(h) * 3);
            uint8_t* out = image.rgb.data();
            for (int y = 0; y < h; ++y) {
                const guint8* in = pixels + ptrdiff_t(y) * stride;
                for (int x = 0; x < w; ++x, in += channels, out += 3) {
                    const unsigned a = alpha ? in[3] : 255u;
                    // Blends over white, with 127 added to round to nearest: black at alpha 128
                    // gives (0 + 255 * 127 + 127) / 255 = 127. Alpha 255 keeps the colour and
                    // alpha 0 gives 255.
                    for (int c = 0; c < 3; ++c)
                        out[c] = uint8_t((in[c] * a + 255u * (255u - a) + 127u) / 255u);
                }
            }
        }
    }
    g_object_unref(loader);
    return error;
}

// Resets the image itself, because a failed read returns before DecodeImage could. An empty file
// matches no signature and comes back as Format.
ImageError ReadImage(const char* path, Image& image) {
    image = Image{};
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) return ImageError::Unreadable;
    return DecodeImage(bytes.data(), bytes.size(), image);
}

bool MakeDib(const Image& image, int left, int top, int right, int bottom, int width, int height,
             std::vector<uint8_t>& dib) {
    dib.clear();
    // The rgb size must match the sides exactly, since the pixbuf below points straight into that
    // buffer.
    if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide || image.width < 1 ||
        image.height < 1 || image.rgb.size() != size_t(image.width) * size_t(image.height) * 3)
        return false;
    // Each far edge is clamped to no less than its near edge, so the crop keeps at least one
    // pixel: in an image 100 wide, left 90 and right 20 become column 90 alone.
    left = std::clamp(left, 0, image.width - 1);
    right = std::clamp(right, left, image.width - 1);
    top = std::clamp(top, 0, image.height - 1);
    bottom = std::clamp(bottom, top, image.height - 1);
    const int cw = right - left + 1, ch = bottom - top + 1;
    const int stride = image.width * 3;
    // Wraps the crop in place, without a copy: the stride stays that of the full image, and with
    // no destroy function the pixels remain the image's.
    GdkPixbuf* source =
        gdk_pixbuf_new_from_data(image.rgb.data() + size_t(top) * size_t(stride) + size_t(left) * 3,
                                 GDK_COLORSPACE_RGB, FALSE, 8, cw, ch, stride, nullptr, nullptr);
    if (!source) return false;
    // An unscaled crop takes a second reference, so either way `scaled` holds one of its own and
    // `source` can be released.
    GdkPixbuf* scaled = cw == width && ch == height
                            ? static_cast<GdkPixbuf*>(g_object_ref(source))
                            : gdk_pixbuf_scale_simple(source, width, height, GDK_INTERP_BILINEAR);
    g_object_unref(source);
    if (!scaled) return false;
    // Rounds up to a multiple of 4: a width of 5 gives 15 bytes, padded to 16.
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    const size_t header = 40;
    // The zero fill supplies the row padding, the header fields not set below and the high bytes
    // of the two 16-bit fields.
    dib.assign(header + rowBytes * size_t(height), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);                           // biSize
    put32(4, uint32_t(width));              // biWidth
    put32(8, uint32_t(height));             // biHeight: bottom-up
    dib[12] = 1;                            // biPlanes
    dib[14] = 24;                           // biBitCount
    put32(20, uint32_t(rowBytes * height)); // biSizeImage (biCompression 0: BI_RGB)
    // The field counts pixels per metre: 72 / 0.0254 is about 2835.
    put32(24, 2835);                        // 72 pixels per inch
    put32(28, 2835);
    const int channels = gdk_pixbuf_get_n_channels(scaled);
    const int sstride = gdk_pixbuf_get_rowstride(scaled);
    const guint8* pixels = gdk_pixbuf_read_pixels(scaled);
    for (int y = 0; y < height; ++y) {
        const guint8* in = pixels + ptrdiff_t(y) * sstride;
        // The top row goes last: with height 3, y = 0 lands in row 2.
        uint8_t* out = dib.data() + header + size_t(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x, in += channels, out += 3) {
            // A DIB stores blue, green, red.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    g_object_unref(scaled);
    return true;
}

} // namespace hostimage
