#include "import/toolkitreadstream.h"

#include "filtererror.h"
#include "gxwin.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// Named around the unnamed namespace: sources of the library may be compiled together.
namespace toolkitstream {
namespace {

class NativeFiles final : public ToolkitFileSystem {
public:
    int Open(const char* path) override {
        int fd;
        do
            fd = ::open(path, O_RDONLY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) return -1;
        // A folder or a device opens on this system but is no file to read a drawing from.
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void Close(int handle) override { ::close(handle); }
    int64_t Seek(int handle, int64_t offset) override { return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET); }
    int64_t Read(int handle, void* buffer, size_t bytes) override {
        ssize_t n;
        do
            n = ::read(handle, buffer, bytes);
        while (n < 0 && errno == EINTR);
        return n;
    }
    int64_t Length(int handle) override {
        struct stat st;
        return fstat(handle, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    }
    void* Allocate(size_t bytes) override { return std::malloc(bytes); }
    void Free(void* p) override { std::free(p); }
};

// Process-wide and unlocked, as the toolkit is driven from one thread at a time; relaxed atomic loads
// and stores keep a stray second thread from being undefined behaviour (a lost bump only blurs the
// replacement order).
std::atomic<uint64_t> g_useStamp{0};

uint64_t NextStamp() {
    const uint64_t stamp = g_useStamp.load(std::memory_order_relaxed) + 1;
    g_useStamp.store(stamp, std::memory_order_relaxed);
    return stamp;
}

[[noreturn]] void RaiseReadError(ToolkitReadStream* s) {
    s->osPosition = -1; // the file position is unknown after a failed call
    throw new CExceptionKvw(TOOLKIT_STREAM_ERR_READ);
}

// Makes the block at the stream's block offset current, from the cache or read from the file. An
// entry is stamped whenever it becomes current; stamping it again on every byte read from it would
// give the same order, since no other entry of the stream is touched in between.
void FetchBlock(ToolkitReadStream* s) {
    const int64_t offset = s->blockOffset;
    int chosen = -1;
    for (int i = 0; i < kToolkitCacheEntries; ++i) {
        if (s->cache[i].offset == offset) {
            chosen = i;
            break;
        }
    }
    if (chosen >= 0) {
        ToolkitReadStream::Entry& e = s->cache[chosen];
        e.stamp = NextStamp();
        s->currentBlock = chosen;
        s->start = s->cursor = e.buffer;
        s->blockLength = s->available = e.length;
        return;
    }
    // The first empty entry, else the least recently used one (the first of equal stamps).
    for (int i = 0; i < kToolkitCacheEntries && chosen < 0; ++i) {
        if (s->cache[i].offset == -1) chosen = i;
    }
    if (chosen < 0) {
        chosen = 0;
        for (int i = 1; i < kToolkitCacheEntries; ++i) {
            if (s->cache[i].stamp < s->cache[chosen].stamp) chosen = i;
        }
    }
    ToolkitReadStream::Entry& e = s->cache[chosen];
    // Until the read succeeds the entry holds nothing and nothing is available, so that a raise leaves
    // a stream that answers end of file rather than bytes of another block.
    e.offset = -1;
    e.length = 0;
    s->currentBlock = -1;
    s->start = s->cursor = e.buffer;
    s->blockLength = s->available = 0;
    if (s->osPosition != offset) {
        if (s->files->Seek(s->handle, offset) != offset) RaiseReadError(s);
        s->osPosition = offset;
    }
    int64_t got = 0;
    while (got < kToolkitBlockSize) {
        const int64_t n = s->files->Read(s->handle, e.buffer + got, static_cast<size_t>(kToolkitBlockSize - got));
        if (n < 0 || n > kToolkitBlockSize - got) RaiseReadError(s);
        if (n == 0) break;
        got += n;
    }
    s->osPosition = offset + got;
    e.offset = offset;
    e.length = got;
    e.stamp = NextStamp();
    s->currentBlock = chosen;
    s->blockLength = s->available = got;
    s->endOfFile = got == 0;
}

// With the current block used up, moves on to the next one. False at the end of the file: a block
// shorter than the block size is the last, and a full one may be followed by nothing.
bool NextBlock(ToolkitReadStream* s) {
    if (s->currentBlock < 0 || s->blockLength < kToolkitBlockSize) return false;
    s->blockOffset += kToolkitBlockSize;
    FetchBlock(s);
    return s->available > 0;
}

} // namespace
} // namespace toolkitstream

ToolkitFileSystem& NativeToolkitFiles() {
    static toolkitstream::NativeFiles files;
    return files;
}

uint64_t ToolkitStreamUseStamp() {
    return toolkitstream::g_useStamp.load(std::memory_order_relaxed);
}

void SetToolkitStreamUseStamp(uint64_t stamp) {
    toolkitstream::g_useStamp.store(stamp, std::memory_order_relaxed);
}

ToolkitReadStream* ToolkitStreamOpen(const char* path, ToolkitFileSystem& files) {
    if (!path) return nullptr;
    void* memory = files.Allocate(sizeof(ToolkitReadStream));
    if (!memory) return nullptr;
    auto* s = new (memory) ToolkitReadStream{};
    s->files = &files;
    s->handle = files.Open(gx::ToNativePath(path).c_str());
    if (s->handle < 0) {
        files.Free(memory);
        return nullptr;
    }
    s->buffers = static_cast<unsigned char*>(files.Allocate(static_cast<size_t>(kToolkitCacheEntries * kToolkitBlockSize)));
    if (!s->buffers) {
        files.Close(s->handle);
        files.Free(memory);
        throw new CExceptionKvw(TOOLKIT_STREAM_ERR_MEMORY);
    }
    for (int i = 0; i < kToolkitCacheEntries; ++i)
        s->cache[i] = {s->buffers + i * kToolkitBlockSize, -1, 0, 0};
    s->osPosition = 0; // a file opens at its start
    s->currentBlock = -1;
    s->start = s->cursor = s->buffers;
    try {
        ToolkitStreamSeek(s, 0, SEEK_SET);
    } catch (...) {
        ToolkitStreamClose(s);
        throw;
    }
    if (s->blockLength == 0) {
        ToolkitStreamClose(s);
        return nullptr;
    }
    return s;
}

void ToolkitStreamClose(ToolkitReadStream* stream) {
    if (!stream) return;
    ToolkitFileSystem* files = stream->files;
    files->Free(stream->buffers);
    files->Close(stream->handle);
    stream->~ToolkitReadStream();
    files->Free(stream);
}

int64_t ToolkitStreamLength(ToolkitReadStream* stream) {
    return stream->files->Length(stream->handle);
}

int64_t ToolkitStreamTell(ToolkitReadStream* stream) {
    return (stream->cursor - stream->start) + stream->blockOffset;
}

int ToolkitStreamSeek(ToolkitReadStream* s, int64_t offset, int whence) {
    const int64_t base = whence == SEEK_CUR ? ToolkitStreamTell(s) : 0;
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
    s->endOfFile = false;
    const int64_t block = target & ~(kToolkitBlockSize - 1);
    if (s->currentBlock < 0 || block != s->blockOffset) {
        s->blockOffset = block;
        toolkitstream::FetchBlock(s);
    }
    const int64_t within = target - block;
    s->cursor = s->start + within;
    // Past the end of the file nothing is available (the buffer beyond the valid bytes is stale).
    s->available = within < s->blockLength ? s->blockLength - within : 0;
    // A block that holds nothing lies at or past the end: the target is past it unless the file ends
    // exactly there.
    s->endOfFile = within > s->blockLength || (s->blockLength == 0 && s->files->Length(s->handle) < target);
    return 0;
}

int ToolkitStreamGetByte(ToolkitReadStream* s) {
    if (s->available <= 0 && !toolkitstream::NextBlock(s)) {
        s->endOfFile = true;
        return 0;
    }
    --s->available;
    return *s->cursor++;
}

int ToolkitStreamUngetByte(ToolkitReadStream* s, int /*c*/) {
    if (s->endOfFile) {
        // The last get byte found the end and took nothing: there is nothing to step back over.
        s->endOfFile = false;
        return 1;
    }
    if (s->currentBlock < 0 || s->cursor == s->start) return 0;
    // The cached block keeps the file's byte: the caller puts back the byte it was given, and writing
    // another one there would show it to every later read of the block.
    --s->cursor;
    ++s->available;
    return 1;
}

int ToolkitStreamEndOfFile(ToolkitReadStream* stream) {
    return stream->endOfFile ? 1 : 0;
}

size_t ToolkitStreamRead(ToolkitReadStream* s, void* buffer, size_t size, size_t count) {
    size_t total;
    if (size == 0 || count == 0 || __builtin_mul_overflow(size, count, &total)) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < total) {
        if (s->available <= 0 && !toolkitstream::NextBlock(s)) {
            s->endOfFile = true;
            break;
        }
        const size_t n = std::min(static_cast<size_t>(s->available), total - done);
        std::memcpy(out + done, s->cursor, n);
        s->cursor += n;
        s->available -= static_cast<int64_t>(n);
        done += n;
    }
    return done / size;
}

char* ToolkitStreamGetLine(ToolkitReadStream* s, char* buffer, size_t n) {
    if (n == 0 || s->endOfFile) return nullptr;
    const size_t limit = n - 1;
    size_t stored = 0;
    unsigned char lineEnd = 0;
    while (stored < limit && !lineEnd) {
        if (s->available <= 0 && !toolkitstream::NextBlock(s)) {
            s->endOfFile = true;
            break;
        }
        const size_t room = std::min(static_cast<size_t>(s->available), limit - stored);
        const unsigned char* p = s->cursor;
        size_t k = 0;
        while (k < room && p[k] != '\r' && p[k] != '\n')
            ++k;
        if (k < room) lineEnd = p[k++];
        std::memcpy(buffer + stored, p, k);
        stored += k;
        s->cursor += k;
        s->available -= static_cast<int64_t>(k);
    }
    if (stored == 0 && s->endOfFile) return nullptr;
    buffer[stored] = '\0';
    if (lineEnd) {
        if (s->available > 0 || toolkitstream::NextBlock(s)) {
            // CR LF and LF CR end a line as one.
            const unsigned char next = *s->cursor;
            if ((lineEnd == '\r' && next == '\n') || (lineEnd == '\n' && next == '\r')) {
                ++s->cursor;
                --s->available;
            }
        } else {
            // The end of the file right after the line end is left for the next call to find.
            s->endOfFile = false;
        }
    }
    return buffer;
}
