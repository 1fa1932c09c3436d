// The root protocol, errors and the ledger, on the library's string objects.
#include <dgnlib/ledger.h>
#include <dgnlib/string.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace Dgn8;

// Exercises reference counting, interface queries, error values, the live-object ledger and
// narrow/wide strings, mostly through IDPString. A string starts with one reference, and the
// test's releases must bring it to zero before the test ends. The ledger's counts outlive a single
// test, and several checks expect an absolute zero or an empty report, so one missed release can
// fail a later test too.
TEST(DgnRootProtocol, ReferencesCountAndTheLastReleaseFreesTheObject) {
    const long before = Ledger::Live("IDPString");
    IDPString* text = IDPString::CreateA("abc");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Ledger::Live("IDPString"), before + 1);
    EXPECT_EQ(text->AddRef(), 2);
    EXPECT_EQ(text->Release(), 1);
    EXPECT_EQ(Ledger::Live("IDPString"), before + 1);
    EXPECT_EQ(text->Release(), 0);
    EXPECT_EQ(Ledger::Live("IDPString"), before);
}

TEST(DgnRootProtocol, TheQueryAnswersOfferedInterfacesReferencedAndRefusesOthersWithANullPointer) {
    IDPString* text = IDPString::CreateA("abc");
    IDPUnknown* root = text; // the root is a virtual base

    void* out = reinterpret_cast<void*>(0x1);
    ASSERT_EQ(root->QueryInterface(IDPString::m_iid, &out), 1);
    // With a virtual base, the string and its root can have different addresses, so the answer is
    // compared with the string's own.
    EXPECT_EQ(out, static_cast<void*>(text));
    auto* root2 = Query<IDPUnknown>(text);
    EXPECT_EQ(root2, root);
    EXPECT_EQ(text->AddRef(), 4); // the two queries each added one

    // A non-null start value shows that the refusal itself writes the null.
    out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(root->QueryInterface(Iid{0x7FFFFFF0}, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(root->QueryInterface(IDPString::m_iid, nullptr), 0);

    // Four references are held: one from creation, two from the successful queries and one from
    // the AddRef in the check. The refused queries must add none, or the object would survive this
    // loop.
    for (int i = 0; i < 4; ++i) text->Release();
    EXPECT_EQ(Ledger::Live("IDPString"), 0);
}

TEST(DgnError, CarriesCodeFileAndLineAndComparesByCodeOnly) {
    // The line check below expects this macro exactly four lines above it, so adding or removing a
    // line between them breaks the test.
    const Error a = DGN_ERROR(13);
    const Error b(13, "elsewhere.cpp", 7);
    EXPECT_EQ(a.Code(), 13u);
    EXPECT_STREQ(a.File(), __FILE__);
    EXPECT_EQ(a.Line(), __LINE__ - 4);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == Error(2));
    EXPECT_TRUE(Error() == 0u); // the default is success

    Error assigned;
    assigned = b;
    EXPECT_EQ(assigned.Line(), 7);
    std::ostringstream shown;
    shown << b;
    EXPECT_EQ(shown.str(), "error 13 (elsewhere.cpp:7)");
}

TEST(DgnLedger, ALeakNamesTheKindLeft) {
    EXPECT_EQ(Ledger::LiveReport(), "");
    IDPString* a = IDPString::CreateA("a");
    IDPString* b = IDPString::CreateA("b");
    EXPECT_EQ(Ledger::LiveReport(), "IDPString 2");
    EXPECT_EQ(Ledger::Live(), 2);
    a->Release();
    b->Release();
    EXPECT_EQ(Ledger::LiveReport(), "");
}

TEST(DgnLedger, PoisonModeKeepsFreedObjectsDeadUntilTheyAreFreed) {
    Ledger::SetPoison(true);
    IDPString* text = IDPString::CreateA("x");
    EXPECT_EQ(text->Release(), 0);
    EXPECT_EQ(Ledger::Live("IDPString"), 0); // dead objects are not live
    // Under poison a released object keeps its memory so later misuse can be detected; this call
    // gives that memory back before the mode is switched off.
    Ledger::FreeReleased();
    Ledger::SetPoison(false);
    EXPECT_FALSE(Ledger::Poison());
}

using DgnLedgerDeathTest = ::testing::Test;

TEST_F(DgnLedgerDeathTest, ASecondReleaseAbortsNamingKindAndId) {
    // This style runs each death statement in a re-executed child process, so the poison mode set
    // there never reaches the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Ledger::SetPoison(true);
            IDPString* text = IDPString::CreateA("x");
            text->Release();
            text->Release();
        },
        "release of a freed object: IDPString #[0-9]+");
    // A query on a dead object must abort, not answer 0 as it does for an unknown interface.
    EXPECT_DEATH(
        {
            Ledger::SetPoison(true);
            IDPString* text = IDPString::CreateA("x");
            text->Release();
            void* out = nullptr;
            text->QueryInterface(IDPString::m_iid, &out);
        },
        "query of a freed object: IDPString");
}

TEST(DgnString, NarrowTextIsKeptAndWidenedThroughTheAnsiPage) {
    EXPECT_EQ(IDPString::CreateA(nullptr), nullptr);
    IDPString* text = IDPString::CreateA("Caf\xE9 \x80"); // e acute, euro sign in Windows-1252
    EXPECT_EQ(text->IsUnicode(), 0);
    EXPECT_STREQ(text->GetA(), "Caf\xE9 \x80");
    EXPECT_EQ(std::u16string(text->GetW()), u"Caf\u00E9 \u20AC");
    // Six characters: C, a, f, e acute, the blank and the euro sign, one byte each in the page.
    EXPECT_EQ(text->GetLength(), 6u);
    text->Release();
}

TEST(DgnString, WideTextIsUtf16AndNarrowsWithAQuestionMarkForWhatThePageLacks) {
    const std::u16string source = u"\u03A9 \u20AC";
    IDPString* text = IDPString::CreateW(source.data(), source.size());
    EXPECT_EQ(text->IsUnicode(), 1);
    EXPECT_EQ(std::u16string(text->GetW()), source);
    // Omega is not in Windows-1252 and becomes a question mark, while the euro sign maps to byte
    // 0x80.
    EXPECT_STREQ(text->GetA(), "? \x80");
    EXPECT_EQ(text->GetLength(), 3u);
    text->Release();
}

TEST(DgnString, EqualityComparesCharactersAcrossNarrowAndWide) {
    struct Case {
        std::string narrow;
        std::u16string wide;
        bool equal;
    } cases[] = {
        {"abc", u"abc", true},
        {"abc", u"abd", false},
        {"ab", u"abc", false},
        {"\x80", u"\u20AC", true},
        {"\x80", u"\u0080", false}, // the page's 0x80 is the euro sign, not U+0080
        {"a", std::u16string(u"a\0b", 3), false}, // a wide NUL is part of the text
        {"", u"", true},
    };
    for (const Case& c : cases) {
        // The narrow text ends at its first NUL, while the wide one takes an explicit size: "a"
        // has one character against three in the case with the embedded NUL.
        IDPString* narrow = IDPString::CreateA(c.narrow.c_str());
        IDPString* wide = IDPString::CreateW(c.wide.data(), c.wide.size());
        EXPECT_EQ(narrow->IsEqual(wide) != 0, c.equal) << c.narrow;
        EXPECT_EQ(wide->IsEqual(narrow) != 0, c.equal) << c.narrow;
        EXPECT_EQ(narrow->IsEqual(narrow), 1);
        EXPECT_EQ(wide->IsEqual(nullptr), 0);
        narrow->Release();
        wide->Release();
    }
    EXPECT_EQ(Ledger::Live("IDPString"), 0);
}

} // namespace
