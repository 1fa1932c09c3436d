// Typing into a palette's own input line.
#include "paletteinput.h"

#include "dialogplay.h"
#include "palettekeys.h"

#include <gxwin.h>

namespace {

void Focus(HWND line) {
    SetFocus(line);
}

} // namespace

HWND PaletteInputLine(HWND palette) {
    // Walks the direct children in z-order. WS_DISABLED is in the mask but not in the expected
    // value, so a disabled control fails the comparison even when it is visible and a tab stop. A
    // null palette skips the loop.
    for (HWND child = palette ? GetWindow(palette, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT))
        if ((GetWindowLongA(child, GWL_STYLE) & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE))
            return child;
    return nullptr;
}

void TypePaletteInput(HWND line, const std::string& text, std::ostream& out) {
    out << "input " << gxhost::TerminalText(text) << "\n";
    Focus(line);
    gx::TypeText(text);
    gx::PressKey(VK_RETURN);
    // The cap of 1000 rounds ends the wait even if handling messages keeps producing new ones.
    for (int i = 0; i < 1000 && gx::PumpMessages() > 0; ++i) {
    }
}

void PressPaletteInputKey(HWND line, const std::string& name, std::ostream& out) {
    Focus(line);
    unsigned modifiers = 0;
    const int key = PaletteKeyCode(name, &modifiers);
    gx::PressKey(key, modifiers);
    for (int i = 0; i < 1000 && gx::PumpMessages() > 0; ++i) {
    }
    // What the key left in the line (a recalled entry), when anything.
    out << "press " << name;
    // The key may have destroyed the line's window, so the handle is checked again before its text
    // is read. The buffer holds up to 1023 characters and the terminator.
    if (IsWindow(line) && GetWindowTextLengthA(line) > 0) {
        char text[1024] = "";
        GetWindowTextA(line, text, sizeof text);
        out << ": " << gxhost::TerminalText(text);
    }
    out << "\n";
}
