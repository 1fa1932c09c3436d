// Leaving a window with the mouse: the windows that asked (_TrackMouseEvent with TME_LEAVE) hear of it
// with WM_MOUSELEAVE once the mouse's input goes elsewhere. The toolbar's hot tracking asks.
#include "window.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace gx::win {
namespace toolbartrack_impl {

std::vector<HWND>& Tracked() {
    static auto* tracked = new std::vector<HWND>;
    return *tracked;
}

} // namespace toolbartrack_impl

void MouseWentTo(HWND window) {
    auto& tracked = toolbartrack_impl::Tracked();
    if (tracked.empty()) return;
    std::vector<HWND> left;
    for (HWND w : tracked)
        if (w != window) left.push_back(w);
    if (left.empty()) return;
    tracked.erase(std::remove_if(tracked.begin(), tracked.end(), [&](HWND w) { return w != window; }), tracked.end());
    for (HWND w : left)
        if (IsWindow(w)) SendMessageA(w, WM_MOUSELEAVE, 0, 0);
}

} // namespace gx::win

extern "C" BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
    if (!lpEventTrack || lpEventTrack->cbSize < sizeof(TRACKMOUSEEVENT) || !IsWindow(lpEventTrack->hwndTrack)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& tracked = gx::win::toolbartrack_impl::Tracked();
    const HWND window = lpEventTrack->hwndTrack;
    tracked.erase(std::remove(tracked.begin(), tracked.end(), window), tracked.end());
    if ((lpEventTrack->dwFlags & TME_LEAVE) && !(lpEventTrack->dwFlags & TME_CANCEL)) tracked.push_back(window);
    return TRUE;
}
