// Helpers shared by the sources of the Win32 stand-in (not exported).
#pragma once

#include "gxcp1252.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gx {
// True when a test asked FailGdiCall to fail this call of `function` now.
bool GdiFailsNow(const char* function);
} // namespace gx

namespace gx::detail {

// The error the common dialogs of this thread report through CommDlgExtendedError.
uint32_t& CommDlgErrorSlot();

// Memory of large pictures and blocks (from kLargePictureBytes on): `bytes` of zeros mapped with huge
// pages asked for; *mapped gets the size to give back. The two blocks given back last are kept, left
// to the kernel to take when it needs the room (MADV_FREE), and serve a later request that they hold
// within twice its size: a picture made again smaller (a render's last, shorter band) reuses their
// pages instead of fresh ones. Null when the system has no room.
inline constexpr size_t kLargePictureBytes = size_t{8} << 20;
void* MapPicture(size_t bytes, size_t* mapped);
void UnmapPicture(void* block, size_t mapped);

// Writes a whole file through a temporary file beside it and a rename, making a folder registered
// with CreateFolderOnWrite first; answers a Windows error code.
uint32_t SaveFileAtomically(const std::string& path, const std::string& data);
// Makes the folder of `path` (with its parents) when it is missing and was registered with
// CreateFolderOnWrite.
void MakeRegisteredFolder(const std::string& path);

// Lower-case mapping of Windows-1252: A-Z, the Latin-1 capitals (not the multiplication sign) and
// the four capitals of 0x80-0x9F (S and Z with caron, the OE ligature, Y with diaeresis).
inline constexpr std::array<unsigned char, 256> kLower1252 = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int i = 'A'; i <= 'Z'; ++i)
        t[i] = static_cast<unsigned char>(i + 32);
    for (int i = 0xC0; i <= 0xDE; ++i)
        if (i != 0xD7) t[i] = static_cast<unsigned char>(i + 32);
    t[0x8A] = 0x9A;
    t[0x8C] = 0x9C;
    t[0x8E] = 0x9E;
    t[0x9F] = 0xFF;
    return t;
}();

inline unsigned char FoldCase(char c) {
    return kLower1252[static_cast<unsigned char>(c)];
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

inline bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && EqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

} // namespace gx::detail

namespace gx::detail {
// The size of the screen in pixels (gx::SetScreenSize; 1920 x 1080 until set).
int ScreenWidth();
int ScreenHeight();
} // namespace gx::detail

namespace gx::detail {
// CloseHandle of an event handle (events.cpp).
int CloseEventHandle(uint32_t value);
} // namespace gx::detail
