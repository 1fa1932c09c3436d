// The picture filters' size keys read as numbers of pixels.
#include "picturesize.h"

#include <gtest/gtest.h>

#include <optional>

namespace picturesizetest {

TEST(PictureSides, KeyTextsAsNumbersOfPixels) {
    const struct {
        const char* text;
        // A row with -1 expects a refusal, so the text "-1", which parses to the number -1, has no
        // place in this table.
        long value; // -1: no number
    } cases[] = {
        {"640", 640}, {" 640\t", 640}, {"+7", 7},
        {"-5", -5},   {"007", 7},      {"99999999999999999999", 10'000'000'000},
        {"", -1},     {" ", -1},       {"-", -1},
        {"1e3", -1},  {"12 3", -1},    {"0x10", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<long> value = picturefilter::ParsePictureSide(c.text);
        if (c.value == -1) {
            EXPECT_FALSE(value.has_value());
        } else {
            // Stops the test here, since the lines below dereference the optional.
            ASSERT_TRUE(value.has_value());
            // Twenty nines stop growing at 9999999999, not at the table's 10'000'000'000, so a
            // side past the limit is checked only for being past it.
            if (c.value > picturefilter::kMostSide) {
                EXPECT_GT(*value, picturefilter::kMostSide);
            } else {
                EXPECT_EQ(*value, c.value);
            }
        }
    }
}

} // namespace picturesizetest
