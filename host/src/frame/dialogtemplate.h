// A classic dialog template written in words, for the host's dialogs built in memory: the header,
// then items on 32-bit boundaries (class by ordinal, text, no creation data).
#pragma once

#include <windows.h>

#include <vector>

namespace hostframe {

class DialogTemplateWriter {
public:
    void Word(WORD w) { words_.push_back(w); }
    void Dword(DWORD d) {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    // Narrow text as its 8-bit units, NUL-terminated.
    void Text(const char* s) {
        for (; *s; ++s)
            Word(static_cast<unsigned char>(*s));
        Word(0);
    }
    void Align() {
        if (words_.size() % 2) Word(0);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD classOrdinal, const char* text) {
        Align();
        Dword(style);
        Dword(0);
        Word(WORD(x));
        Word(WORD(y));
        Word(WORD(cx));
        Word(WORD(cy));
        Word(id);
        Word(0xFFFF);
        Word(classOrdinal);
        Text(text);
        Word(0); // no creation data
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    std::vector<WORD> words_;
};

// The class ordinals of the built-in controls the host's templates use.
inline constexpr WORD kTemplateButtonClass = 0x0080;
inline constexpr WORD kTemplateStaticClass = 0x0082;

} // namespace hostframe
