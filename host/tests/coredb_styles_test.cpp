/*
 * Checks the line-style and brush-style tables of a drawing, and the reader that turns a .bmp file
 * into a packed DIB block for a bitmap brush. Styles are made in a table by name and addressed by
 * the id that comes back, with 0 meaning refusal. Hatch patterns and bitmap blocks pass to the
 * style when they are handed over, whether or not the call succeeds. The bitmap tests build their
 * files in memory with BmpFile, write them under the fixture's home directory and compare the
 * block with the bytes that went in.
 */
#include "coredb_fixture.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace {

using StylesTest = DrawingTest;

TEST_F(StylesTest, LineStylePatternRoundTripWithinTheBuffer) {
    TableStruct* t = LineStyleGetHandle(d_);
    const double pattern[] = {1.25, -0.25, 0.25, -0.25, 0.0, -0.5};
    LONG id = LineStyleNew(t, "Centre", 0, 1, 6, pattern);
    ASSERT_NE(id, 0);
    EXPECT_EQ(LineStyleGetDLItems(t, id), 6);
    double buf[32];
    // Without a limit argument the whole pattern is written, so the buffer must have room for all
    // LineStyleGetDLItems entries, six here.
    ASSERT_EQ(LineStyleGetPattern(t, id, buf), 6);
    EXPECT_EQ(std::vector<double>(buf, buf + 6), std::vector<double>(pattern, pattern + 6));

    // A smaller buffer gets only what fits; the slot after it is untouched.
    double small[4] = {9, 9, 9, 9};
    // The return value is the number of entries written, 3, and not the full length of 6.
    EXPECT_EQ(LineStyleGetPattern(t, id, small, 3), 3);
    EXPECT_EQ(small[2], 0.25);
    EXPECT_EQ(small[3], 9);

    // A solid line has no dash items, so it gives the same 0 as an unknown id.
    EXPECT_EQ(LineStyleGetDLItems(t, HOST_LINESTYLE_SOLID), 0);
    EXPECT_EQ(LineStyleGetDLItems(t, 999), 0);
    EXPECT_EQ(LineStyleGetPattern(t, 999, buf), 0);
    EXPECT_EQ(LineStyleGetPattern(t, id, nullptr), 0);
    EXPECT_EQ(LineStyleGetDLItems(BlocksFromDrawing(d_), id), 0); // not a line-style table
}

TEST_F(StylesTest, BrushStyleKindsAndFlags) {
    TableStruct* t = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
    LONG hatch = BrushStyleNew(t, "Brick", BRUSH_KIND_HATCH);
    LONG bitmap = BrushStyleNew(t, "Dots(ff0010)", BRUSH_KIND_BITMAP);
    ASSERT_NE(hatch, 0);
    ASSERT_NE(bitmap, 0);
    // A hatch has both low flag bits set; a bitmap brush must not have both, which is how the two
    // kinds are told apart.
    EXPECT_EQ(BrushStyleGetFlags(t, hatch) & 3, 3u);
    EXPECT_NE(BrushStyleGetFlags(t, bitmap) & 3, 3u);
    // Entry 1 is there without being added by the test, and it is the solid brush.
    EXPECT_EQ(BrushStyleGetFlags(t, 1), BRUSH_FLAG_SOLID);
    EXPECT_EQ(BrushStyleGetID(t, "Brick"), hatch);

    EXPECT_EQ(BrushStyleNew(t, "Brick", BRUSH_KIND_HATCH), 0); // taken
    // Read straight after the refused call, before another call can replace the result.
    EXPECT_NE(DBAPIResult(), 0);
    // An empty name, a kind outside the known ones and a table of another type are each refused
    // with id 0.
    EXPECT_EQ(BrushStyleNew(t, "", BRUSH_KIND_HATCH), 0);
    EXPECT_EQ(BrushStyleNew(t, "Odd", 7), 0);
    EXPECT_EQ(BrushStyleNew(LineStyleGetHandle(d_), "Brick2", BRUSH_KIND_HATCH), 0);
}

TEST_F(StylesTest, HatchPatternsAddedLastToFirstWalkInOrder) {
    TableStruct* t = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
    LONG id = BrushStyleNew(t, "Cross", BRUSH_KIND_HATCH);
    const double dashes[] = {0.5, -0.25};
    // Three lines added third, second, first.
    for (int line = 3; line >= 1; --line)
        ASSERT_TRUE(BrushStyleAddPattern(
            t, id,
            BrushPatternNew(0.1 * line, line, 2.0 * line, 0.5, 0.125 * line, line == 2 ? 2 : 0, dashes)));

    HostPosition pos = 0;
    int line = 1;
    for (BrushPatternStruct* p = BrushStyleGetFirstPattern(t, id, &pos); p;
         p = BrushStyleGetNextPattern(t, id, &pos), ++line) {
        double angle, x, y, shift, spacing;
        // Starts at -1 so that the 0 expected for an undashed line must really have been written.
        int count = -1;
        const double* values = nullptr;
        ASSERT_TRUE(BrushPatternGetData(p, &angle, &x, &y, &shift, &spacing, &count, &values));
        // Multiples of 0.1 have no exact binary form, so the angle is compared with a small
        // tolerance. The other values are exact and are compared with plain equality.
        EXPECT_DOUBLE_EQ(angle, 0.1 * line);
        EXPECT_EQ(x, line);
        EXPECT_EQ(y, 2.0 * line);
        EXPECT_EQ(shift, 0.5);
        EXPECT_EQ(spacing, 0.125 * line);
        if (line == 2) {
            ASSERT_EQ(count, 2);
            EXPECT_EQ(values[1], -0.25);
        } else {
            EXPECT_EQ(count, 0);
        }
    }
    // Three patterns leave the counter at 4. Without this check a walk that ended early would pass
    // unnoticed.
    EXPECT_EQ(line, 4);
    // The style's own cursor serves a null position.
    EXPECT_NE(BrushStyleGetFirstPattern(t, id), nullptr);
    EXPECT_NE(BrushStyleGetNextPattern(t, id), nullptr);
}

TEST_F(StylesTest, PatternsAndBitmapsAreTakenOverEvenWhenRefused) {
    TableStruct* t = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
    // A dash count of 2 with no array, or a negative count, makes no pattern at all.
    EXPECT_EQ(BrushPatternNew(0, 0, 0, 0, 1, 2, nullptr), nullptr);
    EXPECT_EQ(BrushPatternNew(0, 0, 0, 0, 1, -1, nullptr), nullptr);
    // Refused patterns and blocks are freed by the host (the leak checker sees to it).
    EXPECT_EQ(BrushStyleAddPattern(t, 999, BrushPatternNew(0, 0, 0, 0, 1, 0, nullptr)), 0);
    EXPECT_EQ(BrushStyleSetBitmapData(t, 999, DBAPINewEx(16)), 0);
    BrushPatternStruct* unused = BrushPatternNew(0, 0, 0, 0, 1, 0, nullptr);
    BrushPatternDispose(&unused);
    // Disposing takes the address of the pointer and clears it, so the caller is not left holding
    // a freed pattern.
    EXPECT_EQ(unused, nullptr);

    LONG id = BrushStyleNew(t, "Pic", BRUSH_KIND_BITMAP);
    void* first = DBAPINewEx(8);
    ASSERT_TRUE(BrushStyleSetBitmapData(t, id, first));
    // Replacing a block frees the old one. When old and new are the same, freeing would leave the
    // style with a dead pointer.
    ASSERT_TRUE(BrushStyleSetBitmapData(t, id, first)); // the same block again stays
    void* second = DBAPINewEx(24);
    ASSERT_TRUE(BrushStyleSetBitmapData(t, id, second)); // the first is freed
    auto* data = static_cast<BrushStyleData*>(TableEntryGetData(t, id));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->bitmap, second);
    EXPECT_EQ(data->flags, BRUSH_FLAG_BITMAP);
}

// A .bmp file: file header, information header, colour table, rows padded to 4 bytes.
std::vector<BYTE> BmpFile(int width, int height, int bits, int gap = 0) {
    // Rows are rounded up to whole 32-bit words. Five pixels take 4 bytes at 1 bit, 8 bytes at 8
    // bits and 16 bytes at 24 bits.
    const int stride = (width * bits + 31) / 32 * 4;
    const int colours = bits <= 8 ? 1 << bits : 0;
    // The pixels start after the 14-byte file header, the 40-byte information header, the colour
    // table and the gap. At 8 bits with a gap of 6 that is 54 + 1024 + 6 = 1084.
    const int offset = 14 + 40 + colours * 4 + gap;
    std::vector<BYTE> f(static_cast<size_t>(offset + stride * height));
    // Writes little-endian byte by byte, because fields such as the one at offset 2 are not
    // aligned for a 32-bit store.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<uint32_t>(f.size()));
    put32(10, static_cast<uint32_t>(offset));
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    // One plane. Fields not set here stay zero, among them compression at 30 and the colour count
    // at 46, where zero means the full table for the bit depth.
    f[26] = 1;
    f[28] = static_cast<BYTE>(bits);
    for (int i = 0; i < colours * 4; ++i)
        f[54 + i] = static_cast<BYTE>(0x40 + i);
    // Each byte follows from its position, so pixels copied from the wrong offset would not match.
    for (size_t i = static_cast<size_t>(offset); i < f.size(); ++i)
        f[i] = static_cast<BYTE>(i * 7);
    return f;
}

class BmpFileTest : public StylesTest {
protected:
    std::string Write(const std::vector<BYTE>& bytes, const char* name = "brush.bmp") {
        std::string path = home_ + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned. Writing again under the same name replaces the contents.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

TEST_F(BmpFileTest, ReadsAPackedDibWithoutTheFileHeader) {
    for (int bits : {1, 8, 24}) {
        SCOPED_TRACE(bits);
        // A gap between the colour table and the pixels is dropped from the packed DIB.
        std::vector<BYTE> file = BmpFile(5, 3, bits, bits == 8 ? 6 : 0);
        auto* block = static_cast<BYTE*>(CreateMemBlockFromFileBMP(Write(file).c_str()));
        ASSERT_NE(block, nullptr);
        const size_t colours = bits <= 8 ? (size_t(1) << bits) * 4 : 0;
        const size_t stride = (5 * bits + 31) / 32 * 4;
        // For 8 bits this is 40 + 1024 + 24 = 1088: the file header and the gap are both gone.
        ASSERT_EQ(DBAPIGetSize(block), 40 + colours + stride * 3);
        EXPECT_EQ(std::memcmp(block, file.data() + 14, 40 + colours), 0);
        // Counted back from the end of the file, which finds the pixels whatever the gap.
        const size_t pixels = file.size() - stride * 3;
        EXPECT_EQ(std::memcmp(block + 40 + colours, file.data() + pixels, stride * 3), 0);
        DBAPIDisposeEx(block);
    }
}

TEST_F(BmpFileTest, BackslashPathsAndBrushStyleRecord) {
    std::string path = Write(BmpFile(2, 2, 24));
    for (char& c : path)
        if (c == '/') c = '\\';
    void* block = CreateMemBlockFromFileBMP(path.c_str());
    ASSERT_NE(block, nullptr);
    TableStruct* t = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
    LONG id = BrushStyleNew(t, "File", BRUSH_KIND_BITMAP);
    // The caller stores the block in the record's second word; the style frees it with the drawing.
    static_cast<BrushStyleData*>(TableEntryGetData(t, id))->bitmap = block;
}

TEST_F(BmpFileTest, MalformedFilesGiveNull) {
    // A valid file of 54 + 1024 + 16 = 1094 bytes. Each case below breaks one thing in a copy of
    // it, so each refusal has a single cause.
    std::vector<BYTE> good = BmpFile(4, 4, 8);
    std::vector<std::pair<const char*, std::vector<BYTE>>> cases;
    cases.push_back({"truncated pixels", {good.begin(), good.end() - 1}});
    cases.push_back({"header only", {good.begin(), good.begin() + 20}});
    auto magic = good;
    magic[0] = 'X';
    cases.push_back({"magic", magic});
    auto offset = good;
    // The low two bytes of the pixel offset become 0xFFFF, or 65535, far beyond the 1094 bytes of
    // the file.
    offset[10] = 0xFF;
    offset[11] = 0xFF;
    cases.push_back({"pixels past the end", offset});
    auto inside = good;
    inside[10] = 20; // pixels would overlap the colour table
    inside[11] = 0;
    cases.push_back({"pixels inside the header", inside});
    auto bits = good;
    bits[28] = 3;
    cases.push_back({"bit count", bits});
    auto compressed = good;
    compressed[30] = 1;
    cases.push_back({"compressed", compressed});
    auto colours = good;
    colours[46] = 0x01; // 257 colours for 8 bits
    colours[47] = 0x01;
    cases.push_back({"colour count", colours});
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // All cases are written to the same file in turn. The expected null also means there is no
        // block to dispose of.
        EXPECT_EQ(CreateMemBlockFromFileBMP(Write(bytes).c_str()), nullptr);
    }
    EXPECT_EQ(CreateMemBlockFromFileBMP((home_ + "/missing.bmp").c_str()), nullptr);
    EXPECT_EQ(CreateMemBlockFromFileBMP(nullptr), nullptr);
}

} // namespace
