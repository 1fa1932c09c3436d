// The picture size of a filter's profile section.
#include "picturesize.h"

#include <vector>

namespace picturefilter {

std::optional<long> ParsePictureSide(std::string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t'))
        --last;
    text = text.substr(first, last - first);
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Far beyond any picture side: the digits after that change nothing.
        if (value < 1'000'000'000) value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

namespace {

// The text of a key, or null when the section lacks it.
std::optional<std::string> KeyText(const std::string& section, const char* key, const std::string& file) {
    // A value that cannot be one of the host's numbers fits in far less; a longer one is cut and refused.
    char text[64] = {};
    constexpr const char* kAbsent = "\x01";
    dbGetPrivateProfileString(section.c_str(), key, kAbsent, text, sizeof text, file.c_str());
    if (std::string_view(text) == kAbsent) return std::nullopt;
    return std::string(text);
}

// One side: the key's number, or its default when the key is missing; false with the reason otherwise.
bool ReadSide(const std::string& section, const char* key, const std::string& file, uint32_t fallback,
              uint32_t& side, std::string& error) {
    const std::optional<std::string> text = KeyText(section, key, file);
    if (!text) {
        side = fallback;
        return true;
    }
    const std::optional<long> value = ParsePictureSide(*text);
    const std::string where = key + std::string(" of [") + section + "] in " + file;
    if (!value) {
        error = "the picture size " + where + " is not a number of pixels: '" + *text + "'";
        return false;
    }
    if (*value < kLeastSide || *value > kMostSide) {
        error = "the picture size " + where + " is " + std::to_string(*value) + " pixels, not " +
                std::to_string(kLeastSide) + " to " + std::to_string(kMostSide);
        return false;
    }
    side = static_cast<uint32_t>(*value);
    return true;
}

} // namespace

PictureSize ReadPictureSize(AppStruct* app, const std::string& extension) {
    PictureSize size;
    const std::string section = extension + "_Export";
    // The profile file's name, as long as a path may be.
    std::vector<char> file(4096, '\0');
    AppGetINIFileName(app, file.data(), static_cast<int>(file.size()));
    const std::string profile(file.data());
    if (!ReadSide(section, "Width", profile, kDefaultWidth, size.width, size.error)) return size;
    ReadSide(section, "Height", profile, kDefaultHeight, size.height, size.error);
    return size;
}

} // namespace picturefilter
