#include "import/toolkitio.h"

#include "import/toolkitreadstream.h"

#include "gxwin.h"
#include "gxpool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// The C library sizes a buffer it allocates itself by the file system's block and ignores the size
// asked for, so the file gets a buffer of its own, freed when the file is closed.
void* ToolkitFileOpen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    FILE* file = std::fopen(gx::ToNativePath(path).c_str(), mode);
    if (!file) return nullptr;
    char* buffer = static_cast<char*>(std::malloc(kToolkitFileBuffer));
    if (!buffer || std::setvbuf(file, buffer, _IOFBF, kToolkitFileBuffer) != 0) {
        std::fclose(file);
        std::free(buffer);
        return nullptr;
    }
    return file;
}

int ToolkitFileClose(void* file) {
    if (!file) return EOF;
    // Every file of ToolkitFileOpen has its own buffer, set before any input or output, which the C
    // library keeps as the stream's buffer and never frees itself.
    char* buffer = static_cast<FILE*>(file)->_IO_buf_base;
    const int result = std::fclose(static_cast<FILE*>(file));
    std::free(buffer);
    return result;
}

int ToolkitFilePuts(const char* text, void* file) {
    return file && text ? std::fputs(text, static_cast<FILE*>(file)) : EOF;
}

size_t ToolkitFileRead(void* buffer, size_t size, size_t count, void* file) {
    return file ? std::fread(buffer, size, count, static_cast<FILE*>(file)) : 0;
}

int ToolkitFileSeek(void* file, int64_t offset, int whence) {
    return file ? fseeko(static_cast<FILE*>(file), static_cast<off_t>(offset), whence) : -1;
}

int64_t ToolkitFileTell(void* file) {
    return file ? static_cast<int64_t>(ftello(static_cast<FILE*>(file))) : -1;
}

size_t ToolkitFileWrite(const void* buffer, size_t size, size_t count, void* file) {
    return file ? std::fwrite(buffer, size, count, static_cast<FILE*>(file)) : 0;
}

// The toolkit's memory comes from the platform's pool of small blocks, with its size in a header
// before it (the pool takes the size back): the many small buffers of a large database cost no
// allocator header of their own, and those the import's DWG translator frees as it reads serve the
// host drawing's graphics.
namespace {

constexpr size_t kSizeHeader = 16;

void* PoolBlock(size_t bytes) {
    if (bytes > SIZE_MAX - kSizeHeader) return nullptr;
    try {
        auto* block = static_cast<unsigned char*>(gx::PoolAllocate(bytes + kSizeHeader));
        std::memcpy(block, &bytes, sizeof bytes);
        return block + kSizeHeader;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void FreePoolBlock(void* p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - kSizeHeader;
    size_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    gx::PoolFree(block, bytes + kSizeHeader);
}

} // namespace

void* ToolkitAllocate(size_t bytes) {
    return PoolBlock(bytes);
}

void* ToolkitAllocateBuffer(size_t bytes) {
    return PoolBlock(bytes);
}

int ToolkitFree(void* p) {
    FreePoolBlock(p);
    return 0;
}

int ToolkitFreeBuffer(void* p) {
    FreePoolBlock(p);
    return 1;
}

int ToolkitCopyInto(void* destination, const void* source, size_t bytes) {
    if (bytes) std::memcpy(destination, source, bytes);
    return 1;
}

int ToolkitCopyOutOf(void* destination, const void* source, size_t bytes) {
    if (bytes) std::memcpy(destination, source, bytes);
    return 1;
}

int ToolkitStartupCheck() {
    return 1;
}

int ToolkitShutdown() {
    return 1;
}

void FillToolkitHooks(TkHooks& hooks) {
    hooks.file = {ToolkitFileOpen, ToolkitFileClose, ToolkitFilePuts, ToolkitFileRead,
                  ToolkitFileSeek, ToolkitFileTell, ToolkitFileWrite};
    static constexpr auto stream = [](void* s) { return static_cast<ToolkitReadStream*>(s); };
    hooks.stream.open = [](const char* path) -> void* { return ToolkitStreamOpen(path); };
    hooks.stream.close = [](void* s) { ToolkitStreamClose(stream(s)); };
    hooks.stream.length = [](void* s) { return ToolkitStreamLength(stream(s)); };
    hooks.stream.tell = [](void* s) { return ToolkitStreamTell(stream(s)); };
    hooks.stream.seek = [](void* s, int64_t offset, int whence) { return ToolkitStreamSeek(stream(s), offset, whence); };
    hooks.stream.getByte = [](void* s) { return ToolkitStreamGetByte(stream(s)); };
    hooks.stream.ungetByte = [](void* s, int c) { return ToolkitStreamUngetByte(stream(s), c); };
    hooks.stream.endOfFile = [](void* s) { return ToolkitStreamEndOfFile(stream(s)); };
    hooks.stream.read = [](void* s, void* buffer, size_t size, size_t count) {
        return ToolkitStreamRead(stream(s), buffer, size, count);
    };
    hooks.stream.getLine = [](void* s, char* buffer, size_t n) { return ToolkitStreamGetLine(stream(s), buffer, n); };
    hooks.memory = {ToolkitAllocate, ToolkitAllocateBuffer, ToolkitFree, ToolkitFreeBuffer,
                    ToolkitCopyInto, ToolkitCopyOutOf, ToolkitStartupCheck, ToolkitShutdown};
}
