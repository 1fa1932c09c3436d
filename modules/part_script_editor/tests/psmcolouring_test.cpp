// The colouring pass over a headless rich edit: the looks of each class, formats only where the look
// changed, and neither a change notification nor a change of the modified flag.
#include "psmcolouring.h"

#include "hostapp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int g_changes = 0;

LRESULT CALLBACK CountingParent(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && HIWORD(wp) == EN_CHANGE)
        ++g_changes;
    return DefWindowProcA(w, m, wp, lp);
}

class PsmColouringTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_changes = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = CountingParent;
        wc.lpszClassName = "PsmColouringParent";
        RegisterClassA(&wc);
        parent_ = CreateWindowExA(0, "PsmColouringParent", "", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
        edit_ = CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | ES_MULTILINE, 0, 0, 380, 280, parent_, nullptr,
                                nullptr, nullptr);
        SendMessageA(edit_, EM_SETEVENTMASK, 0, ENM_CHANGE);
    }
    void TearDown() override { DestroyWindow(parent_); }

    int Pass() {
        LONG length = 0;
        char* text = PsmReadEditText(edit_, &length);
        WORD* classes = PsmReadClasses(text, length);
        const int formats = PsmApplyFormats(edit_, snapshot_, text, length, classes);
        snapshot_.Replace(text, classes, length);
        return formats;
    }
    CHARFORMATA FormatAt(LONG p) {
        CHARRANGE r{p, p + 1};
        SendMessageA(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        CHARFORMATA f{};
        f.cbSize = sizeof f;
        SendMessageA(edit_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
        return f;
    }

    HWND parent_ = nullptr;
    HWND edit_ = nullptr;
    PsmColourSnapshot snapshot_;
};

TEST_F(PsmColouringTest, EachClassTakesItsLook) {
    HostRegisterScriptOperation("Bolt");
    SetWindowTextA(edit_, "// c\r\nLine(1); Bolt(2); t = \"s\"; u = v; w = 1 +;");
    Pass();
    HostClearScriptOperations();
    ASSERT_EQ(snapshot_.length, 47); // the CR is gone
    EXPECT_EQ(std::string(snapshot_.text, 5), "// c\n");
    struct Row {
        LONG position;
        COLORREF colour;
        DWORD effects;
    } rows[] = {
        {0, 0x00C000, 0},         // comment
        {5, 0xFF0000, 0},         // operation
        {14, 0xC00000, CFE_BOLD}, // host operation
        {23, 0x808080, CFE_BOLD}, // t is set and never read
        {27, 0x000080, 0},        // string
        {36, 0xFF00FF, CFE_BOLD}, // v is read before it is set
        {46, 0x0000FF, CFE_BOLD}, // the bad ";"
        {45, 0x000000, 0},        // an operator
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.position);
        CHARFORMATA f = FormatAt(row.position);
        EXPECT_EQ(f.crTextColor, row.colour);
        EXPECT_EQ(f.dwEffects & (CFE_BOLD | CFE_ITALIC), row.effects);
    }
}

TEST_F(PsmColouringTest, OnlyChangedPositionsAreFormattedQuietly) {
    std::string script;
    for (int i = 0; i < 200; ++i)
        script += "// line\r\nLine(" + std::to_string(i) + ");\r\n";
    SetWindowTextA(edit_, script.c_str());
    SendMessageA(edit_, EM_SETMODIFY, TRUE, 0);
    g_changes = 0;
    const int first = Pass();
    EXPECT_GE(first, 400);
    EXPECT_EQ(Pass(), 0); // nothing changed, nothing applied
    // A comment typed at the start of a line in the middle turns that line green: one run.
    const LONG middle = static_cast<LONG>(SendMessageA(edit_, EM_LINEINDEX, 201, 0));
    CHARRANGE at{middle, middle};
    SendMessageA(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
    SendMessageA(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("//"));
    const int changes = g_changes;
    EXPECT_EQ(Pass(), 1);
    EXPECT_EQ(FormatAt(middle + 2).crTextColor, 0x00C000u);
    EXPECT_EQ(g_changes, changes);
    EXPECT_TRUE(SendMessageA(edit_, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(SendMessageA(edit_, EM_GETEVENTMASK, 0, 0), ENM_CHANGE);
}

} // namespace
