/*
 * Checks three COM services: conversion of GUIDs to and from text, the task allocator with its
 * injectable failure, and the global interface table. The GUID tests cover the accepted form and
 * then show that refused text leaves the output as it was. The table test follows an object that
 * counts its references through registration, lookup and revocation, and its count has to end
 * where it began.
 */
#include "objbase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

DEFINE_GUID(kSample, 0x6A481109, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);

TEST(Guid, TextRoundTrip) {
    // The text form takes 38 characters, and the terminator makes 39; the function returns that
    // full count.
    OLECHAR text[39];
    ASSERT_EQ(StringFromGUID2(IID_IDispatch, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{00020400-0000-0000-C000-000000000046}");
    ASSERT_EQ(StringFromGUID2(kSample, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{6A481109-E531-11CF-A115-00A024158DAF}");
    // One unit too small: the call returns 0. The text from the previous call has to survive it,
    // because it is parsed next.
    EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0);

    CLSID clsid;
    ASSERT_EQ(CLSIDFromString(text, &clsid), NOERROR);
    EXPECT_EQ(clsid, kSample);
    IID iid;
    // Hexadecimal digits are accepted in lower case too, although the output uses upper case.
    ASSERT_EQ(IIDFromString(u"{6a481109-e531-11cf-a115-00a024158daf}", &iid), S_OK);
    EXPECT_TRUE(IsEqualIID(iid, kSample));
    EXPECT_FALSE(iid == IID_IUnknown);
    // Null text is valid input that gives the null GUID, unlike the empty string, which the next
    // test expects to be refused.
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
        // Preset to a known value so that a parser writing fields before it has checked the whole
        // text would be caught.
        CLSID clsid = kSample;
        EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING);
        EXPECT_EQ(clsid, kSample);
        IID iid = kSample;
        // Both parsers refuse the same texts but report it differently: CO_E_CLASSSTRING for a
        // class, E_INVALIDARG for an interface.
        EXPECT_EQ(IIDFromString(text, &iid), E_INVALIDARG);
        EXPECT_EQ(iid, kSample);
    }
}

TEST(TaskMemory, AllocateGrowAndFree) {
    auto* p = static_cast<char*>(CoTaskMemAlloc(4));
    ASSERT_NE(p, nullptr);
    // Four bytes take the terminator along, so the text can be compared as a string after the
    // block has grown.
    std::memcpy(p, "abc", 4);
    p = static_cast<char*>(CoTaskMemRealloc(p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    // Resizing to zero frees the block and returns null, so p must not be freed again.
    EXPECT_EQ(CoTaskMemRealloc(p, 0), nullptr);
    CoTaskMemFree(nullptr);
}

// A requested failure hits the call after the skipped ones, once; a negative skip withdraws it.
TEST(TaskMemory, RequestedFailureHitsOneCall) {
    // Skipping one call means the first allocation succeeds, the second returns null and the third
    // succeeds again.
    gx::FailCoTaskMemAlloc(1);
    void* first = CoTaskMemAlloc(8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(CoTaskMemAlloc(8), nullptr);
    void* after = CoTaskMemAlloc(8);
    EXPECT_NE(after, nullptr);
    // This alone would fail the very next allocation; the -1 that follows has to cancel it before
    // it is used up.
    gx::FailCoTaskMemAlloc(0);
    gx::FailCoTaskMemAlloc(-1);
    void* withdrawn = CoTaskMemAlloc(8);
    EXPECT_NE(withdrawn, nullptr);
    CoTaskMemFree(first);
    CoTaskMemFree(after);
    CoTaskMemFree(withdrawn);
}

// An object that counts its references.
struct CountedUnknown : IUnknown {
    // Starts at one for the test's own hold. The object lives on the stack, so Release just counts
    // and does not delete.
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!IsEqualIID(riid, IID_IUnknown)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        ++refs;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }
};

TEST(GlobalInterfaceTable, CookiesHoldReferencesUntilRevoked) {
    IGlobalInterfaceTable* git = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&git)),
              S_OK);
    IGlobalInterfaceTable* again = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&again)),
              S_OK);
    EXPECT_EQ(git, again); // one table per process
    again->Release();
    // The aggregation request is refused, so the table's own pointer serves as a non-null outer.
    IUnknown* outer = reinterpret_cast<IUnknown*>(git);
    EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&again)),
              CLASS_E_NOAGGREGATION);

    CountedUnknown object;
    DWORD first = 0, second = 0;
    ASSERT_EQ(git->RegisterInterfaceInGlobal(&object, IID_IUnknown, &first), S_OK);
    ASSERT_EQ(git->RegisterInterfaceInGlobal(&object, IID_IUnknown, &second), S_OK);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    // The initial reference plus one for each registration: 1 + 2 = 3.
    EXPECT_EQ(object.refs, 3);
    // A nonzero start value shows that a failed registration resets the cookie to 0, a value no
    // valid cookie has.
    DWORD none = 9;
    EXPECT_EQ(git->RegisterInterfaceInGlobal(&object, IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_EQ(none, 0u);

    IUnknown* got = nullptr;
    ASSERT_EQ(git->GetInterfaceFromGlobal(first, IID_IUnknown, reinterpret_cast<void**>(&got)), S_OK);
    EXPECT_EQ(got, &object);
    got->Release();
    // The cookie is valid here; the object itself refuses the interface, which gives a different
    // error from a revoked cookie.
    EXPECT_EQ(git->GetInterfaceFromGlobal(first, IID_IDispatch, reinterpret_cast<void**>(&got)), E_NOINTERFACE);

    EXPECT_EQ(git->RevokeInterfaceFromGlobal(first), S_OK);
    EXPECT_EQ(git->RevokeInterfaceFromGlobal(first), E_INVALIDARG);
    EXPECT_EQ(git->GetInterfaceFromGlobal(first, IID_IUnknown, reinterpret_cast<void**>(&got)), E_INVALIDARG);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(git->RevokeInterfaceFromGlobal(second), S_OK);
    // Both registrations and the fetched pointer have given their references back.
    EXPECT_EQ(object.refs, 1);
    git->Release();
}

} // namespace
