// What the commands that play the modules' dialogs share: window texts, typing into a box as a user
// does, pictures of windows as PNG files, and dispatch objects held until they go out of scope.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <memory>
#include <string>

namespace gxhost {

// The window's text.
std::string WindowCaption(HWND window);

// Typing into a box: the focus, its whole text selected, then each character (an empty text erases).
void TypeInto(HWND box, const std::string& text);

// A text of the command line, which is UTF-8, in the host's ANSI page (Windows-1252); bytes that are
// not UTF-8 are the page's own already. False, with the character the page lacks in `why`.
bool HostText(const std::string& utf8, std::string& ansi, std::string& why);

// A text of the host (its ANSI page, Windows-1252) as the terminal reads it: UTF-8.
std::string TerminalText(const std::string& ansi);

// A picture of the window written to `path` as a PNG file; false with the writer's reason in `error`,
// which stays as it was when the window gives no picture.
bool SaveWindowPicture(HWND window, const std::string& path, std::string& error);

struct ReleaseDispatch {
    void operator()(IUnknown* p) const {
        if (p) p->Release();
    }
};
using HeldDispatch = std::unique_ptr<IDispatch, ReleaseDispatch>;

} // namespace gxhost
