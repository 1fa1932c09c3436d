// A string of the drawing database: a NUL-terminated multi-byte text (the ANSI code page) held in a
// block of DBAPINewEx that the string owns, so that it can take over text the host hands out and hand
// its own text to the host. Header-only, as the host's SDK classes are.
#pragma once

#include "coredb.h"

#include <windows.h>

#include <cstring>
#include <utility>

class CDbString {
public:
    CDbString() = default;
    CDbString(const char* text) { Assign(text); }
    CDbString(const WCHAR* text) { AssignWide(text); }
    CDbString(const CDbString& other) { Assign(other.m_text); }
    CDbString(CDbString&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
    ~CDbString() { DBAPIDisposeEx(m_text); }

    CDbString& operator=(const CDbString& other) {
        if (this != &other) Assign(other.m_text);
        return *this;
    }
    CDbString& operator=(CDbString&& other) noexcept {
        if (this != &other) Adopt(std::exchange(other.m_text, nullptr));
        return *this;
    }
    CDbString& operator=(const char* text) {
        Assign(text);
        return *this;
    }
    // A wide text, converted with the ANSI code page (null empties the string).
    CDbString& operator=(const WCHAR* text) {
        AssignWide(text);
        return *this;
    }

    // Takes over a text the host handed out: a block of DBAPINewEx (null empties the string). A block
    // without a terminator inside it is copied with one, so that the text never reads past it.
    void Adopt(char* block) {
        if (block && DBAPIGetSize(block) != 0 && std::memchr(block, 0, DBAPIGetSize(block)) == nullptr) {
            char* copy = Copy(block, DBAPIGetSize(block));
            DBAPIDisposeEx(block);
            block = copy;
        }
        if (block == m_text) return;
        DBAPIDisposeEx(m_text);
        m_text = block;
    }
    // Hands the block over to the caller (who disposes of it with DBAPIDisposeEx); the string is
    // empty afterwards. Null when it was empty.
    char* Detach() { return std::exchange(m_text, nullptr); }

    // The text ("" when empty); valid until the string changes.
    const char* c_str() const { return m_text && DBAPIGetSize(m_text) != 0 ? m_text : ""; }
    operator const char*() const { return c_str(); }
    int GetLength() const { return static_cast<int>(std::strlen(c_str())); }
    bool IsEmpty() const { return *c_str() == '\0'; }
    void Empty() { Adopt(nullptr); }

    // The same text, byte for byte (an empty string equals "" and null).
    friend bool operator==(const CDbString& a, const CDbString& b) { return Same(a.c_str(), b.c_str()); }
    friend bool operator==(const CDbString& a, const char* b) { return Same(a.c_str(), b ? b : ""); }

private:
    static bool Same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
    // A new block holding the first `length` bytes of text and a terminator; null when memory runs out.
    static char* Copy(const char* text, size_t length) {
        char* block = static_cast<char*>(DBAPINewEx(length + 1));
        if (block && length) std::memcpy(block, text, length);
        return block;
    }
    void Assign(const char* text) {
        Adopt(text ? Copy(text, std::strlen(text)) : nullptr);
    }
    void AssignWide(const WCHAR* text) {
        if (!text) {
            Adopt(nullptr);
            return;
        }
        const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
        char* block = size > 0 ? static_cast<char*>(DBAPINewEx(size_t(size))) : nullptr;
        if (block) WideCharToMultiByte(CP_ACP, 0, text, -1, block, size, nullptr, nullptr);
        Adopt(block);
    }

    char* m_text = nullptr;
};
