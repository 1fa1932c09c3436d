// The shell's folder browser driven by a caller's callback the way a publishing dialog drives it
// (select the start folder when it opens, show each selection as status text), answered by the
// folder responder.
#include <gxwin.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace shellbrowsetest {

// Carried to the callback through BROWSEINFO's lParam: start goes in, and the messages and
// selections come out. An empty start makes the callback select nothing.
struct Seen {
    std::vector<UINT> messages;
    std::vector<std::string> selections; // the paths BFFM_SELCHANGED named
    std::string start;
};

int CALLBACK Callback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) {
    auto* seen = reinterpret_cast<Seen*>(data);
    // Recorded before anything is sent, so the order stays right even when SendMessageA below
    // leads to another call of this function.
    seen->messages.push_back(msg);
    // TRUE says that lParam is a path and not an item list.
    if (msg == BFFM_INITIALIZED && !seen->start.empty())
        SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(seen->start.c_str()));
    // lParam is the item list of the new selection. It is only read here and remains the browser's
    // to free.
    if (msg == BFFM_SELCHANGED) {
        char path[MAX_PATH] = "";
        if (SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) {
            seen->selections.push_back(path);
            SendMessageA(hwnd, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
        }
    }
    return 0;
}

// A temporary tree with two folders to choose from, removed again at the end of the test.
struct Folders {
    std::string root;
    Folders() {
        char pattern[] = "/tmp/gxbrowseXXXXXX";
        root = ::mkdtemp(pattern);
        ::mkdir((root + "/Start").c_str(), 0755);
        ::mkdir((root + "/Web").c_str(), 0755);
    }
    ~Folders() { std::system(("rm -rf '" + root + "'").c_str()); }
};

TEST(FolderBrowser, TheCallbackSelectsAndShowsStatusAndTheAnswerComesBackAsAList) {
    Folders f;
    // The log is shared by the whole process, so entries of earlier tests are dropped first.
    gx::ClearFolderBrowserLog();
    const std::string chosen = f.root + "/Web";
    auto previous = gx::SetFolderBrowserResponder([&](const gx::FolderBrowserRequest& r) -> std::optional<std::string> {
        // By the time the responder is asked, the callback has already moved the selection to the
        // start folder.
        EXPECT_EQ(r.selection, f.root + "/Start");
        return chosen;
    });
    Seen seen;
    seen.start = f.root + "/Start";
    char name[MAX_PATH] = "";
    BROWSEINFOA bi{};
    bi.pszDisplayName = name;
    bi.lpszTitle = "Select a Directory";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_STATUSTEXT;
    bi.lpfn = Callback;
    bi.lParam = reinterpret_cast<LPARAM>(&seen);
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderA(&bi);
    ASSERT_NE(pidl, nullptr);
    char path[MAX_PATH] = "";
    EXPECT_TRUE(SHGetPathFromIDListA(pidl, path));
    EXPECT_EQ(std::string(path), chosen);
    // The display name is the last part of the path only; the full path comes from the returned
    // list.
    EXPECT_STREQ(name, "Web");
    IMalloc* malloc = nullptr;
    ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
    // The returned list belongs to the caller and goes back through the shell's allocator.
    malloc->Free(pidl);
    malloc->Release();
    // The first selection change follows from the callback's own request for the start folder, the
    // second from the responder's answer.
    EXPECT_EQ(seen.messages, (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED, BFFM_SELCHANGED}));
    EXPECT_EQ(seen.selections, (std::vector<std::string>{f.root + "/Start", chosen}));
    const auto log = gx::FolderBrowserLog();
    ASSERT_EQ(log.size(), 1U);
    EXPECT_TRUE(log[0].answered);
    EXPECT_EQ(log[0].request.title, "Select a Directory");
    EXPECT_EQ(log[0].request.flags, UINT(BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_STATUSTEXT));
    EXPECT_EQ(log[0].statusTexts, (std::vector<std::string>{f.root + "/Start", chosen}));
    EXPECT_EQ(*log[0].answer, chosen);
    // The lambda refers to locals of this test, so it must be replaced before they go out of
    // scope.
    gx::SetFolderBrowserResponder(previous);
}

TEST(FolderBrowser, CancelsAndRefusals) {
    Folders f;
    gx::ClearFolderBrowserLog();
    BROWSEINFOA bi{};
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    // Without a responder: cancelled, logged as unanswered; no callback needed.
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
    // A user who cancels; one who names no folder where only folders may be chosen.
    std::optional<std::string> answer;
    // answer is captured by reference, so each assignment below changes what the next browse is
    // told.
    auto previous = gx::SetFolderBrowserResponder([&](const gx::FolderBrowserRequest&) { return answer; });
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
    answer = f.root + "/NotThere";
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
    // Without the file-system flags any path is taken; a path with '\\' comes back with '/'.
    bi.ulFlags = 0;
    // This folder need not exist: with no flags set, the answer is not checked against the disk.
    answer = "C:\\Pictures\\Web";
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderA(&bi);
    ASSERT_NE(pidl, nullptr);
    char path[MAX_PATH] = "";
    EXPECT_TRUE(SHGetPathFromIDListA(pidl, path));
    EXPECT_STREQ(path, "C:/Pictures/Web");
    CoTaskMemFree(pidl);
    const auto log = gx::FolderBrowserLog();
    // One entry per call so far: no responder, cancelled, refused, accepted. The null call below
    // comes after the log was fetched.
    ASSERT_EQ(log.size(), 4U);
    EXPECT_FALSE(log[0].answered);
    EXPECT_TRUE(log[1].answered);
    EXPECT_FALSE(log[1].answer.has_value());
    EXPECT_FALSE(log[2].answer.has_value()); // refused
    EXPECT_EQ(SHBrowseForFolderA(nullptr), nullptr);
    gx::SetFolderBrowserResponder(previous);
}

} // namespace shellbrowsetest
