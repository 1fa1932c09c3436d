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

// The text of a key, or null when the section lacks it. A text that fills the buffer is cut: `cut`
// says so.
std::optional<std::string> KeyText(const std::string& section, const char* key, const std::string& file,
                                   bool& cut) {
    char text[256] = {};
    constexpr const char* kAbsent = "\x01";
    const DWORD length =
        dbGetPrivateProfileString(section.c_str(), key, kAbsent, text, sizeof text, file.c_str());
    if (std::string_view(text) == kAbsent) return std::nullopt;
    cut = length >= sizeof text - 1;
    return std::string(text);
}

// One side: the key's number, or its default when the key is missing; false with the reason otherwise.
bool ReadSide(const std::string& section, const char* key, const std::string& file, uint32_t fallback,
              uint32_t& side, std::string& error) {
    bool cut = false;
    const std::optional<std::string> text = KeyText(section, key, file, cut);
    if (!text) {
        side = fallback;
        return true;
    }
    const std::optional<long> parsed = ParsePictureSide(*text);
    // What matters first: the host hands on at most 255 characters of a reason.
    const std::string what = "the picture's " + std::string(key) + " in [" + section + "] ";
    const std::string where = " (profile " + file + ")";
    // A text too long to read whole is no number of pixels, whatever its start says.
    if (cut || !parsed) {
        constexpr size_t kShown = 32;
        const std::string shown = text->substr(0, kShown) + (cut || text->size() > kShown ? "..." : "");
        error = what + "is not a number of pixels: '" + shown + "'" + where;
        return false;
    }
    const long value = *parsed;
    if (value < kLeastSide || value > kMostSide) {
        error = what + "is " + std::to_string(value) + " pixels, not " + std::to_string(kLeastSide) + " to " +
                std::to_string(kMostSide) + where;
        return false;
    }
    side = static_cast<uint32_t>(value);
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
