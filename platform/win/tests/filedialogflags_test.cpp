// The flags the open and save dialogs heed before they close: a file that must exist, a file saved
// over, the read-only box, and the default extension.
#include "commdlg.h"
#include "gxwin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace filedialogflagstest {

class FileDialogFlags : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("gx-fileflags-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        existing_ = (dir_ / "plan.csv").string();
        std::ofstream(existing_) << "0,0,Plan\n";
        gx::ClearFileDialogLog();
        gx::ClearMessageBoxLog();
        ofn_.lStructSize = sizeof ofn_;
        ofn_.lpstrFile = buffer_;
        ofn_.nMaxFile = sizeof buffer_;
        ofn_.lpstrTitle = "Chart";
        gx::SetMessageBoxResponder([this](HWND, const std::string& text, const std::string&, UINT type) {
            boxes_.push_back(text);
            return (type & 0xF) == MB_YESNO ? boxAnswer_ : IDOK;
        });
    }
    void TearDown() override {
        gx::SetFileDialogResponder(nullptr);
        gx::SetMessageBoxResponder(nullptr);
        std::filesystem::remove_all(dir_);
    }
    // The responder answers each question with the next name (nothing when they run out).
    void Answers(std::vector<std::optional<std::string>> names) {
        gx::SetFileDialogResponder([this, names](const gx::FileDialogRequest& request) {
            requests_.push_back(request);
            return asked_ < names.size() ? names[asked_++] : std::nullopt;
        });
    }

    std::filesystem::path dir_;
    std::string existing_;
    OPENFILENAMEA ofn_{};
    char buffer_[512] = "";
    std::vector<std::string> boxes_;
    std::vector<gx::FileDialogRequest> requests_;
    size_t asked_ = 0;
    int boxAnswer_ = IDYES;
};

TEST_F(FileDialogFlags, AFileThatMustExistIsAskedForAgainUntilItDoes) {
    const std::string missing = (dir_ / "gone.csv").string();
    ofn_.Flags = OFN_FILEMUSTEXIST | OFN_READONLY;
    Answers({missing, existing_});
    ASSERT_TRUE(GetOpenFileNameA(&ofn_));
    EXPECT_EQ(std::string(buffer_), existing_);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], missing + "\nFile not found.\nCheck the file name and try again.");
    EXPECT_EQ(requests_.size(), 2u);
    // The read-only box is shown checked, and stays so.
    EXPECT_TRUE(requests_[0].flags & OFN_READONLY);
    EXPECT_TRUE(ofn_.Flags & OFN_READONLY);

    // The same missing name twice: the user gives up, the dialog is cancelled.
    asked_ = 0;
    boxes_.clear();
    Answers({missing, missing});
    EXPECT_FALSE(GetOpenFileNameA(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(boxes_.size(), 2u);
    // A folder is no file; without the flag any name is taken.
    asked_ = 0;
    Answers({dir_.string(), dir_.string()});
    EXPECT_FALSE(GetOpenFileNameA(&ofn_));
    ofn_.Flags = 0;
    asked_ = 0;
    Answers({missing});
    EXPECT_TRUE(GetOpenFileNameA(&ofn_));
    EXPECT_EQ(std::string(buffer_), missing);
}

TEST_F(FileDialogFlags, SavingOverAFileAsksFirst) {
    ofn_.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_READONLY;
    const std::string fresh = (dir_ / "new.csv").string();
    // No: asked again, and a new name is taken without a question.
    boxAnswer_ = IDNO;
    Answers({existing_, fresh});
    ASSERT_TRUE(GetSaveFileNameA(&ofn_));
    EXPECT_EQ(std::string(buffer_), fresh);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], existing_ + " already exists.\nDo you want to replace it?");
    // The hidden read-only box leaves nothing checked.
    EXPECT_FALSE(ofn_.Flags & OFN_READONLY);
    // Yes: taken.
    boxAnswer_ = IDYES;
    asked_ = 0;
    boxes_.clear();
    Answers({existing_});
    ASSERT_TRUE(GetSaveFileNameA(&ofn_));
    EXPECT_EQ(std::string(buffer_), existing_);
    EXPECT_EQ(boxes_.size(), 1u);
    // Without the flag nothing is asked.
    ofn_.Flags = 0;
    asked_ = 0;
    boxes_.clear();
    Answers({existing_});
    ASSERT_TRUE(GetSaveFileNameA(&ofn_));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(FileDialogFlags, TheDefaultExtensionIsAppendedWithOneDot) {
    const struct {
        const char* extension;
        std::string answer;
        std::string chosen;
    } cases[] = {
        {".CSV", (dir_ / "board").string(), (dir_ / "board.CSV").string()},
        {"csv", (dir_ / "board").string(), (dir_ / "board.csv").string()},
        {".CSV", (dir_ / "board.txt").string(), (dir_ / "board.txt").string()},
    };
    for (const auto& c : cases) {
        ofn_.lpstrDefExt = c.extension;
        asked_ = 0;
        Answers({c.answer});
        ASSERT_TRUE(GetSaveFileNameA(&ofn_)) << c.extension;
        EXPECT_EQ(std::string(buffer_), c.chosen) << c.extension;
    }
}

} // namespace filedialogflagstest
