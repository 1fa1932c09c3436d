// The VARIANT readers: one table of getter by source type (each by value and by reference, omitted,
// null), the text and interface readers, entry ids on a drawing's layer table, graphic handles through
// IGraphic, and the Basic coercion.
#include "support.h"

#include <zemogx_recorder.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace gxsupport_test {

// What a getter answered: "-" for failure, else its output.
using Answer = const char*;

// The five answers stand in the order in which Answers runs the getters, and a "-" means the
// getter must fail and leave its output alone.
struct SourceRow {
    const char* label;
    VARIANT value;
    Answer boolean, shortValue, longValue, dword, real;
};

// Each call builds new values, and whoever receives the rows must clear them, since the text rows
// own a BSTR.
std::vector<SourceRow> Sources() {
    // The setter fills the union member that belongs to vt, so types without a builder in
    // support.h fit on one line.
    auto with = [](VARTYPE vt, auto set) {
        VARIANT v = Make(vt);
        set(v);
        return v;
    };
    // Halves round to the even number, so 2.5 gives 2 while 2.6 gives 3. A value outside the
    // target's range fails: 70000 for a short, -2 for a DWORD, 3e10 for all three integer getters.
    // Texts, Booleans, currency and dates are refused by the numeric getters even where the
    // Boolean getter accepts them. Currency counts in ten-thousandths, so 10000 is 1.
    return {
        {"I2 5", with(VT_I2, [](VARIANT& v) { v.iVal = 5; }), "-1", "5", "5", "5", "5"},
        {"I4 70000", I4(70000), "-1", "-", "70000", "70000", "70000"},
        {"I4 -2", I4(-2), "-1", "-2", "-2", "-", "-2"},
        {"R4 2.5", with(VT_R4, [](VARIANT& v) { v.fltVal = 2.5f; }), "-1", "2", "2", "-", "2.5"},
        {"R8 2.6", R8(2.6), "-1", "3", "3", "-", "2.6"},
        {"R8 3e10", R8(3e10), "-1", "-", "-", "-", "3e+10"},
        {"R8 1.0", R8(1.0), "-1", "1", "1", "-", "1"},
        {"I1 -3", with(VT_I1, [](VARIANT& v) { v.cVal = -3; }), "-1", "-3", "-3", "-", "-3"},
        {"UI1 200", with(VT_UI1, [](VARIANT& v) { v.bVal = 200; }), "-1", "200", "200", "200", "200"},
        {"UI2 60000", with(VT_UI2, [](VARIANT& v) { v.uiVal = 60000; }), "-1", "-", "60000", "60000",
         "60000"},
        {"UI4 4e9", with(VT_UI4, [](VARIANT& v) { v.ulVal = 4000000000u; }), "-1", "-", "-", "4000000000",
         "4000000000"},
        {"BSTR 12", Text(u"12"), "-1", "-", "-", "-", "-"},
        {"BSTR True", Text(u"True"), "-1", "-", "-", "-", "-"},
        {"BSTR x", Text(u"x"), "-", "-", "-", "-", "-"},
        {"BOOL true", Bool(true), "-1", "-", "-", "-", "-"},
        {"BOOL false", Bool(false), "0", "-", "-", "-", "-"},
        {"CY 1", with(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 10000; }), "-1", "-", "-", "-", "-"},
        {"DATE 2", with(VT_DATE, [](VARIANT& v) { v.date = 2; }), "-1", "-", "-", "-", "-"},
        // The platform converts no decimal, to a Boolean neither.
        {"DECIMAL 7", with(VT_DECIMAL, [](VARIANT& v) { v.decVal.Lo64 = 7; }), "-", "-", "-", "-", "-"},
        {"EMPTY", Make(VT_EMPTY), "0", "-", "-", "-", "-"},
        {"NULL", Make(VT_NULL), "-", "-", "-", "-", "-"},
        {"DISPATCH null", Make(VT_DISPATCH), "-", "-", "-", "-", "-"},
    };
}

// Runs each getter on `v` with its output preset to a marker; the answer as text.
std::vector<std::string> Answers(const VARIANT* v, BOOL allowMissing) {
    // Ten significant digits are enough to print 4000000000 in full, while 3e10 needs eleven and
    // appears as "3e+10", the form used in the table.
    auto number = [](double x) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.10g", x);
        return std::string(buf);
    };
    std::vector<std::string> out;
    // None of the rows expects 77, so it serves as a marker: a getter that fails but has written
    // to its output yields "changed", which matches no expectation.
    int b = 77;
    out.push_back(VarGetBoolean(v, &b) ? number(b) : (b == 77 ? "-" : "changed"));
    short s = 77;
    out.push_back(VarGetShort(v, &s, allowMissing) ? number(s) : (s == 77 ? "-" : "changed"));
    LONG l = 77;
    out.push_back(VarGetLong(v, &l, allowMissing) ? number(l) : (l == 77 ? "-" : "changed"));
    DWORD d = 77;
    // The DWORD getter, like the Boolean one, has no parameter for omitted arguments, which is why
    // both columns show "-" for them in either mode.
    out.push_back(VarGetDword(v, &d) ? number(d) : (d == 77 ? "-" : "changed"));
    double r = 77;
    out.push_back(VarGetDouble(v, &r, allowMissing) ? number(r) : (r == 77 ? "-" : "changed"));
    return out;
}

TEST(VarGetters, EachSourceTypeByValueAndByReference) {
    for (SourceRow& row : Sources()) {
        const std::vector<std::string> expected = {row.boolean, row.shortValue, row.longValue, row.dword,
                                                   row.real};
        // VariantCopy clears its destination first, so the VARIANT must be initialised before it.
        // The copy has its own BSTR and can therefore reveal a change to the row's text.
        VARIANT before;
        VariantInit(&before);
        VariantCopy(&before, &row.value);
        {
            SCOPED_TRACE(std::string(row.label) + " by value");
            EXPECT_EQ(Answers(&row.value, TRUE), expected);
        }
        // VT_EMPTY and VT_NULL carry no data, so there is nothing a reference could point to.
        if (row.value.vt != VT_EMPTY && row.value.vt != VT_NULL) {
            SCOPED_TRACE(std::string(row.label) + " by reference");
            VARIANT ref = Make(VARTYPE(VT_BYREF | row.value.vt));
            // A DECIMAL covers the whole VARIANT and starts at its beginning, unlike the other
            // members, which share the address of llVal. A reference to one therefore needs its
            // own address.
            ref.byref = row.value.vt == VT_DECIMAL ? static_cast<void*>(&row.value.decVal)
                                                   : static_cast<void*>(&row.value.llVal);
            EXPECT_EQ(Answers(&ref, TRUE), expected);
        }
        // The caller's VARIANT is never changed.
        EXPECT_EQ(row.value.vt, before.vt) << row.label;
        // The copy's BSTR lies at another address, so texts are compared by content. For the other
        // types the eight data bytes must be identical.
        if (row.value.vt == VT_BSTR) {
            EXPECT_EQ(std::u16string(row.value.bstrVal), std::u16string(before.bstrVal));
        } else {
            EXPECT_EQ(std::memcmp(&row.value.llVal, &before.llVal, sizeof before.llVal), 0) << row.label;
        }
        VariantClear(&before);
        VariantClear(&row.value);
    }
    // An omitted argument and a null pointer: 0 and success only where allowed; never for a DWORD.
    VARIANT omitted = Omitted();
    // Both kinds of missing argument go through the same checks. The casts give the list a single
    // element type.
    for (const VARIANT* v : {static_cast<const VARIANT*>(&omitted), static_cast<const VARIANT*>(nullptr)}) {
        EXPECT_EQ(Answers(v, TRUE), (std::vector<std::string>{"-", "0", "0", "-", "0"}));
        EXPECT_EQ(Answers(v, FALSE), (std::vector<std::string>{"-", "-", "-", "-", "-"}));
    }
    EXPECT_TRUE(IsMissing(&omitted));
    EXPECT_TRUE(IsMissing(nullptr));
    // VT_ERROR alone does not make an argument missing; the code must be DISP_E_PARAMNOTFOUND.
    // Another error code is refused by the getter for LONG even when omission is allowed.
    VARIANT otherError = Make(VT_ERROR);
    otherError.scode = E_FAIL;
    EXPECT_FALSE(IsMissing(&otherError));
    EXPECT_EQ(Answers(&otherError, TRUE)[2], "-");
}

// An object counting its references and answering IGraphic only when asked to.
struct Unknown : IUnknown {
    // The count starts at 1 for the test's own hold on the object, so any other number at the end
    // means an unbalanced reference.
    ULONG refs = 1;
    int queries = 0;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        ++queries;
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Reaching zero does not delete anything, because the tests create the object as a local
    // variable.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST(VarGetters, TextsAndInterfaces) {
    VARIANT text = Text(u"abc");
    BSTR out = nullptr;
    ASSERT_TRUE(VarGetBSTR(&text, &out));
    EXPECT_EQ(std::u16string(out), u"abc");
    EXPECT_NE(out, text.bstrVal); // a copy the caller frees
    SysFreeString(out);
    VARIANT ref = Make(VT_BYREF | VT_BSTR);
    ref.pbstrVal = &text.bstrVal;
    ASSERT_TRUE(VarGetBSTR(&ref, &out));
    EXPECT_EQ(std::u16string(out), u"abc");
    SysFreeString(out);
    VARIANT nullText = Make(VT_BSTR);
    // The marker differs from null, which shows that a null BSTR counts as a successful read and
    // really writes a null to the output.
    out = reinterpret_cast<BSTR>(1);
    EXPECT_TRUE(VarGetBSTR(&nullText, &out));
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<BSTR>(1);
    VARIANT number = I4(3), omitted = Omitted();
    // Neither a number nor an omitted argument is turned into text, and the marker set above has
    // to survive both failures.
    EXPECT_FALSE(VarGetBSTR(&number, &out));
    EXPECT_FALSE(VarGetBSTR(&omitted, &out));
    EXPECT_EQ(out, reinterpret_cast<BSTR>(1));
    VariantClear(&text);

    Unknown object;
    VARIANT unk = Make(VT_UNKNOWN);
    // The pointer is stored without AddRef, so this VARIANT must not be cleared: VariantClear
    // would release a reference it does not hold.
    unk.punkVal = &object;
    void* itf = reinterpret_cast<void*>(1);
    EXPECT_TRUE(VarQueryInterface(&unk, IID_IUnknown, &itf));
    EXPECT_EQ(itf, &object);
    EXPECT_EQ(object.refs, 2u); // the caller's reference
    object.Release();
    itf = reinterpret_cast<void*>(1);
    // The object's QueryInterface writes null when it refuses, yet the caller's pointer keeps its
    // marker. A failed read thus leaves the output alone whatever the object does with its own.
    EXPECT_FALSE(VarQueryInterface(&unk, IID_IDispatch, &itf));
    EXPECT_EQ(itf, reinterpret_cast<void*>(1));
    VARIANT unkRef = Make(VT_BYREF | VT_UNKNOWN);
    unkRef.ppunkVal = &unk.punkVal;
    EXPECT_TRUE(VarQueryInterface(&unkRef, IID_IUnknown, &itf));
    object.Release();
    const int queries = object.queries;
    // A null object pointer has to be recognised before any call is made through it.
    VARIANT nullDispatch = Make(VT_DISPATCH);
    EXPECT_FALSE(VarQueryInterface(&nullDispatch, IID_IUnknown, &itf));
    EXPECT_FALSE(VarQueryInterface(&omitted, IID_IUnknown, &itf));
    EXPECT_FALSE(VarQueryInterface(&number, IID_IUnknown, &itf));
    EXPECT_EQ(object.queries, queries);
    // Two successful reads were each matched by a Release, so only the initial reference may
    // remain.
    EXPECT_EQ(object.refs, 1u);
}

using EntryIds = SupportTest;

TEST_F(EntryIds, NumbersAndNamesOfALayerTable) {
    TableStruct* layers = LayerGetHandle(drawing_);
    const TableEntry walls = LayerNew(drawing_, "Walls", 1, 0, 0, 1, HOST_LINESTYLE_SOLID);
    // A real entry is greater than 0, which keeps it apart from the 0 that an unknown name yields.
    ASSERT_GT(walls, 0);
    struct Case {
        const char* label;
        void* table;
        VARIANT value;
        bool ok;
        ULONG id;
    };
    VARIANT ui2 = Make(VT_UI2);
    // 40000 is above the signed 16-bit limit of 32767, so a reader that went through a short would
    // lose it.
    ui2.uiVal = 40000;
    // An unknown name succeeds with id 0, so a caller has to check the id as well as the result.
    // Only names need the table, and the numeric rows pass null. 70000 is refused, but -1 passes
    // and becomes 0xFFFFFFFF.
    Case cases[] = {
        {"name", layers, Text(u"Walls"), true, ULONG(walls)},
        {"unknown name", layers, Text(u"Roof"), true, 0},
        {"name without a table", nullptr, Text(u"Walls"), false, 99},
        {"I4", layers, I4(5), true, 5},
        {"R8 rounds", nullptr, R8(2.6), true, 3},
        {"UI2 as it is", nullptr, ui2, true, 40000},
        {"I4 beyond 16 bits", nullptr, I4(70000), false, 99},
        {"negative", nullptr, I4(-1), true, 0xFFFFFFFFu},
        {"omitted", layers, Omitted(), false, 99},
        {"Boolean", layers, Bool(true), false, 99},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        ULONG id = 99;
        EXPECT_EQ(VarGetEntryID(c.table, &c.value, id), c.ok ? TRUE : FALSE);
        EXPECT_EQ(id, c.id);
        VariantClear(&c.value);
    }
    ULONG id = 99;
    EXPECT_FALSE(VarGetEntryID(layers, nullptr, id));
}

TEST(VarGetters, GraphicIdsFromNumbersAndGraphics) {
    IGraphicRecorder graphic(nullptr);
    VARIANT object = Make(VT_DISPATCH);
    // As with any borrowed pointer, no reference is added, so object is never cleared and the
    // recorder's count must be back at 1 at the end.
    object.pdispVal = &graphic;
    LONG id = 77;
    ASSERT_TRUE(VarGraphicGetID(&object, &id));
    ASSERT_EQ(graphic.calls.size(), 1u);
    EXPECT_EQ(graphic.calls[0].name, "IGraphic.get__Handle");
    EXPECT_EQ(id, LONG(graphic.calls[0].slot)); // the recorder answers its slot number
    // The recorder now fails the handle call itself. The interface was obtained by then, so the
    // count checked below also covers its release on the failure path.
    graphic.hr = E_FAIL;
    id = 77;
    EXPECT_FALSE(VarGraphicGetID(&object, &id));
    EXPECT_EQ(id, 77);
    EXPECT_EQ(graphic.m_refs, 1u);

    Unknown plain;
    // This object answers only IUnknown, so the request for a graphic fails at QueryInterface.
    VARIANT notGraphic = Make(VT_UNKNOWN);
    notGraphic.punkVal = &plain;
    VARIANT number = Make(VT_I2);
    number.iVal = 12;
    VARIANT text = Text(u"12"), omitted = Omitted();
    EXPECT_FALSE(VarGraphicGetID(&notGraphic, &id));
    EXPECT_FALSE(VarGraphicGetID(&text, &id));
    EXPECT_FALSE(VarGraphicGetID(&omitted, &id));
    EXPECT_EQ(id, 77);
    // A number is taken directly as the id. The text "12" was refused just above, so no text is
    // parsed here.
    EXPECT_TRUE(VarGraphicGetID(&number, &id));
    EXPECT_EQ(id, 12);
    VariantClear(&text);
}

// A value that does not fit the replacement type fails and leaves the output VT_EMPTY. Types other
// than the three, such as VT_I8, are copied with their value.
TEST(VarCoerce, BasicTypesOnlyChangeTheThreeItLacks) {
    struct Case {
        VARIANT src;
        HRESULT hr;
        VARTYPE vt;
        LONGLONG value;
    };
    // The bits are set without regard to the sign: 0xFD in a VT_I1 is -3, which a VT_UI1 cannot
    // hold, and 60000 in a VT_UI2 exceeds the 32767 of a VT_I2.
    auto make = [](VARTYPE vt, LONGLONG bits) {
        VARIANT v = Make(vt);
        v.llVal = bits;
        return v;
    };
    const Case cases[] = {
        {make(VT_I1, 5), S_OK, VT_UI1, 5}, {make(VT_I1, 0xFD), DISP_E_OVERFLOW, VT_EMPTY, 0},
        {make(VT_UI2, 7), S_OK, VT_I2, 7}, {make(VT_UI2, 60000), DISP_E_OVERFLOW, VT_EMPTY, 0},
        {make(VT_UI4, 9), S_OK, VT_I4, 9}, {make(VT_I8, 1LL << 40), S_OK, VT_I8, 1LL << 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src.vt);
        VARIANT out = Make(VT_EMPTY);
        EXPECT_EQ(VarCoerceToVBType(&out, &c.src), c.hr);
        EXPECT_EQ(out.vt, c.vt);
        if (c.hr == S_OK) {
            // The result has to be read through the union member of its new type, since only those
            // bytes are sure to hold the value.
            EXPECT_EQ(c.vt == VT_UI1  ? out.bVal
                      : c.vt == VT_I2 ? out.iVal
                      : c.vt == VT_I4 ? out.lVal
                                      : out.llVal,
                      c.value);
        }
    }
    // An array of VT_UI4 is copied unchanged.
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI4, 0, 3);
    for (LONG i = 0; i < 3; ++i) {
        // These values are too large for a LONG, so converting the elements to VT_I4, as happens
        // to a single VT_UI4, could not succeed unnoticed.
        ULONG x = 4000000000u + ULONG(i);
        SafeArrayPutElement(a, &i, &x);
    }
    VARIANT array = Make(VT_ARRAY | VT_UI4);
    array.parray = a;
    VARIANT out = Make(VT_EMPTY);
    ASSERT_EQ(VarCoerceToVBType(&out, &array), S_OK);
    EXPECT_EQ(out.vt, VT_ARRAY | VT_UI4);
    // The result must be a second array and not the same pointer, because both VARIANTs are
    // cleared below and each destroys its own.
    EXPECT_NE(out.parray, a);
    for (LONG i = 0; i < 3; ++i) {
        ULONG x = 0;
        SafeArrayGetElement(out.parray, &i, &x);
        EXPECT_EQ(x, 4000000000u + ULONG(i));
    }
    VariantClear(&out);
    VariantClear(&array);
}

} // namespace gxsupport_test
