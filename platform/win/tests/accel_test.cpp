// Accelerator tables: loading from resources (shared per resource, counted), copying, and the
// translation of keys and characters into commands.
#include "gxres.h"
#include "gxwin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace accel_test {

std::vector<WPARAM> g_commands;

LRESULT CALLBACK CommandProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        EXPECT_EQ(lParam, 0);
        g_commands.push_back(wParam);
        return 0;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&CommandProc));
}

// Holds exactly the given keys down.
void Hold(std::initializer_list<int> keys) {
    BYTE state[256] = {};
    for (int k : keys)
        state[k] = 0x80;
    SetKeyboardState(state);
}

class AccelTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_commands.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = CommandProc;
        wc.lpszClassName = "GxAccelTarget";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, "GxAccelTarget", "t", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                  nullptr);
    }
    void TearDown() override {
        Hold({});
        DestroyWindow(window_);
        UnregisterClassA("GxAccelTarget", nullptr);
    }
    // The command a message gives through the table, 0 for none (checking the answer agrees).
    WORD Translate(HACCEL accel, UINT message, WPARAM key, LPARAM lParam = 1) {
        g_commands.clear();
        MSG msg{window_, message, key, lParam, 0, {0, 0}};
        const int answer = TranslateAcceleratorA(window_, accel, &msg);
        EXPECT_EQ(answer != 0, !g_commands.empty());
        if (g_commands.empty()) return 0;
        EXPECT_EQ(g_commands.size(), 1u);
        EXPECT_EQ(HIWORD(g_commands[0]), 1) << "sent as from an accelerator";
        return LOWORD(g_commands[0]);
    }
    HWND window_ = nullptr;
};

TEST_F(AccelTest, ResourceTableIsReadInTheWindowsLayoutAndSharedByItsLoads) {
    HACCEL a = LoadAcceleratorsA(Self(), MAKEINTRESOURCEA(2002));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(CopyAcceleratorTableA(a, nullptr, 0), 5);
    ACCEL entries[5] = {};
    ASSERT_EQ(CopyAcceleratorTableA(a, entries, 5), 5);
    const ACCEL expected[] = {{FVIRTKEY | FCONTROL, 'N', 1000},
                              {FVIRTKEY | FCONTROL | FSHIFT, 'O', 1004},
                              {FVIRTKEY, VK_F2, 1009},
                              {0, 3, 6010},
                              {FVIRTKEY | FCONTROL | FNOINVERT, VK_INSERT, 6010}}; // no end mark left
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i].fVirt, expected[i].fVirt) << i;
        EXPECT_EQ(entries[i].key, expected[i].key) << i;
        EXPECT_EQ(entries[i].cmd, expected[i].cmd) << i;
    }
    ACCEL two[2] = {};
    EXPECT_EQ(CopyAcceleratorTableA(a, two, 2), 2);
    EXPECT_EQ(two[1].cmd, 1004);

    // A second load is the same table, one more use: the first owner's destruction leaves it working.
    HACCEL b = LoadAcceleratorsA(Self(), MAKEINTRESOURCEA(2002));
    EXPECT_EQ(b, a);
    EXPECT_TRUE(DestroyAcceleratorTable(a));
    Hold({VK_F2});
    EXPECT_EQ(Translate(b, WM_KEYDOWN, VK_F2), 1009);
    EXPECT_TRUE(DestroyAcceleratorTable(b));
    // Gone with its last use: nothing translates, and a new load makes a new table.
    EXPECT_EQ(Translate(b, WM_KEYDOWN, VK_F2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCEL_HANDLE));
    EXPECT_FALSE(DestroyAcceleratorTable(b));
    EXPECT_EQ(CopyAcceleratorTableA(b, nullptr, 0), 0);
    HACCEL c = LoadAcceleratorsA(Self(), MAKEINTRESOURCEA(2002));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Translate(c, WM_KEYDOWN, VK_F2), 1009);
    EXPECT_TRUE(DestroyAcceleratorTable(c));

    EXPECT_EQ(LoadAcceleratorsA(Self(), MAKEINTRESOURCEA(2999)), nullptr);
}

TEST_F(AccelTest, TranslationMatchesKeysWithTheirModifiersAndCharacters) {
    HACCEL loaded = LoadAcceleratorsA(Self(), MAKEINTRESOURCEA(2002));
    ACCEL made[] = {{FVIRTKEY | FALT, 'X', 77}, {FALT, 'q', 78}, {0, 'q', 79}, {FVIRTKEY | FCONTROL, 'N', 80}};
    HACCEL own = CreateAcceleratorTableA(made, 4);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(own, nullptr);
    const LPARAM kAltContext = 0x20000001;
    struct Case {
        HACCEL table;
        std::initializer_list<int> held;
        UINT message;
        WPARAM key;
        LPARAM lParam;
        WORD command;
    } cases[] = {
        {loaded, {VK_CONTROL}, WM_KEYDOWN, 'N', 1, 1000},
        {loaded, {}, WM_KEYDOWN, 'N', 1, 0},                        // Ctrl missing
        {loaded, {VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'N', 1, 0},    // Shift too many
        {loaded, {VK_CONTROL, VK_MENU}, WM_KEYDOWN, 'N', 1, 0},     // Alt too many
        {loaded, {VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'O', 1, 1004},
        {loaded, {VK_CONTROL}, WM_KEYDOWN, 'O', 1, 0},
        {loaded, {}, WM_KEYDOWN, VK_F2, 1, 1009},
        {loaded, {VK_SHIFT}, WM_KEYDOWN, VK_F2, 1, 0},
        {loaded, {VK_CONTROL}, WM_KEYDOWN, VK_INSERT, 1, 6010},
        {loaded, {VK_CONTROL}, WM_KEYUP, 'N', 1, 0},                // releases give nothing
        {loaded, {VK_CONTROL}, WM_CHAR, 3, 1, 6010},                // "^c": the character Ctrl+C types
        {loaded, {VK_CONTROL}, WM_KEYDOWN, 'C', 1, 0},              // ... not the key
        {loaded, {}, WM_CHAR, 'N', 1, 0},                           // a key entry is no character
        {loaded, {}, WM_KEYDOWN, 'Z', 1, 0},                        // no entry
        {own, {}, WM_SYSKEYDOWN, 'X', kAltContext, 77},             // Alt told by the message
        {own, {VK_MENU}, WM_KEYDOWN, 'X', 1, 77},                   // Alt held
        {own, {}, WM_KEYDOWN, 'X', 1, 0},
        {own, {}, WM_SYSCHAR, 'q', kAltContext, 78},
        {own, {}, WM_CHAR, 'q', 1, 79},
        {own, {}, WM_CHAR, 'Q', 1, 0},                              // characters keep their case
        {own, {VK_CONTROL}, WM_KEYDOWN, 'N', 1, 80},
    };
    for (const Case& c : cases) {
        Hold(c.held);
        EXPECT_EQ(Translate(c.table, c.message, c.key, c.lParam), c.command)
            << "message " << c.message << " key " << c.key;
    }
    // A table made from entries belongs to its maker alone: one destruction frees it.
    EXPECT_TRUE(DestroyAcceleratorTable(own));
    Hold({VK_CONTROL});
    EXPECT_EQ(Translate(own, WM_KEYDOWN, 'N'), 0);
    EXPECT_TRUE(DestroyAcceleratorTable(loaded));

    EXPECT_EQ(CreateAcceleratorTableA(made, 0), nullptr);
    EXPECT_EQ(CreateAcceleratorTableA(nullptr, 2), nullptr);
}

// Tables of other shapes than the resource compiler makes: read within the resource's size.
const char kAnchor = 0;
TEST_F(AccelTest, ResourceBytesAreReadWithinTheirSize) {
    // Two entries without the end mark and a torn third one; a table shorter than one entry.
    static const uint16_t unmarked[] = {0x09, 'A', 5, 0, 0x01, VK_F4, 6, 0, 0x01, 'B'};
    static const uint16_t torn[] = {0x81, 'A'};
    static const gx::ResourceEntry set[] = {
        {nullptr, 9, nullptr, 3001, unmarked, sizeof unmarked, 0},
        {nullptr, 9, nullptr, 3002, torn, sizeof torn, 0},
    };
    ASSERT_TRUE(gx::RegisterModuleResources(&kAnchor, set, 2, "accel_test"));
    HINSTANCE self = gx::ModuleFromAddress(&kAnchor);
    HACCEL a = LoadAcceleratorsA(self, MAKEINTRESOURCEA(3001));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CopyAcceleratorTableA(a, nullptr, 0), 2);
    Hold({});
    EXPECT_EQ(Translate(a, WM_KEYDOWN, VK_F4), 6);
    EXPECT_EQ(Translate(a, WM_KEYDOWN, 'B'), 0);
    EXPECT_TRUE(DestroyAcceleratorTable(a));
    EXPECT_EQ(LoadAcceleratorsA(self, MAKEINTRESOURCEA(3002)), nullptr);
    gx::UnregisterModuleResources(set);
}

} // namespace accel_test
