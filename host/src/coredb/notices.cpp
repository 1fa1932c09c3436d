// The host's notices: lines its own readers leave for the user, taken by whoever shows them.
#include "hostapp.h"

#include <mutex>
#include <utility>

namespace {

struct Notices {
    std::mutex lock;
    std::vector<std::string> lines;
};

Notices& TheNotices() {
    static Notices notices;
    return notices;
}

} // namespace

void HostNotice(const std::string& text) {
    Notices& n = TheNotices();
    const std::lock_guard<std::mutex> hold(n.lock);
    // Notices nobody takes stop growing; the first ones stay.
    if (n.lines.size() < HostNoticeCapacity) n.lines.push_back(text);
}

std::vector<std::string> HostTakeNotices() {
    Notices& n = TheNotices();
    const std::lock_guard<std::mutex> hold(n.lock);
    return std::exchange(n.lines, {});
}
