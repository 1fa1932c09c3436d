// What `gxhost palette` adds for the console: keys pressed in the host's input field (--key KEY) and
// the host's trace lines of the run.
#pragma once

#include <windows.h>

#include <cstddef>
#include <ostream>
#include <string>

// The virtual key of a key name: "Up", "Down", "Left", "Right", "Home", "End", "Escape", "Enter",
// "Tab", "Space", "Backspace", "Delete", "F1" to "F12", or one letter or digit (any case), after
// any "Shift+" and "Ctrl+" (their gx::KeyModifier bits go to modifiers); 0 for another name.
int PaletteKeyCode(const std::string& name, unsigned* modifiers = nullptr);

// Presses the key in the host's input field, as a user does with the frame shown and the focus there,
// lets the queue run and prints "key KEY: " and the field's text.
void PressPaletteKey(HWND field, const std::string& name, std::ostream& out);

// Prints, when it goes, the host's trace lines written while it lived ("trace SOURCE(LINE): TEXT"),
// so that a run names what its modules traced (a settings file they could not read).
class PaletteTraces {
public:
    explicit PaletteTraces(std::ostream& out);
    ~PaletteTraces();
    PaletteTraces(const PaletteTraces&) = delete;
    PaletteTraces& operator=(const PaletteTraces&) = delete;

private:
    std::ostream& m_out;
    size_t m_first;
};
