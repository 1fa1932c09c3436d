// Whole-file views: mapped regular files guarded against truncation, read copies of anything else.
#include "gxwin.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gx {

namespace {

// A mapping that the SIGBUS handler may repair. A fault inside [begin, end) means the file shrank
// under the mapping: the handler maps zeros from the faulting page to the end and marks the slot.
struct GuardSlot {
    std::atomic<bool> used{false};
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> hit{false};
};

constexpr int kGuardSlots = 64;
GuardSlot g_slots[kGuardSlots];
struct sigaction g_previous {};

void OnBusError(int signal, siginfo_t* info, void* context) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (GuardSlot& slot : g_slots) {
        if (!slot.used.load(std::memory_order_acquire)) continue;
        const uintptr_t begin = slot.begin.load(std::memory_order_relaxed);
        const uintptr_t end = slot.end.load(std::memory_order_relaxed);
        if (address < begin || address >= end) continue;
        const uintptr_t page = address & ~(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
        if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        slot.hit.store(true, std::memory_order_release);
        return;
    }
    // Not ours: hand the fault to whoever handled it before, or let it end the process.
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(signal, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
    } else {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigaction(SIGBUS, &fallback, nullptr); // the access faults again and ends the process
    }
}

// A free slot watching [begin, begin + size), or -1 when all are taken (the caller copies instead).
int Guard(const void* begin, size_t size) {
    static std::once_flag installed;
    static bool ready = false;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ready = sigaction(SIGBUS, &action, &g_previous) == 0;
    });
    if (!ready) return -1;
    for (int i = 0; i < kGuardSlots; ++i) {
        bool expected = false;
        GuardSlot& slot = g_slots[i];
        if (slot.used.load(std::memory_order_relaxed)) continue;
        // Claim the slot with begin = end = 0 first, so that the handler never sees a half-set range.
        if (!slot.used.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) continue;
        slot.hit.store(false, std::memory_order_relaxed);
        slot.end.store(reinterpret_cast<uintptr_t>(begin) + size, std::memory_order_relaxed);
        slot.begin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_release);
        return i;
    }
    return -1;
}

void Unguard(int index) {
    GuardSlot& slot = g_slots[index];
    slot.begin.store(0, std::memory_order_relaxed);
    slot.end.store(0, std::memory_order_relaxed);
    slot.used.store(false, std::memory_order_release);
}

} // namespace

FileView::FileView(std::string_view path) {
    const int fd = OpenFileDescriptor(path, O_RDONLY);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    Load(fd, 0);
    if (m_map == nullptr) ::close(fd);
}

FileView::FileView(std::FILE* file) {
    if (file == nullptr) {
        m_error = EBADF;
        return;
    }
    const int fd = fileno(file);
    const long at = std::ftell(file);
    struct stat info {};
    if (fd >= 0 && at >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // The view keeps a descriptor of its own: the stream may be closed before the view.
        const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own >= 0) {
            Load(own, at);
            if (m_map == nullptr) ::close(own);
            return;
        }
    }
    // A stream without a file behind it (fmemopen, a pipe): read through it.
    char block[1 << 16];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        m_copy.append(block, got);
    if (std::ferror(file)) {
        m_error = errno != 0 ? errno : EIO;
        m_copy.clear();
        return;
    }
    m_data = m_copy.data();
    m_size = m_copy.size();
    m_open = true;
}

void FileView::Load(int fd, long offset) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        m_error = errno;
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        m_error = EISDIR;
        return;
    }
    if (S_ISREG(info.st_mode)) {
        if (info.st_size <= offset) {
            m_open = true; // empty from here
            return;
        }
        const size_t size = static_cast<size_t>(info.st_size);
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            const int guard = Guard(map, size);
            if (guard >= 0) {
                m_map = map;
                m_mapSize = size;
                m_guard = guard;
                m_fd = fd;
                m_data = static_cast<const char*>(map) + offset;
                m_size = size - static_cast<size_t>(offset);
                m_open = true;
                return;
            }
            munmap(map, size);
        }
        if (lseek(fd, offset, SEEK_SET) < 0) {
            m_error = errno;
            return;
        }
    }
    ReadAll(fd);
}

void FileView::ReadAll(int fd) {
    char block[1 << 16];
    ssize_t got = 0;
    while ((got = ::read(fd, block, sizeof block)) != 0) {
        if (got < 0) {
            if (errno == EINTR) continue;
            m_error = errno;
            m_copy.clear();
            return;
        }
        m_copy.append(block, static_cast<size_t>(got));
    }
    m_data = m_copy.data();
    m_size = m_copy.size();
    m_open = true;
}

bool FileView::Truncated() const {
    if (m_map == nullptr) return false;
    if (g_slots[m_guard].hit.load(std::memory_order_acquire)) return true;
    // A cut inside the last page faults nowhere: the bytes past the new end just read as zeros.
    struct stat info {};
    return fstat(m_fd, &info) != 0 || static_cast<size_t>(info.st_size) < m_mapSize;
}

void FileView::DropBefore(size_t offset) const {
    if (m_map == nullptr) return;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t from = static_cast<size_t>(m_data - static_cast<const char*>(m_map));
    const size_t end = (from + std::min(offset, m_size)) / page * page;
    if (end > 0) madvise(m_map, end, MADV_DONTNEED);
}

void FileView::Release() {
    if (m_map != nullptr) {
        Unguard(m_guard);
        munmap(m_map, m_mapSize);
        ::close(m_fd);
    }
    m_map = nullptr;
    m_mapSize = 0;
    m_guard = -1;
    m_fd = -1;
    m_copy.clear();
    m_data = "";
    m_size = 0;
    m_open = false;
    m_error = 0;
}

FileView::FileView(FileView&& other) noexcept {
    *this = std::move(other);
}

FileView& FileView::operator=(FileView&& other) noexcept {
    if (this == &other) return *this;
    Release();
    const bool copied = other.m_map == nullptr && other.m_data == other.m_copy.data();
    m_copy = std::move(other.m_copy);
    m_data = copied ? m_copy.data() : other.m_data;
    m_size = other.m_size;
    m_open = other.m_open;
    m_error = other.m_error;
    m_map = other.m_map;
    m_mapSize = other.m_mapSize;
    m_guard = other.m_guard;
    m_fd = other.m_fd;
    other.m_map = nullptr;
    other.m_guard = -1;
    other.m_fd = -1;
    other.Release();
    return *this;
}

FileView::~FileView() {
    Release();
}

} // namespace gx
