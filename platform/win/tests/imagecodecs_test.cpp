// The JPEG and GIF writers: files read back through libjpeg and giflib hold the size and pixels handed
// in, the GIF palette's nearest entries, the writer a file name picks, and what independent readers say.
#include "commandtest.h"
#include "gxpng.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#define XMD_H
#include <jpeglib.h>
#include <gif_lib.h>

namespace imagecodecs_test {

// The process id keeps test runs at the same time apart. Within one process the same name gives
// the same path, so the tests remove their files after reading them.
std::string TempPath(const std::string& name) {
    return testing::TempDir() + "gxwin_imagecodecs_" + std::to_string(::getpid()) + "_" + name;
}

// Packed top-down red, green, blue rows of a smooth picture with a sharp black bar (x 10-13).
std::vector<BYTE> Picture(uint32_t width, uint32_t height) {
    std::vector<BYTE> rgb(static_cast<size_t>(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            BYTE* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
            const bool bar = x >= 10 && x < 14;
            // Dividing by the width keeps the ramp below 255: at width 61 the last column gives 60
            // * 255 / 61 = 250.
            p[0] = bar ? 0 : static_cast<BYTE>(x * 255 / width);
            p[1] = bar ? 0 : static_cast<BYTE>(y * 255 / height);
            p[2] = bar ? 0 : 200;
        }
    return rgb;
}

// Writes the picture in bands of 3 rows, as red-green-blue rows or as a bottom-up BGR DIB.
bool Write(gx::ImageWriter& writer, const std::string& path, const std::vector<BYTE>& rgb, uint32_t width,
           uint32_t height, gx::PixelOrder order) {
    // A failed step returns at once and leaves the reason in the writer, where the callers print
    // it through Error().
    if (!writer.Open(path, width, height, order)) return false;
    const size_t row = static_cast<size_t>(width) * 3;
    std::vector<BYTE> dib;
    // DIB rows are padded to a multiple of 4 bytes: 61 pixels take 183 bytes and a stride of 184.
    const size_t stride = (row + 3) & ~size_t{3};
    // Picture row y goes to DIB row height - 1 - y, and channel c takes source channel 2 - c,
    // which puts blue first. The padding bytes stay 0.
    if (order == gx::PixelOrder::Bgr) {
        dib.assign(stride * height, 0);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    dib[(height - 1 - y) * stride + x * 3 + c] = rgb[y * row + x * 3 + (2 - c)];
    }
    for (uint32_t top = 0; top < height; top += 3) {
        const uint32_t count = std::min<uint32_t>(3, height - top);
        // The DIB's last row in memory is the picture's top, so a band starts there and walks back
        // with a negative stride. At height 17, the band with top 3 starts at DIB row 13.
        const bool ok = order == gx::PixelOrder::Bgr
                            ? writer.WriteRows(dib.data() + (height - 1 - top) * stride, -static_cast<ptrdiff_t>(stride), count)
                            : writer.WriteRows(rgb.data() + top * row, static_cast<ptrdiff_t>(row), count);
        if (!ok) return false;
    }
    return writer.Finish();
}

// A decoded file: its size and red, green, blue rows top down.
struct Decoded {
    // A size left at 0 tells the caller that the file was not read.
    uint32_t width = 0, height = 0;
    std::vector<BYTE> rgb;
    std::vector<BYTE> indices; // GIF only
    std::vector<BYTE> palette; // GIF only: 256 x 3
};

Decoded ReadJpeg(const std::string& path) {
    Decoded d;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return d;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    // The error manager has to be in place before jpeg_create_decompress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header sets a default output colour space and starting the decompression fixes
    // it, so the choice must be made between the two. The output size is valid only after the
    // start.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    d.width = cinfo.output_width;
    d.height = cinfo.output_height;
    d.rgb.resize(static_cast<size_t>(d.width) * d.height * 3);
    // libjpeg advances output_scanline with each row it delivers, so it serves as both the row
    // index and the end condition.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = d.rgb.data() + static_cast<size_t>(cinfo.output_scanline) * d.width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return d;
}

Decoded ReadGif(const std::string& path) {
    Decoded d;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return d;
    // Only a file with exactly one image and a global colour map is accepted. Anything else leaves
    // the result empty, and the caller's size check fails.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SColorMap) {
        d.width = static_cast<uint32_t>(gif->SWidth);
        d.height = static_cast<uint32_t>(gif->SHeight);
        const SavedImage& image = gif->SavedImages[0];
        d.indices.assign(image.RasterBits, image.RasterBits + static_cast<size_t>(d.width) * d.height);
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType c = gif->SColorMap->Colors[i];
            d.palette.insert(d.palette.end(), {c.Red, c.Green, c.Blue});
        }
        for (BYTE index : d.indices)
            d.rgb.insert(d.rgb.end(), d.palette.begin() + index * 3, d.palette.begin() + index * 3 + 3);
    }
    // Closing frees the colour map and the saved image, so both are copied out before this.
    DGifCloseFile(gif, &error);
    return d;
}

TEST(ImageCodecs, PaletteIsTheCubeAndGreysAndNearestIsExact) {
    // The fixed palette: 216 cube entries, then 40 greys from black to white.
    EXPECT_EQ(gx::GifWriter::PaletteColor(0), (std::array<BYTE, 3>{0, 0, 0}));
    // A cube index is 36 * red + 6 * green + blue with levels 0 to 5, each level worth 51. Here 5,
    // 2 and 1 give 255, 102 and 51.
    EXPECT_EQ(gx::GifWriter::PaletteColor(36 * 5 + 6 * 2 + 1), (std::array<BYTE, 3>{255, 102, 51}));
    EXPECT_EQ(gx::GifWriter::PaletteColor(215), (std::array<BYTE, 3>{255, 255, 255}));
    EXPECT_EQ(gx::GifWriter::PaletteColor(216), (std::array<BYTE, 3>{0, 0, 0}));
    // Forty greys make 39 steps over 255, about 6.5 each, so the second grey is 7.
    EXPECT_EQ(gx::GifWriter::PaletteColor(217), (std::array<BYTE, 3>{7, 7, 7}));
    EXPECT_EQ(gx::GifWriter::PaletteColor(255), (std::array<BYTE, 3>{255, 255, 255}));
    // Against a search of all 256 entries: the nearest distance, over a lattice of colours and the
    // greys between the cube's levels.
    auto distance = [](int r, int g, int b, BYTE index) {
        // The squared distance orders colours as the distance itself does and stays in integers.
        // Its largest value, 3 * 255 * 255 = 195075, is far below the starting best of 1 << 30.
        const auto c = gx::GifWriter::PaletteColor(index);
        return (r - c[0]) * (r - c[0]) + (g - c[1]) * (g - c[1]) + (b - c[2]) * (b - c[2]);
    };
    int checked = 0;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                // For example 250, 201, 98 add up to 549, which leaves 37 and gives the near-grey
                // 37, 37, 38. Such colours lie where cube and grey entries compete.
                const int v = (r + g + b) % 256; // and a near-grey
                for (const auto& c : {std::array<int, 3>{r, g, b}, std::array<int, 3>{v, v, std::min(v + 1, 255)}}) {
                    int best = 1 << 30;
                    for (int i = 0; i < 256; ++i)
                        best = std::min(best, distance(c[0], c[1], c[2], static_cast<BYTE>(i)));
                    const BYTE got = gx::GifWriter::NearestIndex(static_cast<BYTE>(c[0]), static_cast<BYTE>(c[1]),
                                                                 static_cast<BYTE>(c[2]));
                    // Distances are compared, not indices, because entries can tie: black is both
                    // 0 and 216, white both 215 and 255.
                    ASSERT_EQ(distance(c[0], c[1], c[2], got), best) << c[0] << "," << c[1] << "," << c[2];
                    ++checked;
                }
            }
    // The lattice has 52 * 86 * 37 = 165464 points with two colours each, so this fails if a
    // changed step thins the search out too far.
    EXPECT_GT(checked, 100000);
    // A mid grey takes a grey entry, not the cube's coarser one.
    EXPECT_GE(gx::GifWriter::NearestIndex(128, 128, 128), 216);
}

TEST(ImageCodecs, FilesReadBackWithTheirSizeAndPixels) {
    // Both sizes are chosen to be awkward: 61 pixels make a row that needs DIB padding, and 17
    // rows leave a last band of 2 after five bands of 3.
    const uint32_t width = 61, height = 17;
    const std::vector<BYTE> rgb = Picture(width, height);
    // Both orders describe the same picture, so both files are held against the same rgb. Swapped
    // channels or a flipped picture would show up in either.
    for (gx::PixelOrder order : {gx::PixelOrder::Rgb, gx::PixelOrder::Bgr}) {
        SCOPED_TRACE(order == gx::PixelOrder::Rgb ? "rgb" : "bgr");
        const std::string gif = TempPath("read.gif"), jpg = TempPath("read.jpg");
        gx::GifWriter gifWriter;
        gx::JpegWriter jpegWriter;
        ASSERT_TRUE(Write(gifWriter, gif, rgb, width, height, order)) << gifWriter.Error();
        ASSERT_TRUE(Write(jpegWriter, jpg, rgb, width, height, order)) << jpegWriter.Error();

        const Decoded g = ReadGif(gif);
        ASSERT_EQ(g.width, width);
        ASSERT_EQ(g.height, height);
        ASSERT_EQ(g.palette.size(), 256u * 3);
        // Each pixel must take the entry nearest to its own colour, so a writer that dithers would
        // fail here.
        for (size_t i = 0; i < g.indices.size(); ++i)
            ASSERT_EQ(g.indices[i], gx::GifWriter::NearestIndex(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2])) << i;

        const Decoded j = ReadJpeg(jpg);
        ASSERT_EQ(j.width, width);
        ASSERT_EQ(j.height, height);
        // Lossy, but close: the mean error is small and the black bar stays dark.
        double total = 0;
        for (size_t i = 0; i < rgb.size(); ++i)
            total += std::abs(int(rgb[i]) - int(j.rgb[i]));
        EXPECT_LT(total / static_cast<double>(rgb.size()), 4.0);
        // Column 11 lies inside the bar, and + 1 picks its green sample. The source is 0 there;
        // the allowance up to 40 covers what the compression smears in from the bright sides.
        for (uint32_t y = 0; y < height; ++y)
            EXPECT_LT(j.rgb[(y * width + 11) * 3 + 1], 40) << y;
        std::remove(gif.c_str());
        std::remove(jpg.c_str());
    }
}

TEST(ImageCodecs, FileNamePicksTheWriter) {
    // The first bytes of each format, by the extension in any case.
    const struct {
        // An unlisted extension, or a name with no dot such as "jpg", falls back to PNG.
        const char* name;
        // Only the signature is compared. In the PNG one the hex escape ends at P, which is not a
        // hex digit.
        std::string magic;
    } kCases[] = {{"a.jpg", "\xFF\xD8\xFF"}, {"a.JPEG", "\xFF\xD8\xFF"}, {"a.Gif", "GIF87a"},
                  {"a.BMP", "BM"},           {"a.png", "\x89PNG"},       {"a.tif", "\x89PNG"},
                  {"jpg", "\x89PNG"}};
    const BYTE row[6] = {255, 0, 0, 0, 0, 255};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(c.name);
        auto writer = gx::MakeImageWriter(path);
        ASSERT_TRUE(writer->Open(path, 2, 2));
        // A stride of 0 reads the same six bytes for both rows, so one red and one blue pixel fill
        // the 2 by 2 picture.
        ASSERT_TRUE(writer->WriteRows(row, 0, 2));
        ASSERT_TRUE(writer->Finish()) << writer->Error();
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::string head(c.magic.size(), '\0');
        ASSERT_EQ(std::fread(head.data(), 1, head.size(), file), head.size());
        std::fclose(file);
        EXPECT_EQ(head, c.magic);
        std::remove(path.c_str());
    }
}

TEST(ImageCodecs, SizesTheFormatsCannotHoldFail) {
    gx::GifWriter gif; // a GIF's sides are 16-bit
    // 70000 is beyond 65535, the largest 16-bit side.
    EXPECT_FALSE(gif.Open(TempPath("big.gif"), 70000, 2));
    EXPECT_EQ(gif.Error(), std::strerror(EFBIG));
    gx::JpegWriter jpeg; // a JPEG's at most 65500
    // One row over the limit, with the height as the side at fault this time.
    EXPECT_FALSE(jpeg.Open(TempPath("big.jpg"), 2, 65501));
    EXPECT_EQ(jpeg.Error(), std::strerror(EFBIG));
    // A refused Open must leave no file behind at the path.
    EXPECT_NE(::access(TempPath("big.gif").c_str(), F_OK), 0);
    EXPECT_NE(::access(TempPath("big.jpg").c_str(), F_OK), 0);
}

TEST(ImageCodecs, PeersReadFormatAndSize) {
    REQUIRE_TOOL("identify");
    const uint32_t width = 45, height = 31;
    const std::vector<BYTE> rgb = Picture(width, height);
    for (const char* name : {"peer.gif", "peer.jpg"}) {
        const std::string path = TempPath(name);
        // The writer comes from the file name here, so the choice by extension is checked by an
        // outside reader as well.
        auto writer = gx::MakeImageWriter(path);
        ASSERT_TRUE(Write(*writer, path, rgb, width, height, gx::PixelOrder::Rgb)) << writer->Error();
        std::string out;
        // The single quotes keep the format with its spaces one argument for the shell. The format
        // has no line break, so the output is compared as it stands.
        EXPECT_EQ(translatortest::RunCommand("identify -format '%m %w %h' '" + path + "'", out), 0) << out;
        // name[5] is the first letter after the dot: g for peer.gif, j for peer.jpg.
        EXPECT_EQ(out, std::string(name[5] == 'g' ? "GIF" : "JPEG") + " 45 31") << out;
        std::remove(path.c_str());
    }
}

} // namespace imagecodecs_test
