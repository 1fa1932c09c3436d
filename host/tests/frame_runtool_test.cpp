// Message 4522 posted to the main frame: the frame keeps the tool's command name and set-up values
// for the tool runner and frees the sender's record, name and values.
#include "coredb_fixture.h"

#include <gxwin.h>
#include <hostframe.h>
#include <tooldefs.h>

#include <objbase.h>
#include <oleauto.h>

#include <cstring>

namespace runtool_test {

class RunToolTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        frame_ = AppGetWindow(app_);
        ASSERT_TRUE(frame_);
        HostTakeRunToolRequests();
        HostTakeFrameEvents();
    }
    // A request as the brush editor's pages make it: the name by array new, the values by
    // CoTaskMemAlloc.
    static RunToolRequest* Request(const char* name, std::initializer_list<double> values) {
        auto* r = new RunToolRequest;
        r->name = new char[std::strlen(name) + 1];
        std::strcpy(r->name, name);
        r->count = WORD(values.size());
        if (values.size()) {
            r->values = static_cast<VARIANT*>(CoTaskMemAlloc(sizeof(VARIANT) * values.size()));
            VARIANT* v = r->values;
            for (double d : values) {
                VariantInit(v);
                v->vt = VT_R8;
                v->dblVal = d;
                ++v;
            }
        }
        return r;
    }
    HWND frame_ = nullptr;
};

TEST_F(RunToolTest, PostedRequestsAreKeptAndFreed) {
    ASSERT_TRUE(PostMessageA(frame_, TOOL_MSG_RUNTOOL, 0, reinterpret_cast<LPARAM>(Request("#CMD_PICKDASHES", {0.5}))));
    ASSERT_TRUE(PostMessageA(frame_, TOOL_MSG_RUNTOOL, 0, reinterpret_cast<LPARAM>(Request("#CMD_PICKPOINT", {}))));
    EXPECT_TRUE(HostTakeRunToolRequests().empty()); // posted: nothing until the queue is pumped
    gx::PumpMessages();
    std::vector<HostRunToolRequest> taken = HostTakeRunToolRequests();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].name, "#CMD_PICKDASHES");
    ASSERT_EQ(taken[0].values.size(), 1u);
    EXPECT_EQ(taken[0].values[0].vt, VT_R8);
    EXPECT_EQ(taken[0].values[0].dblVal, 0.5);
    EXPECT_EQ(taken[1].name, "#CMD_PICKPOINT");
    EXPECT_TRUE(taken[1].values.empty());
    const HostRunToolRequest copy = taken[0];
    EXPECT_EQ(copy.values[0].dblVal, 0.5);
    EXPECT_EQ(HostTakeFrameEvents(), (std::vector<std::string>{"run tool #CMD_PICKDASHES 1", "run tool #CMD_PICKPOINT 0"}));
    EXPECT_EQ(SendMessageA(frame_, TOOL_MSG_RUNTOOL, 0, 0), 0); // no record
    EXPECT_TRUE(HostTakeRunToolRequests().empty());
}

} // namespace runtool_test
