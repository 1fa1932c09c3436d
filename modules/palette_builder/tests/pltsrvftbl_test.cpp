// The palette builder's function table of one library: which libraries pass the acceptance test and
// why the others do not, binding on use (a missing help number reads "0"), and Query, which also
// reaches a refused library.
#include <coredb.h>
#include <pltapi.h>

#include <gtest/gtest.h>

#include <string>

namespace pltsrvftbl_test {

// The returned string is a temporary at the call sites, so the c_str() pointer given to a table is
// valid only while its constructor runs.
std::string Fixture(const char* file) {
    return std::string(PALETTE_FIXTURE_DIR) + "/" + file;
}

// Takes ownership of the BSTR: it is copied to a narrow string and then freed, so the caller must
// not use or free it again. Null gives an empty string, and SysFreeString accepts null.
std::string Text(BSTR text) {
    std::string out = text ? gx::WideToAnsi(text) : std::string();
    SysFreeString(text);
    return out;
}

// The type of the version answer counts as well as its value: 7.1 as VT_R4 passes, while 7.1 as
// VT_R8 and 8 as VT_I4 are both refused.
TEST(PltSrvFtbl, AcceptsVersionsFromSevenPointOneAsSinglesUnlessTheLibraryDeclines) {
    struct Case {
        const char* file;
        bool accepted;
        const char* refusal;
    } cases[] = {
        {"probe.so", true, ""},       // VT_R4 7.1, VT_EMPTY to the load question
        {"r4v15.so", true, ""},       // VT_R4 15.0
        {"boolm1.so", true, ""},      // VT_BOOL -1: only 0 declines
        {"bare.so", true, ""},        // optional entries missing
        {"r8v71.so", false, "version answer is VT_R8 7.1"},
        {"i4v8.so", false, "version answer is VT_I4 8"},
        {"bool0.so", false, "declines to be loaded (VT_BOOL 0)"},
        {"text.so", false, "cannot be loaded"},
        {"empty.so", false, "cannot be loaded (file too short)"},
        {"truncated.so", false, "cannot be loaded (file too short)"},
        {"atlserver.so", false, "exports no PltQuery"},
        {"missing.so", false, "cannot be loaded (no such module)"},
    };
    for (const Case& c : cases) {
        CPltSrvFTBL table(Fixture(c.file).c_str());
        EXPECT_EQ(table.Accepted() != FALSE, c.accepted) << c.file;
        // With start position 0, rfind can match only at index 0, so this is a prefix test.
        // Whatever follows the expected words, such as the loader's own text, may vary.
        EXPECT_EQ(table.Refusal().rfind(c.refusal, 0), 0u) << c.file << ": " << table.Refusal();
        BSTR name = nullptr;
        // A refused table must fail here too. The name starts as null so that freeing it after a
        // failure is harmless.
        EXPECT_EQ(table.GetName(&name), c.accepted ? S_OK : E_FAIL) << c.file;
        SysFreeString(name);
    }
    // Kept out of the rows because the symbol's name may stand anywhere in the refusal, which a
    // prefix test would miss.
    CPltSrvFTBL unresolved(Fixture("unresolved.so").c_str());
    EXPECT_FALSE(unresolved.Accepted());
    EXPECT_NE(unresolved.Refusal().find("PaletteFixtureMissingSymbol"), std::string::npos)
        << "the loader's text: " << unresolved.Refusal();
}

TEST(PltSrvFtbl, BindsOnUseAndAnswersForMissingEntries) {
    struct Case {
        const char* file;
        const char* name;
        const char* description;
        const char* help;
        HRESULT picture;
        HRESULT window;
    } cases[] = {
        {"probe.so", "Probe Palette#CMD_PLTPROBE", "Probe palette for tests", "7", S_OK, S_OK},
        {"boolm1.so", "Minus One#CMD_PLTMINUSONE", "Probe palette for tests", "-1", S_OK, S_OK},
        {"bare.so", "Bare#CMD_PLTBARE", "Probe palette for tests", "0", E_FAIL, E_FAIL},
        {"quiet.so", "Quiet#CMD_PLTQUIET", "", "7", S_OK, S_OK},
        {"windowless.so", "Windowless#CMD_PLTWINDOWLESS", "Probe palette for tests", "7", S_OK, E_FAIL},
    };
    for (const Case& c : cases) {
        CPltSrvFTBL table(Fixture(c.file).c_str());
        // A failed ASSERT leaves the whole test, so the rows after it are not run.
        ASSERT_TRUE(table.Accepted()) << c.file;
        BSTR text = nullptr;
        // The getters share one pointer that Text frees each time. ASSERT stops before Text could
        // free an old string again after a failed call.
        ASSERT_EQ(table.GetName(&text), S_OK);
        EXPECT_EQ(Text(text), c.name);
        ASSERT_EQ(table.GetDescription(&text), S_OK) << "a null description is passed on";
        EXPECT_EQ(Text(text), c.description) << c.file;
        ASSERT_EQ(table.GetHelpID(&text), S_OK);
        EXPECT_EQ(Text(text), c.help) << c.file;
        for (VARIANT_BOOL large : {VARIANT_TRUE, VARIANT_FALSE}) {
            IDispatch* picture = nullptr;
            EXPECT_EQ(table.GetPicture(large, VARIANT_FALSE, &picture), c.picture) << c.file;
            if (picture) picture->Release();
        }
        HWND window = nullptr;
        EXPECT_EQ(table.CreateWindow(AppGetWindow(AppGetCurrentApp()), 33001, &window), c.window) << c.file;
        // The handle must agree with the result: bare.so and windowless.so return E_FAIL and leave
        // it null.
        EXPECT_EQ(window != nullptr, c.window == S_OK);
        if (window) DestroyWindow(window);
        // Both calls succeed in every row, even for bare.so, whose picture and window requests
        // fail.
        EXPECT_EQ(table.Initialize(nullptr, nullptr), S_OK);
        EXPECT_EQ(table.Terminate(), S_OK);
    }
}

TEST(PltSrvFtbl, QueryReachesRefusedLibrariesAndFailsOnEmptyAnswers) {
    CPltSrvFTBL refused(Fixture("r8v71.so").c_str());
    ASSERT_FALSE(refused.Accepted());
    VARIANT answer;
    VariantInit(&answer);
    // The refused library still answers, and its VT_R8 is the very type it was refused for.
    ASSERT_EQ(refused.Query(PltQuestion(VT_I4, 0), &answer), S_OK);
    EXPECT_EQ(answer.vt, VT_R8);
    // An empty answer counts as failure, yet it is still written out: the type changes from VT_R8
    // to VT_EMPTY.
    EXPECT_EQ(refused.Query(PltQuestion(VT_BOOL, 1), &answer), E_FAIL) << "VT_EMPTY";
    EXPECT_EQ(answer.vt, VT_EMPTY);
    EXPECT_EQ(refused.Query(PltQuestion(VT_I4, 0), nullptr), E_FAIL);
    CPltSrvFTBL accepted(Fixture("probe.so").c_str());
    for (SHORT hint : {SHORT(0), SHORT(1)}) {
        ASSERT_EQ(accepted.Query(PltQuestion(VT_I2, hint), &answer), S_OK);
        EXPECT_EQ(answer.vt, VT_I4);
        EXPECT_EQ(answer.lVal, hint == 0 ? 8 : 4);
    }
    // Unlike r8v71.so, this file could not be loaded at all, so there is nothing to ask.
    CPltSrvFTBL none(Fixture("text.so").c_str());
    EXPECT_EQ(none.Query(PltQuestion(VT_I4, 0), &answer), E_FAIL);
}

} // namespace pltsrvftbl_test
