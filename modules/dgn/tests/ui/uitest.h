// Helpers of the form library's tests: the tests' dialogs, an internal error expected from a call, and a
// user profile (win.ini) of the test's own.
#pragma once

#include "ui/cvdata.h"

#include <gtest/gtest.h>
#include <gxwin.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace uitest {

// Makes the tests' own dialog template `name` (ui_test.rc) as a modeless dialog bound to `dialog`, and
// makes it the active window.
inline void CreateTestDialog(CDialog& dialog, const char* name) {
    HINSTANCE self = gx::ModuleFromAddress(reinterpret_cast<const void*>(&CreateTestDialog));
    HRSRC found = FindResourceA(self, name, RT_DIALOG);
    ASSERT_NE(found, nullptr) << name;
    ASSERT_TRUE(dialog.CreateIndirect(static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(self, found)))));
    SetActiveWindow(dialog.GetSafeHwnd());
}

// Runs `call`, which must raise the internal error `message` from a source file ending in `file`.
template <class F>
void ExpectBug(F call, const char* message, const char* file) {
    try {
        call();
        ADD_FAILURE() << "no internal error; expected \"" << message << "\"";
    } catch (CBugException* e) {
        EXPECT_STREQ(e->m_message, message);
        const std::string source = e->m_file;
        EXPECT_TRUE(source.size() >= std::strlen(file) && source.ends_with(file)) << source;
        EXPECT_GT(e->m_line, 0);
        char text[1024];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_EQ(std::string(text), std::string(message).substr(0, sizeof text - 1));
        e->Delete();
    }
}

// The user profile holds `content` while the object lives (GX_HOME points at a folder of its own).
class WinIni {
public:
    explicit WinIni(const std::string& content) {
        if (const char* old = std::getenv("GX_HOME")) saved_ = old, hadHome_ = true;
        static int made = 0;
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("gx_ui_home_" + std::to_string(getpid()) + "_" + std::to_string(++made));
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "win.ini") << content;
        setenv("GX_HOME", dir_.c_str(), 1);
    }
    ~WinIni() {
        if (hadHome_)
            setenv("GX_HOME", saved_.c_str(), 1);
        else
            unsetenv("GX_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    WinIni(const WinIni&) = delete;
    WinIni& operator=(const WinIni&) = delete;

private:
    std::filesystem::path dir_;
    std::string saved_;
    bool hadHome_ = false;
};

} // namespace uitest
