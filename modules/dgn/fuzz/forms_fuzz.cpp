// The form library's number scanners and value formats: the input as text to ScanInteger and
// ScanReal (an accepted real is finite), and its bytes as a value of each kind, formatted and, for
// numbers, scanned back to the same value.
#include "ui/cvdata.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str(); // stops at the first NUL, as a control's text would

    int integer = 0;
    ScanInteger(c, "%ld", integer);
    ScanInteger(c, "%lu", integer);
    double real = 0.0;
    if (ScanReal(c, real) && !std::isfinite(real)) std::abort();

    int32_t i = 0;
    double d = 0.0;
    std::memcpy(&i, data, std::min(size, sizeof i));
    std::memcpy(&d, data, std::min(size, sizeof d));

    CString out;
    CIntD intValue(i);
    intValue.Format(out);
    int back = 0;
    if (!ScanInteger(out, "%ld", back) || back != i) std::abort();

    if (std::isfinite(d)) {
        CFloatD realValue(d);
        realValue.Format(out);
        double scanned = 0.0;
        const bool accepted = ScanReal(out, scanned);
        // A negative value that prints as -0.0 is refused as "-0" is; anything else comes back.
        if (!accepted && !(std::signbit(d) && d > -5e-6)) std::abort();
        if (accepted && std::fabs(scanned - d) > 5e-6 + std::fabs(d) * 1e-15) std::abort();
    }

    CDateD date;
    date.Set(
        CDateI(static_cast<int>(i & 0xFFFF), static_cast<int>((i >> 16) & 0xFF), static_cast<int>(i >> 8)));
    date.Format(out);
    CTimeD time;
    time.Set(
        CTimeI(static_cast<int>(i & 0xFF), static_cast<int>((i >> 8) & 0xFF), static_cast<int>(i >> 16)));
    time.Format(out);
    CStringD string;
    string.m_maxLength = static_cast<int>(size % 7);
    if (string.Set(c) && string.GetValueOrEmpty() != c) std::abort();
    string.Format(out);
    return 0;
}
