// The default printer: PrintDlgA's answer without a dialog (device mode, device names, information
// context), DeviceCapabilitiesA's paper lists, the failures and a printer a test installs.
#include "commdlg.h"
#include "gxwin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace printer_test {

// The default printer is state shared by the whole process and the tests here replace it, so
// TearDown installs a default-constructed PrinterSetup again. Without that, a test run after
// Failures or InstalledPrinter could find another printer, or none, where it expects Generic.
class PrinterTest : public ::testing::Test {
protected:
    void TearDown() override { gx::SetDefaultPrinter(gx::PrinterSetup{}); }
    // Zeroing the record matters as much as the flags: PD_RETURNDEFAULT is refused when hDevMode
    // comes in non-null, as Failures shows.
    static PRINTDLGA Record() {
        PRINTDLGA pd{};
        pd.lStructSize = sizeof pd;
        pd.Flags = PD_RETURNDEFAULT | PD_RETURNIC;
        return pd;
    }
    // Paper names come in fixed slots of 64 bytes, so name i starts at i * 64, the third at 128.
    // The call takes no buffer size, so count must be the printer's real number of names. The 'x'
    // filling makes a missing terminator show, as the name would run on into the x's.
    static std::vector<std::string> Names(const char* device, int count) {
        std::vector<char> buffer(size_t(count) * 64, 'x');
        EXPECT_EQ(DeviceCapabilitiesA(device, "LPT1:", DC_PAPERNAMES, buffer.data(), nullptr), count);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.emplace_back(buffer.data() + i * 64);
        return names;
    }
};

// A successful call hands the caller two global memory blocks and a context, which the test checks
// and then releases itself.
TEST_F(PrinterTest, GenericAnswersWithoutADialog) {
    PRINTDLGA pd = Record();
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_NE(pd.hDevMode, nullptr);
    ASSERT_NE(pd.hDevNames, nullptr);
    ASSERT_NE(pd.hDC, nullptr);
    // The handles are of moveable memory, so the pointer from GlobalLock is good only until the
    // matching GlobalUnlock.
    const auto* dm = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "Generic");
    EXPECT_EQ(dm->dmSize, sizeof(DEVMODEA));
    EXPECT_EQ(dm->dmFields, DWORD(DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH));
    EXPECT_EQ(dm->dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_LETTER);
    // Sizes are in tenths of a millimetre: 2159 is 215.9 mm or 8.5 inches, and 2794 is 279.4 mm or
    // 11 inches.
    EXPECT_EQ(dm->dmPaperWidth, 2159);
    EXPECT_EQ(dm->dmPaperLength, 2794);
    GlobalUnlock(pd.hDevMode);
    const auto* dn = static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames));
    // The DEVNAMES offsets count characters from the start of the structure, hence the char
    // pointer as base.
    const char* base = reinterpret_cast<const char*>(dn);
    EXPECT_STREQ(base + dn->wDriverOffset, "winspool");
    EXPECT_STREQ(base + dn->wDeviceOffset, "Generic");
    EXPECT_STREQ(base + dn->wOutputOffset, "LPT1:");
    EXPECT_EQ(dn->wDefault, DN_DEFAULTPRN);
    GlobalUnlock(pd.hDevNames);
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(pd.hDevMode), nullptr);
    EXPECT_EQ(GlobalFree(pd.hDevNames), nullptr);
    EXPECT_TRUE(DeleteDC(pd.hDC));

    // Its papers: counts with a null output, then codes, names and sizes.
    EXPECT_EQ(DeviceCapabilitiesA("Generic", "LPT1:", DC_PAPERS, nullptr, nullptr), 4);
    // The output parameter is an LPSTR whatever the capability, so arrays of WORD and POINT are
    // passed by cast and must have room for the count asked for first.
    WORD codes[4] = {};
    EXPECT_EQ(DeviceCapabilitiesA("Generic", "LPT1:", DC_PAPERS, reinterpret_cast<LPSTR>(codes), nullptr), 4);
    EXPECT_EQ(std::vector<WORD>(codes, codes + 4), (std::vector<WORD>{1, 5, 9, 8}));
    EXPECT_EQ(Names("Generic", 4), (std::vector<std::string>{"Letter", "Legal", "A4", "A3"}));
    POINT sizes[4] = {};
    EXPECT_EQ(DeviceCapabilitiesA("Generic", "LPT1:", DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes), nullptr), 4);
    // The three lists run in parallel: index 2 is code 9, "A4", 2100 by 2970, and index 3 is code
    // 8, "A3", 4200 long.
    EXPECT_EQ(sizes[2].x, 2100);
    EXPECT_EQ(sizes[2].y, 2970);
    EXPECT_EQ(sizes[3].y, 4200);
}

TEST_F(PrinterTest, Failures) {
    // No default printer.
    gx::SetDefaultPrinter(std::nullopt);
    PRINTDLGA pd = Record();
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_NODEFAULTPRN));
    EXPECT_EQ(pd.hDevMode, nullptr);
    EXPECT_EQ(pd.hDC, nullptr);
    EXPECT_EQ(DeviceCapabilitiesA("Generic", "", DC_PAPERS, nullptr, nullptr), -1);
    // A printer is needed again here, so that the cases below fail for their own reasons.
    gx::SetDefaultPrinter(gx::PrinterSetup{});
    // A record of another size; blocks given in; no PD_RETURNDEFAULT (an unanswered dialog).
    pd.lStructSize = 66;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
    pd = Record();
    // The refused call leaves the handle in the record, so it still belongs to the test, which
    // frees it.
    HGLOBAL given = GlobalAlloc(GMEM_MOVEABLE, 8);
    pd.hDevMode = given;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_RETDEFFAILURE));
    EXPECT_EQ(pd.hDevMode, given);
    GlobalFree(given);
    pd = Record();
    pd.Flags = 0;
    EXPECT_FALSE(PrintDlgA(&pd));
    // An extended error of 0 beside a FALSE return is how a cancelled dialog looks, which tells
    // this case from a real failure.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // Another device, no device, a capability not kept.
    EXPECT_EQ(DeviceCapabilitiesA("Other", "", DC_PAPERS, nullptr, nullptr), -1);
    EXPECT_EQ(DeviceCapabilitiesA(nullptr, "", DC_PAPERS, nullptr, nullptr), -1);
    EXPECT_EQ(DeviceCapabilitiesA("Generic", "", 1, nullptr, nullptr), -1);
}

// A test's printer: its own name, lists of different lengths, device-mode fields as given; without
// PD_RETURNIC no context is made.
TEST_F(PrinterTest, InstalledPrinter) {
    gx::PrinterSetup plotter;
    plotter.device = "Plotter";
    plotter.port = "FILE:";
    // Two codes, one name and three sizes: each query below must count its own list, giving 2, 1
    // and 3.
    plotter.paperCodes = {8, 256};
    plotter.paperNames = {"A3"};
    plotter.paperSizes = {{2970, 4200}, {0, 0}, {9000, 9000}};
    plotter.fields = DM_PAPERLENGTH | DM_PAPERWIDTH;
    plotter.paperWidth = 9000;
    plotter.paperLength = 12000;
    gx::SetDefaultPrinter(plotter);
    PRINTDLGA pd = Record();
    pd.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(pd.hDC, nullptr);
    const auto* dm = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "Plotter");
    EXPECT_EQ(dm->dmFields, DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH));
    EXPECT_EQ(dm->dmPaperLength, 12000);
    GlobalUnlock(pd.hDevMode);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
    EXPECT_EQ(DeviceCapabilitiesA("Plotter", "", DC_PAPERS, nullptr, nullptr), 2);
    EXPECT_EQ(DeviceCapabilitiesA("Plotter", "", DC_PAPERNAMES, nullptr, nullptr), 1);
    EXPECT_EQ(DeviceCapabilitiesA("Plotter", "", DC_PAPERSIZE, nullptr, nullptr), 3);
    EXPECT_EQ(Names("Plotter", 1), std::vector<std::string>{"A3"});
    // Installing a printer replaces the one before, so Generic is no longer known.
    EXPECT_EQ(DeviceCapabilitiesA("Generic", "", DC_PAPERS, nullptr, nullptr), -1);
}

} // namespace printer_test
