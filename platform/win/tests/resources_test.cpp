// Resources compiled by gxrc into this test program (tests/data/rc/*.rc) and read back through the
// Win32 calls; the compiler's error reports; the registry's merge and conflict rules.
#include "gxres.h"
#include "gxwin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kDataDir = GX_TEST_DATA_DIR "/rc/";

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The bytes of a resource of this program, empty when it is not found.
std::vector<uint8_t> ResourceBytes(LPCSTR name, LPCSTR type, HMODULE module = nullptr) {
    HRSRC res = FindResourceA(module, name, type);
    if (!res) return {};
    DWORD size = SizeofResource(module, res);
    HGLOBAL loaded = LoadResource(module, res);
    EXPECT_NE(loaded, nullptr);
    const auto* p = static_cast<const uint8_t*>(LockResource(loaded));
    return std::vector<uint8_t>(p, p + size);
}

uint16_t Word(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
uint32_t Dword(const std::vector<uint8_t>& b, size_t at) {
    return Word(b, at) | static_cast<uint32_t>(Word(b, at + 2)) << 16;
}
// A NUL-terminated UTF-16 string at `at`; `at` moves past it.
std::u16string Sz(const std::vector<uint8_t>& b, size_t& at) {
    std::u16string s;
    for (uint16_t w; (w = Word(b, at)) != 0; at += 2)
        s.push_back(static_cast<char16_t>(w));
    at += 2;
    return s;
}

HMODULE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

std::string Load(UINT id, int max = 256, HINSTANCE instance = nullptr) {
    std::vector<char> buf(max > 0 ? static_cast<size_t>(max) : 1, 'x');
    int n = LoadStringA(instance, id, buf.data(), max);
    std::string s(buf.data());
    EXPECT_EQ(static_cast<size_t>(n), s.size()) << "id " << id;
    return s;
}

TEST(Resources, StringTableTextsAreByteExact) {
    std::string high;
    for (int c = 0x80; c <= 0xFF; ++c)
        high.push_back(static_cast<char>(c));
    const struct {
        UINT id;
        std::string text;
    } cases[] = {
        {1, "Hello, world"},
        {2, "He said \"hi\" \\ AA\tX\n"}, // "" doubling, \\, \x41, octal \101, \t, \n
        {17, high},                       // every byte 0x80-0xFF, raw in the file, survives the trip
        {18, "caf\xe9 joined"},           // \xe9 escape, and adjacent literals joined
        {20000, "Not a Valid File"},
        {20015, "block edge"},
        {20016, "next block"},
        {65535, "last id"},
        {4, "taken"},                 // #elif defined(...) && ... && RC_INVOKED
        {3, "from the second file"},  // merge_test.rc, same block as ids 1 and 2
        {20001, "Not Enough Memory"}, // merge_test.rc, same block as 20000
    };
    for (const auto& c : cases)
        EXPECT_EQ(Load(c.id), c.text) << "id " << c.id;
    // The module of the test program, named three ways.
    EXPECT_EQ(Load(1, 256, Self()), "Hello, world");
    EXPECT_EQ(Load(1, 256, GetModuleHandleA(nullptr)), "Hello, world");
}

TEST(Resources, LoadStringTruncatesAndReportsMissingStrings) {
    EXPECT_EQ(Load(1, 6), "Hello");
    EXPECT_EQ(Load(1, 1), "");
    EXPECT_EQ(Load(1, 13), "Hello, world");

    // Missing: a free slot of an existing block, a block that does not exist, an id beyond 16 bits.
    for (UINT id : {5u, 3000u, 0x10001u}) {
        char buf[8] = "xxxxxxx";
        EXPECT_EQ(LoadStringA(nullptr, id, buf, sizeof buf), 0) << id;
        EXPECT_STREQ(buf, "") << id;
    }
    // Size 0 copies nothing; a null buffer is refused.
    char untouched[4] = "abc";
    EXPECT_EQ(LoadStringA(nullptr, 1, untouched, 0), 0);
    EXPECT_STREQ(untouched, "abc");
    EXPECT_EQ(LoadStringA(nullptr, 1, nullptr, 10), 0);

    // The wide form: a copy, or with size 0 a pointer into the resource.
    char16_t wide[6];
    EXPECT_EQ(LoadStringW(nullptr, 18, wide, 6), 5);
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9 ");
    const char16_t* direct = nullptr;
    EXPECT_EQ(LoadStringW(nullptr, 2, reinterpret_cast<LPWSTR>(&direct), 0), 20);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(std::u16string(direct, 7), u"He said");
    EXPECT_EQ(LoadStringW(nullptr, 5, wide, 6), 0);
    EXPECT_EQ(wide[0], u'\0');
}

TEST(Resources, StringBlocksAreFoundAsWindowsStoresThem) {
    // Block 1 holds ids 0-15: a 16-bit length and the UTF-16 units of each.
    std::vector<uint8_t> block = ResourceBytes(MAKEINTRESOURCEA(1), RT_STRING);
    ASSERT_FALSE(block.empty());
    size_t at = 0;
    std::vector<std::u16string> strings;
    for (int i = 0; i < 16; ++i) {
        uint16_t len = Word(block, at);
        at += 2;
        std::u16string s;
        for (uint16_t k = 0; k < len; ++k, at += 2)
            s.push_back(static_cast<char16_t>(Word(block, at)));
        strings.push_back(s);
    }
    EXPECT_EQ(at, block.size());
    EXPECT_EQ(strings[0], u"");
    EXPECT_EQ(strings[1], u"Hello, world");
    EXPECT_EQ(strings[3], u"from the second file");
    // Block 2 holds id 17: the ANSI bytes turned into UTF-16 through Windows-1252.
    std::vector<uint8_t> block2 = ResourceBytes(MAKEINTRESOURCEA(2), RT_STRING);
    ASSERT_GE(block2.size(), 6u);
    EXPECT_EQ(Word(block2, 0), 0);          // id 16
    EXPECT_EQ(Word(block2, 2), 128);        // id 17: 128 units
    EXPECT_EQ(Word(block2, 4), 0x20AC);     // 0x80 is the euro sign
    EXPECT_EQ(Word(block2, 4 + 2), 0x0081); // an unassigned byte keeps its value
}

TEST(Resources, FindsRawDataByNameIdAndType) {
    std::vector<uint8_t> seed = ReadFile(kDataDir + "seed.bin");
    ASSERT_EQ(seed.size(), 516u);
    EXPECT_EQ(ResourceBytes("IDR_RCDATA_2D", RT_RCDATA), seed);
    EXPECT_EQ(ResourceBytes("idr_rcdata_2d", RT_RCDATA, Self()), seed); // names ignore case
    EXPECT_EQ(ResourceBytes("IDR_ALIAS_TABLE", "customtype"), seed);    // a type of our own, by name

    // Inline data: narrow bytes without terminator, 16-bit numbers, 32-bit with L, wide strings.
    const std::vector<uint8_t> inlineData = {'a',  'b',  0,   0x34, 0x12, 0x78, 0x56,
                                             0x34, 0x12, 'W', 0,    0xFE, 0xFF};
    EXPECT_EQ(ResourceBytes(MAKEINTRESOURCEA(400), RT_RCDATA), inlineData);
    EXPECT_EQ(ResourceBytes("#400", RT_RCDATA), inlineData);
    EXPECT_EQ(ResourceBytes(MAKEINTRESOURCEA(1), "TYPELIB"), (std::vector<uint8_t>{1, 0, 2, 0, 3, 0}));
    const char alias[] = "SnapMode\0$OSMODE\0";
    EXPECT_EQ(ResourceBytes(MAKEINTRESOURCEA(5101), MAKEINTRESOURCEA(10)),
              std::vector<uint8_t>(alias, alias + sizeof alias));
    EXPECT_EQ(ResourceBytes("IDR_SECOND", RT_RCDATA), (std::vector<uint8_t>{'s', 'e', 'c', 'o', 'n', 'd'}));

    // An empty resource is found, has size 0, and still loads to a non-null address.
    HRSRC empty = FindResourceA(nullptr, "IDR_EMPTY", RT_RCDATA);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, empty), 0u);
    EXPECT_NE(LockResource(LoadResource(nullptr, empty)), nullptr);

    // The same resource gives the same handle; FreeResource has nothing to do.
    HRSRC a = FindResourceA(nullptr, "IDR_RCDATA_2D", RT_RCDATA);
    EXPECT_EQ(a, FindResourceA(nullptr, "Idr_Rcdata_2D", RT_RCDATA));
    EXPECT_EQ(FreeResource(LoadResource(nullptr, a)), FALSE);
    EXPECT_EQ(gx::HandleKindOf(gx::HandleValue(a)), gx::HandleKind::Resource);
}

TEST(Resources, BitmapLosesOnlyItsFileHeader) {
    std::vector<uint8_t> file = ReadFile(kDataDir + "small.bmp");
    std::vector<uint8_t> res = ResourceBytes("IDB_SMALL", RT_BITMAP);
    ASSERT_EQ(res.size() + 14, file.size());
    EXPECT_TRUE(std::equal(res.begin(), res.end(), file.begin() + 14));
    EXPECT_EQ(Dword(res, 0), 40u); // starts with the BITMAPINFOHEADER
}

TEST(Resources, FailuresSetTheLastError) {
    SetLastError(0);
    EXPECT_EQ(FindResourceA(nullptr, "NO_SUCH_NAME", RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceA(nullptr, "IDR_RCDATA_2D", MAKEINTRESOURCEA(8)), nullptr); // RT_FONT: the program has none
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResourceA(nullptr, "IDR_RCDATA_2D", "NOTYPE"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResourceA(nullptr, nullptr, RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // The platform library has no resources of its own.
    HMODULE platform = gx::ModuleFromAddress(reinterpret_cast<const void*>(&FindResourceA));
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(platform, Self());
    EXPECT_EQ(FindResourceA(platform, "IDR_RCDATA_2D", RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    char buf[8] = "x";
    EXPECT_EQ(LoadStringA(platform, 1, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    // A value that is no resource handle.
    EXPECT_EQ(SizeofResource(nullptr, gx::HandleFromValue<HRSRC>(0x12345678)), 0u);
    EXPECT_EQ(LoadResource(nullptr, gx::HandleFromValue<HRSRC>(0x12345678)), nullptr);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
}

TEST(Resources, DialogTemplateReadsBack) {
    std::vector<uint8_t> bytes = ResourceBytes("IDD_DGN_IMP", RT_DIALOG);
    gx::DialogTemplateInfo d;
    ASSERT_TRUE(gx::ParseDialogTemplate(bytes.data(), bytes.size(), d));
    EXPECT_FALSE(d.extended);
    EXPECT_EQ(d.style, 0x80C800C0u); // popup, caption, system menu, modal frame, font
    EXPECT_EQ(d.exStyle, 0u);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.cx, 367);
    EXPECT_EQ(d.cy, 151);
    EXPECT_TRUE(d.menuName.empty());
    EXPECT_FALSE(d.menuIsOrdinal);
    EXPECT_TRUE(d.className.empty());
    EXPECT_EQ(d.title, u"DGN File Import \u00e9");
    EXPECT_TRUE(d.hasFont);
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.typeface, u"MS Sans Serif");

    const struct {
        uint16_t cls;
        std::u16string className;
        uint32_t id;
        uint32_t style;
        uint32_t exStyle;
        std::u16string title;
        int16_t x, y, cx, cy;
    } expected[] = {
        {0x82, u"", 0xFFFF, 0x50020001, 0, u"Width &Scale", 44, 11, 40, 8},
        {0x81, u"", 1099, 0x50810080, 0, u"", 44, 19, 48, 12},
        {0x85, u"", 1096, 0x50010042, 0, u"", 108, 19, 48, 35},
        {0x83, u"", 1093, 0x50800491, 0, u"", 15, 52, 106, 86},
        {0x82, u"", 0xFFFF, 0x40020080, 0, u"hidden", 1, 2, 3, 4}, // NOT WS_VISIBLE
        {0x80, u"", IDOK, 0x50010001, 0, u"OK", 297, 20, 50, 14},
        {0x80, u"", IDCANCEL, 0x50010000, 0, u"Cancel", 297, 52, 50, 14},
        {0, u"SysTreeView32", 6008, 0x50800001, 0, u"Tree2", 1, 2, 80, 75},
        {0x80, u"", 1200, 0x50010003, 0x200, u"", 5, -5, 10, 10}, // "button" becomes the ordinal
        {0x82, u"", 0xFFFF, 0x50000003, 0, u"", 10, 10, 0, 0},
    };
    ASSERT_EQ(d.items.size(), std::size(expected));
    for (size_t i = 0; i < d.items.size(); ++i) {
        const gx::DialogItemInfo& it = d.items[i];
        const auto& e = expected[i];
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(it.classOrdinal, e.cls);
        EXPECT_EQ(it.className, e.className);
        EXPECT_EQ(it.id, e.id);
        EXPECT_EQ(it.style, e.style);
        EXPECT_EQ(it.exStyle, e.exStyle);
        EXPECT_EQ(it.title, e.title);
        EXPECT_EQ(it.x, e.x);
        EXPECT_EQ(it.y, e.y);
        EXPECT_EQ(it.cx, e.cx);
        EXPECT_EQ(it.cy, e.cy);
        EXPECT_TRUE(it.creationData.empty());
    }
    // The icon's text is its resource id.
    EXPECT_TRUE(d.items[9].titleIsOrdinal);
    EXPECT_EQ(d.items[9].titleOrdinal, 101);

    // Every item starts on a DWORD boundary: the first one right after the padded header.
    size_t at = 18;
    EXPECT_EQ(Word(bytes, at), 0); // no menu
    at += 2;
    EXPECT_EQ(Word(bytes, at), 0); // dialog class
    at += 2;
    EXPECT_EQ(Sz(bytes, at), u"DGN File Import \u00e9");
    at += 2; // point size
    EXPECT_EQ(Sz(bytes, at), u"MS Sans Serif");
    at = (at + 3) & ~size_t(3);
    EXPECT_EQ(Dword(bytes, at), 0x50020001u);
}

TEST(Resources, ExtendedDialogTemplateReadsBack) {
    std::vector<uint8_t> bytes = ResourceBytes(MAKEINTRESOURCEA(300), RT_DIALOG);
    gx::DialogTemplateInfo d;
    ASSERT_TRUE(gx::ParseDialogTemplate(bytes.data(), bytes.size(), d));
    EXPECT_EQ(Word(bytes, 0), 1);
    EXPECT_EQ(Word(bytes, 2), 0xFFFF);
    EXPECT_TRUE(d.extended);
    EXPECT_EQ(d.helpId, 77u);
    EXPECT_EQ(d.style, 0x40000040u); // as written: no caption, so nothing added but the font bit
    EXPECT_EQ(d.exStyle, 0x10000u);
    EXPECT_EQ(d.x, 10);
    EXPECT_EQ(d.y, 20);
    EXPECT_TRUE(d.menuIsOrdinal);
    EXPECT_EQ(d.menuOrdinal, 200);
    EXPECT_EQ(d.className, u"MyDialogClass");
    EXPECT_EQ(d.title, u"");
    EXPECT_EQ(d.pointSize, 9);
    EXPECT_EQ(d.weight, 700);
    EXPECT_EQ(d.italic, 1);
    EXPECT_EQ(d.charset, 0);
    EXPECT_EQ(d.typeface, u"Tahoma");
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.items[0].helpId, 55u);
    EXPECT_EQ(d.items[0].exStyle, 0x20000u);
    EXPECT_EQ(d.items[0].style, 0x50030009u); // auto radio button, tab stop, group
    EXPECT_EQ(d.items[0].id, 1094u);
    EXPECT_EQ(d.items[0].title, u"&2D");
    EXPECT_EQ(d.items[1].id, 70000u); // 32-bit ids in extended templates
    EXPECT_EQ(d.items[1].classOrdinal, 0x82);
    EXPECT_TRUE(d.items[1].titleIsOrdinal);
    EXPECT_EQ(d.items[1].titleOrdinal, 102);
    EXPECT_EQ(d.items[1].style, 0x5000000Eu);

    // A dialog with neither STYLE nor controls: popup, border, system menu.
    std::vector<uint8_t> plain = ResourceBytes("IDD_PLAIN", RT_DIALOG);
    ASSERT_TRUE(gx::ParseDialogTemplate(plain.data(), plain.size(), d));
    EXPECT_EQ(d.style, 0x80880000u);
    EXPECT_FALSE(d.hasFont);
    EXPECT_TRUE(d.items.empty());
}

TEST(Resources, DialogParserRejectsEveryTruncation) {
    for (const char* name : {"IDD_DGN_IMP", "#300"}) {
        std::vector<uint8_t> bytes = ResourceBytes(name, RT_DIALOG);
        gx::DialogTemplateInfo d;
        ASSERT_TRUE(gx::ParseDialogTemplate(bytes.data(), bytes.size(), d));
        // Every shorter prefix is refused without reading past it (the copy leaves no slack for
        // AddressSanitizer to miss).
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_FALSE(gx::ParseDialogTemplate(cut.data(), cut.size(), d)) << name << " cut at " << n;
        }
    }
    gx::DialogTemplateInfo d;
    EXPECT_FALSE(gx::ParseDialogTemplate(nullptr, 100, d));
}

TEST(Resources, MenuTemplatesHaveWindowsLayout) {
    std::vector<uint8_t> m = ResourceBytes(MAKEINTRESOURCEA(200), RT_MENU);
    ASSERT_FALSE(m.empty());
    size_t at = 0;
    EXPECT_EQ(Word(m, 0), 0); // version
    EXPECT_EQ(Word(m, 2), 0); // header size
    at = 4;
    EXPECT_EQ(Word(m, at), 0x10); // POPUP
    at += 2;
    EXPECT_EQ(Sz(m, at), u"&File");
    EXPECT_EQ(Word(m, at), 0);
    EXPECT_EQ(Word(m, at + 2), 100);
    at += 4;
    EXPECT_EQ(Sz(m, at), u"&Open\tCtrl+O");
    EXPECT_EQ(Word(m, at), 0); // separator: no flags, id 0, empty text
    EXPECT_EQ(Word(m, at + 2), 0);
    at += 4;
    EXPECT_EQ(Sz(m, at), u"");
    EXPECT_EQ(Word(m, at), 0x80 | 0x8 | 0x1); // last of the popup, checked, grayed
    EXPECT_EQ(Word(m, at + 2), 101);
    at += 4;
    EXPECT_EQ(Sz(m, at), u"E&xit");
    EXPECT_EQ(Word(m, at), 0x80 | 0x4000); // last of the bar, help
    EXPECT_EQ(Word(m, at + 2), 102);
    at += 4;
    EXPECT_EQ(Sz(m, at), u"&Help");
    EXPECT_EQ(at, m.size());

    std::vector<uint8_t> x = ResourceBytes(MAKEINTRESOURCEA(6003), RT_MENU);
    ASSERT_FALSE(x.empty());
    EXPECT_EQ(Word(x, 0), 1); // version
    EXPECT_EQ(Word(x, 2), 4); // offset to the items
    at = 8;
    EXPECT_EQ(Dword(x, at), 0u);              // type
    EXPECT_EQ(Dword(x, at + 8), 0u);          // id
    EXPECT_EQ(Word(x, at + 12), 0x80 | 0x01); // last, popup
    at += 14;
    EXPECT_EQ(Sz(x, at), u"LocalMenu Append");
    at = (at + 3) & ~size_t(3);
    EXPECT_EQ(Dword(x, at), 5u); // the popup's help id
    at += 4;
    EXPECT_EQ(Dword(x, at + 4), 8u);     // MFS_CHECKED
    EXPECT_EQ(Dword(x, at + 8), 61000u); // id
    EXPECT_EQ(Word(x, at + 12), 0);
    at += 14;
    EXPECT_EQ(Sz(x, at), u"Recent Commands...");
    at = (at + 3) & ~size_t(3);
    EXPECT_EQ(Dword(x, at), 0x800u); // MFT_SEPARATOR
    EXPECT_EQ(Word(x, at + 12), 0x80);
}

TEST(Resources, AcceleratorAndToolbarTables) {
    // Accelerator entries: flags, key, command id, padding; the last entry is marked with 0x80.
    const uint16_t accel[] = {
        0x09,        'N',  1000, 0, // VIRTKEY CONTROL
        0x0D,        'O',  1004, 0, // a virtual key is the upper-case letter; SHIFT
        0x01,        0x71, 1009, 0, // VK_F2
        0x00,        3,    6010, 0, // "^c": ASCII control-C
        0x80 | 0x0B, 0x2D, 6010, 0, // VK_INSERT, CONTROL, NOINVERT, last
    };
    std::vector<uint8_t> a = ResourceBytes(MAKEINTRESOURCEA(2002), MAKEINTRESOURCEA(9));
    ASSERT_EQ(a.size(), sizeof accel);
    for (size_t i = 0; i < std::size(accel); ++i)
        EXPECT_EQ(Word(a, 2 * i), accel[i]) << "word " << i;

    // Toolbar: version, button size, count, ids with 0 for a separator.
    const uint16_t toolbar[] = {1, 16, 15, 4, 32782, 6007, 0, 61000};
    std::vector<uint8_t> t = ResourceBytes(MAKEINTRESOURCEA(6004), MAKEINTRESOURCEA(241));
    ASSERT_EQ(t.size(), sizeof toolbar);
    for (size_t i = 0; i < std::size(toolbar); ++i)
        EXPECT_EQ(Word(t, 2 * i), toolbar[i]) << "word " << i;
}

// ---- registration rules -----------------------------------------------------------------------

const char kAnchor = 0; // places the sets below in this test program

struct StringBlock {
    std::vector<uint8_t> bytes;
    explicit StringBlock(std::initializer_list<std::pair<int, std::u16string>> strings) {
        std::u16string slots[16];
        for (const auto& [slot, text] : strings)
            slots[slot] = text;
        for (const std::u16string& s : slots) {
            bytes.push_back(static_cast<uint8_t>(s.size()));
            bytes.push_back(0);
            for (char16_t c : s) {
                bytes.push_back(static_cast<uint8_t>(c));
                bytes.push_back(static_cast<uint8_t>(c >> 8));
            }
        }
    }
};

TEST(ResourceRegistry, MergesSetsAndRefusesConflicts) {
    const uint8_t one[] = {1}, two[] = {2};
    // Ids 896-911 form block 57, which the compiled files do not use.
    StringBlock a({{5, u"first"}}), b({{6, u"second"}, {5, u"first"}}), clash({{6, u"other"}});
    auto block = [](const StringBlock& s) {
        return gx::ResourceEntry{
            nullptr, 6, nullptr, 57, s.bytes.data(), static_cast<uint32_t>(s.bytes.size())};
    };
    const gx::ResourceEntry setA[] = {{"TESTDATA", 0, "ITEM", 0, one, 1}, block(a)};
    const gx::ResourceEntry setB[] = {{"testdata", 0, "item", 0, one, 1}, block(b)}; // same ITEM bytes: fine
    const gx::ResourceEntry setConflict[] = {{"TESTDATA", 0, "OTHER", 0, two, 1},
                                             {"TESTDATA", 0, "ITEM", 0, two, 1}};
    const gx::ResourceEntry setStringClash[] = {block(clash)};

    ASSERT_TRUE(gx::RegisterModuleResources(&kAnchor, setA, 2, "a.rc"));
    ASSERT_TRUE(gx::RegisterModuleResources(&kAnchor, setB, 2, "b.rc"));
    EXPECT_EQ(Load(901), "first");
    EXPECT_EQ(Load(902), "second");
    HRSRC item = FindResourceA(nullptr, "ITEM", "TESTDATA");
    ASSERT_NE(item, nullptr);

    // A conflicting set is refused whole: not even its harmless entry is registered.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gx::RegisterModuleResources(&kAnchor, setConflict, 2, "c.rc"));
    EXPECT_FALSE(gx::RegisterModuleResources(&kAnchor, setStringClash, 1, "d.rc"));
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("ITEM"), std::string::npos) << messages;
    EXPECT_NE(messages.find("c.rc"), std::string::npos) << messages;
    EXPECT_NE(messages.find("string 902"), std::string::npos) << messages;
    EXPECT_EQ(FindResourceA(nullptr, "OTHER", "TESTDATA"), nullptr);
    EXPECT_EQ(ResourceBytes("ITEM", "TESTDATA"), std::vector<uint8_t>{1});
    EXPECT_EQ(Load(902), "second");

    // Unregistering a set keeps the rest, and the handle of a resource that stays stays valid.
    gx::UnregisterModuleResources(setB);
    EXPECT_EQ(Load(901), "first");
    EXPECT_EQ(Load(902), "");
    EXPECT_EQ(SizeofResource(nullptr, item), 1u);
    gx::UnregisterModuleResources(setA);
    EXPECT_EQ(Load(901), "");
    EXPECT_EQ(SizeofResource(nullptr, item), 0u); // the handle went with the resource
    EXPECT_EQ(FindResourceA(nullptr, "ITEM", "TESTDATA"), nullptr);
    // The compiled resources are untouched.
    EXPECT_EQ(Load(1), "Hello, world");
}

// ---- the compiler's errors -------------------------------------------------------------------

class GxrcErrors : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/gxrc_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    // Runs gxrc on bad.rc; returns its exit status and fills `err` with what it printed.
    int Run(std::string& err) {
        std::string cmd = "cd '" + dir_ + "' && '" GX_BIN_DIR "/gxrc' bad.rc out.cpp p 2> err.txt";
        int status = std::system(cmd.c_str());
        std::ifstream in(dir_ + "/err.txt");
        std::ostringstream ss;
        ss << in.rdbuf();
        err = ss.str();
        return status;
    }
    bool OutputExists() { return std::ifstream(dir_ + "/out.cpp").good(); }

    std::string dir_;
};

TEST_F(GxrcErrors, BadInputNamesFileAndLine) {
    const struct {
        const char* rc;
        const char* where; // "file:line: error:"
        const char* message;
    } cases[] = {
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"x\", NOPE, 1, 1, 1, 1\nEND\n", "bad.rc:3: error:", "NOPE"},
        {"STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n", "bad.rc:4: error:", "bad.rc:3"},
        {"X RCDATA { 1 }\n\nx RCDATA { 2 }\n", "bad.rc:3: error:", "already defined"},
        {"X RCDATA \"missing.bin\"\n", "bad.rc:1: error:", "missing.bin"},
        {"STRINGTABLE\nBEGIN\n  1 \"open\nEND\n", "bad.rc:3: error:", "newline"},
        {"#include \"nothere.h\"\n", "bad.rc:1: error:", "nothere.h"},
        {"#ifdef X\n1 RCDATA { 1 }\n", "bad.rc:3: error:", "#if"},
        {"1 DIALOG 0, 0, 1, 1\nSTYLE DS_SETFONT\nBEGIN\nEND\n", "bad.rc:1: error:", "FONT"},
        {"\n1 FONT \"x.fnt\"\n", "bad.rc:2: error:", "FONT"},
        {"\n1 ICON \"bad.rc\"\n", "bad.rc:2: error:", "not an icon file"},
        {"1 BITMAP \"bad.rc\"\n", "bad.rc:1: error:", "not a bitmap"},
        {"1 MENU\nBEGIN\n  POPUP \"p\"\n  BEGIN\n  END\nEND\n", "bad.rc:3: error:", "empty POPUP"},
        {"#include \"inc.rc2\"\n", "inc.rc2:2: error:", "END"},
        {"STRINGTABLE\nBEGIN\n  70000 \"too big\"\nEND\n", "bad.rc:3: error:", "16 bits"},
        {"1 RCDATA\nBEGIN\n  1, 2\n", "bad.rc:3: error:", "END expected"},
        {"1 ACCELERATORS\nBEGIN\n  \"^C\", 1, VIRTKEY\nEND\n", "bad.rc:3: error:", "ASCII"},
        {"1 TOOLBAR 16, 15\nBEGIN\n  MENUITEM 1\nEND\n", "bad.rc:3: error:", "BUTTON"},
    };
    Write("inc.rc2", "1 RCDATA\nBEGIN 1, 2\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rc);
        Write("bad.rc", c.rc);
        std::remove((dir_ + "/out.cpp").c_str());
        std::string err;
        EXPECT_NE(Run(err), 0);
        EXPECT_NE(err.find(c.where), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(OutputExists());
    }
}

// An icon file whose directory holds `count` entries of `size` bytes each at `offset` (0: one after
// another), followed by `images` bytes of image data (each 40-byte header starting with 40).
std::string GxrcIconFile(uint32_t count, uint32_t size, uint32_t offset, size_t images) {
    std::string f;
    auto word = [&f](uint32_t v) { f += char(v & 0xFF), f += char((v >> 8) & 0xFF); };
    word(0), word(1), word(count);
    const uint32_t start = 6 + 16 * count;
    for (uint32_t k = 0; k < count; ++k) {
        f += std::string{char(16), char(16), 0, 0};
        word(1), word(32), word(size), word(0);
        const uint32_t at = offset ? offset : start + k * size;
        word(at & 0xFFFF), word(at >> 16);
    }
    for (size_t k = 0; k < images; k += size)
        f += std::string(1, char(40)) + std::string(size - 1, '\0');
    return f;
}

// Every image is copied out: entries that share bytes, or numbers past 16 bits, are refused before
// anything is made.
TEST_F(GxrcErrors, IconsThatWouldMultiplyTheirBytesOrWrapTheirNumbersFail) {
    // 4 entries over the same 40 bytes.
    Write("shared.ico", GxrcIconFile(4, 40, 6 + 16 * 4, 40));
    Write("bad.rc", "1 ICON \"shared.ico\"\n");
    std::string err;
    EXPECT_NE(Run(err), 0);
    EXPECT_NE(err.find("not an icon file"), std::string::npos) << err;
    EXPECT_FALSE(OutputExists());
    // The same entries one after another are fine.
    Write("shared.ico", GxrcIconFile(4, 40, 0, 4 * 40));
    EXPECT_EQ(Run(err), 0) << err;
    EXPECT_TRUE(OutputExists());
    // 65535 images, then one more.
    std::remove((dir_ + "/out.cpp").c_str());
    Write("many.ico", GxrcIconFile(65535, 40, 0, 65535 * 40));
    Write("one.ico", GxrcIconFile(1, 40, 0, 40));
    Write("bad.rc", "1 ICON \"many.ico\"\n2 ICON \"one.ico\"\n");
    EXPECT_NE(Run(err), 0);
    EXPECT_NE(err.find("bad.rc:2: error:"), std::string::npos) << err;
    EXPECT_NE(err.find("65535"), std::string::npos) << err;
    EXPECT_FALSE(OutputExists());
}

TEST_F(GxrcErrors, GoodInputWritesASource) {
    Write("bad.rc", "// fine after all\n1 RCDATA { \"x\" }\n");
    std::string err;
    EXPECT_EQ(Run(err), 0) << err;
    EXPECT_TRUE(err.empty()) << err;
    EXPECT_TRUE(OutputExists());
}

} // namespace

namespace {

std::u16string LoadWide(UINT id) {
    char16_t buffer[64];
    const int n = LoadStringW(nullptr, id, buffer, 64);
    return std::u16string(buffer, size_t(n));
}

TEST(Resources, StringTablesKeepTheirLanguage) {
    // (UI language, strings 41, 42 and 43): from the thread's UI language, else US English, else the
    // lowest language that has the string.
    struct Case {
        LANGID ui;
        std::u16string s41, s42, s43;
    } cases[] = {
        {0x0409, u"English", u"nur Deutsch", u"English again, after a table of its own language"},
        {0x0407, u"Deutsch", u"nur Deutsch", u"English again, after a table of its own language"},
        {0x0411, u"\u65E5\u672C\u8A9E", u"nur Deutsch", u"English again, after a table of its own language"},
        {0x040C, u"English", u"nur Deutsch", u"English again, after a table of its own language"},
    };
    EXPECT_EQ(GetThreadUILanguage(), 0x0409);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
    for (const Case& c : cases) {
        EXPECT_EQ(SetThreadUILanguage(c.ui), c.ui);
        EXPECT_EQ(LoadWide(41), c.s41) << std::hex << c.ui;
        EXPECT_EQ(LoadWide(42), c.s42) << std::hex << c.ui;
        EXPECT_EQ(LoadWide(43), c.s43) << std::hex << c.ui;
    }
    EXPECT_EQ(SetThreadUILanguage(0), 0x0409);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
}

} // namespace
