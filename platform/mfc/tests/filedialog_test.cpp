// CFileDialog over the platform's open and save dialogs: the record it passes, the path parts of the
// answer, and a cancel.
#include <afxdlgs.h>
#include <gxwin.h>

#include <gtest/gtest.h>

namespace cfiledialog_test {

TEST(CFileDialog, PassesItsRecordAndSplitsTheAnswer) {
    gx::ClearFileDialogLog();
    // The responder plays the user. Its answer has no extension, so the .ppm expected below can
    // come only from the default extension given to the constructor.
    gx::SetFileDialogResponder(
        [](const gx::FileDialogRequest&) { return std::optional<std::string>("C:\\work\\bracket"); });
    CFileDialog save(FALSE, "ppm", "C:\\old\\part.ppm", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "Scripts (*.ppm)|*.ppm|All files (*.*)|*.*||");
    // Set after construction and before DoModal, which is when the record is read; it arrives as
    // the request's folder.
    save.m_ofn.lpstrInitialDir = "C:\\work";
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(std::string(save.GetPathName()), "C:\\work\\bracket.ppm");
    EXPECT_EQ(std::string(save.GetFileName()), "bracket.ppm");
    EXPECT_EQ(std::string(save.GetFileExt()), "ppm");
    EXPECT_EQ(std::string(save.GetFileTitle()), "bracket");
    EXPECT_EQ(std::string(save.GetFolderPath()), "C:\\work");
    auto log = gx::FileDialogLog();
    ASSERT_EQ(log.size(), 1u);
    // This refers into the local copy of the log, so it must not be used once log is assigned
    // again further down.
    const gx::FileDialogRequest& request = log[0].request;
    EXPECT_TRUE(request.save);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Bars separate labels from patterns and a double bar ends the string, giving two pairs.
    EXPECT_EQ(request.filters, (Pairs{{"Scripts (*.ppm)", "*.ppm"}, {"All files (*.*)", "*.*"}}));
    EXPECT_EQ(request.initialName, "C:\\old\\part.ppm");
    EXPECT_EQ(request.folder, "C:\\work");
    EXPECT_EQ(request.defaultExtension, "ppm");
    EXPECT_TRUE(request.flags & OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(request.flags & OFN_HIDEREADONLY);

    // An open dialog the user cancels; then one nobody answers (logged as such, cancelled).
    gx::SetFileDialogResponder([](const gx::FileDialogRequest&) { return std::optional<std::string>(); });
    CFileDialog open(TRUE);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    gx::SetFileDialogResponder(nullptr);
    CFileDialog unanswered(TRUE, nullptr, nullptr, OFN_HIDEREADONLY);
    EXPECT_EQ(unanswered.DoModal(), IDCANCEL);
    log = gx::FileDialogLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_FALSE(log[1].request.save);
    // Both dialogs return IDCANCEL, and the log tells them apart: a responder that returns an
    // empty optional counts as answered without a path, while having no responder counts as
    // unanswered.
    EXPECT_TRUE(log[1].answered);
    EXPECT_FALSE(log[1].answer.has_value());
    EXPECT_FALSE(log[2].answered);
    EXPECT_TRUE(log[2].request.filters.empty());
}

} // namespace cfiledialog_test
