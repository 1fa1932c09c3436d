#include "bridge/br2pngimage.h"

#include "bridge/br2errors.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace {

// Where libpng's writes go: the output, and whether an append failed.
struct PngWriteSink {
    std::vector<uint8_t>* out;
    bool failed = false;
};

void WriteChunk(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngWriteSink*>(png_get_io_ptr(png));
    if (sink->failed) return;
    try {
        sink->out->insert(sink->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        sink->failed = true;
    }
}

void FlushNothing(png_structp) {}

// The encode proper, kept free of objects with destructors: libpng's errors return here by longjmp.
// 0 done, 1 libpng failed.
int Encode(png_structp png, png_infop info, uint32_t width, uint32_t height, png_colorp palette, png_bytep alpha,
           png_bytepp rows, PngWriteSink* sink) {
    if (setjmp(png_jmpbuf(png))) return 1;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 256);
    if (alpha) png_set_tRNS(png, info, alpha, 1, nullptr);
    png_set_rows(png, info, rows);
    png_set_write_fn(png, sink, &WriteChunk, &FlushNothing);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return 0;
}

// Errors end the encode; warnings are not shown.
void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

} // namespace

Dgn8::Error BR2PngImage::EncodePng(Dgn8::IDPRasterHeader2* raster, const uint8_t palette[256 * 3],
                                   std::vector<uint8_t>& out) {
    out.clear();
    if (!raster || !palette) return BR2_ERROR(br2::kInvalidParameter);
    const uint32_t width = raster->GetPixelWidth(), height = raster->GetPixelHeight();
    if (width == 0 || height == 0) return BR2_ERROR(br2::kInvalidData);
    const size_t size = static_cast<size_t>(width) * height;
    if (raster->GetDataSize(Dgn8::IDPRasterHeader2::kFormRuns) < size) return BR2_ERROR(br2::kInvalidData);
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    png_color colors[256];
    try {
        pixels.resize(size);
        rows.resize(height);
        out.reserve(size / 4 + 1024);
    } catch (const std::bad_alloc&) {
        return BR2_ERROR(br2::kNotEnoughMemory);
    }
    if (Dgn8::Error code = raster->CopyData(Dgn8::IDPRasterHeader2::kFormRuns, pixels.data(), static_cast<uint32_t>(size));
        code != br2::kSuccess)
        return code;
    for (uint32_t r = 0; r < height; ++r) rows[r] = pixels.data() + static_cast<size_t>(r) * width;
    for (int i = 0; i < 256; ++i) colors[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    png_byte alpha = static_cast<png_byte>(raster->GetTransparentColor() & 0xFF);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
    if (!png) return BR2_ERROR(br2::kInternalError);
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return BR2_ERROR(br2::kInternalError);
    }
    PngWriteSink sink{&out};
    const int failed = Encode(png, info, width, height, colors, raster->IsTransparent() == 1 ? &alpha : nullptr,
                              rows.data(), &sink);
    png_destroy_write_struct(&png, &info);
    if (sink.failed) {
        out.clear();
        return BR2_ERROR(br2::kNotEnoughMemory);
    }
    if (failed || out.empty()) {
        out.clear();
        return BR2_ERROR(br2::kInternalError);
    }
    return BR2_ERROR(br2::kSuccess);
}
