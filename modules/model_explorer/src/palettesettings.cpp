// The palette window's settings and the checks on their values.
#include "palettesettings.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Loads and saves a palette's options as text through the caller's read and write functions.
// Values of one palette go under a section made from its title, while the click actions, gallery
// path and name confirmation go under one shared section. Loading passes each text to a parser
// that writes its target only on success, so a missing or malformed value leaves the caller's
// default standing. Numbers are written in forms the parsers read back.
NObjModuleOptions& GetNObjModuleOptions() {
    static NObjModuleOptions options;
    return options;
}

int EffectiveLeftAction(int action) {
    // ParseInt lets any integer through, so the range is settled here: a stored 5 acts as 0, and
    // as 2 for the right action.
    return action == 1 || action == 2 ? action : 0;
}

int EffectiveRightAction(int action) {
    return action == 0 || action == 1 ? action : 2;
}

std::string PaletteSection(const std::string& title, const char* what) {
    // Title "A" with "Options" gives "A-Options", which keeps the palettes' values apart.
    return title + "-" + what;
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The value without the blanks around it.
std::string Trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

bool ParseSplitFactor(const std::string& text, float& value) {
    const std::string t = Trimmed(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    // The whole text must be consumed, so "0.5x" fails. The finite check is what stops NaN, which
    // would pass both range comparisons.
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v) || v < 0.0 || v > 1.0) return false;
    value = float(v);
    return true;
}

bool ParseHex32(const std::string& text, DWORD& value) {
    std::string t = Trimmed(text);
    // A bare "0x" is too short to lose its prefix and then fails on the "x".
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.erase(0, 2);
    if (t.empty()) return false;
    unsigned long long v = 0;
    for (char c : t) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        v = v * 16 + unsigned(digit);
        // Testing after each digit keeps v far from overflowing its 64 bits, however long the
        // text, and still allows any number of leading zeros. "1F" goes from 1 to 1 * 16 + 15 =
        // 31.
        if (v > 0xFFFFFFFFull) return false;
    }
    value = DWORD(v);
    return true;
}

bool ParseInt(const std::string& text, int& value) {
    const std::string t = Trimmed(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(t.c_str(), &end, 10);
    // Where long is as wide as int, only ERANGE reveals an overflow; the limits matter where long
    // is wider.
    if (end != t.c_str() + t.size() || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = int(v);
    return true;
}

std::string FormatHex32(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", unsigned(value));
    return text;
}

BOOL LoadPaletteOptions(const NObjSettingsStore& store, const std::string& title, BOOL separate,
                        NObjPaletteOptions& options, NObjModuleOptions& shared) {
    const std::string own = PaletteSection(title, "Options");
    bool all = true;
    auto take = [&](const std::string& section, const char* key, auto&& parse) {
        std::string text;
        // A failure only clears the overall result; the remaining keys are still read. The order
        // of the tests matters, since an empty read function must not be called and text is parsed
        // only after a successful read.
        if (!store.read || !store.read(section, key, text) || !parse(text)) all = false;
    };
    take(own, "m_fSplit", [&](const std::string& t) { return ParseSplitFactor(t, options.split); });
    take(own, "m_strTreeActiveItemName", [&](const std::string& t) {
        // Text values accept whatever was read, including an empty string.
        options.treeItemName = t;
        return true;
    });
    take(own, "m_strTreeActiveItemID", [&](const std::string& t) { return ParseHex32(t, options.treeItemId); });
    take(kNObjSharedSection, "m_DblClickAction", [&](const std::string& t) { return ParseInt(t, shared.leftAction); });
    take(kNObjSharedSection, "m_RDblClickAction", [&](const std::string& t) { return ParseInt(t, shared.rightAction); });
    take(kNObjSharedSection, "m_strGalleryPath", [&](const std::string& t) {
        shared.galleryPath = t;
        return true;
    });
    take(kNObjSharedSection, "m_bNameConfirmation",
         [&](const std::string& t) { return ParseInt(t, shared.nameConfirmation); });
    take(own, "m_bShowToolbar", [&](const std::string& t) { return ParseInt(t, options.showToolbar); });
    take(own, "m_bShowTree", [&](const std::string& t) { return ParseInt(t, options.showTree); });
    take(own, "m_dwNObjType_Mask", [&](const std::string& t) { return ParseHex32(t, options.kindMask); });
    // Comes after the reads so that it overrides a stored value: a separate palette has no tree.
    if (separate) options.showTree = 0;
    return all ? TRUE : FALSE;
}

BOOL SavePaletteOptions(const NObjSettingsStore& store, const std::string& title, const NObjPaletteOptions& options,
                        const NObjModuleOptions& shared) {
    const std::string own = PaletteSection(title, "Options");
    bool all = true;
    auto put = [&](const std::string& section, const char* key, const std::string& value) {
        // A failed write does not stop the later ones, so a FALSE result can still leave some
        // values stored.
        if (!store.write || !store.write(section, key, value)) all = false;
    };
    char split[64];
    // Six decimals are kept, so a third is stored as 0.333333.
    std::snprintf(split, sizeof split, "%f", double(options.split));
    put(own, "m_fSplit", split);
    put(own, "m_strTreeActiveItemName", options.treeItemName);
    put(own, "m_strTreeActiveItemID", FormatHex32(options.treeItemId));
    put(kNObjSharedSection, "m_DblClickAction", std::to_string(shared.leftAction));
    put(kNObjSharedSection, "m_RDblClickAction", std::to_string(shared.rightAction));
    put(kNObjSharedSection, "m_strGalleryPath", shared.galleryPath);
    put(kNObjSharedSection, "m_bNameConfirmation", std::to_string(shared.nameConfirmation));
    put(own, "m_bShowToolbar", std::to_string(options.showToolbar));
    put(own, "m_bShowTree", std::to_string(options.showTree));
    // Padded to eight digits without a prefix, so 255 becomes 000000FF.
    put(own, "m_dwNObjType_Mask", FormatHex32(options.kindMask));
    return all ? TRUE : FALSE;
}
