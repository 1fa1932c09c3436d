// A clean host for each test: a temporary home (its own INI file), a fresh application, a silent
// meter with no recorded events and no scripted cancel.
#pragma once

#include <gtest/gtest.h>
#include <hostapp.h>

#include <filesystem>
#include <string>
#include <unistd.h>

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() /
                ("gx-hosttest-" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home_);
        HostSetHomeDir(home_.string());
        HostResetApplication();
        HostMeterSetQuiet(true);
        HostMeterCancelAt(0);
        HostMeterRecordEvents(true);
        app_ = AppGetCurrentApp();
        ASSERT_NE(app_, nullptr);
    }
    void TearDown() override {
        HostMeterRecordEvents(false);
        HostMeterCancelAt(0);
        HostResetApplication();
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

    std::filesystem::path home_;
    AppStruct* app_ = nullptr;
};

// A clean host with one new drawing.
class DrawingTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        drawing_ = HostDrawingNew(app_);
        ASSERT_NE(drawing_, nullptr);
    }
    void TearDown() override {
        HostDrawingClose(&drawing_);
        HostTest::TearDown();
    }

    DrawingStruct* drawing_ = nullptr;
};
