// Public names and internal names through a table of name pairs in a module's RCDATA resource.
#include "gxsupport.h"

#include <mbstring.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr size_t kNameBytes = 128; // a name and its terminator

// A name of at most 127 bytes, terminated.
struct Name {
    char text[kNameBytes] = {};
    void Set(std::string_view s) {
        const size_t n = std::min(s.size(), kNameBytes - 1);
        std::memcpy(text, s.data(), n);
        text[n] = '\0';
    }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(text); }
};

// Calls `each(alias, internal)` for the pairs of RCDATA `id` of `module` until it answers true or the
// resource ends (a name cut by the end of the resource ends there too). False when there is no such
// resource.
template <class F>
bool WalkPairs(HINSTANCE module, UINT id, F each) {
    HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(id), RT_RCDATA);
    if (!res) return false;
    HGLOBAL loaded = LoadResource(module, res);
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!data) return false;
    const char* end = data + SizeofResource(module, res);
    auto next = [&](const char*& p) {
        const std::string_view s(p, strnlen(p, size_t(end - p)));
        p += std::min(s.size() + 1, size_t(end - p));
        return s;
    };
    for (const char* p = data; p < end;) {
        const std::string_view alias = next(p);
        const std::string_view internal = p < end ? next(p) : std::string_view();
        if (each(alias, internal)) break;
    }
    FreeResource(loaded);
    return true;
}

// Whether `name` equals `other`, case-insensitively on the ANSI page.
bool SameName(const Name& name, std::string_view other) {
    if (other.size() >= kNameBytes) return false;
    Name o;
    o.Set(other);
    return _mbsicmp(name.bytes(), o.bytes()) == 0;
}

} // namespace

extern "C" {

BOOL AliasToInternal(HINSTANCE module, const OLECHAR* name, char* internal, UINT resourceId) {
    if (!internal) return FALSE;
    // The name in the thread's ANSI page, at most 127 bytes.
    std::string ansi;
    if (name && *name) {
        const int bytes = WideCharToMultiByte(CP_THREAD_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
        ansi.assign(size_t(bytes > 0 ? bytes : 1), '\0');
        if (bytes > 0) WideCharToMultiByte(CP_THREAD_ACP, 0, name, -1, ansi.data(), bytes, nullptr, nullptr);
    }
    _mbsnbcpy(reinterpret_cast<unsigned char*>(internal),
              reinterpret_cast<const unsigned char*>(ansi.c_str()), kNameBytes - 1);
    internal[kNameBytes - 1] = '\0';
    if (resourceId == 0) return TRUE;
    Name wanted;
    wanted.Set(internal);
    return WalkPairs(module, resourceId, [&](std::string_view alias, std::string_view inner) {
        if (alias.empty() || inner.empty()) return true; // the end of the table
        if (!SameName(wanted, alias)) return false;
        Name found;
        found.Set(inner);
        std::memcpy(internal, found.text, kNameBytes);
        return true;
    });
}

BSTR InternalToAlias(HINSTANCE module, const char* internal, UINT resourceId) {
    Name name;
    name.Set(internal ? std::string_view(internal, strnlen(internal, kNameBytes - 1)) : std::string_view());
    if (resourceId != 0) {
        Name wanted = name;
        const bool found = WalkPairs(module, resourceId, [&](std::string_view alias, std::string_view inner) {
            if (inner.empty()) return true; // the end of the table
            if (!SameName(wanted, inner)) return false;
            if (!alias.empty()) name.Set(alias);
            return true;
        });
        if (!found) return nullptr;
    }
    const int units = MultiByteToWideChar(CP_THREAD_ACP, 0, name.text, -1, nullptr, 0);
    BSTR out = SysAllocStringLen(nullptr, UINT(units > 0 ? units - 1 : 0));
    if (out && units > 1) MultiByteToWideChar(CP_THREAD_ACP, 0, name.text, -1, out, units);
    return out;
}

} // extern "C"
