/*
 * Checks the filter error codes from number to user: the code gives a string id, the id loads a
 * text from the resource module, and CExceptionKvw carries the code through a throw. The
 * exceptions live on the heap and are released with Delete, and the message box is replaced by a
 * responder so that ShowMessage can run unattended.
 */
#include "filtererror.h"
#include "filtermodule.h"
#include "filterres.h"

#include <gtest/gtest.h>
#include <gxwin.h>
#include <windows.h>

#include <string>

namespace {

// Anything that is not a code of the table answers 0, even 20000, which is a valid string id but
// not a code.
TEST(FilterErrors, StringIdsCoverTheCodeTableOnly) {
    const struct {
        int code;
        int id;
    } cases[] = {
        {FILTER_ERR_READ, 20000},
        {FILTER_ERR_WRITE, 20001},
        {FILTER_ERR_NOT_OPEN, 20002},
        {FILTER_ERR_EOF, 20003},
        {FILTER_ERR_MEMORY, 20004},
        {FILTER_ERR_FORMAT, 20005},
        {FILTER_ERR_VALUE, 20006},
        {FILTER_ERR_API, 20007},
        {FILTER_ERR_OLE, 20008},
        {FILTER_ERR_CANCELLED, 20009},
        {FILTER_ERR_VERSION, 20010},
        {FILTER_ERR_UNKNOWN, 20011},
        {0, 0},
        {1, 0},
        {-32768, 0},
        {-32755, 0},
        {-1, 0},
        {20000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetErrorStringId(c.code), c.id) << c.code;
}

TEST(FilterErrors, TextsLoadFromTheResourceModule) {
    const char* texts[] = {"Read Error",
                           "Write Error",
                           "File not open",
                           "Unexpected End Of File",
                           "Not Enough Memory",
                           "Illegal Format",
                           "Illegal Value",
                           "API error",
                           "OLE error",
                           "Cancelled by user",
                           "Unsupported file version",
                           "Unknown Error"};
    // Adding i to FILTER_ERR_READ works only while the codes are consecutive and in the order of
    // the texts: i = 4 must land on the code with id 20004, "Not Enough Memory".
    for (int i = 0; i < 12; ++i) {
        char buffer[256] = {};
        int length = LoadStringA(GetResourceInstance(), GetErrorStringId(FILTER_ERR_READ + i), buffer, 256);
        EXPECT_EQ(std::string(buffer), texts[i]) << i;
        EXPECT_EQ(length, static_cast<int>(std::string(texts[i]).size()));
    }
}

TEST(FilterErrors, ThrownAsPointerCaughtAsMfcException) {
    try {
        throw new CExceptionKvw(FILTER_ERR_CANCELLED);
    } catch (CException* e) {
        // The static_cast below checks nothing, so the class has to be certain before GetCode is
        // called.
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CExceptionKvw)));
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CExceptionD)));
        auto* filterError = static_cast<CExceptionKvw*>(e);
        EXPECT_EQ(filterError->GetCode(), FILTER_ERR_CANCELLED);
        e->Delete(); // self-deleting: the leak checker would report it otherwise
    }
}

TEST(FilterErrors, RuntimeClassesAreNamedAndNotCreatable) {
    CRuntimeClass* kvw = RUNTIME_CLASS(CExceptionKvw);
    CRuntimeClass* base = RUNTIME_CLASS(CExceptionD);
    EXPECT_STREQ(kvw->m_lpszClassName, "CExceptionKvw");
    EXPECT_STREQ(base->m_lpszClassName, "CExceptionD");
    EXPECT_TRUE(kvw->IsDerivedFrom(base));
    EXPECT_TRUE(base->IsDerivedFrom(RUNTIME_CLASS(CException)));
    EXPECT_EQ(kvw->CreateObject(), nullptr);
}

TEST(FilterErrors, ShowMessageAsksTheMessageBoxWithTheFixedText) {
    std::string seenText, seenCaption;
    UINT seenType = 0;
    // The responder holds references to the locals above, so it must be taken out again before
    // they go out of scope. IDCANCEL is returned to show that ShowMessage passes the answer on.
    gx::SetMessageBoxResponder([&](HWND, const std::string& text, const std::string& caption, UINT type) {
        seenText = text;
        seenCaption = caption;
        seenType = type;
        return IDCANCEL;
    });
    auto* e = new CExceptionKvw(FILTER_ERR_READ);
    // The message text is fixed and is not the "Read Error" that this code's string id loads.
    EXPECT_EQ(e->GetMessageText(), CString("JJJ"));
    EXPECT_EQ(e->ShowMessage(nullptr, "Import", MB_OKCANCEL | MB_ICONERROR), IDCANCEL);
    e->Delete();
    gx::SetMessageBoxResponder(nullptr);
    EXPECT_EQ(seenText, "JJJ");
    EXPECT_EQ(seenCaption, "Import");
    EXPECT_EQ(seenType, static_cast<UINT>(MB_OKCANCEL | MB_ICONERROR));
}

} // namespace
