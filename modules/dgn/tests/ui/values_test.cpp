// Typed values: formats under the locale's and the process's decimal sign, dates and times, bounds,
// maximum lengths, the number scanners, the asserting getters and the named arrays.
#include "ui/cvdata.h"

#include "uitest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace values_test {

using uitest::ExpectBug;

std::string Formatted(const CCommonD& value, LPCSTR format = nullptr) {
    CString text;
    value.Format(text, format);
    return text.GetString();
}

TEST(TypedValues, RealsFormatWithTheDecimalSigns) {
    uitest::WinIni ini(""); // no [initl]: the point
    struct Case {
        double value;
        const char* locale;
        const char* text;
    } cases[] = {
        {1.0, ".", "1.0"},     {1.25, ".", "1.25000"}, {-1.0, ".", "-1.0"}, {2.0, ".", "2.0"},
        {2.5, ".", "2.50000"}, {0.0, ".", "0.0"},      {-3.0, ".", "-3.0"}, {1e6, ".", "1000000.0"},
        {1.0, ",", "1.00000"}, // the locale's sign is not in the printed text: no trimming
    };
    for (const Case& c : cases) {
        gx::SetLocaleInfoOverride(LOCALE_SDECIMAL, c.locale);
        EXPECT_EQ(Formatted(CFloatD(c.value)), c.text) << c.value << " locale " << c.locale;
    }
    gx::SetLocaleInfoOverride(LOCALE_SDECIMAL, nullptr);
    EXPECT_EQ(Formatted(CFloatD(1.5), "%.2f"), "1.50");
    EXPECT_EQ(Formatted(CFloatD(-2.0), "%8.3f"), "  -2.0");
    EXPECT_EQ(Formatted(CFloatD()), "0.0");
}

TEST(TypedValues, ProcessDecimalSignComesFromTheMisspeltSection) {
    {
        uitest::WinIni ini("[intl]\nsDecimal=;\n[initl]\nsDecimal=,\n");
        CFloatD one(1.0), minus(-1.0), half(0.5);
        EXPECT_EQ(GetProcessDecimalSign(), ',');
        EXPECT_EQ(Formatted(one), "1,0");
        EXPECT_EQ(Formatted(minus), "-1.0"); // a sign character keeps the text as printed
        EXPECT_EQ(Formatted(half), "0,50000");
    }
    uitest::WinIni plain("[intl]\nsDecimal=,\n");
    CFloatD one(1.0);
    EXPECT_EQ(GetProcessDecimalSign(), '.');
    EXPECT_EQ(Formatted(one), "1.0");
}

TEST(TypedValues, DatesTimesIntegersTextsAndComparisons) {
    CDateD date;
    date.Set(CDateI(5, 3, 2009));
    EXPECT_EQ(Formatted(date), "05.03.2009");
    CTimeD time;
    time.Set(CTimeI(7, 5, 30));
    EXPECT_EQ(Formatted(time), "07:05");
    EXPECT_EQ(Formatted(time, "%02d:%02d:%02d"), "07:05:30");
    EXPECT_EQ(Formatted(CIntD()), "0");
    EXPECT_EQ(Formatted(CIntD(-42)), "-42");
    EXPECT_EQ(Formatted(CStringD()), "");

    for (const CCommonD* null : std::initializer_list<const CCommonD*>{new CIntD, new CFloatD, new CStringD,
                                                                       new CDateD, new CTimeD}) {
        CString text;
        null->GetText(text);
        EXPECT_STREQ(text, "Value is NULL") << null->GetKind();
        delete null;
    }

    CDateD late, early;
    late.Set(CDateI(31, 12, 2008));
    early.Set(CDateI(1, 1, 2009));
    EXPECT_EQ(late.CompareTo(early), -1);
    EXPECT_EQ(early.CompareTo(late), 1);
    CTimeD a, b;
    a.Set(CTimeI(7, 5, 30));
    b.Set(CTimeI(7, 5, 31));
    EXPECT_EQ(a.CompareTo(b), -1);
    EXPECT_EQ(a.CompareTo(a), 0);
    // Texts compare by unsigned character codes: a Windows-1252 letter sorts after "z".
    CStringD plain, accented;
    plain.Set("z");
    accented.Set("\xE9");
    EXPECT_EQ(plain.CompareTo(accented), -1);
    EXPECT_EQ(CIntD(3).CompareTo(CIntD(2)), 1);
}

TEST(TypedValues, BoundsAndMaximumLengthRefuseAndKeepTheOldValue) {
    CIntD value;
    value.SetBounds(0, 2);
    EXPECT_FALSE(value.Set(3));
    EXPECT_EQ(value.m_error, 1);
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(value.m_changed, 0);
    EXPECT_TRUE(value.Set(1));
    EXPECT_EQ(value.m_error, 1); // stays
    EXPECT_EQ(value.m_changed, 1);
    EXPECT_FALSE(value.Set(-1));
    EXPECT_EQ(value.GetOrZero(), 1);
    EXPECT_EQ(value.GetLowerBound(), 0);
    EXPECT_EQ(value.GetUpperBound(), 2);

    CStringD text;
    text.m_maxLength = 3;
    EXPECT_TRUE(text.Set("abc"));
    EXPECT_FALSE(text.Set("abcd"));
    EXPECT_STREQ(text.GetString(), "abc");
    text.m_maxLength = 0;
    EXPECT_TRUE(text.Set(std::string(5000, 'x').c_str()));

    // Assign copies flags, value and bounds; a copy of the kind is new, null and unbounded.
    CIntD copy;
    copy.Assign(value);
    EXPECT_EQ(copy.GetOrZero(), 1);
    EXPECT_EQ(copy.m_error, 1);
    EXPECT_EQ(copy.GetUpperBound(), 2);
    CCommonD* fresh = value.NewInstance();
    EXPECT_TRUE(fresh->IsNull());
    EXPECT_FALSE(fresh->HasLowerBound());
    delete fresh;
}

TEST(TypedValues, AssertingGettersRaiseInternalErrorsOfTheValueHeader) {
    CDateD date;
    ExpectBug([&] { date.Get(); }, "CCommonD: Value is NULL", "cvdata.h");
    ExpectBug([&] { Formatted(date); }, "CCommonD: Value is NULL", "cvdata.h");
    ExpectBug([&] { CStringD().GetString(); }, "CCommonD: Value is NULL", "cvdata.h");
    ExpectBug([&] { CFloatD().Get(); }, "CCommonD: Value is NULL", "cvdata.h");
    ExpectBug([&] { CIntD().GetLowerBound(); }, "CIntD: Value is not lower bounded", "cvdata.h");
    ExpectBug([&] { CIntD().GetUpperBound(); }, "CIntD: Value is not upper bounded", "cvdata.h");
    ExpectBug([&] { CFloatD().GetUpperBound(); }, "CFloatD: Value is not upper bounded", "cvdata.h");
    ExpectBug([&] { CDateD().GetLowerBound(); }, "CDateD: Value is not lower bounded", "cvdata.h");
    ExpectBug([&] { CTimeD().GetUpperBound(); }, "CTimeD: Value is not upper bounded", "cvdata.h");

    // A value whose field has not validated its text cannot be read or copied.
    struct CUnchecked : CIntD {
        bool IsUnchecked() const override { return true; }
    } unchecked;
    unchecked.Set(4);
    CIntD target;
    ExpectBug([&] { target.Assign(unchecked); }, "CCommonD: Value is not checked", "cvdata.h");
    ExpectBug([&] { unchecked.CompareTo(target); }, "CCommonD: Value is NULL", "cvdata.h");
    EXPECT_TRUE(target.IsNull());
}

TEST(Scanners, IntegersAndRealsTakeTheWholeText) {
    struct IntCase {
        const char* text;
        bool ok;
        int value;
    } ints[] = {
        {" 42 ", true, 42},
        {"-7", true, -7},
        {"", true, 0},
        {"4x", false, 0},
        {"4 2", false, 0},
        {"\t+5\t", true, 5},
        {"99999999999", true, INT_MAX},
        {"-99999999999", true, INT_MIN},
    };
    for (const IntCase& c : ints) {
        int value = 12345;
        EXPECT_EQ(ScanInteger(c.text, "%ld", value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
    int unsignedValue = 0;
    EXPECT_TRUE(ScanInteger("4294967295", "%lu", unsignedValue));
    EXPECT_EQ(unsignedValue, -1);

    struct RealCase {
        const char* text;
        bool ok;
        double value;
    } reals[] = {
        {"0", true, 0},
        {"0.0", true, 0},
        {" 2,5", true, 2.5},
        {"1e3", true, 1000},
        {"2,5 ", false, 0},
        {"-2,5", false, 0},
        {"1.5.2", false, 0},
        {"x", false, 0},
        {"-0", false, 0},
        {"-2.5", true, -2.5},
        {"", true, 0},
        {"1.25 ", true, 1.25},
        // Only the decimal form: no infinities, NaNs, hexadecimal, nor results out of range.
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"1e400", false, 0},
        {"-1e400", false, 0},
        {"1e-400", false, 0},
        {"infinity", false, 0},
        {"1e", false, 0},
    };
    for (const RealCase& c : reals) {
        double value = 123.0;
        EXPECT_EQ(ScanReal(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : 123.0) << '"' << c.text << '"';
    }
}

TEST(NamedArrays, IndexesNamesAndOwnership) {
    CRecordDArray table;
    for (int i = 0; i < 3; ++i) {
        auto* row = new CRecordD;
        row->SetAt(0, new CIntD(i), "Value");
        row->SetAt(1, new CStringD, "Name");
        table.SetAt(i, row, i == 1 ? "Second" : nullptr);
    }
    EXPECT_EQ(table.GetAt(3), nullptr);
    ExpectBug([&] { table.GetAt(-1); }, "Dynset overflow , number of rows is negative.", "cvdata.h");
    EXPECT_EQ(table.GetByName("sECOND"), table.GetAt(1));
    EXPECT_EQ(table.GetAt(2)->GetByName("VALUE"), table.GetAt(2)->GetAt(0));
    const std::string longName(300, 'n');
    ExpectBug([&] { table.GetByName(longName.c_str()); },
              ("Row '" + longName + "' is absent in the named array!").c_str(), "cvdata.h");
    ExpectBug([&] { table.GetAt(0)->GetByName("missing"); }, "Column 'missing' is absent in the named array!",
              "cvdata.h");
    ExpectBug([&] { table.GetAt(0)->GetByName(nullptr); }, "Column '(null)' is absent in the named array!",
              "cvdata.h");
    EXPECT_EQ(FindNamedIndex(table.m_names, nullptr), -1);

    // Replacing and removing delete what they drop (ASan sees a leak otherwise).
    table.GetAt(0)->SetAt(0, new CIntD(9));
    EXPECT_EQ(static_cast<CIntD*>(table.GetAt(0)->GetAt(0))->GetOrZero(), 9);
    table.RemoveRange(0, 1);
    EXPECT_EQ(table.GetSize(), 1);
    EXPECT_EQ(table.Add(new CRecordD), 1);
}

} // namespace values_test
