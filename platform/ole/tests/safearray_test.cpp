/*
 * Exercises the SAFEARRAY functions from creation to destruction: feature flags, bounds, indexing,
 * memory layout, element ownership, locking, copying and resizing. Arrays are mostly held in
 * Array, whose deleter also checks that SafeArrayDestroy succeeds, so an array still locked at the
 * end of a test fails that test. The lock test keeps a raw pointer, because it needs destruction
 * to fail on the way. The ownership tests release what they put in before reading it back, which
 * only works if the array holds copies or references of its own.
 */
#include "fakes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

using oletest::CountedObject;
using oletest::Var;

namespace safearray_test {

// Takes the length from the BSTR's own prefix, so embedded nulls are kept; a null BSTR gives an
// empty string.
std::u16string textOf(BSTR s) {
    return s ? std::u16string(s, SysStringLen(s)) : std::u16string();
}

struct ArrayDeleter {
    // unique_ptr calls this for non-null pointers only. Destroying a locked array fails, so each
    // SafeArrayAccessData needs its SafeArrayUnaccessData before the Array leaves scope.
    void operator()(SAFEARRAY* a) const { EXPECT_EQ(SafeArrayDestroy(a), S_OK); }
};
using Array = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

TEST(SafeArray, ElementSizesAndFeaturesFollowTheType) {
    struct Row {
        VARTYPE vt;
        UINT size;
        USHORT features;
    };
    // Interface types carry FADF_HAVEIID in place of FADF_HAVEVARTYPE. The variant's 24 bytes
    // assume 8-byte pointers: 8 bytes of header and a 16-byte union.
    const Row rows[] = {
        {VT_UI1, 1, FADF_HAVEVARTYPE},
        {VT_I1, 1, FADF_HAVEVARTYPE},
        {VT_BOOL, 2, FADF_HAVEVARTYPE},
        {VT_I2, 2, FADF_HAVEVARTYPE},
        {VT_I4, 4, FADF_HAVEVARTYPE},
        {VT_R4, 4, FADF_HAVEVARTYPE},
        {VT_ERROR, 4, FADF_HAVEVARTYPE},
        {VT_R8, 8, FADF_HAVEVARTYPE},
        {VT_CY, 8, FADF_HAVEVARTYPE},
        {VT_DATE, 8, FADF_HAVEVARTYPE},
        {VT_I8, 8, FADF_HAVEVARTYPE},
        {VT_DECIMAL, 16, FADF_HAVEVARTYPE},
        {VT_BSTR, sizeof(void*), FADF_BSTR | FADF_HAVEVARTYPE},
        {VT_UNKNOWN, sizeof(void*), FADF_UNKNOWN | FADF_HAVEIID},
        {VT_DISPATCH, sizeof(void*), FADF_DISPATCH | FADF_HAVEIID},
        {VT_VARIANT, 24, FADF_VARIANT | FADF_HAVEVARTYPE},
    };
    for (const Row& row : rows) {
        Array a(SafeArrayCreateVector(row.vt, 0, 2));
        ASSERT_NE(a, nullptr) << row.vt;
        EXPECT_EQ(SafeArrayGetElemsize(a.get()), row.size) << row.vt;
        // Compared whole rather than masked, so an unexpected extra flag fails too.
        EXPECT_EQ(a->fFeatures, row.features) << row.vt;
        // The two interface rows have no FADF_HAVEVARTYPE, yet their type must still be reported
        // as VT_UNKNOWN or VT_DISPATCH.
        VARTYPE vt = 0;
        EXPECT_EQ(SafeArrayGetVartype(a.get(), &vt), S_OK);
        EXPECT_EQ(vt, row.vt);
    }
    for (VARTYPE bad :
         {VARTYPE(VT_EMPTY), VARTYPE(VT_NULL), VARTYPE(VT_ARRAY | VT_I4), VARTYPE(VT_BYREF | VT_I4)})
        EXPECT_EQ(SafeArrayCreateVector(bad, 0, 1), nullptr) << bad;
    // The bound itself is valid, so the null result comes from the dimension count of 0.
    SAFEARRAYBOUND bound = {1, 0};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &bound), nullptr);
}

TEST(SafeArray, VectorBoundsAndIndexing) {
    // Lower bound 1 and three elements, so the valid indices are 1, 2 and 3.
    Array a(SafeArrayCreateVector(VT_R8, 1, 3));
    EXPECT_EQ(SafeArrayGetDim(a.get()), 1u);
    LONG lb = 0, ub = 0;
    EXPECT_EQ(SafeArrayGetLBound(a.get(), 1, &lb), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a.get(), 1, &ub), S_OK);
    EXPECT_EQ(lb, 1);
    EXPECT_EQ(ub, 3);
    // Dimensions are counted from 1, so a vector has neither a dimension 2 nor a dimension 0.
    EXPECT_EQ(SafeArrayGetLBound(a.get(), 2, &lb), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(a.get(), 0, &ub), DISP_E_BADINDEX);

    for (LONG i = 1; i <= 3; ++i) {
        double value = i * 0.5;
        ASSERT_EQ(SafeArrayPutElement(a.get(), &i, &value), S_OK);
    }
    LONG i = 3;
    double out = 0;
    EXPECT_EQ(SafeArrayGetElement(a.get(), &i, &out), S_OK);
    EXPECT_EQ(out, 1.5);
    double* data = nullptr;
    // This also locks the array. The pointer is to the first element whatever the lower bound is:
    // data[0] is index 1, which holds 1 * 0.5.
    ASSERT_EQ(SafeArrayAccessData(a.get(), reinterpret_cast<void**>(&data)), S_OK);
    EXPECT_EQ(data[0], 0.5);
    SafeArrayUnaccessData(a.get());
    // One below the lower bound, one above the upper bound, and a negative index.
    for (LONG bad : {0, 4, -1}) {
        EXPECT_EQ(SafeArrayPutElement(a.get(), &bad, &out), DISP_E_BADINDEX) << bad;
        EXPECT_EQ(SafeArrayGetElement(a.get(), &bad, &out), DISP_E_BADINDEX) << bad;
        void* p;
        EXPECT_EQ(SafeArrayPtrOfIndex(a.get(), &bad, &p), DISP_E_BADINDEX) << bad;
    }

    // An empty vector still has a data pointer; its upper bound lies below the lower one.
    Array empty(SafeArrayCreateVector(VT_I4, 0, 0));
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty->pvData, nullptr);
    // The upper bound is lower bound + count - 1, here 0 + 0 - 1 = -1.
    EXPECT_EQ(SafeArrayGetUBound(empty.get(), 1, &ub), S_OK);
    EXPECT_EQ(ub, -1);
    SAFEARRAY* copy = nullptr;
    EXPECT_EQ(SafeArrayCopy(empty.get(), &copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
}

// The bounds as stored files read them raw: per dimension a 32-bit element count then a 32-bit
// lower bound, 8 bytes each, last dimension first, right after the descriptor's fixed part.
TEST(SafeArray, BoundsAreLaidOutAsCountThenLowerBound) {
    static_assert(sizeof(SAFEARRAYBOUND) == 8);
    static_assert(offsetof(SAFEARRAYBOUND, cElements) == 0 && offsetof(SAFEARRAYBOUND, lLbound) == 4);
    // Stored in reverse, {3, 0} comes first and {2, -1} second; the lower bound -1 becomes four
    // 0xFF bytes.
    SAFEARRAYBOUND bounds[2] = {{2, -1}, {3, 0}};
    // With one dimension only bounds[0] is used, so this descriptor must match the second half of
    // the expected bytes.
    Array a(SafeArrayCreate(VT_UI1, 1, bounds));
    ASSERT_NE(a, nullptr);
    Array b(SafeArrayCreate(VT_R8, 2, bounds));
    ASSERT_NE(b, nullptr);
    const unsigned char expected[16] = {3, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(b->rgsabound, expected, 16), 0);
    EXPECT_EQ(std::memcmp(a->rgsabound, expected + 8, 8), 0);
}

// Dimension d of the caller's bounds is addressed by indices[d - 1], and indices[0] varies fastest.
TEST(SafeArray, MultipleDimensionsAndRedimOfTheLast) {
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 10}};
    Array a(SafeArrayCreate(VT_I4, 2, bounds));
    ASSERT_NE(a, nullptr);
    LONG lb, ub;
    SafeArrayGetLBound(a.get(), 2, &lb);
    SafeArrayGetUBound(a.get(), 2, &ub);
    EXPECT_EQ(lb, 10);
    EXPECT_EQ(ub, 12);
    EXPECT_EQ(a->rgsabound[0].cElements, 3u); // stored last dimension first
    for (LONG j = 10; j <= 12; ++j)
        for (LONG i = 0; i <= 1; ++i) {
            LONG idx[2] = {i, j};
            LONG value = 100 * j + i;
            ASSERT_EQ(SafeArrayPutElement(a.get(), idx, &value), S_OK);
        }
    LONG* data;
    SafeArrayAccessData(a.get(), reinterpret_cast<void**>(&data));
    // The first index varies fastest: data[1] is (1, 10), 100 * 10 + 1 = 1001, and data[2] is (0,
    // 11), 100 * 11 + 0 = 1100.
    EXPECT_EQ(data[1], 1001);
    EXPECT_EQ(data[2], 1100);
    SafeArrayUnaccessData(a.get());

    // Redim changes the last dimension only, here from 3 to 4 elements. As that dimension varies
    // slowest, the six old values keep their positions and two new ones follow.
    SAFEARRAYBOUND grown = {4, 10};
    ASSERT_EQ(SafeArrayRedim(a.get(), &grown), S_OK);
    SafeArrayGetUBound(a.get(), 2, &ub);
    EXPECT_EQ(ub, 13);
    // (1, 12) existed before and keeps 1201; (1, 13) is new and must read as zero.
    LONG kept[2] = {1, 12}, added[2] = {1, 13}, value;
    SafeArrayGetElement(a.get(), kept, &value);
    EXPECT_EQ(value, 1201);
    SafeArrayGetElement(a.get(), added, &value);
    EXPECT_EQ(value, 0);
}

TEST(SafeArray, PutAndGetCopyOwnedElements) {
    Array strings(SafeArrayCreateVector(VT_BSTR, 0, 2));
    LONG i = 0;
    // The array keeps its own copy: the caller frees what it put, as FilterInit's host does.
    BSTR mine = SysAllocStringByteLen("DGN", 3);
    ASSERT_EQ(SafeArrayPutElement(strings.get(), &i, mine), S_OK);
    // Points into the array's own data, so it can still be read after mine is freed and shows what
    // later puts store there.
    BSTR* slot;
    SafeArrayPtrOfIndex(strings.get(), &i, reinterpret_cast<void**>(&slot));
    EXPECT_NE(*slot, mine);
    SysFreeString(mine);
    // The byte length survives the copy: 3 is odd and must not be rounded to whole 16-bit
    // characters.
    EXPECT_EQ(SysStringByteLen(*slot), 3u);
    // Putting again frees the element it replaces; a null BSTR is stored as null.
    BSTR second = SysAllocString(u"second");
    ASSERT_EQ(SafeArrayPutElement(strings.get(), &i, second), S_OK);
    SysFreeString(second);
    LONG j = 1;
    // For strings and interfaces the value itself is passed, not its address, so nullptr here is
    // the null BSTR.
    ASSERT_EQ(SafeArrayPutElement(strings.get(), &j, nullptr), S_OK);
    BSTR out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(strings.get(), &i, &out), S_OK);
    EXPECT_NE(out, *slot);
    EXPECT_EQ(textOf(out), u"second");
    SysFreeString(out);

    CountedObject object;
    {
        Array objects(SafeArrayCreateVector(VT_DISPATCH, 0, 1));
        // The parameter is a void pointer, so the cast has to pick the IDispatch base first. The
        // object's own reference and the array's make 2; the get below adds a third for the caller
        // to release.
        ASSERT_EQ(SafeArrayPutElement(objects.get(), &i, static_cast<IDispatch*>(&object)), S_OK);
        EXPECT_EQ(object.refs(), 2u);
        IDispatch* got = nullptr;
        ASSERT_EQ(SafeArrayGetElement(objects.get(), &i, &got), S_OK);
        EXPECT_EQ(got, &object);
        EXPECT_EQ(object.refs(), 3u);
        got->Release();
    }
    // Destroying the array released its reference, leaving the object's own.
    EXPECT_EQ(object.refs(), 1u);

    Array variants(SafeArrayCreateVector(VT_VARIANT, 0, 1));
    Var value;
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"in a variant");
    // Unlike strings and interfaces, a variant is passed by address. Clearing it right after shows
    // that the string inside was copied as well.
    ASSERT_EQ(SafeArrayPutElement(variants.get(), &i, &value), S_OK);
    VariantClear(&value);
    Var got;
    ASSERT_EQ(SafeArrayGetElement(variants.get(), &i, &got), S_OK);
    EXPECT_EQ(got.vt, VT_BSTR);
    EXPECT_EQ(textOf(got.bstrVal), u"in a variant");
}

TEST(SafeArray, LocksBlockDestroyAndRedim) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 2);
    ASSERT_EQ(SafeArrayLock(a), S_OK);
    void* data;
    // Access counts as a second lock on top of SafeArrayLock.
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    EXPECT_EQ(a->cLocks, 2u);
    // A refused destroy must leave the array and its elements intact, since the rest of the test
    // goes on using them.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    SAFEARRAYBOUND bound = {1, 0};
    EXPECT_EQ(SafeArrayRedim(a, &bound), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
    // Ending the access took the count from 2 to 1, and one lock is still enough to refuse.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnlock(a), S_OK);
    // The count is already 0 and must not wrap below it.
    EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, CopyAndShrinkReleaseElementsByFeatures) {
    Array a(SafeArrayCreateVector(VT_BSTR, 0, 3));
    for (LONG i = 0; i < 3; ++i) {
        BSTR s = SysAllocString(i == 2 ? u"two" : u"x");
        SafeArrayPutElement(a.get(), &i, s);
        SysFreeString(s);
    }
    SAFEARRAY* raw = nullptr;
    ASSERT_EQ(SafeArrayCopy(a.get(), &raw), S_OK);
    Array copy(raw);
    EXPECT_EQ(copy->fFeatures, a->fFeatures);
    VARTYPE vt;
    EXPECT_EQ(SafeArrayGetVartype(copy.get(), &vt), S_OK);
    EXPECT_EQ(vt, VT_BSTR);

    // Shrinking the original frees the cut elements; the copy keeps its own.
    SAFEARRAYBOUND one = {1, 0};
    ASSERT_EQ(SafeArrayRedim(a.get(), &one), S_OK);
    LONG ub;
    SafeArrayGetUBound(a.get(), 1, &ub);
    EXPECT_EQ(ub, 0);
    // Still a valid index in the copy (0 to 2), but out of range in the shrunk original (0 to 0).
    LONG two = 2;
    BSTR out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(copy.get(), &two, &out), S_OK);
    EXPECT_EQ(textOf(out), u"two");
    SysFreeString(out);
    EXPECT_EQ(SafeArrayGetElement(a.get(), &two, &out), DISP_E_BADINDEX);
}

} // namespace safearray_test
