// Reads arbitrary bytes as a registry file: walks every key and value it loaded through buffers of
// several sizes, exports the tree and reads the export again, which must give the same tree.
#include "gxwin.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each input is imported, then Walk descends from four root keys, reading values and default text
// through buffers of one small size, and only afterwards is the tree exported and imported again.
// Walk opens each subkey, recurses with the handle and closes it on return. Failed calls steer the
// loops, while an abort marks a broken result.
void Walk(HKEY key, DWORD small, int depth) {
    std::vector<char> tiny(small);
    std::vector<BYTE> data(small);
    char name[300];
    for (DWORD i = 0; i < 64; ++i) {
        DWORD chars = sizeof name, type = 0, size = small;
        const LONG e = RegEnumValueA(key, i, name, &chars, nullptr, &type, data.data(), &size);
        if (e == ERROR_NO_MORE_ITEMS) break;
        // On success the reported size must fit the buffer; a longer value is expected as
        // ERROR_MORE_DATA.
        if (e == ERROR_SUCCESS && size > small) std::abort();
        size = 0;
        if (e == ERROR_SUCCESS || e == ERROR_MORE_DATA)
            RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    }
    LONG textSize = LONG(small);
    RegQueryValueA(key, nullptr, tiny.data(), &textSize);
    // Keys at depth 17 still have their values read but are not descended into, which bounds the
    // recursion.
    if (depth > 16) return;
    for (DWORD i = 0; i < 64; ++i) {
        DWORD chars = sizeof name;
        const LONG e = RegEnumKeyExA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (e != ERROR_SUCCESS) break;
        HKEY sub = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            Walk(sub, small, depth + 1);
            RegCloseKey(sub);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        gx::RegistrySetFile("");
        return true;
    }();
    (void)once;
    if (size > 1 << 16) return 0;
    // Gives 1 to 33, never 0: a first byte of 40 gives 1 + 40 % 33 = 8.
    const DWORD small = size ? 1 + data[0] % 33 : 1;
    gx::RegistryImport(std::string_view(reinterpret_cast<const char*>(data), size));
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
        Walk(root, small, 0);
    const std::string exported = gx::RegistryExport();
    if (gx::RegistryImport(exported) != 0) std::abort();
    if (gx::RegistryExport() != exported) std::abort();
    return 0;
}
