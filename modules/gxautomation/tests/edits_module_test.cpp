// A script's Graphic as a client makes it (by class, from the registered module): its selection
// asks the host application to refresh the selection.
#include "moduletest.h"

namespace edits_module_test {

class ClientGraphicTest : public ClientAppTest {};

TEST_F(ClientGraphicTest, SelectAndUnselectAskForARefresh) {
    IDispatch* graphic = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_XGraphic, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&graphic)),
              S_OK);
    held_.push_back(graphic);
    HostClearSlotCalls();
    EXPECT_EQ(Get(graphic, u"Select").hr, S_OK);
    EXPECT_EQ(Get(graphic, u"Unselect").hr, S_OK);
    std::vector<LONG> refreshes;
    for (const HostSlotCall& call : HostSlotCalls())
        if (call.slot == 46) refreshes.insert(refreshes.end(), call.args.begin(), call.args.end());
    EXPECT_EQ(refreshes, (std::vector<LONG>{1, 1}));
    // A refresh the host refuses does not fail the selection.
    HostFailAppSlot(46, E_FAIL);
    EXPECT_EQ(Get(graphic, u"Select").hr, S_OK);
    HostFailAppSlot(-1, S_OK);
}

} // namespace edits_module_test
