// The registry: the API's answers as tables, HKEY_CLASSES_ROOT as a view, the file and its reader.
#include <gxwin.h>

#include "gx_test_cost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace registry_test {

// Gives the file's exact bytes, CRLF included. A missing file reads as empty, so the tests check
// existence separately where it matters.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Starts each test from an empty registry held in memory. A test that needs a file names one
// itself, and TearDown lets go of it again.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // The file is let go before the import, so that emptying the registry cannot be saved over
        // a file set earlier.
        gx::RegistrySetFile("");
        gx::RegistryImport("GXREG 1\n");
    }
    void TearDown() override {
        // One test points HKEY_CLASSES_ROOT elsewhere. Resetting it here also covers a test that
        // stopped at a failed ASSERT.
        gx::RegistryRemapClassesRoot(HKEY_LOCAL_MACHINE, "");
        gx::RegistrySetFile("");
        gx::RegistryImport("GXREG 1\n");
    }
    // Opens the key if it exists and makes it otherwise; the caller closes the handle. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value, so a failure is
    // reported and the test goes on.
    static HKEY Create(HKEY root, const char* path) {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        return k;
    }
    // Stores the terminating null too, so "abc" takes 4 bytes. A null name sets the key's default
    // value. A failed ASSERT leaves this helper but not the calling test.
    static void SetSz(HKEY k, const char* name, const char* text) {
        ASSERT_EQ(
            RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text) + 1)),
            ERROR_SUCCESS);
    }
};

TEST_F(Registry, ValuesReadBackByteForByteWithSizeQueries) {
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Gx\\Test");
    SetSz(k, "Name", "abc");
    // A string stored without its null must stay 2 bytes long; nothing may be added on the way in
    // or out.
    ASSERT_EQ(RegSetValueExA(k, "Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>("xy"), 2), ERROR_SUCCESS);
    DWORD dw = 13;
    ASSERT_EQ(RegSetValueExA(k, "Height", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), 4),
              ERROR_SUCCESS);

    struct Case {
        const char* name;
        DWORD bufferSize; // 0: size query with a null buffer
        LONG expected;
        DWORD type;
        DWORD size;
        const char* bytes;
    };
    // Names are looked up without regard to case. A buffer of 3 for a 4-byte value gives
    // ERROR_MORE_DATA and the size needed, while a missing value leaves the size at the 16 passed
    // in.
    const Case cases[] = {
        {"Name", 0, ERROR_SUCCESS, REG_SZ, 4, nullptr},
        {"name", 16, ERROR_SUCCESS, REG_SZ, 4, "abc\0"},
        {"NAME", 3, ERROR_MORE_DATA, REG_SZ, 4, nullptr},
        {"Raw", 16, ERROR_SUCCESS, REG_SZ, 2, "xy"},
        {"Height", 16, ERROR_SUCCESS, REG_DWORD, 4, "\x0d\0\0\0"},
        {"Missing", 16, ERROR_FILE_NOT_FOUND, 0, 16, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BYTE buf[16] = {};
        // In and out: the buffer's size before the call, the value's size after it, so it is set
        // afresh for each case.
        DWORD type = 0, size = c.bufferSize;
        EXPECT_EQ(RegQueryValueExA(k, c.name, nullptr, &type, c.bufferSize ? buf : nullptr, &size),
                  c.expected);
        EXPECT_EQ(size, c.size);
        if (c.expected != ERROR_FILE_NOT_FOUND) {
            EXPECT_EQ(type, c.type);
        }
        // Null bytes mean that the buffer's content is not checked. Otherwise the comparison
        // includes the terminating null, and for Height the little-endian bytes of 13.
        if (c.bytes) {
            EXPECT_EQ(std::memcmp(buf, c.bytes, c.size), 0);
        }
    }
    EXPECT_EQ(RegDeleteValueA(k, "RAW"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(k, "Raw"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    // A closed handle is recognised as such, so closing it twice is an error and not a silent
    // success.
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, KeysOpenCreateEnumerateAndDelete) {
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Gx");
    for (const char* name : {"beta", "Alpha", "gamma"})
        RegCloseKey(Create(k, name));
    // Gives Alpha a subkey, which the refused deletion further down depends on.
    RegCloseKey(Create(k, "Alpha\\Child"));
    DWORD disposition = 0;
    HKEY again = nullptr;
    ASSERT_EQ(RegCreateKeyExA(k, "ALPHA", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    RegCloseKey(again);

    // Case-insensitive order, case kept.
    std::string names;
    char name[8];
    DWORD chars = sizeof name;
    // The call replaces chars with the length of the name it returned, so the full buffer size is
    // put back before every call.
    for (DWORD i = 0;
         RegEnumKeyExA(k, i, name, &(chars = sizeof name), nullptr, nullptr, nullptr, nullptr) == 0; ++i)
        names += std::string(name) + ",";
    EXPECT_EQ(names, "Alpha,beta,gamma,");
    // "Alpha" needs 6 characters with its null, so 3 are too few.
    chars = 3;
    EXPECT_EQ(RegEnumKeyExA(k, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumKeyExA(k, 3, name, &(chars = 8), nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    DWORD subKeys = 0, maxName = 0;
    EXPECT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subKeys, &maxName, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // Direct subkeys only: Alpha\Child is not counted. The longest name is 5 characters, without
    // the null.
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxName, 5u);

    HKEY child = nullptr;
    EXPECT_EQ(RegOpenKeyExA(k, "alpha\\CHILD", 0, KEY_READ, &child), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(k, "Nothing", 0, KEY_READ, &again), ERROR_FILE_NOT_FOUND);
    // The variable still held the handle closed above; a failed open overwrites it with null, so
    // no stale handle is left to use.
    EXPECT_EQ(again, nullptr);
    // A key with subkeys is refused; once empty it goes, and its open handle sees that.
    EXPECT_EQ(RegDeleteKeyA(k, "Alpha"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(k, "Alpha\\Child"), ERROR_SUCCESS);
    // The handle outlives its key: writing through it fails with ERROR_KEY_DELETED, yet it still
    // has to be closed below.
    EXPECT_EQ(RegSetValueExA(child, "x", 0, REG_BINARY, reinterpret_cast<const BYTE*>("1"), 1),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyA(k, "Alpha"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(k, "Alpha"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(child);
    RegCloseKey(k);
}

// Enumeration steps on from where the last call stopped; adding or removing a subkey between calls
// makes the next index count in the new order.
TEST_F(Registry, EnumerationFollowsChangesBetweenCalls) {
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\GxEnum");
    for (const char* name : {"b", "d", "f"})
        RegCloseKey(Create(k, name));
    // Returns the name at an index, or the error as text, so that a step can expect either one in
    // the same column.
    auto at = [&](DWORD index) {
        char name[8];
        DWORD chars = sizeof name;
        const LONG e = RegEnumKeyExA(k, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
        return e == ERROR_SUCCESS ? std::string(name) : "error " + std::to_string(e);
    };
    struct Step {
        const char* add;    // a subkey created before the call
        const char* remove; // a subkey deleted before the call
        DWORD index;
        const char* expected;
    };
    // The steps build on one another. From b, d, f, adding a makes index 2 "d"; removing b makes
    // index 1 "d"; adding e gives a, d, e, f, so index 3 is "f" and index 4 is past the end, which
    // is error 259, ERROR_NO_MORE_ITEMS. Removing a leaves "d" first.
    const Step steps[] = {
        {nullptr, nullptr, 0, "b"},         {nullptr, nullptr, 1, "d"}, {"a", nullptr, 2, "d"},
        {nullptr, nullptr, 3, "f"},         {nullptr, "b", 1, "d"},     {nullptr, nullptr, 0, "a"},
        {nullptr, nullptr, 2, "f"},         {nullptr, nullptr, 2, "f"}, {"e", nullptr, 3, "f"},
        {nullptr, nullptr, 4, "error 259"}, {nullptr, "a", 0, "d"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.index);
        // Changes are made between two enumeration calls on the same open handle, which is where a
        // remembered position could go stale.
        if (s.add) RegCloseKey(Create(k, s.add));
        if (s.remove) {
            ASSERT_EQ(RegDeleteKeyA(k, s.remove), ERROR_SUCCESS);
        }
        EXPECT_EQ(at(s.index), s.expected);
    }
    RegCloseKey(k);
}

TEST_F(Registry, ClassesRootIsAViewOfMachineClasses) {
    // Sets the default value of the named subkey and creates the keys on the way to it.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Gx.Thing\\CLSID", REG_SZ, "{1}", 0), ERROR_SUCCESS);
    char text[16];
    LONG size = sizeof text;
    // Read through the real path in other letter case: both names lead to the same key.
    ASSERT_EQ(RegQueryValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\gx.thing\\CLSID", text, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "{1}");
    EXPECT_EQ(size, 4);
    size = 2;
    // When the buffer is too small the size is still set to the 4 bytes needed, null included.
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Gx.Thing\\CLSID", text, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4);

    gx::RegistryRemapClassesRoot(HKEY_CURRENT_USER, "Software\\Remapped");
    size = sizeof text;
    // The value still lies under the machine's classes, but the view now looks in the new place,
    // where nothing has been written.
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Gx.Thing\\CLSID", text, &size), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Other", REG_SZ, "o", 0), ERROR_SUCCESS);
    size = sizeof text;
    EXPECT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\Remapped\\Other", text, &size), ERROR_SUCCESS);
}

TEST_F(Registry, FileRoundTripKeepsExactBytes) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "gx_registry_home" / "sub";
    // Removes the parent as well, so that two levels of folder have to be made on the write.
    std::filesystem::remove_all(dir.parent_path());
    const auto file = dir / "registry.reg";
    gx::CreateFolderOnWrite(dir.string());
    gx::RegistrySetFile(file.string());
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{X}");
    EXPECT_TRUE(std::filesystem::exists(file)); // the folder was made on the write
    // A null name gives the "@" line. The byte e9 is written to the file as UTF-8, quotes and
    // backslashes are escaped, and the tab becomes \x09.
    SetSz(k, nullptr, "Caf\xe9 \"q\" \\ tab\t");
    // Without a terminating null the value cannot be written as quoted text, which would read back
    // as 3 bytes. It goes out as hex with its type, 1 for REG_SZ.
    ASSERT_EQ(RegSetValueExA(k, "Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>("AB"), 2), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(k, "Bin", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\xf5\xff\0"), 3),
              ERROR_SUCCESS);
    DWORD dw = 0xdeadbeef;
    ASSERT_EQ(RegSetValueExA(k, "D", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), 4), ERROR_SUCCESS);
    RegCloseKey(k);
    const std::string text = ReadAll(file);
    // Values appear in the order they were set, not sorted by name.
    EXPECT_EQ(text, "GXREG 1\n"
                    "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{X}]\n"
                    "@=\"Caf\xc3\xa9 \\\"q\\\" \\\\ tab\\x09\"\n"
                    "\"Raw\"=hex(1):41,42\n"
                    "\"Bin\"=hex:f5,ff,00\n"
                    "\"D\"=dword:deadbeef\n");

    // Read again from the file alone.
    gx::RegistrySetFile("");
    gx::RegistrySetFile(file.string());
    EXPECT_EQ(gx::RegistryExport(), text);
    // The section line repeats the path as the caller spelled it, HKCR and the small x included,
    // although the key was created as {X}.
    EXPECT_EQ(gx::RegistryExport("HKCR\\CLSID\\{x}"),
              "GXREG 1\n[HKCR\\CLSID\\{x}]\n@=\"Caf\xc3\xa9 \\\"q\\\" \\\\ tab\\x09\"\n\"Raw\"=hex(1):41,42\n"
              "\"Bin\"=hex:f5,ff,00\n\"D\"=dword:deadbeef\n");
    // An absent key gives no text at all, not even the header line.
    EXPECT_EQ(gx::RegistryExport("HKCR\\Nothing"), "");
    std::filesystem::remove_all(dir.parent_path());
}

// Within save scopes the file is written once, when the last scope ends; a switch to another file
// first writes what was held to the file it was made for.
TEST_F(Registry, ASaveScopeWritesTheFileOnceWhenTheLastOneEnds) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "gx_registry_scope";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "registry.reg", other = dir / "other.reg";
    gx::RegistrySetFile(file.string());
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Gx\\Scope");
    // Creating the key has already written the file; this copy shows later that nothing was added
    // while a scope was open.
    const std::string before = ReadAll(file);
    {
        gx::RegistrySaveScope outer;
        {
            gx::RegistrySaveScope inner;
            SetSz(k, "A", "1");
            // Ending the inner scope succeeds without writing, because the outer one is still
            // open. Its destructor then runs as well and must not end the outer scope's hold.
            EXPECT_EQ(inner.End(), ERROR_SUCCESS);
        }
        SetSz(k, "B", "2");
        EXPECT_EQ(ReadAll(file), before);
    }
    // The outer scope's destructor has run, so both values reach the file together.
    EXPECT_NE(ReadAll(file).find("\"B\"=\"2\""), std::string::npos) << ReadAll(file);
    EXPECT_NE(ReadAll(file).find("\"A\"=\"1\""), std::string::npos);
    {
        gx::RegistrySaveScope held;
        SetSz(k, "C", "3");
        RegCloseKey(k);
        // C was set while the first file was current, so the switch writes it there, even though
        // the scope is still open.
        gx::RegistrySetFile(other.string());
        EXPECT_NE(ReadAll(file).find("\"C\"=\"3\""), std::string::npos) << ReadAll(file);
    }
    // Nothing changed after the switch, so the end of the scope did not create the second file.
    EXPECT_FALSE(std::filesystem::exists(other));
    std::filesystem::remove_all(dir);
}

TEST_F(Registry, MalformedFileIsReadInPartAndNeverRewritten) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "gx_registry_bad";
    std::filesystem::create_directories(dir);
    const auto file = dir / "registry.reg";
    // One good value is followed by six lines to skip: a hex byte with one digit, a section with
    // an unknown root, the value below it, a section path with empty names, a type number too
    // large and an unknown escape.
    const std::string text = "GXREG 1\r\n; comment\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"ok\"=dword:00000001\r\n"
                             "\"bad\"=hex:4\r\n[NOROOT\\B]\r\n\"orphan\"=\"x\"\r\n[HKCU\\A\\\\]\r\n"
                             "\"big\"=hex(99999999999):00\r\n\"esc\"=\"\\q\"\r\n";
    std::ofstream(file, std::ios::binary) << text;
    gx::RegistrySetFile(file.string());
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD values = 0;
    RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    // The "ok" value alone was taken; the bad line after it did not end the reading of its key.
    EXPECT_EQ(values, 1u);
    // Succeeds in memory. Saving it would replace the file and lose the lines that could not be
    // read, so the file has to stay byte for byte as it was.
    SetSz(k, "new", "kept in memory");
    RegCloseKey(k);
    EXPECT_EQ(ReadAll(file), text);
    // The return value counts skipped lines, including the values under a refused section.
    EXPECT_EQ(gx::RegistryImport(text), 6u);
    std::filesystem::remove_all(dir);
}

// Keys hold names of at most 255 characters and nest at most 512 levels below their root; a path
// beyond either makes no key at all.
TEST_F(Registry, NamesAndDepthAreBoundedAsTheSystemBoundsThem) {
    // Repeats one name for the given number of levels: path(3, "d") is d\d\d.
    auto path = [](size_t levels, const std::string& name) {
        std::string p = name;
        for (size_t i = 1; i < levels; ++i)
            p += "\\" + name;
        return p;
    };
    struct Case {
        std::string path;
        LONG expected;
    };
    // Both limits are tried on either side, 255 and 256 characters, 512 and 513 levels, and once
    // with the long name below a valid first key.
    const Case cases[] = {
        {std::string(255, 'n'), ERROR_SUCCESS},
        {std::string(256, 'n'), ERROR_INVALID_PARAMETER},
        {path(512, "d"), ERROR_SUCCESS},
        {path(513, "e"), ERROR_INVALID_PARAMETER},
        {"ok\\" + std::string(256, 'x'), ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        // The start of the path and its length identify the case without printing a thousand
        // characters; 512 levels of "d" make 1023 bytes.
        SCOPED_TRACE(c.path.substr(0, 20) + " (" + std::to_string(c.path.size()) + " bytes)");
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                  nullptr),
                  c.expected);
        if (k) RegCloseKey(k);
        HKEY opened = nullptr;
        // A path that was refused on creation is simply not found when opened.
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, c.path.c_str(), 0, KEY_READ, &opened),
                  c.expected == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        if (opened) RegCloseKey(opened);
    }
    // Below the deepest key nothing more is made; the first key of the refused path was not made.
    HKEY deepest = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path(512, "d").c_str(), 0, KEY_READ, &deepest), ERROR_SUCCESS);
    HKEY below = nullptr;
    // Depth counts from the root and not from the handle used, so one more level below the 512th
    // is refused.
    EXPECT_EQ(RegCreateKeyExA(deepest, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &below, nullptr),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(deepest);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "e", 0, KEY_READ, &below), ERROR_FILE_NOT_FOUND);
    // The deepest key goes out and comes back whole, on one line.
    const std::string exported = gx::RegistryExport();
    // Zero lines skipped: the reader accepts the longest path the registry can itself hold and
    // write.
    EXPECT_EQ(gx::RegistryImport(exported), 0u);
    EXPECT_EQ(gx::RegistryExport(), exported);
}

// A file's key path of tens or hundreds of thousands of levels: its section and the values below it
// are skipped at a cost that follows the line's bytes, the keys around it are read, and the file is
// left as it is.
TEST_F(Registry, KeyPathsBeyondTheBoundsAreSkippedCheaply) {
    // Places the deep section between two ordinary ones, so the test sees whether reading recovers
    // after it.
    auto file = [](size_t levels) {
        std::string text = "GXREG 1\n[HKEY_CURRENT_USER\\Before]\n\"v\"=dword:00000001\n[HKEY_CURRENT_USER";
        // Two bytes for each "\k" plus room for the closing lines, so the text does not regrow
        // while it is built.
        text.reserve(text.size() + 2 * levels + 64);
        for (size_t i = 0; i < levels; ++i)
            text += "\\k";
        return text + "]\n\"x\"=\"y\"\n[HKEY_CURRENT_USER\\After]\n@=\"a\"\n";
    };
    // 513 is the first depth beyond the bound; the larger ones show how the cost grows.
    for (size_t levels : {size_t{513}, size_t{30'000}, size_t{300'000}}) {
        SCOPED_TRACE(levels);
        const std::string text = file(levels);
        size_t skipped = 0;
        const gxtest::Cost cost = gxtest::CostOf([&] { skipped = gx::RegistryImport(text); });
        // At 300,000 levels the line is about 600 KB. Copying the path so far at each level would
        // move some 90 GB, far beyond these limits, while work in step with the line's length
        // stays well inside them.
        EXPECT_LT(cost.seconds, 2.0);
        EXPECT_LT(cost.megabytes, 200.0);
        // The section line and the "x" value below it.
        EXPECT_EQ(skipped, 2u);
        // Keys come out sorted, so After precedes Before although the file had them the other way
        // round.
        EXPECT_EQ(gx::RegistryExport(), "GXREG 1\n[HKEY_CURRENT_USER\\After]\n@=\"a\"\n"
                                        "[HKEY_CURRENT_USER\\Before]\n\"v\"=dword:00000001\n");
    }
    const auto dir = std::filesystem::path(testing::TempDir()) / "gx_registry_deep";
    std::filesystem::create_directories(dir);
    const auto path = dir / "registry.reg";
    const std::string text = file(30'000);
    std::ofstream(path, std::ios::binary) << text;
    gx::RegistrySetFile(path.string());
    // A new key would normally be saved at once. Since the file was read only in part, the change
    // stays in memory and the skipped section is not lost from the file.
    HKEY k = Create(HKEY_CURRENT_USER, "Before\\New");
    RegCloseKey(k);
    EXPECT_EQ(ReadAll(path), text);
    std::filesystem::remove_all(dir);
}

} // namespace registry_test
