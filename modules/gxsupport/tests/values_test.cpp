// Property values: shaping for a client, converting a client's value (arrays of one and two
// dimensions), and the typed values of a drawing's variables kept as text with their descriptions.
#include "support.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace gxsupport_test {

// A one-dimensional array of `vt` with lower bound `lower` holding the values (as VARIANTs converted).
VARIANT Vector(VARTYPE vt, LONG lower, std::initializer_list<VARIANT> values) {
    // The element type is fixed here, and an empty list still gives a real array with no elements,
    // which the empty-array rows rely on.
    SAFEARRAY* a = SafeArrayCreateVector(vt, lower, ULONG(values.size()));
    LONG i = lower;
    // The list holds shallow copies, so the loop takes over whatever the values own: a row passes
    // Text(u"a") as a temporary and never frees it.
    for (VARIANT v : values) {
        VARIANT c = Make(VT_EMPTY);
        // An array of VARIANTs takes each value as it is, which lets one list mix integers, reals
        // and texts. For other element types the value is converted first, so I4(1) can fill a
        // VT_UI4 or VT_I1 array.
        if (vt == VT_VARIANT) {
            SafeArrayPutElement(a, &i, &v);
        } else if (SUCCEEDED(VariantChangeType(&c, &v, 0, vt))) {
            // SafeArrayPutElement wants the BSTR itself for a text element but the address of the
            // data for a number. The address of llVal serves every number because the members of
            // the union share it.
            SafeArrayPutElement(a, &i,
                                vt == VT_BSTR ? static_cast<void*>(c.bstrVal) : static_cast<void*>(&c.llVal));
        }
        // The array keeps its own copy of the element, so both the converted value and the
        // original are released here.
        VariantClear(&c);
        VariantClear(&v);
        ++i;
    }
    // The label must match the type the array was created with, since Elements compares the two.
    // The caller owns the result, and VariantClear on it destroys the array as well.
    VARIANT out = Make(VARTYPE(VT_ARRAY | vt));
    out.parray = a;
    return out;
}

// A value as text: Booleans as the number they hold, the rest as VariantChangeType writes them.
std::string Show(const VARIANT& v) {
    // The raw number keeps 1 apart from VARIANT_TRUE, which is -1. The reading test needs this: a
    // Boolean vector read from "1,0,1" holds 1, while a single Boolean read from "1" holds -1.
    if (v.vt == VT_BOOL) return std::to_string(v.boolVal);
    VARIANT text = Make(VT_EMPTY);
    if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return "?";
    std::string out = gx::BstrToAnsi(text.bstrVal);
    VariantClear(&text);
    return out;
}

// The elements of an array VARIANT as text ("1,2,3"), with its element type and bounds checked.
std::string Elements(const VARIANT& v, LONG lower = 0) {
    // A failed check comes back as text instead of an assertion, so the caller's EXPECT_EQ prints
    // the reason next to the elements it expected.
    if (!(v.vt & VT_ARRAY) || !v.parray) return "not an array";
    VARTYPE own = VT_EMPTY;
    // The type recorded in the array is compared with the VARIANT's label. An array of VT_UI4 (19)
    // labelled VT_ARRAY | VT_I4 (8195) would give "labelled 8195 holding 19", so a conversion that
    // changes only the label is caught.
    SafeArrayGetVartype(v.parray, &own);
    if (own != (v.vt & VT_TYPEMASK))
        return "labelled " + std::to_string(v.vt) + " holding " + std::to_string(own);
    // An array without elements has an upper bound one below its lower bound, so the loop does not
    // run and the result is an empty text.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    if (lo != lower) return "lower bound " + std::to_string(lo);
    std::string out;
    for (LONG i = lo; i <= hi; ++i) {
        VARIANT e = Make(VT_EMPTY);
        // An element that is itself a VARIANT arrives complete with its type. Any other element is
        // written as bare data into the zeroed union and gets its type afterwards, so that Show
        // and VariantClear treat it correctly.
        if (own == VT_VARIANT) {
            SafeArrayGetElement(v.parray, &i, &e);
        } else {
            SafeArrayGetElement(v.parray, &i, &e.llVal);
            e.vt = own;
        }
        if (i > lo) out += ',';
        out += Show(e);
        // SafeArrayGetElement hands out a copy, so a text element has to be freed on each pass.
        VariantClear(&e);
    }
    return out;
}

// Builds values above the range of LONG, such as 4000000000, which the overflow rows need and I4
// cannot hold.
VARIANT Ui4(ULONG x) {
    VARIANT v = Make(VT_UI4);
    v.ulVal = x;
    return v;
}

// With coerce set, the unsigned and one-byte types turn into the ones Basic knows: VT_UI4 to
// VT_I4, VT_UI2 to VT_I2, VT_I1 to VT_UI1. Without it the type stays. Two-dimensional arrays,
// objects and by-reference values are refused with E_FAIL in the rows below.
TEST(GetValueConvert, ValuesAsAClientGetsThem) {
    struct Case {
        const char* label;
        VARIANT src;
        BOOL coerce;
        HRESULT hr;
        VARTYPE vt;
        std::string elements; // of an array result; empty for a scalar
        LONG lower;
    };
    // The VARIANT only points at target, so target has to stay in scope until the loop has run.
    VARIANT byRef = Make(VT_BYREF | VT_I4);
    LONG target = 5;
    byRef.plVal = &target;
    // Each pair is an element count and a lower bound, giving two rows and two columns that both
    // start at 0.
    SAFEARRAYBOUND square[2] = {{2, 0}, {2, 0}};
    VARIANT twoDims = Make(VT_ARRAY | VT_BSTR);
    twoDims.parray = SafeArrayCreate(VT_BSTR, 2, square);
    // Two rows share this value. That is harmless because a plain number owns nothing, so clearing
    // one row's copy leaves the other intact.
    VARIANT i1 = Make(VT_I1);
    i1.cVal = 5;
    // Each row owns its source. Rows that expect a failure list VT_I4 as the type, because that is
    // what the destination holds before the call.
    Case cases[] = {
        {"UI4 array, coerced", Vector(VT_UI4, 0, {I4(1), I4(2), I4(3)}), TRUE, S_OK, VT_ARRAY | VT_I4,
         "1,2,3", 0},
        {"UI4 array", Vector(VT_UI4, 0, {I4(1), I4(2), I4(3)}), FALSE, S_OK, VT_ARRAY | VT_UI4, "1,2,3", 0},
        // Read and stored from the lower bound; labelled with the converted type.
        {"UI4 array from 1", Vector(VT_UI4, 1, {I4(7), I4(8), I4(9)}), TRUE, S_OK, VT_ARRAY | VT_I4, "7,8,9",
         1},
        {"UI4 array, too large", Vector(VT_UI4, 0, {I4(1), Ui4(4000000000u)}), TRUE, DISP_E_OVERFLOW, VT_I4,
         "", 0},
        {"I1 array from -2", Vector(VT_I1, -2, {I4(-1), I4(2)}), FALSE, S_OK, VT_ARRAY | VT_I1, "-1,2", -2},
        {"text array", Vector(VT_BSTR, 0, {Text(u"a"), Text(u"b")}), TRUE, S_OK, VT_ARRAY | VT_BSTR, "a,b",
         0},
        {"empty UI2 array", Vector(VT_UI2, 0, {}), TRUE, S_OK, VT_ARRAY | VT_I2, "", 0},
        {"R8 array copied", Vector(VT_R8, 3, {R8(0.5)}), TRUE, S_OK, VT_ARRAY | VT_R8, "0.5", 3},
        {"2-D text array", twoDims, TRUE, E_FAIL, VT_I4, "", 0},
        {"dispatch", Make(VT_DISPATCH), TRUE, E_FAIL, VT_I4, "", 0},
        {"by reference", byRef, TRUE, E_FAIL, VT_I4, "", 0},
        {"I1 coerced", i1, TRUE, S_OK, VT_UI1, "", 0},
        {"I1 kept", i1, FALSE, S_OK, VT_I1, "", 0},
        {"UI4 coerced", Ui4(9), TRUE, S_OK, VT_I4, "", 0},
        {"R8", R8(2.5), FALSE, S_OK, VT_R8, "", 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A recognisable value goes in first, so a failing call that touches its destination shows
        // up in the type or in the 99.
        VARIANT dest = I4(99);
        EXPECT_EQ(GetValueConvert(&dest, &c.src, c.coerce), c.hr);
        EXPECT_EQ(dest.vt, c.vt);
        if (c.vt & VT_ARRAY) {
            EXPECT_EQ(Elements(dest, c.lower), c.elements);
        } else if (FAILED(c.hr)) {
            EXPECT_EQ(dest.lVal, 99); // untouched
        }
        VariantClear(&dest);
        // A by-reference row owns nothing, as its data is the local target. All other sources are
        // released here.
        if (!(c.src.vt & VT_BYREF)) VariantClear(&c.src);
    }
}

// Conversion runs element by element and keeps the lower bound. A scalar and an array are never
// exchanged, and the two directions answer differently: DISP_E_TYPEMISMATCH for a scalar where an
// array is required, DISP_E_BADVARTYPE for an array where a scalar is required.
TEST(PutValueConvert, ClientValuesToAPropertysType) {
    struct Case {
        const char* label;
        VARIANT src;
        VARTYPE required;
        HRESULT hr;
        VARTYPE vt;
        std::string elements;
        LONG lower;
    };
    // Unlike GetValueConvert, this direction accepts a by-reference source and follows it: the
    // last row turns the referenced 5 into a VT_R8. A by-reference required type is still refused.
    VARIANT byRef = Make(VT_BYREF | VT_I4);
    LONG target = 5;
    byRef.plVal = &target;
    Case cases[] = {
        {"VARIANTs to reals", Vector(VT_VARIANT, 2, {I4(1), R8(2.5), Text(u"3")}), VT_ARRAY | VT_R8, S_OK,
         VT_ARRAY | VT_R8, "1,2.5,3", 2},
        {"integers to VARIANTs", Vector(VT_I4, 0, {I4(1), I4(2)}), VT_ARRAY | VT_VARIANT, S_OK,
         VT_ARRAY | VT_VARIANT, "1,2", 0},
        {"same type", Vector(VT_I2, 0, {I4(4)}), VT_ARRAY | VT_I2, S_OK, VT_ARRAY | VT_I2, "4", 0},
        // A bad element refuses the whole value, and the destination keeps what it held.
        {"a text that is no number", Vector(VT_VARIANT, 0, {I4(1), Text(u"x"), I4(3)}), VT_ARRAY | VT_R8,
         DISP_E_TYPEMISMATCH, VT_I4, "", 0},
        {"an element too large", Vector(VT_VARIANT, 0, {I4(1), I4(70000)}), VT_ARRAY | VT_I2, DISP_E_OVERFLOW,
         VT_I4, "", 0},
        {"a scalar for an array", I4(3), VT_ARRAY | VT_R8, DISP_E_TYPEMISMATCH, VT_I4, "", 0},
        {"an array for a scalar", Vector(VT_I4, 0, {I4(1)}), VT_R8, DISP_E_BADVARTYPE, VT_I4, "", 0},
        {"by reference required", I4(3), VT_BYREF | VT_I4, DISP_E_BADVARTYPE, VT_I4, "", 0},
        {"scalar", Text(u"2.5"), VT_R8, S_OK, VT_R8, "", 0},
        {"scalar by reference", byRef, VT_R8, S_OK, VT_R8, "", 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        VARIANT dest = I4(99);
        EXPECT_EQ(PutValueConvert(&dest, &c.src, c.required), c.hr);
        EXPECT_EQ(dest.vt, c.vt);
        if (c.vt & VT_ARRAY) {
            EXPECT_EQ(Elements(dest, c.lower), c.elements);
        } else if (FAILED(c.hr)) {
            // For the array rows this also shows that elements converted before the bad one do not
            // leak into the destination: 1 converts, "x" does not, and 99 remains.
            EXPECT_EQ(dest.lVal, 99);
        }
        VariantClear(&dest);
        if (!(c.src.vt & VT_BYREF)) VariantClear(&c.src);
    }
}

TEST(PutValueConvert, TwoDimensions) {
    SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, -1}}; // 2 rows from 1, 3 columns from -1
    VARIANT src = Make(VT_ARRAY | VT_I4);
    src.parray = SafeArrayCreate(VT_I4, 2, bounds);
    for (LONG i = 1; i <= 2; ++i)
        for (LONG j = -1; j <= 1; ++j) {
            // The six values are 9, 10, 11, 19, 20 and 21. All differ, so swapped indexes or a
            // shifted column would put a wrong number somewhere.
            LONG idx[2] = {i, j}, value = i * 10 + j;
            SafeArrayPutElement(src.parray, idx, &value);
        }
    VARIANT dest = Make(VT_EMPTY);
    ASSERT_EQ(PutValueConvert(&dest, &src, VT_ARRAY | VT_R8), S_OK);
    ASSERT_EQ(dest.vt, VT_ARRAY | VT_R8);
    // The reads below pass two indexes, so the number of dimensions has to be certain before they
    // run.
    ASSERT_EQ(SafeArrayGetDim(dest.parray), 2u);
    for (LONG i = 1; i <= 2; ++i)
        for (LONG j = -1; j <= 1; ++j) {
            LONG idx[2] = {i, j};
            double value = 0;
            // The original indexes, with rows from 1 and columns from -1, are used again, so the
            // read succeeds only if both lower bounds survived the conversion.
            ASSERT_EQ(SafeArrayGetElement(dest.parray, idx, &value), S_OK);
            EXPECT_EQ(value, i * 10 + j);
        }
    VariantClear(&dest);
    VariantClear(&src);

    // An empty first dimension, and three dimensions, are refused.
    for (SAFEARRAYBOUND shape : {SAFEARRAYBOUND{0, 0}, SAFEARRAYBOUND{1, 0}}) {
        // The first pass uses only two of the bounds, 0 by 2, and the second uses all three, 1 by
        // 2 by 2. Each pass therefore has one reason to be refused.
        SAFEARRAYBOUND b[3] = {shape, {2, 0}, {2, 0}};
        const UINT dims = shape.cElements == 0 ? 2 : 3;
        VARIANT odd = Make(VT_ARRAY | VT_I4);
        odd.parray = SafeArrayCreate(VT_I4, dims, b);
        VARIANT out = I4(99);
        EXPECT_EQ(PutValueConvert(&out, &odd, VT_ARRAY | VT_R8), DISP_E_BADVARTYPE);
        EXPECT_EQ(out.lVal, 99);
        VariantClear(&odd);
    }
}

// ---- table entries -----------------------------------------------------------------------------------

class TableValues : public SupportTest {
protected:
    // The base class has to run first because it provides the drawing whose variable table is
    // fetched here.
    void SetUp() override {
        SupportTest::SetUp();
        vars_ = DrawingGetTableEx(drawing_, DRAWING_TABLE_VARIABLES);
        ASSERT_NE(vars_, nullptr);
    }
    // Describes property `id` and stores its text.
    void Property(int id, WORD type, const char* info, const char* stored, bool writable = true,
                  int count = 0) {
        // An ASSERT inside a helper leaves only the helper, so a failed setup is reported while
        // the calling test carries on.
        ASSERT_TRUE(HostSetPropertyInfo(vars_, id, {info, count, type, "P" + std::to_string(id), writable}));
        // A null text leaves the variable unset, for tests that look only at the type or write the
        // value themselves.
        if (stored) {
            ASSERT_TRUE(TableSetStringVar(vars_, id, stored));
        }
    }
    // The buffer is larger than the 255 bytes that remain of a long text, so the cut seen in the
    // writing test comes from the writer and not from this read.
    std::string Stored(int id) {
        char text[300];
        TableGetStringVar(vars_, id, text, sizeof text);
        return text;
    }
    TableStruct* vars_ = nullptr;
};

// The reported type is the one a Basic client would get: VT_UI2 is announced as VT_I2, and a
// VT_VECTOR flag becomes VT_ARRAY, so VT_VECTOR | VT_UI2 gives VT_ARRAY | VT_I2. An unsupported
// type fails and leaves the output at its preset 77.
TEST_F(TableValues, TypesOfProperties) {
    struct Case {
        WORD type;
        HRESULT hr;
        short vt;
    };
    const Case cases[] = {
        {VT_I4, S_OK, VT_I4},
        {VT_I1, S_OK, VT_UI1},
        {VT_UI2, S_OK, VT_I2},
        {VT_UI4, S_OK, VT_I4},
        {VT_BSTR, S_OK, VT_BSTR},
        {VT_EMPTY, S_OK, VT_EMPTY},
        {VT_ARRAY | VT_R8, S_OK, VT_ARRAY | VT_R8},
        {VT_VECTOR | VT_R4, S_OK, VT_ARRAY | VT_R4},
        {VT_VECTOR | VT_UI2, S_OK, VT_ARRAY | VT_I2},
        {VT_CY, E_UNEXPECTED, 77},
        {VT_LPSTR, E_UNEXPECTED, 77},
    };
    // Each case describes a fresh id, so no description or text is carried over from the case
    // before.
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Every case gets a description with a comma, the scalar types too, which shows that the
        // comma does not turn a VT_I4 property into an array.
        Property(id, c.type, "x,y", nullptr);
        short vt = 77;
        EXPECT_EQ(ImplTableEntryGetType(vars_, UINT(id), vt), c.hr);
        EXPECT_EQ(vt, c.vt);
        ++id;
    }
    short vt = 77;
    // An id without a description is an error even when the table of values is null.
    EXPECT_EQ(ImplTableEntryGetTypeEx(nullptr, vars_, 9999, vt), E_UNEXPECTED);
}

// The value keeps the property's own type, whereas ImplTableEntryGetType announces the Basic one:
// a VT_UI4 property reads back as VT_UI4 with 4000000000, although its type is reported as VT_I4.
// A vector takes its length from the description, fills missing elements with 0 and drops extra
// ones.
TEST_F(TableValues, ValuesReadFromTheirText) {
    struct Case {
        const char* label;
        WORD type;
        const char* info; // the description's text: its commas count the elements
        int count;        // the description's count field
        const char* stored;
        HRESULT hr;
        VARTYPE vt;
        std::string value; // scalar or elements as text
    };
    // Two results are easy to misread. An empty type succeeds without writing anything, so its row
    // still shows 99, and a real text in an integer property is rounded, 12.6 to 13.
    const Case cases[] = {
        {"integer vector", VT_ARRAY | VT_I4, "x,y,z", 0, "1,2,3", S_OK, VT_ARRAY | VT_I4, "1,2,3"},
        {"missing element", VT_ARRAY | VT_I4, "x,y,z", 0, "1,2", S_OK, VT_ARRAY | VT_I4, "1,2,0"},
        // The count comes from the description, not from the value.
        {"extra element", VT_ARRAY | VT_I2, "x,y", 0, "4,5,6", S_OK, VT_ARRAY | VT_I2, "4,5"},
        {"count field set", VT_I4, "x,y,z", 3, "7,8", S_OK, VT_I4, "7"},
        {"real vector", VT_VECTOR | VT_R8, "x,y", 0, "0.5,-2.25", S_OK, VT_ARRAY | VT_R8, "0.5,-2.25"},
        {"Boolean vector holds the numbers", VT_ARRAY | VT_BOOL, "a,b,c", 0, "1,0,1", S_OK,
         VT_ARRAY | VT_BOOL, "1,0,1"},
        {"UI1 vector", VT_ARRAY | VT_UI1, "a,b", 0, "200,7", S_OK, VT_ARRAY | VT_UI1, "200,7"},
        {"real", VT_R8, "", 0, "0.5", S_OK, VT_R8, "0.5"},
        {"short from a real text", VT_I2, "", 0, "12.6", S_OK, VT_I2, "13"},
        {"byte", VT_I1, "", 0, "-3", S_OK, VT_I1, "-3"},
        {"Boolean", VT_BOOL, "", 0, "1", S_OK, VT_BOOL, "-1"},
        {"unsigned", VT_UI4, "", 0, "4000000000", S_OK, VT_UI4, "4000000000"},
        {"text", VT_BSTR, "", 0, "caf\xe9", S_OK, VT_BSTR, "caf\xe9"},
        {"text of several elements", VT_BSTR, "a,b", 0, "x,y", E_FAIL, VT_I4, "99"},
        {"empty type", VT_EMPTY, "", 0, "3", S_OK, VT_I4, "99"},
        {"currency", VT_CY, "", 0, "3", E_UNEXPECTED, VT_I4, "99"},
    };
    int id = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Property(id, c.type, c.info, c.stored, true, c.count);
        VARIANT out = I4(99);
        EXPECT_EQ(ImplTableEntryGetValue(vars_, UINT(id), out), c.hr);
        EXPECT_EQ(out.vt, c.vt);
        // The branch follows the type that came back, not the expected one, so an unexpected array
        // is still printed by its elements. Elements also checks here that arrays built from text
        // start at 0.
        if (out.vt & VT_ARRAY) {
            EXPECT_EQ(Elements(out), c.value);
        } else {
            EXPECT_EQ(Show(out), c.value);
        }
        VariantClear(&out);
        ++id;
    }
    VARIANT out = I4(99);
    EXPECT_EQ(ImplTableEntryGetValueEx(vars_, vars_, 9999, out), E_UNEXPECTED);
}

// An integer is converted to the property's type before it is stored, but a real is stored as its
// own text: 2.5 goes into a VT_I4 property as "2.5". Refused values leave the old text in place.
TEST_F(TableValues, ValuesWrittenAsText) {
    struct Case {
        const char* label;
        WORD type;
        VARIANT value;
        HRESULT hr;
        const char* stored; // what the variable holds afterwards ("old" when unchanged)
        bool writable = true;
    };
    // Forty numbers of eight digits with 39 commas make 359 bytes, well over the limit of 255.
    SAFEARRAY* big = SafeArrayCreateVector(VT_I4, 0, 40);
    for (LONG i = 0; i < 40; ++i) {
        LONG x = 12345678;
        SafeArrayPutElement(big, &i, &x);
    }
    VARIANT bigList = Make(VT_ARRAY | VT_I4);
    bigList.parray = big;
    // A single text that is too long is cut to 255 characters and still succeeds, while a list
    // that is too long is refused as a whole.
    const std::u16string longText(300, u'w');
    // Here the type is VT_BSTR and the pointer is null. This is refused with E_OUTOFMEMORY and not
    // stored as an empty text.
    VARIANT nullText = Make(VT_BSTR);
    // A property that is not writable answers S_FALSE. That is a success code, so a caller testing
    // only SUCCEEDED would not notice that nothing was stored.
    Case cases[] = {
        {"real", VT_R8, R8(0.5), S_OK, "0.5"},
        {"a third", VT_R8, R8(1.0 / 3), S_OK, "0.3333333333"},
        {"Boolean true", VT_BOOL, Bool(true), S_OK, "1"},
        {"Boolean false", VT_BOOL, Bool(false), S_OK, "0"},
        {"integer", VT_I4, I4(-5), S_OK, "-5"},
        {"unsigned", VT_UI4, Ui4(4000000000u), S_OK, "4000000000"},
        {"not writable", VT_I4, I4(5), S_FALSE, "old", false},
        // An integer reaches a real property as a real and a text one as its decimal text.
        {"integer to a real", VT_R8, I4(5), S_OK, "5"},
        {"integer to a text", VT_BSTR, I4(-7), S_OK, "-7"},
        {"integer to another type", VT_CY, I4(5), DISP_E_TYPEMISMATCH, "old"},
        {"integer that does not fit", VT_I4, Ui4(4000000000u), DISP_E_OVERFLOW, "old"},
        {"real to an integer", VT_I4, R8(2.5), S_OK, "2.5"},
        {"text", VT_BSTR, Text(u"caf\u00e9"), S_OK, "caf\xe9"},
        {"long text cut", VT_BSTR, Text(longText.c_str()), S_OK, nullptr},
        {"null text", VT_BSTR, nullText, E_OUTOFMEMORY, "old"},
        {"object", VT_I4, Make(VT_DISPATCH), E_UNEXPECTED, "old"},
        {"list", VT_ARRAY | VT_I4, Vector(VT_I4, 0, {I4(1), I4(2), I4(3)}), S_OK, "1,2,3"},
        {"list from 1", VT_ARRAY | VT_R8, Vector(VT_R8, 1, {R8(0.5), R8(2)}), S_OK, "0.5,2"},
        {"list of texts", VT_ARRAY | VT_BSTR, Vector(VT_BSTR, 0, {Text(u"a"), Text(u""), Text(u"c")}), S_OK,
         "a,,c"},
        {"list with a bad element", VT_ARRAY | VT_I4, Vector(VT_VARIANT, 0, {I4(1), Make(VT_DISPATCH)}),
         E_UNEXPECTED, "old"},
        {"list with an element too large", VT_ARRAY | VT_I4, Vector(VT_UI4, 0, {I4(1), Ui4(4000000000u)}),
         DISP_E_OVERFLOW, "old"},
        {"list beyond 255 bytes", VT_ARRAY | VT_I4, bigList, E_INVALIDARG, "old"},
        {"empty list", VT_ARRAY | VT_I4, Vector(VT_I4, 0, {}), S_OK, ""},
    };
    int id = 300;
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The starting text must not be empty, because an empty list legitimately stores "" and
        // would otherwise look like an unchanged variable.
        Property(id, c.type, "", "old", c.writable);
        EXPECT_EQ(ImplTableEntryPutValue(vars_, UINT(id), c.value), c.hr);
        EXPECT_EQ(Stored(id), c.stored ? std::string(c.stored) : std::string(255, 'w'));
        // The row shares the array that bigList points to, so this is the one place where it is
        // destroyed. Clearing bigList as well would free it twice.
        VariantClear(&c.value);
        ++id;
    }
    VARIANT v = I4(1);
    EXPECT_EQ(ImplTableEntryPutValueEx(vars_, vars_, 9999, v), E_UNEXPECTED);
}

// What a client writes reads back: a real vector, and the values and descriptions of two tables.
TEST_F(TableValues, WrittenValuesReadBack) {
    Property(400, VT_ARRAY | VT_R8, "x,y", nullptr);
    VARIANT list = Vector(VT_VARIANT, 0, {R8(1.5), Text(u"2.25")});
    VARIANT converted = Make(VT_EMPTY);
    // This is the order a client's value takes: it is first converted to the property's type, then
    // written as text. The mixed list of a real and a text becomes two reals on the way.
    ASSERT_EQ(PutValueConvert(&converted, &list, VT_ARRAY | VT_R8), S_OK);
    ASSERT_EQ(ImplTableEntryPutValue(vars_, 400, converted), S_OK);
    VARIANT back = Make(VT_EMPTY);
    ASSERT_EQ(ImplTableEntryGetValue(vars_, 400, back), S_OK);
    EXPECT_EQ(Elements(back), "1.5,2.25");
    VariantClear(&back);
    VariantClear(&converted);
    VariantClear(&list);

    // Values in the application's variables, descriptions in the drawing's.
    TableStruct* appVars = AppGetTableEx(app_, APP_TABLE_VARIABLES);
    ASSERT_NE(appVars, nullptr);
    // Only the drawing's table gets the description. The calls below pass the table of values
    // first and the table of descriptions second.
    ASSERT_TRUE(HostSetPropertyInfo(vars_, 401, {"", 0, VT_I4, "Count", true}));
    VARIANT five = I4(5);
    ASSERT_EQ(ImplTableEntryPutValueEx(appVars, vars_, 401, five), S_OK);
    // The drawing's own variable is still empty, which shows that the value went to the
    // application's table and only the description was taken from here.
    EXPECT_EQ(Stored(401), "");
    short vt = 0;
    EXPECT_EQ(ImplTableEntryGetTypeEx(appVars, vars_, 401, vt), S_OK);
    EXPECT_EQ(vt, VT_I4);
    // back can be used again because VariantClear reset it to VT_EMPTY above.
    ASSERT_EQ(ImplTableEntryGetValueEx(appVars, vars_, 401, back), S_OK);
    EXPECT_EQ(back.vt, VT_I4);
    EXPECT_EQ(back.lVal, 5);
}

} // namespace gxsupport_test
