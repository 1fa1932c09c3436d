// Numbers as text with a decimal sign of the caller's choice, in the C convention whatever the
// process locale.
#include "records.h"

#include <charconv>
#include <cstring>
#include <string>

extern "C" {

double StringToDouble(char separator, const char* text, int* status) {
    if (status) *status = 0;
    if (!text) return 0.0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p == '-') return 0.0; // one sign only
    // With another separator the number is read from a copy in which the separator is a point and a
    // point, which is no decimal sign then, ends the number.
    std::string copy;
    const char* first = p;
    const char* last = p + std::strlen(p);
    if (separator != '.') {
        copy.assign(p, last);
        for (char& c : copy)
            c = c == separator ? '.' : c == '.' ? '\n' : c;
        first = copy.data();
        last = first + copy.size();
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end == first) return 0.0;
    const char* rest = p + (end - first);
    while (*rest == ' ' || *rest == '\t')
        ++rest;
    if (status) *status = *rest == '\0' ? 1 : 0;
    return negative ? -value : value;
}

int DoubleToString(char separator, double value, int digits, char* out, int, int, int) {
    if (!out) return 0;
    digits = std::clamp(digits, 1, 17);
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    const size_t n = ec == std::errc() ? size_t(end - buf) : 0;
    for (size_t i = 0; i < n; ++i)
        out[i] = buf[i] == '.' ? separator : buf[i];
    out[n] = '\0';
    return int(n);
}

} // extern "C"
