// The folder that stands in for the shell desktop's children, set by tests.
#include "gxwin.h"

#include <mutex>

namespace {
std::mutex g_rootLock;
std::string g_root;
} // namespace

void gx::SetShellRoot(std::string_view folder) {
    std::lock_guard<std::mutex> lock(g_rootLock);
    g_root.assign(folder);
}

std::string gx::ShellRoot() {
    std::lock_guard<std::mutex> lock(g_rootLock);
    return g_root;
}
