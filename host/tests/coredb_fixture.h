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
        HostMeterRecordEvents(true);
        app_ = AppGetCurrentApp();
    }
    void TearDown() override {
        HostMeterRecordEvents(false);
        HostResetApplication();
        HostSetHomeDir("");
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    std::string IniPath() const { return home_ + "/gxhost.ini"; }

    std::string home_;
    AppStruct* app_ = nullptr;
};

// A clean host with one new drawing.
class DrawingTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        d_ = HostDrawingNew(app_);
    }
    void TearDown() override {
        HostDrawingClose(&d_);
        HostTest::TearDown();
    }
    GraphicStruct* NewGraphic(int kind) { return GraphicNewEx(nullptr, -1, kind, 0, 1); }
    // Adds a vertex to a graphic.
    static void AddPoint(GraphicStruct* g, double x, double y, double z) {
        VertexStruct* v = VertexNewEx(x, y, z);
        GraphicVertexAdd(g, v);
        VertexDispose(&v);
    }
    DrawingStruct* d_ = nullptr;
};
