/*
 * Checks who owns what when VARIANTs are cleared, copied and resolved through references.
 * Ownership is observed through the counts of CountedObject, through pointers that must differ
 * after a copy, and through texts read back once the other holder has been cleared. Many steps set
 * the type and the pointer by hand, which bypasses any release, so a VARIANT must own nothing at
 * that moment.
 */
#include "fakes.h"

#include <gtest/gtest.h>

#include <string>

using oletest::CountedObject;
using oletest::Var;

namespace {

// Takes the length from the BSTR itself, so embedded NULs survive; a null BSTR reads as empty
// text.
std::u16string textOf(BSTR s) {
    return s ? std::u16string(s, SysStringLen(s)) : std::u16string();
}

// A VT_ARRAY|VT_R8 VARIANT whose array really holds VARIANTs, as the curve properties build it:
// doubles, plus a BSTR element so that a wrong clear or copy leaks or double-frees under ASan.
void fillCurveHolder(VARIANT* holder) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    ASSERT_NE(array, nullptr);
    for (LONG i = 0; i < 2; ++i) {
        Var element;
        element.vt = VT_R8;
        element.dblVal = 1.5 * (i + 1);
        // The array stores its own copy, so element may release its value at the end of each pass.
        // The two passes store 1.5 and 3.0.
        ASSERT_EQ(SafeArrayPutElement(array, &i, &element), S_OK);
    }
    Var text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"tag");
    LONG last = 2;
    ASSERT_EQ(SafeArrayPutElement(array, &last, &text), S_OK);
    // The type is set by hand to say VT_R8 although the elements are VARIANTs; only the array's
    // own features tell the truth. From here the holder owns the array.
    holder->vt = VT_ARRAY | VT_R8;
    holder->parray = array;
}

TEST(Variant, ClearReleasesWhatItOwns) {
    Var v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"owned");
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);

    CountedObject object;
    // Adds the reference that v will own, so clearing v brings the count from 2 back to 1.
    object.AddRef();
    v.vt = VT_DISPATCH;
    v.pdispVal = &object;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.refs(), 1u);

    // A reference owns nothing: neither the BSTR it points at nor an untyped block.
    BSTR kept = SysAllocString(u"kept");
    v.vt = VT_BYREF | VT_BSTR;
    v.pbstrVal = &kept;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(textOf(kept), u"kept");
    SysFreeString(kept);
    int block = 0;
    v.vt = VT_BYREF;
    v.byref = &block;
    EXPECT_EQ(VariantClear(&v), S_OK);

    v.vt = 0x7F;
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    // Leaves v with a valid type that has nothing to free, after the unknown one was refused.
    v.vt = VT_EMPTY;
}

TEST(Variant, CopyIsDeep) {
    Var src, dst;
    src.vt = VT_BSTR;
    // Three bytes are one and a half UTF-16 units. A copy sized by SysStringLen, which gives 1
    // here, would keep two bytes and lose the last.
    src.bstrVal = SysAllocStringByteLen("odd", 3);
    dst.vt = VT_BSTR;
    // Gives dst a string of its own, which the copy has to release as it replaces it.
    dst.bstrVal = SysAllocString(u"replaced");
    ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
    EXPECT_NE(dst.bstrVal, src.bstrVal);
    EXPECT_EQ(SysStringByteLen(dst.bstrVal), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dst.bstrVal), 3), "odd");

    CountedObject object;
    VariantClear(&src);
    src.vt = VT_UNKNOWN;
    src.punkVal = &object;
    object.AddRef();
    ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
    // One reference each for the object's creator, src and dst.
    EXPECT_EQ(object.refs(), 3u);
    VariantClear(&dst);
    EXPECT_EQ(object.refs(), 2u);

    // Copying onto itself changes nothing; a bad source type leaves the destination alone.
    EXPECT_EQ(VariantCopy(&src, &src), S_OK);
    EXPECT_EQ(object.refs(), 2u);
    Var bad;
    bad.vt = VT_VARIANT;
    dst.vt = VT_I4;
    dst.lVal = 7;
    EXPECT_EQ(VariantCopy(&dst, &bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(dst.lVal, 7);
    bad.vt = VT_EMPTY;
    VariantClear(&src);
    EXPECT_EQ(object.refs(), 1u);
}

TEST(Variant, ArrayOfVariantsInsideAnR8ArrayIsClearedAndCopiedByItsFeatures) {
    Var holder;
    fillCurveHolder(&holder);
    // An ASSERT that fails inside the helper returns from the helper only, so this check stops the
    // test if the holder was never filled.
    ASSERT_EQ(holder.vt, VT_ARRAY | VT_R8);

    Var copy;
    ASSERT_EQ(VariantCopy(&copy, &holder), S_OK);
    EXPECT_EQ(copy.vt, VT_ARRAY | VT_R8);
    ASSERT_NE(copy.parray, holder.parray);
    EXPECT_TRUE(copy.parray->fFeatures & FADF_VARIANT);

    VARIANT* original;
    VARIANT* copied;
    ASSERT_EQ(SafeArrayAccessData(holder.parray, reinterpret_cast<void**>(&original)), S_OK);
    ASSERT_EQ(SafeArrayAccessData(copy.parray, reinterpret_cast<void**>(&copied)), S_OK);
    EXPECT_EQ(copied[1].vt, VT_R8);
    EXPECT_EQ(copied[1].dblVal, 3.0);
    EXPECT_NE(copied[2].bstrVal, original[2].bstrVal);
    EXPECT_EQ(textOf(copied[2].bstrVal), u"tag");
    // Accessing the data locked both arrays. Without these calls the VariantClear below would fail
    // with DISP_E_ARRAYISLOCKED.
    SafeArrayUnaccessData(holder.parray);
    SafeArrayUnaccessData(copy.parray);

    // Clearing one leaves the other whole; both are released in the end (checked by ASan).
    ASSERT_EQ(VariantClear(&holder), S_OK);
    LONG last = 2;
    Var element;
    ASSERT_EQ(SafeArrayGetElement(copy.parray, &last, &element), S_OK);
    EXPECT_EQ(textOf(element.bstrVal), u"tag");
}

TEST(Variant, ClearOfLockedArrayFailsAndKeepsIt) {
    Var v;
    v.vt = VT_ARRAY | VT_I4;
    v.parray = SafeArrayCreateVector(VT_I4, 0, 2);
    ASSERT_EQ(SafeArrayLock(v.parray), S_OK);
    EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
    // Unlocked again so that the array v still owns can be released.
    SafeArrayUnlock(v.parray);
}

TEST(Variant, CopyIndResolvesOneReference) {
    Var dst;
    LONG number = 42;
    Var ref;
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &number;
    ASSERT_EQ(VariantCopyInd(&dst, &ref), S_OK);
    EXPECT_EQ(dst.vt, VT_I4);
    EXPECT_EQ(dst.lVal, 42);

    BSTR text = SysAllocString(u"by reference");
    // Overwriting ref without clearing it loses nothing, as a reference owns nothing.
    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &text;
    ASSERT_EQ(VariantCopyInd(&dst, &ref), S_OK);
    EXPECT_EQ(dst.vt, VT_BSTR);
    EXPECT_NE(dst.bstrVal, text);
    EXPECT_EQ(textOf(dst.bstrVal), u"by reference");
    // dst has its own copy of the text, so the original is freed here separately.
    SysFreeString(text);

    // A reference to a VARIANT resolves to that VARIANT's value; a reference to a reference fails.
    Var inner;
    inner.vt = VT_R8;
    inner.dblVal = 2.5;
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &inner;
    ASSERT_EQ(VariantCopyInd(&dst, &ref), S_OK);
    EXPECT_EQ(dst.vt, VT_R8);
    EXPECT_EQ(dst.dblVal, 2.5);
    Var outer;
    outer.vt = VT_BYREF | VT_VARIANT;
    // Forms a chain of two steps, outer to ref to inner, where only one is resolved.
    outer.pvarVal = &ref;
    EXPECT_EQ(VariantCopyInd(&dst, &outer), E_INVALIDARG);

    // In place: the reference is replaced by its value.
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &number;
    ASSERT_EQ(VariantCopyInd(&ref, &ref), S_OK);
    EXPECT_EQ(ref.vt, VT_I4);
    EXPECT_EQ(ref.lVal, 42);
    outer.vt = VT_EMPTY;
}

} // namespace
