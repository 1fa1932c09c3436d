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
    std::string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        const bool pair = i + 1 < wide.size() && wide[i] >= 0xD800 && wide[i] <= 0xDBFF && wide[i + 1] >= 0xDC00 &&
                          wide[i + 1] <= 0xDFFF;
        char byte[4];
        BOOL lost = FALSE;
        WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(&wide[i]), pair ? 2 : 1, byte, sizeof byte, nullptr,
                            &lost);
        if (lost) {
            const unsigned code = pair ? 0x10000 + ((unsigned(wide[i]) - 0xD800) << 10) + (wide[i + 1] - 0xDC00)
                                       : unsigned(wide[i]);
            char text[64];
            std::snprintf(text, sizeof text, "U+%04X has no place in the ANSI code page (Windows-1252)", code);
            why = text;
            return false;
        }
        out += byte[0];
        if (pair) ++i;
    }
    ansi = std::move(out);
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
