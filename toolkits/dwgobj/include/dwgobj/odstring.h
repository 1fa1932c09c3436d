// OdString: wide text (UTF-16) in a buffer from the framework's allocator.
#pragma once

#include "dwgobj/alloc.h"

#include <string>
#include <string_view>

// The code pages 8-bit text may come in: the toolkit's numbering.
enum OdCodePageId : int {
    kCodePageAnsi1252 = 45,  // Windows-1252, the drawings' and the host's 8-bit text
};

class DWGOBJ_API OdString {
public:
    OdString() = default;
    OdString(const char16_t* text);
    OdString(const char16_t* text, size_t length);
    OdString(std::u16string_view text) : OdString(text.data(), text.size()) {}
    // 8-bit text in the code page (Windows-1252, the only one: another throws eInvalidInput).
    explicit OdString(const char* text, OdCodePageId codePage = kCodePageAnsi1252);
    OdString(std::string_view text, OdCodePageId codePage);
    OdString(const OdString& other);
    OdString(OdString&& other) noexcept : m_text(other.m_text), m_length(other.m_length) {
        other.m_text = nullptr;
        other.m_length = 0;
    }
    ~OdString();
    OdString& operator=(const OdString& other);
    OdString& operator=(OdString&& other) noexcept;

    // Never null: an empty text is u"".
    const char16_t* c_str() const { return m_text ? m_text : u""; }
    operator std::u16string_view() const { return {c_str(), m_length}; }
    int getLength() const { return static_cast<int>(m_length); }
    bool isEmpty() const { return m_length == 0; }
    char16_t getAt(int index) const;  // throws OdError_InvalidIndex outside the text
    void empty();

    int compare(const OdString& other) const;
    // Case-insensitive for the ASCII letters.
    int iCompare(const OdString& other) const;
    bool operator==(const OdString& other) const { return compare(other) == 0; }
    bool operator!=(const OdString& other) const { return compare(other) != 0; }
    bool operator<(const OdString& other) const { return compare(other) < 0; }
    OdString& operator+=(const OdString& other);
    OdString operator+(const OdString& other) const;

    // The text in Windows-1252 (a character the page lacks becomes '?'), and as UTF-8.
    std::string toAnsi() const;
    std::string toUtf8() const;

    DWGOBJ_HEAP_OPERATORS()

private:
    void assign(const char16_t* text, size_t length);
    char16_t* m_text = nullptr;  // m_length units and a NUL, or null when empty
    size_t m_length = 0;
};
