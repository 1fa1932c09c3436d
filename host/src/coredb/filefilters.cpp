// The host's file-filter lists for the open and save dialogs: "description|pattern|" pairs per kind
// (1 open, 4 save), which the host's tests and its program set, followed by the caller's own text.
#include "records.h"

#include <hostapp.h>

#include <cstring>
#include <map>
#include <mutex>

namespace {

struct FileFilterLists {
    std::mutex mutex;
    std::map<int, std::string> byKind;
};

FileFilterLists& Lists() {
    static FileFilterLists* lists = new FileFilterLists;
    return *lists;
}

} // namespace

void HostSetFileFilters(int kind, const std::string& filters) {
    FileFilterLists& l = Lists();
    std::lock_guard lock(l.mutex);
    if (filters.empty())
        l.byKind.erase(kind);
    else
        l.byKind[kind] = filters;
}

extern "C" char* AppGetFileFilter(AppStruct* app, int kind, const char* last) {
    if (hostdb::FailsNow("AppGetFileFilter")) return nullptr;
    if (!app || !hostdb::IsLiveApp(app)) return nullptr;
    std::string text;
    {
        FileFilterLists& l = Lists();
        std::lock_guard lock(l.mutex);
        if (const auto it = l.byKind.find(kind); it != l.byKind.end()) text = it->second;
    }
    if (last) text += last;
    auto* block = static_cast<char*>(DBAPINewEx(text.size() + 1));
    if (block) std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}
