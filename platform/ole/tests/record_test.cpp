// Records in VARIANTs and SAFEARRAYs: copied and cleared through their record description, which the
// holders keep a reference on for as long as they hold records of it.
#include "fakes.h"

#include <gtest/gtest.h>

#include <string>

using oletest::TestRecord;
using oletest::TestRecordInfo;
using oletest::Var;

namespace {

std::u16string recordText(const TestRecord* r) {
    return r->text ? std::u16string(r->text, SysStringLen(r->text)) : std::u16string();
}

// A VARIANT owning a record made by `info`.
void makeRecord(TestRecordInfo& info, VARIANT* v, LONG number, const char16_t* text) {
    auto* r = static_cast<TestRecord*>(info.RecordCreate());
    r->number = number;
    r->text = SysAllocString(text);
    info.AddRef();
    v->vt = VT_RECORD;
    v->brecVal.pvRecord = r;
    v->brecVal.pRecInfo = &info;
}

} // namespace

TEST(Record, VariantCopyClearAndReference) {
    TestRecordInfo info;
    {
        Var original;
        makeRecord(info, &original, 7, u"seven");
        Var copy;
        ASSERT_EQ(VariantCopy(&copy, &original), S_OK);
        ASSERT_EQ(copy.vt, VT_RECORD);
        auto* made = static_cast<TestRecord*>(copy.brecVal.pvRecord);
        EXPECT_NE(made, original.brecVal.pvRecord); // a record of its own
        EXPECT_EQ(made->number, 7);
        EXPECT_EQ(recordText(made), u"seven");
        EXPECT_NE(made->text, static_cast<TestRecord*>(original.brecVal.pvRecord)->text);
        EXPECT_EQ(info.refs(), 3u);
        EXPECT_EQ(info.liveRecords(), 2);

        // By reference the VARIANT owns nothing; CopyInd makes an owned copy.
        Var byRef;
        byRef.vt = VT_RECORD | VT_BYREF;
        byRef.brecVal = original.brecVal;
        Var resolved;
        ASSERT_EQ(VariantCopyInd(&resolved, &byRef), S_OK);
        EXPECT_EQ(resolved.vt, VT_RECORD);
        EXPECT_EQ(static_cast<TestRecord*>(resolved.brecVal.pvRecord)->number, 7);
        EXPECT_EQ(info.liveRecords(), 3);
        ASSERT_EQ(VariantClear(&byRef), S_OK);
        EXPECT_EQ(info.liveRecords(), 3);

        Var number;
        EXPECT_EQ(VariantChangeType(&number, &original, 0, VT_I4), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(VariantChangeType(&number, &number, 0, VT_RECORD), DISP_E_TYPEMISMATCH);

        Var broken; // a record without its description cannot be copied
        broken.vt = VT_RECORD;
        broken.brecVal.pvRecord = original.brecVal.pvRecord;
        broken.brecVal.pRecInfo = nullptr;
        Var none;
        EXPECT_EQ(VariantCopy(&none, &broken), E_INVALIDARG);
        EXPECT_EQ(none.vt, VT_EMPTY);
        broken.vt = VT_EMPTY;
    }
    EXPECT_EQ(info.liveRecords(), 0);
    EXPECT_EQ(info.refs(), 1u);
}

TEST(Record, ArraysOfRecords) {
    TestRecordInfo info;
    SAFEARRAYBOUND bound{3, 1};
    EXPECT_EQ(SafeArrayCreateEx(VT_RECORD, 1, &bound, nullptr), nullptr); // no description, no array
    SAFEARRAY* array = SafeArrayCreateEx(VT_RECORD, 1, &bound, &info);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(info.refs(), 2u);
    EXPECT_EQ(SafeArrayGetElemsize(array), sizeof(TestRecord));
    VARTYPE vt = VT_EMPTY;
    ASSERT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
    EXPECT_EQ(vt, VT_RECORD);
    IRecordInfo* got = nullptr;
    ASSERT_EQ(SafeArrayGetRecordInfo(array, &got), S_OK);
    EXPECT_EQ(got, &info);
    got->Release();

    TestRecord one{1, SysAllocString(u"one")};
    LONG at = 2;
    ASSERT_EQ(SafeArrayPutElement(array, &at, &one), S_OK);
    ASSERT_EQ(SafeArrayPutElement(array, &at, &one), S_OK); // replacing clears the old element
    info.RecordClear(&one);
    TestRecord out{};
    ASSERT_EQ(SafeArrayGetElement(array, &at, &out), S_OK);
    EXPECT_EQ(out.number, 1);
    EXPECT_EQ(recordText(&out), u"one");
    info.RecordClear(&out);

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
    EXPECT_EQ(info.refs(), 3u);
    TestRecord* items = nullptr;
    ASSERT_EQ(SafeArrayAccessData(copy, reinterpret_cast<void**>(&items)), S_OK);
    EXPECT_EQ(recordText(&items[1]), u"one");
    EXPECT_NE(items[1].text, static_cast<TestRecord*>(array->pvData)[1].text);
    SafeArrayUnaccessData(copy);

    SAFEARRAYBOUND shorter{1, 1}; // cuts the element holding text: cleared, not leaked
    ASSERT_EQ(SafeArrayRedim(copy, &shorter), S_OK);

    { // a VARIANT holding an array of records releases both
        Var holder;
        holder.vt = VT_ARRAY | VT_RECORD;
        holder.parray = copy;
        Var second;
        ASSERT_EQ(VariantCopy(&second, &holder), S_OK);
        EXPECT_EQ(info.refs(), 4u);
    }
    EXPECT_EQ(info.refs(), 2u);
    ASSERT_EQ(SafeArrayDestroy(array), S_OK);
    EXPECT_EQ(info.refs(), 1u);
}
