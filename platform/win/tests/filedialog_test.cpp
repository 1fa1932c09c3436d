// The open and save dialogs: what the responder sees, what it answers written back, the failures and
// the unanswered dialog.
#include "commdlg.h"
#include "gxwin.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives each test a zeroed buffer and an empty log. The responder is set for the whole process and
// may hold references to a test's locals, so TearDown removes it before the next test.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        gx::ClearFileDialogLog();
        std::memset(buffer_, 0, sizeof buffer_);
        ofn_.lStructSize = sizeof ofn_;
        ofn_.lpstrFile = buffer_;
        ofn_.nMaxFile = sizeof buffer_;
    }
    void TearDown() override { gx::SetFileDialogResponder(nullptr); }
    // The lambda keeps its own copy and gives the same answer to every request until the responder
    // is replaced. An empty optional means the user cancelled.
    void Answer(std::optional<std::string> answer) {
        gx::SetFileDialogResponder([answer](const gx::FileDialogRequest&) { return answer; });
    }
    OPENFILENAMEA ofn_{};
    char buffer_[32];
};

TEST_F(FileDialogTest, ResponderSeesTheRecordAndItsAnswerIsWritten) {
    HWND owner = gx::HandleFromValue<HWND>(0x45670);
    // The shorter structure size of older callers is accepted as well as the full size from SetUp.
    ofn_.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn_.hwndOwner = owner;
    // Label and pattern alternate, each ended by a zero, and an empty string ends the list. The
    // literal's own closing zero supplies that last one.
    ofn_.lpstrFilter = "Drawings (*.kvd)\0*.kvd\0All Files (*.*)\0*.*\0";
    ofn_.lpstrTitle = "Pick";
    ofn_.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST;
    std::strcpy(buffer_, "start.kvd");
    gx::FileDialogRequest seen;
    gx::SetFileDialogResponder([&](const gx::FileDialogRequest& r) {
        seen = r;
        return std::optional<std::string>("/plans/a.kvd");
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn_));
    EXPECT_FALSE(seen.save);
    EXPECT_EQ(seen.owner, owner);
    EXPECT_EQ(seen.title, "Pick");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(seen.filters, (Pairs{{"Drawings (*.kvd)", "*.kvd"}, {"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(seen.flags, DWORD(OFN_EXPLORER | OFN_PATHMUSTEXIST));
    EXPECT_EQ(seen.initialName, "start.kvd");
    EXPECT_EQ(seen.bufferSize, sizeof buffer_);
    EXPECT_STREQ(buffer_, "/plans/a.kvd");
    // Offsets count from the start of the buffer: in /plans/a.kvd the second slash is at 6, so the
    // name starts at 7; the dot is at 8, so the extension starts at 9.
    EXPECT_EQ(ofn_.nFileOffset, 7);
    EXPECT_EQ(ofn_.nFileExtension, 9);
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    // Several files: the folder and the names, each ended by a zero, then a second zero.
    Answer(std::string("/plans\0a.kvd\0b.kvd", 18));
    ofn_.Flags |= OFN_ALLOWMULTISELECT;
    ASSERT_TRUE(GetSaveFileNameA(&ofn_));
    // The answer has 6 + 1 + 5 + 1 + 5 = 18 bytes and two closing zeros make 20. The lengths are
    // given because a plain C string would end at the first zero inside.
    EXPECT_EQ(std::string(buffer_, 20), std::string("/plans\0a.kvd\0b.kvd\0\0", 20));
    EXPECT_EQ(ofn_.nFileOffset, 7);
    const auto log = gx::FileDialogLog();
    // The open call above was logged first, so the save is entry 1.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[1].request.save);
    EXPECT_EQ(log[1].request.title, "Pick");
    EXPECT_TRUE(log[1].answered);
}

TEST_F(FileDialogTest, CancelFailuresAndTheUnansweredDialog) {
    const struct {
        const char* what;
        DWORD structSize;
        bool buffer;
        std::optional<std::string> answer;
        DWORD error;
    } cases[] = {
        {"cancelled", sizeof(OPENFILENAMEA), true, std::nullopt, 0},
        {"wrong size", 12, true, std::string("a"), CDERR_STRUCTSIZE},
        {"no buffer", sizeof(OPENFILENAMEA), false, std::string("a"), CDERR_INITIALIZATION},
        {"too long", sizeof(OPENFILENAMEA), true, std::string(40, 'x'), FNERR_BUFFERTOOSMALL},
    };
    // The too long case has to stay last, because the check after the loop reads what it left in
    // buffer_.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ofn_.lStructSize = c.structSize;
        ofn_.lpstrFile = c.buffer ? buffer_ : nullptr;
        Answer(c.answer);
        EXPECT_FALSE(GetOpenFileNameA(&ofn_));
        // Cancelling and failing both return false; only this code tells them apart, and it is 0
        // for a cancel.
        EXPECT_EQ(CommDlgExtendedError(), c.error);
    }
    WORD needed = 0;
    // When the name does not fit, the buffer's first two bytes hold the size needed instead of
    // text: 40 characters and a zero give 41.
    std::memcpy(&needed, buffer_, sizeof needed);
    EXPECT_EQ(needed, 41); // the name and its zero

    // Without a responder: logged as unanswered, cancelled.
    gx::SetFileDialogResponder(nullptr);
    // Removes the entries of the loop, so that the one request below stands alone in the log.
    gx::ClearFileDialogLog();
    ofn_.lpstrFile = buffer_;
    EXPECT_FALSE(GetSaveFileNameA(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    const auto log = gx::FileDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FALSE(log[0].answered);
    // No title was set in this test, so the log shows the save dialog's default.
    EXPECT_EQ(log[0].request.title, "Save As");
}

// The initial folder and default extension reach the responder; a chosen name without an extension
// gets the default one, a name with one or a list of names keeps what it was.
TEST_F(FileDialogTest, InitialFolderAndDefaultExtension) {
    char big[128] = "draft";
    ofn_.lpstrFile = big;
    ofn_.nMaxFile = sizeof big;
    ofn_.lpstrInitialDir = "C:\\scripts";
    ofn_.lpstrDefExt = "ppm";
    ofn_.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    // Only the last part of the path decides whether there is an extension: the dot in my.dir does
    // not count, so bracket there still gets .ppm.
    const struct {
        const char* answer;
        const char* written;
    } cases[] = {
        {"C:\\scripts\\bracket", "C:\\scripts\\bracket.ppm"},
        {"C:\\scripts\\bracket.txt", "C:\\scripts\\bracket.txt"},
        {"C:\\my.dir\\bracket", "C:\\my.dir\\bracket.ppm"},
        {"/tmp/x/part", "/tmp/x/part.ppm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        gx::ClearFileDialogLog();
        // The previous round wrote its answer into the same buffer, which would otherwise be seen
        // as the initial name.
        std::strcpy(big, "draft");
        Answer(std::string(c.answer));
        ASSERT_TRUE(GetSaveFileNameA(&ofn_));
        EXPECT_STREQ(big, c.written);
        const auto log = gx::FileDialogLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].request.folder, "C:\\scripts");
        EXPECT_EQ(log[0].request.defaultExtension, "ppm");
        EXPECT_EQ(log[0].request.initialName, "draft");
        EXPECT_EQ(log[0].request.flags, DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
        // The log holds the final name with the extension added, not the bare one the responder
        // returned.
        ASSERT_TRUE(log[0].answer.has_value());
        EXPECT_EQ(*log[0].answer, c.written);
    }
    // No folder and no default extension: both empty, the answer as given.
    ofn_.lpstrInitialDir = nullptr;
    ofn_.lpstrDefExt = nullptr;
    gx::ClearFileDialogLog();
    Answer(std::string("plain"));
    ASSERT_TRUE(GetOpenFileNameA(&ofn_));
    EXPECT_STREQ(big, "plain");
    EXPECT_EQ(gx::FileDialogLog().at(0).request.folder, "");
    EXPECT_EQ(gx::FileDialogLog().at(0).request.defaultExtension, "");
}

} // namespace
