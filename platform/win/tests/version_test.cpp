// Version resources: the test program's own VERSIONINFO read back through the file functions.
#include <gtest/gtest.h>

#include "windows.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string ProgramPath() {
    char buf[4096];
    // readlink does not terminate the text, so the string is built from the returned length. A
    // failure gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

std::vector<char> ReadBlock(const std::string& path) {
    // Starts at a non-zero value so that the check below proves the call cleared it.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    // Stays empty when no version data is found, which the caller has to check.
    std::vector<char> block(size);
    if (size) {
        EXPECT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    }
    return block;
}

} // namespace

TEST(VersionInfo, FixedPartTranslationsAndTexts) {
    // VerQueryValueA hands out pointers into this block, so it must outlive every p below.
    std::vector<char> block = ReadBlock(ProgramPath());
    ASSERT_FALSE(block.empty());
    void* p = nullptr;
    UINT n = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &p, &n));
    ASSERT_EQ(n, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
    EXPECT_EQ(fixed->dwSignature, DWORD(VS_FFI_SIGNATURE));
    EXPECT_EQ(fixed->dwFileVersionMS, DWORD(0x00010001));
    EXPECT_EQ(fixed->dwFileVersionLS, DWORD(0x00500002));
    EXPECT_EQ(fixed->dwProductVersionMS, DWORD(0x00040000));
    EXPECT_EQ(fixed->dwFileOS, DWORD(0x40004));

    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &p, &n));
    // Here the length is in bytes: three pairs of language and code page, two bytes each.
    ASSERT_EQ(n, 12u);
    const auto* pairs = static_cast<const WORD*>(p);
    const std::vector<WORD> expected{0x409, 1200, 0x407, 1252, 0x409, 1252};
    EXPECT_EQ(std::vector<WORD>(pairs, pairs + 6), expected);

    // A table's name is language and code page in hex: 0x409 with 1200 gives 040904B0, 0x407 with
    // 1252 gives 040704E4. The lower-case path shows that case does not matter.
    const struct {
        const char* path;
        const char* text; // null: no such value
    } cases[] = {
        {"\\StringFileInfo\\040904B0\\FileVersion", "1.1.80.2"}, // the literal's own NUL is not doubled
        {"\\stringfileinfo\\040904b0\\productname", "Test Product"},
        {"\\StringFileInfo\\040704E4\\ProductName", "Testprodukt f\xfcr Sie"},
        {"\\StringFileInfo\\040704E4\\FileVersion", nullptr},
        {"\\StringFileInfo\\041104B0\\ProductName", nullptr},
        {"\\StringFileInfo", nullptr}, // a block without a value of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Clears the pointer left by the previous case, so the null check speaks for this lookup
        // alone.
        p = nullptr;
        const BOOL ok = VerQueryValueA(block.data(), c.path, &p, &n);
        if (!c.text) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_STREQ(static_cast<const char*>(p), c.text);
        EXPECT_EQ(n, std::string(c.text).size() + 1);
    }
}

TEST(VersionInfo, FilesWithoutOne) {
    DWORD handle = 1;
    EXPECT_EQ(GetFileVersionInfoSizeA("/no/such/file.so", &handle), 0u);
    // Read straight after the failing call, before another one can replace the error code.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // A library that holds no resources at all.
    EXPECT_EQ(GetFileVersionInfoSizeA(GXWIN_TEST_MODULE_DIR "/GxWinPlainMod.so", &handle), 0u);
    // A different code from the missing file's, so a caller can tell the two cases apart.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    char small[8] = {};
    EXPECT_FALSE(GetFileVersionInfoA("/no/such/file.so", 0, sizeof small, small));
    // Both outputs start non-zero to prove that a failed query, here with no block at all, resets
    // them.
    void* p = reinterpret_cast<void*>(1);
    UINT n = 5;
    EXPECT_FALSE(VerQueryValueA(nullptr, "\\", &p, &n));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(n, 0u);
}
