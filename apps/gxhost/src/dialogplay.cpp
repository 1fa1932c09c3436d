#include "dialogplay.h"

#include <gxwin.h>

#include <string_view>

namespace gxhost {

std::string WindowCaption(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

void TypeInto(HWND box, const std::string& text) {
    if (!box) return;
    SetFocus(box);
    SendMessageA(box, EM_SETSEL, 0, -1);
    gx::TypeText(text.empty() ? std::string_view("\b") : std::string_view(text));
    gx::PumpMessages();
}

bool SaveWindowPicture(HWND window, const std::string& path, std::string& error) {
    HBITMAP shot = gx::WindowSnapshot(window);
    if (!shot) return false;
    const bool saved = gx::SavePng(shot, path, &error);
    DeleteObject(shot);
    return saved;
}

} // namespace gxhost
