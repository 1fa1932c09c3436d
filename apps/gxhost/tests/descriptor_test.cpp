/*
 * Checks ParseTranslatorDescriptor against a table of comma-separated descriptor texts, both
 * accepted and refused, through one parameterized test.
 */
#include "hostloader.h"

#include <gtest/gtest.h>

namespace {

struct DescriptorCase {
    const char* text;
    bool valid;
    const char* identifier;
    const char* description;
    int flag;
    int version;
    const char* stem;
    const char* extension;
};

// The expected fields are mere fillers: the test returns before comparing them when valid is
// false.
DescriptorCase Invalid(const char* text) {
    return DescriptorCase{text, false, "", "", 0, 0, "", ""};
}

class DescriptorParse : public testing::TestWithParam<DescriptorCase> {};

// The identifier is taken from the front and four fields from the end, so the description is
// whatever remains: with 0, 100, IGES and IGS split off, "Initial graphics, exchange" keeps its
// comma.
TEST_P(DescriptorParse, SplitsSixFieldsFromBothEnds) {
    const DescriptorCase& c = GetParam();
    std::optional<TranslatorDescriptor> d = ParseTranslatorDescriptor(c.text);
    // Must be fatal, since the comparisons below dereference d.
    ASSERT_EQ(d.has_value(), c.valid) << c.text;
    if (!c.valid) return;
    // The text is kept whole, including the outer spaces and "\r\n" that the split fields lose.
    EXPECT_EQ(d->text, c.text);
    EXPECT_EQ(d->identifier, c.identifier);
    EXPECT_EQ(d->description, c.description);
    EXPECT_EQ(d->flag, c.flag);
    EXPECT_EQ(d->version, c.version);
    EXPECT_EQ(d->stem, c.stem);
    EXPECT_EQ(d->extension, c.extension);
}

// Description and extension may be empty, identifier and stem may not; " 100 " is trimmed to 100,
// but "10 0" is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptorParse,
    testing::Values(DescriptorCase{"GX.DGN.4,Standard design files,1,100,DGN,DGN", true, "GX.DGN.4",
                                   "Standard design files", 1, 100, "DGN", "DGN"},
                    // A comma inside the description stays in the description.
                    DescriptorCase{"GX.IGS.1,Initial graphics, exchange,0,100,IGES,IGS", true, "GX.IGS.1",
                                   "Initial graphics, exchange", 0, 100, "IGES", "IGS"},
                    DescriptorCase{"A,,1,100,S,", true, "A", "", 1, 100, "S", ""},
                    DescriptorCase{" A , Text ,+1, 100 ,S ,E\r\n", true, "A", "Text", 1, 100, "S", "E"},
                    DescriptorCase{"A,B,-3,100,S,E", true, "A", "B", -3, 100, "S", "E"},
                    // Five fields, a missing stem or identifier, numbers that are not numbers.
                    Invalid("A,1,100,S,E"), Invalid("A,B,1,100,,E"), Invalid(",B,1,100,S,E"),
                    Invalid("A,B,x,100,S,E"), Invalid("A,B,1,10 0,S,E"), Invalid("A,B,1,,S,E"), Invalid(""),
                    Invalid(",,,,,"), Invalid("no commas")));

} // namespace
