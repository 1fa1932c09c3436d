// Tie information: the text written on a graphic, read back, tested and removed; bad texts refused.
#include <coredb.h>
#include <draggers/tieinfo.h>
#include <gtest/gtest.h>
#include <hostfixture.h>

#include <cstring>
#include <string>

namespace {

// Each test gets a fresh plain graphic that belongs to no drawing, so the tie texts are tested on
// the graphic alone.
class TieInfoTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        graphic_ = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN);
    }
    void TearDown() override {
        GraphicDispose(&graphic_);
        HostTest::TearDown();
    }
    std::string Text(const char* name) {
        std::vector<char> text;
        return GetTieInfoText(graphic_, name, &text) ? std::string(text.begin(), text.end()) : "(none)";
    }
    GraphicStruct* graphic_ = nullptr;
};

// The sixteen matrix values, with six decimals each, that are written when no matrix is given.
constexpr char kIdentity[] = "1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 "
                             "0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 0.000000 1.000000";

TEST_F(TieInfoTest, ProfileInformationIsWrittenReadBackAndRemoved) {
    const LONG ids[] = {5, 7};
    const LONG lists[] = {2, 0};
    const VertexStruct point{VERTEX_FLAG_DRAWN, 0, 0, 1.5, -2, 0};
    ASSERT_EQ(WriteProfileTieInfo(graphic_, ids, 2, 3, nullptr, &point, lists), 1);
    const std::string text = Text(kProfileTieInfo);
    // The text holds the count 2, then each id with its list index (5 2 and 7 0), the value 3, the
    // matrix, and a 1 followed by the point's three coordinates.
    EXPECT_EQ(text, std::string("2 5 2 7 0 3 ") + kIdentity + " 1 1.500000 -2.000000 0.000000");
    EXPECT_EQ(Text(kProfileTieInfoAxis), "(none)");
    EXPECT_TRUE(GraphicRecFlags(graphic_) & kGraphicFlagTieInfo);
    EXPECT_TRUE(HasProfileTieInfo(graphic_));

    TieInfo info;
    ASSERT_TRUE(ReadTieInfo(text.data(), text.size(), &info));
    EXPECT_EQ(info.ids, (std::vector<LONG>{5, 7}));
    EXPECT_EQ(info.listIndices, (std::vector<LONG>{2, 0}));
    EXPECT_EQ(info.value, 3);
    EXPECT_EQ(info.matrix[0], 1.0);
    EXPECT_EQ(info.matrix[1], 0.0);
    EXPECT_EQ(info.matrix[15], 1.0);
    ASSERT_TRUE(info.hasPoint);
    EXPECT_EQ(info.point[0], 1.5);
    EXPECT_EQ(info.point[1], -2.0);

    EXPECT_EQ(DeleteProfileTieInfo(graphic_), 1);
    EXPECT_FALSE(HasProfileTieInfo(graphic_));
    // The first call removed the information, so a second one has nothing to delete and answers 0.
    EXPECT_EQ(DeleteProfileTieInfo(graphic_), 0);
}

TEST_F(TieInfoTest, AxisValueSketchAndFaceGoToTheirOwnProperties) {
    MatrixStruct* m = MatrixNewEx();
    MatrixSetElement(m, 3, 0, 10.25);
    // This value sends the text to the axis property instead of the plain profile one. With no ids
    // the text starts with the count 0, followed directly by the value 10.
    ASSERT_EQ(WriteProfileTieInfo(graphic_, nullptr, 0, kTieValueAxis, m, nullptr, nullptr), 1);
    MatrixDispose(&m);
    EXPECT_EQ(Text(kProfileTieInfo), "(none)");
    const std::string axis = Text(kProfileTieInfoAxis);
    EXPECT_EQ(axis.substr(0, 5), "0 10 ");
    EXPECT_EQ(axis.substr(axis.size() - 2), " 0") << "no point";
    TieInfo info;
    ASSERT_TRUE(ReadTieInfo(axis.data(), axis.size(), &info));
    // Row 3, column 0 of the matrix is read back at index 3 * 4 + 0 = 12.
    EXPECT_EQ(info.matrix[12], 10.25);
    EXPECT_FALSE(info.hasPoint);
    // Only the axis property is present here, and it is enough for the graphic to count as having
    // profile information.
    EXPECT_TRUE(HasProfileTieInfo(graphic_));

    const LONG id = 9;
    ASSERT_EQ(WriteSketchTieInfo(graphic_, &id, 1, 1, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Text(kSketchTieInfo), std::string("1 9 0 1 ") + kIdentity + " 0");
    EXPECT_EQ(DeleteSketchTieInfo(graphic_), 1);
    EXPECT_EQ(Text(kSketchTieInfo), "(none)");
    EXPECT_TRUE(HasProfileTieInfo(graphic_)) << "the profile's stays";

    // The earlier writes had already set the flag. It is cleared so that the last check shows
    // SetFaceSketchTie setting it by itself.
    GraphicRecSetFlags(graphic_, GraphicRecFlags(graphic_) & ~kGraphicFlagTieInfo);
    ASSERT_EQ(SetFaceSketchTie(graphic_, 42), 1);
    EXPECT_EQ(Text(kFaceSketchTieInfo), "42");
    EXPECT_TRUE(GraphicRecFlags(graphic_) & kGraphicFlagTieInfo);
}

TEST_F(TieInfoTest, BadTextsAreRefused) {
    // A well-formed matrix with a leading space, so that most rows below are wrong in one place
    // only and are refused for that reason.
    const std::string m = " 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";
    const std::string cases[] = {
        "",
        "x",
        "-1 4" + m + " 0",
        "3 5 0 4" + m + " 0",           // a count beyond the text
        "99999999999 1 2",             // beyond any text
        "1 5 0 4" + m,                  // the point flag missing
        "1 5 0 4" + m + " 1 1 2",       // a coordinate missing
        "1 5 0 4" + m + " 2",           // neither 0 nor 1
        "1 5 zero 4" + m + " 0",        // no number
        "1 5 0 4" + m + " 0 extra",
        "1 5 0 4 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 0", // a matrix value missing
    };
    for (const std::string& text : cases) {
        // A new result for each text keeps one case from leaving values behind for the next.
        TieInfo info;
        EXPECT_FALSE(ReadTieInfo(text.data(), text.size(), &info)) << text;
    }
    // The text ends where its size says, whatever follows.
    const std::string good = "1 5 0 4" + m + " 0";
    // The size passed below is that of the shorter text, so the reader must stop before " 7" and
    // not take it for surplus text like the " 0 extra" row.
    const std::string longer = good + " 7";
    TieInfo info;
    EXPECT_TRUE(ReadTieInfo(longer.data(), good.size(), &info));
    EXPECT_EQ(info.ids, (std::vector<LONG>{5}));
}

} // namespace
