/*
 * Checks which module handle the filter code reports as its own and which it uses for resources,
 * before, during and after a language module is attached. Attachments and registered language
 * modules outlast a single call, so the cases detach what they attach, and the one that registers
 * a language module clears it before it ends.
 */
#include "filtermodule.h"

#include <gtest/gtest.h>
#include <gxwin.h>
#include <langpack.h>

#include <string>

namespace {

TEST(FilterModule, DefaultsToTheBinaryHoldingTheFramework) {
    HINSTANCE self = gx::ModuleFromAddress(reinterpret_cast<const void*>(&GetFilterInstance));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetFilterInstance(), self);
    EXPECT_EQ(GetResourceInstance(), self);
}

TEST(FilterModule, WithoutALanguageModuleTheInstanceItself) {
    HostClearLanguageModules();
    HINSTANCE self = GetFilterInstance();
    EXPECT_EQ(LoadResourceModule(self, 1), self);
    EXPECT_EQ(LoadResourceModule(self, 0), self);

    FilterModuleAttach(self);
    EXPECT_EQ(GetFilterInstance(), self);
    EXPECT_EQ(GetResourceInstance(), self);
    FilterModuleDetach();
    EXPECT_EQ(GetResourceInstance(), self);
}

TEST(FilterModule, LanguageModuleServesStringsUntilDetach) {
    HINSTANCE self = GetFilterInstance();
    HostSetLanguageModule("filtercore_tests", FILTERCORE_TEST_LANG);

    FilterModuleAttach(self);
    HINSTANCE lang = GetResourceInstance();
    EXPECT_EQ(GetFilterInstance(), self);
    // Fatal on failure: with equal handles the string checks below would compare the module with
    // itself.
    ASSERT_NE(lang, self);
    char text[256] = {};
    // LoadStringA answers the length without the terminating null, so 11 is the letter count of
    // the expected text.
    EXPECT_EQ(LoadStringA(lang, 20009, text, sizeof text), 11);
    EXPECT_EQ(std::string(text), "Abgebrochen");
    EXPECT_EQ(LoadStringA(self, 20009, text, sizeof text), 17); // the module's own text is untouched
    char path[512] = {};
    EXPECT_GT(GetModuleFileNameA(lang, path, sizeof path), 0u);

    FilterModuleDetach(); // frees the language module: its handle is gone
    EXPECT_EQ(GetModuleFileNameA(lang, path, sizeof path), 0u);
    EXPECT_EQ(GetResourceInstance(), self);

    HostClearLanguageModules();
    EXPECT_EQ(LoadResourceModule(self, 1), self);
}

} // namespace
