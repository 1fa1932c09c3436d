// The guard of a file written in the place of another (hostoutput.h).
#include "hostoutput.h"

#include "gxwin.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string FolderOf(const std::string& native) {
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

// ---- putting OUT back when a signal ends the process ------------------------------------------
// While a writer runs, the old file waits under its aside name. An interrupt, hang-up or termination
// that would end the process renames it back first (rename is safe in a signal handler). A signal the
// process ignores or handles itself is left alone: the writer then goes on and its result counts.
const int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[sizeof kRestoreSignals / sizeof kRestoreSignals[0]];
bool g_handled[sizeof kRestoreSignals / sizeof kRestoreSignals[0]];
const char* volatile g_aside = nullptr;
const char* volatile g_target = nullptr;

extern "C" void RestoreAndResignal(int signal) {
    const char* aside = g_aside;
    const char* target = g_target;
    if (aside != nullptr && target != nullptr) ::rename(aside, target);
    g_aside = nullptr;
    g_target = nullptr;
    for (size_t i = 0; i < std::size(kRestoreSignals); ++i)
        if (kRestoreSignals[i] == signal) ::sigaction(signal, &g_previous[i], nullptr);
    ::raise(signal);
}

void ArmRestore(const std::string& aside, const std::string& target) {
    g_aside = aside.c_str();
    g_target = target.c_str();
    for (size_t i = 0; i < std::size(kRestoreSignals); ++i) {
        struct sigaction current {};
        ::sigaction(kRestoreSignals[i], nullptr, &current);
        g_handled[i] = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
        if (!g_handled[i]) continue;
        struct sigaction restore {};
        restore.sa_handler = RestoreAndResignal;
        sigemptyset(&restore.sa_mask);
        ::sigaction(kRestoreSignals[i], &restore, &g_previous[i]);
    }
}

void DisarmRestore() {
    for (size_t i = 0; i < std::size(kRestoreSignals); ++i)
        if (g_handled[i]) ::sigaction(kRestoreSignals[i], &g_previous[i], nullptr);
    g_aside = nullptr;
    g_target = nullptr;
}

} // namespace

HostOutputGuard::HostOutputGuard(const std::string& path) : native_(gx::ToNativePath(path)) {
    folder_ = FolderOf(native_);
    const std::string name = native_.substr(native_.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    stem_ = dot == std::string::npos ? name + "." : name.substr(0, dot + 1);
}

HostOutputGuard::~HostOutputGuard() {
    if (!begun_ || done_) return;
    std::ostream null(nullptr);
    Rollback(null);
}

std::unordered_set<std::string> HostOutputGuard::StemFiles() const {
    std::unordered_set<std::string> names;
    DIR* dir = ::opendir(folder_.c_str());
    if (dir == nullptr) return names;
    while (const dirent* e = ::readdir(dir))
        if (std::strncmp(e->d_name, stem_.c_str(), stem_.size()) == 0) names.emplace(e->d_name);
    ::closedir(dir);
    return names;
}

int HostOutputGuard::Begin() {
    struct stat st {};
    existed_ = ::lstat(native_.c_str(), &st) == 0;
    if (!existed_ && errno != ENOENT) return errno;
    // A link that leads nowhere yet is written through, as a name that does not exist.
    if (existed_ && ::stat(native_.c_str(), &st) != 0) {
        if (errno != ENOENT) return errno;
        st.st_mode = 0;
    }
    if (existed_ && S_ISREG(st.st_mode)) {
        std::error_code ec;
        const fs::path real = fs::canonical(native_, ec); // the file that OUT names, through links
        if (ec) return ec.value();
        std::string aside = real.string() + ".gxhost-previous-XXXXXX";
        const int fd = ::mkstemp(aside.data());
        if (fd < 0) return errno;
        ::close(fd);
        if (::rename(real.c_str(), aside.c_str()) != 0) {
            const int error = errno;
            ::unlink(aside.c_str());
            return error;
        }
        target_ = real.string();
        aside_ = std::move(aside);
        mode_ = st.st_mode & 07777;
        ArmRestore(aside_, target_);
    }
    before_ = StemFiles();
    begun_ = true;
    return 0;
}

void HostOutputGuard::Commit(std::ostream& err) {
    if (!begun_ || done_) return;
    done_ = true;
    if (aside_.empty()) return;
    DisarmRestore();
    ::chmod(target_.c_str(), mode_);
    if (::unlink(aside_.c_str()) != 0)
        err << "gxhost: warning: cannot remove the previous " << native_ << " kept as " << aside_ << ": "
            << std::strerror(errno) << "\n";
}

void HostOutputGuard::Rollback(std::ostream& err) {
    if (!begun_ || done_) return;
    done_ = true;
    if (!aside_.empty()) DisarmRestore();
    // What the writer made: OUT when it was not there, and the new files of OUT's stem.
    const std::string name = native_.substr(native_.rfind('/') + 1);
    for (const std::string& made : StemFiles()) {
        if (before_.count(made) != 0) continue;
        if (made == name && existed_) continue; // an old OUT is replaced by the rename below
        const std::string path = folder_ + "/" + made;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    if (!aside_.empty() && ::rename(aside_.c_str(), target_.c_str()) != 0)
        err << "gxhost: warning: cannot put the previous " << native_ << " back; it is kept as " << aside_
            << ": " << std::strerror(errno) << "\n";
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
    // The file is made, or set aside while the new one is written, in the folder of the name that a
    // link there (if any) leads to.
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
    // An existing file that may be written is set aside in its folder: the folder is what refuses.
    const std::string problem = std::strerror(errno);
    return exists ? "its folder " + folder + " cannot be written: " + problem : problem;
}
