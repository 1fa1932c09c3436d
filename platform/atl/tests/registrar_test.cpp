// The registrar's grammar: scripts and the keys they leave, registering and unregistering.
#include "atlbase.h"

#include <gtest/gtest.h>

namespace registrar_test {

// Runs registrar scripts against a registry held as text and compares the complete export with the
// expected text. The fixture resets the registry to the bare header before and after each test, so
// no keys carry over. A separate test covers the replacement of %NAME% marks, which is done on the
// script text without touching the registry.
class Registrar : public ::testing::Test {
protected:
    void SetUp() override {
        gx::RegistrySetFile("");
        gx::RegistryImport("GXREG 1\n");
    }
    void TearDown() override { gx::RegistryImport("GXREG 1\n"); }
};

TEST_F(Registrar, ScriptsAsATable) {
    struct Case {
        const char* before; // registry text besides the header
        const char* script;
        // True runs the script as a registration, false as an unregistration.
        bool reg;
        HRESULT hr;
        // The whole export besides the header, so an unexpected leftover key fails the case too.
        const char* after;
    };
    // In the first case HKCR lands under HKEY_LOCAL_MACHINE\Software\Classes, decimal 13 is
    // exported as 0000000d, and a doubled quote inside a string stands for one quote.
    const Case cases[] = {
        {"", "HKCR { A = s 'x' { val N = d '13' val B = b '0aff' C { val S = s 'it''s' } } }", true, S_OK,
         "[HKEY_LOCAL_MACHINE\\Software\\Classes\\A]\n@=\"x\"\n\"N\"=dword:0000000d\n\"B\"=hex:0a,ff\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Classes\\A\\C]\n\"S\"=\"it's\"\n"},
        // ForceRemove clears what was there; a plain key keeps it.
        {"[HKCU\\K]\n\"old\"=\"1\"\n[HKCU\\L]\n\"old\"=\"1\"\n",
         "HKEY_CURRENT_USER { ForceRemove K = s 'new' L = s 'new' }", true, S_OK,
         "[HKEY_CURRENT_USER\\K]\n@=\"new\"\n[HKEY_CURRENT_USER\\L]\n\"old\"=\"1\"\n@=\"new\"\n"},
        {"[HKCU\\K\\Sub]\n", "HKCU { Delete K }", true, S_OK, ""},
        {"[HKCU\\K\\Sub]\n", "HKCU { Delete K }", false, S_OK, "[HKEY_CURRENT_USER\\K\\Sub]\n"},
        // Unregistering: NoRemove keys stay (their vals go), the others go with all below them.
        {"[HKCU\\Keep]\n\"v\"=\"1\"\n\"w\"=\"2\"\n[HKCU\\Keep\\Gone\\Deep]\n",
         "HKCU { NoRemove Keep { val v = s '1' Gone } }", false, S_OK,
         "[HKEY_CURRENT_USER\\Keep]\n\"w\"=\"2\"\n"},
        {"", "HKLM { 'Quoted Name' = s '{x}' {6F1D0001-5A3B-4C2D-9E8F-0A1B2C3D4E5F} }", true, S_OK,
         "[HKEY_LOCAL_MACHINE\\Quoted "
         "Name]\n@=\"{x}\"\n[HKEY_LOCAL_MACHINE\\{6F1D0001-5A3B-4C2D-9E8F-0A1B2C3D4E5F}]\n"},
        // Faults write nothing.
        {"", "HKCR { A = s 'x' B = q 'y' }", true, DISP_E_EXCEPTION, ""},
        {"", "HKXX { A }", true, DISP_E_EXCEPTION, ""},
        {"", "HKCR { A = s 'unterminated }", true, DISP_E_EXCEPTION, ""},
        {"", "HKCR { A { B }", true, DISP_E_EXCEPTION, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The import replaces the whole registry, so a case does not see the keys of the one
        // before.
        ASSERT_EQ(gx::RegistryImport(std::string("GXREG 1\n") + c.before), 0u);
        EXPECT_EQ(gx::atl::RunRegistrarScript(c.script, c.reg), c.hr);
        EXPECT_EQ(gx::RegistryExport(), std::string("GXREG 1\n") + c.after);
    }
}

TEST_F(Registrar, Replacements) {
    std::string out;
    ASSERT_TRUE(
        gx::atl::ExpandRegistrarScript("a %MODULE% b %% c %X%", {{"MODULE", "/m.so"}, {"X", "y"}}, out));
    EXPECT_EQ(out, "a /m.so b % c y");
    // A name without a replacement fails the expansion, and so does a single percent sign that no
    // second one closes.
    EXPECT_FALSE(gx::atl::ExpandRegistrarScript("%UNKNOWN%", {{"MODULE", "/m.so"}}, out));
    EXPECT_FALSE(gx::atl::ExpandRegistrarScript("50%", {}, out));
}

} // namespace registrar_test
