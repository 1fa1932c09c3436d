// Folder searches: the names of a folder that match a wildcard pattern, listed in byte order.
#include "gxwin.h"
#include "internal.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Reads a folder in full on the first call, then hands its matching names out one at a time.
// FindFirstFileA splits the pattern at its last slash, keeps the sorted matches in a FindState and
// puts that state behind a handle. FindNextFileA steps through it with Fill, and FindClose frees
// it. The set of names is fixed at the start, but a name is looked up with stat only when handed
// out, so its size and times are as of that call.
struct FindState {
    std::string folder; // native, with a trailing '/'
    std::vector<std::string> names;
    size_t next = 0;
};

// '*' matches any run of bytes, '?' one byte; "*.*" matches every name, as on Windows.
bool Matches(const char* pattern, const char* name) {
    // Without this case a name with no dot, such as README, would fail on the literal '.'.
    if (std::strcmp(pattern, "*.*") == 0) return true;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            // The star first matches nothing; star and resume mark where to retry if that fails.
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            // The last star takes one more byte and the pattern after it starts again. With "*ab"
            // on "aab", 'b' fails against the second 'a', so resume moves there and the rest
            // matches.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars may match nothing: "a*" matches "a".
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

// Shifts the Unix epoch to 1601 and splits the 64-bit count in two halves; 1970-01-01 00:00 UTC
// gives 116444736000000000.
void TimeOf(const struct timespec& t, FILETIME* out) {
    // 100-nanosecond steps since 1601.
    const uint64_t ticks = (uint64_t(t.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(t.tv_nsec) / 100;
    out->dwLowDateTime = DWORD(ticks);
    out->dwHighDateTime = DWORD(ticks >> 32);
}

BOOL Fill(FindState* state, LPWIN32_FIND_DATAA data) {
    if (state->next >= state->names.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    // The position moves on before the stat, so a name that has vanished cannot hold up the
    // listing.
    const std::string& name = state->names[state->next++];
    struct stat st {};
    // A dangling link is listed with no size.
    gx::FillFindData(name, ::stat((state->folder + name).c_str(), &st) == 0 ? &st : nullptr, 0, data);
    return TRUE;
}

} // namespace

extern "C" {

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    if (!pattern || !data || !*pattern) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string native = gx::ToNativePath(pattern);
    const size_t slash = native.rfind('/');
    auto state = std::make_unique<FindState>();
    state->folder = slash == std::string::npos ? std::string("./") : native.substr(0, slash + 1);
    // A native path ending in '/' leaves an empty wildcard, which matches no name and ends in
    // ERROR_FILE_NOT_FOUND.
    const std::string wild = slash == std::string::npos ? native : native.substr(slash + 1);
    DIR* dir = ::opendir(state->folder.c_str());
    if (!dir) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    while (const dirent* entry = ::readdir(dir))
        if (std::strlen(entry->d_name) < MAX_PATH && Matches(wild.c_str(), entry->d_name))
            state->names.emplace_back(entry->d_name);
    ::closedir(dir);
    // readdir promises no order.
    std::sort(state->names.begin(), state->names.end());
    if (state->names.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The list is not empty here, so this call cannot fail.
    Fill(state.get(), data);
    // From here the handle owns the state, until FindClose deletes it.
    return gx::HandleFromValue<HANDLE>(gx::HandleAlloc(gx::HandleKind::FindFile, state.release()));
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    auto* state = static_cast<FindState*>(gx::HandleGet(gx::HandleValue(find), gx::HandleKind::FindFile));
    if (!state || !data) {
        SetLastError(state ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return Fill(state, data);
}

BOOL FindClose(HANDLE find) {
    const uint32_t value = gx::HandleValue(find);
    auto* state = static_cast<FindState*>(gx::HandleGet(value, gx::HandleKind::FindFile));
    // The handle is given up before the state is deleted, so it never refers to freed memory.
    if (!state || !gx::HandleFree(value, gx::HandleKind::FindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete state;
    return TRUE;
}

} // extern "C"

void gx::FillFindData(std::string_view name, const struct stat* st, DWORD extra, WIN32_FIND_DATAA* data) {
    std::memset(data, 0, sizeof *data);
    // At most 259 bytes are copied, so the zeroed last byte still ends the name.
    std::memcpy(data->cFileName, name.data(), std::min(name.size(), size_t(MAX_PATH - 1)));
    if (!st) {
        data->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
        return;
    }
    data->dwFileAttributes = S_ISDIR(st->st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if (!(st->st_mode & S_IWUSR)) data->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    data->dwFileAttributes |= extra;
    // FILE_ATTRIBUTE_NORMAL is valid only when no other attribute is set.
    if (!data->dwFileAttributes) data->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    const uint64_t size = S_ISDIR(st->st_mode) ? 0 : uint64_t(st->st_size);
    data->nFileSizeLow = DWORD(size);
    data->nFileSizeHigh = DWORD(size >> 32);
    TimeOf(st->st_mtim, &data->ftLastWriteTime);
    TimeOf(st->st_atim, &data->ftLastAccessTime);
    TimeOf(st->st_ctim, &data->ftCreationTime);
}
