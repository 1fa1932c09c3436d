/*
 * Keeps UTF-16 text in one owned, zero-terminated block from odrxAlloc with its length beside it,
 * and converts to and from narrow text through the gx functions. Empty text is a null pointer with
 * length 0. Construction, copying and appending all end in assign, while move assignment takes
 * over the other string's block.
 */
#include "dwgobj/odstring.h"

#include <gxwin.h>

#include <algorithm>
#include <cstring>

OdString::OdString(const char16_t* text) {
    if (text) assign(text, std::char_traits<char16_t>::length(text));
}

OdString::OdString(const char16_t* text, size_t length) {
    if (text) assign(text, length);
}

// A null pointer becomes empty text, since a string_view must not be built from null.
OdString::OdString(const char* text, OdCodePageId codePage) : OdString(std::string_view(text ? text : ""), codePage) {}

// Code page 1252 is the only one accepted; any other throws eInvalidInput.
OdString::OdString(std::string_view text, OdCodePageId codePage) {
    if (codePage != kCodePageAnsi1252) throw OdError(eInvalidInput);
    const std::u16string wide = gx::AnsiToWide(text);
    assign(wide.data(), wide.size());
}

OdString::OdString(const OdString& other) {
    assign(other.m_text, other.m_length);
}

OdString::~OdString() {
    odrxFree(m_text);
}

OdString& OdString::operator=(const OdString& other) {
    if (this != &other) assign(other.m_text, other.m_length);
    return *this;
}

OdString& OdString::operator=(OdString&& other) noexcept {
    // Without this test a self-move would free the block and then keep pointing at it.
    if (this != &other) {
        odrxFree(m_text);
        m_text = other.m_text;
        m_length = other.m_length;
        other.m_text = nullptr;
        other.m_length = 0;
    }
    return *this;
}

// The new block is filled before the old one is freed, so the source may lie inside this string,
// and a failed allocation leaves the old text in place. Two characters take six bytes, the
// terminator included.
void OdString::assign(const char16_t* text, size_t length) {
    if (!text || length == 0) {
        empty();
        return;
    }
    auto* p = static_cast<char16_t*>(odrxAlloc((length + 1) * sizeof(char16_t)));
    if (!p) throw OdError(eOutOfMemory);
    std::memcpy(p, text, length * sizeof(char16_t));
    p[length] = 0;
    odrxFree(m_text);
    m_text = p;
    m_length = length;
}

void OdString::empty() {
    odrxFree(m_text);
    m_text = nullptr;
    m_length = 0;
}

// The terminator is not reachable: an index equal to the length throws, as does a negative one.
char16_t OdString::getAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_length) throw OdError_InvalidIndex();
    return m_text[index];
}

int OdString::compare(const OdString& other) const {
    return std::u16string_view(*this).compare(std::u16string_view(other));
}

// Folds only a to z, so accented letters compare as they stand. When one text begins the other,
// the shorter comes first: "AB" sorts before "abc".
int OdString::iCompare(const OdString& other) const {
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    const size_t n = std::min(m_length, other.m_length);
    for (size_t i = 0; i < n; ++i) {
        const char16_t a = fold(m_text[i]), b = fold(other.m_text[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    return m_length == other.m_length ? 0 : m_length < other.m_length ? -1 : 1;
}

OdString& OdString::operator+=(const OdString& other) {
    if (other.m_length == 0) return *this;
    // Joining in a separate buffer lets a string be appended to itself.
    std::u16string joined(std::u16string_view(*this));
    joined += std::u16string_view(other);
    assign(joined.data(), joined.size());
    return *this;
}

OdString OdString::operator+(const OdString& other) const {
    OdString joined(*this);
    joined += other;
    return joined;
}

std::string OdString::toAnsi() const {
    return gx::WideToAnsi(std::u16string_view(*this));
}

std::string OdString::toUtf8() const {
    return gx::WideToUtf8(std::u16string_view(*this));
}
