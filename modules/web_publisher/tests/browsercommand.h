// The browser command of the registry that the page opener falls back on.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace webpubtest {

// Sets the default value of HKEY_LOCAL_MACHINE "SOFTWARE\Classes\http\shell\open\command".
inline void SetHttpOpenCommand(const char* command) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\http\\shell\\open\\command", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command),
                   DWORD(strlen(command) + 1));
    RegCloseKey(key);
}

} // namespace webpubtest
