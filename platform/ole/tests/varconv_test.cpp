/*
 * Drives VariantChangeType through a table of conversions and then through cases a table row can't
 * hold. For a row, load turns a plain description into a real VARIANT, the conversion runs, and
 * describe turns both the result and the expected value into text, so one comparison covers type
 * and content. The later tests set up their VARIANTs by hand to check conversion in place, a
 * destination kept on failure, references, interface counts and independence from the locale. The
 * locale test changes process-wide state and restores it before it ends.
 */
#include "fakes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <string>

using oletest::CountedObject;
using oletest::Var;

namespace {

// A VARIANT value written in a table: the type, and the number or text it holds.
struct Val {
    // Decides which field below counts: i for signed integers, currency and booleans, u for
    // unsigned integers, d for reals and dates, s for text. VT_EMPTY and VT_NULL use none of them.
    VARTYPE vt = VT_EMPTY;
    int64_t i = 0;
    // Separate from i because the table needs 18446744073709551615, which int64_t can't hold.
    uint64_t u = 0;
    double d = 0;
    std::u16string s;
};

// The order of the arguments must match the order of the fields in Val, since the braces fill them
// by position.
Val make(VARTYPE vt, int64_t i = 0, uint64_t u = 0, double d = 0, std::u16string s = {}) {
    return {vt, i, u, d, std::move(s)};
}
Val I1(int v) {
    return make(VT_I1, v);
}
Val I2(int v) {
    return make(VT_I2, v);
}
Val I4(int64_t v) {
    return make(VT_I4, v);
}
Val I8(int64_t v) {
    return make(VT_I8, v);
}
Val UI1(unsigned v) {
    return make(VT_UI1, 0, v);
}
Val UI2(unsigned v) {
    return make(VT_UI2, 0, v);
}
Val UI4(uint64_t v) {
    return make(VT_UI4, 0, v);
}
Val UI8(uint64_t v) {
    return make(VT_UI8, 0, v);
}
Val R4(double v) {
    return make(VT_R4, 0, 0, v);
}
Val R8(double v) {
    return make(VT_R8, 0, 0, v);
}
Val Date(double v) {
    return make(VT_DATE, 0, 0, v);
}
// Takes the stored integer, which is the amount times 10000: Cy(12345) stands for 1.2345 and
// Cy(500) for 0.05.
Val Cy(int64_t scaled) {
    return make(VT_CY, scaled);
}
// True is -1, the value of VARIANT_TRUE, and not 1. That is why the rows that convert it expect
// -1, or 255 once it is cut to an unsigned byte.
Val Bool(bool v) {
    return make(VT_BOOL, v ? -1 : 0);
}
Val Str(std::u16string v) {
    return make(VT_BSTR, 0, 0, 0, std::move(v));
}
Val Empty() {
    return make(VT_EMPTY);
}
Val Null() {
    return make(VT_NULL);
}
Val None() {
    return make(VT_EMPTY);
} // the expected value of a failing case (not compared)

// Overwrites out without releasing what it held, because VariantInit only resets the type. Pass a
// VARIANT that owns nothing. For VT_BSTR the result owns a newly allocated string that must be
// cleared later.
void load(const Val& v, VARIANT* out) {
    VariantInit(out);
    out->vt = v.vt;
    switch (v.vt) {
    case VT_I1:
        out->cVal = CHAR(v.i);
        break;
    case VT_I2:
        out->iVal = SHORT(v.i);
        break;
    case VT_I4:
        out->lVal = LONG(v.i);
        break;
    case VT_I8:
        out->llVal = v.i;
        break;
    case VT_UI1:
        out->bVal = BYTE(v.u);
        break;
    case VT_UI2:
        out->uiVal = USHORT(v.u);
        break;
    case VT_UI4:
        out->ulVal = ULONG(v.u);
        break;
    case VT_UI8:
        out->ullVal = v.u;
        break;
    case VT_R4:
        out->fltVal = float(v.d);
        break;
    case VT_R8:
        out->dblVal = v.d;
        break;
    case VT_DATE:
        out->date = v.d;
        break;
    case VT_CY:
        out->cyVal.int64 = v.i;
        break;
    case VT_BOOL:
        out->boolVal = VARIANT_BOOL(v.i);
        break;
    case VT_BSTR:
        // The explicit length makes u"" a real BSTR of length zero rather than a null pointer, so
        // the empty-text rows test a string that exists.
        out->bstrVal = SysAllocStringLen(v.s.data(), UINT(v.s.size()));
        break;
    // VT_EMPTY and VT_NULL arrive here: the type set above is their whole value.
    default:
        break;
    }
}

// Puts the type number first, so an I4 of 2 and an I2 of 2 give different texts. Reals are printed
// with six decimals, so 1.2345671 and 1.2345674 look the same; the table test therefore compares
// VT_R8 and VT_R4 results again as numbers.
std::string describe(const VARIANT& v) {
    std::string out = "vt " + std::to_string(v.vt) + ": ";
    switch (v.vt) {
    case VT_I1:
        // Going through int8_t keeps the sign where plain char is unsigned, so -128 prints as -128
        // and not 128.
        return out + std::to_string(int(int8_t(v.cVal)));
    case VT_I2:
        return out + std::to_string(v.iVal);
    case VT_I4:
        return out + std::to_string(v.lVal);
    case VT_I8:
        return out + std::to_string(v.llVal);
    case VT_UI1:
        return out + std::to_string(v.bVal);
    case VT_UI2:
        return out + std::to_string(v.uiVal);
    case VT_UI4:
        return out + std::to_string(v.ulVal);
    case VT_UI8:
        return out + std::to_string(v.ullVal);
    case VT_R4:
        return out + std::to_string(v.fltVal);
    case VT_R8:
        return out + std::to_string(v.dblVal);
    case VT_DATE:
        return out + std::to_string(v.date);
    case VT_CY:
        return out + std::to_string(v.cyVal.int64);
    case VT_BOOL:
        return out + std::to_string(v.boolVal);
    case VT_BSTR: {
        // Keeps the low byte of each UTF-16 unit, which is exact for the ASCII texts the table
        // expects. The full-width digit U+FF11, used only as a source, shows up in the label as
        // byte 0x11.
        for (UINT k = 0; k < SysStringLen(v.bstrVal); ++k)
            out.push_back(char(v.bstrVal[k]));
        return out;
    }
    default:
        return out;
    }
}

struct Case {
    Val from;
    VARTYPE to;
    HRESULT hr;
    // Read only when hr is S_OK; failing rows put None() here.
    Val want;
    // Comes last with a default so that just the rows needing VARIANT_ALPHABOOL have to name it.
    USHORT flags = 0;
};

constexpr HRESULT OK = S_OK;
constexpr HRESULT OVER = DISP_E_OVERFLOW;
constexpr HRESULT MISMATCH = DISP_E_TYPEMISMATCH;

// Ties go to the even neighbour, which makes the limits of a type lopsided. 2147483647.5 rounds to
// 2147483648 and overflows VT_I4, while -2147483648.5 rounds to -2147483648 and fits. Likewise
// 255.5 becomes 256, too big for VT_UI1. Currency follows the same rule after scaling: 25000 is
// 2.5 and gives 2, but -25001 is -2.5001, no longer a tie, and gives -3.
TEST(VariantChangeType, ConversionTable) {
    // Some expected values follow from the width of the types. 9007199254740993 is 2^53 + 1, which
    // a double can't hold, so it becomes 9007199254740992. 1e16 as currency would need 1e20 in
    // storage, beyond the 9.22e18 of a signed 64-bit integer. The largest 64-bit integers appear
    // as text too, where a detour through double would lose their last digits.
    const Case cases[] = {
        // Reals to integers round half to even; out of range overflows.
        {R8(2.5), VT_I4, OK, I4(2)},
        {R8(3.5), VT_I4, OK, I4(4)},
        {R8(-2.5), VT_I4, OK, I4(-2)},
        {R8(2.6), VT_I4, OK, I4(3)},
        {R8(-0.5), VT_I4, OK, I4(0)},
        {R8(3e10), VT_I4, OVER, None()},
        {R8(2147483647.4), VT_I4, OK, I4(2147483647)},
        {R8(2147483647.5), VT_I4, OVER, None()},
        {R8(-2147483648.5), VT_I4, OK, I4(-2147483648LL)},
        {R8(NAN), VT_I4, OVER, None()},
        {R8(9.3e18), VT_I8, OVER, None()},
        {R8(-0.6), VT_UI4, OVER, None()},
        {R8(255.5), VT_UI1, OVER, None()},
        {R4(1.5f), VT_I2, OK, I2(2)},
        // Integers between themselves.
        {I4(70000), VT_I2, OVER, None()},
        {I4(-1), VT_UI4, OVER, None()},
        {UI4(4294967295u), VT_I4, OVER, None()},
        {UI4(2147483647u), VT_I4, OK, I4(2147483647)},
        {I4(300), VT_UI1, OVER, None()},
        {I2(-129), VT_I1, OVER, None()},
        {I2(-128), VT_I1, OK, I1(-128)},
        {I4(65535), VT_UI2, OK, UI2(65535)},
        {UI8(18446744073709551615ull), VT_I8, OVER, None()},
        {I8(9007199254740993LL), VT_R8, OK, R8(9007199254740992.0)},
        {R8(1e39), VT_R4, OVER, None()},
        {I4(-3), VT_R4, OK, R4(-3)},
        // Text to numbers: C convention, surrounding blanks allowed, nothing else.
        {Str(u"12"), VT_I4, OK, I4(12)},
        {Str(u" -7\t"), VT_I2, OK, I2(-7)},
        {Str(u"+3"), VT_UI1, OK, UI1(3)},
        {Str(u"1.5"), VT_I4, OK, I4(2)},
        {Str(u"2.5"), VT_I4, OK, I4(2)},
        {Str(u"1e3"), VT_I4, OK, I4(1000)},
        {Str(u"0.5"), VT_R8, OK, R8(0.5)},
        {Str(u".25"), VT_R8, OK, R8(0.25)},
        {Str(u"-1.5E-2"), VT_R8, OK, R8(-0.015)},
        {Str(u"9223372036854775807"), VT_I8, OK, I8(9223372036854775807LL)},
        {Str(u"18446744073709551615"), VT_UI8, OK, UI8(18446744073709551615ull)},
        {Str(u"70000"), VT_I2, OVER, None()},
        {Str(u"1e400"), VT_R8, OVER, None()},
        {Str(u"1e-400"), VT_R8, OK, R8(0)},
        {Str(u"abc"), VT_I4, MISMATCH, None()},
        {Str(u""), VT_I4, MISMATCH, None()},
        {Str(u"1,5"), VT_R8, MISMATCH, None()},
        {Str(u"1.2.3"), VT_R8, MISMATCH, None()},
        {Str(u"1e"), VT_R8, MISMATCH, None()},
        {Str(u"inf"), VT_R8, MISMATCH, None()},
        {Str(u"\uFF11"), VT_I4, MISMATCH, None()},
        // Numbers to text: integers exactly, R8 with 15 and R4 with 7 significant digits.
        {I4(-42), VT_BSTR, OK, Str(u"-42")},
        {UI8(18446744073709551615ull), VT_BSTR, OK, Str(u"18446744073709551615")},
        {R8(0.1), VT_BSTR, OK, Str(u"0.1")},
        {R8(-1.5), VT_BSTR, OK, Str(u"-1.5")},
        {R8(1.0 / 3), VT_BSTR, OK, Str(u"0.333333333333333")},
        {R8(1e20), VT_BSTR, OK, Str(u"1E+20")},
        {R8(0.00001), VT_BSTR, OK, Str(u"1E-05")},
        {R8(123456789012345.0), VT_BSTR, OK, Str(u"123456789012345")},
        {R8(-0.0), VT_BSTR, OK, Str(u"0")},
        {R4(0.1f), VT_BSTR, OK, Str(u"0.1")},
        // Booleans: -1 and 0; text "True"/"False" only with VARIANT_ALPHABOOL.
        {Bool(true), VT_I2, OK, I2(-1)},
        {Bool(true), VT_R8, OK, R8(-1)},
        {Bool(true), VT_UI1, OK, UI1(255)},
        {Bool(false), VT_UI4, OK, UI4(0)},
        {Bool(true), VT_BSTR, OK, Str(u"-1")},
        {Bool(false), VT_BSTR, OK, Str(u"0")},
        {Bool(true), VT_BSTR, OK, Str(u"True"), VARIANT_ALPHABOOL},
        {Bool(false), VT_BSTR, OK, Str(u"False"), VARIANT_ALPHABOOL},
        {Str(u"True"), VT_BOOL, OK, Bool(true)},
        {Str(u" false "), VT_BOOL, OK, Bool(false)},
        {Str(u"0"), VT_BOOL, OK, Bool(false)},
        {Str(u"2"), VT_BOOL, OK, Bool(true)},
        {Str(u"yes"), VT_BOOL, MISMATCH, None()},
        {I4(5), VT_BOOL, OK, Bool(true)},
        {R8(0.25), VT_BOOL, OK, Bool(true)},
        {R8(0.0), VT_BOOL, OK, Bool(false)},
        // Empty is zero and empty text; Null converts to nothing.
        {Empty(), VT_I4, OK, I4(0)},
        {Empty(), VT_BSTR, OK, Str(u"")},
        {Empty(), VT_BOOL, OK, Bool(false)},
        {Null(), VT_I4, MISMATCH, None()},
        {Null(), VT_BSTR, MISMATCH, None()},
        {I4(1), VT_NULL, MISMATCH, None()},
        {Str(u"x"), VT_EMPTY, OK, Empty()},
        // Currency: four decimals, rounding half to even.
        {R8(1.23456), VT_CY, OK, Cy(12346)},
        {R8(1e16), VT_CY, OVER, None()},
        {I4(-3), VT_CY, OK, Cy(-30000)},
        {Cy(15000), VT_I4, OK, I4(2)},
        {Cy(25000), VT_I4, OK, I4(2)},
        {Cy(-25001), VT_I4, OK, I4(-3)},
        {Cy(12345), VT_R8, OK, R8(1.2345)},
        {Cy(12345), VT_BSTR, OK, Str(u"1.2345")},
        {Cy(20000), VT_BSTR, OK, Str(u"2")},
        {Cy(-15000), VT_BSTR, OK, Str(u"-1.5")},
        {Cy(500), VT_BSTR, OK, Str(u"0.05")},
        {Str(u"2.34567"), VT_CY, OK, Cy(23457)},
        // Dates are numbers within the years 100 to 9999.
        {R8(1.5), VT_DATE, OK, Date(1.5)},
        {Date(2.5), VT_I4, OK, I4(2)},
        {R8(3e6), VT_DATE, OVER, None()},
        {Date(1.5), VT_BSTR, MISMATCH, None()},
        {Str(u"1.5"), VT_DATE, MISMATCH, None()},
        // Arrays convert only to their own type.
        {I4(1), VT_ARRAY | VT_R8, MISMATCH, None()},
    };
    for (const Case& c : cases) {
        // Fresh VARIANTs for each row keep a result from carrying over into the next one.
        Var src, dst;
        load(c.from, &src);
        // Built before the conversion so that a failure message shows the source as it went in.
        const std::string label = describe(src) + " -> vt " + std::to_string(c.to);
        // A wrong HRESULT ends the whole table here, since the result could not be compared
        // sensibly. The checks below use EXPECT, so a wrong value is reported and the remaining
        // rows still run.
        ASSERT_EQ(VariantChangeType(&dst, &src, c.flags, c.to), c.hr) << label;
        if (c.hr != S_OK) {
            // dst began empty and a failed conversion must not touch it, so it has to be empty
            // still.
            EXPECT_EQ(dst.vt, VT_EMPTY) << label;
            continue;
        }
        Var want;
        load(c.want, &want);
        EXPECT_EQ(describe(dst), describe(want)) << label;
        if (c.to == VT_R8) {
            // Exact equality is intended: "-1.5E-2" must give the very double that the literal
            // -0.015 does, not one that merely prints alike.
            EXPECT_EQ(dst.dblVal, want.dblVal) << label;
        }
        if (c.to == VT_R4) {
            EXPECT_EQ(dst.fltVal, want.fltVal) << label;
        }
    }
}

TEST(VariantChangeType, InPlaceFailureAndReferences) {
    // In place: the BSTR source is released once the number stands alone (ASan checks).
    Var v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"17");
    // Source and destination are the same VARIANT, so the text has to be read before its storage
    // is replaced.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 17);
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(v.bstrVal), u"17");

    // A failure leaves the destination as it was.
    Var dst, big;
    // The destination gets a recognisable value first; left empty, it could not show whether the
    // failed call had cleared it. The source, 70000, is above the VT_I2 limit of 32767.
    dst.vt = VT_I2;
    dst.iVal = 5;
    big.vt = VT_I4;
    big.lVal = 70000;
    EXPECT_EQ(VariantChangeType(&dst, &big, 0, VT_I2), DISP_E_OVERFLOW);
    EXPECT_EQ(dst.vt, VT_I2);
    EXPECT_EQ(dst.iVal, 5);

    // A by-reference source is read through its reference.
    double real = 2.6;
    Var ref;
    ref.vt = VT_BYREF | VT_R8;
    // ref only points at the local variable, which must outlive the conversion. Rounding 2.6 gives
    // the 3 expected below.
    ref.pdblVal = &real;
    ASSERT_EQ(VariantChangeType(&dst, &ref, 0, VT_I4), S_OK);
    EXPECT_EQ(dst.lVal, 3);

    // big holds a valid VT_I4, so it is the requested type that is refused. Such targets report
    // DISP_E_BADVARTYPE, distinct from the DISP_E_TYPEMISMATCH given for a valid type that can't
    // be reached.
    EXPECT_EQ(VariantChangeType(&dst, &big, 0, VT_BYREF | VT_I4), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantChangeType(&dst, &big, 0, VT_VARIANT), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantChangeType(&dst, &big, 0, 0x7F), DISP_E_BADVARTYPE);
}

TEST(VariantChangeType, InterfacesConvertOnlyBetweenThemselves) {
    CountedObject dispatchable;
    CountedObject plain(/*dispatch=*/false);
    Var src, dst;
    src.vt = VT_DISPATCH;
    src.pdispVal = &dispatchable;
    // src now holds a counted reference of its own, which VariantClear gives back. The count goes
    // from 1 to 2 here, and to 3 when dst receives the object as VT_UNKNOWN.
    dispatchable.AddRef();
    ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(dst.vt, VT_UNKNOWN);
    EXPECT_EQ(dispatchable.refs(), 3u);
    // dst still holds its VT_UNKNOWN reference after this failure, and the clear that follows
    // releases it.
    EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), DISP_E_TYPEMISMATCH);
    VariantClear(&dst);
    VariantClear(&src);
    EXPECT_EQ(dispatchable.refs(), 1u);

    src.vt = VT_UNKNOWN;
    src.punkVal = &plain;
    plain.AddRef();
    // Created with dispatch set to false, the object can't become VT_DISPATCH. The final count of
    // 1 also shows that the failed attempt kept no reference.
    EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
    VariantClear(&src);
    EXPECT_EQ(plain.refs(), 1u);
}

// Conversions never follow the process locale, C or C++.
TEST(VariantChangeType, IgnoresTheProcessLocale) {
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The new locale takes ownership of the facet, so there is no delete. global returns the
    // locale it replaces, which is kept for restoring.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // A comma-decimal C locale where one is installed (the C++ one above always applies).
    const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null and changes nothing for a name that isn't installed, so the loop
    // stops at the first one that works.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
        if (std::setlocale(LC_NUMERIC, name)) break;

    Var src, dst;
    src.vt = VT_R8;
    // 1.25 is exact in binary, so the round trip through text can be compared with plain equality.
    src.dblVal = 1.25;
    EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(dst.bstrVal), u"1.25");
    EXPECT_EQ(VariantChangeType(&src, &dst, 0, VT_R8), S_OK);
    EXPECT_EQ(src.dblVal, 1.25);
    // Frees the text from the first conversion before the pointer is overwritten by hand.
    VariantClear(&dst);
    dst.vt = VT_BSTR;
    dst.bstrVal = SysAllocString(u"1,25");
    EXPECT_EQ(VariantChangeType(&src, &dst, 0, VT_R8), DISP_E_TYPEMISMATCH);

    // Later tests in the process share both locales. The checks above use EXPECT, so a failed one
    // still reaches this restore.
    std::setlocale(LC_NUMERIC, previousC.c_str());
    std::locale::global(previous);
}

} // namespace
