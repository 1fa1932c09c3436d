// The bytes of one shell item, shared by the shell namespace and the folder browser: a 2-byte size, a
// tag, the name and its NUL; a list ends with a zero size.
#pragma once

#include "shlobj.h"

#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace gxshell {

constexpr BYTE kPathTag = 'P';  // a desktop child: the name is a full path
constexpr BYTE kNameTag = 'F';  // a folder entry: the name is the entry's own
constexpr size_t kItemHead = 3; // size (2) and tag (1)

// A one-item list from the task allocator; null when the name does not fit or memory runs out.
inline LPITEMIDLIST MakeItem(BYTE tag, std::string_view name) {
    const size_t cb = kItemHead + name.size() + 1;
    if (cb > 0xFFFF - 2) return nullptr;
    auto* p = static_cast<BYTE*>(CoTaskMemAlloc(cb + 2));
    if (!p) return nullptr;
    const USHORT size = USHORT(cb);
    std::memcpy(p, &size, 2);
    p[2] = tag;
    std::memcpy(p + kItemHead, name.data(), name.size());
    p[cb - 1] = 0;
    p[cb] = 0;
    p[cb + 1] = 0;
    return reinterpret_cast<LPITEMIDLIST>(p);
}

// Whether the native path names a folder (links followed).
inline bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace gxshell
