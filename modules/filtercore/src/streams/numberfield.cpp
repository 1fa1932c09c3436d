#include "streams/numberfield.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

bool FilterFieldNumber(std::string_view field, double& value) {
    const char* p = field.data();
    const char* const end = p + field.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // from_chars takes no sign of its own beside a minus, which the one above has taken.
    if (p == end || *p == '+' || *p == '-') return false;
    double read = 0.0;
    const auto [stop, ec] = std::from_chars(p, end, read, std::chars_format::general);
    if (stop != end) return false;
    if (ec == std::errc::result_out_of_range) {
        // Rare: what the C library makes of it (an infinity, or 0 when too small), in its own
        // convention whatever the process's locale.
        static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
        read = strtod_l(std::string(p, end).c_str(), nullptr, c);
    } else if (ec != std::errc()) {
        return false;
    }
    value = negative ? -read : read;
    return true;
}
