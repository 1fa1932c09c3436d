// The size of the picture a filter writes: "Width" and "Height" of the filter's profile section
// ("JPG_Export", "GIF_Export", "PNG_Export") in the application's profile file, 1600 x 1200 without
// them.
#pragma once

#include <coredb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace picturefilter {

inline constexpr uint32_t kDefaultWidth = 1600;
inline constexpr uint32_t kDefaultHeight = 1200;
inline constexpr long kLeastSide = 1;
inline constexpr long kMostSide = 32767;

// A key's text as a number of pixels: a decimal integer, blanks around it allowed; null for anything
// else (an empty text too).
std::optional<long> ParsePictureSide(std::string_view text);

struct PictureSize {
    uint32_t width = kDefaultWidth;
    uint32_t height = kDefaultHeight;
    std::string error; // why the keys give no picture; empty when they do
};

// The size for the filter of `extension` ("JPG") from the profile file of `app`: a missing key takes
// its default; a key that is no number, or one below 1 or above 32767 pixels, gives the reason.
PictureSize ReadPictureSize(AppStruct* app, const std::string& extension);

} // namespace picturefilter
