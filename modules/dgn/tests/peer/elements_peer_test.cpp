// GDAL reads what we write: a 2D and a 3D file of the seed's records, a colour table and one
// element of each basic type, listed by ogrinfo with their fields, style and coordinates.
#include "dgntest.h"
#include "peer/ogrinfo.h"

#include "v7/isffattrib.h"
#include "v7/isffbasic.h"
#include "v7/isfftables.h"

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace elements_peer_test {

using namespace dgntest;

// Coordinates are compared within 1 / kUor, which is 0.0001 of a master unit, or one unit of
// resolution. The line's x of -4.0001 is -40001 units, so it needs the full resolution to come
// back.
constexpr double kUor = 10000; // the seeds' units of resolution per master unit

// The process id keeps test runs at the same time apart. Within one run the same name gives the
// same path.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()) + ".dgn"))
        .string();
}

// The colour the file's table gives colour index c (0..254; the background comes first and
// readers keep it apart).
COLORREF TableColor(int c) {
    // The mask wraps each product into a byte: index 7 gives 259, 637 and 91, so RGB(3, 125, 91).
    // The factors are odd, so no two indexes share a colour.
    return RGB((c * 37) & 0xFF, (c * 91) & 0xFF, (c * 13) & 0xFF);
}

// The seed's records (without its end word).
void WriteSeedRecords(CIsffOutStream& out, int is3D) {
    CIsffStream seed;
    // OpenSeed takes the opposite flag: nonzero asks for the 2D seed.
    ASSERT_EQ(seed.OpenSeed(!is3D), 1);
    for (;;) {
        const CRecHeader& header = seed.ReadRecordHeader();
        // Stopping before the end word is copied leaves the output open for more elements; the
        // caller ends it with WriteTermination.
        if (header.GetHeaderWord() == 0xFFFF) break;
        // The header is already consumed from the seed, so the record is built from it and Read
        // fetches the rest before Write copies it.
        CIsffUnknown record(header);
        record.Read(seed);
        record.Write(out);
    }
}

void WriteColorTable(CIsffOutStream& out) {
    CIsffColorMap map(RGB(0, 0, 0));
    map.Write(out);
    // The 255 entries follow directly on what map.Write put out, as red, green and blue bytes. The
    // second word and the 64-byte comment must come after them.
    for (int c = 0; c < 255; ++c) {
        out.WriteByte(GetRValue(TableColor(c)));
        out.WriteByte(GetGValue(TableColor(c)));
        out.WriteByte(GetBValue(TableColor(c)));
    }
    out.WriteWord(map.m_secondWord);
    out.WriteFixedString(map.GetComment(), 64);
}

// Returns the element under its own type, so that Write can be chained. Callers pass colour,
// weight, style, the order of Expected, while SetSymbology takes them reversed.
template <class T>
T& Styled(T& element, int level, int color, int weight, int style) {
    element.SetLevel(level);
    element.SetSymbology(style, weight, color);
    return element;
}

// Numbers are x, y, z triples even for the 2D file, where the check skips z; a text gives just x
// and y. A null text is not compared.
struct Expected {
    int type;
    int level, color, weight, style;
    std::vector<double> numbers; // empty: not compared
    const char* text;
};

// Entries of expected are pushed in the order the elements are written, since they are matched to
// GDAL's features by index. The seed records and the colour table must add no feature, or the
// counts differ.
void WriteAndCheck(int is3D) {
    SCOPED_TRACE(is3D ? "3D" : "2D");
    const std::string path = TempPath(is3D ? "dgn_peer3d" : "dgn_peer2d");
    std::vector<Expected> expected;
    {
        // The stream lives in its own block, so it is destroyed before ogrinfo opens the file.
        CIsffOutStream out(path.c_str());
        out.Set3D(is3D);
        out.SetUorFactor(kUor);
        WriteSeedRecords(out, is3D);
        WriteColorTable(out);

        CIsffLine line;
        line.SetStartPoint(CVertex(1.25, 2.5, 3));
        line.SetEndPoint(CVertex(-4.0001, 5.75, 6));
        Styled(line, 5, 3, 2, 1).Write(out);
        expected.push_back({3, 5, 3, 2, 1, {1.25, 2.5, 3, -4.0001, 5.75, 6}, nullptr});

        CIsffShape lineString(4, 3);
        for (int i = 0; i < 3; ++i)
            lineString.SetVertex(i, CVertex(i * 1.5, i * i * 0.1, i));
        Styled(lineString, 6, 4, 3, 2).Write(out);
        expected.push_back({4, 6, 4, 3, 2, {0, 0, 0, 1.5, 0.1, 1, 3, 0.4, 2}, nullptr});

        CIsffShape shape(6, 5);
        // Four corners take five vertices, as the first is repeated to close the shape.
        const double square[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
        for (int i = 0; i < 5; ++i)
            shape.SetVertex(i, CVertex(square[i][0], square[i][1], 0));
        auto* fill = new CFillAttrib;
        // Fill colour 7 differs from the outline's 9, so the brush check at the end can't pass on
        // the outline's colour.
        fill->SetFillColor(7);
        shape.AddLinkage(fill);
        Styled(shape, 7, 9, 1, 0).Write(out);
        std::vector<double> squareNumbers;
        for (auto& p : square)
            squareNumbers.insert(squareNumbers.end(), {p[0], p[1], 0});
        expected.push_back({6, 7, 9, 1, 0, squareNumbers, nullptr});

        CIsffShape curve(11, 6);
        for (int i = 0; i < 6; ++i)
            curve.SetVertex(i, CVertex(i, std::sin(i), 0));
        Styled(curve, 8, 10, 0, 0).Write(out);
        // With no numbers given, only the type, level and symbology are compared.
        expected.push_back({11, 8, 10, 0, 0, {}, nullptr});

        CIsffArc ellipse(15);
        ellipse.SetEllipse(CVertex(20, 20, 0), 4, 2, 0);
        Styled(ellipse, 9, 11, 4, 3).Write(out);
        expected.push_back({15, 9, 11, 4, 3, {}, nullptr});

        CIsffArc arc(16);
        arc.SetArc(CVertex(30, 30, 0), 5, 5, 0, 1.5707963267948966, 0, FALSE);
        Styled(arc, 10, 12, 5, 4).Write(out);
        expected.push_back({16, 10, 12, 5, 4, {}, nullptr});

        CIsffText text;
        text.SetText("ABC");
        text.SetHeightMultiplier(0.5);
        text.SetLengthMultiplier(0.5);
        text.SetOrigin(CVertex(7.5, 8.25, 0));
        Styled(text, 11, 13, 1, 0).Write(out);
        expected.push_back({17, 11, 13, 1, 0, {7.5, 8.25}, "ABC"});

        out.WriteTermination();
        out.Flush();
    }

    ogrinfo::Listing listing = ogrinfo::Run(path);
    EXPECT_EQ(listing.errors.find("ERROR"), std::string::npos) << listing.errors;
    EXPECT_EQ(listing.errors.find("Warning"), std::string::npos) << listing.errors;
    // This must stop the function on a mismatch, because the code below indexes features by
    // position.
    ASSERT_EQ(listing.features.size(), expected.size()) << listing.output;
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const ogrinfo::Feature& f = listing.features[i];
        SCOPED_TRACE(testing::Message() << "type " << e.type << ": " << f.geometry);
        EXPECT_EQ(f.Int("Type"), e.type);
        EXPECT_EQ(f.Int("Level"), e.level);
        EXPECT_EQ(f.Int("ColorIndex"), e.color);
        EXPECT_EQ(f.Int("Weight"), e.weight);
        EXPECT_EQ(f.Int("Style"), e.style);
        if (e.text) {
            EXPECT_EQ(f.fields.at("Text"), e.text);
        }
        if (!e.numbers.empty()) {
            std::vector<double> got = f.Numbers();
            if (e.text) {
                // A text's geometry is its origin.
                ASSERT_GE(got.size(), 2u);
                EXPECT_NEAR(got[0], e.numbers[0], 1 / kUor);
                EXPECT_NEAR(got[1], e.numbers[1], 1 / kUor);
            } else {
                // Points are listed as triples; a 2D file has no z.
                const size_t points = e.numbers.size() / 3, per = is3D ? 3 : 2;
                // The line string's 9 numbers are 3 points, so 9 values are due in 3D and 6 in 2D.
                // The expected side still steps by 3.
                ASSERT_EQ(got.size(), points * per);
                for (size_t p = 0; p < points; ++p)
                    for (size_t a = 0; a < per; ++a)
                        EXPECT_NEAR(got[p * per + a], e.numbers[p * 3 + a], 1 / kUor) << p << "," << a;
            }
        }
    }
    // The fill linkage gives the shape a brush of its colour from the file's table.
    char brush[32];
    COLORREF fc = TableColor(7);
    // The closing parenthesis is left out so that further brush parameters may follow. Colour 7
    // gives BRUSH(fc:#037d5b.
    std::snprintf(brush, sizeof brush, "BRUSH(fc:#%02x%02x%02x", GetRValue(fc), GetGValue(fc), GetBValue(fc));
    EXPECT_NE(listing.features[2].style.find(brush), std::string::npos) << listing.features[2].style;
    std::remove(path.c_str());
}

TEST(GdalReadsOurElements, BasicElementsIn2DAnd3D) {
    // The macro skips or fails by returning from the function it stands in, so it belongs in the
    // test body, not in a helper.
    REQUIRE_OGRINFO();
    WriteAndCheck(0);
    WriteAndCheck(1);
}

TEST(GdalReadsOurElements, EachSeedAloneOpensWithNoFeature) {
    REQUIRE_OGRINFO();
    for (int is3D : {0, 1}) {
        const std::string path = TempPath("dgn_seed");
        {
            CIsffOutStream out(path.c_str());
            WriteSeedRecords(out, is3D);
            out.WriteTermination();
        }
        ogrinfo::Listing listing = ogrinfo::Run(path);
        // Stricter than the check above: any message at all fails.
        EXPECT_TRUE(listing.errors.empty()) << listing.errors;
        // The layer line shows that the file was opened, so an empty feature list can't merely
        // mean a failed read.
        EXPECT_NE(listing.output.find("Layer name: elements"), std::string::npos) << listing.output;
        EXPECT_TRUE(listing.features.empty()) << listing.output;
        std::remove(path.c_str());
    }
}

} // namespace elements_peer_test
