// FileName: joins as a table ('/' counting as a separator too), the pieces of a path, the wide
// conversions, and names longer than the buffer, which stop at its end terminated.
#include "intlsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace intlsupport_test {

TEST(FileNameTest, JoinsPartsWithOneSeparator) {
    struct Case {
        FileName name;
        const char* expected;
    };
    const std::string longPart(300, 'p');
    const Case cases[] = {
        {FileName("C:\\dir\\", "\\file.txt", nullptr), "C:\\dir\\file.txt"},
        {FileName("C:\\dir", "file.txt", nullptr), "C:\\dir\\file.txt"},
        {FileName("C:\\dir\\", "file.txt", nullptr), "C:\\dir\\file.txt"},
        {FileName("C:\\dir", "\\file.txt", nullptr), "C:\\dir\\file.txt"},
        {FileName("/home/u/", "/file.txt", nullptr), "/home/u/file.txt"},
        {FileName("/home/u", "file.txt", nullptr), "/home/u\\file.txt"},
        {FileName("a", "b", "c\\", "/d", nullptr), "a\\b\\c/d"},
        {FileName("", "file.txt", nullptr), "file.txt"},
        {FileName("a", nullptr), "a"},
        {FileName(static_cast<const char*>(nullptr)), ""},
        // Beyond the buffer: the name stops at its 259th byte, terminated.
        {FileName("C:\\dir", longPart.c_str(), "more", nullptr), nullptr},
    };
    for (const Case& c : cases) {
        const char* got = c.name;
        if (c.expected) {
            EXPECT_STREQ(got, c.expected);
        } else {
            EXPECT_EQ(std::string(got), "C:\\dir\\" + std::string(259 - 7, 'p'));
        }
    }
    FileName appended("C:\\dir");
    appended += "\\x";
    appended += FileName(".txt");
    appended += static_cast<const char*>(nullptr);
    EXPECT_STREQ(appended, "C:\\dir\\x.txt");
    for (int i = 0; i < 40; ++i)
        appended += appended;
    EXPECT_EQ(std::strlen(appended), 259u);
    appended = static_cast<const char*>(nullptr);
    EXPECT_EQ(std::strlen(appended), 259u);
    appended = "y";
    EXPECT_STREQ(appended, "y");
}

TEST(FileNameTest, PiecesOfAPath) {
    struct Case {
        const char* name;
        const char* base;      // null: none
        const char* extension; // null: none
        const char* dir;
    };
    const Case cases[] = {
        {"C:\\a\\b.txt", "b.txt", ".txt", "C:\\a"}, {"C:\\my.dir\\file", "file", ".dir\\file", "C:\\my.dir"},
        {"file.txt", nullptr, ".txt", ""},          {"/home/u/notes", "notes", nullptr, "/home/u"},
        {"C:\\a/b\\c", "c", nullptr, "C:\\a/b"},    {"", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileName name(c.name);
        const char* base = name.BaseName();
        const char* extension = name.Extension();
        if (c.base) {
            EXPECT_STREQ(base, c.base);
        } else {
            EXPECT_EQ(base, nullptr);
        }
        if (c.extension) {
            EXPECT_STREQ(extension, c.extension);
        } else {
            EXPECT_EQ(extension, nullptr);
        }
        EXPECT_STREQ(name.DirName(), c.dir);
    }
}

TEST(FileNameTest, WideConversions) {
    // Twice, a long name then a shorter one: exactly the shorter one.
    FileName longName("C:\\a long folder\\caf\xe9.txt"), shortName("x.y"), empty;
    EXPECT_EQ(std::u16string(static_cast<OLECHAR*>(longName)), u"C:\\a long folder\\caf\u00e9.txt");
    EXPECT_EQ(std::u16string(static_cast<OLECHAR*>(shortName)), u"x.y");
    EXPECT_EQ(std::u16string(static_cast<OLECHAR*>(empty)), u"");

    EXPECT_STREQ(FileName(u"C:\\caf\u00e9"), "C:\\caf\xe9");
    EXPECT_STREQ(FileName(static_cast<const OLECHAR*>(nullptr)), "");
    // Wide parts are concatenated without separators, each into the room left.
    EXPECT_STREQ(FileName(u"C:\\dir", u"file", u".txt", nullptr), "C:\\dirfile.txt");
    // A wide name too long stops at the buffer's end, terminated.
    const std::u16string wideLong(400, u'w');
    EXPECT_EQ(std::string(FileName(wideLong.c_str())), std::string(259, 'w'));
    EXPECT_EQ(std::string(FileName(u"C:\\", wideLong.c_str(), u"x", nullptr)),
              "C:\\" + std::string(256, 'w'));

    FileName module;
    EXPECT_GT(module.GetModuleFileNameA(nullptr), 0u);
    EXPECT_STREQ(module.BaseName(), "intlsupport_tests");
}

} // namespace intlsupport_test
