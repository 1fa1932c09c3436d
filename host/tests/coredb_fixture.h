// A clean host for each test: a temporary home folder, a fresh application, a silent meter.
#pragma once

#include "hostapp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gxhostdb_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        home_ = tmpl;
        HostSetHomeDir(home_);
        HostResetApplication();
        HostMeterSetQuiet(true);
        HostMeterCancelAt(0);
        HostMeterClearEvents();
        app_ = AppGetCurrentApp();
    }
    void TearDown() override {
        HostResetApplication();
        HostSetHomeDir("");
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    std::string IniPath() const { return home_ + "/gxhost.ini"; }

    std::string home_;
    AppStruct* app_ = nullptr;
};
