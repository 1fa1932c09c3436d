// Helpers shared by the gxhost tests: the test translator modules, temporary folders, a fixture of
// runs in the test's process, and the pixels of PNG files (read here, or counted by Pillow).
#pragma once

#include "hostapp.h"

#include <commandtest.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gxhost_test {

inline const std::string kModuleDir = GXHOST_TEST_MODULE_DIR;
inline const std::string kXyzPath = kModuleDir + "/XyzTranslator.so";
inline const std::string kXroPath = kModuleDir + "/XroTranslator.so";
inline const std::string kLanguagePath = kModuleDir + "/XyzLanguage.so";

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gxhost_test_XXXXXX").string();
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A script of `gxhost script` that makes a drawing with `statements` (on the drawing `d`) and saves it
// as its first argument.
inline std::string DrawingScript(const std::string& statements) {
    return "import gxcom, sys\n"
           "app = gxcom.CreateObject('ZEMOGX.Application')\n"
           "d = app.Drawings.Add()\n" +
           statements + "d.SaveAs(sys.argv[1])\n";
}

// A unit square at the origin beside what is not drawn: a hidden square far off and a line on a layer
// that is off.
inline constexpr const char* kShownBesideHidden =
    "d.Graphics.AddLineRectangle(0, 0, 0, 1, 1, 0)\n"
    "d.Graphics.AddLineRectangle(100, 100, 0, 101, 101, 0).Visible = False\n"
    "d.Layers.Add('Off', Visible=False).AddLineSingle(-100, -50, 0, -99, -50, 0)\n";

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A PNG file's pixels as RGB rows.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;

    uint32_t At(uint32_t x, uint32_t y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    // How many pixels of the box [x0, x1) x [y0, y1) have the colour.
    int Count(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t colour) const {
        int n = 0;
        for (uint32_t y = y0; y < y1 && y < height; ++y)
            for (uint32_t x = x0; x < x1 && x < width; ++x)
                n += At(x, y) == colour;
        return n;
    }
    // How many pixels of the box are dark: text ink, whose edges blend into the ground.
    int CountDark(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
        int n = 0;
        for (uint32_t y = y0; y < y1 && y < height; ++y)
            for (uint32_t x = x0; x < x1 && x < width; ++x) {
                const uint32_t c = At(x, y);
                n += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 100;
            }
        return n;
    }
};

inline bool ReadPng(const std::string& path, Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    image.width = png.width;
    image.height = png.height;
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

// Two counts over a PNG picture's pixels as Pillow reads them: `first` and `second` are Python
// expressions over w and h (the picture's size) and px (its RGB pixels), evaluated after the Python
// lines of `definitions`. `ran` is false when python3 failed; `printed` is what it printed.
struct PixelCounts {
    bool ran = false;
    int first = 0, second = 0;
    std::string printed;
};

inline PixelCounts CountPixels(const std::string& png, const std::string& first, const std::string& second,
                               const std::string& definitions = "") {
    const std::string probe = "/usr/bin/python3 -c \"from PIL import Image\n"
                              "im = Image.open('" + png + "').convert('RGB')\n"
                              "w, h = im.size\n"
                              "px = im.load()\n" + definitions +
                              "print(" + first + ", " + second + ")\"";
    PixelCounts counts;
    counts.ran = translatortest::RunCommand(probe, counts.printed) == 0;
    std::istringstream(counts.printed) >> counts.first >> counts.second;
    return counts;
}

// gxhost run in the test's process with a home of the test's own (quiet meters) and a work folder.
class HostRunTest : public testing::Test {
protected:
    void SetUp() override {
        HostSetHomeDir(home_.Path());
        HostMeterSetQuiet(true);
    }
    TempDir home_;
    TempDir work_;
};

} // namespace gxhost_test
