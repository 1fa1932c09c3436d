// The application object's interactive pick, answered from the pick a test scripts.
#include "coredb_fixture.h"

#include "hostcom.h"

#include <coredb/geometry.h>
#include <coredb/layouts.h>
#include <hostapp.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using ViewObjectsTest = HostTest;

TEST_F(ViewObjectsTest, InteractivePickAnswersTheScriptedPick) {
    IUnknown* object = nullptr;
    // The test creates its own application because the pick is reached through the COM object
    // handed back here.
    AppStruct* app = AppNewEx(nullptr, 0, "", 0, "picks", 0, nullptr, &object);
    ASSERT_NE(app, nullptr);
    IHostApplication* host = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host)), S_OK);
    DrawingStruct* d = HostDrawingNew(app);
    ViewportStruct* vp = HostDrawingAddViewport(d, nullptr);

    // The outputs start with values no pick would give, so the cleared kind and extents below show
    // that a failing call writes them.
    LONG kind = -1, reserved = -1;
    void* drawing = this;
    void* viewport = this;
    void* extents = this;
    EXPECT_EQ(host->InteractivePick(1, &kind, &drawing, &viewport, &extents, &reserved), E_ABORT) << "none scripted";
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(extents, nullptr);
    // A point and a rectangle: the kind, where, and the corners as scripted.
    for (LONG k : {2, 3}) {
        HostScriptedPick pick;
        pick.kind = k;
        pick.drawing = d;
        pick.viewport = vp;
        // The far x depends on the kind, 20 for kind 2 and 30 for kind 3, so extents left over
        // from the first round would fail the second.
        pick.x1 = 1, pick.y1 = 2, pick.z1 = 3, pick.x2 = 10 * k, pick.y2 = 20, pick.z2 = 30;
        HostSetScriptedPick(pick);
        // Empties the call log so that it holds just the pick of this round.
        HostClearSlotCalls();
        ASSERT_EQ(host->InteractivePick(k, &kind, &drawing, &viewport, &extents, &reserved), S_OK);
        EXPECT_EQ(kind, k);
        EXPECT_EQ(drawing, d);
        EXPECT_EQ(viewport, vp);
        const auto* e = static_cast<ExtentsStruct*>(extents);
        EXPECT_EQ(std::vector<double>({ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e), ExtentsGetX2(e),
                                       ExtentsGetY2(e), ExtentsGetZ2(e)}),
                  std::vector<double>({1, 2, 3, 10.0 * k, 20, 30}));
        const std::vector<HostSlotCall> calls = HostSlotCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].slot, 40);
        // The log records the kind the caller asked for.
        EXPECT_EQ(calls[0].args, std::vector<LONG>{k});
    }
    // The pick is still scripted here, so the missing kind output alone causes the error.
    EXPECT_EQ(host->InteractivePick(2, nullptr, &drawing, &viewport, &extents, &reserved), E_POINTER);
    // A failure set for the slot wins over the scripted pick until it is set back to S_OK.
    HostFailAppSlot(40, E_ACCESSDENIED);
    EXPECT_EQ(host->InteractivePick(2, &kind, &drawing, &viewport, &extents, &reserved), E_ACCESSDENIED);
    HostFailAppSlot(40, S_OK);
    // The script holds plain pointers to d and vp, so it is cleared before the drawing closes.
    HostClearScriptedPick();
    host->Release();
    HostDrawingClose(&d);
    object->Release();
}

TEST_F(ViewObjectsTest, PrintSpaceTableFollowsThePrintSpaces) {
    DrawingStruct* d = HostDrawingNew(app_);
    // Walks the table afresh on each call, so the result shows the print spaces as they are at
    // that moment. An entry is the print space's own number, and 0 ends the walk.
    auto names = [&] {
        std::vector<std::pair<LONG, std::string>> out;
        TableStruct* t = PrintSpaceGetHandle(d);
        HostPosition pos = 0;
        for (TableEntry e = TableEntryFirst(t, &pos); e; e = TableEntryNext(t, &pos)) {
            char name[33] = {};
            TableEntryGetName(t, e, name, sizeof name);
            out.emplace_back(e, name);
        }
        return out;
    };
    const auto first = names();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].first, 1);
    const LONG page = DrawingNewPrintSpace(d, "Page 2");
    DrawingSetPrintSpaceName(d, 1, "Sheet");
    // Both changes went through the drawing, yet the table shows them without being refreshed.
    EXPECT_EQ(names(), (std::vector<std::pair<LONG, std::string>>{{1, "Sheet"}, {page, "Page 2"}}));
    TableStruct* t = PrintSpaceGetHandle(d);
    EXPECT_EQ(PrintSpaceGetHandle(d), t) << "the drawing's one table";
    HostPosition pos = 0;
    // Lookup by name returns the same number that DrawingNewPrintSpace gave out.
    EXPECT_EQ(TableEntryGetIDFirst(t, &pos, "Page 2"), page);
    EXPECT_EQ(TableEntrySetName(t, page, "Renamed"), 0) << "print spaces are named by the drawing";
    EXPECT_EQ(PrintSpaceGetHandle(nullptr), nullptr);
    HostDrawingClose(&d);
}

} // namespace
