// Rasters through the bridge: stored rasters written beside the design as BMP (byte and run-length
// rows, headers checked byte by byte) and PNG files, their IMAGEs, IMAGEDEFs and image dictionary
// entries, refusals that leave no file; raster references at the size their file's header gives
// (BMP headers of every size, JPEG frames of every kind, anything else 1 x 1), files of one name in
// two folders, and a database whose root dictionary cannot be found.
#include "boundedrun.h"
#include "bridgefixture.h"

#include "bridge/br2main.h"
#include "commandtest.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace bridge_rasters_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;
using Dgn8::RasterValues;

// Converts designs holding stored rasters and raster references, then checks both the files left
// on disk and the IMAGEs, definitions and dictionary entries in the database. The fixture gives
// each test an empty folder and a tuner that names it as the image folder, so Files shows what a
// conversion wrote there. Most tests go through Convert; ConvertOne calls the raster converter
// directly where its own return code matters. Written files are taken apart with ReadBytes, Long
// and Word, and hand-made headers from Bmp feed the tests of file sizes.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian: the bytes 40 04 00 00 give 0x440 = 1088. The top byte is cast before its shift,
// because as a plain int a value of 0x80 or more would be shifted into the sign. There is no
// bounds check, so tests assert the file's size first.
uint32_t Long(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t Word(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// The pixels are not checked against the width and height, which lets the refusal tests pass too
// few. The pixel size of 0.5 and the origin (10, 20) are behind the insertion points and vectors
// expected of the IMAGEs.
RasterValues Raster(uint16_t width, uint16_t height, int format, std::vector<uint8_t> pixels) {
    RasterValues r;
    r.width = width;
    r.height = height;
    r.format = format;
    r.pixels = std::move(pixels);
    r.pixelSize = 0.5;
    r.origin = {10, 20, 0};
    return r;
}

// 16-bit run-length counts.
std::vector<uint8_t> Runs(std::initializer_list<uint16_t> counts) {
    // The low byte goes first: 300 would be stored as 0x2C, 0x01.
    std::vector<uint8_t> out;
    for (uint16_t c : counts) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

// Each test works in a folder numbered by serial, and the shared tuner's answer is what sends the
// bridge's files there. Without that answer a stored raster is refused, as
// RefusedRastersLeaveNoFile shows.
class BridgeRasters : public Bridge {
protected:
    void SetUp() override {
        Bridge::SetUp();
        folder = TempFolder() / ("rasters-" + std::to_string(++serial));
        // The numbers start again in each process, so a folder of the same name may be left from a
        // run that was cut short; its files would turn up in Files.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        tuner.answers["GetImageFolder"] = 1;
        tuner.text = folder.string() + "/";
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        Bridge::TearDown();
    }
    // The design's colour table: entry i is (i, 255 - i, 7).
    static void Colors(DesignBuilder& b) {
        // Red rises while green falls and blue stays at 7, so a palette entry that is out of place
        // or has its channels swapped does not match.
        for (int i = 0; i < 256; ++i) b.TableColor(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before tests compare
        // them with a list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The code of converting the one element of the design through the raster converter.
    uint32_t ConvertOne(DesignBuilder& b, bool reference = false) {
        // The whole-model conversion is bypassed, so the converter's own code comes back. Only the
        // element with id 1 is converted; later ones in the design are not touched.
        auto design = b.Build();
        BR2Tuner bridgeTuner(&tuner);
        BR2Main converter(design->Model(0), &bridgeTuner);
        Dgn8::IDPElement* raw = nullptr;
        design->Model(0)->GetElementById(1, &raw);
        Dgn8::Ref<Dgn8::IDPElement> element(raw);
        return reference ? converter.Rasters().ConvertRasterReference(element.Get())
                         : converter.Rasters().ConvertEmbeddedRaster(element.Get());
    }

    static inline int serial = 0;
    std::filesystem::path folder;
    RecordingTuner tuner;
};

TEST_F(BridgeRasters, AByteRasterBecomesAnEightBitBmpOfPaddedRows) {
    DesignBuilder b;
    Colors(b);
    b.RasterHeader(Raster(3, 2, 2, {1, 2, 3, 4, 5, 6}));
    auto converted = Convert(b, &tuner);
    ASSERT_EQ(converted->code, 0u);
    ASSERT_EQ(Files(), std::vector<std::string>{"EmbeddedImage000.bmp"});
    const std::vector<uint8_t> bmp = ReadBytes(folder / "EmbeddedImage000.bmp");
    ASSERT_EQ(bmp.size(), 1088u); // 1078 + 2 rows of 4 bytes, padded to 4
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Long(bmp, 2), 1088u);
    EXPECT_EQ(Long(bmp, 6), 0u);
    // The pixels start after 14 bytes of file header, 40 of information header and 256 palette
    // entries of 4 bytes: 14 + 40 + 1024 = 1078.
    EXPECT_EQ(Long(bmp, 10), 1078u);
    EXPECT_EQ(Long(bmp, 14), 40u);
    EXPECT_EQ(Long(bmp, 18), 3u);
    // Read as signed, since a negative height is how a BMP says that its first row is the top one.
    EXPECT_EQ(static_cast<int32_t>(Long(bmp, 22)), -2); // top-down rows
    EXPECT_EQ(Word(bmp, 26), 1);
    EXPECT_EQ(Word(bmp, 28), 8);
    EXPECT_EQ(Long(bmp, 30), 0u);
    EXPECT_EQ(Long(bmp, 34), 0u);
    EXPECT_EQ(Long(bmp, 38), 1u);
    EXPECT_EQ(Long(bmp, 42), 1u);
    EXPECT_EQ(Long(bmp, 46), 256u);
    EXPECT_EQ(Long(bmp, 50), 256u);
    // Palette entry j is table entry j - 1 (entry 0 the last), blue, green, red, 0.
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.begin() + 62), (std::vector<uint8_t>{7, 0, 255, 0, 7, 255, 0, 0}));
    // Palette entry 255 is table entry 254, the colour (254, 1, 7), stored as blue 7, green 1, red
    // 254.
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54 + 4 * 255, bmp.begin() + 58 + 4 * 255),
              (std::vector<uint8_t>{7, 1, 254, 0}));
    // Each row of 3 pixels is padded to 4 bytes, which ends the data at 1086; two more zeros bring
    // the file to 1088, a multiple of 4.
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 1078, bmp.end()),
              (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0, 0, 0}));

    // The IMAGE: the lower-left corner (origin upper left), one pixel's vectors, its size and clip.
    auto images = EntitiesOfKind(converted->db, TK_IMAGE);
    ASSERT_EQ(images.size(), 1u);
    const TkImageBody& image = images[0].body->image;
    EXPECT_EQ(image.insertion[0], 10);
    // The origin is the upper left corner at y = 20, and 2 rows of 0.5 reach down 1 unit, so the
    // lower left corner is at 19.
    EXPECT_EQ(image.insertion[1], 19);
    EXPECT_EQ(image.u[0], 0.5);
    EXPECT_EQ(image.v[1], 0.5);
    EXPECT_EQ(image.size[0], 3);
    EXPECT_EQ(image.size[1], 2);
    EXPECT_EQ(image.display, 7);
    EXPECT_EQ(image.clipType, 1);
    // The clip is measured in pixels from the centre of the first one, so it ends at 3 - 0.5 and 2
    // - 0.5.
    EXPECT_EQ(image.clip[1][0], 2.5);
    EXPECT_EQ(image.clip[1][1], 1.5);
    TkImageDef definition{};
    ASSERT_TRUE(TkGetImageDef(converted->db, image.imageDef, &definition));
    EXPECT_EQ(std::string(definition.fileName), (folder / "EmbeddedImage000.bmp").string());
    EXPECT_EQ(definition.size[0], 3);
    TkHandle dictionary{};
    ASSERT_TRUE(TkFindNamedObject(converted->db, "ACAD_IMAGE_DICT", &dictionary));
    TkDictionaryEntry entry{};
    ASSERT_EQ(TkDictionaryEntries(converted->db, dictionary, &entry, 1), 1);
    EXPECT_STREQ(entry.name, "EmbeddedImage000");
    EXPECT_EQ(entry.handle, image.imageDef);
    EXPECT_EQ(definition.owner, dictionary);
    EXPECT_EQ(TkCheck(converted->db), 0u);
}

TEST_F(BridgeRasters, ARunLengthRasterBecomesAOneBitBmp) {
    DesignBuilder b;
    RasterValues r = Raster(100, 2, 9, {});
    // Runs alternate in each row, starting with set pixels. The first row is 10 set and 90 clear;
    // the second opens with an empty run, so its 50 clear pixels come first and the 50 set ones
    // after them. Both add up to the width of 100.
    r.runs = Runs({10, 90, 0, 50, 50, 0});
    r.corner = 2; // origin lower left
    b.RasterHeader(r);
    auto converted = Convert(b, &tuner);
    ASSERT_EQ(converted->code, 0u);
    const std::vector<uint8_t> bmp = ReadBytes(folder / "EmbeddedImage000.bmp");
    // The pixels start at 14 + 40 + 2 * 4 = 62. 100 pixels take 12.5 bytes, so 13, padded to 16;
    // two rows end at 94, and 2 more bytes make 96.
    ASSERT_EQ(bmp.size(), 96u); // 62 + 2 rows of 13 bytes and 3 of padding, padded to 4
    EXPECT_EQ(Long(bmp, 2), 96u);
    EXPECT_EQ(Long(bmp, 10), 62u);
    EXPECT_EQ(Word(bmp, 28), 1);
    EXPECT_EQ(Long(bmp, 46), 0u);
    // A clear pixel is white and a set one black.
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.begin() + 62), (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 0, 0}));
    std::vector<uint8_t> rows(32, 0);
    rows[0] = 0xFF;
    rows[1] = 0xC0;
    // Pixel 50 is bit 2 of byte 6, counted from the top, so the two highest bits stay clear. The
    // last byte holds only pixels 96 to 99, hence the 0xF0 below.
    rows[16 + 6] = 0x3F; // pixels 50 to 99
    for (int i = 7; i < 12; ++i) rows[16 + i] = 0xFF;
    rows[16 + 12] = 0xF0;
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 62, bmp.begin() + 94), rows);
    auto images = EntitiesOfKind(converted->db, TK_IMAGE);
    ASSERT_EQ(images.size(), 1u);
    // With the origin at the lower left, the height is not taken off: y stays at 20, where an
    // upper left origin would give 19.
    EXPECT_EQ(images[0].body->image.insertion[1], 20);
}

TEST_F(BridgeRasters, OtherRastersBecomePngFilesWithTheirTransparency) {
    DesignBuilder b;
    Colors(b);
    RasterValues clear = Raster(3, 2, 4, {0, 1, 2, 3, 4, 5});
    clear.transparent = true;
    // Both bytes are filled, and differently, to show that only the low one, 0x80, reaches the
    // file.
    clear.transparentColor = 0x1280;
    b.RasterHeader(clear);
    b.RasterHeader(Raster(1, 1, 4, {9}));
    auto converted = Convert(b, &tuner);
    ASSERT_EQ(converted->code, 0u);
    ASSERT_EQ(Files(), (std::vector<std::string>{"EmbeddedImage000.png", "EmbeddedImage001.png"}));
    const std::vector<uint8_t> first = ReadBytes(folder / "EmbeddedImage000.png");
    const std::vector<uint8_t> second = ReadBytes(folder / "EmbeddedImage001.png");
    const std::string signature = "\x89PNG\r\n\x1A\n";
    ASSERT_GT(first.size(), 8u);
    EXPECT_EQ(std::string(first.begin(), first.begin() + 8), signature);
    const std::string a(first.begin(), first.end()), c(second.begin(), second.end());
    // tRNS of one entry: palette index 0 takes the colour's low byte.
    EXPECT_NE(a.find(std::string("\0\0\0\1tRNS\x80", 9)), std::string::npos);
    EXPECT_EQ(c.find("tRNS"), std::string::npos);
    // The chunk's length is 0x300 = 768 bytes, 3 for each of 256 colours. The string is built with
    // its size because it starts with zero bytes.
    EXPECT_NE(c.find(std::string("\0\0\3\0PLTE", 8)), std::string::npos); // 256 entries
    auto images = EntitiesOfKind(converted->db, TK_IMAGE);
    ASSERT_EQ(images.size(), 2u);
    // The 7 of an ordinary IMAGE with 8 added for the transparency.
    EXPECT_EQ(images[0].body->image.display, 15);
    TkHandle dictionary{};
    ASSERT_TRUE(TkFindNamedObject(converted->db, "ACAD_IMAGE_DICT", &dictionary));
    TkDictionaryEntry entries[2];
    ASSERT_EQ(TkDictionaryEntries(converted->db, dictionary, entries, 2), 2);
    EXPECT_STREQ(entries[1].name, "EmbeddedImage001");

    // The import's tuner asks for BMP.
    std::filesystem::remove_all(folder);
    // The tuner still names this folder, so it has to exist again before the next conversion;
    // emptied, it shows that run's file alone.
    std::filesystem::create_directories(folder);
    tuner.answers["GetRasterFormat"] = 1;
    DesignBuilder again;
    again.RasterHeader(Raster(1, 1, 4, {9}));
    ASSERT_EQ(Convert(again, &tuner)->code, 0u);
    EXPECT_EQ(Files(), std::vector<std::string>{"EmbeddedImage000.bmp"});
}

TEST_F(BridgeRasters, RefusedRastersLeaveNoFile) {
    // Each raster has one thing wrong with it: a format that is not converted, or data that does
    // not fill the picture exactly, such as 3 bytes for 3 x 2 pixels.
    const struct {
        const char* what;
        RasterValues raster;
        uint32_t code;
    } cases[] = {
        {"format 1", Raster(2, 1, 1, {1, 2}), 50},
        {"format 24", Raster(2, 1, 24, {1, 2}), 50},
        {"bytes short of the pixels", Raster(3, 2, 2, {1, 2, 3}), 13},
        {"a run past its row", [] {
             // 6 + 5 = 11 pixels for a row of 10.
             RasterValues r = Raster(10, 1, 9, {});
             r.runs = Runs({6, 5});
             return r;
         }(), 13},
        {"runs short of the rows", [] {
             // 6 + 4 fills the first row exactly and leaves nothing for the second.
             RasterValues r = Raster(10, 2, 9, {});
             r.runs = Runs({6, 4});
             return r;
         }(), 13},
        {"form-1 data short of a PNG's pixels (written as BMP)", Raster(3, 2, 4, {1, 2}), 13},
    };
    for (const auto& c : cases) {
        DesignBuilder b;
        b.RasterHeader(c.raster);
        EXPECT_EQ(ConvertOne(b), c.code) << c.what;
        // The folder is not emptied between cases, so a file left by one case would fail the later
        // ones too.
        EXPECT_EQ(Files(), std::vector<std::string>{}) << c.what;
    }
    // A folder the tuner does not give, or one that cannot hold the file.
    tuner.answers.erase("GetImageFolder");
    DesignBuilder b;
    b.RasterHeader(Raster(1, 1, 2, {1}));
    EXPECT_EQ(ConvertOne(b), 50u);
    tuner.answers["GetImageFolder"] = 1;
    // This folder was never made, so the refusal comes from writing the file, with another code
    // than when no folder is given.
    tuner.text = (folder / "missing").string();
    b.RasterHeader(Raster(1, 1, 2, {1}));
    EXPECT_EQ(ConvertOne(b), 1359u);
}

// A byte raster of 40000 x 40000 pixels holding none of them is refused before its picture is made:
// in a process of its own it costs under 2 s of CPU and 200 MB.
TEST_F(BridgeRasters, ARasterWithoutItsPixelsIsRefusedAtLittleCost) {
    // The picture would take 40000 * 40000 bytes, about 1.5 GiB, so making it before checking the
    // data would break the memory limit by far.
    const boundedrun::Cost cost = boundedrun::Run(
        [&] {
            DesignBuilder b;
            b.RasterHeader(Raster(40000, 40000, 2, {}));
            // The work is done in another process, where a failed expectation would not be counted
            // in this one; the outcome travels back as the exit code.
            return ConvertOne(b) == 13 && Files().empty() ? 0 : 1;
        },
        2);
    EXPECT_EQ(cost.code, 0) << "signal " << cost.signal;
    // A negative growth would pass the upper limit below, so it is ruled out by itself.
    EXPECT_GE(cost.peakGrowthKiB, 0);
    EXPECT_LT(cost.peakGrowthKiB, 200 * 1024);
    EXPECT_LT(cost.cpuSeconds, 2.0);
}

// A BMP file's first bytes: file header and an information header of `size` bytes.
std::string Bmp(uint32_t size, int32_t width, int32_t height, const char* magic = "BM") {
    // Everything not set below stays zero, including the file size and the pixel offset, so the
    // size reader is shown to manage without them.
    std::string out(magic, 2);
    out.resize(14 + size, '\0');
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(14, size, 4);
    // The 12-byte header holds width and height as 16-bit values at 18 and 20; the longer ones
    // hold 32-bit values at 18 and 22. A height of -3 keeps its bits through the cast and reads
    // back as negative.
    if (size == 12) {
        put(18, static_cast<uint32_t>(width), 2);
        put(20, static_cast<uint32_t>(height), 2);
    } else {
        put(18, static_cast<uint32_t>(width), 4);
        put(22, static_cast<uint32_t>(height), 4);
    }
    return out;
}

TEST_F(BridgeRasters, FileSizesComeFromTheirHeaders) {
    auto write = [&](const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its path is handed out.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    };
    // The start marker and one segment of length 4, which counts its own two bytes. To find a
    // frame after it, the reader has to step over the segment by that length.
    const std::string jpegHead("\xFF\xD8\xFF\xE0\x00\x04\x00\x00", 8);
    // In a JPEG frame the height comes before the width: 00 21 00 41 is 33 high and 65 wide.
    // Marker C4 holds the same bytes but is a table, not a frame, so it gives no size. In
    // length1.jpg the segment claims to be shorter than its own length field, and the good frame
    // after it must not be reached. Files without a size expect 0 x 0, the values w and h start
    // from.
    const struct {
        const char* name;
        std::string bytes;
        bool found;
        uint32_t width, height;
    } cases[] = {
        {"core.bmp", Bmp(12, 7, 5), true, 7, 5},
        {"info.BMP", Bmp(40, 300, 200), true, 300, 200},
        {"v4.bmp", Bmp(108, 3, 4), true, 3, 4},
        {"v5.bmp", Bmp(124, 9, 1), true, 9, 1},
        {"topdown.bmp", Bmp(40, 6, -3), true, 6, 3},
        {"other.bmp", Bmp(64, 6, 3), false, 0, 0},
        {"magic.bmp", Bmp(40, 6, 3, "MB"), false, 0, 0},
        {"short.bmp", Bmp(40, 6, 3).substr(0, 20), false, 0, 0},
        {"extended.jpg", jpegHead + std::string("\xFF\xC1\x00\x0B\x08\x00\x21\x00\x41\x01\x01\x11\x00", 13), true, 65, 33},
        {"lossless.jpeg", jpegHead + std::string("\xFF\xC3\x00\x0B\x08\x01\x00\x02\x00\x01\x01\x11\x00", 13), true, 512, 256},
        {"table.jpg", jpegHead + std::string("\xFF\xC4\x00\x0B\x08\x00\x21\x00\x41\x01\x01\x11\x00", 13), false, 0, 0},
        {"length1.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x01\xFF\xC0\x00\x0B\x08\x00\x01\x00\x01", 15), false, 0, 0},
        {"picture.tif", "II*\0", false, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string path = write(c.name, c.bytes);
        uint32_t w = 0, h = 0;
        EXPECT_EQ(BR2RasterHeader::GetImageFileSize(path, w, h, ""), c.found) << c.name;
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
    }
    // The host's own BMP samples.
    uint32_t w = 0, h = 0;
    const std::string seeds = std::string(GX_SOURCE_DIR) + "/host/fuzz/corpus/host_bmp/";
    EXPECT_TRUE(BR2RasterHeader::GetImageFileSize(seeds + "pal8_topdown.bmp", w, h, ""));
    // One number checks both sides, 5 x 3 giving 53; this works only while the height is below 10.
    EXPECT_EQ(w * 10 + h, 53u);
    EXPECT_TRUE(BR2RasterHeader::GetImageFileSize(seeds + "v5header16.bmp", w, h, ""));
    EXPECT_EQ(w * 10 + h, 41u);
    // Not where named: in the folder given, by its name after the last separator of either kind.
    EXPECT_TRUE(BR2RasterHeader::GetImageFileSize("D:\\elsewhere/sub\\core.bmp", w, h, folder.string()));
    // The core.bmp written by the loop above, 7 x 5, is found in the folder by its bare name.
    EXPECT_EQ(w * 10 + h, 75u);
    EXPECT_FALSE(BR2RasterHeader::GetImageFileSize("D:\\elsewhere\\absent.bmp", w, h, folder.string()));
    // The name starts after the last separator and ends at its first dot, so the dot in the folder
    // a.b plays no part.
    EXPECT_EQ(BR2RasterHeader::ImageDefName("C:\\a.b/pic.tar.gz"), "pic");
    // Longer names are cut to 255 characters.
    EXPECT_EQ(BR2RasterHeader::ImageDefName(std::string(300, 'x')).size(), 255u);
}

TEST_F(BridgeRasters, JpegFilesMadeByCjpegGiveTheirSize) {
    REQUIRE_TOOL("cjpeg");
    std::string ppm = "P6\n37 21\n255\n" + std::string(37 * 21 * 3, '\x40');
    std::ofstream(folder / "in.ppm", std::ios::binary) << ppm;
    // These options make cjpeg write baseline, progressive and arithmetic-coded frames, each with
    // a frame marker of its own.
    for (const char* options : {"", "-progressive", "-arithmetic"}) {
        std::string out;
        const std::string jpg = (folder / "out.jpg").string();
        // All rounds write the same out.jpg, so a failed run stops the test here instead of being
        // judged by the previous round's file.
        ASSERT_EQ(translatortest::RunCommand(std::string("cjpeg ") + options + " -outfile '" + jpg + "' '" +
                                                 (folder / "in.ppm").string() + "'",
                                             out),
                  0)
            << out;
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(BR2RasterHeader::GetImageFileSize(jpg, w, h, "")) << options;
        EXPECT_EQ(w, 37u) << options;
        EXPECT_EQ(h, 21u) << options;
    }
}

TEST_F(BridgeRasters, ReferencesShowTheirFilesAtTheirSize) {
    std::filesystem::create_directories(folder / "a");
    std::filesystem::create_directories(folder / "b");
    std::ofstream(folder / "a" / "logo.bmp", std::ios::binary) << Bmp(40, 30, 20);
    std::ofstream(folder / "b" / "logo.bmp", std::ios::binary) << Bmp(40, 8, 4);
    DesignBuilder b;
    // The two pixel sizes differ so that a mix-up of the image's u and v vectors would show.
    b.RasterReference({true, (folder / "a" / "logo.bmp").string(), {1, 2, 0}, 0.25, 0.5, false});
    b.RasterReference({true, (folder / "b" / "logo.bmp").string(), {5, 2, 0}, 1, 1, true});
    // The same file as the first reference, at another place: it gets an IMAGE of its own but
    // shares the definition.
    b.RasterReference({true, (folder / "a" / "logo.bmp").string(), {9, 2, 0}, 1, 1, false});
    b.RasterReference({true, (folder / "missing.bmp").string(), {0, 0, 0}, 1, 1, false});
    b.RasterReference({true, (folder / "picture.tif").string(), {0, 0, 0}, 1, 1, false});
    auto converted = Convert(b, &tuner);
    ASSERT_EQ(converted->code, 0u);
    auto images = EntitiesOfKind(converted->db, TK_IMAGE);
    ASSERT_EQ(images.size(), 5u);
    // The last two stand for a file that does not exist and one with no readable header; both fall
    // back to 1 x 1 and still get an IMAGE.
    const double sizes[5][2] = {{30, 20}, {8, 4}, {30, 20}, {1, 1}, {1, 1}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(images[i].body->image.size[0], sizes[i][0]) << i;
        EXPECT_EQ(images[i].body->image.size[1], sizes[i][1]) << i;
        // A reference keeps the toolkit's layer and colour.
        EXPECT_EQ(images[i].header.color, 256) << i;
    }
    EXPECT_EQ(images[0].body->image.u[0], 0.25);
    EXPECT_EQ(images[0].body->image.v[1], 0.5);
    EXPECT_EQ(images[1].body->image.display, 15);
    // Two files of one name: two definitions, the second entry named apart; the first shared.
    EXPECT_NE(images[0].body->image.imageDef, images[1].body->image.imageDef);
    EXPECT_EQ(images[0].body->image.imageDef, images[2].body->image.imageDef);
    TkHandle dictionary{};
    ASSERT_TRUE(TkFindNamedObject(converted->db, "ACAD_IMAGE_DICT", &dictionary));
    TkDictionaryEntry entries[4];
    // Five references but four entries, as the third adds none.
    ASSERT_EQ(TkDictionaryEntries(converted->db, dictionary, entries, 4), 4);
    EXPECT_STREQ(entries[0].name, "logo");
    EXPECT_STREQ(entries[1].name, "logo(2)");
    EXPECT_EQ(entries[1].handle, images[1].body->image.imageDef);
    EXPECT_STREQ(entries[2].name, "missing");
    EXPECT_STREQ(entries[3].name, "picture");
    EXPECT_EQ(TkCheck(converted->db), 0u);
}

TEST_F(BridgeRasters, WithoutARootDictionaryImagesHaveNoEntries) {
    DesignBuilder b;
    b.RasterReference({true, "C:\\pictures\\logo.bmp", {0, 0, 0}, 1, 1, false});
    auto design = b.Build();
    BR2Tuner bridgeTuner(&tuner);
    BR2Main converter(design->Model(0), &bridgeTuner);
    TkDatabase* db = converter.Wrapper().Database();
    const TkHandle root = TkRootDictionary(db);
    TkDictionaryEntry entries[16];
    const long count = TkDictionaryEntries(db, root, entries, 16);
    // The root's entries are written back without ACAD_LAYOUT. After that the converter finds no
    // root dictionary, although the toolkit itself still has one.
    std::vector<TkDictionaryEntry> kept;
    for (long i = 0; i < count; ++i)
        if (std::strcmp(entries[i].name, "ACAD_LAYOUT") != 0) kept.push_back(entries[i]);
    ASSERT_TRUE(TkSetDictionaryEntries(db, root, kept.data(), static_cast<long>(kept.size())));
    Dgn8::IDPElement* raw = nullptr;
    design->Model(0)->GetElementById(1, &raw);
    Dgn8::Ref<Dgn8::IDPElement> element(raw);
    ASSERT_EQ(converter.Rasters().ConvertRasterReference(element.Get()), 0u);
    // With no root to hang it on, the image dictionary stays null, and the conversion above still
    // returns 0.
    EXPECT_TRUE(TkIsNullHandle(converter.Rasters().ImageDictionary()));
    TkHandle found{};
    EXPECT_FALSE(TkFindNamedObject(db, "ACAD_IMAGE_DICT", &found));
    // The lookup above is meant to fail, so the toolkit's error is cleared before the test goes
    // on.
    TkClearError();
    EXPECT_EQ(EntitiesOfKind(db, TK_IMAGE).size(), 1u);
}

} // namespace bridge_rasters_test
