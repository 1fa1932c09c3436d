// Shared by the translators' tests: a clean host for each test (a temporary folder as the host's
// home, a fresh application and drawing, a silent meter, no responders left behind), and a host main
// window that records the help requests a translator's options dialog sends up to it.
#pragma once

#include <gtest/gtest.h>
#include <afxwin.h>
#include <gxwin.h>
#include <hostapp.h>

#include <filesystem>
#include <string>
#include <vector>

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
