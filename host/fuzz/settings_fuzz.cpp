// Reads arbitrary bytes as a settings document, the defaults of a profile file, and reads a few keys
// back through the profile functions (the file itself never exists).
#include <coredb.h>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    static const char* const kFile = "/nonexistent-gx-fuzz/settings.ini";
    if (dbLoadPrivateProfile(data, DWORD(size), kFile)) {
        char buf[64];
        dbGetPrivateProfileString("Drawing_Defaults", "$LUNAME", "", buf, sizeof buf, kFile);
        if (std::strlen(buf) >= sizeof buf) __builtin_trap();
        dbGetPrivateProfileString("System_Defaults", "Units", "x", buf, 1, kFile);
        (void)dbGetPrivateProfileInt("Desktop", "Width", 7, kFile);
    }
    dbUnloadPrivateProfile(1);
    return 0;
}
