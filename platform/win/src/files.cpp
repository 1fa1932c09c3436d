// Temporary files and file deletion over the Linux file system.
#include "gxwin.h"
#include "internal.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Call this straight after the failed call, before anything else can change errno. Any cause but
// the two named ones becomes access denied.
void SetErrorFromErrno() {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
}

} // namespace

extern "C" {

// The result has two meanings: the length without the zero on success, or the size needed with the
// zero when nothing was written. For "/tmp/", a size of 6 fills the buffer and returns 5, while a
// size of 5 leaves it alone and returns 6.
DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    const char* env = std::getenv("TMPDIR");
    std::string folder = env && *env ? gx::ToNativePath(env) : "/tmp";
    if (folder.back() != '/') folder += '/';
    if (folder.size() + 1 > size || !buffer) return static_cast<DWORD>(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<DWORD>(folder.size());
}

UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR path) {
    if (!folder || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string base = gx::ToNativePath(folder);
    if (!base.empty() && base.back() != '/') base += '/';
    // At most three characters of the prefix go into the name; a null prefix adds none.
    base.append(prefix ? prefix : "", prefix ? std::min<size_t>(std::strlen(prefix), 3) : 0);
    auto name = [&](UINT n) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X.tmp", n);
        return base + hex;
    };
    auto put = [&](const std::string& p) {
        if (p.size() + 1 > MAX_PATH) return false;
        std::memcpy(path, p.c_str(), p.size() + 1);
        return true;
    };
    // A number given by the caller only forms the name: no file is created and none is looked for.
    // Just the low 16 bits count, so 0x12345 gives "2345.tmp".
    if (unique != 0) return put(name(unique & 0xFFFF)) ? unique & 0xFFFF : 0;
    // Numbers from the process and a counter, as many as the 16 bits allow, until one names a new file.
    static std::atomic<UINT> counter{0};
    const UINT start = static_cast<UINT>(getpid()) + counter.fetch_add(1);
    for (UINT i = 0; i < 0x10000; ++i) {
        // 0 is the failure result and so is never used as a number; 1 takes its place. A start of
        // 0xFFFF tries FFFF, then 1, then 1 again, which costs one more try at most.
        const UINT n = ((start + i) & 0xFFFF) ? (start + i) & 0xFFFF : 1;
        const std::string p = name(n);
        if (p.size() + 1 > MAX_PATH) break;
        // O_EXCL makes the test and the creation one step, so two processes trying the same name
        // cannot both get it. The empty file stays behind to hold the name.
        const int fd = open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd >= 0) {
            close(fd);
            // Moves later calls past the numbers just tried: with a start of 100 and success at i
            // = 3, the counter has grown by 1 + 3 and the next start is 104.
            counter.fetch_add(i);
            put(p);
            return n;
        }
        // Only a taken name is worth another number; any other failure would most likely repeat
        // for each of them.
        if (errno != EEXIST) break;
    }
    SetErrorFromErrno();
    return 0;
}

BOOL DeleteFileA(LPCSTR path) {
    if (path && unlink(gx::ToNativePath(path).c_str()) == 0) return TRUE;
    SetErrorFromErrno();
    return FALSE;
}

// The sharing mode, security attributes, flags and template handle are ignored. Access without
// GENERIC_WRITE opens the file for reading only.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const bool write = access & GENERIC_WRITE;
    int flags = (access & GENERIC_READ) && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    const int fd = gx::OpenFileDescriptor(path, flags, 0644);
    if (fd < 0) {
        // Comes from CREATE_NEW on an existing name. It is handled here because SetErrorFromErrno
        // would turn it into access denied.
        if (errno == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    // The descriptor, offset by one so that descriptor 0 is no null object, is the handle's object.
    return gx::HandleFromValue<HANDLE>(
        gx::HandleAlloc(gx::HandleKind::File, reinterpret_cast<void*>(static_cast<intptr_t>(fd) + 1)));
}

BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void*) {
    // Set before the checks, so that a refused call also reports 0 bytes.
    if (written) *written = 0;
    void* object = gx::HandleGet(gx::HandleValue(file), gx::HandleKind::File);
    if (!object || (!data && size)) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Takes back the offset of one that CreateFileA added.
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(object) - 1);
    const char* p = static_cast<const char*>(data);
    DWORD done = 0;
    while (done < size) {
        // write may take fewer bytes than offered: if 6 of 10 are taken, the next round offers the
        // remaining 4 from p + 6. A size of 0 never gets here and succeeds.
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            // The bytes that went out before the failure are still reported.
            if (written) *written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    const uint32_t value = gx::HandleValue(handle);
    // Events have their own way out, which takes the events' lock and counts the open handles of a
    // shared event.
    if (gx::HandleKindOf(value) == gx::HandleKind::Event) return gx::detail::CloseEventHandle(value);
    // The object holds the descriptor number, so it is fetched before the handle is freed. The
    // descriptor is closed only once the freeing has succeeded.
    void* object = gx::HandleGet(value, gx::HandleKind::File);
    if (!object || !gx::HandleFree(value, gx::HandleKind::File)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ::close(static_cast<int>(reinterpret_cast<intptr_t>(object) - 1));
    return TRUE;
}

} // extern "C"

namespace gx {

std::FILE* OpenFile(std::string_view path, const char* mode) {
    return std::fopen(ToNativePath(path).c_str(), mode);
}

// Returns -1 with errno set by open, which callers read for the reason. O_CLOEXEC keeps the
// descriptor from programs started with exec.
int OpenFileDescriptor(std::string_view path, int flags, unsigned mode) {
    const std::string native = ToNativePath(path);
    // Must come before the open, which creates a file but no folder. Opens that cannot create a
    // file skip it.
    if (flags & O_CREAT) detail::MakeRegisteredFolder(native);
    return ::open(native.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
}

} // namespace gx
