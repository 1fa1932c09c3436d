// Bitmap brush styles from image files (BrushStyleSetBitmap's image form): each format ImageMagick
// writes, scaled to the size asked as a packed 24-bit DIB; corrupt, truncated, empty and enormous
// images leave the style as it was; the redraw repeats the bitmap at the brush scale; the host's picture
// editor crops and scales a file through a dialog of its own.
#include "../coredb_redraw_fixture.h"

#include <commandtest.h>
#include <coredb.h>
#include <coredb/properties.h>
#include <coredb/styles.h>
#include <gx_test_cost.h>
#include <gxwin.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace imagebrush_test {

class ImageBrushTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        t_ = BrushStyleGetHandle(d_);
        ASSERT_TRUE(t_);
        id_ = BrushStyleNew(t_, "Picture", BRUSH_KIND_BITMAP);
        ASSERT_TRUE(id_);
        dir_ = home_ + "/images";
        std::filesystem::create_directories(dir_);
    }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A 2 x 2 image: red, blue on the top row; green, white below; in the format of its name's type or
    // the one given.
    std::string Convert(const std::string& name, const std::string& format = "") {
        const std::string path = dir_ + "/" + name;
        std::string out;
        EXPECT_EQ(
            translatortest::RunCommand("convert -size 2x2 xc:white -fill red -draw 'point 0,0' -fill blue "
                                       "-draw 'point 1,0' -fill lime -draw 'point 0,1' " +
                                           format + path,
                                       out),
            0)
            << out;
        return path;
    }

    std::vector<BYTE> Bitmap() const {
        void* block = nullptr;
        const int size = BrushStyleGetBitmap(t_, id_, &block);
        return block ? std::vector<BYTE>(static_cast<BYTE*>(block), static_cast<BYTE*>(block) + size)
                     : std::vector<BYTE>();
    }

    // The pixel (x, y from the top) of the style's DIB as 0xRRGGBB.
    DWORD Pixel(int x, int y) const {
        const std::vector<BYTE> dib = Bitmap();
        BITMAPINFOHEADER h;
        std::memcpy(&h, dib.data(), sizeof h);
        const size_t row = (size_t(h.biWidth) * 3 + 3) & ~size_t(3);
        const BYTE* p = dib.data() + 40 + size_t(h.biHeight - 1 - y) * row + size_t(x) * 3;
        return DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0];
    }

    TableStruct* t_ = nullptr;
    LONG id_ = 0;
    std::string dir_;
};

bool Near(DWORD a, DWORD b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
    return true;
}

TEST_F(ImageBrushTest, EachFormatBecomesAPackedDibOfTheSizeAsked) {
    REQUIRE_TOOL("convert");
    const struct {
        const char* file;
        int tolerance; // jpeg is lossy
    } formats[] = {{"a.bmp", 0}, {"a.gif", 0}, {"a.jpeg", 80}, {"a.png", 0}, {"a.tiff", 0}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.file);
        const std::string path = Convert(f.file);
        ASSERT_EQ(BrushStyleSetBitmap(t_, id_, const_cast<char*>(path.c_str()), 0, 0, 2, 2), 1);
        const std::vector<BYTE> dib = Bitmap();
        ASSERT_EQ(dib.size(), 40u + 2 * 8);
        BITMAPINFOHEADER h;
        std::memcpy(&h, dib.data(), sizeof h);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 2);
        EXPECT_EQ(h.biHeight, 2); // bottom-up
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, 24);
        EXPECT_EQ(h.biCompression, DWORD(BI_RGB));
        EXPECT_EQ(h.biSizeImage, 16u);
        EXPECT_PRED3(Near, Pixel(0, 0), 0xFF0000u, f.tolerance);
        EXPECT_PRED3(Near, Pixel(1, 0), 0x0000FFu, f.tolerance);
        EXPECT_PRED3(Near, Pixel(0, 1), 0x00FF00u, f.tolerance);
        EXPECT_PRED3(Near, Pixel(1, 1), 0xFFFFFFu, f.tolerance);
        EXPECT_EQ(BrushStyleGetFlags(t_, id_) & BRUSH_FLAG_KIND_MASK, 0u); // still a bitmap style
    }
    // Scaled: 24 x 24 rows of 72 bytes; the corners keep their colours. The type is told by the bytes,
    // not by the name, and a path in a host block is taken over.
    const std::string png = Convert("photo.my.jpg", "png:");
    void* block = nullptr;
    ASSERT_TRUE(DBAPIStrDup(png.c_str(), 0, &block, nullptr));
    ASSERT_EQ(BrushStyleSetBitmap(t_, id_, block, 0, 0, 24, 24), 1);
    EXPECT_EQ(Bitmap().size(), 40u + 72 * 24);
    EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(23, 23), 0xFFFFFFu);
    // Transparent pixels lie on white.
    std::string out;
    ASSERT_EQ(translatortest::RunCommand("convert -size 3x1 xc:none " + dir_ + "/clear.png", out), 0) << out;
    ASSERT_EQ(BrushStyleSetBitmap(t_, id_, const_cast<char*>((dir_ + "/clear.png").c_str()), 0, 0, 3, 1), 1);
    EXPECT_EQ(Pixel(2, 0), 0xFFFFFFu);
}

TEST_F(ImageBrushTest, UnreadableImagesLeaveTheStyleAsItWas) {
    REQUIRE_TOOL("convert");
    const std::string good = Convert("good.png");
    ASSERT_EQ(BrushStyleSetBitmap(t_, id_, const_cast<char*>(good.c_str()), 0, 0, 8, 8), 1);
    const std::vector<BYTE> before = Bitmap();
    const std::string png = ReadAll(good);
    // A BMP header of 40000 x 40000 pixels and a GIF screen of 65535 x 65535: refused before any pixel.
    std::string bigBmp(54, '\0');
    auto put = [](std::string& s, size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s[at + size_t(i)] = char(v >> (8 * i));
    };
    bigBmp[0] = 'B', bigBmp[1] = 'M';
    put(bigBmp, 2, 54 + 64, 4);
    put(bigBmp, 10, 54, 4);
    put(bigBmp, 14, 40, 4);
    put(bigBmp, 18, 40000, 4);
    put(bigBmp, 22, 40000, 4);
    put(bigBmp, 26, 1, 2);
    put(bigBmp, 28, 24, 2);
    bigBmp += std::string(64, '\x7f');
    std::string bigGif = "GIF89a";
    bigGif += std::string("\xff\xff\xff\xff\x00\x00\x00", 7);
    bigGif += std::string("\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00\x02\x02\x44\x01\x00\x3b", 16);
    std::string zeroBmp = bigBmp;
    put(zeroBmp, 18, 0, 4);
    put(zeroBmp, 22, 0, 4);
    const struct {
        const char* what;
        std::string path;
        int width, height;
    } cases[] = {
        {"a missing file", dir_ + "/missing.png", 8, 8},
        {"a folder", dir_, 8, 8},
        {"bytes of no image", Write("text.png", "just some text\n"), 8, 8},
        {"an empty file", Write("empty.png", ""), 8, 8},
        {"a truncated png", Write("cut.png", png.substr(0, png.size() / 2)), 8, 8},
        {"a corrupt png", Write("bad.png", png.substr(0, 16) + std::string(png.size() - 16, '\x55')), 8, 8},
        {"an enormous bmp", Write("big.bmp", bigBmp), 8, 8},
        {"an enormous gif", Write("big.gif", bigGif), 8, 8},
        {"a 0 x 0 bmp", Write("zero.bmp", zeroBmp), 8, 8},
        // Its pixel offset and header size claim gigabytes: nothing is allocated for them.
        {"a bmp header beyond its file", std::string(GX_TEST_DATA_DIR) + "/imagebrush/bmp_huge_offset.bmp", 8,
         8},
        // 86 bytes whose GIF screen is 3088 x 18759: more pixels than its bytes justify.
        {"a gif screen its bytes do not justify",
         std::string(GX_TEST_DATA_DIR) + "/imagebrush/gif_huge_screen.gif", 8, 8},
        {"a width of 0", good, 0, 8},
        {"a height beyond 4096", good, 8, 4097},
        {"a negative size", good, -8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const gxtest::Cost cost = gxtest::CostOf([&] {
            EXPECT_EQ(
                BrushStyleSetBitmap(t_, id_, const_cast<char*>(c.path.c_str()), 0, 0, c.width, c.height), 0);
        });
        EXPECT_EQ(Bitmap(), before);
        EXPECT_LT(cost.megabytes, 64.0);
    }
    // A picture past the free pixel count whose bytes justify it is read: 2500 x 2000 of a gradient.
    std::string out;
    ASSERT_EQ(
        translatortest::RunCommand("convert -size 2500x2000 gradient:red-blue " + dir_ + "/wide.png", out), 0)
        << out;
    EXPECT_EQ(BrushStyleSetBitmap(t_, id_, const_cast<char*>((dir_ + "/wide.png").c_str()), 0, 0, 8, 8), 1);
    ASSERT_EQ(BrushStyleSetBitmap(t_, id_, const_cast<char*>(good.c_str()), 0, 0, 8, 8), 1);
    // Another kind of style takes no image; a null path is refused.
    const LONG hatch = BrushStyleNew(t_, "Hatch", BRUSH_KIND_HATCH);
    EXPECT_EQ(BrushStyleSetBitmap(t_, hatch, const_cast<char*>(good.c_str()), 0, 0, 8, 8), 0);
    EXPECT_EQ(BrushStyleSetBitmap(t_, id_, nullptr, 0, 0, 8, 8), 0);
    EXPECT_EQ(Bitmap(), before);
}

// An 8 x 8 bitmap whose top-left 4 x 4 pixels are red, the rest white, filling a square: tiles from the
// device's origin, each the bitmap's pixels times the brush scale.
class TiledBrushTest : public RedrawTest {};

TEST_F(TiledBrushTest, TheRedrawRepeatsABitmapBrushAtTheBrushScale) {
    REQUIRE_TOOL("convert");
    const std::string path = home_ + "/quarter.png";
    std::string out;
    ASSERT_EQ(translatortest::RunCommand(
                  "convert -size 8x8 xc:white -fill red -draw 'rectangle 0,0 3,3' " + path, out),
              0)
        << out;
    TableStruct* t = BrushStyleGetHandle(d_);
    const LONG id = BrushStyleNew(t, "Quarter", BRUSH_KIND_BITMAP);
    ASSERT_EQ(BrushStyleSetBitmap(t, id, const_cast<char*>(path.c_str()), 0, 0, 8, 8), 1);
    GraphicStruct* square = Line({{10, 10}, {90, 10}, {90, 90}, {10, 90}}, RGB(0, 0, 255));
    GraphicRecSetClosed(square, GRAPHIC_CLOSED);
    GraphicSetBrushStyle(square, id);
    for (double scale : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(scale);
        GraphicSetBrushScale(square, scale);
        Show(0, 0, 100, 100, 100, 100);
        ASSERT_EQ(Redraw(), 1);
        const int side = static_cast<int>(8 * scale), red = side / 2;
        int wrong = 0;
        for (int y = 20; y < 80; ++y)
            for (int x = 20; x < 80; ++x) {
                const COLORREF expected =
                    x % side < red && y % side < red ? RGB(255, 0, 0) : redrawtest::kWhite;
                if (canvas_->At(x, y) != expected && ++wrong < 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << canvas_->At(x, y);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(canvas_->At(5, 5), redrawtest::kWhite); // outside the square
    }
    // The snapshot at scale 2, read by pngcheck.
    GraphicSetBrushScale(square, 2.0);
    Show(0, 0, 100, 100, 100, 100);
    ASSERT_EQ(Redraw(), 1);
    const std::string dir = std::string(GX_BIN_DIR) + "/../test-output/imagebrush";
    std::filesystem::create_directories(dir);
    std::string error;
    ASSERT_TRUE(gx::SavePng(canvas_->bitmap(), dir + "/tiled.png", &error)) << error;
    if (translatortest::HaveTool("pngcheck")) {
        EXPECT_EQ(translatortest::RunCommand("pngcheck " + dir + "/tiled.png", out), 0) << out;
    }
    // A bitmap style without a bitmap draws nothing inside.
    const LONG empty = BrushStyleNew(t, "Empty", BRUSH_KIND_BITMAP);
    GraphicSetBrushStyle(square, empty);
    Show(0, 0, 100, 100, 100, 100);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_EQ(canvas_->At(50, 50), redrawtest::kWhite);
}

// ---- the picture editor ------------------------------------------------------------------------------
class PictureEditorTest : public ImageBrushTest {
protected:
    void TearDown() override {
        gx::SetDialogResponder({});
        gx::SetMessageBoxResponder({});
        ImageBrushTest::TearDown();
    }
    static std::string Field(HWND dialog, int id) {
        char text[64] = "";
        GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
        return text;
    }
    static void Type(HWND dialog, int id, const char* text) { SetWindowTextA(GetDlgItem(dialog, id), text); }

    // Answers the editor with these fields (null: left as shown), then OK or Cancel; what it showed
    // first is kept.
    void Answer(std::vector<std::pair<int, const char*>> fields, int button) {
        gx::SetDialogResponder([this, fields, button](HWND dialog, const std::string&) {
            for (int id = HOST_PICTURE_EDITOR_WIDTH; id <= HOST_PICTURE_EDITOR_IMAGE; ++id)
                shown_.push_back(Field(dialog, id));
            for (const auto& [id, text] : fields)
                Type(dialog, id, text);
            gx::ClickDlgItem(dialog, button);
        });
    }

    std::vector<std::string> shown_;
    const int limits_[4] = {8, 8, 512, 512};
};

TEST_F(PictureEditorTest, OkAnswersTheCropScaledToTheSizeGivenAndTheBlockIsFreedByTheFreeForm) {
    REQUIRE_TOOL("convert");
    const std::string path = Convert("pic.png"); // red, blue / green, white
    int size = -1;
    RECT crop{0, 0, 0, 0}; // none: the whole picture
    Answer({{HOST_PICTURE_EDITOR_WIDTH, "16"},
            {HOST_PICTURE_EDITOR_HEIGHT, " 8 "},
            {HOST_PICTURE_EDITOR_LEFT, "1"},
            {HOST_PICTURE_EDITOR_BOTTOM, "0"}},
           IDOK);
    void* block = gdpOpenPictureEditor(nullptr, "Brushes", path.c_str(), &size, &crop, limits_);
    ASSERT_TRUE(block);
    // Shown first: the picture's size within the limits, the whole picture as the crop.
    EXPECT_EQ(shown_, (std::vector<std::string>{"8", "8", "0", "0", "1", "1", "2 x 2 pixels"}));
    EXPECT_EQ(size, 40 + 48 * 8);
    EXPECT_EQ(crop.left, 1);
    EXPECT_EQ(crop.top, 0);
    EXPECT_EQ(crop.right, 1);
    EXPECT_EQ(crop.bottom, 0);
    // The blue pixel alone, 16 x 8: every pixel blue.
    BITMAPINFOHEADER h;
    std::memcpy(&h, block, sizeof h);
    EXPECT_EQ(h.biWidth, 16);
    EXPECT_EQ(h.biHeight, 8);
    EXPECT_EQ(h.biBitCount, 24);
    const auto* px = static_cast<const BYTE*>(block) + 40;
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[2], 0);
    ASSERT_EQ(gx::DialogLog().size(), 1u);
    EXPECT_EQ(gx::DialogLog().back().caption, "Brushes");
    EXPECT_EQ(gx::DialogLog().back().result, IDOK);
    // The bitmap page's road: a copy for the style, the editor's block handed back.
    void* copy = DBAPINewEx(size_t(size));
    std::memcpy(copy, block, size_t(size));
    gdpOpenPictureEditor(nullptr, nullptr, block, nullptr, nullptr, nullptr);
    EXPECT_EQ(BrushStyleSetBitmapData(t_, id_, copy), 1);
    EXPECT_EQ(Bitmap().size(), size_t(size));
}

TEST_F(PictureEditorTest, AValueOutOfItsRangeKeepsTheDialogOpenWithTheRangeNamed) {
    REQUIRE_TOOL("convert");
    const std::string path = Convert("pic.png");
    std::vector<std::string> messages;
    gx::SetMessageBoxResponder([&](HWND, const std::string& text, const std::string&, UINT) {
        messages.push_back(text);
        return IDOK;
    });
    gx::SetDialogResponder([&](HWND dialog, const std::string&) {
        // A stored crop is shown as given.
        shown_ = {Field(dialog, HOST_PICTURE_EDITOR_LEFT), Field(dialog, HOST_PICTURE_EDITOR_RIGHT)};
        for (const char* wrong : {"7", "513", "99999999999", "", "12x"}) {
            Type(dialog, HOST_PICTURE_EDITOR_WIDTH, wrong);
            gx::ClickDlgItem(dialog, IDOK);
        }
        Type(dialog, HOST_PICTURE_EDITOR_WIDTH, "512");
        Type(dialog, HOST_PICTURE_EDITOR_RIGHT, "2"); // beyond the picture
        gx::ClickDlgItem(dialog, IDOK);
        Type(dialog, HOST_PICTURE_EDITOR_RIGHT, "1");
        gx::ClickDlgItem(dialog, IDOK);
    });
    int size = -1;
    RECT crop{1, 0, 1, 1};
    void* block = gdpOpenPictureEditor(nullptr, "Brushes", path.c_str(), &size, &crop, limits_);
    ASSERT_TRUE(block);
    EXPECT_EQ(shown_, (std::vector<std::string>{"1", "1"}));
    const std::string range = "The value must be in range [8 - 512]";
    EXPECT_EQ(messages, (std::vector<std::string>{range, range, range, range, range,
                                                  "The value must be in range [1 - 1]"}));
    EXPECT_EQ(size, 40 + 512 * 3 * 8);
    gdpOpenPictureEditor(nullptr, nullptr, block, nullptr, nullptr, nullptr);
}

TEST_F(PictureEditorTest, CancelLeavesTheSizeAndAnUnreadableFileSetsItTo0WithoutADialog) {
    REQUIRE_TOOL("convert");
    const std::string path = Convert("pic.png");
    int size = -1;
    RECT crop{0, 0, 23, 23};
    Answer({{HOST_PICTURE_EDITOR_WIDTH, "20"}}, IDCANCEL);
    EXPECT_EQ(gdpOpenPictureEditor(nullptr, "Brushes", path.c_str(), &size, &crop, limits_), nullptr);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(crop.right, 23);
    // The crop given is clamped to the picture.
    EXPECT_EQ(shown_[4], "1");
    EXPECT_EQ(shown_[5], "1");

    gx::ClearDialogLog();
    for (const std::string& bad : {dir_ + "/missing.png", Write("bad.png", "not a picture")}) {
        SCOPED_TRACE(bad);
        size = -1;
        EXPECT_EQ(gdpOpenPictureEditor(nullptr, "Brushes", bad.c_str(), &size, &crop, limits_), nullptr);
        EXPECT_EQ(size, 0);
    }
    EXPECT_TRUE(gx::DialogLog().empty());
    // Freeing null or something that is no block of the editor's does nothing.
    gdpOpenPictureEditor(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    int local = 0;
    gdpOpenPictureEditor(nullptr, nullptr, &local, nullptr, nullptr, nullptr);
}

} // namespace imagebrush_test
