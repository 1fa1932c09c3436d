// The host's drawing object takes a drawing's page-setup record and keeps it for the host.
#include "coredb_fixture.h"

#include "hostcom.h"

#include <objbase.h>

#include <cstring>

namespace pagesetup_host_test {

using PageSetupRecord = HostTest;

TEST_F(PageSetupRecord, KeptByTheDrawingObject) {
    HostSetPlugInDir(home_); // no translators
    IUnknown* object = nullptr;
    AppStruct* app = AppNewEx(nullptr, 0, "", 0, "pages", 0, nullptr, &object);
    ASSERT_NE(app, nullptr);
    IHostApplication* host = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host)), S_OK);
    IUnknown* made = nullptr;
    ASSERT_EQ(host->NewDrawing(nullptr, &made), S_OK);
    // NewDrawing hands back a COM object only. The drawing behind it is reached as the
    // application's active one, so the test relies on a new drawing becoming active.
    DrawingStruct* d = AppRecActiveDrawing(app);
    IHostDrawing* hostDrawing = nullptr;
    ASSERT_EQ(made->QueryInterface(IID_IHostDrawing, reinterpret_cast<void**>(&hostDrawing)), S_OK);

    PageSetupStruct kept{};
    // Until a record has been handed over there is nothing to report, and the answer is false.
    EXPECT_FALSE(HostDrawingPageSetup(d, &kept));
    PageSetupStruct record{};
    record.landscape = 1;
    record.paperWidth = 2794;
    record.paperHeight = 2159;
    record.columns = 3;
    record.rows = 2;
    record.sheetWidth = 25.5;
    record.sheetHeight = 16;
    record.scale = 2;
    record.unitFactor = 25.4;
    EXPECT_EQ(hostDrawing->SetPageSetup(&record), S_OK);
    // A null record is refused, and the comparison below shows that it leaves the record kept
    // before untouched.
    EXPECT_EQ(hostDrawing->SetPageSetup(nullptr), E_POINTER);
    ASSERT_TRUE(HostDrawingPageSetup(d, &kept));
    EXPECT_EQ(std::memcmp(&kept, &record, sizeof record), 0);
    LONG w = 0, h = 0;
    // The record says 2794 wide, so a width of 2159 here shows that handing it over did not resize
    // the drawing's paper.
    DrawingGetPaperSize(d, &w, &h);
    EXPECT_EQ(w, 2159); // the record is kept, the drawing's own paper is its own
    EXPECT_FALSE(HostDrawingPageSetup(nullptr, &kept));

    EXPECT_EQ(hostDrawing->Close(0), S_OK);
    EXPECT_EQ(hostDrawing->SetPageSetup(&record), E_UNEXPECTED); // its drawing is gone
    // Closing ends the drawing but not the COM object, which still answers calls until its
    // references are released.
    hostDrawing->Release();
    made->Release();
    host->Release();
    object->Release();
    HostSetPlugInDir("");
}

} // namespace pagesetup_host_test
