// Shared by the translators' tests: a clean host for each test (a temporary folder as the host's
// home, a fresh application and drawing, a silent meter recording its events, no responders or
// language modules left behind), a host main window that records the help requests a translator's
// options dialog sends up to it, and the module as the host's loader meets it.
#pragma once

#include "commandtest.h"

#include <gtest/gtest.h>
#include <afxwin.h>
#include <gxpng.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostloader.h>
#include <langpack.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace translatortest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The command-line host on the build's modules: its exit status and output (see RunCommand).
inline int RunHost(const std::string& arguments, std::string& output) {
    return RunCommand(std::string(GX_BIN_DIR) + "/gxhost --modules " + GX_MODULE_DIR + " " + arguments, output);
}

// The translator module `file` of the build's module folder as the host's loader loads it; null, with
// the loader's message as a failure, when it does not load.
inline std::unique_ptr<HostTranslator> LoadModule(const std::string& file) {
    HostTranslator::LoadResult loaded = HostTranslator::Load(std::string(GX_MODULE_DIR) + "/" + file);
    if (!loaded.translator) ADD_FAILURE() << file << ": " << loaded.message;
    return std::move(loaded.translator);
}

// CHECK's answer for a path and mode.
struct CheckCase {
    const char* path;
    int mode;
    int result;
};
inline void ExpectChecks(const HostTranslator& t, std::initializer_list<CheckCase> cases) {
    for (const CheckCase& c : cases)
        EXPECT_EQ(t.Check(c.path, c.mode), c.result) << c.path << " " << c.mode;
}

// Bytes of no format, the same in every run.
inline std::string NoiseBytes(size_t n) {
    std::string bytes(n, '\0');
    uint32_t x = 12345;
    for (char& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 16);
    }
    return bytes;
}

// The bytes of a PNG picture (width x height pixels of a colour ramp), written at `path` on the way: a
// file of another kind to give a translator under its name.
inline std::string PngBytes(const std::string& path, uint32_t width = 32, uint32_t height = 32) {
    std::vector<BYTE> row(3 * width);
    gx::PngWriter png;
    if (!png.Open(path, width, height)) ADD_FAILURE() << png.Error();
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < 3 * width; ++x)
            row[x] = static_cast<BYTE>(x * 7 + y * 13);
        png.WriteRows(row.data(), 0, 1);
    }
    if (!png.Finish()) ADD_FAILURE() << png.Error();
    return ReadFile(path);
}

// EXPLAIN's text for a code.
struct TextCase {
    int code;
    const char* text;
};
inline void ExpectTexts(const HostTranslator& t, std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases)
        EXPECT_EQ(t.Explain(c.code), c.text) << c.code;
}

} // namespace translatortest

class TranslatorHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gxtranslator_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        HostSetHomeDir(dir_);
        HostResetApplication();
        HostMeterSetQuiet(true);
        HostMeterCancelAt(0);
        HostMeterRecordEvents(true);
        HostMeterClearEvents();
        app_ = AppGetCurrentApp();
        d_ = HostDrawingNew(app_);
        gx::ClearMessageBoxLog();
        gx::ClearDialogLog();
    }
    void TearDown() override {
        HostMeterRecordEvents(false);
        gx::SetDialogResponder(nullptr);
        gx::SetMessageBoxResponder(nullptr);
        HostClearLanguageModules();
        HostMeterCancelAt(0);
        if (d_) HostDrawingClose(&d_);
        HostResetApplication();
        HostSetHomeDir("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string File(const std::string& name) const { return dir_ + "/" + name; }
    std::string Ini() const { return dir_ + "/gxhost.ini"; }
    // A key of the host's INI file, "absent" when it is not there.
    std::string IniKey(const char* section, const char* key) const {
        char value[16] = "";
        dbGetPrivateProfileString(section, key, "absent", value, sizeof value, Ini().c_str());
        return value;
    }
    // The graphics of model space, or those of one kind.
    std::vector<GraphicStruct*> ModelGraphics(int kind = -1) const {
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        GraphicStruct* root = DrawingGetModelRoot(d_);
        for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos))
            if (kind < 0 || GraphicRecKind(g) == kind) out.push_back(g);
        return out;
    }
    // A surface with the given corners and facets (and pen colour) added to model space, or `parent`.
    GraphicStruct* AddSurface(const std::vector<std::array<double, 3>>& points,
                              const std::vector<std::vector<int>>& facets, LONG colour = 0x0000FF,
                              GraphicStruct* parent = nullptr) {
        GraphicStruct* s = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_SURFACE, 0, 1);
        VertexStruct* v = VertexNewEx();
        for (const auto& p : points) {
            VertexSet(v, p[0], p[1], p[2]);
            GraphicVertexAdd(s, v);
        }
        VertexDispose(&v);
        for (const auto& f : facets)
            FacetSet(SurfaceFacetAdd(s, nullptr), f.data(), static_cast<int>(f.size()));
        GraphicSetPenColor(s, colour);
        GraphicAdd(parent ? parent : DrawingGetModelRoot(d_), s);
        return s;
    }

    std::string dir_;
    AppStruct* app_ = nullptr;
    DrawingStruct* d_ = nullptr;
};

// The host's main window, made active: answers WM_COMMANDHELP with `answer` and records each help
// context it is sent.
class HelpFrame {
public:
    HelpFrame() {
        Current() = this;
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "GxTestHelpFrame";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "GxTestHelpFrame", "host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        SetActiveWindow(window);
    }
    ~HelpFrame() {
        DestroyWindow(window);
        UnregisterClassA("GxTestHelpFrame", nullptr);
        Current() = nullptr;
    }
    HelpFrame(const HelpFrame&) = delete;
    HelpFrame& operator=(const HelpFrame&) = delete;

    HWND window = nullptr;
    LRESULT answer = 0;
    std::vector<LPARAM> contexts;

private:
    static HelpFrame*& Current() {
        static HelpFrame* current = nullptr;
        return current;
    }
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_COMMANDHELP && Current()) {
            EXPECT_EQ(wp, 0u);
            Current()->contexts.push_back(lp);
            return Current()->answer;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
};
