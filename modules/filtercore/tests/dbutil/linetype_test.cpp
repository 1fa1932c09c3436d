#include "dbutil/dbapiadd.h"
#include "dbutil/linetype.h"
#include "filter.h"
#include "hostfixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The standard line types are process-wide and the tests rename them: each test gets them back as
// it found them.
class LineStyleTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        styles_ = LineStyleGetHandle(drawing_);
        savedNames_ = StandardNames();
    }
    void TearDown() override {
        for (int i = 0; i < kStandardLineTypeCount; ++i) {
            char* name = GetStandardLineType(i).NameBuffer();
            std::snprintf(name, CLineType::kNameSize, "%s", savedNames_[static_cast<size_t>(i)].c_str());
        }
        DrawingTest::TearDown();
    }
    LONG Add(const char* name, std::vector<double> dashes) {
        LONG id = LineStyleNew(styles_, name, 0, 1, static_cast<int>(dashes.size()), dashes.data());
        EXPECT_NE(id, 0) << name;
        return id;
    }
    std::string NameOf(LONG id) {
        char name[128] = {};
        LineStyleGetName(styles_, id, name, sizeof name);
        return name;
    }
    std::vector<std::string> StandardNames() {
        std::vector<std::string> names;
        for (int i = 0; i < kStandardLineTypeCount; ++i)
            names.push_back(GetStandardLineType(i).GetName());
        return names;
    }

    TableStruct* styles_ = nullptr;
    std::vector<std::string> savedNames_;
};

TEST_F(LineStyleTest, FindsByExactPatternBeforeAScaledOne) {
    // Not proportional to the new drawing's "Dashed" (0.5, -0.25).
    LONG other = Add("Other", {1.0, -0.25});
    LONG half = Add("Half", {0.5, -0.375});
    const double wanted[] = {1.0, -0.75};
    double scale = -7.0;
    EXPECT_EQ(FindLineStyleByPattern(styles_, 2, wanted, &scale), half);
    EXPECT_EQ(scale, 2.0);

    LONG exact = Add("Exact", {1.0, -0.75}); // later in the table, still preferred
    EXPECT_EQ(FindLineStyleByPattern(styles_, 2, wanted, &scale), exact);
    EXPECT_EQ(scale, 1.0);
    (void)other;
}

TEST_F(LineStyleTest, ScaledMatchRules) {
    LONG dotted = Add("DashDot", {0.5, -0.25, 0.0, -0.25});
    LONG triple = Add("Triple", {0.3, -0.1, 0.3});
    LONG dots = Add("Dots", {0.0, 0.0});

    struct Case {
        std::vector<double> wanted;
        LONG expected;
        double scale;
    } cases[] = {
        {{1.0, -0.5, 0.0, -0.5}, dotted, 2.0},  // zero in the same place
        {{1.0, -0.5, 1e-8, -0.5}, dotted, 2.0}, // within 1e-7 of zero counts as zero
        {{1.0, -0.5, 0.1, -0.5}, 0, 0},         // a dash where the style has a dot
        {{0.0, -0.5, 0.0, -0.5}, 0, 0},         // a dot where the style has a dash
        {{1.0, -0.5, 0.0, -0.6}, 0, 0},         // factors differ
        {{-1.0, 0.5, 0.0, 0.5}, 0, 0},          // a negative factor swaps dashes and gaps
        {{0.15, -0.05, 0.15}, triple, 0.5},     // shrunk
        {{0.3, -0.1, 0.6}, 0, 0},               // proportional only in part
        {{1e-8, 0.0}, dots, 1.0},               // dots only: no factor, taken at scale 1
    };
    for (const Case& c : cases) {
        double scale = -1.0;
        LONG id = FindLineStyleByPattern(styles_, static_cast<int>(c.wanted.size()), c.wanted.data(), &scale);
        EXPECT_EQ(id, c.expected) << testing::PrintToString(c.wanted);
        if (c.expected)
            EXPECT_DOUBLE_EQ(scale, c.scale);
        else
            EXPECT_EQ(scale, -1.0); // untouched without a match
    }
}

TEST_F(LineStyleTest, EmptyPatternAndLimits) {
    double scale = 0.0;
    // The new drawing's first style without items is "Solid".
    EXPECT_EQ(FindLineStyleByPattern(styles_, 0, nullptr, &scale), LineStyleGetID(styles_, "Solid"));
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(FindLineStyleByPattern(nullptr, 0, nullptr, &scale), 0);

    std::vector<double> many(kMaxLineStyleItems + 1, 0.5);
    for (size_t i = 1; i < many.size(); i += 2)
        many[i] = -0.25;
    LineStyleNew(styles_, "Long", 0, 1, static_cast<int>(many.size()), many.data());
    EXPECT_EQ(FindLineStyleByPattern(styles_, static_cast<int>(many.size()), many.data(), &scale), 0);

    std::vector<double> most(many.begin(), many.begin() + kMaxLineStyleItems);
    LONG longest = Add("Longest", most);
    EXPECT_EQ(FindLineStyleByPattern(styles_, kMaxLineStyleItems, most.data(), &scale), longest);
}

TEST_F(LineStyleTest, CreateLineStyleNames) {
    const double dashes[] = {0.2, -0.1};
    // Learn where the process-wide counter stands, then occupy the next two names.
    LONG first = CreateLineStyle(styles_, 0, 1, 2, dashes, nullptr);
    ASSERT_NE(first, 0);
    std::string firstName = NameOf(first);
    ASSERT_EQ(firstName.rfind("KVAD_LTYPE_", 0), 0u);
    unsigned long n = std::stoul(firstName.substr(11));
    Add(("KVAD_LTYPE_" + std::to_string(n + 1)).c_str(), {});
    Add(("KVAD_LTYPE_" + std::to_string(n + 2)).c_str(), {});

    LONG generated = CreateLineStyle(styles_, 0, 1, 2, dashes, "");
    EXPECT_EQ(NameOf(generated), "KVAD_LTYPE_" + std::to_string(n + 3));

    // A free name is used as given and leaves the counter alone; a taken one gets a generated name.
    LONG named = CreateLineStyle(styles_, 0, 1, 2, dashes, "Mine");
    EXPECT_EQ(NameOf(named), "Mine");
    LONG taken = CreateLineStyle(styles_, 0, 1, 2, dashes, "Mine");
    EXPECT_EQ(NameOf(taken), "KVAD_LTYPE_" + std::to_string(n + 4));
    double scale = 0.0;
    EXPECT_EQ(FindLineStyleByPattern(styles_, 2, dashes, &scale), first);
}

TEST_F(LineStyleTest, StandardLineTypeRecords) {
    EXPECT_EQ(StandardNames().size(), 10u);
    EXPECT_EQ(GetLineTypeContinuous().GetDashCount(), 0);
    EXPECT_EQ(GetLineTypeBorder().GetDashCount(), 6);
    EXPECT_EQ(GetLineTypeCenter().GetDashCount(), 4);
    EXPECT_EQ(GetLineTypeDashDot().GetDashCount(), 4);
    EXPECT_EQ(GetLineTypeDashed().GetDashCount(), 2);
    EXPECT_EQ(GetLineTypeDivide().GetDashCount(), 6);
    EXPECT_EQ(GetLineTypeDot().GetDashCount(), 2);
    EXPECT_EQ(GetLineTypeHidden().GetDashCount(), 2);
    EXPECT_EQ(GetStandardLineType(8).GetDashCount(), 6);
    EXPECT_EQ(GetStandardLineType(9).GetDashCount(), 8);
    EXPECT_EQ(GetLineTypeHidden().GetDashes()[1], -0.125);
    EXPECT_EQ(GetLineTypeCenter().GetDashes()[0], 1.25);
    try {
        GetStandardLineType(10);
        ADD_FAILURE() << "no exception";
    } catch (CInvalidArgException* e) {
        e->Delete();
    }

    // "CONTINUOUS" never keeps dash values; the name is cut to 127 characters.
    const double dashes[] = {1.0, -1.0};
    CLineType continuous(2, dashes, "CONTINUOUS");
    EXPECT_EQ(continuous.GetDashCount(), 0);
    std::string longName(200, 'n');
    CLineType named(2, dashes, longName.c_str());
    EXPECT_EQ(named.GetDashCount(), 2);
    EXPECT_EQ(std::string(named.GetName()), longName.substr(0, 127));
}

TEST_F(LineStyleTest, NewFilterNamesTheStandardTypesAfterTheDrawing) {
    std::vector<std::string> before = StandardNames();
    { CFilter filter(app_, drawing_, "new.dgn"); }
    // A new drawing has "Solid" (no items) and "Dashed" (0.5, -0.25); nothing else matches.
    std::vector<std::string> after = StandardNames();
    EXPECT_EQ(after[0], "Solid");
    EXPECT_EQ(after[4], "Dashed");
    for (int i : {1, 2, 3, 5, 6, 7, 8, 9})
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_STREQ(GetNoBrushName(), "No Fill");
    EXPECT_STREQ(GetSolidBrushName(), "Solid Fill");
    EXPECT_STREQ(GetByBlockLineStyleName(), "By Block");
}

TEST_F(LineStyleTest, RenamingFollowsExactPatternsOnly) {
    DrawingStruct* other = HostDrawingNew(app_);
    TableStruct* otherStyles = LineStyleGetHandle(other);
    const double big[] = {1.0, -0.5}; // four times HIDDEN, twice DASHED: scaled matches only
    const double border[] = {0.5, -0.25, 0.5, -0.25, 0.0, -0.25};
    const double phantom[] = {1.25, -0.25, 0.25, -0.25, 0.25, -0.25};
    LineStyleNew(otherStyles, "Big", 0, 1, 2, big);
    LineStyleNew(otherStyles, "Rand", 0, 1, 6, border);
    LineStyleNew(otherStyles, "Geist", 0, 1, 6, phantom);
    LineStyleNew(otherStyles, "Rand2", 0, 1, 6, border); // the first of two equal patterns wins

    std::string hiddenBefore = GetLineTypeHidden().GetName();
    std::string dotBefore = GetLineTypeDot().GetName();
    InitLineTypeNames(other);
    EXPECT_STREQ(GetLineTypeBorder().GetName(), "Rand");
    EXPECT_STREQ(GetStandardLineType(8).GetName(), "Geist");
    EXPECT_STREQ(GetLineTypeDashed().GetName(), "Dashed");               // exact beats "Big" at scale 2
    EXPECT_EQ(std::string(GetLineTypeHidden().GetName()), hiddenBefore); // only scaled matches
    EXPECT_EQ(std::string(GetLineTypeDot().GetName()), dotBefore);

    // A drawing without a border pattern leaves the name another drawing gave.
    InitLineTypeNames(drawing_);
    EXPECT_STREQ(GetLineTypeBorder().GetName(), "Rand");
    // Without a drawing only the by-block name is refreshed.
    InitLineTypeNames(nullptr);
    EXPECT_STREQ(GetLineTypeBorder().GetName(), "Rand");
    EXPECT_STREQ(GetByBlockLineStyleName(), "By Block");
    HostDrawingClose(&other);
}

} // namespace
