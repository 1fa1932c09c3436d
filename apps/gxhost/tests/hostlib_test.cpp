// The host's trace and language libraries.
#include "test_util.h"

#include "langpack.h"
#include "tracelib.h"
#include "windows.h"

#include <gtest/gtest.h>

namespace {

using gxhost_test::kLanguagePath;
using gxhost_test::kXyzPath;

// The module asks as a module does: langpack by its file name, the entry by name.
HINSTANCE AskLangpack(HINSTANCE module) {
    // The library is asked for by bare file name, with no folder, so finding it is left to the
    // host's LoadLibraryA.
    HMODULE langpack = LoadLibraryA("langpack.dll");
    if (langpack == nullptr) return nullptr;
    // The pointer goes through void (*)() because a direct cast between unrelated function types
    // draws a compiler warning.
    auto entry = reinterpret_cast<HINSTANCE (*)(HINSTANCE, int)>(
        reinterpret_cast<void (*)()>(GetProcAddress(langpack, "LoadResExtDLL")));
    HINSTANCE result = entry != nullptr ? entry(module, 1) : nullptr;
    // This gives back only the reference to langpack itself. A non-null result carries a reference
    // of its own, which the caller has to free.
    FreeLibrary(langpack);
    return result;
}

// Holds the Xyz module loaded for the length of a test. The installed language modules outlive a
// test object, so TearDown clears them, or one test's setting would answer in the next.
class Langpack : public testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA(kXyzPath.c_str());
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        HostClearLanguageModules();
        FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};

TEST_F(Langpack, AnswersNullWithoutAnInstalledModule) {
    EXPECT_EQ(AskLangpack(module_), nullptr);
    EXPECT_EQ(AskLangpack(GetModuleHandleA(nullptr)), nullptr);
    EXPECT_EQ(AskLangpack(nullptr), nullptr);
    // An entry under another stem must not answer for this module.
    HostSetLanguageModule("OtherTranslator", kLanguagePath);
    EXPECT_EQ(AskLangpack(module_), nullptr);
}

TEST_F(Langpack, LoadsTheModuleInstalledForTheStem) {
    HostSetLanguageModule("xyztranslator", kLanguagePath); // stems match in any letter case
    HINSTANCE resources = AskLangpack(module_);
    ASSERT_NE(resources, nullptr);
    EXPECT_NE(resources, module_);
    auto name = reinterpret_cast<const char* (*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(resources, "XyzLanguageName")));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name(), "test language");
    // The caller owns the reference it got.
    EXPECT_TRUE(FreeLibrary(resources));
    // No handle is left after the one release, so the lookup kept no hidden reference.
    EXPECT_EQ(GetModuleHandleA(kLanguagePath.c_str()), nullptr);

    // An empty path replaces the entry installed above under the same stem, so the lookup gives
    // null again. A path that cannot be loaded ends the same way.
    HostSetLanguageModule("XyzTranslator", "");
    EXPECT_EQ(AskLangpack(module_), nullptr);
    HostSetLanguageModule("XyzTranslator", kLanguagePath + ".missing");
    EXPECT_EQ(AskLangpack(module_), nullptr);
}

TEST(Trace, KeepsEveryLineAndPrintsOnlyWhileEnabled) {
    // The flag is shared by the whole process, so its value is put back after the last traced
    // line.
    int saved = g_bKVDebugEnable;
    HostTraceClear();
    g_bKVDebugEnable = 0;
    testing::internal::CaptureStderr();
    KVDebugLine("util", 161, "");
    // Null source and text are accepted and kept as empty strings.
    KVDebugLine(nullptr, 7, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    g_bKVDebugEnable = 1;
    testing::internal::CaptureStderr();
    KVDebugLine("isffstrm", 794, "raster");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "isffstrm(794): raster\n");
    g_bKVDebugEnable = saved;

    std::vector<HostTraceLine> lines = HostTraceLines();
    // Two lines came while printing was off and one while it was on; all three are kept.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].source, "util");
    EXPECT_EQ(lines[0].line, 161);
    EXPECT_EQ(lines[0].text, "");
    EXPECT_EQ(lines[1].source, "");
    EXPECT_EQ(lines[2].text, "raster");
    HostTraceClear();
    EXPECT_TRUE(HostTraceLines().empty());
}

TEST(Trace, DropsTheOldestLinesBeyondTheCapacity) {
    HostTraceClear();
    for (size_t i = 0; i < HostTraceCapacity + 2; ++i)
        KVDebugLine("loop", static_cast<int>(i), "");
    std::vector<HostTraceLine> lines = HostTraceLines();
    ASSERT_EQ(lines.size(), HostTraceCapacity);
    EXPECT_EQ(lines.front().line, 2);
    EXPECT_EQ(lines.back().line, static_cast<int>(HostTraceCapacity + 1));
    HostTraceClear();
}

} // namespace
