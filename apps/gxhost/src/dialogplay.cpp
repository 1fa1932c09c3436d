#include "dialogplay.h"

#include <algorithm>
#include <cstdio>
#include <utility>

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

bool HostText(const std::string& utf8, std::string& ansi, std::string& why) {
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
    const int units = ascii ? 0 : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
    if (units <= 0) {
        ansi = utf8;
        return true;
    }
    std::u16string wide(size_t(units), u'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(), units);
    if (const char32_t unheld = gx::FirstNonAnsiCharacter(wide)) {
        why = gx::CharacterCode(unheld) + " has no place in the ANSI code page (Windows-1252)";
        return false;
    }
    ansi = gx::WideToAnsi(wide);
    return true;
}

std::string TerminalText(const std::string& ansi) {
    if (std::all_of(ansi.begin(), ansi.end(), [](char c) { return (c & 0x80) == 0; })) return ansi;
    return gx::WideToUtf8(gx::AnsiToWide(ansi));
}

bool SaveWindowPicture(HWND window, const std::string& path, std::string& error) {
    HBITMAP shot = gx::WindowSnapshot(window);
    if (!shot) return false;
    const bool saved = gx::SavePng(shot, path, &error);
    DeleteObject(shot);
    return saved;
}

} // namespace gxhost
