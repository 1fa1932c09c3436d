// The brush-style editor beside a drawing view with the module's tools loaded into the host's runner,
// as a user meets the pick and path tools.
#pragma once

#include <brush/brushfixture.h>

#include <hosttools.h>

#include <memory>

namespace brushviewtest {

class BrushViewTest : public brushtest::BrushEditorTest {
protected:
    void SetUp() override {
        BrushEditorTest::SetUp();
        view_ = HostOpenViewWindow(drawing_, 800, 600);
        ASSERT_TRUE(view_);
        HostToolLibrary::LoadResult r = HostToolLibrary::Load(PICK_TOOLS_MODULE, app_);
        ASSERT_TRUE(r.library) << r.message;
        library_ = std::move(r.library);
    }
    void TearDown() override {
        runner().EndAll();
        runner().SetLogSink(nullptr);
        library_.reset();
        HostCloseViewWindows();
        BrushEditorTest::TearDown();
    }
    static HostToolRunner& runner() { return HostToolRunner::Instance(); }

    HWND view_ = nullptr;
    std::unique_ptr<HostToolLibrary> library_;
};

} // namespace brushviewtest
