// What `gxhost palette` adds for a palette with an input line of its own (the console's): lines typed
// into it (--input TEXT) and keys pressed there (--press KEY).
#pragma once

#include <windows.h>

#include <ostream>
#include <string>

// The palette window's input line: its first control that takes the tab key's focus; null without one.
HWND PaletteInputLine(HWND palette);
// Types the text (in the host's ANSI page) and Enter into the line as a user does, lets the queue run
// and prints "input TEXT" as the terminal reads it.
void TypePaletteInput(HWND line, const std::string& text, std::ostream& out);
// Presses the key (a name PaletteKeyCode knows) in the line, lets the queue run and prints "press KEY",
// followed by ": " and the line's text when the key left any (a recalled entry).
void PressPaletteInputKey(HWND line, const std::string& name, std::ostream& out);
