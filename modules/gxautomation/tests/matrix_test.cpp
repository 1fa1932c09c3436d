// The Matrix object, called late-bound as scripts call it: entries and their addressing, the array
// forms GetArray fills and SetArray reads, the Concat argument, the transforms and their failures.
#include "application.h"
#include "matobj.h"

#include "hostfixture.h"
#include "varianttest.h"

#include <gxdispatch.h>
#include <gxwin.h>

#include <cmath>
#include <string>
#include <vector>

namespace matrix_test {

using gx::ole::DispatchCall;

using varianttest::I4;
using varianttest::R8;

// The description of the thread's error information, empty when there is none.
std::string LastError() {
    std::string text;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK) {
        BSTR d = nullptr;
        info->GetDescription(&d);
        text = d ? gx::WideToAnsi(d) : "";
        SysFreeString(d);
        info->Release();
    }
    return text;
}

class MatrixTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        matrix_ = New();
        ASSERT_NE(matrix_, nullptr);
    }
    void TearDown() override {
        if (matrix_) matrix_->Release();
        if (unknown_) unknown_->Release();
        HostTest::TearDown();
    }
    static IMatrix* New() {
        IMatrix* m = nullptr;
        gxauto::NewMatrixObject(nullptr, nullptr, &m);
        return m;
    }
    gx::ole::DispatchResult Call(const char16_t* name, std::vector<VARIANT> args = {},
                                 std::vector<gx::ole::NamedArg> named = {}) {
        return DispatchCall(matrix_, name, DISPATCH_METHOD, args, named);
    }
    std::vector<double> Entries(IMatrix* m = nullptr) {
        std::vector<double> e(16);
        (m ? m : matrix_)->GetEntries(&e[0], &e[1], &e[2], &e[3], &e[4], &e[5], &e[6], &e[7], &e[8], &e[9], &e[10],
                                      &e[11], &e[12], &e[13], &e[14], &e[15]);
        return e;
    }
    static std::vector<double> Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
    // A matrix of the values 1 .. 16 in storage order.
    void Count() {
        for (LONG k = 0; k < 16; ++k)
            matrix_->SetEntry(k % 4, k / 4, double(k + 1));
    }

    IUnknown* unknown_ = nullptr;
    IMatrix* matrix_ = nullptr;
};

TEST_F(MatrixTest, EntriesAddressRowJColumnI) {
    EXPECT_EQ(Entries(), Identity());
    // SetEntry(0, 3, 5) is element 12, the x translation (e30).
    ASSERT_EQ(Call(u"SetEntry", {I4(0), I4(3), R8(5)}).hr, S_OK);
    std::vector<double> want = Identity();
    want[12] = 5;
    EXPECT_EQ(Entries(), want);
    auto got = Call(u"GetEntry", {I4(0), I4(3)});
    EXPECT_EQ(got.value.dblVal, 5);
    // Indices outside 0..3 are refused by both readers and writers.
    for (auto [i, j] : std::vector<std::pair<LONG, LONG>>{{4, 0}, {0, 4}, {-1, 0}, {0, -1}, {100000, 3}}) {
        EXPECT_EQ(matrix_->SetEntry(i, j, 1), DISP_E_BADINDEX) << i << "," << j;
        double e = 0;
        EXPECT_EQ(matrix_->GetEntry(i, j, &e), DISP_E_BADINDEX) << i << "," << j;
    }
    EXPECT_EQ(Entries(), want);
    // Transpose swaps (i, j) with (j, i).
    Count();
    ASSERT_EQ(matrix_->Transpose(), S_OK);
    double e = 0;
    matrix_->GetEntry(1, 0, &e);
    EXPECT_EQ(e, 5); // element 4 of the transpose is element 1 + 4 of the original
}

TEST_F(MatrixTest, GetArrayTargets) {
    Count();
    struct Case {
        const char* what;
        VARTYPE element;
        std::vector<SAFEARRAYBOUND> bounds; // first dimension first
        HRESULT hr;
        size_t filled; // values written in storage order
    };
    const std::vector<Case> cases = {
        {"vector of 16", VT_R8, {{16, 5}}, S_OK, 16},
        {"short vector", VT_R8, {{10, -3}}, S_OK, 10},
        {"long vector", VT_R8, {{20, 0}}, S_OK, 16},
        {"4x4 from 1 and 2", VT_R8, {{4, 1}, {4, 2}}, S_OK, 16},
        {"2x8", VT_R8, {{2, 0}, {8, 0}}, S_OK, 16},
        {"VARIANT 4x4", VT_VARIANT, {{4, 0}, {4, 0}}, S_OK, 16},
        {"VT_I4 vector", VT_I4, {{16, 0}}, E_INVALIDARG, 0},
        {"three dimensions", VT_R8, {{2, 0}, {2, 0}, {4, 0}}, E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        SAFEARRAYBOUND b[3];
        for (size_t d = 0; d < c.bounds.size(); ++d)
            b[d] = c.bounds[d];
        SAFEARRAY* array = SafeArrayCreate(c.element, UINT(c.bounds.size()), b);
        ASSERT_NE(array, nullptr);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | c.element;
        v.parray = array;
        EXPECT_EQ(matrix_->GetArray(&v), c.hr) << c.what;
        // Read back in the order the values went in.
        size_t n = 0;
        const LONG rows = c.bounds.size() == 2 ? LONG(c.bounds[0].cElements) : 1;
        const LONG cols = c.bounds.size() == 2 ? LONG(c.bounds[1].cElements) : LONG(c.bounds[0].cElements);
        for (LONG r = 0; r < rows && c.bounds.size() <= 2; ++r)
            for (LONG col = 0; col < cols && n < c.filled; ++col, ++n) {
                LONG index[2] = {c.bounds[0].lLbound + (c.bounds.size() == 2 ? r : col),
                                 c.bounds.size() == 2 ? c.bounds[1].lLbound + col : 0};
                double got = 0;
                if (c.element == VT_VARIANT) {
                    VARIANT e;
                    VariantInit(&e);
                    SafeArrayGetElement(array, index, &e);
                    EXPECT_EQ(e.vt, VT_R8) << c.what;
                    got = e.dblVal;
                } else {
                    SafeArrayGetElement(array, index, &got);
                }
                EXPECT_EQ(got, double(n + 1)) << c.what << " value " << n;
            }
        VariantClear(&v);
    }

    // An empty VARIANT receives a new 4x4 VT_R8 array with lower bounds 0: (r, c) is element 4r + c.
    VARIANT empty;
    VariantInit(&empty);
    ASSERT_EQ(matrix_->GetArray(&empty), S_OK);
    ASSERT_EQ(empty.vt, VT_ARRAY | VT_R8);
    LONG lb = -1;
    SafeArrayGetLBound(empty.parray, 2, &lb);
    EXPECT_EQ(lb, 0);
    LONG index[2] = {3, 1};
    double got = 0;
    SafeArrayGetElement(empty.parray, index, &got);
    EXPECT_EQ(got, 14);
    // By reference: the referenced array is filled; an element referencing a double is written through.
    SAFEARRAY* held = empty.parray;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_ARRAY | VT_R8;
    ref.pparray = &held;
    matrix_->Identity();
    ASSERT_EQ(matrix_->GetArray(&ref), S_OK);
    SafeArrayGetElement(held, index, &got);
    EXPECT_EQ(got, 0);
    VariantClear(&empty);

    double target = -1;
    SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    LONG first = 0;
    VARIANT* slot = nullptr;
    SafeArrayPtrOfIndex(variants, &first, reinterpret_cast<void**>(&slot));
    slot->vt = VT_BYREF | VT_R8;
    slot->pdblVal = &target;
    VARIANT vv;
    VariantInit(&vv);
    vv.vt = VT_ARRAY | VT_VARIANT;
    vv.parray = variants;
    ASSERT_EQ(matrix_->GetArray(&vv), S_OK);
    EXPECT_EQ(target, 1);
    VariantClear(&vv);
    // References that loop are refused, by both readers.
    VARIANT loop[2];
    loop[0].vt = loop[1].vt = VT_BYREF | VT_VARIANT;
    loop[0].pvarVal = &loop[1];
    loop[1].pvarVal = &loop[0];
    EXPECT_EQ(matrix_->GetArray(&loop[0]), E_INVALIDARG);
    EXPECT_EQ(matrix_->SetArray(&loop[0]), E_INVALIDARG);
    // Other kinds of VARIANT are refused; a null array as well.
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = nullptr;
    EXPECT_EQ(matrix_->GetArray(&text), E_INVALIDARG);
    VARIANT none;
    VariantInit(&none);
    none.vt = VT_ARRAY | VT_R8;
    none.parray = nullptr;
    EXPECT_EQ(matrix_->GetArray(&none), E_INVALIDARG);
}

TEST_F(MatrixTest, SetArrayForms) {
    auto vector = [](VARTYPE vt, std::vector<double> values) {
        SAFEARRAY* a = SafeArrayCreateVector(vt, 1, ULONG(values.size()));
        for (LONG k = 0; k < LONG(values.size()); ++k) {
            LONG index = k + 1;
            if (vt == VT_R8) {
                SafeArrayPutElement(a, &index, &values[size_t(k)]);
            } else if (vt == VT_I4) {
                LONG l = LONG(values[size_t(k)]);
                SafeArrayPutElement(a, &index, &l);
            } else {
                VARIANT e = I4(LONG(values[size_t(k)]));
                SafeArrayPutElement(a, &index, &e);
            }
        }
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | vt;
        v.parray = a;
        return v;
    };
    std::vector<double> sixteen(16);
    for (int k = 0; k < 16; ++k)
        sixteen[size_t(k)] = k + 1;
    // Sixteen values of any number type, in storage order.
    for (VARTYPE vt : {VT_R8, VT_I4, VT_VARIANT}) {
        matrix_->Identity();
        VARIANT v = vector(vt, sixteen);
        EXPECT_EQ(matrix_->SetArray(&v), S_OK) << vt;
        EXPECT_EQ(Entries(), sixteen) << vt;
        VariantClear(&v);
    }
    // Nine doubles are three points: the frame of their plane; the XY plane at the origin is the identity.
    VARIANT plane = vector(VT_R8, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    EXPECT_EQ(matrix_->SetArray(&plane), S_OK);
    EXPECT_EQ(Entries(), Identity());
    VariantClear(&plane);
    VARIANT shifted = vector(VT_R8, {1, 2, 3, 1, 7, 3, -4, 2, 3}); // x along +y, y along -x
    EXPECT_EQ(matrix_->SetArray(&shifted), S_OK);
    const std::vector<double> frame = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const std::vector<double> got = Entries();
    for (size_t k = 0; k < 16; ++k)
        EXPECT_NEAR(got[k], frame[k], 1e-12) << k;
    VariantClear(&shifted);
    // Refused, the matrix unchanged: nine integers, fewer than 16 values, a string element.
    matrix_->Identity();
    VARIANT nineInts = vector(VT_I4, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    VARIANT ten = vector(VT_R8, std::vector<double>(10, 7.0));
    VARIANT texts = vector(VT_VARIANT, sixteen);
    LONG last = 16;
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"1");
    SafeArrayPutElement(texts.parray, &last, &text);
    VariantClear(&text);
    for (VARIANT* v : {&nineInts, &ten, &texts}) {
        EXPECT_EQ(matrix_->SetArray(v), E_INVALIDARG);
        EXPECT_EQ(Entries(), Identity());
        VariantClear(v);
    }
    VARIANT scalar = R8(1);
    EXPECT_EQ(matrix_->SetArray(&scalar), E_INVALIDARG);
}

TEST_F(MatrixTest, ConcatArgument) {
    VARIANT_BOOL yes = VARIANT_TRUE;
    SCODE member = DISP_E_MEMBERNOTFOUND, other = E_FAIL;
    VARIANT boolTrue = R8(0), refBool, refVariant, refMember, refOther, text, empty, nullRef, missing;
    boolTrue.vt = VT_BOOL;
    boolTrue.boolVal = VARIANT_TRUE;
    refBool.vt = VT_BYREF | VT_BOOL;
    refBool.pboolVal = &yes;
    refVariant.vt = VT_BYREF | VT_VARIANT;
    refVariant.pvarVal = &refBool;
    refMember.vt = VT_BYREF | VT_ERROR;
    refMember.pscode = &member;
    refOther.vt = VT_BYREF | VT_ERROR;
    refOther.pscode = &other;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"True");
    VariantInit(&empty);
    nullRef.vt = VT_BYREF | VT_VARIANT;
    nullRef.pvarVal = nullptr;
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    struct Case {
        const char* what;
        VARIANT* arg;
        HRESULT hr;
        bool concat;
    };
    VARIANT zero = R8(0), two = I4(2);
    const std::vector<Case> cases = {
        {"none", nullptr, S_OK, false},        {"missing", &missing, S_OK, false},
        {"True", &boolTrue, S_OK, true},       {"number 2", &two, S_OK, true},
        {"number 0", &zero, S_OK, false},      {"reference to True", &refBool, S_OK, true},
        {"reference to a reference", &refVariant, S_OK, true},
        {"member not found", &refMember, S_OK, false},
        {"other error", &refOther, E_INVALIDARG, false},
        {"string True", &text, E_INVALIDARG, false},
        {"empty", &empty, E_INVALIDARG, false}, {"null reference", &nullRef, E_INVALIDARG, false},
    };
    for (const Case& c : cases) {
        bool concat = !c.concat;
        EXPECT_EQ(gxauto::VarGetConcatFlag(c.arg, &concat), c.hr) << c.what;
        if (c.hr == S_OK) {
            EXPECT_EQ(concat, c.concat) << c.what;
        }
    }
    // Through the member: the string refusal carries no error information.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(matrix_->Translate(1, 0, 0, &text), E_INVALIDARG);
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(Entries(), Identity());
    VariantClear(&text);
}

TEST_F(MatrixTest, Transforms) {
    VARIANT yes = R8(0);
    yes.vt = VT_BOOL;
    yes.boolVal = VARIANT_TRUE;
    // Translate replaces, or with Concat follows the matrix.
    ASSERT_EQ(Call(u"Translate", {R8(1), R8(2), R8(3)}).hr, S_OK);
    ASSERT_EQ(Call(u"Translate", {R8(1), R8(0), R8(0)}, {{u"Concat", yes}}).hr, S_OK);
    std::vector<double> e = Entries();
    EXPECT_EQ((std::vector<double>{e[12], e[13], e[14]}), (std::vector<double>{2, 2, 3}));
    ASSERT_EQ(Call(u"Translate", {R8(1), R8(0), R8(0)}).hr, S_OK);
    e = Entries();
    EXPECT_EQ((std::vector<double>{e[12], e[13], e[14]}), (std::vector<double>{1, 0, 0}));

    // The script's road: a translation, then a quarter turn about z.
    matrix_->Identity();
    ASSERT_EQ(Call(u"Translate", {R8(10), R8(0), R8(0)}).hr, S_OK);
    ASSERT_EQ(Call(u"Rotate", {R8(0), R8(0), R8(1), R8(M_PI / 2)}, {{u"Concat", yes}}).hr, S_OK);
    EXPECT_NEAR(Call(u"GetEntry", {I4(0), I4(3)}).value.dblVal, 0, 1e-9);
    EXPECT_NEAR(Call(u"GetEntry", {I4(1), I4(3)}).value.dblVal, 10, 1e-9);

    // A zero axis: E_INVALIDARG without error information, the matrix as it was.
    const std::vector<double> before = Entries();
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(matrix_->Rotate(0, 0, 0, 1, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(Entries(), before);

    // Scale about a centre: the centre stays.
    matrix_->Identity();
    VARIANT one = R8(1);
    ASSERT_EQ(matrix_->Scale(2, 3, 4, &one, &one, &one, nullptr), S_OK);
    e = Entries();
    EXPECT_EQ((std::vector<double>{e[0], e[5], e[10], e[12], e[13], e[14]}),
              (std::vector<double>{2, 3, 4, -1, -2, -3}));

    // Offset, then scale, then a turn about z; zero parts are left out.
    matrix_->Identity();
    ASSERT_EQ(matrix_->TranslateScaleAndRotateZ(1, 0, 0, 0, 0, 0, M_PI, nullptr, nullptr, nullptr, nullptr), S_OK);
    e = Entries();
    EXPECT_NEAR(e[12], -1, 1e-12);
    EXPECT_NEAR(e[0], -1, 1e-12);

    // Invert: orthonormal matrices only.
    matrix_->Identity();
    matrix_->Rotate(1, 1, 0, 0.7, &one, nullptr, nullptr, nullptr);
    IMatrix* copy = nullptr;
    ASSERT_EQ(matrix_->Duplicate(&copy), S_OK);
    ASSERT_EQ(Call(u"Invert").hr, S_OK);
    ASSERT_EQ(copy->Rotate(1, 1, 0, -0.7, &one, nullptr, nullptr, nullptr), S_OK);
    ZEMO_BOOL same = 0;
    ASSERT_EQ(matrix_->IsEqual(copy, &same), S_OK);
    EXPECT_EQ(same, VARIANT_TRUE);
    copy->Identity(); // a duplicate is a matrix of its own
    EXPECT_NE(Entries(), Identity());
    EXPECT_EQ(matrix_->IsEqual(copy, &same), S_OK);
    EXPECT_EQ(same, VARIANT_FALSE);
    copy->Release();
    matrix_->SetEntry(1, 0, 0.5); // a shear
    const auto inverted = Call(u"Invert");
    EXPECT_EQ(varianttest::Code(inverted), E_FAIL);
    EXPECT_EQ(gx::WideToAnsi(inverted.excep.bstrDescription ? inverted.excep.bstrDescription : u""),
              "Matrix is not orhogonal");
    // IsEqual of something that is no matrix answers the query's failure.
    EXPECT_EQ(matrix_->IsEqual(reinterpret_cast<IDispatch*>(unknown_), &same), E_NOINTERFACE);
}

} // namespace matrix_test
