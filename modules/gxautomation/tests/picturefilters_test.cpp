// The picture filters as the web publisher meets them: a Drawing of the Application written with
// SaveCopyAs(path, format) through the filter of that format, at the size of its profile section's
// keys; their entries in the scan, the Filters collection and `gxhost formats`; and the test viewer
// translator in a folder of modules.
#include "moduletest.h"

#include "commandtest.h"

#include <coredb.h>
#include <coredb/layouts.h>
#include <hostapp.h>
#include <hostloader.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace picturefiltertest {

namespace fs = std::filesystem;

const std::string kSheetDrawing = std::string(GX_SOURCE_DIR) + "/modules/iges/tests/data/golden/drawing.igs";
const std::string kPyramid = std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl";

// What a picture file is, as ImageMagick's identify (or, without it, python3-pil) reads it.
struct PictureFacts {
    std::string format; // "JPEG", "GIF", "PNG"
    unsigned width = 0;
    unsigned height = 0;
    unsigned colors = 0; // distinct colours
};

// Reads the facts of `path`; false (a failure under CI=true) when neither reader is installed.
bool ReadFacts(const std::string& path, PictureFacts& facts, std::string& output) {
    std::string probe;
    std::string command;
    if (translatortest::RunCommand("command -v identify", probe) == 0) {
        command = "identify -format '%m %w %h %k' '" + path + "'";
    } else if (translatortest::RunCommand("/usr/bin/python3 -c 'import PIL'", probe) == 0) {
        command = "/usr/bin/python3 -c 'import sys; from PIL import Image; i = Image.open(sys.argv[1]); "
                  "print(i.format, i.size[0], i.size[1], len(i.convert(\"RGB\").getcolors(1 << 24)))' '" +
                  path + "'";
    } else {
        translatortest::ReportMissing("identify (imagemagick) or python3-pil");
        return false;
    }
    if (translatortest::RunCommand(command, output) != 0) return false;
    std::istringstream in(output);
    in >> facts.format >> facts.width >> facts.height >> facts.colors;
    return !in.fail();
}

// The Application as a client makes it, the build's module folder as its plug-in folder (or another
// folder a test names), and drawings opened through Drawings.Open.
class PictureFilters : public ClientAppTest {
protected:
    void BeforeApplication() override {
        if (!plugIns_.empty()) HostSetPlugInDir(plugIns_);
    }
    void SetUp() override {
        ClientAppTest::SetUp();
        profile_ = TextOf(app_object_, u"ProfileName");
        out_ = fs::path(PICTURE_FILTER_OUTPUT);
        fs::create_directories(out_);
    }
    void TearDown() override {
        for (IDrawing* d : drawings_)
            d->Release();
        drawings_.clear();
        ClientAppTest::TearDown();
        HostSetPlugInDir("");
    }

    IDrawing* Open(const std::string& path) {
        VARIANT name;
        VariantInit(&name);
        name.vt = VT_BSTR;
        name.bstrVal = SysAllocString(gx::AnsiToWide(path).c_str());
        IDispatch* opened = Obj(Obj(app_object_, u"Drawings"), u"Open", {name});
        VariantClear(&name);
        IDrawing* drawing = nullptr;
        if (opened) opened->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&drawing));
        if (drawing) drawings_.push_back(drawing);
        return drawing;
    }
    static DrawingStruct* Host(IDrawing* drawing) {
        LONG handle = 0;
        drawing->get__Handle(&handle);
        return static_cast<DrawingStruct*>(I4ToHostHandle(handle));
    }
    // SaveCopyAs(path, format) as the publisher calls it: the format as a string VARIANT.
    static HRESULT SaveCopy(IDrawing* drawing, const std::string& path, const char* format) {
        BSTR file = SysAllocString(gx::AnsiToWide(path).c_str());
        VARIANT filter;
        VariantInit(&filter);
        filter.vt = VT_BSTR;
        filter.bstrVal = SysAllocString(gx::AnsiToWide(format).c_str());
        const HRESULT hr = drawing->SaveCopyAs(file, &filter);
        VariantClear(&filter);
        SysFreeString(file);
        return hr;
    }
    // A key of a filter's section in the application's profile (null removes it).
    void PutKey(const std::string& format, const char* key, const char* value) const {
        dbWritePrivateProfileString((format + "_Export").c_str(), key, value, profile_.c_str());
    }

    std::string plugIns_;
    std::string profile_;
    fs::path out_;
    std::vector<IDrawing*> drawings_;
};

// Each format through SaveCopyAs: the picture of the drawing's active space at the keys' size, or at
// 1600 x 1200 without them, in the format its name says.
TEST_F(PictureFilters, EachFormatWritesTheActiveSpaceAtItsSectionsSize) {
    IDrawing* pyramid = Open(kPyramid);
    ASSERT_NE(pyramid, nullptr);
    const struct {
        const char* format;
        const char* width;  // null: no key
        const char* height; // null: no key
        const char* magick;
        unsigned expectWidth, expectHeight;
    } cases[] = {
        {"JPG", "640", "480", "JPEG", 640, 480},
        {"GIF", "320", " 200 ", "GIF", 320, 200},
        {"PNG", nullptr, nullptr, "PNG", 1600, 1200},
        {"JPG", nullptr, "300", "JPEG", 1600, 300},
        {"PNG", "1", "1", "PNG", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + (c.width ? c.width : "-") + " x " +
                     (c.height ? c.height : "-"));
        PutKey(c.format, "Width", c.width);
        PutKey(c.format, "Height", c.height);
        const std::string path = (out_ / ("pyramid_" + std::to_string(c.expectWidth) + "x" +
                                          std::to_string(c.expectHeight) + "." + c.format))
                                     .string();
        fs::remove(path);
        ASSERT_EQ(SaveCopy(pyramid, path, c.format), S_OK) << moduletest::ErrorText();
        ASSERT_TRUE(fs::exists(path));
        PictureFacts facts;
        std::string output;
        if (ReadFacts(path, facts, output)) {
            EXPECT_EQ(facts.format, c.magick) << output;
            EXPECT_EQ(facts.width, c.expectWidth) << output;
            EXPECT_EQ(facts.height, c.expectHeight) << output;
            if (c.expectWidth > 1) {
                EXPECT_GT(facts.colors, 1u) << output; // the pyramid's lines
            }
        }
        if (std::string(c.format) == "PNG" && translatortest::HaveTool("pngcheck")) {
            std::string checked;
            EXPECT_EQ(translatortest::RunCommand("pngcheck '" + path + "'", checked), 0) << checked;
        }
        PutKey(c.format, "Width", nullptr);
        PutKey(c.format, "Height", nullptr);
    }
    // The keys are read, never written.
    char text[32] = {};
    dbGetPrivateProfileString("PNG_Export", "Width", "<none>", text, sizeof text, profile_.c_str());
    EXPECT_STREQ(text, "<none>");
}

// A drawing of one paper space and an empty model space: the model space is a picture of its
// background alone, the sheet shows its graphics; the active space is what the filter draws.
TEST_F(PictureFilters, TheModelSpaceAndTheActivePaperSpace) {
    IDrawing* drawing = Open(kSheetDrawing);
    ASSERT_NE(drawing, nullptr);
    DrawingStruct* host = Host(drawing);
    const LONG sheet = DrawingGetPrintSpaceID(host, "Sheet 1");
    ASSERT_NE(sheet, 0);
    PutKey("GIF", "Width", "700");
    PutKey("GIF", "Height", "600");
    PutKey("PNG", "Width", "700");
    PutKey("PNG", "Height", "600");
    for (const bool paper : {false, true})
        for (const char* format : {"PNG", "GIF"}) {
            SCOPED_TRACE(std::string(format) + (paper ? " Sheet 1" : " model space"));
            if (paper) {
                if (DrawingGetSpaceMode(host) != 0) DrawingSetSpaceMode(host, 0, 0, 0);
                DrawingSetActivePaperSpace(host, sheet);
            } else {
                DrawingSetSpaceMode(host, 1, 0, 0);
            }
            const std::string path =
                (out_ / (std::string("drawing_") + (paper ? "Sheet 1." : "Model space.") + format)).string();
            fs::remove(path);
            ASSERT_EQ(SaveCopy(drawing, path, format), S_OK) << moduletest::ErrorText();
            PictureFacts facts;
            std::string output;
            if (!ReadFacts(path, facts, output)) continue;
            EXPECT_EQ(facts.width, 700u) << output;
            EXPECT_EQ(facts.height, 600u) << output;
            if (paper) {
                EXPECT_GT(facts.colors, 1u) << output;
            } else {
                EXPECT_EQ(facts.colors, 1u) << output;
            }
        }
}

// A size below 1 or above 32767 pixels, or a key that is no number, fails the write with the reason
// (the filter's EXPLAIN, which the host hands on): nothing is written, a file already there stays.
TEST_F(PictureFilters, SizesOutsideOneTo32767FailWithTheirReason) {
    IDrawing* pyramid = Open(kPyramid);
    ASSERT_NE(pyramid, nullptr);
    DrawingStruct* host = Host(pyramid);
    const struct {
        const char* format;
        const char* key;
        const char* value;
        const char* why; // after "the picture's KEY in [SECTION] ", before " (profile PROFILE)"
    } cases[] = {
        {"JPG", "Width", "0", "is 0 pixels, not 1 to 32767"},
        {"GIF", "Height", "-5", "is -5 pixels, not 1 to 32767"},
        {"PNG", "Width", "100000", "is 100000 pixels, not 1 to 32767"},
        {"PNG", "Height", "32768", "is 32768 pixels, not 1 to 32767"},
        {"JPG", "Height", "12px", "is not a number of pixels: '12px'"},
        {"GIF", "Width", "", "is not a number of pixels: ''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.key + "=" + c.value);
        PutKey(c.format, c.key, c.value);
        const std::string path = (out_ / (std::string("refused.") + c.format)).string();
        { std::ofstream(path) << "kept"; }
        EXPECT_TRUE(FAILED(SaveCopy(pyramid, path, c.format)));
        std::ifstream in(path);
        std::string kept;
        in >> kept;
        EXPECT_EQ(kept, "kept");
        // The host's file call hands on the filter's reason.
        char error[1024] = {};
        EXPECT_EQ(
            GraphicFileSaveEx(nullptr, host, record_, path.c_str(), 0, error, sizeof error, 33, 0, nullptr),
            0);
        EXPECT_EQ(std::string(error), std::string("the picture's ") + c.key + " in [" + c.format +
                                          "_Export] " + c.why + " (profile " + profile_ + ")");
        PutKey(c.format, c.key, nullptr);
        fs::remove(path);
    }
    // A text too long to read whole is refused, whatever its start says.
    const std::string zeros = std::string(300, '0') + "640";
    PutKey("PNG", "Width", zeros.c_str());
    const std::string longPath = (out_ / "refused.PNG").string();
    EXPECT_TRUE(FAILED(SaveCopy(pyramid, longPath, "PNG")));
    char cut[1024] = {};
    EXPECT_EQ(GraphicFileSaveEx(nullptr, host, record_, longPath.c_str(), 0, cut, sizeof cut, 33, 0, nullptr),
              0);
    EXPECT_EQ(std::string(cut), "the picture's Width in [PNG_Export] is not a number of pixels: '" +
                                    std::string(32, '0') + "...' (profile " + profile_ + ")");
    EXPECT_FALSE(fs::exists(longPath));
    PutKey("PNG", "Width", nullptr);
    // A file that cannot be made: the writer's reason after the path.
    const std::string missing = (out_ / "no-such-folder" / "plan.PNG").string();
    EXPECT_TRUE(FAILED(SaveCopy(pyramid, missing, "PNG")));
    char error[1024] = {};
    EXPECT_EQ(
        GraphicFileSaveEx(nullptr, host, record_, missing.c_str(), 0, error, sizeof error, 33, 0, nullptr),
        0);
    EXPECT_EQ(std::string(error), "cannot save " + missing + ": its folder " + (out_ / "no-such-folder").string() +
                                      " does not exist");
    EXPECT_FALSE(fs::exists(missing));
}

// The three filters in the module folder: write-only translators of the upper-case extensions, in the
// Filters collection with the filter strings the publisher reads its formats from, and in `gxhost
// formats`.
TEST_F(PictureFilters, TheFiltersAreListedByTheScanTheFiltersAndFormats) {
    const TranslatorScan& scan = HostTranslatorsOf(GX_MODULE_DIR);
    std::vector<std::string> found;
    for (const auto& t : scan.translators) {
        const std::string& extension = t->Descriptor().extension;
        if (extension != "JPG" && extension != "GIF" && extension != "PNG") continue;
        found.push_back(extension);
        EXPECT_FALSE(t->CanImport()) << extension;
        EXPECT_TRUE(t->CanExport()) << extension;
        EXPECT_EQ(t->Descriptor().stem, extension);
        EXPECT_EQ(t->Check(("a/b/plan." + extension).c_str(), 0), 0);
        EXPECT_EQ(t->Check("a/b/plan.stl", 0), -1);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"GIF", "JPG", "PNG"})); // file-name order

    IDispatch* filters = Obj(app_object_, u"Filters");
    ASSERT_NE(filters, nullptr);
    std::vector<std::string> strings;
    for (LONG i = 0, n = Long(filters, u"Count"); i < n; ++i) {
        IDispatch* filter = Obj(filters, u"Item", {moduletest::VarI4(i)});
        const std::string text = TextOf(filter, u"FilterString");
        if (text.find("Picture") != std::string::npos) strings.push_back(text);
    }
    EXPECT_EQ(strings, (std::vector<std::string>{"GIF Picture (*.GIF)|*.GIF|", "JPEG Picture (*.JPG)|*.JPG|",
                                                 "PNG Picture (*.PNG)|*.PNG|"}));

    std::string output;
    ASSERT_EQ(translatortest::RunCommand("GX_HOME='" + home_.string() + "' '" + GX_BIN_DIR +
                                             "/gxhost' --modules '" + GX_MODULE_DIR + "' formats",
                                         output),
              0)
        << output;
    for (const char* line : {"GIF  GIF Picture ", "JPG  JPEG Picture ", "PNG  PNG Picture "})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    for (const char* module : {"GifPicture.so", "JpgPicture.so", "PngPicture.so"})
        EXPECT_NE(output.find(module), std::string::npos) << module << "\n" << output;
}

// The test viewer translator in a folder of modules: listed by the Filters with its extension, and
// written through SaveCopyAs into a small DWF file naming the space written.
class ViewerTranslator : public PictureFilters {
protected:
    void BeforeApplication() override {
        folder_ = fs::temp_directory_path() / ("gx-viewer-modules-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const fs::directory_entry& e : fs::directory_iterator(GX_MODULE_DIR))
            if (e.path().extension() == ".so") fs::create_symlink(e.path(), folder_ / e.path().filename());
        fs::create_symlink(DWF_TEST_TRANSLATOR, folder_ / "DwfTestTranslator.so");
        plugIns_ = folder_.string();
        PictureFilters::BeforeApplication();
    }
    void TearDown() override {
        PictureFilters::TearDown();
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

TEST_F(ViewerTranslator, WritesASmallDwfFileOfTheActiveSpace) {
    IDispatch* filters = Obj(app_object_, u"Filters");
    ASSERT_NE(filters, nullptr);
    bool listed = false;
    for (LONG i = 0, n = Long(filters, u"Count"); i < n; ++i)
        listed = listed || TextOf(Obj(filters, u"Item", {moduletest::VarI4(i)}), u"FilterString") ==
                               "Test Web Drawing (*.DWF)|*.DWF|";
    EXPECT_TRUE(listed);

    IDrawing* drawing = Open(kSheetDrawing);
    ASSERT_NE(drawing, nullptr);
    DrawingStruct* host = Host(drawing);
    DrawingSetSpaceMode(host, 0, 0, 0);
    DrawingSetActivePaperSpace(host, DrawingGetPrintSpaceID(host, "Sheet 1"));
    // The publisher's picture path: the folder and the name joined with a backslash.
    const std::string path = (out_ / "viewer").string() + "\\drawing.DWF";
    fs::create_directories(out_ / "viewer");
    ASSERT_EQ(SaveCopy(drawing, path, "DWF"), S_OK) << moduletest::ErrorText();
    std::ifstream in(out_ / "viewer" / "drawing.DWF", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("(DWF V00.55)\n(Comment \"gx test viewer: Sheet 1, ", 0), 0u) << text.str();
    EXPECT_EQ(text.str().substr(text.str().size() - 11), "(EndOfDWF)\n");
}

} // namespace picturefiltertest
