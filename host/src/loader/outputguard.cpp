// The guard of a file written in the place of another (hostoutput.h).
#include "hostoutput.h"

#include "gxwin.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string FolderOf(const std::string& native) {
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

// ---- removing the unfinished file when a signal ends the process -------------------------------
// While a writer runs, its file grows in the new folder. An interrupt, hang-up or termination that
// would end the process removes it and the folder first (unlink and rmdir are safe in a signal
// handler). A signal the process ignores or handles itself is left alone: the writer then goes on and
// its result counts.
const int kCleanSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kCleanSignals)];
bool g_handled[std::size(kCleanSignals)];
const char* volatile g_written = nullptr;
const char* volatile g_staging = nullptr;

extern "C" void RemoveAndResignal(int signal) {
    const char* written = g_written;
    const char* staging = g_staging;
    if (written != nullptr) ::unlink(written);
    if (staging != nullptr) ::rmdir(staging);
    g_written = nullptr;
    g_staging = nullptr;
    for (size_t i = 0; i < std::size(kCleanSignals); ++i)
        if (kCleanSignals[i] == signal) ::sigaction(signal, &g_previous[i], nullptr);
    ::raise(signal);
}

void ArmClean(const std::string& written, const std::string& staging) {
    g_written = written.c_str();
    g_staging = staging.c_str();
    for (size_t i = 0; i < std::size(kCleanSignals); ++i) {
        struct sigaction current {};
        ::sigaction(kCleanSignals[i], nullptr, &current);
        g_handled[i] = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
        if (!g_handled[i]) continue;
        struct sigaction clean {};
        clean.sa_handler = RemoveAndResignal;
        sigemptyset(&clean.sa_mask);
        ::sigaction(kCleanSignals[i], &clean, &g_previous[i]);
    }
}

void DisarmClean() {
    for (size_t i = 0; i < std::size(kCleanSignals); ++i)
        if (g_handled[i]) ::sigaction(kCleanSignals[i], &g_previous[i], nullptr);
    g_written = nullptr;
    g_staging = nullptr;
}

// The names a folder holds.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

// A new folder made from `pattern` (ending in XXXXXX); empty with errno set when none can be made.
std::string MakeFolder(std::string pattern) {
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

} // namespace

HostOutputGuard::HostOutputGuard(const std::string& path) : given_(path), native_(gx::ToNativePath(path)) {
    folder_ = FolderOf(native_);
    name_ = native_.substr(native_.rfind('/') + 1);
}

HostOutputGuard::~HostOutputGuard() {
    if (!begun_ || done_) return;
    Rollback();
}

int HostOutputGuard::Begin() {
    struct stat st {};
    existed_ = ::stat(native_.c_str(), &st) == 0;
    if (!existed_ && errno != ENOENT) return errno;
    if (existed_ && !S_ISREG(st.st_mode)) {
        // A device or a pipe is written where it is.
        existed_ = false;
        write_ = native_;
        begun_ = true;
        return 0;
    }
    // A file that may not be written is not replaced either.
    if (existed_ && ::access(native_.c_str(), W_OK) != 0) return errno;
    if (existed_) mode_ = st.st_mode & 07777;
    // The file OUT names, also through a link that leads nowhere yet.
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::path(native_), ec);
    if (ec) return ec.value();
    target_ = real.string();
    const std::string targetFolder = FolderOf(target_);
    std::string staging = MakeFolder(target_ + ".gxhost-new-XXXXXX");
    if (staging.empty() && errno == ENAMETOOLONG)
        staging = MakeFolder(targetFolder + (targetFolder == "/" ? "" : "/") + ".gxhost-new-XXXXXX");
    if (staging.empty()) return errno;
    staging_ = std::move(staging);
    write_ = staging_ + "/" + name_;
    ArmClean(write_, staging_);
    begun_ = true;
    return 0;
}

std::string HostOutputGuard::Told(std::string text) const {
    if (write_.empty() || write_ == given_) return text;
    for (size_t at = text.find(write_); at != std::string::npos; at = text.find(write_, at + given_.size()))
        text.replace(at, write_.size(), given_);
    return text;
}

bool HostOutputGuard::Commit(std::string& why) {
    if (!begun_ || done_) return begun_;
    done_ = true;
    if (staging_.empty()) return true;
    DisarmClean();
    // The sidecar files first, to OUT's folder; OUT last, over the old file in one step. What cannot
    // be moved keeps the old OUT in place.
    bool made = false;
    for (const std::string& entry : Entries(staging_)) {
        if (entry == name_) {
            made = true;
            continue;
        }
        const std::string from = staging_ + "/" + entry;
        const std::string to = folder_ + "/" + entry;
        if (::rename(from.c_str(), to.c_str()) != 0) {
            why = "cannot put " + to + " in place (" + std::strerror(errno) + "); " + native_ +
                  " is kept as it was, the new files are in " + staging_;
            return false;
        }
    }
    if (!made) {
        ::rmdir(staging_.c_str());
        why = native_ + " was not written";
        return false;
    }
    if (existed_) ::chmod(write_.c_str(), mode_);
    if (::rename(write_.c_str(), target_.c_str()) != 0) {
        why = "cannot put the new " + native_ + " in place (" + std::strerror(errno) +
              "); the old one is kept, the new one is " + write_;
        return false;
    }
    ::rmdir(staging_.c_str());
    return true;
}

std::string HostOutputGuard::Rollback() {
    if (!begun_ || done_) return {};
    done_ = true;
    if (staging_.empty()) return {};
    DisarmClean();
    std::error_code ec;
    fs::remove_all(staging_, ec);
    if (!ec) return {};
    return "what the failed writer made is left in " + staging_ + ": " + ec.message();
}

std::string HostReadProblem(const std::string& path) {
    const std::string native = gx::ToNativePath(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    // A device or a pipe may never end.
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    return ::access(native.c_str(), R_OK) == 0 ? std::string() : std::strerror(errno);
}

std::string HostWriteProblem(const std::string& path) {
    const std::string native = gx::ToNativePath(path);
    struct stat st {};
    const bool exists = ::stat(native.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return std::strerror(errno);
    if (exists) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        if (::access(native.c_str(), W_OK) != 0) return std::strerror(errno);
        if (!S_ISREG(st.st_mode)) return std::string(); // a device or a pipe is written in place
    }
    // The new file is made, beside an existing one until it is complete, in the folder of the name that
    // a link there (if any) leads to.
    std::string file = native;
    char target[4096];
    for (int hops = 0; hops < 40 && ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
        const ssize_t n = ::readlink(file.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) == sizeof target) break;
        const std::string link(target, static_cast<size_t>(n));
        file = link[0] == '/' ? link : FolderOf(file) + "/" + link;
    }
    const std::string folder = FolderOf(file);
    if (::stat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? "its folder " + folder + " does not exist" : std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    // Whether a file can be made there is asked of the system by making one: the permission bits do
    // not tell it for the superuser, under access lists, or in file systems such as /proc.
    std::string probe = folder + "/.gxhost-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        return std::string();
    }
    // An existing file that may be written is replaced from its folder: the folder is what refuses.
    const std::string problem = std::strerror(errno);
    return exists ? "its folder " + folder + " cannot be written: " + problem : problem;
}
