// Multilines as MLINEs: the vertex data (miters, per-line parameters with their breaks), closed
// multilines, the profile shared as one MLINESTYLE, the line types and colours of its elements, caps,
// fill, the limits of the line count, degenerate vertices, and the style dictionary at the end.
#include "bridgefixture.h"

#include "bridge/br2adwrapper.h"
#include "bridge/br2errors.h"
#include "bridge/br2mline.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace bridge_multilines_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;
using Dgn8::MultiLineValues;
using Dgn8::Point3D;

using BridgeMultilines = Bridge;

// Builds multilines in a Dgn8 design, converts them through the bridge and reads the resulting
// MLINEs and their styles back out of the toolkit's database. Mlines gathers each MLINE with the
// style it refers to, and Vertices decodes the packed vertex data of one body into frames and
// parameters a test can compare. Each test keeps its converted database in scope while it does so.
// Refusals are seen through a RecordingTuner, since a refused multiline leaves the conversion's
// own code at 0. The last test also drives CMLStyles directly, to reach a style dictionary emptied
// by hand.
constexpr double kPi = std::numbers::pi;

// The two lines lie half a unit to either side of the vertices, already in the descending order a
// style keeps, so line i here is also element i of the MLINE. Tests that need other values change
// the returned struct.
MultiLineValues TwoLines(std::initializer_list<Point3D> vertices) {
    MultiLineValues values;
    values.lines = {{0.5, 0, 0, 0, 0}, {-0.5, 0, 0, 0, 0}};
    values.vertices = vertices;
    return values;
}

// One vertex of an MLINE's buffer: its frame and each line's parameters.
struct Vertex {
    double at[3], direction[3], miter[3];
    std::vector<std::vector<double>> parameters;
};

// The buffer is one unbroken stream with no offsets in it, so the reads must follow its layout
// exactly: three vectors per vertex, then for each line a 16-bit count, that many doubles and a
// 16-bit fill count. One field skipped or missized would shift all that follows.
std::vector<Vertex> Vertices(const TkMlineBody& m) {
    std::vector<Vertex> out;
    TkDataReader* r = TkOpenDataBufferForReading(m.data);
    for (int v = 0; v < m.vertexCount; ++v) {
        Vertex vertex{};
        TkReadData(r, vertex.at, sizeof vertex.at);
        TkReadData(r, vertex.direction, sizeof vertex.direction);
        TkReadData(r, vertex.miter, sizeof vertex.miter);
        for (int line = 0; line < m.lineCount; ++line) {
            int16_t count = 0, fills = 0;
            TkReadData(r, &count, sizeof count);
            std::vector<double> values(static_cast<size_t>(count));
            TkReadData(r, values.data(), values.size() * sizeof(double));
            TkReadData(r, &fills, sizeof fills);
            // No fill parameters are read here, so the count has to be 0 for the next line's data
            // to start where the reader stands.
            EXPECT_EQ(fills, 0);
            vertex.parameters.push_back(values);
        }
        out.push_back(vertex);
    }
    TkCloseDataBuffer(r);
    return out;
}

struct Mline {
    TkEntityHeader header;
    TkMlineBody body;
    TkMlineStyle style;
};

// The style is looked up by the handle in the body, so two MLINEs sharing a style each get a copy
// of it; compare body.style to tell sharing from equality.
std::vector<Mline> Mlines(TkDatabase* db) {
    std::vector<Mline> out;
    for (const Entity& e : EntitiesOfKind(db, TK_MLINE)) {
        Mline m{e.header, e.body->mline, {}};
        EXPECT_TRUE(TkGetMlineStyle(db, m.body.style, &m.style));
        out.push_back(m);
    }
    return out;
}

TEST_F(BridgeMultilines, VerticesCarryTheirMitersAndEachLineItsParameters) {
    DesignBuilder b;
    MultiLineValues values = TwoLines({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    // The outer list runs by vertex, so only the corner has a break. Of its values, 2 is where the
    // gap starts and 3 is its length: the expected parameters below are 2 - t and 2 + 3 - t.
    values.breaks = {{}, {{1, 2, 3}}};
    b.Flat().MultiLine(values);
    auto converted = Convert(b);
    ASSERT_EQ(converted->code, 0u);
    const std::vector<Mline> lines = Mlines(converted->db);
    ASSERT_EQ(lines.size(), 1u);
    const TkMlineBody& m = lines[0].body;
    EXPECT_EQ(m.justification, 1);
    EXPECT_EQ(m.flags, 0);
    EXPECT_EQ(m.vertexCount, 3);
    EXPECT_EQ(m.lineCount, 2);
    EXPECT_EQ(m.scale, 1);
    EXPECT_EQ(lines[0].header.lineTypeScale, 1);
    const std::vector<Vertex> v = Vertices(m);
    ASSERT_EQ(v.size(), 3u);
    // The start: a right-angled cap, the miter to the left of the segment.
    EXPECT_EQ(v[0].miter[1], 1);
    // An unbroken line has two parameters: its distance along the miter, here equal to the offset
    // as the miter is square to the segment, and the 0 at which it starts.
    EXPECT_EQ(v[0].parameters[0], (std::vector<double>{0.5, 0}));
    // The corner: the miter between both segments' left sides, the offsets stretched by 1/sin 45.
    const double s = std::sqrt(0.5);
    // The first segment runs along x with its left side (0, 1), the second along y with its left
    // side (-1, 0). Their sum (-1, 1), brought to length 1, is (-s, s).
    EXPECT_NEAR(v[1].miter[0], -s, 1e-12);
    EXPECT_NEAR(v[1].miter[1], s, 1e-12);
    // A vertex's direction is that of the segment leaving it, so the corner already points along
    // y.
    EXPECT_NEAR(v[1].direction[1], 1, 1e-12);
    // A break of line 0 at the corner: four parameters there, corrected by the miter's lean.
    ASSERT_EQ(v[1].parameters[0].size(), 4u);
    // The line's point at the corner is 0.5 / s = 0.7071 along the miter, which is (-0.5, 0.5)
    // from the vertex and so already 0.5 along the new segment. That is t = sqrt(0.5 - 0.25) =
    // 0.5, and the gap from 2 to 5 is stored as 1.5 to 4.5.
    const double t = std::sqrt(0.5 * 0.5 / 0.5 - 0.25);
    EXPECT_NEAR(v[1].parameters[0][0], 0.5 / s, 1e-12);
    EXPECT_NEAR(v[1].parameters[0][2], 2 - t, 1e-12);
    EXPECT_NEAR(v[1].parameters[0][3], 5 - t, 1e-12);
    EXPECT_EQ(v[1].parameters[1].size(), 2u);
    EXPECT_NEAR(v[2].at[1], 10, 1e-12);
    EXPECT_EQ(TkCheck(converted->db), 0u);
}

TEST_F(BridgeMultilines, AClosedMultilineDropsItsRepeatedVertexAndWrapsItsMiters) {
    DesignBuilder b;
    MultiLineValues values = TwoLines({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    values.closed = true;
    values.startAngle = 0.3; // a closed multiline's caps are right angles
    b.Flat().MultiLine(values);
    auto converted = Convert(b);
    const std::vector<Mline> lines = Mlines(converted->db);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].body.flags, 2);
    EXPECT_EQ(lines[0].body.vertexCount, 4);
    EXPECT_EQ(lines[0].style.startAngle, std::numbers::pi / 2);
    const std::vector<Vertex> v = Vertices(lines[0].body);
    ASSERT_EQ(v.size(), 4u);
    // The first vertex is a corner between the closing segment and the first.
    EXPECT_NEAR(v[0].miter[0], std::sqrt(0.5), 1e-12);
    // The closing segment runs down from (0, 10), so its left side is (1, 0); the first segment's
    // is (0, 1). An open multiline would have the plain (0, 1) here.
    EXPECT_NEAR(v[0].miter[1], std::sqrt(0.5), 1e-12);
    // The last vertex points back to the first, from (0, 10) down to (0, 0).
    EXPECT_NEAR(v[3].direction[1], -1, 1e-12);
}

TEST_F(BridgeMultilines, EqualProfilesShareAStyleWhoseLinesRunFromTheLargestOffset) {
    DesignBuilder b;
    b.Flat().TableLineStyle(10, "Bad/Name").TableLineStyle(11, "Good");
    MultiLineValues rising;
    // The offsets rise on purpose, against the order the style keeps. In each line the third value
    // is the colour and the last is the id of a line style from the table above.
    rising.lines = {{-1, 1, 1, 1, 10}, {0, 0, 0, 0, 0}, {1, 1, 3, 1, 11}};
    rising.vertices = {{0, 0, 0}, {5, 0, 0}};
    b.MultiLine(rising).MultiLine(rising);
    MultiLineValues other = rising;
    // 0.25 still lies between -1 and 1, so the order of the elements is unchanged and only the
    // value sets this profile apart.
    other.lines[1].offset = 0.25;
    b.MultiLine(other);
    auto converted = Convert(b);
    const std::vector<Mline> lines = Mlines(converted->db);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].body.style, lines[1].body.style);
    EXPECT_NE(lines[0].body.style, lines[2].body.style);
    // The number in the name counts styles made, not multilines: the second multiline reuses
    // Custom0, so the third gets Custom1.
    EXPECT_STREQ(lines[0].style.name, "Custom0");
    EXPECT_STREQ(lines[2].style.name, "Custom1");
    const TkMlineStyle& style = lines[0].style;
    ASSERT_EQ(style.elementCount, 3);
    EXPECT_EQ(style.elements[0].offset, 1);
    EXPECT_EQ(style.elements[1].offset, 0);
    EXPECT_EQ(style.elements[2].offset, -1);
    // The colours went with their lines; the line types name the right records although the
    // toolkit refused "Bad/Name", which is drawn CONTINUOUS.
    EXPECT_EQ(style.elements[0].color, BR2ColorMap().TranslateColor(3));
    EXPECT_EQ(style.elements[2].color, BR2ColorMap().TranslateColor(1));
    const std::vector<TkTableRecord> types = LineTypes(converted->db);
    // An element's line type is an index that leaves ByBlock and ByLayer out of the count, so both
    // are skipped whatever their place in the table. With ByBlock, ByLayer, Continuous and Good in
    // it, index 1 is Good. An index beyond the table gives "?", which matches no expected name.
    auto nameOf = [&](int index) -> std::string {
        int ordinary = 0;
        for (const TkTableRecord& t : types) {
            if (!strcasecmp(t.name, "ByBlock") || !strcasecmp(t.name, "ByLayer")) continue;
            if (ordinary++ == index) return t.name;
        }
        return "?";
    };
    EXPECT_EQ(nameOf(style.elements[0].lineType), "Good");
    EXPECT_EQ(nameOf(style.elements[2].lineType), "Continuous");
    // The parameters follow the style's element order.
    const std::vector<Vertex> v = Vertices(lines[0].body);
    // At a square start the first parameter is the offset itself, so 1 and then -1 show the vertex
    // data reordered along with the style. Without that, each line would be drawn with another
    // line's look.
    EXPECT_EQ(v[0].parameters[0][0], 1);
    EXPECT_EQ(v[0].parameters[2][0], -1);
}

TEST_F(BridgeMultilines, CapsFillAndTheirAngles) {
    DesignBuilder b;
    MultiLineValues values = TwoLines({{0, 0, 0}, {5, 0, 0}});
    values.startCap.shape[2] = 1; // the cap line
    values.endCap.shape[0] = 1;   // inner arcs
    values.endCap.shape[1] = 1;   // outer arcs
    values.startAngle = -kPi / 4;
    values.endAngle = kPi * 1.25;
    values.filled = true;
    values.fillColor = 3;
    b.Flat().MultiLine(values);
    auto converted = Convert(b);
    const std::vector<Mline> lines = Mlines(converted->db);
    ASSERT_EQ(lines.size(), 1u);
    const TkMlineStyle& style = lines[0].style;
    EXPECT_EQ(style.flags, 1 | 16 | 512 | 1024);
    EXPECT_EQ(style.fillColor, BR2ColorMap().TranslateColor(3));
    // Angles are brought into range by half turns, which leave the cap's line the same: -45
    // degrees becomes 135, and 225 becomes 45.
    EXPECT_NEAR(style.startAngle, 3 * kPi / 4, 1e-12);
    EXPECT_NEAR(style.endAngle, kPi / 4, 1e-12);
}

TEST_F(BridgeMultilines, DegenerateVerticesKeepEveryValueFinite) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    // A code of 0 means the multiline converts, any other is the error the tuner must be given.
    // Cases that leave out the normal and offset get an ordinary one. Both overflow cases start
    // from finite input: a turn nearly back on itself stretches offsets about 1000 times, taking
    // 1e308 past the largest double, and 1e308 - (-1e308) does so by itself.
    const struct {
        const char* name;
        std::vector<Point3D> vertices;
        double startAngle;
        uint32_t code;
        Dgn8::Vector3D normal = {0, 0, 1};
        double offset = 0.5;
    } cases[] = {
        {"a reversal", {{0, 0, 0}, {5, 0, 0}, {0, 0, 0}}, kPi / 2, 0},
        {"a cap along its segment", {{0, 0, 0}, {5, 0, 0}}, 0, 0},
        {"a cap of pi", {{0, 0, 0}, {5, 0, 0}}, kPi, 0},
        {"a segment of no length", {{0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {5, 5, 0}}, kPi / 2, 0},
        {"a leading segment of no length", {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}}, kPi / 2, 0},
        // The fuzz target's finding: a normal that is no number left the miters none either.
        {"a normal not finite", {{0, 0, 0}, {5, 0, 0}}, kPi / 2, 0, {kNan, 0, 1}},
        {"a normal of no length", {{0, 0, 0}, {5, 0, 0}}, kPi / 2, 0, {0, 0, 0}},
        {"offsets the miter overflows",
         {{0, 0, 0}, {5, 0, 0}, {0, 0.01, 0}},
         kPi / 2,
         br2::kInvalidData,
         {0, 0, 1},
         1e308},
        {"vertices whose segments overflow", {{-1e308, 0, 0}, {1e308, 0, 0}}, kPi / 2, br2::kInvalidData},
        {"vertices that all coincide", {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, kPi / 2, br2::kInvalidData},
        {"one vertex", {{1, 1, 0}}, kPi / 2, br2::kInvalidData},
    };
    for (const auto& c : cases) {
        DesignBuilder b;
        MultiLineValues values = TwoLines({});
        values.vertices = c.vertices;
        values.startAngle = c.startAngle;
        values.normal = c.normal;
        values.lines[0].offset = c.offset;
        b.Flat().MultiLine(values).Id(9);
        RecordingTuner tuner;
        auto converted = Convert(b, &tuner);
        // A refused multiline does not fail the model; the code stays 0 and only the tuner hears
        // of it.
        ASSERT_EQ(converted->code, 0u) << c.name;
        if (c.code) {
            ASSERT_EQ(tuner.errors.size(), 1u) << c.name;
            EXPECT_EQ(tuner.errors[0].first, static_cast<int>(c.code)) << c.name;
            EXPECT_TRUE(Mlines(converted->db).empty()) << c.name;
            continue;
        }
        EXPECT_TRUE(tuner.errors.empty()) << c.name;
        const std::vector<Mline> lines = Mlines(converted->db);
        ASSERT_EQ(lines.size(), 1u) << c.name;
        for (const Vertex& v : Vertices(lines[0].body)) {
            EXPECT_NEAR(std::hypot(v.direction[0], v.direction[1]), 1, 1e-12) << c.name;
            // Finite is not enough: the sine of kPi in doubles is about 1.2e-16, and 0.5 divided
            // by it is a finite 4e15. The limit of 1e9 catches such a stretch as well.
            for (const auto& p : v.parameters)
                EXPECT_TRUE(std::isfinite(p[0]) && std::fabs(p[0]) < 1e9) << c.name;
        }
        EXPECT_EQ(TkCheck(converted->db), 0u) << c.name;
    }
}

TEST_F(BridgeMultilines, FifteenLinesConvertAndSixteenAreRefused) {
    for (int count : {15, 16}) {
        DesignBuilder b;
        MultiLineValues values = TwoLines({{0, 0, 0}, {5, 0, 0}});
        values.lines.clear();
        // Each line gets an offset of its own, 0, 0.1, 0.2 and so on, so the two rounds differ in
        // the number of lines alone.
        for (int i = 0; i < count; ++i)
            values.lines.push_back({0.1 * i, 0, 0, 0, 0});
        b.Flat().MultiLine(values).Id(3);
        RecordingTuner tuner;
        auto converted = Convert(b, &tuner);
        if (count == 15) {
            EXPECT_TRUE(tuner.errors.empty());
            ASSERT_EQ(Mlines(converted->db).size(), 1u);
            EXPECT_EQ(Mlines(converted->db)[0].style.elementCount, 15);
        } else {
            ASSERT_EQ(tuner.errors.size(), 1u);
            EXPECT_EQ(tuner.errors[0].first, static_cast<int>(br2::kInternalError));
        }
    }
}

TEST_F(BridgeMultilines, AMultilineInACellIsPlacedInItsBlock) {
    DesignBuilder b;
    b.Flat().BeginCell("WALL", Dgn8::Matrix3D::MakeRotation(kPi / 2), {100, 0, 0});
    // Given in the model's coordinates, while the block holds the cell's own. Taking away the
    // origin (100, 0) leaves (0, 10), and undoing the quarter turn makes that (10, 0), the end
    // expected below.
    b.MultiLine(TwoLines({{100, 0, 0}, {100, 10, 0}}));
    b.End();
    auto converted = Convert(b);
    EXPECT_TRUE(Mlines(converted->db).empty()); // not in model space
    TkEntityHeader header{};
    TkEntityBody body;
    bool found = false;
    TkBlockRecord record{};
    TkRewindBlockRecords(converted->db);
    // Every block is searched, as the test does not rely on the block's name. The entity walk
    // keeps its place in the database, so it is rewound for each block.
    while (TkNextBlockRecord(converted->db, &record)) {
        TkRewindEntities(converted->db, record.entities);
        while (TkNextEntity(converted->db, record.entities, &header, &body)) {
            if (header.kind != TK_MLINE) continue;
            found = true;
            const std::vector<Vertex> v = Vertices(body.mline);
            ASSERT_EQ(v.size(), 2u);
            EXPECT_NEAR(v[1].at[0], 10, 1e-9);
            EXPECT_NEAR(v[1].at[1], 0, 1e-9);
            EXPECT_NEAR(v[0].direction[0], 1, 1e-9);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(BridgeMultilines, StylesJoinTheStyleDictionaryOrOneMadeForThem) {
    // Through the run: the style dictionary lists the new styles.
    {
        DesignBuilder b;
        b.Flat().MultiLine(TwoLines({{0, 0, 0}, {5, 0, 0}}));
        auto converted = Convert(b);
        TkHandle style{};
        EXPECT_TRUE(TkFindMlineStyle(converted->db, "Custom0", &style));
    }
    // Without a dictionary naming a style, one is made naming them all.
    BR2ADWrapper wrapper(nullptr);
    TkDatabase* db = wrapper.Database();
    TkHandle dictionary{};
    ASSERT_TRUE(TkFindNamedObject(db, "ACAD_MLINESTYLE", &dictionary));
    // Emptied, the dictionary names no style, so RegisterStyles cannot recognise it as the place
    // for new ones.
    ASSERT_TRUE(TkSetDictionaryEntries(db, dictionary, nullptr, 0));
    CMLStyles styles(wrapper);
    MlineProfile profile;
    profile.lineCount = 1;
    profile.offsets = {0};
    profile.colors = {1};
    profile.lineTypes = {0};
    profile.masks = {1};
    TkHandle made{};
    // GetStyle makes the style and RegisterStyles enters it in a dictionary, so they run in this
    // order.
    ASSERT_EQ(styles.GetStyle(profile, &made), 0u);
    ASSERT_EQ(styles.RegisterStyles(), 0u);
    size_t naming = 0;
    TkObject object;
    TkRewindObjects(db);
    std::vector<TkDictionaryEntry> entries(8);
    // The new dictionary's handle is not known here, so all dictionaries are looked through for
    // one with exactly two entries, the second of them the style just made.
    while (TkNextObject(db, &object)) {
        if (std::strcmp(object.dxfName, "DICTIONARY") != 0) continue;
        const long n = TkDictionaryEntries(db, object.handle, entries.data(), 8);
        if (n == 2 && entries[1].handle == made) ++naming;
    }
    EXPECT_EQ(naming, 1u); // Standard and Custom0
    // A second pass enters nothing twice.
    ASSERT_EQ(styles.RegisterStyles(), 0u);
    EXPECT_EQ(TkCheck(db), 0u);
}

} // namespace bridge_multilines_test
