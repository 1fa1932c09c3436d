// The idle point of the message pump: the handlers the class library adds to update its toolbars once
// the queue is empty, and the top-level windows they are sent to.
#include "window.h"

#include <algorithm>
#include <vector>

namespace gx::win {
namespace toolbaridle_impl {

std::vector<void (*)()>& Handlers() {
    static auto* handlers = new std::vector<void (*)()>;
    return *handlers;
}

bool running = false;

// Handlers that keep causing messages stop the pump after this many rounds.
constexpr int kMaxRounds = 4;

} // namespace toolbaridle_impl

int RunIdleHandlers() {
    using namespace toolbaridle_impl;
    if (running || Handlers().empty()) return 0;
    running = true;
    int count = 0;
    for (int round = 0; round < kMaxRounds; ++round) {
        const std::vector<void (*)()> handlers = Handlers(); // a handler may add another
        for (void (*handler)() : handlers)
            handler();
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) break;
        count += PumpMessages();
    }
    running = false;
    return count;
}

} // namespace gx::win

void gx::AddIdleHandler(void (*handler)()) {
    auto& handlers = gx::win::toolbaridle_impl::Handlers();
    if (handler && std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) handlers.push_back(handler);
}

std::vector<HWND> gx::TopLevelWindows() {
    std::vector<HWND> windows;
    for (HWND w : gx::win::TopLevels())
        if (IsWindow(w)) windows.push_back(w);
    return windows;
}
