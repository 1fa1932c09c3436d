// A clean host for the translator tests: a temporary home and folder, a fresh application and
// drawing, and the module's entries.
#pragma once

#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostapp.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

extern "C" {
int IGESCHECK(const char*, int);
int IGESSETUP(AppStruct*, int);
int IGESEXPLAIN(int, char*, int);
int FilterInit(SAFEARRAY**);
}

namespace igestest {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline const std::string& ModulePath() {
    static const std::string path = std::string(GX_MODULE_DIR) + "/IgesTranslator.so";
    return path;
}

class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gxiges_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        HostSetHomeDir(dir_);
        HostResetApplication();
        HostMeterSetQuiet(true);
        HostMeterCancelAt(0);
        HostMeterClearEvents();
        app_ = AppGetCurrentApp();
        d_ = HostDrawingNew(app_);
        gx::ClearMessageBoxLog();
        gx::ClearDialogLog();
    }
    void TearDown() override {
        gx::SetDialogResponder(nullptr);
        gx::SetMessageBoxResponder(nullptr);
        HostMeterCancelAt(0);
        if (d_) HostDrawingClose(&d_);
        HostResetApplication();
        HostSetHomeDir("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string File(const std::string& name) const { return dir_ + "/" + name; }
    std::string Ini() const { return dir_ + "/gxhost.ini"; }

    std::string dir_;
    AppStruct* app_ = nullptr;
    DrawingStruct* d_ = nullptr;
};

} // namespace igestest
