#include "objbase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

DEFINE_GUID(kSample, 0x6A481109, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);

TEST(Guid, TextRoundTrip) {
    OLECHAR text[39];
    ASSERT_EQ(StringFromGUID2(IID_IDispatch, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{00020400-0000-0000-C000-000000000046}");
    ASSERT_EQ(StringFromGUID2(kSample, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{6A481109-E531-11CF-A115-00A024158DAF}");
    EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0);

    CLSID clsid;
    ASSERT_EQ(CLSIDFromString(text, &clsid), NOERROR);
    EXPECT_EQ(clsid, kSample);
    IID iid;
    ASSERT_EQ(IIDFromString(u"{6a481109-e531-11cf-a115-00a024158daf}", &iid), S_OK);
    EXPECT_TRUE(IsEqualIID(iid, kSample));
    EXPECT_FALSE(iid == IID_IUnknown);
    ASSERT_EQ(IIDFromString(nullptr, &iid), S_OK);
    EXPECT_EQ(iid, GUID_NULL);
}

TEST(Guid, MalformedTextIsRefusedAndLeavesTheOutput) {
    const char16_t* bad[] = {
        u"",
        u"6A481109-E531-11CF-A115-00A024158DAF",
        u"{6A481109-E531-11CF-A115-00A024158DA}",
        u"{6A481109-E531-11CF-A115-00A024158DAF}x",
        u"{6A481109-E531-11CF-A11500A024158DAF}",
        u"{6A481109-E531-11CF-A115-00A024158DAG}",
        u"{6A481109-E531-11CF-A115-00A0",
        u"{6A481109+E531-11CF-A115-00A024158DAF}",
    };
    for (const char16_t* text : bad) {
        CLSID clsid = kSample;
        EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING);
        EXPECT_EQ(clsid, kSample);
        IID iid = kSample;
        EXPECT_EQ(IIDFromString(text, &iid), E_INVALIDARG);
        EXPECT_EQ(iid, kSample);
    }
}

TEST(TaskMemory, AllocateGrowAndFree) {
    auto* p = static_cast<char*>(CoTaskMemAlloc(4));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abc", 4);
    p = static_cast<char*>(CoTaskMemRealloc(p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    EXPECT_EQ(CoTaskMemRealloc(p, 0), nullptr);
    CoTaskMemFree(nullptr);
}

} // namespace
