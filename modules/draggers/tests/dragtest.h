// What the library's tests share: a frame window that records the messages a dragger sends (and owns
// their records, as the host does), and a drawing with a viewport to attach tools to.
#pragma once

#include "testtools.h"

#include <coredb/mainwindow.h>
#include <coredb/views.h>
#include <gtest/gtest.h>
#include <hostfixture.h>

#include <vector>

struct FrameMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    std::vector<double> values; // a point record's x, y, z
    DrawingStruct* drawing = nullptr;
    INT32 value = 0; // the work-plane request's value and flag
    INT32 flag = 0;
};

class ToolFrame {
public:
    ToolFrame();
    ~ToolFrame();
    HWND Window() const { return m_window; }
    std::vector<FrameMessage> Take();
    // What the frame answers to 4525 with wParam 21.
    static LONG_PTR s_pickScene;

private:
    HWND m_window = nullptr;
};

// A drawing with an active viewport, a frame window and the test module's first command id 1000.
class DraggerTest : public DrawingTest {
protected:
    static constexpr int kFirst = 1000;
    void SetUp() override;
    void TearDown() override;
    // A new dragger of tool `index` with the frame window set and the first edit-field id 2000.
    EDBaseDragger* Start(int index, DrawingStruct* drawing);

    ToolFrame frame_;
    std::vector<EDBaseDragger*> draggers_;
};
