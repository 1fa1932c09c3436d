/*
 * Reads the [DGN_Import] keys of an INI file into a settings object and converts pen widths to DWG
 * line weights. LoadDgnImportSettings drives the rest: it fetches each value as text or integer,
 * then passes it to a parser that replaces bad input with a default instead of reporting an error.
 * The line widths start from a table built once and kept unchanged, so one import's widths do not
 * carry over into the next.
 */
#include "import/dgnimportsettings.h"

#include <coredb.h>
#include <gxprofile.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

// strtod in the C numeric convention, whatever the process locale.
double StrtodC(const char* text, char** end) {
    // Created on the first call and kept for the life of the process. If newlocale fails, plain
    // strtod reads the numbers and the process locale decides the decimal point.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c ? strtod_l(text, end, c) : std::strtod(text, end);
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

DgnImportSettings& GetDgnImportSettings() {
    static DgnImportSettings settings;
    return settings;
}

const CDgnLineWidths& GetLoadTimeLineWidths() {
    static const CDgnLineWidths table;
    return table;
}

// Built at library load, as the table it copies.
static const CDgnLineWidths& g_loadTimeWidths = GetLoadTimeLineWidths();

// Every token uses up one position, even a bad one, so a typing error does not shift the widths
// after it. Null or blank text leaves the table as it was.
void ParseLineWidths(const char* text, CDgnLineWidths& table) {
    if (!text) return;
    int position = 0;
    const char* p = text;
    std::string token;
    while (position < CDgnLineWidths::kWeights) {
        while (*p && IsSeparator(*p))
            ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && !IsSeparator(*p))
            ++p;
        token.assign(start, static_cast<size_t>(p - start));
        char* end = nullptr;
        const double value = StrtodC(token.c_str(), &end);
        // strtod stops at the first character it cannot use: for "2,5" it stops at the comma,
        // short of the token's end, so the position gets its step value and not 2.
        const bool whole = end == token.c_str() + token.size() && std::isfinite(value);
        table.SetWidth(position, whole ? value : position * table.GetStep());
        ++position;
    }
}

double ParseWidthScale(const char* text) {
    if (!text || !*text) return 1.0;
    char* end = nullptr;
    const double value = StrtodC(text, &end);
    // Text without any number leaves end at its first character, so this test catches it too.
    if (*end != '\0' || !std::isfinite(value)) return 1.0;
    const double zero = 0.0;
    return DoubleVsDouble(&value, &zero) > 0 ? value : 1.0;
}

int ClampViewNumber(int view) {
    return view >= 0 && view <= 7 ? view : 0;
}

int16_t DgnLineWeight(double widthScale, double width, double unitInMm) {
    // Subtracting 0.5 before truncating rounds a negative product to the nearest integer: scale 1,
    // width 0.256 and 1 mm give -25.6 - 0.5 = -26.1, hence -26. The range checks must precede the
    // cast, which is undefined for values that do not fit.
    const double value = std::trunc(widthScale * (-width) * 100.0 * unitInMm - 0.5);
    if (!(value >= -32768.0)) return -32768; // also NaN
    if (value > 32767.0) return 32767;
    return static_cast<int16_t>(value);
}

void LoadDgnImportSettings(const char* ini, const char* textFont, DgnImportSettings& settings) {
    // Some 260 keys (a font per number): the INI file is read once for them all.
    const gx::ProfileReadScope reads;
    (void)g_loadTimeWidths;
    std::string widths(4096, '\0');
    dbGetPrivateProfileString("DGN_Import", "LineWidths", "", widths.data(), 4096, ini);
    // This copy must come before the parsing, because positions the INI text does not reach keep
    // what the table already holds.
    settings.lineWidths = GetLoadTimeLineWidths();
    ParseLineWidths(widths.c_str(), settings.lineWidths);

    settings.fonts.RemoveAll();
    LoadImportFontNames(settings.fonts);

    char font[32] = "";
    dbGetPrivateProfileString("DGN_Import", "DefaultFont", textFont ? textFont : "", font, sizeof font, ini);
    settings.defaultFont = font;

    settings.viewNumber = ClampViewNumber(static_cast<int>(dbGetPrivateProfileInt("DGN_Import", "ViewNumber", 0, ini)));

    char scale[32] = "";
    dbGetPrivateProfileString("DGN_Import", "WidthScale", "1.0", scale, sizeof scale, ini);
    settings.widthScale = ParseWidthScale(scale);
}
