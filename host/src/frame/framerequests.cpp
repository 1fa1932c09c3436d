// The main frame's answers to palettes: a menu tracked for a palette through the menu responder with
// the chosen command written back ("WM_SHOWLM"), the input-window slots ("WM_INPUT_FOCUS"), the texts
// and pictures of its commands ("WM_GET_COMMAND_STRING", "WM_GET_COMMAND_IMAGE"), and the layout of
// the windows it docks: the dock column and the palette areas.
#include "framerequests.h"

#include "dockpanes.h"

#include <hostcommands.h>
#include <hostframe.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hostframe {

namespace {

// Slot 1 is the frame's own input field; slot 2 is free until a palette registers its input window.
constexpr int kInputSlots = 2;

struct InputSlots {
    std::mutex lock;
    std::map<HWND, std::vector<HWND>> windows; // by frame: the window of each slot, null when free
    std::vector<HWND> areas;                   // the palette areas of every frame
};
InputSlots& Slots() {
    static auto* slots = new InputSlots;
    return *slots;
}

UINT ShowMenuMessageId() {
    static const UINT id = RegisterWindowMessageA(HOST_MSG_SHOW_LOCAL_MENU);
    return id;
}
UINT CommandImageMessageId() {
    static const UINT id = RegisterWindowMessageA(HOST_MSG_GET_COMMAND_IMAGE);
    return id;
}
UINT CommandStringMessageId() {
    static const UINT id = RegisterWindowMessageA(HOST_MSG_GET_COMMAND_STRING);
    return id;
}
UINT InputFocusId() {
    static const UINT id = RegisterWindowMessageA(HOST_MSG_INPUT_FOCUS);
    return id;
}

std::vector<HWND>& FrameSlots(HWND frame) {
    std::vector<HWND>& slots = Slots().windows[frame];
    if (slots.empty()) slots.assign(kInputSlots, nullptr);
    slots[0] = HostFrameInputField(nullptr);
    return slots;
}

// The block's menu tracked at its place, the chosen command written into it.
LRESULT ShowMenu(HWND frame, LPARAM lParam) {
    auto* block = reinterpret_cast<DWORD*>(lParam);
    if (!block) return 0;
    const auto menu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(block[0]));
    const auto owner = reinterpret_cast<HWND>(static_cast<UINT_PTR>(block[5]));
    const BOOL chosen = TrackPopupMenu(menu, block[1] | TPM_RETURNCMD, LONG(block[2]), LONG(block[3]), 0,
                                       owner && IsWindow(owner) ? owner : frame, nullptr);
    block[4] = DWORD(chosen);
    HostAddFrameEvent("menu chose " + std::to_string(block[4]));
    return 1;
}

LRESULT InputFocus(HWND frame, WPARAM wParam, LPARAM lParam, bool& handled) {
    std::lock_guard guard(Slots().lock);
    handled = true;
    std::vector<HWND>& slots = FrameSlots(frame);
    if (wParam == 0 && lParam == 0) return LRESULT(slots.size());
    if (wParam == 0) {
        auto* out = reinterpret_cast<int*>(lParam);
        for (size_t i = 0; i < slots.size(); ++i)
            out[i] = slots[i] && IsWindow(slots[i]) ? 2 : 1;
        return 1;
    }
    if (LOWORD(wParam) == 2) {
        const size_t slot = HIWORD(wParam);
        const auto window = reinterpret_cast<HWND>(lParam);
        if (slot < 1 || slot > slots.size() || !window) return 0;
        slots[slot - 1] = window;
        HostAddFrameEvent("input window in slot " + std::to_string(slot));
        return 1;
    }
    handled = false;
    return 0;
}

// "prompt\ntooltip" of a command: its description (its menu path without one) and the last part of
// its menu path, cut to the caller's 1024 characters.
LRESULT CommandString(AppStruct* app, WPARAM wParam, LPARAM lParam) {
    auto* buffer = reinterpret_cast<char*>(lParam);
    HostCommandInfo info;
    if (!buffer || !HostFindCommand(app, LONG(wParam), &info)) return 0;
    const size_t bar = info.menuPath.find_last_of('|');
    const std::string tip = bar == std::string::npos ? info.menuPath : info.menuPath.substr(bar + 1);
    const std::string text = (info.description.empty() ? info.menuPath : info.description) + "\n" + tip;
    const size_t n = std::min<size_t>(text.size(), 1023);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 1;
}

// The picture size (wParam 0) is 16 x 16; the host's commands have no pictures of their own.
LRESULT CommandImage(WPARAM wParam, LPARAM lParam) {
    auto* block = reinterpret_cast<LONG*>(lParam);
    if (!block || wParam != 0) return 0;
    block[0] = 16;
    block[1] = 16;
    return 1;
}

} // namespace

bool FrameRequestMessage(AppStruct* app, HWND frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    if (message == ShowMenuMessageId()) {
        answer = ShowMenu(frame, lParam);
        return true;
    }
    if (message == CommandStringMessageId()) {
        answer = CommandString(app, wParam, lParam);
        return true;
    }
    if (message == CommandImageMessageId()) {
        answer = CommandImage(wParam, lParam);
        return true;
    }
    if (message == InputFocusId()) {
        bool handled = false;
        answer = InputFocus(frame, wParam, lParam, handled);
        return handled;
    }
    return false;
}

void RecalcFrameLayout(HWND frame) {
    RelayDockColumn(frame);
    // A palette area fits the palette window it holds, as that window sized itself.
    std::vector<HWND> areas;
    {
        std::lock_guard guard(Slots().lock);
        auto& all = Slots().areas;
        all.erase(std::remove_if(all.begin(), all.end(), [](HWND a) { return !IsWindow(a); }), all.end());
        areas = all;
    }
    for (HWND area : areas) {
        HWND palette = GetWindow(area, GW_CHILD);
        if (!palette) continue;
        RECT pane, outer, client;
        GetWindowRect(palette, &pane);
        GetWindowRect(area, &outer);
        GetClientRect(area, &client);
        const int cx = (pane.right - pane.left) + (outer.right - outer.left) - client.right;
        const int cy = (pane.bottom - pane.top) + (outer.bottom - outer.top) - client.bottom;
        SetWindowPos(area, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        MoveWindow(palette, 0, 0, pane.right - pane.left, pane.bottom - pane.top, TRUE);
    }
}

} // namespace hostframe

void HostRegisterPaletteArea(HWND area) {
    std::lock_guard guard(hostframe::Slots().lock);
    if (area) hostframe::Slots().areas.push_back(area);
}

std::vector<HWND> HostFrameInputWindows(HWND frame) {
    if (!frame) frame = AppGetWindow(AppGetCurrentApp());
    std::lock_guard guard(hostframe::Slots().lock);
    const auto it = hostframe::Slots().windows.find(frame);
    return it == hostframe::Slots().windows.end() ? std::vector<HWND>() : it->second;
}
