/*
 * Checks the small helpers that load and format resource strings, write integers to an ini file,
 * pick unused table names, measure 2D angles and hold raw resources. The resource tests use a
 * string block and two blobs that are built here and registered with the test binary before each
 * fixture test, so their ids and bytes are known exactly. Output strings often start with stale
 * text, which shows that a failing call clears them. The angle test needs no host and stands
 * outside the fixture.
 */
#include "dbutil/filterutil.h"
#include "filtererror.h"
#include "filterres.h"
#include "hostfixture.h"

#include <gxres.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A string-table block (ids 0x7F00..0x7F0F) and two raw resources, registered with the test binary so
// that the framework's own instance serves them.
constexpr UINT kFormatStringId = 0x7F00; // "%s has %d items"
constexpr UINT kEmptyStringId = 0x7F01;  // present in the block but empty
// Falls in block 0x7E00 / 16 + 1 = 0x7E1, while the table registered here is block 0x7F1, so the
// lookup fails at the block and not at an empty entry.
constexpr UINT kMissingStringId = 0x7E00;

// Lays out a string table the way Windows resources store it: sixteen strings in a row, each a
// 16-bit length, low byte first, followed by that many UTF-16 units without a terminator. The
// format string has 15 characters and takes 2 + 30 bytes; the fifteen empty entries take 2 each,
// 62 bytes in all.
std::vector<uint8_t> StringBlock() {
    std::vector<uint8_t> block;
    auto put = [&block](const std::u16string& text) {
        block.push_back(static_cast<uint8_t>(text.size()));
        block.push_back(static_cast<uint8_t>(text.size() >> 8));
        for (char16_t c : text) {
            block.push_back(static_cast<uint8_t>(c));
            block.push_back(static_cast<uint8_t>(c >> 8));
        }
    };
    put(u"%s has %d items");
    // The empty entries must be written too, because a string is found by counting past the ones
    // before it: id 0x7F01 is entry 1 of the block.
    for (int i = 1; i < 16; ++i)
        put(u"");
    return block;
}

const uint8_t kBlobBytes[] = {'G', 'X', 0, 1, 2, 3, 0xFF, 0x80};
// C++ has no arrays of length zero, so one byte stands here and the resource entry gives the size
// as 0.
const uint8_t kEmptyBytes[1] = {};

// The statics keep the string bytes and the entry table alive after the call, as the entries point
// into them. The registration is a static initializer as well, so it runs on the first call and
// later calls only check its result.
void RegisterTestResources() {
    static const std::vector<uint8_t> strings = StringBlock();
    static const gx::ResourceEntry entries[] = {
        {nullptr, 6, nullptr, static_cast<uint16_t>(kFormatStringId / 16 + 1), strings.data(),
         static_cast<uint32_t>(strings.size())},
        {nullptr, 10, "DBUTILBLOB", 0, kBlobBytes, sizeof kBlobBytes},
        {nullptr, 10, "DBUTILEMPTY", 0, kEmptyBytes, 0},
    };
    static const bool registered =
        gx::RegisterModuleResources(reinterpret_cast<const void*>(&RegisterTestResources), entries,
                                    std::size(entries), "filterutil_test");
    ASSERT_TRUE(registered);
}

class FilterUtilTest : public HostTest {
protected:
    // A failed ASSERT leaves only RegisterTestResources, but as a fatal failure during SetUp it
    // also keeps the test body from running.
    void SetUp() override {
        HostTest::SetUp();
        RegisterTestResources();
    }
};

TEST_F(FilterUtilTest, LoadResString) {
    CString text("stale");
    // The result is the length in characters: "Cancelled by user" has 17.
    EXPECT_EQ(LoadResString(IDS_FILTER_ERR_CANCELLED, text), 17);
    EXPECT_EQ(text, CString("Cancelled by user"));

    EXPECT_EQ(LoadResString(kMissingStringId, text), 0);
    EXPECT_TRUE(text.IsEmpty());
    text = "stale";
    // An empty string and a missing one give the same answer, 0 and a cleared text.
    EXPECT_EQ(LoadResString(kEmptyStringId, text), 0);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(FilterUtilTest, FormatStringIdAndFormatString) {
    CString text("stale");
    FormatStringId(text, kFormatStringId, "Layer 7", 42);
    EXPECT_EQ(text, CString("Layer 7 has 42 items"));

    text = "stale";
    FormatStringId(text, kMissingStringId, "unused", 1);
    EXPECT_TRUE(text.IsEmpty());
    text = "stale";
    FormatStringId(text, kEmptyStringId);
    EXPECT_TRUE(text.IsEmpty());

    FormatString(text, "%-5s|%04d|%x|%lu", "ab", 7, 255u, 12ul);
    EXPECT_EQ(text, CString("ab   |0007|ff|12"));
    // The formatter has no floating point and stops at 1023 characters.
    FormatString(text, "%f %s", "x");
    EXPECT_EQ(text, CString("%f x"));
    std::string longText(2000, 'a');
    FormatString(text, "%s", longText.c_str());
    EXPECT_EQ(text.GetLength(), 1023);
}

TEST_F(FilterUtilTest, WritePrivateProfileIntRoundTrip) {
    std::string ini = (home_ / "options.ini").string();
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign is applied.
    for (int value : {0, 17, -42, 2147483647, -2147483647 - 1}) {
        EXPECT_TRUE(WritePrivateProfileInt("Section", "Key", value, ini.c_str()));
        char text[32] = {};
        dbGetPrivateProfileString("Section", "Key", "", text, sizeof text, ini.c_str());
        EXPECT_EQ(std::string(text), std::to_string(value));
        // The default 99 is none of the values tried, so a key that was not found cannot pass for
        // a good read.
        EXPECT_EQ(static_cast<int>(dbGetPrivateProfileInt("Section", "Key", 99, ini.c_str())), value);
    }
    // The host's failure comes back as it is.
    std::string nowhere = (home_ / "missing" / "options.ini").string();
    EXPECT_FALSE(WritePrivateProfileInt("Section", "Key", 1, nowhere.c_str()));
}

// The result is the base, cut to the maximum less 5 and to 26 characters, then an underscore and
// the first free number. "LayerOfWalls" with maximum 10 becomes "Layer", and as Layer_0 exists the
// answer is Layer_1. Getting Layer_1 twice shows that the call only proposes a name and adds no
// entry.
TEST_F(FilterUtilTest, UniqueTableEntryName) {
    DrawingStruct* drawing = HostDrawingNew(app_);
    TableStruct* layers = LayerGetHandle(drawing);
    LayerNew(drawing, "Layer_0", 1, 0, 0, 0, 1);

    CString name("unchanged");
    // Maximum length 10 cuts the base to 5 characters.
    EXPECT_EQ(UniqueTableEntryName(layers, "Layer", 10, name), 1);
    EXPECT_EQ(name, CString("Layer_1"));
    EXPECT_EQ(UniqueTableEntryName(layers, "LayerOfWalls", 10, name), 1);
    EXPECT_EQ(name, CString("Layer_1"));
    EXPECT_EQ(UniqueTableEntryName(layers, "Walls", 10, name), 1);
    EXPECT_EQ(name, CString("Walls_0"));
    // At most 26 characters of the base.
    EXPECT_EQ(UniqueTableEntryName(layers, "abcdefghijklmnopqrstuvwxyz0123", 64, name), 1);
    EXPECT_EQ(name, CString("abcdefghijklmnopqrstuvwxyz_0"));
    // A maximum below 5 leaves no room for the base at all.
    EXPECT_EQ(UniqueTableEntryName(layers, "Layer", 3, name), 1);
    EXPECT_EQ(name, CString("_0"));

    // The application's font table.
    HostRegisterFont(app_, "Face_0", HostFontMetrics{0.8, 0.2, 0.7, 0, 0});
    EXPECT_EQ(UniqueAppTableEntryName(APP_TABLE_FONTS, "Face", 32, name), 1);
    EXPECT_EQ(name, CString("Face_1"));
    HostDrawingClose(&drawing);
}

// A vector of no usable length has no direction, and the expected answer is then -1, the same as
// for opposite vectors.
TEST(FilterUtil, CosAngle2D) {
    struct Case {
        double a0x, a0y, a1x, a1y, b0x, b0y, b1x, b1y, expected;
    } cases[] = {
        {0, 0, 1, 0, 5, 5, 7, 5, 1.0},            // parallel
        {0, 0, 1, 0, 5, 5, 3, 5, -1.0},           // opposite
        {0, 0, 2, 5, 1, 1, -3, -9, -1.0},         // opposite, where rounding leaves |cos| above 1
        {0, 0, 1, 2, 0, 0, 3, 6, 1.0},            // parallel at an odd angle
        {0, 0, 1, 0, 0, 0, 0, 3, 0.0},            // perpendicular
        {0, 0, 1, 1, 0, 0, 1, 0, std::sqrt(0.5)}, // 45 degrees
        {1, 1, 1, 1, 0, 0, 1, 0, -1.0},           // zero-length A
        {0, 0, 1, 0, 2, 2, 2 + 5e-8, 2, -1.0},    // B at most 1e-7 long
    };
    for (const Case& c : cases) {
        VertexStruct* a0 = VertexNewEx(c.a0x, c.a0y, 3.0);
        VertexStruct* a1 = VertexNewEx(c.a1x, c.a1y, -9.0); // z plays no part
        VertexStruct* b0 = VertexNewEx(c.b0x, c.b0y, 0.0);
        VertexStruct* b1 = VertexNewEx(c.b1x, c.b1y, 100.0);
        const double cosine = CosAngle2D(a0, a1, b0, b1);
        EXPECT_NEAR(cosine, c.expected, 1e-12);
        // This bound has no tolerance, unlike the check above: a cosine even one rounding step
        // beyond 1 is outside the domain of acos.
        EXPECT_LE(std::fabs(cosine), 1.0) << "acos would give NaN"; // callers take acos of it
        for (VertexStruct** v : {&a0, &a1, &b0, &b1})
            VertexDispose(v);
    }
}

// Failed loads come first, on a block that holds nothing yet. A resource that exists with zero
// bytes counts as a failure, like a missing name or a name under another type.
TEST_F(FilterUtilTest, ResourceBlockLoadsAndWritesRawData) {
    CResourceBlock block;
    EXPECT_EQ(block.GetSize(), 0u);
    EXPECT_EQ(block.GetData(), nullptr);
    EXPECT_EQ(block.Load("DBUTILMISSING"), 0);
    EXPECT_EQ(block.Load("DBUTILEMPTY"), 0);
    EXPECT_EQ(block.Load("DBUTILBLOB", RT_STRING), 0); // another type

    // Asserts rather than expects, because the lines below read through the returned pointer.
    ASSERT_EQ(block.Load("DBUTILBLOB"), 1);
    ASSERT_EQ(block.GetSize(), sizeof kBlobBytes);
    EXPECT_EQ(std::memcmp(block.GetData(), kBlobBytes, sizeof kBlobBytes), 0);
    // The argument is a byte offset: 6 reaches the 0xFF of the eight bytes, and 8, equal to the
    // size, is already outside.
    EXPECT_EQ(*block.GetData(6), 0xFF);
    EXPECT_EQ(block.GetData(8), nullptr); // past the end

    // Either separator; the bytes arrive unchanged.
    std::string path = home_.string() + "\\blob.bin";
    EXPECT_EQ(block.WriteToFile(path.c_str()), 1);
    // Binary mode and the explicit length below matter, since the data contains a zero byte and
    // must be compared without any translation.
    std::ifstream in(home_ / "blob.bin", std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, std::string(reinterpret_cast<const char*>(kBlobBytes), sizeof kBlobBytes));

    EXPECT_EQ(block.WriteToFile((home_ / "no" / "such" / "folder" / "x.bin").string().c_str()), 0);

    // From the language resource module, which without a language library is the module itself.
    CResourceBlock fromLanguage(RT_RCDATA, 1);
    EXPECT_EQ(fromLanguage.Load("DBUTILBLOB"), 1);
}

} // namespace
