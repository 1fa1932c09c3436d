// Writing a file in the place of another (gxoutputfile.h).
#include "gxoutputfile.h"

#include "gxwin.h"
#include "internal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace gx {

namespace {

namespace fs = std::filesystem;

std::string FolderOf(const std::string& native) {
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

// The file `native` names, through symbolic links (also one that leads nowhere yet).
std::string Target(const std::string& native) {
    std::string file = native;
    struct stat st {};
    char link[4096];
    for (int hops = 0; hops < 40 && ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
        const ssize_t n = ::readlink(file.c_str(), link, sizeof link);
        if (n <= 0 || static_cast<size_t>(n) == sizeof link) break;
        const std::string to(link, static_cast<size_t>(n));
        file = to[0] == '/' ? to : FolderOf(file) + "/" + to;
    }
    return file;
}

// No write bit at all: read-only for everyone, the superuser too, as editors take it.
bool WithoutWriteBits(const struct stat& st) {
    return (st.st_mode & 0222) == 0;
}

// 0 when an existing regular file `target` may be replaced, else the errno why not.
int FileRefusal(const std::string& target, const struct stat& st) {
    if (WithoutWriteBits(st)) return EACCES;
    return ::access(target.c_str(), W_OK) == 0 ? 0 : errno;
}

// 0 when the folder exists (and, with `bits`, has a write bit), else the errno why not.
int FolderRefusal(const std::string& folder, bool bits) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    return bits && WithoutWriteBits(st) ? EACCES : 0;
}

bool SyncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// All of `from`'s bytes into `to` (opened for writing), which ends where they end, forced to the disk.
bool CopyInto(const std::string& from, int to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::vector<char> buffer(size_t{1} << 16);
    bool ok = true;
    off_t total = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else done += w;
        }
        if (!ok) break;
        total += n;
    }
    const int saved = errno;
    ::close(in);
    ok = ok && ::ftruncate(to, total) == 0 && ::fsync(to) == 0;
    if (!ok && errno == 0) errno = saved;
    return ok;
}

bool CopyFile(const std::string& from, const std::string& to, int flags) {
    const int fd = ::open(to.c_str(), flags | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = CopyInto(from, fd);
    const int saved = errno;
    const bool closed = ::close(fd) == 0;
    errno = saved;
    return ok && closed;
}

// ---- removing the unfinished files when a signal ends the process ------------------------------
// While a writer runs, its file grows in the new folder. An interrupt, hang-up or termination that
// would end the process removes it and the folder first (unlink and rmdir are safe in a signal
// handler). A signal the process ignores or handles itself is left alone: the writer then goes on and
// its result counts. A few outputs may be open at once, each in a slot of its own.
const int kCleanSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSlots = 8;
struct sigaction g_previous[std::size(kCleanSignals)];
bool g_handled[std::size(kCleanSignals)];
std::atomic<const char*> g_written[kSlots];
std::atomic<const char*> g_staging[kSlots];
int g_armed = 0; // slots in use; the handlers are installed while it is above 0

extern "C" void RemoveAndResignal(int signal) {
    for (int i = 0; i < kSlots; ++i) {
        const char* written = g_written[i].exchange(nullptr);
        const char* staging = g_staging[i].exchange(nullptr);
        if (written != nullptr) ::unlink(written);
        if (staging != nullptr) ::rmdir(staging);
    }
    for (size_t i = 0; i < std::size(kCleanSignals); ++i)
        if (kCleanSignals[i] == signal) ::sigaction(signal, &g_previous[i], nullptr);
    ::raise(signal);
}

int ArmClean(const std::string& written, const std::string& staging) {
    int slot = 0;
    while (slot < kSlots && g_staging[slot].load() != nullptr) ++slot;
    if (slot == kSlots) return -1; // left to the user, as after a kill
    g_written[slot] = written.c_str();
    g_staging[slot] = staging.c_str();
    if (g_armed++ > 0) return slot;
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
    return slot;
}

void DisarmClean(int& slot) {
    if (slot < 0) return;
    g_written[slot] = nullptr;
    g_staging[slot] = nullptr;
    slot = -1;
    if (--g_armed > 0) return;
    for (size_t i = 0; i < std::size(kCleanSignals); ++i)
        if (g_handled[i]) ::sigaction(kCleanSignals[i], &g_previous[i], nullptr);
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

OutputFile::OutputFile(std::string_view path, Durability durability)
    : m_given(path), m_native(ToNativePath(path)), m_durable(durability == Durability::Forced) {
    m_folder = FolderOf(m_native);
    m_name = m_native.substr(m_native.rfind('/') + 1);
}

OutputFile::~OutputFile() {
    if (!m_begun || m_done) return;
    Rollback();
}

int OutputFile::Begin() {
    detail::MakeRegisteredFolder(m_native);
    m_target = Target(m_native);
    struct stat st {};
    m_existed = ::stat(m_target.c_str(), &st) == 0;
    if (!m_existed && errno != ENOENT) return errno;
    if (m_existed && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        // A device or a pipe is written where it is.
        if (::access(m_target.c_str(), W_OK) != 0) return errno;
        m_existed = false;
        m_write = m_native;
        m_begun = true;
        return 0;
    }
    if (m_existed) {
        if (const int refused = FileRefusal(m_target, st)) return refused;
        m_mode = st.st_mode & 07777;
        m_owner = st.st_uid;
        m_group = st.st_gid;
        m_links = st.st_nlink;
    }
    // The system says first whether a file can be made there; a folder it lets be written that has no
    // write bit is refused then.
    const std::string targetFolder = FolderOf(m_target);
    if (const int refused = FolderRefusal(targetFolder, false)) return refused;
    std::string staging = MakeFolder(m_target + ".gxhost-new-XXXXXX");
    if (staging.empty() && errno == ENAMETOOLONG)
        staging = MakeFolder(targetFolder + (targetFolder == "/" ? "" : "/") + ".gxhost-new-XXXXXX");
    if (staging.empty()) return errno;
    int refused = FolderRefusal(targetFolder, true);
    if (refused == 0 && m_folder != targetFolder) refused = FolderRefusal(m_folder, true);
    if (refused != 0) {
        ::rmdir(staging.c_str());
        return refused;
    }
    m_staging = std::move(staging);
    m_write = m_staging + "/" + m_name;
    m_slot = ArmClean(m_write, m_staging);
    m_begun = true;
    return 0;
}

std::string OutputFile::Told(std::string text) const {
    if (m_write.empty() || m_write == m_given) return text;
    for (size_t at = text.find(m_write); at != std::string::npos; at = text.find(m_write, at + m_given.size()))
        text.replace(at, m_write.size(), m_given);
    return text;
}

bool OutputFile::Commit(std::string& why) {
    if (!m_begun || m_done) return m_begun;
    m_done = true;
    if (m_staging.empty()) return true;
    DisarmClean(m_slot);
    auto failed = [&](const std::string& what) {
        why = what + " (" + std::strerror(errno) + "); " + m_native + " is kept as it was, the new files are in " +
              m_staging;
        return false;
    };
    // The sidecar files first, to OUT's folder; OUT last. What cannot be moved keeps the old OUT.
    bool made = false;
    for (const std::string& entry : Entries(m_staging)) {
        if (entry == m_name) {
            made = true;
            continue;
        }
        const std::string from = m_staging + "/" + entry;
        const std::string to = m_folder + "/" + entry;
        if (m_durable && !SyncPath(from, 0)) return failed("cannot write " + to);
        if (::rename(from.c_str(), to.c_str()) != 0) return failed("cannot put " + to + " in place");
    }
    if (!made) {
        ::rmdir(m_staging.c_str());
        why = m_native + " was not written";
        return false;
    }
    if (m_durable && !SyncPath(m_write, 0)) return failed("cannot write the new " + m_native);
    const std::string targetFolder = FolderOf(m_target);
    if (m_existed && m_links > 1) {
        // Other names of the file keep seeing it: its bytes are replaced in place, after a copy of the
        // old ones that puts them back when the writing fails.
        const std::string old = m_staging + "/.old";
        if (!CopyFile(m_target, old, O_CREAT | O_EXCL)) return failed("cannot keep a copy of the old " + m_native);
        if (!CopyFile(m_write, m_target, 0)) {
            const std::string what = "cannot write the new " + m_native + " (" + std::strerror(errno) + ")";
            if (!CopyFile(old, m_target, 0)) {
                why = what + "; its old bytes are in " + old;
                return false;
            }
            ::unlink(old.c_str());
            why = what + "; " + m_native + " is kept as it was, the new one is " + m_write;
            return false;
        }
        ::unlink(old.c_str());
        ::unlink(m_write.c_str());
    } else {
        if (m_existed) {
            ::chmod(m_write.c_str(), m_mode);
            if (::lchown(m_write.c_str(), m_owner, m_group) == 0) ::chmod(m_write.c_str(), m_mode);
        }
        if (::rename(m_write.c_str(), m_target.c_str()) != 0)
            return failed("cannot put the new " + m_native + " in place");
    }
    ::rmdir(m_staging.c_str());
    if (!m_durable) return true;
    // The renames reach the disk with their folders.
    bool synced = SyncPath(targetFolder, O_DIRECTORY);
    if (m_folder != targetFolder) synced = SyncPath(m_folder, O_DIRECTORY) && synced;
    if (!synced) {
        why = "cannot force " + m_native + "'s folder to the disk (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

std::string OutputFile::Rollback() {
    if (!m_begun || m_done) return {};
    m_done = true;
    if (m_staging.empty()) return {};
    DisarmClean(m_slot);
    std::error_code ec;
    fs::remove_all(m_staging, ec);
    if (!ec) return {};
    return "what the failed writer made is left in " + m_staging + ": " + ec.message();
}

std::string WriteProblem(std::string_view path) {
    const std::string native = ToNativePath(path);
    const std::string target = Target(native);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return std::strerror(errno);
    if (exists) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        if (!S_ISREG(st.st_mode)) // a device or a pipe is written in place
            return ::access(target.c_str(), W_OK) == 0 ? std::string() : std::strerror(errno);
        if (const int refused = FileRefusal(target, st)) return std::strerror(refused);
    }
    // The new file is made beside the target until it is complete.
    const std::string folder = FolderOf(target);
    const std::string sidecars = FolderOf(native);
    for (const std::string& f : {folder, sidecars}) {
        // An existing file that may be written is replaced from its folder: the folder is what refuses.
        auto refused = [&](int error) {
            const std::string problem = std::strerror(error);
            return exists || f != folder ? "its folder " + f + " cannot be written: " + problem : problem;
        };
        if (const int error = FolderRefusal(f, false))
            return error == ENOENT ? "its folder " + f + " does not exist" : std::strerror(error);
        // Whether a file can be made there is asked of the system first, by making one.
        std::string probe = f + "/.gxhost-probe-XXXXXX";
        const int fd = ::mkstemp(probe.data());
        if (fd < 0) return refused(errno);
        ::close(fd);
        ::unlink(probe.c_str());
        if (const int error = FolderRefusal(f, true)) return refused(error);
        if (sidecars == folder) break;
    }
    return std::string();
}

bool WriteWholeFile(std::string_view path, std::string_view bytes, std::string* why, Durability durability) {
    const std::string given(path);
    int error = 0;
    auto fail = [&](const std::string& reason) {
        if (why) *why = "cannot write " + given + ": " + reason;
        errno = error;
        return false;
    };
    OutputFile out(path, durability);
    if ((error = out.Begin()) != 0) return fail(std::strerror(error));
    const int fd = ::open(out.Path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        out.Rollback();
        return fail(std::strerror(error));
    }
    for (size_t done = 0; error == 0 && done < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) error = errno;
        else if (w == 0) error = EIO;
        else done += static_cast<size_t>(w);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        out.Rollback();
        return fail(std::strerror(error));
    }
    std::string problem;
    if (!out.Commit(problem)) {
        error = errno != 0 ? errno : EIO;
        if (why) *why = problem;
        errno = error;
        return false;
    }
    return true;
}

bool IsReadOnlyFile(std::string_view path) {
    const std::string target = Target(ToNativePath(path));
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && FileRefusal(target, st) != 0;
}

} // namespace gx
