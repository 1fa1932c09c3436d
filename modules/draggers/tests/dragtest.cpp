/*
 * Plays the host's frame window for the dragger tests and prepares their drawing. FrameProc turns
 * a request or work-plane message into a FrameMessage, frees a point or work-plane record that
 * came with it, and appends the result to g_messages through g_log. A test reads and empties that
 * list with Take. The ToolFrame constructor clears and connects the list and the destructor
 * disconnects it, so one frame records at a time. Start ties a dragger to the frame, and TearDown
 * disposes of the draggers before the drawing goes.
 */
#include "dragtest.h"

#include <coredb/drawingdb.h>

namespace {
std::vector<FrameMessage>* g_log = nullptr;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TOOL_MSG_REQUEST) {
        FrameMessage m;
        m.message = message;
        m.wParam = wParam;
        if ((wParam == TOOL_REQ_POINT || wParam == TOOL_REQ_WORLDPOINT) && lParam) {
            auto* record = reinterpret_cast<ToolPointRecord*>(lParam);
            // The values are copied out first because the frame owns the record and deletes it
            // here.
            m.values = {record->x, record->y, record->z};
            m.drawing = record->drawing;
            delete record;
        }
        if (g_log) g_log->push_back(m);
        return wParam == TOOL_REQ_PICKSCENE ? ToolFrame::s_pickScene : 0;
    }
    if (message == TOOL_MSG_SETWORKPLANE) {
        auto* request = reinterpret_cast<HostWorkPlaneRequest*>(lParam);
        FrameMessage m;
        m.message = message;
        m.wParam = wParam;
        m.value = request->value;
        m.flag = request->flag;
        DBAPIDisposeEx(request);
        if (g_log) g_log->push_back(m);
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<FrameMessage> g_messages;
} // namespace

LONG_PTR ToolFrame::s_pickScene = 77;

ToolFrame::ToolFrame() {
    // A window class can be registered once per process, while each test makes its own frame.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &FrameProc;
        wc.lpszClassName = "DraggerTestFrame";
        RegisterClassA(&wc);
        registered = true;
    }
    m_window = CreateWindowExA(0, "DraggerTestFrame", "frame", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    g_messages.clear();
    g_log = &g_messages;
}

ToolFrame::~ToolFrame() {
    g_log = nullptr;
    DestroyWindow(m_window);
}

std::vector<FrameMessage> ToolFrame::Take() {
    std::vector<FrameMessage> taken;
    taken.swap(g_messages);
    return taken;
}

void DraggerTest::SetUp() {
    DrawingTest::SetUp();
    ViewportStruct* settings = ViewportNewEx();
    HostDrawingSetActiveViewport(drawing_, settings);
    ViewportDispose(&settings);
    ToolFrame::s_pickScene = 77;
}

void DraggerTest::TearDown() {
    for (auto it = draggers_.rbegin(); it != draggers_.rend(); ++it)
        EDDDDragger(*it, 0);
    draggers_.clear();
    DrawingTest::TearDown();
}

EDBaseDragger* DraggerTest::Start(int index, DrawingStruct* drawing) {
    EDBaseDragger* d = EDDCDragger(kFirst, kFirst + index, nullptr);
    EXPECT_NE(d, nullptr);
    if (!d) return nullptr;
    draggers_.push_back(d);
    EDDSetMainFrameWnd(d, frame_.Window());
    EDDyourfirstIDis(d, 2000);
    if (drawing) EDDreset(d, drawing);
    return d;
}
