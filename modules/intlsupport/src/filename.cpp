// FileName: a path in a fixed buffer of the ANSI page. Every write stops at the buffer's end and
// leaves the name terminated; on this single-byte page every character is one byte, so a cut always
// falls on a whole character.
#include "intlsupport.h"

#include <mbstring.h>

#include <cstdarg>
#include <cstring>

OLECHAR FileName::s_wide[MAX_PATH];
char FileName::s_dir[MAX_PATH];

namespace {

constexpr size_t kRoom = MAX_PATH - 1; // bytes of a name, without its terminator

bool IsSeparator(unsigned char c) {
    return c == '\\' || c == '/';
}

// The last separator of either kind, or null.
unsigned char* LastSeparator(char* name) {
    auto* s = reinterpret_cast<unsigned char*>(name);
    unsigned char* back = _mbsrchr(s, '\\');
    unsigned char* forward = _mbsrchr(s, '/');
    return back > forward ? back : forward;
}

} // namespace

FileName::FileName() {
    m_name[0] = '\0';
}

FileName::FileName(const FileName& other) {
    std::memcpy(m_name, other.m_name, sizeof m_name);
}

FileName::FileName(const char* name) {
    m_name[0] = '\0';
    if (name) Append(name);
}

FileName::FileName(const OLECHAR* name) {
    m_name[0] = '\0';
    if (name) _wcs2mbs(m_name, name, MAX_PATH);
}

FileName::FileName(const char* first, const char* second, ...) {
    m_name[0] = '\0';
    if (!first) return;
    Append(first);
    va_list parts;
    va_start(parts, second);
    for (const char* part = second; part; part = va_arg(parts, const char*))
        Join(part);
    va_end(parts);
}

FileName::FileName(const OLECHAR* first, const OLECHAR* second, ...) {
    m_name[0] = '\0';
    if (!first) return;
    va_list parts;
    va_start(parts, second);
    for (const OLECHAR* part = first; part;) {
        const size_t len = std::strlen(m_name);
        if (len < kRoom) _wcs2mbs(m_name + len, part, unsigned(MAX_PATH - len));
        part = part == first ? second : va_arg(parts, const OLECHAR*);
    }
    va_end(parts);
}

FileName& FileName::operator=(const FileName& other) {
    if (this != &other) std::memcpy(m_name, other.m_name, sizeof m_name);
    return *this;
}

FileName& FileName::operator=(const char* name) {
    if (name && name != m_name) {
        m_name[0] = '\0';
        Append(name);
    }
    return *this;
}

FileName& FileName::operator+=(const FileName& other) {
    const FileName copy(other); // the name may be appended to itself
    Append(copy.m_name);
    return *this;
}

FileName& FileName::operator+=(const char* text) {
    if (text) Append(text);
    return *this;
}

FileName::operator const char*() const {
    return m_name;
}

FileName::operator char*() {
    return m_name;
}

FileName::operator OLECHAR*() const {
    _mbs2wcs(s_wide, m_name, MAX_PATH);
    return s_wide;
}

DWORD FileName::GetModuleFileNameA(HMODULE module) {
    return ::GetModuleFileNameA(module, m_name, MAX_PATH);
}

char* FileName::BaseName() {
    unsigned char* sep = LastSeparator(m_name);
    return sep ? reinterpret_cast<char*>(sep + 1) : nullptr;
}

char* FileName::Extension() {
    return reinterpret_cast<char*>(_mbsrchr(reinterpret_cast<unsigned char*>(m_name), '.'));
}

char* FileName::DirName() {
    unsigned char* sep = LastSeparator(m_name);
    const size_t n = sep ? size_t(reinterpret_cast<char*>(sep) - m_name) : 0;
    std::memcpy(s_dir, m_name, n);
    s_dir[n] = '\0';
    return s_dir;
}

int FileName::_wcs2mbs(char* out, const OLECHAR* in, unsigned size) {
    if (size == 0 && out) return 0;
    const int r = WideCharToMultiByte(CP_ACP, 0, in, -1, out, int(size), nullptr, nullptr);
    if (r > 0) {
        if (out) out[r - 1] = '\0';
        return r;
    }
    if (!out || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        if (out) out[0] = '\0';
        return r;
    }
    // Too long: as much as fits, never half of a surrogate pair, and terminated.
    int units = 0;
    while (in[units] && unsigned(units) < size - 1)
        ++units;
    if (units > 0 && in[units - 1] >= 0xD800 && in[units - 1] <= 0xDBFF) --units;
    const int n = units ? WideCharToMultiByte(CP_ACP, 0, in, units, out, int(size - 1), nullptr, nullptr) : 0;
    out[n > 0 ? n : 0] = '\0';
    return (n > 0 ? n : 0) + 1;
}

int FileName::_mbs2wcs(OLECHAR* out, const char* in, unsigned count) {
    if (count == 0 && out) return 0;
    const int r = MultiByteToWideChar(CP_ACP, 0, in, -1, out, int(count));
    if (r > 0) {
        if (out) out[r - 1] = 0;
        return r;
    }
    if (!out || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        if (out) out[0] = 0;
        return r;
    }
    // Too long: as much as fits (one unit per byte of the page), terminated.
    const int bytes = int(strnlen(in, count - 1));
    const int n = bytes ? MultiByteToWideChar(CP_ACP, 0, in, bytes, out, int(count - 1)) : 0;
    out[n > 0 ? n : 0] = 0;
    return (n > 0 ? n : 0) + 1;
}

// Joins a part: one separator between the name and the part, none added after an empty name.
void FileName::Join(const char* part) {
    const size_t len = std::strlen(m_name);
    if (len > 0) {
        auto* name = reinterpret_cast<unsigned char*>(m_name);
        unsigned char* last = _mbsdec(name, name + len);
        const bool endsWithSeparator = last && IsSeparator(*last);
        const bool startsWithSeparator = IsSeparator(static_cast<unsigned char>(part[0]));
        if (!endsWithSeparator && !startsWithSeparator)
            Append("\\");
        else if (endsWithSeparator && startsWithSeparator)
            *last = '\0';
    }
    Append(part);
}

// Appends what fits of the text.
void FileName::Append(const char* text) {
    const size_t len = strnlen(m_name, kRoom);
    const size_t n = strnlen(text, kRoom - len);
    std::memmove(m_name + len, text, n);
    m_name[len + n] = '\0';
}
