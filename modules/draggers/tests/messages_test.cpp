// Message boxes of the resource module's strings.
#include "testtools_res.h"

#include <draggers/messages.h>
#include <draggers/toolstrings.h>
#include <gtest/gtest.h>
#include <gxwin.h>

#include <string>

namespace {

// Points string loading at this module's own resources, answers the boxes from code, and reads
// back what the box log recorded. The responder and the resource instance are both put back
// afterwards.
TEST(ResourceMessageBox, ShowsTheStringAndAnswersTheBox) {
    const HINSTANCE before = DraggersSetResourceInstance(DraggersOwnInstance());
    gx::ClearMessageBoxLog();
    const auto previous = gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDNO; });
    EXPECT_EQ(ResourceMessageBox(IDS_TOOL_ZOOM, MB_YESNO | MB_ICONWARNING, 7), IDNO);
    EXPECT_EQ(ResourceMessageBox(65000, MB_OK, 0), 0) << "no string, no box";
    gx::SetMessageBoxResponder(previous);
    const auto log = gx::MessageBoxLog();
    // One entry after two calls: the missing string 65000 opened no box.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Zoom about a point\nTest Zoom\n\n");
    EXPECT_EQ(log[0].type, UINT(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(log[0].answer, IDNO);
    DraggersSetResourceInstance(before);
}

} // namespace
