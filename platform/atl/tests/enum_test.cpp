// The snapshot enumerator: deep copies of VARIANTs taken once, clones sharing them, the module kept
// locked while any enumerator lives, and a failed copy leaving nothing behind.
#include "atlcom.h"
#include "fakes.h"

#include <gtest/gtest.h>

namespace atl_program_test {

// The test program's own module object (program_test.cpp): enumerators lock it.
extern CComModule g_module;

TEST(AtlEnum, VariantSnapshot) {
    oletest::CountedObject object;
    VARIANT items[3];
    for (VARIANT& v : items)
        VariantInit(&v);
    items[0].vt = VT_I4;
    items[0].lVal = 7;
    items[1].vt = VT_BSTR;
    items[1].bstrVal = SysAllocString(u"two");
    items[2].vt = VT_DISPATCH;
    items[2].pdispVal = &object;
    object.AddRef();

    const LONG locks = g_module.GetLockCount();
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(gx::atl::VariantSnapshot(items, items + 3, &e), S_OK);
    EXPECT_EQ(g_module.GetLockCount(), locks + 1);
    EXPECT_EQ(object.refs(), 3u); // the caller's VARIANT and the snapshot's copy
    // The source may change: the snapshot does not.
    SysFreeString(items[1].bstrVal);
    items[1].bstrVal = SysAllocString(u"changed");

    VARIANT got[4];
    for (VARIANT& v : got)
        VariantInit(&v);
    ULONG fetched = 9;
    EXPECT_EQ(e->Next(1, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0].lVal, 7);
    EXPECT_EQ(e->Next(2, got, nullptr), E_POINTER);

    // A clone shares the snapshot and starts where its original stands.
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(g_module.GetLockCount(), locks + 2);
    EXPECT_EQ(object.refs(), 3u);
    e->Release(); // the clone keeps the elements alive
    EXPECT_EQ(clone->Next(4, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].vt, VT_BSTR);
    EXPECT_EQ(std::u16string(got[0].bstrVal), u"two");
    EXPECT_EQ(got[1].pdispVal, &object);
    EXPECT_EQ(object.refs(), 4u); // the caller's fetched copy
    EXPECT_EQ(clone->Skip(1), S_FALSE);
    EXPECT_EQ(clone->Reset(), S_OK);
    EXPECT_EQ(clone->Skip(3), S_OK);
    EXPECT_EQ(clone->Next(1, got + 2, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    for (VARIANT& v : got)
        VariantClear(&v);
    clone->Release();
    EXPECT_EQ(g_module.GetLockCount(), locks);
    EXPECT_EQ(object.refs(), 2u);

    // A value that cannot be copied fails the whole snapshot and releases the copies made before it.
    VARIANT bad[3];
    VariantInit(&bad[0]);
    VariantCopy(&bad[0], &items[2]);
    VariantInit(&bad[1]);
    VariantCopy(&bad[1], &items[1]);
    VariantInit(&bad[2]);
    bad[2].vt = 0x7FF;
    e = reinterpret_cast<IEnumVARIANT*>(1);
    EXPECT_EQ(gx::atl::VariantSnapshot(bad, bad + 3, &e), DISP_E_BADVARTYPE);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(object.refs(), 3u);
    EXPECT_EQ(g_module.GetLockCount(), locks);
    bad[2].vt = VT_EMPTY;
    for (VARIANT& v : bad)
        VariantClear(&v);
    for (VARIANT& v : items)
        VariantClear(&v);
    EXPECT_EQ(object.refs(), 1u);

    // An empty snapshot enumerates nothing.
    ASSERT_EQ(gx::atl::VariantSnapshot(items, items, &e), S_OK);
    EXPECT_EQ(e->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    e->Release();
}

} // namespace atl_program_test
