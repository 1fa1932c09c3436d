// The thread's error object: set, handed over and cleared, replaced, and kept per thread.
#include "objbase.h"

#include "gxole.h"

#include <gtest/gtest.h>

#include <thread>

namespace errorinfo_test {

// Builds error objects through their creation interface and passes them through the current
// thread's error slot. MakeError gives its caller one reference, SetErrorInfo has the slot take
// another, and GetErrorInfo hands the slot's reference to the reader and leaves the slot empty.
// Description reads the text back to tell which object came out.
IErrorInfo* MakeError(const char16_t* description) {
    ICreateErrorInfo* create = nullptr;
    EXPECT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetDescription(const_cast<LPOLESTR>(description));
    create->SetSource(const_cast<LPOLESTR>(u"Gx.Source"));
    create->SetGUID(IID_IDispatch);
    create->SetHelpContext(7);
    IErrorInfo* info = nullptr;
    EXPECT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    create->Release();
    return info;
}

std::string Description(IErrorInfo* info) {
    BSTR text = nullptr;
    EXPECT_EQ(info->GetDescription(&text), S_OK);
    std::string s = gx::BstrToUtf8(text);
    SysFreeString(text);
    return s;
}

TEST(ErrorInfo, SlotHandsOverAndClears) {
    IErrorInfo* info = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    EXPECT_EQ(info, nullptr);

    IErrorInfo* first = MakeError(u"first");
    IErrorInfo* second = MakeError(u"second");
    EXPECT_EQ(SetErrorInfo(0, first), S_OK);
    EXPECT_EQ(SetErrorInfo(0, second), S_OK); // replaces
    // The slot holds a reference of its own, so the second object outlives these releases and can
    // still be fetched below.
    first->Release();
    second->Release();

    // Another thread sees nothing of this one's slot.
    std::thread([] {
        IErrorInfo* other = nullptr;
        EXPECT_EQ(GetErrorInfo(0, &other), S_FALSE);
    }).join();

    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    EXPECT_EQ(Description(info), "second");
    GUID guid;
    DWORD context = 0;
    BSTR source = nullptr;
    EXPECT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_TRUE(IsEqualGUID(guid, IID_IDispatch));
    EXPECT_EQ(info->GetHelpContext(&context), S_OK);
    EXPECT_EQ(context, 7u);
    EXPECT_EQ(info->GetSource(&source), S_OK);
    EXPECT_EQ(gx::BstrToUtf8(source), "Gx.Source");
    SysFreeString(source);
    // Starts as a non-null junk pointer, so the null check proves that GetHelpFile wrote it;
    // MakeError sets no help file.
    BSTR helpFile = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(info->GetHelpFile(&helpFile), S_OK);
    EXPECT_EQ(helpFile, nullptr);
    info->Release();
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE); // the slot was cleared

    // The reference from MakeError is kept in no variable; the same object comes back in info, so
    // both references are released through that.
    SetErrorInfo(0, MakeError(u"dropped"));
    info = nullptr;
    GetErrorInfo(0, &info);
    info->Release(); // the slot's reference
    info->Release(); // MakeError's
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
}

} // namespace errorinfo_test
