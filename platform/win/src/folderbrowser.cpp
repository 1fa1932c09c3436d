// The folder browser's responder and log; the browser itself (SHBrowseForFolderA) belongs to the
// shell namespace of the OLE stand-in.
#include "gxwin.h"

#include <cstdio>
#include <mutex>

namespace {

struct FolderBrowserState {
    std::mutex mutex;
    gx::FolderBrowserResponder responder;
    std::vector<gx::FolderBrowserRecord> log;
};

FolderBrowserState& Browsers() {
    static FolderBrowserState* state = new FolderBrowserState;
    return *state;
}

} // namespace

namespace gx {

FolderBrowserResponder SetFolderBrowserResponder(FolderBrowserResponder responder) {
    FolderBrowserState& s = Browsers();
    std::lock_guard lock(s.mutex);
    std::swap(s.responder, responder);
    return responder;
}

std::vector<FolderBrowserRecord> FolderBrowserLog() {
    FolderBrowserState& s = Browsers();
    std::lock_guard lock(s.mutex);
    return s.log;
}

void ClearFolderBrowserLog() {
    FolderBrowserState& s = Browsers();
    std::lock_guard lock(s.mutex);
    s.log.clear();
}

std::optional<std::string> AskFolderBrowser(const FolderBrowserRequest& request, bool* answered) {
    FolderBrowserState& s = Browsers();
    FolderBrowserResponder responder;
    {
        std::lock_guard lock(s.mutex);
        responder = s.responder;
    }
    if (answered) *answered = static_cast<bool>(responder);
    // The responder runs unlocked: it may change the responder or show other dialogs.
    if (responder) return responder(request);
    std::fprintf(stderr, "[unanswered folder browser] %s\n", request.title.c_str());
    return std::nullopt;
}

void LogFolderBrowser(FolderBrowserRecord record) {
    FolderBrowserState& s = Browsers();
    std::lock_guard lock(s.mutex);
    s.log.push_back(std::move(record));
}

} // namespace gx
