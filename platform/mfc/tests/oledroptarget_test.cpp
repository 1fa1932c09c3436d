// COleDropTarget and COleDataObject: a user's drop reaches the virtuals in order, in client
// coordinates, with the data readable; OnDropEx takes over when it answers; refusals clean up.
#include <afxole.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace mfc_oledrop_test {

// Registers a COleDropTarget subclass on a real window, simulates drops and compares what the
// overrides recorded with the expected sequence. DropAt turns client coordinates into screen ones
// and passes them to gx::DropData; the effect it returns and the target's log are what the tests
// check. The answer, dropEx and dropResult fields decide how the target replies, so they are set,
// and the log cleared, ahead of a drop. Drops reach the target only between Register and Revoke. A
// separate test reads a COleDataObject directly and from the clipboard.
class CLoggingTarget : public COleDropTarget {
public:
    std::vector<std::string> log;
    DROPEFFECT answer = DROPEFFECT_COPY;
    // -1 is the reply by which OnDropEx declines, which sends the drop on to OnDrop; another value
    // is taken as the final effect.
    DROPEFFECT dropEx = static_cast<DROPEFFECT>(-1);
    BOOL dropResult = TRUE;

    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override {
        log.push_back("enter " + Where(point) + (data->IsDataAvailable(CF_TEXT) ? " text" : " other") +
                      (keys & MK_CONTROL ? " ctrl" : ""));
        return answer;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint point) override {
        log.push_back("over " + Where(point));
        return answer;
    }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint) override {
        std::string text;
        // The block belongs to the caller, so it is unlocked and freed here. If the format is
        // absent, text stays empty and the drop is still logged.
        if (HGLOBAL block = data->GetGlobalData(CF_TEXT)) {
            text = static_cast<const char*>(GlobalLock(block));
            GlobalUnlock(block);
            GlobalFree(block);
        }
        log.push_back("drop " + std::to_string(effect) + " " + text);
        return dropResult;
    }
    DROPEFFECT OnDropEx(CWnd*, COleDataObject*, DROPEFFECT dropDefault, DROPEFFECT, CPoint) override {
        // Logs only when it takes over, so rows that end in OnDrop show no "dropex" entry.
        if (dropEx != static_cast<DROPEFFECT>(-1)) log.push_back("dropex " + std::to_string(dropDefault));
        return dropEx;
    }
    void OnDragLeave(CWnd*) override { log.push_back("leave"); }

private:
    static std::string Where(CPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
};

class OleDropTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window sits away from the screen origin, so a point left in screen coordinates would
        // not be logged as "5,6".
        ASSERT_TRUE(window_.CreateEx(0, "#32770", "drop", WS_OVERLAPPED | WS_VISIBLE, RECT{50, 60, 250, 200}, nullptr, 0));
        // The size 8 is the seven letters plus the terminator, which OnDrop needs to read the
        // block as a C string.
        text_ = gx::MakeDataObject(CF_TEXT, "dropped", 8);
    }
    void TearDown() override {
        target_.Revoke();
        window_.DestroyWindow();
        text_->Release();
    }
    DWORD DropAt(int x, int y, DWORD keys = 0) {
        POINT p{x, y};
        ClientToScreen(window_.m_hWnd, &p);
        return gx::DropData(window_.m_hWnd, text_, p, keys);
    }
    CWnd window_;
    CLoggingTarget target_;
    IDataObject* text_ = nullptr;
};

TEST_F(OleDropTargetTest, AUsersDropReachesTheVirtualsInOrder) {
    EXPECT_EQ(DropAt(5, 6), DROPEFFECT_NONE); // not registered yet
    ASSERT_TRUE(target_.Register(&window_));
    EXPECT_FALSE(target_.Register(&window_));
    struct Row {
        DROPEFFECT answer;
        DROPEFFECT dropEx;
        BOOL dropResult;
        DWORD effect;
        std::vector<std::string> log;
    };
    // The logged effects are numbers: copy is 1 and move is 2. In the second row OnDrop runs in
    // full, but its FALSE turns the result into DROPEFFECT_NONE. In the last row the refused drag
    // ends in "leave" with no drop.
    const Row rows[] = {
        {DROPEFFECT_COPY, static_cast<DROPEFFECT>(-1), TRUE, DROPEFFECT_COPY,
         {"enter 5,6 text ctrl", "over 5,6", "over 5,6", "drop 1 dropped"}},
        {DROPEFFECT_COPY, static_cast<DROPEFFECT>(-1), FALSE, DROPEFFECT_NONE,
         {"enter 5,6 text ctrl", "over 5,6", "over 5,6", "drop 1 dropped"}},
        {DROPEFFECT_MOVE, DROPEFFECT_MOVE, TRUE, DROPEFFECT_MOVE,
         {"enter 5,6 text ctrl", "over 5,6", "over 5,6", "dropex 2"}},
        {DROPEFFECT_NONE, static_cast<DROPEFFECT>(-1), TRUE, DROPEFFECT_NONE, {"enter 5,6 text ctrl", "leave"}},
    };
    for (const Row& r : rows) {
        target_.log.clear();
        target_.answer = r.answer;
        target_.dropEx = r.dropEx;
        target_.dropResult = r.dropResult;
        EXPECT_EQ(DropAt(5, 6, MK_CONTROL), r.effect);
        EXPECT_EQ(target_.log, r.log);
    }
    target_.Revoke();
    target_.log.clear();
    EXPECT_EQ(DropAt(5, 6), DROPEFFECT_NONE);
    EXPECT_TRUE(target_.log.empty());
}

TEST(OleDataObjectTest, ReadsFormatsOfTheDataAndTheClipboard) {
    COleDataObject data;
    // Attach takes over the reference by default, so the new data object needs no Release here.
    data.Attach(gx::MakeDataObject(CF_TEXT, "abc", 4));
    EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
    EXPECT_FALSE(data.IsDataAvailable(CF_UNICODETEXT));
    EXPECT_EQ(data.GetGlobalData(CF_UNICODETEXT), nullptr);
    HGLOBAL block = data.GetGlobalData(CF_TEXT);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)), "abc");
    GlobalUnlock(block);
    GlobalFree(block);

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Three bytes hold "hi" and its terminator. After SetClipboardData the clipboard owns the
    // block, so it is not freed here.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(text), "hi", 3);
    GlobalUnlock(text);
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();
    COleDataObject clip;
    ASSERT_TRUE(clip.AttachClipboard());
    EXPECT_TRUE(clip.IsDataAvailable(CF_TEXT));
    // Empties the clipboard again so that the text does not reach later tests.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

} // namespace mfc_oledrop_test
