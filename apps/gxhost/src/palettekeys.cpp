// Keys in the host's input field for `gxhost palette --key`, and the run's trace lines.
#include "palettekeys.h"

#include "dialogplay.h"

#include <gxwin.h>
#include <tracelib.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

// Lowercases the name, strips modifier prefixes, then tries the table, a single letter or digit,
// and the function keys in that order. The modifiers are written even when the result is 0.
int PaletteKeyCode(const std::string& given, unsigned* modifiers) {
    static const struct {
        const char* name;
        int key;
    } kKeys[] = {
        {"up", VK_UP},         {"down", VK_DOWN},     {"left", VK_LEFT},       {"right", VK_RIGHT},
        {"home", VK_HOME},     {"end", VK_END},       {"escape", VK_ESCAPE},   {"enter", VK_RETURN},
        {"tab", VK_TAB},       {"space", VK_SPACE},   {"backspace", VK_BACK},  {"delete", VK_DELETE},
    };
    std::string lower;
    for (char c : given)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    unsigned held = gx::kNoModifier;
    // Repeats until no prefix matches, so the order of prefixes is free: "Ctrl+Shift+F5" loses
    // "ctrl+" in the first round and "shift+" in the second, leaving "f5". The size test keeps a
    // bare "shift+" whole, and it then matches no key.
    for (bool more = true; more;) {
        more = false;
        for (const auto& [prefix, modifier] : {std::pair<const char*, unsigned>{"shift+", gx::kShift}, {"ctrl+", gx::kCtrl}})
            if (lower.rfind(prefix, 0) == 0 && lower.size() > std::strlen(prefix)) {
                lower.erase(0, std::strlen(prefix));
                held |= modifier;
                more = true;
            }
    }
    if (modifiers) *modifiers = held;
    for (const auto& k : kKeys)
        if (lower == k.name) return k.key;
    // The virtual keys of letters and digits equal their uppercase ASCII codes.
    if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
        return std::toupper(static_cast<unsigned char>(lower[0]));
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f' && std::isdigit(static_cast<unsigned char>(lower[1]))) {
        const int n = std::atoi(lower.c_str() + 1);
        // Comparing the number's text with the input refuses "f05" and "f1x", which atoi alone
        // would accept as 5 and 1. "f12" gives VK_F1 + 11.
        if (n >= 1 && n <= 12 && std::to_string(n) == lower.substr(1)) return VK_F1 + n - 1;
    }
    return 0;
}

void PressPaletteKey(HWND field, const std::string& name, std::ostream& out) {
    // The user sees the frame and its field: a hidden field leaves history keys to the host.
    if (HWND frame = GetParent(field)) ShowWindow(frame, SW_SHOW);
    SetFocus(field);
    unsigned modifiers = 0;
    const int key = PaletteKeyCode(name, &modifiers);
    gx::PressKey(key, modifiers);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    const int length = GetWindowTextLengthA(field);
    std::vector<char> text(size_t(length) + 1, '\0');
    GetWindowTextA(field, text.data(), length + 1);
    out << "key " << name << ": " << gxhost::TerminalText(text.data()) << "\n";
}

// Remembers how many trace lines already exist, so the destructor starts at the first one added
// later. The stream is held by reference and must outlive this object.
PaletteTraces::PaletteTraces(std::ostream& out) : m_out(out), m_first(HostTraceLines().size()) {}

PaletteTraces::~PaletteTraces() {
    const std::vector<HostTraceLine> lines = HostTraceLines();
    for (size_t i = m_first; i < lines.size(); ++i)
        m_out << "trace " << lines[i].source << "(" << lines[i].line << "): " << lines[i].text << "\n";
}
